// The quick search window: video of one camera, the POS records around the current
// time, stepping, playback and search. Template 4001; modal or modeless.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "dialogs/SearchConditionDlg.h"
#include "host/HostTypes.h"
#include "module/Globals.h"
#include "quicksearch/AdvSearchPanel.h"
#include "quicksearch/PosRecordList.h"
#include "store/RecordAccess.h"
#include "video/PlayerHost.h"
#include "video/RecordingLookup.h"
#include "video/Tillscope_LCD.h"
#include "ui/Dialog.h"

struct RecordingIndex;

class Tillscope_Dlg : public ui::Dialog, public IPlayerHost {
 public:
  explicit Tillscope_Dlg(HWND hParent);
  ~Tillscope_Dlg() override;

  // ---- Request and mode -------------------------------------------------------
  ForceGoRequest m_Request;
  bool m_bModeless = false;
  bool m_bExpanded = false;
  int m_nViewSize = 0;
  bool m_bShowAdvSearch = false;
  bool m_bDevicesChanged = false;
  bool m_bRequestPending = false;
  bool m_bStepBackAfterRequest = false;

  // ---- Selection --------------------------------------------------------------
  int m_nSourceMode = 0;  // 0 POS, 1 monitor
  int m_nPos = -1;
  int m_nTimeline = -1;
  int m_nTimelineCount = 0;
  int m_nRequestPosition = -1;
  int m_nRequestTimeline = 0;  // time line asked for by the last request
  std::vector<std::string> m_strCameraNames;

  // ---- Dates ------------------------------------------------------------------
  SYSTEMTIME m_Today{};
  SYSTEMTIME m_PeriodBegin{};
  SYSTEMTIME m_PeriodEnd{};
  SYSTEMTIME m_CurTime{};

  // ---- Loading and workers ------------------------------------------------------
  HANDLE m_hStopLoadEvent = nullptr;
  HANDLE m_hStopSearchEvent = nullptr;
  HANDLE m_hLoadingEvent = nullptr;
  bool m_bLoading = false;  // under g_csLoader
  CRITICAL_SECTION m_csSearch;
  bool m_bSearching = false;  // under m_csSearch
  bool m_bLoadDayLists = false;
  bool m_bLoadVideoIndex = false;
  HANDLE m_hLoaderThread = nullptr;
  HANDLE m_hSearchThreads[7] = {};

  // ---- User and recordings ------------------------------------------------------
  UserRecord m_User{};
  RecordingIndex* m_pRecordingIndex = nullptr;
  bool m_bCodecsInstallable = false;
  BYTE m_aCodecExtraData[70] = {};
  bool m_bHasCodecExtraData = false;
  int m_nFileIndex = -1;
  int m_nFileCount = 0;

  // ---- Record access: the window's cursor, mark and find state --------------------
  RecordAccess m_Store;

  // ---- Video: the player in the video area and the lookups on the current index ---
  CTillscope_LCD m_Player;
  RecordingLookup m_Lookup;
  std::string m_strVideoFile;

  // ---- The record lists (POS and monitor) over placeholder 4007 --------------------
  PosRecordLists m_Lists;
  // Display dialog settings, kept between openings.
  struct DisplaySettings {
    BOOL bBeginTime = FALSE, bEndTime = FALSE;
    UINT nBeginSeconds = 1, nEndSeconds = 2;
    int nBeginMode = 0;
  } m_Display;

  // ---- Search condition (kept for the window's life; offered again to the dialog) -------
  struct SearchCondition {
    bool bDefined = false;
    bool bStartTime = false;
    bool bFindText = false;
    bool bPosEvent = false;
    bool bAllCameras = false;
    bool bMotion = false, bAlarm = false;
    int nDirection = 0;  // 0 forward, other backward
    int nEvent = 0;
    SYSTEMTIME stStart{};  // wYear 0: never accepted
    std::string strText;
  } m_Condition;
  CSearchConditionDlg m_SearchDlg;
  // Search threads, one per button (m_hSearchThreads index).
  enum SearchKind { kNextTran, kPrevTran, kNextVoid, kPrevVoid, kFindCond, kFindNext, kFindPrev };
  int m_nSearchKind = -1;  // the running search
  bool m_bSearchCut = false;  // a search ended by the stop event left the buttons off (m_csSearch)

  // ---- Texts and misc ----------------------------------------------------------
  std::string m_strTime;
  std::string m_strLoading;
  std::string m_strSearching;
  int m_nDotPhase = 0;
  UINT m_uPackDbMessage = 0;
  bool m_bDragging = false;
  SIZE m_FullSize{};

