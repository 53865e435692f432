// The quick search window: video of one camera, the POS records around the current
// time, stepping, playback and search. Template 4001; modal or modeless.
//
// Tillscope_Dlg.cpp: set-up, requests, loading, stepping, playback and the finds;
// Tillscope_Layout.cpp: skinned controls, layout passes and size modes, menus, background,
// dragging and the cursor. The layout rectangles come from QuickLayout.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/SearchCondition.h"
#include "dialogs/SearchConditionDlg.h"
#include "export/ExportRunner.h"
#include "core/HostTypes.h"
#include "module/Globals.h"
#include "searchlink/AdvSearchPanel.h"
#include "quicksearch/QuickController.h"
#include "quicksearch/PosRecordList.h"
#include "quicksearch/QuickLayout.h"
#include "res/resource.h"
#include "skin/NotifyButton.h"
#include "skin/SkinButton.h"
#include "skin/SkinLabel.h"
#include "skin/SkinPicture.h"
#include "store/RecordAccess.h"
#include "player/PlayerHost.h"
#include "recordings/RecordingLookup.h"
#include "player/Tillscope_LCD.h"
#include "ui/Dialog.h"

struct RecordingIndex;

// Where the record lists go: the rectangle of placeholder 4007 in the dialog's client
// coordinates, or 100,100 to 200,300 when the dialog has no such control.
RECT ListPlaceRect(HWND hDlg);

// Seam for tests: called by a search thread when it has read the record it found, with the
// table's host mutex held.
struct QuickSearchHooks {
  void (*foundRead)();
};
QuickSearchHooks& GetQuickSearchHooks();

class Tillscope_Dlg : public ui::Dialog, public IPlayerHost, public IQuickSearchHost {
 public:
  explicit Tillscope_Dlg(HWND hParent);
  ~Tillscope_Dlg() override;

  // How long closing waits for the loader and search threads (serving sent messages).
  enum : DWORD { kWorkerWaitMs = 1500 };
  // Ends a window object (on the window's thread): destroys its window, stops its threads and
  // deletes it. A thread that has not ended within waitMs keeps the object, and deletes it
  // when it ends; nothing it uses is freed before.
  static void Dispose(Tillscope_Dlg* p, DWORD waitMs = kWorkerWaitMs);

  // ---- What the exports set before the window is created ------------------------------
  void SetRequest(const ForceGoRequest& r) { m_Request = r; }
  void SetModeless(bool b) { m_bModeless = b; }
  void SetExpanded(bool b) { m_bExpanded = b; }
  // Today's record stores were handed over again: the cursor is reset on the next request.
  void MarkDevicesChanged() { m_bDevicesChanged = true; }
  // The logged-in user's camera mask and the codec extra data; false when unknown.
  bool RefreshUser();

  // ---- State, for the exports, the advanced search window and the tests ----------------
  bool Modeless() const { return m_bModeless; }
  bool DevicesChanged() const { return m_bDevicesChanged; }
  const ForceGoRequest& Request() const { return m_Request; }
  bool StepBackAfterRequest() const { return m_bStepBackAfterRequest; }
  int RequestTimeline() const { return m_nRequestTimeline; }
  int SourceMode() const { return m_nSourceMode; }
  int Pos() const { return m_nPos; }
  int Timeline() const { return m_nTimeline; }
  int TimelineCount() const { return m_nTimelineCount; }
  const SYSTEMTIME& CurTime() const { return m_CurTime; }
  const SYSTEMTIME& Today() const { return m_Today; }
  const SYSTEMTIME& PeriodBegin() const { return m_PeriodBegin; }
  const SYSTEMTIME& PeriodEnd() const { return m_PeriodEnd; }
  const CTillscope_LCD& Player() const { return m_Player; }
  bool VideoOpen() const { return m_Player.IsOpen(); }
  const std::string& VideoFile() const { return m_strVideoFile; }
  // Index of the open recording in the current recording index (-1: none).
  int FileIndex() const { return m_Lookup.FileIndex(); }
  const PosRecordLists& Lists() const { return m_Lists; }
  const RecordAccess& Records() const { return m_Records; }
  const CExportRunner& Exporter() const { return m_Export; }
  const ts::CSkinLabel& StatusLabel() const { return m_lblStatus; }

