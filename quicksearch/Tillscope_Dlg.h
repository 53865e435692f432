// The quick search window: video of one camera, the POS records around the current
// time, stepping, playback and search. Template 4001; modal or modeless.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "dialogs/SearchConditionDlg.h"
#include "host/HostTypes.h"
#include "module/Globals.h"
#include "quicksearch/AdvSearchPanel.h"
#include "quicksearch/PosRecordList.h"
#include "quicksearch/QuickLayout.h"
#include "skin/NotifyButton.h"
#include "skin/SkinButton.h"
#include "skin/SkinLabel.h"
#include "skin/SkinPicture.h"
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
  SIZE m_FullSize{};

  // ---- Layout, size modes and menus ------------------------------------------------
  // Size mode: 0 size 320 ("Normal"), 1 size 640 ("Large"), 2 size 640Ex ("Extension").
  void SetSizeMode(int n);
  void Layout320() { RunLayoutPass(LAYOUT_320); }
  void Layout640() { RunLayoutPass(LAYOUT_640); }
  void Layout640Ex() { RunLayoutPass(LAYOUT_640EX); }
  void ApplyExpandState(bool bExpanded);
  void OnSizeButton();
  void OnSwitchButton();
  int SizeMode() const { return m_nSizeMode; }
  int LayoutPass() const { return m_nLayoutPass; }
  bool Expanded() const { return m_bExpanded; }
  SIZE ExpandedSize() const { return m_ExpandedSize; }
  SIZE ShrunkSize() const { return m_ShrunkSize; }
  const RECT& VideoAreaRect() const { return m_rcVideoArea; }
  bool Dragging() const { return m_bDragging; }
  bool SkinBackground() const { return m_bSkinBackground; }
  IAdvSearchPanel* AdvSearchPanel() const { return m_pAdvSearchDlg; }
  HFONT ListFont() const { return m_ListFont; }
  const LOGFONTA& ListLogFont() const { return m_ListLogFont; }
  // The skinned button of a control id (null when it is not one).
  const ts::CSkinButton* SkinButton(int nId) const;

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
  // Name of camera 0..63 (below the number of names) into the camera label.
  void ShowCameraName(int nCamera);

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
  LRESULT OnMsgSize(WPARAM, LPARAM);
  LRESULT OnMsgSwitch(WPARAM, LPARAM);
  LRESULT OnMsgExit(WPARAM, LPARAM);
  LRESULT OnSetCursor(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);
  LRESULT OnCtlColorStatic(WPARAM, LPARAM);
  LRESULT OnMove(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnMouseMove(WPARAM, LPARAM);
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  LRESULT OnMeasureItem(WPARAM, LPARAM);
  LRESULT OnDrawItem(WPARAM, LPARAM);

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

  // ---- Layout, size modes and menus ------------------------------------------------
  void RunLayoutPass(int nPass);
  void FillTimelineCombo(int nCamera);
  void FreeLookResources();
  void AttachSkinnedControls();
  void AttachStepButtons();
  void AttachButton(int nId, const char* pszEntry, bool bRepeat);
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
  ts::CSkinButton* SkinButtonOf(int nId);

  int m_nSizeMode = 0;
  int m_nLayoutPass = LAYOUT_320;  // the pass last run (the background follows it)
  bool m_bLaidOut = false;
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
};
