/*
 * Plain functions turn a positioning request, a step code or a player position into a small
 * result, and QuickController keeps one enabled flag for each managed control. A frame step starts
 * in PlanFrameStep; when the open recording is too short for it, nRemaining is carried into
 * CrossInto for each further recording, with CrossLookupFor naming the lookup, until bReached is
 * set. These step functions keep no state between calls. The button methods do: DisableAllControls
 * copies the flags, and RestoreAllControls or EndSearching takes them back and ends the saved
 * state. UpdateStepButtons uses the same limits as PlanFrameStep, so the two must change together.
 */
#include "quicksearch/QuickController.h"

#include "res/resource.h"
#include "core/TimeOps.h"

// ---- Requests --------------------------------------------------------------------------

QuickRequest DecodeQuickRequest(const ForceGoRequest& r, WORD wFlags) {
  QuickRequest q;
  q.nTable = r.Table;
  q.nCamera = r.Cam;
  q.Time = r.Time;
  q.nTimeline = HIBYTE(r.Time.wDayOfWeek);
  if (q.nTimeline >= 100) q.nTimeline = 0;
  q.Time.wDayOfWeek &= 0x00FF;
  q.nAbsolutePosition = r.AbsolutePosition;
  q.bTableValid = r.Table == 0 || r.Table == 1;
  // A request that carries only some of the bits of SF_BACKONEFRAME does not step back, while one
  // common bit is enough for SF_EXPANDED.
  q.bStepBack = (wFlags & SF_BACKONEFRAME) == SF_BACKONEFRAME;
  q.bExpanded = (wFlags & SF_EXPANDED) != 0;
  return q;
}

// ---- Steps -------------------------------------------------------------------------------

SYSTEMTIME TimeStepTarget(int nCode, const SYSTEMTIME& t) {
  SYSTEMTIME N = t;
  const int sign = IsBackwardStep(nCode) ? -1 : 1;
  // Codes come in backward/forward pairs, so 5 and 6 give 0 (second) and 15 and 16 give 5 (day,
  // the default case). Frame step codes must not get here: 4 would also give 0 and move one
  // second.
  switch ((nCode - 5) / 2) {
    case 0: ts::AddSeconds(N, sign); break;
    case 1: ts::AddSeconds(N, 10 * sign); break;
    case 2: ts::AddMinutes(N, sign); break;
    case 3: ts::AddMinutes(N, 10 * sign); break;
    case 4: ts::AddHours(N, sign); break;
    default: ts::AddDays(N, sign); break;
  }
  return N;
}

FrameStepPlan PlanFrameStep(int nCode, bool bOpen, int nFrames, int nCurFrame) {
  const bool back = IsBackwardStep(nCode);
  const int count = FrameStepCount(nCode);
  FrameStepPlan p;
  // With no recording open nothing can be used up, so the whole count is left for the recordings
  // around the current time.
  if (!bOpen) {
    p.nRemaining = count;
    return p;
  }
  const int i = nCurFrame;
  if (back ? i >= count : i + count < nFrames) {
    p.bInFile = true;
    p.nFrame = back ? i - count : i + count;
    return p;
  }
  // Counts the steps left after the file's last usable frame. At frame 95 of 100, Next 10 uses 96
  // to 99 and leaves 95 + 10 + 1 - 100 = 6; at frame 3, Previous 10 leaves 10 - 3 = 7.
  p.nRemaining = back ? count - i : i + count + 1 - nFrames;
  return p;
}

CrossLookup CrossLookupFor(int nCode, bool bFirstCrossing) {
  if (IsBackwardStep(nCode)) return CrossLookup::Before;
  // Only code 2 gets AtOrAfter; Next 10 Frames takes Following from its first crossing on.
  return bFirstCrossing && nCode == 2 ? CrossLookup::AtOrAfter : CrossLookup::Following;
}

CrossStep CrossInto(bool bBackwards, int nRemaining, int nFrames) {
  CrossStep c;
  // nRemaining counts from 1, entering a file being a step itself: 6 left going forward shows
  // frame 5, and 7 left going back in a file of 50 shows frame 43. A file of 4 frames entered with
  // 6 left passes 2 on, and an empty file passes on the full number.
  if (nRemaining <= nFrames) {
    c.bReached = true;
    c.nFrame = bBackwards ? nFrames - nRemaining : nRemaining - 1;
  } else {
    c.nRemaining = nRemaining - nFrames;
  }
  return c;
}

ListsAfterStep ListsAfterStepTo(bool bBackwards, int nSourceMode, const SYSTEMTIME& N, const SYSTEMTIME& first,
                                const SYSTEMTIME& last) {
  ListsAfterStep l;
  if (nSourceMode != 0) {
    l.bClear = true;
    return l;
  }
  // Only the end the step moves towards is tested. A target equal to the first or last listed time
  // is still inside the span and keeps the rows.
  l.bClear = bBackwards ? ts::CompareTime(N, first) < 0 : ts::CompareTime(N, last) > 0;
  l.bShow = true;
  return l;
}