  // ---- Busy state ----------------------------------------------------------------------
  bool IsBusy();
  // Signalled while a load runs.
  HANDLE LoadingEvent() const { return m_hLoadingEvent; }
  // m_bLoading under g_csLoader, m_bSearching under m_csSearch.
  bool LoadingFlag();
  void SetLoadingFlag(bool b);
  bool SearchingFlag();
  void SetSearchingFlag(bool b);

  // ---- Finds -----------------------------------------------------------------------------
  // Search threads, one per button.
  enum SearchKind { kNextTran, kPrevTran, kNextVoid, kPrevVoid, kFindCond, kFindNext, kFindPrev, kSearchKinds };
  HANDLE SearchThread(int nKind) const {
    return nKind >= 0 && nKind < kSearchKinds ? m_hSearchThreads[nKind] : nullptr;
  }
  HANDLE LoaderThread() const { return m_hLoaderThread; }
  HANDLE StopLoadEvent() const { return m_hStopLoadEvent; }
  HANDLE StopSearchEvent() const { return m_hStopSearchEvent; }
  // The condition of find previous and next (offered again to the search dialog).
  const SearchCondition& FindCondition() const { return m_Condition; }
  bool HasFindCondition() const { return m_bConditionDefined; }
  void SetFindCondition(const SearchCondition& c);

  // ---- Layout, size modes and menus ------------------------------------------------------
  // Size mode: 0 size 320 ("Normal"), 1 size 640 ("Large"), 2 size 640Ex ("Extension").
  void SetSizeMode(int n);
  void Layout320() { RunLayoutPass(LAYOUT_320); }
  void Layout640() { RunLayoutPass(LAYOUT_640); }
  void Layout640Ex() { RunLayoutPass(LAYOUT_640EX); }
  void ApplyExpandState(bool bExpanded);
  int SizeMode() const { return m_nSizeMode; }
  int LayoutPass() const { return m_nLayoutPass; }
  bool Expanded() const override { return m_bExpanded; }
  const RECT& VideoAreaRect() const { return m_rcVideoArea; }
  bool Dragging() const { return m_bDragging; }
  bool SkinBackground() const { return m_bSkinBackground; }
  IAdvSearchPanel* AdvSearchPanel() const { return m_pAdvSearchDlg; }
  HFONT ListFont() const { return m_ListFont; }
  const LOGFONTA& ListLogFont() const { return m_ListLogFont; }
  // The skinned button of a control id (null when it is not one).
  const ts::CSkinButton* SkinButton(int nId) const;

  // ---- IPlayerHost -----------------------------------------------------------------------
  void ShowTime(const SYSTEMTIME& t) override;
  // Records passed by playback go to the record list.
  void AppendPlaybackRecords(const SYSTEMTIME& shown, const SYSTEMTIME& next) override {
    m_Lists.AppendPlaybackRecords(shown, next);
  }
  void OnPlaybackEnd() override;

  UI_DECLARE_MESSAGE_MAP()

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // ---- Set-up, requests and loading ---------------------------------------------------------
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  void StartLoad(int nCamera, int nTimeline);
  // What a load works on, copied when it starts.
  struct LoadJob {
    int nCamera = -1, nTimeline = -1, nSourceMode = 0;
    bool bLoadVideoIndex = false, bLoadDayLists = false;
    RecordingIndex* pIndex = nullptr;
    SYSTEMTIME PeriodBegin{}, PeriodEnd{}, Today{};
  };
  void RunLoader(const LoadJob& job);
  // Starts a thread that runs work and holds this object and the module until it ends.
  bool StartWorker(HANDLE* phThread, std::function<void()> work);
  static DWORD WINAPI WorkerMain(void* pParam);
  void ReleaseRef();
  // Signals both stop events and waits for the threads; true when none runs any more.
  bool StopWorkers(DWORD waitMs);
  // Waits for the search threads (and the loader), serving sent messages; true when they ended.
  bool WaitForWorkers(bool bLoader, DWORD waitMs);
  void CarryOutRequest(int nAbsolutePosition);
  void MarkCameraForReload(int nCamera);
  bool SelectPosAndTimeline(int nCamera, int nTimeline, int nRequestPosition);
  // m_nPos and m_nTimeline (m_Today), handed to the record access with them.
  void SetPosAndTimeline(int nCamera, int nTimeline);
  void SetToday(const SYSTEMTIME& t);
  // Whether a load is needed for the camera and time line (makes its index current).
  bool SelectRecordSet(int nCamera, int nTimeline);
  void SetCodecExtraData(const BYTE* pData, int nLength);
  void LoadCameraNames();
  // Name of camera 0..63 (below the number of names) into the camera label.
  void ShowCameraName(int nCamera);
  void FillTimelineCombo(int nCamera);
  void CentreOnHost();
  void CloseThreads();
  // Past midnight: today, the search period that ended on the old day and the day lists
  // follow the new day; the position stays.
  void FollowNewDay();