  // ---- Operations used by the exports and other windows -------------------------
  bool IsBusy();
  // m_bLoading under g_csLoader, m_bSearching under m_csSearch.
  bool LoadingFlag();
  void SetLoadingFlag(bool b);
  bool SearchingFlag();
  void SetSearchingFlag(bool b);
  void StartLoad(int nCamera, int nTimeline);
  void CarryOutRequest(int nAbsolutePosition);
  void StopVideo();
  void ShowTime(const SYSTEMTIME& t) override;
  // Moves the video to t for a request: the file within 3 seconds of t (t may move to
  // its begin or end); false when none opens.
  bool ShowVideoForRequest(SYSTEMTIME t);
  bool VideoOpen() const { return m_Player.m_nFrames > 0; }

  // ---- Stepping and playback ------------------------------------------------------
  // Step codes: button id - 4084 (1..4 frame steps, 5..16 time steps; odd = backwards).
  void StepTime(int nCode);
  void ShowVideoAt(SYSTEMTIME t);
  void SetPlayingState(bool bPlaying);
  void UpdateStepButtons();
  void EnableStepButtons(bool bEnable);
  void EnablePlayButtons(bool bEnable);
  void DisableAllControls();
  void RestoreAllControls();

  // ---- IPlayerHost ----------------------------------------------------------------
  // Records passed by playback go to the record list (wired with the list control).
  void AppendPlaybackRecords(const SYSTEMTIME& shown, const SYSTEMTIME& next) override {
    m_Lists.AppendPlaybackRecords(shown, next);
  }
  void OnPlaybackEnd() override;
  bool SelectPosAndTimeline(int nCamera, int nTimeline, int nRequestPosition);
  // Whether a load is needed for the camera and time line (makes its index current).
  bool SelectRecordSet(int nCamera, int nTimeline);
  void SetCodecExtraData(const BYTE* pData, int nLength);
  void LoadCameraNames();

  // ---- Message handlers ----------------------------------------------------------
  BOOL OnInitDialog() override;
  void OnCancel() override;
  void OnOK() override {}
  LRESULT OnClose(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  LRESULT OnShowWindow(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM, LPARAM);
  LRESULT OnForceGo(WPARAM, LPARAM);
  LRESULT OnUpdateDB(WPARAM, LPARAM);
  LRESULT OnLoadDbEnd(WPARAM, LPARAM);
  LRESULT OnHostSysCommand(WPARAM, LPARAM);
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

  // ---- Searches (run on the search thread) ------------------------------------------
  void SetSearchingState(bool bSearching);
  bool SearchEvent(bool bForward, int nEvent);
  bool FindByCondition();
  bool FindFromCurrent(bool bForward);

  UI_DECLARE_MESSAGE_MAP()

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  static DWORD WINAPI LoaderThread(void* pParam);
  void RunLoader();
  void MarkCameraForReload(int nCamera);
  void StepFrames(int nCode, SYSTEMTIME* pN);
  bool OpenVideo(const std::string& path);
  void CloseVideo();
  void SyncFileIndex();
  bool HasFindCondition() const { return m_Condition.bDefined; }
  struct FoundInfo {
    enum { kShow = 1, kSwitch = 2 };
    int nKind = kShow;
    SYSTEMTIME Time{};
    int nDst = 0;
    int nCamera = -1;
  };
  void StartSearch(int nKind);
  static DWORD WINAPI SearchThread(void* pParam);
  void RunSearch(int nKind);
  bool SearchStopped() const;
  void SearchMessage(const std::string& text);
  // The cursor's record as the one found: list, mark, video and time line.
  bool ShowFoundRecordOfCursor();
  // The current time again: video, record lists and the POS-only controls.
  void ReshowCurrentTime();
  void ShowPosOnlyControls(bool bShow);
  // Record list operations (m_Lists).
  void ClearRecordLists() { m_Lists.ClearRecordLists(); }
  void ShowRecordsAt(const SYSTEMTIME& t, int nPosition) { m_Lists.ShowRecordsAt(t, nPosition); }
  void AppendRecordsBeforePlay() { m_Lists.AppendRecordsBeforePlay(m_CurTime); }
  bool m_abSavedEnable[26] = {};
  bool m_bControlsSaved = false;
  void CentreOnHost();
  void CloseThreads();
  int m_nLoadCamera = -1;
  int m_nLoadTimeline = -1;

 public:
  // ---- The advanced search window beside this one (quicksearch/AdvTwins.cpp) ------------
  IAdvSearchPanel* m_pAdvSearchDlg = nullptr;
  int AdvSizeMode() const;
  HWND AdvItem(int nId) const;

 private:
  void CreateAdvSearchWindow();
  void DestroyAdvSearchWindow();
  void EnableAdvItem(int nId, bool bEnable);
  // Each playback button of the advanced window takes the state of its twin here.
  void SyncAdvTwins();
  void DisableAdvTwins();
  // Play and Pause swapped in the advanced window when it shows its easy panel.
  void ShowAdvPlayPause(bool bPlaying);
  // The configured POS font for the record lists and the advanced result list (when changed).
  void ApplyPosFont(bool bAlways);
  HFONT m_ListFont = nullptr;
  LOGFONTA m_ListLogFont{};
  LRESULT OnMsgExit(WPARAM, LPARAM);
};
