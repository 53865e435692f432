// The decisions of the quick search window without windows: how a positioning request
// reads, where a step goes, which buttons (and their twins in the advanced search window)
// are enabled, and what the status label shows. The window gathers the inputs (request,
// player, recording lookup, mode), asks here and applies the answers; it keeps the threads,
// the lists, the player and the dialogs.
#pragma once
#include <windows.h>

#include <string>

#include "core/HostTypes.h"
#include "searchlink/AdvSearchPanel.h"

// ---- Requests --------------------------------------------------------------------------

// A positioning request as the window carries it out.
struct QuickRequest {
  int nTable = 0;              // 0 POS registers, 1 monitor table
  int nCamera = -1;
  int nTimeline = 0;           // from the high byte of the day of week; 100 and above: 0
  SYSTEMTIME Time{};           // day of week: its low byte only
  int nAbsolutePosition = -1;  // -1: by time
  bool bTableValid = false;    // a table with a record list (0 or 1)
  bool bStepBack = false;      // step back one frame once shown (all bits of SF_BACKONEFRAME)
  bool bExpanded = false;      // SF_EXPANDED
};
QuickRequest DecodeQuickRequest(const ForceGoRequest& r, WORD wFlags);

// ---- Steps -------------------------------------------------------------------------------

// Step codes: 1 Previous Frame .. 16 Next Day in button order; 1..4 frame steps, 5..16
// time steps; odd codes step backwards.
enum : int { kFrameStepCodes = 4, kStepCodes = 16 };
inline bool IsBackwardStep(int nCode) { return nCode % 2 == 1; }
inline bool IsFrameStep(int nCode) { return nCode >= 1 && nCode <= kFrameStepCodes; }
// Frames a frame step moves (1 or 10).
inline int FrameStepCount(int nCode) { return nCode <= 2 ? 1 : 10; }

// Where a time step (codes 5..16) from t goes, on the calendar.
SYSTEMTIME TimeStepTarget(int nCode, const SYSTEMTIME& t);

// A frame step inside the open recording, or how many frames are left to go in the
// recordings before or after it.
struct FrameStepPlan {
  bool bInFile = false;
  int nFrame = 0;      // bInFile: the frame to show
  int nRemaining = 0;  // otherwise: frames still to step once this file is used up
};
FrameStepPlan PlanFrameStep(int nCode, bool bOpen, int nFrames, int nCurFrame);

// Which lookup finds the recording a frame step crosses into (the first crossing of Next
// Frame takes the file at or after the time, so that a gap before the next file is passed).
enum class CrossLookup { Before, AtOrAfter, Following };
CrossLookup CrossLookupFor(int nCode, bool bFirstCrossing);

// Entering a recording of nFrames with nRemaining frames to go.
struct CrossStep {
  bool bReached = false;
  int nFrame = 0;      // bReached: the frame to show
  int nRemaining = 0;  // otherwise: what is left for the recording beyond it
};
CrossStep CrossInto(bool bBackwards, int nRemaining, int nFrames);

// The record lists after a step to N (first and last: the times first and last listed).
struct ListsAfterStep {
  bool bClear = false;  // empty the lists first
  bool bShow = false;   // rebuild them for N (POS mode)
};
ListsAfterStep ListsAfterStepTo(bool bBackwards, int nSourceMode, const SYSTEMTIME& N, const SYSTEMTIME& first,
                                const SYSTEMTIME& last);

// A time line of the camera: t while it exists (0 <= t < count), else 0. A found record of
// time line DST selects TimelineOrFirst (DST); so does a camera change.
int TimelineOrFirst(int t, int nTimelineCount);

// What choosing camera and time line does to the selection: nothing (the same one, or a
// negative index), another time line of the camera, or another camera (its time lines are
// counted again and the time line is kept when it exists there).
enum class SelectionChange { None, Timeline, Camera };
SelectionChange PlanSelection(int nCurCamera, int nCurTimeline, int nCamera, int nTimeline);

// ---- Status label ----------------------------------------------------------------------------

// One tick of the "Loading"/"Searching" animation: the text for the phase after *pPhase,
// which is advanced (to -1 after the third dot).
std::string StatusTick(const std::string& base, int* pPhase);

// ---- Buttons ---------------------------------------------------------------------------------

// What UpdateStepButtons reads of the player and the recording lookup.
struct VideoPosition {
  int nFrames = 0;      // of the open recording; 0: none open
  int nCurFrame = 0;
  int nFileIndex = -1;  // of the open recording in the recording index; -1: none
  int nFileCount = 0;
  // On the last file: its end key as the index has it (after a refresh of an open entry)
  // and the current time's key.
  bool bLastEndKnown = false;
  std::string lastEndKey;
  std::string curTimeKey;
};

// The enabled state of the controls the controller decides: the step buttons, Replex,
// Pause, Play, GO, the search buttons, the POS and source combos and the pickers.
class QuickButtons {
 public:
  QuickButtons();
  static bool Managed(int nId);
  bool Enabled(int nId) const;
  void Enable(int nId, bool bEnable);
  // Each playback button of the advanced window follows its twin here.
  static int TwinOf(AdvPlayback button);
  bool TwinEnabled(AdvPlayback button) const { return Enabled(TwinOf(button)); }
  bool operator==(const QuickButtons& o) const;
  bool operator!=(const QuickButtons& o) const { return !(*this == o); }

  // Every managed control id, in order.
  static const int* Ids();
  static int Count();

 private:
  enum { kMax = 32 };
  bool m_ab[kMax];
};

// The button states through load, search and playback. Every change of a managed control
// goes through here; the window applies Buttons() afterwards.
class QuickController {
 public:
  const QuickButtons& Buttons() const { return m_Buttons; }
  // Play shown (Pause hidden) while not playing.
  bool PlayShown() const { return m_bPlayShown; }
  bool ControlsSaved() const { return m_bSaved; }

  // Frame buttons, Play/Pause and Replex for the position in the recordings.
  void UpdateStepButtons(const VideoPosition& v);
  // Play, Pause and Replex as a video is open or not.
  void EnableVideoButtons(bool bEnable);
  // The sixteen step buttons.
  void EnableStepButtons(bool bEnable);
  // Play and Pause.
  void EnablePlayButtons(bool bEnable);
  // Find previous and next (once a condition has been accepted).
  void EnableFindButtons(bool bEnable);
  void EnablePosCombo(bool bEnable) { m_Buttons.Enable(4058, bEnable); }
  // Start of playback (true) or its end (false, then UpdateStepButtons with v).
  void SetPlaying(bool bPlaying, bool bCondition, const VideoPosition& v);
  // A load or search starts: the saved controls are disabled, their states kept (states
  // kept already, from a search cut off by hiding the window, stay the ones kept).
  void DisableAllControls();
  // A load ends: the kept states come back.
  void RestoreAllControls();
  // A search ends: steps, Play and Pause as kept, the search buttons and Replex enabled
  // (find previous and next with a condition), then UpdateStepButtons with v.
  void EndSearching(bool bCondition, const VideoPosition& v);

 private:
  QuickButtons m_Buttons;
  QuickButtons m_Saved;
  bool m_bSaved = false;
  bool m_bPlayShown = true;
};