  // ---- Video, stepping and playback -----------------------------------------------------------
  void StopVideo();
  // Moves the video to t for a request: the file within 3 seconds of t (t may move to
  // its begin or end); false when none opens.
  bool ShowVideoForRequest(SYSTEMTIME t);
  // Step codes: 1 for IDC_PREV_FRAME up to 16 for IDC_NEXT_DAY, in id order (1..4 frame
  // steps, 5..16 time steps; odd = backwards).
  static constexpr int StepCodeOf(int nId) { return nId - IDC_PREV_FRAME + 1; }
  static_assert(IDC_NEXT_DAY - IDC_PREV_FRAME + 1 == kStepCodes, "one code per step button");
  void StepTime(int nCode);
  void StepFrames(int nCode, SYSTEMTIME* pN);
  void ShowVideoAt(SYSTEMTIME t);
  bool OpenVideo(const std::string& path);
  void CloseVideo();
  void SetPlayingState(bool bPlaying);
  void UpdateStepButtons();
  // Play, Pause and View by Replex, with their twins in the advanced window.
  void EnableVideoButtons(bool bEnable);
  void DisableAllControls();
  void RestoreAllControls();
  // The current time again: video, record lists and the POS-only controls.
  void ReshowCurrentTime();
  void ShowPosOnlyControls(bool bShow);
  void ClearRecordLists() { m_Lists.ClearRecordLists(); }
  void ShowRecordsAt(const SYSTEMTIME& t, int nPosition) { m_Lists.ShowRecordsAt(t, nPosition); }
  void AppendRecordsBeforePlay() { m_Lists.AppendRecordsBeforePlay(m_CurTime); }

  // ---- Finds (run on the search thread) ------------------------------------------------------
  struct FoundInfo {
    enum { kShow = 1, kSwitch = 2 };
    int nKind = kShow;
    SYSTEMTIME Time{};
    int nDst = 0;
    int nCamera = -1;
  };
  void StartSearch(int nKind);
  // What a search works on, copied when it starts.
  struct SearchJob {
    int nKind = -1;
    SYSTEMTIME CurTime{};
    SearchCondition Condition;
    int nSourceMode = 0, nPos = -1, nCameraCount = 0;
  };
  void RunSearch(const SearchJob& job);
  bool SearchStopped() const;
  void SearchMessage(const std::string& text);
  void SetSearchingState(bool bSearching);
  bool SearchEvent(const SearchJob& job, bool bForward, int nEvent);
  bool FindByCondition(const SearchJob& job);
  bool FindFromCurrent(const SearchJob& job, bool bForward);
  // The cursor's record as the one found: list, mark, video and time line.
  bool ShowFoundRecordOfCursor();

  // ---- Layout, size modes and menus (Tillscope_Layout.cpp) ------------------------------------
  void RunLayoutPass(int nPass);
  void FreeLookResources();
  void AttachSkinnedControls();
  void AttachStepButtons();
  void AttachButton(int nId, bool bRepeat);
  void ApplyLabelSkin(int nId, const char* pszEntry);
  void ApplyLcdLabelSkin(ts::CSkinLabel& label, const char* pszEntry);
  void LoadBackgrounds();
  void CreateListFont();
  void UpdateCursor(POINT pt);
  void MoveCursorToCentre(HWND hButton);
  // The advanced window's button nAdvId when that window is shown and uses its easy
  // panel for the mode, else this window's button nOwnId.
  HWND CursorTarget(int nAdvId, int nOwnId, int nMode) const;
  RECT ControlRect(HWND h) const;  // window rectangle in client coordinates
  HBITMAP BackgroundOf(int nPass) const;