int TimelineOrFirst(int t, int nTimelineCount) { return t < 0 || t >= nTimelineCount ? 0 : t; }

SelectionChange PlanSelection(int nCurCamera, int nCurTimeline, int nCamera, int nTimeline) {
  if ((nCamera == nCurCamera && nTimeline == nCurTimeline) || nCamera < 0 || nTimeline < 0)
    return SelectionChange::None;
  // When both differ the camera wins, because its time lines have to be counted again anyway.
  return nCamera != nCurCamera ? SelectionChange::Camera : SelectionChange::Timeline;
}

// ---- Status label ----------------------------------------------------------------------------

std::string StatusTick(const std::string& base, int* pPhase) {
  // After the reset to -1 the next two ticks (phases 0 and 1) show the bare text, then one, two
  // and three dots follow: a cycle of five ticks.
  const int phase = ++*pPhase;
  if (phase == 2) return base + ".";
  if (phase == 3) return base + "..";
  if (phase >= 4) {
    *pPhase = -1;
    return base + "...";
  }
  return base;
}

// ---- Buttons ---------------------------------------------------------------------------------

namespace {

// A control's position here is its index in m_ab, in the current and the saved flags alike. The 31
// entries leave one free slot below kMax.
const int kManaged[] = {IDC_COMBO_POS,     IDC_COMBO_SOURCE, IDC_PICK_DATE,  IDC_PICK_TIME,   IDC_PREV_FRAME,
                        IDC_NEXT_FRAME,    IDC_PREV_10FRAMES, IDC_NEXT_10FRAMES, IDC_PREV_SEC, IDC_NEXT_SEC,
                        IDC_PREV_10SEC,    IDC_NEXT_10SEC,   IDC_PREV_MIN,   IDC_NEXT_MIN,    IDC_PREV_10MIN,
                        IDC_NEXT_10MIN,    IDC_PREV_HOUR,    IDC_NEXT_HOUR,  IDC_PREV_DAY,    IDC_NEXT_DAY,
                        IDC_REPLEX,        IDC_PAUSE,        IDC_PLAY,       IDC_GO,          IDC_PREV_TRAN,
                        IDC_NEXT_TRAN,     IDC_PREV_VOID,    IDC_NEXT_VOID,  IDC_FIND_COND,   IDC_FIND_PREV,
                        IDC_FIND_NEXT};
const int kManagedCount = sizeof kManaged / sizeof kManaged[0];

// The controls a load or search disables and gives back.
bool Saved(int nId) { return nId >= IDC_PREV_FRAME && nId <= IDC_FIND_NEXT && nId != IDC_GO; }
// Relies on the step button ids being consecutive from Previous Frame to Next Day, as does the
// loop in EnableStepButtons.
bool StepButton(int nId) { return nId >= IDC_PREV_FRAME && nId <= IDC_NEXT_DAY; }

int IndexOf(int nId) {
  for (int n = 0; n < kManagedCount; ++n)
    if (kManaged[n] == nId) return n;
  return -1;
}

}  // namespace

QuickButtons::QuickButtons() {
  static_assert(sizeof kManaged / sizeof kManaged[0] <= kMax, "room for every managed control");
  for (bool& b : m_ab) b = true;  // the template enables every control
}

bool QuickButtons::Managed(int nId) { return IndexOf(nId) >= 0; }

bool QuickButtons::Enabled(int nId) const {
  const int n = IndexOf(nId);
  return n >= 0 && m_ab[n];
}

void QuickButtons::Enable(int nId, bool bEnable) {
  const int n = IndexOf(nId);
  if (n >= 0) m_ab[n] = bEnable;
}

int QuickButtons::TwinOf(AdvPlayback button) {
  switch (button) {
    case AdvPlayback::Replex: return IDC_REPLEX;
    case AdvPlayback::Pre1: return IDC_PREV_FRAME;
    case AdvPlayback::Pre10: return IDC_PREV_10FRAMES;
    case AdvPlayback::Play: return IDC_PLAY;
    case AdvPlayback::Pause: return IDC_PAUSE;
    case AdvPlayback::Next10: return IDC_NEXT_10FRAMES;
    case AdvPlayback::Next1: return IDC_NEXT_FRAME;
  }
  // 0 is no managed id, so TwinEnabled then reports the button as disabled.
  return 0;
}

bool QuickButtons::operator==(const QuickButtons& o) const {
  for (int n = 0; n < kManagedCount; ++n)
    if (m_ab[n] != o.m_ab[n]) return false;
  return true;
}

const int* QuickButtons::Ids() { return kManaged; }
int QuickButtons::Count() { return kManagedCount; }