  // ---- Message handlers -------------------------------------------------------------------------
  LRESULT OnClose(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  LRESULT OnShowWindow(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM, LPARAM);
  LRESULT OnForceGo(WPARAM, LPARAM);
  LRESULT OnUpdateDB(WPARAM, LPARAM);
  LRESULT OnLoadDbEnd(WPARAM, LPARAM);
  LRESULT OnHostSysCommand(WPARAM, LPARAM);
  LRESULT OnEndWindows(WPARAM, LPARAM);
  void OnExit();
  void OnPosSelEndOk();
  void OnTimelineSelChange();
  void OnStepButton(UINT nId);
  void OnPlay();
  void OnPause();
  void OnGo();
  LRESULT OnMsgPrev1(WPARAM, LPARAM);
  LRESULT OnMsgNext1(WPARAM, LPARAM);
  LRESULT OnMsgPrev10(WPARAM, LPARAM);
  LRESULT OnMsgNext10(WPARAM, LPARAM);
  LRESULT OnMsgPlay(WPARAM, LPARAM);
  LRESULT OnMsgStop(WPARAM, LPARAM);
  void OnFindImage();
  void OnDisplay();
  // Exports (Tillscope_Export.cpp).
  void OnExportEvidence();
  void OnExportCancel();
  LRESULT OnExportEvidenceOf(WPARAM, LPARAM);
  LRESULT OnExportBusy(WPARAM, LPARAM);
  LRESULT OnExportProgress(WPARAM, LPARAM);
  LRESULT OnExportDone(WPARAM, LPARAM);
  bool StartEvidenceExport(const ExportTarget& t);
  void OnReplex();
  LRESULT OnMsgReplex(WPARAM, LPARAM);
  void OnNextTransaction();
  void OnPrevTransaction();
  void OnNextVoid();
  void OnPrevVoid();
  void OnFindCondition();
  void OnFindNext();
  void OnFindPrev();
  LRESULT OnShowFound(WPARAM, LPARAM);
  void OnSizeButton();
  void OnSwitchButton();
  LRESULT OnMsgSize(WPARAM, LPARAM);
  LRESULT OnMsgSwitch(WPARAM, LPARAM);
  LRESULT OnMsgExit(WPARAM, LPARAM);
  LRESULT OnSetCursor(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);
  LRESULT OnCtlColorStatic(WPARAM, LPARAM);
  LRESULT OnCtlColorBtn(WPARAM, LPARAM);
  LRESULT OnMove(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnMouseMove(WPARAM, LPARAM);
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  LRESULT OnMeasureItem(WPARAM, LPARAM);
  LRESULT OnDrawItem(WPARAM, LPARAM);

  // ---- Request and mode ----------------------------------------------------------------------
  ForceGoRequest m_Request;
  bool m_bModeless = false;
  bool m_bExpanded = false;
  int m_nViewSize = 0;
  bool m_bShowAdvSearch = false;
  bool m_bDevicesChanged = false;
  bool m_bRequestPending = false;
  bool m_bStepBackAfterRequest = false;

  // ---- Selection -----------------------------------------------------------------------------
  int m_nSourceMode = 0;  // 0 POS, 1 monitor
  int m_nPos = -1;
  int m_nTimeline = -1;
  int m_nTimelineCount = 0;
  int m_nRequestPosition = -1;
  int m_nRequestTimeline = 0;  // time line asked for by the last request
  std::vector<std::string> m_strCameraNames;

  // ---- Dates ---------------------------------------------------------------------------------
  SYSTEMTIME m_Today{};
  SYSTEMTIME m_PeriodBegin{};
  SYSTEMTIME m_PeriodEnd{};
  SYSTEMTIME m_CurTime{};
  SYSTEMTIME m_LastSeenTime{};  // local time at the last look for a new day

  // ---- Loading and workers -----------------------------------------------------------------------
  HANDLE m_hStopLoadEvent = nullptr;
  HANDLE m_hStopSearchEvent = nullptr;
  HANDLE m_hLoadingEvent = nullptr;
  bool m_bLoading = false;  // under g_csLoader
  CRITICAL_SECTION m_csSearch;
  bool m_bSearching = false;  // under m_csSearch
  HANDLE m_hLoaderThread = nullptr;
  HANDLE m_hSearchThreads[kSearchKinds] = {};
  volatile LONG m_nRefs = 1;             // the owner and every running thread
  DWORD m_dwThreadWaitMs = kWorkerWaitMs;  // what the destructor waits for threads
  // Button states through load, search and playback (QuickController); the window applies
  // them with ApplyButtons.
  QuickController m_Ctl;

  // ---- User and codecs -------------------------------------------------------------------------
  UserRecord m_User{};
  bool m_bCodecsInstallable = false;
  BYTE m_aCodecExtraData[70] = {};
  bool m_bHasCodecExtraData = false;

  // ---- Record access: the window's cursor, mark and find state, with what a load needs and
  // the current recording index; it gets the window's selection through its setters.
  RecordAccess m_Records;

  // ---- Video: the player in the video area and the lookups on the current index ---------------
  CTillscope_LCD m_Player;
  RecordingLookup m_Lookup;
  std::string m_strVideoFile;

  // ---- The record lists (POS and monitor) over placeholder 4007 ------------------------------------
  PosRecordLists m_Lists;
  // Display dialog settings, kept between openings.
  struct DisplaySettings {
    BOOL bBeginTime = FALSE, bEndTime = FALSE;
    UINT nBeginSeconds = 1, nEndSeconds = 2;
    int nBeginMode = 0;
  } m_Display;

  // ---- Finds ------------------------------------------------------------------------------------
  SearchCondition m_Condition;  // stStart.wYear 0: never set
  bool m_bConditionDefined = false;
  CSearchConditionDlg m_SearchDlg;
  bool m_bSearchCut = false;  // a search ended by the stop event left the buttons off (m_csSearch)

  // ---- Texts and misc ---------------------------------------------------------------------------
  std::string m_strTime;
  std::string m_strLoading;
  std::string m_strSearching;
  int m_nDotPhase = 0;
  UINT m_uPackDbMessage = 0;

  // ---- Look: size modes, backgrounds, drag state, fonts, the advanced window ---------------------
  int m_nSizeMode = 0;
  int m_nLayoutPass = LAYOUT_320;  // the pass last run (the background follows it)
  SIZE m_ExpandedSize{};
  SIZE m_ShrunkSize{};
  HBITMAP m_bmpBack320 = nullptr, m_bmpBack640 = nullptr, m_bmpBack640Ex = nullptr;
  bool m_bSkinBackground = false;
  HBITMAP m_bmpDefaultBack = nullptr;
  HBRUSH m_brHollow = nullptr;
  RECT m_rcVideoArea{};
  bool m_bDragging = false;
  POINT m_ptDragStart{};
  SIZE m_MaxWindowSize{};
  bool m_bCustomListFont = false;
  LOGFONTA m_ListLogFont{};
  HFONT m_ListFont = nullptr;
  std::vector<HFONT> m_LabelFonts;  // fonts given to the static labels
  HCURSOR m_hHandOpen = nullptr, m_hHandClosed = nullptr;
  IAdvSearchPanel* m_pAdvSearchDlg = nullptr;
  // The controller's inputs: what the player shows (the one place that reads the player) and
  // the position in the recordings for the step buttons.
  struct PlayerView {
    int nFrames = 0, nCurFrame = 0;
    SYSTEMTIME FileBegin{}, FileEnd{};
    bool bPlaying = false;
  };
  PlayerView ReadPlayer() const;
  VideoPosition ReadVideoPosition();
  // The controller's button states onto the controls and the advanced window's twins
  // (quicksearch/AdvTwins.cpp).
  void ApplyButtons();
  // The managed controls in QuickButtons::Ids() order, looked up on the first ApplyButtons of a
  // window; the twins given a state since the advanced window was made, and those given "on"
  // (a bit per twin).
  std::vector<HWND> m_ManagedControls;
  int m_nTwinsGiven = 0, m_nTwinsOn = 0;
  // Play and Pause swap in the advanced window when it is shown with its easy panel.
  void ShowAdvPlayPause(bool bPlaying);

  // Skinned controls over the template's controls.
  struct SkinnedButton {
    int nId;
    ts::CSkinButton button;
  };
  std::vector<std::unique_ptr<SkinnedButton>> m_SkinButtons;
  ts::CNotifyButton m_btnGo;
  ts::CSkinPicture m_picTimePanel;  // 4041, holds the date, time, camera and status labels
  ts::CSkinPicture m_picSeekPanel;  // 4044, behind the time-step buttons
  ts::CSkinLabel m_lblDate, m_lblTime, m_lblCamera, m_lblStatus;
  CExportRunner m_Export;
};