void QuickController::UpdateStepButtons(const VideoPosition& v) {
  QuickButtons& b = m_Buttons;
  const int F = v.nFrames;
  const int i = F > 0 ? v.nCurFrame : 0;
  const int k = v.nFileIndex;
  const int n = v.nFileCount;
  // Without recordings only the playback and frame buttons go off; the time steps keep their
  // state.
  if (n < 1) {
    for (int id : {IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES, IDC_PREV_FRAME,
                   IDC_PREV_10FRAMES})
      b.Enable(id, false);
    return;
  }
  const bool last = k == n - 1;
  b.Enable(IDC_REPLEX, F > 0);
  // Play has nothing left only on the last frame of the last recording; in an earlier one it stays
  // enabled at the end.
  EnablePlayButtons(F > 0 && !(last && i >= F - 1));
  bool next1 = !(last && (F == 0 || i + 1 >= F));
  // In the last recording with 100 frames, frame 89 can still go 10 ahead (to 99) and frame 90
  // cannot. Before the last recording the step may cross into the next one.
  bool next10 = !(last && (F < 10 || i + 10 >= F));
  // Past the end of the last recording (one still being written: as far as it goes now).
  if (last && v.bLastEndKnown && v.curTimeKey > v.lastEndKey) next1 = next10 = false;
  b.Enable(IDC_NEXT_FRAME, next1);
  b.Enable(IDC_NEXT_10FRAMES, next10);
  b.Enable(IDC_PREV_FRAME, !(k < 0 || (k == 0 && i == 0 && F > 0)));
  // The first recording needs at least 10 frames behind the current one, so frame 9 disables the
  // button and frame 10 enables it.
  b.Enable(IDC_PREV_10FRAMES, !(k < 0 || (k == 0 && i <= 9 && F > 0)));
}

void QuickController::EnableVideoButtons(bool bEnable) {
  for (int id : {IDC_PLAY, IDC_PAUSE, IDC_REPLEX}) m_Buttons.Enable(id, bEnable);
}

void QuickController::EnableStepButtons(bool bEnable) {
  for (int id = IDC_PREV_FRAME; id <= IDC_NEXT_DAY; ++id) m_Buttons.Enable(id, bEnable);
}

void QuickController::EnablePlayButtons(bool bEnable) {
  m_Buttons.Enable(IDC_PLAY, bEnable);
  m_Buttons.Enable(IDC_PAUSE, bEnable);
}

void QuickController::EnableFindButtons(bool bEnable) {
  m_Buttons.Enable(IDC_FIND_PREV, bEnable);
  m_Buttons.Enable(IDC_FIND_NEXT, bEnable);
}

void QuickController::SetPlaying(bool bPlaying, bool bCondition, const VideoPosition& v) {
  m_bPlayShown = !bPlaying;
  EnableStepButtons(!bPlaying);
  for (int id : {IDC_FIND_COND, IDC_PREV_TRAN, IDC_NEXT_TRAN, IDC_PREV_VOID, IDC_NEXT_VOID})
    m_Buttons.Enable(id, !bPlaying);
  EnableFindButtons(!bPlaying && bCondition);
  // The source combo comes back with the rest, or it would stay disabled after playback.
  for (int id : {IDC_COMBO_POS, IDC_PICK_DATE, IDC_PICK_TIME, IDC_REPLEX, IDC_GO, IDC_COMBO_SOURCE})
    m_Buttons.Enable(id, !bPlaying);
  // Has to come last: the lines above switch whole groups on or off, which would leave Pause
  // disabled during playback, and afterwards the frame buttons and Replex enabled where the
  // position allows no step.
  if (bPlaying) m_Buttons.Enable(IDC_PAUSE, true);
  else UpdateStepButtons(v);
}

void QuickController::DisableAllControls() {
  if (!m_bSaved) {
    m_Saved = m_Buttons;
    m_bSaved = true;
  }
  for (int n = 0; n < QuickButtons::Count(); ++n)
    if (Saved(kManaged[n])) m_Buttons.Enable(kManaged[n], false);
}

void QuickController::RestoreAllControls() {
  if (!m_bSaved) return;
  // Overwrites whatever was set on these controls since the save. GO is not among them and keeps
  // its present flag.
  for (int n = 0; n < QuickButtons::Count(); ++n)
    if (Saved(kManaged[n])) m_Buttons.Enable(kManaged[n], m_Saved.Enabled(kManaged[n]));
  m_bSaved = false;
}

void QuickController::EndSearching(bool bCondition, const VideoPosition& v) {
  if (m_bSaved) {
    for (int n = 0; n < QuickButtons::Count(); ++n) {
      const int id = kManaged[n];
      if (StepButton(id) || id == IDC_PAUSE || id == IDC_PLAY) m_Buttons.Enable(id, m_Saved.Enabled(id));
    }
    m_bSaved = false;
  }
  for (int id : {IDC_REPLEX, IDC_FIND_COND, IDC_PREV_TRAN, IDC_NEXT_TRAN, IDC_PREV_VOID, IDC_NEXT_VOID})
    m_Buttons.Enable(id, true);
  EnableFindButtons(bCondition);
  // Runs after the blanket enabling so that it can take back Replex and the frame buttons where
  // the position does not allow them.
  UpdateStepButtons(v);
}
