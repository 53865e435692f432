#include "quicksearch/Tillscope_Dlg.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/CsLock.h"
#include "core/ThreadBody.h"
#include "dialogs/DisplayTimeDlg.h"
#include "dialogs/SearchWords.h"
#include "handoff/ReplexHandOff.h"
#include "core/ModuleHooks.h"
#include "res/resource.h"
#include "core/Config.h"
#include "core/TimeOps.h"
#include "store/DayDbList.h"
#include "recordings/RecordingFile.h"
#include "recordings/RecordingIndex.h"
#include "taldb/TalDB.h"

namespace {

// Polls with a zero timeout, so it never blocks; a null handle counts as not set.
bool EventSet(HANDLE h) { return h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

// What the scan of a find matches: the condition's text and event.
Matcher MatcherOf(const SearchCondition& c) {
  Matcher m;
  m.bText = c.bFindText;
  m.bEvent = c.bPosEvent;
  m.strText = c.strText;
  m.nEvent = c.nEvent;
  return m;
}

// Sent by a search thread: show the found record's time (LPARAM: SYSTEMTIME*, WPARAM: its DST).
const UINT WM_SD_SHOWFOUND = WM_APP + 0x41;

// What a thread of the window starts with: its work, the object and the module it holds.
struct WorkerStart {
  Tillscope_Dlg* pDlg;
  std::function<void()> work;
  HMODULE hModule;
};

}  // namespace

QuickSearchHooks& GetQuickSearchHooks() {
  static QuickSearchHooks h = {};
  return h;
}

Tillscope_Dlg::Tillscope_Dlg(HWND hParent) : ui::Dialog(IDD_TILLSCOPE_DIALOG, hParent), m_SearchDlg(nullptr) {
  m_Request = {0, -1, {}, -1, 0};
  LocalNow(&m_Today);
  m_Today.wHour = m_Today.wMinute = m_Today.wSecond = m_Today.wMilliseconds = 0;
  InitializeCriticalSection(&m_csSearch);
  m_hLoadingEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_strTime = ui::LoadResString(IDS_TIME_LOWER);
  m_strLoading = ui::LoadResString(IDS_LOADING);
  m_strSearching = ui::LoadResString(IDS_SEARCHING);
  m_bCodecsInstallable = MustLoadCodecLibraries();
  m_bDevicesChanged = false;
  m_uPackDbMessage = RegisterWindowMessageA("TmPackDB_Message");
  // The record access works with the window's selection as it is handed over.
  m_Records.SetToday(m_Today);
  m_Records.SetSourceMode(m_nSourceMode);
  SetPosAndTimeline(m_nPos, m_nTimeline);
  m_Records.SetCameraMask(m_User.wCameraMask);
  m_bmpDefaultBack = static_cast<HBITMAP>(
      LoadImageA(ui::ResourceModule(), MAKEINTRESOURCEA(IDB_DEFAULT_BACK), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  m_MaxWindowSize = SIZE{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  m_hHandOpen = LoadCursorA(ui::ResourceModule(), MAKEINTRESOURCEA(IDC_HAND_OPEN));
  m_hHandClosed = LoadCursorA(ui::ResourceModule(), MAKEINTRESOURCEA(IDC_HAND_CLOSED));
}

Tillscope_Dlg::~Tillscope_Dlg() {
  OutputDebugStringA("AdvSearch ~Tillscope_Dlg in\n");
  CloseThreads();
  if (m_hStopLoadEvent) CloseHandle(m_hStopLoadEvent);
  if (m_hStopSearchEvent) CloseHandle(m_hStopSearchEvent);
  m_hStopLoadEvent = m_hStopSearchEvent = nullptr;
  m_Records.SetStopEvent(nullptr);
  OutputDebugStringA("AdvSearch ~Tillscope_Dlg out\n");
  if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  if (m_hLoadingEvent) CloseHandle(m_hLoadingEvent);
  DeleteCriticalSection(&m_csSearch);
  FreeLookResources();
  if (m_bmpDefaultBack) DeleteObject(m_bmpDefaultBack);
}

void Tillscope_Dlg::CloseThreads() {
  // Every thread has let go of the object by now; they are ending.
  StopWorkers(m_dwThreadWaitMs);
  if (m_hLoaderThread) CloseHandle(m_hLoaderThread);
  m_hLoaderThread = nullptr;
  for (HANDLE& h : m_hSearchThreads) {
    if (h) CloseHandle(h);
    h = nullptr;
  }
}

bool Tillscope_Dlg::StopWorkers(DWORD waitMs) {
  if (m_hStopSearchEvent) SetEvent(m_hStopSearchEvent);
  if (m_hStopLoadEvent) SetEvent(m_hStopLoadEvent);
  return WaitForWorkers(true, waitMs);
}

bool Tillscope_Dlg::WaitForWorkers(bool bLoader, DWORD waitMs) {
  const ULONGLONG start = GetTickCount64();
  bool ended = true;
  auto wait = [&](HANDLE h) {
    if (!h || GetThreadId(h) == GetCurrentThreadId()) return;  // the thread that ends the object
    DWORD left = INFINITE;
    if (waitMs != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      left = spent >= waitMs ? 0 : static_cast<DWORD>(waitMs - spent);
    }
    if (!ui::WaitServingSent(h, left)) ended = false;
  };
  if (bLoader) wait(m_hLoaderThread);
  for (HANDLE h : m_hSearchThreads) wait(h);
  return ended;
}

bool Tillscope_Dlg::StartWorker(HANDLE* phThread, std::function<void()> work) {
  WorkerStart* w = new WorkerStart{this, std::move(work), nullptr};
  // The thread keeps the library loaded until it has ended (FreeLibraryAndExitThread).
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&WorkerMain), &w->hModule);
  InterlockedIncrement(&m_nRefs);
  *phThread = CreateThread(nullptr, 0, &WorkerMain, w, 0, nullptr);
  if (*phThread) return true;
  InterlockedDecrement(&m_nRefs);
  if (w->hModule) FreeLibrary(w->hModule);
  delete w;
  return false;
}

DWORD WINAPI Tillscope_Dlg::WorkerMain(void* pParam) {
  std::unique_ptr<WorkerStart> w(static_cast<WorkerStart*>(pParam));
  try {
    w->work();
  } catch (...) {
    // Nothing leaves the thread; the window sees the work end as stopped.
  }
  Tillscope_Dlg* dlg = w->pDlg;
  const HMODULE module = w->hModule;
  w.reset();
  dlg->ReleaseRef();
  if (module) FreeLibraryAndExitThread(module, 0);
  return 0;
}

void Tillscope_Dlg::ReleaseRef() {
  if (InterlockedDecrement(&m_nRefs) == 0) delete this;
}

void Tillscope_Dlg::Dispose(Tillscope_Dlg* p, DWORD waitMs) {
  if (!p) return;
  p->m_dwThreadWaitMs = waitMs;
  if (p->m_hWnd && IsWindow(p->m_hWnd)) p->DestroyWindow();
  p->StopWorkers(waitMs);
  p->ReleaseRef();
}

UI_BEGIN_MESSAGE_MAP(Tillscope_Dlg, ui::Dialog)
UI_MESSAGE(WM_CLOSE, OnClose)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
UI_MESSAGE(WM_TIMER, OnTimer)
UI_MESSAGE(WM_SD_FORCEGO, OnForceGo)
UI_MESSAGE(WM_SD_UPDATEDB, OnUpdateDB)
UI_MESSAGE(WM_SD_LOADDBEND, OnLoadDbEnd)
UI_MESSAGE(WM_SD_HOSTSYSCOMMAND, OnHostSysCommand)
UI_MESSAGE(WM_SD_ENDWINDOWS, OnEndWindows)
UI_BN_CLICKED(IDC_EXIT, OnExit)
UI_COMMAND(CBN_SELENDOK, IDC_COMBO_POS, OnPosSelEndOk)
UI_COMMAND(CBN_SELCHANGE, IDC_COMBO_TIMELINE, OnTimelineSelChange)
UI_COMMAND_RANGE(BN_CLICKED, IDC_PREV_FRAME, IDC_NEXT_DAY, OnStepButton)
UI_BN_CLICKED(IDC_PLAY, OnPlay)
UI_BN_CLICKED(IDC_PAUSE, OnPause)
UI_BN_CLICKED(IDC_GO, OnGo)
UI_MESSAGE(WM_SD_PRE1, OnMsgPrev1)
UI_MESSAGE(WM_SD_MSG_PRE1, OnMsgPrev1)
UI_MESSAGE(WM_SD_MSG_NEXT1, OnMsgNext1)
UI_MESSAGE(WM_SD_MSG_PRE10, OnMsgPrev10)
UI_MESSAGE(WM_SD_MSG_NEXT10, OnMsgNext10)
UI_MESSAGE(WM_SD_MSG_PLAY, OnMsgPlay)
UI_MESSAGE(WM_SD_MSG_STOP, OnMsgStop)
UI_BN_CLICKED(IDC_REPLEX, OnReplex)
UI_MESSAGE(WM_SD_MSG_REPLEX, OnMsgReplex)
UI_COMMAND(0, ID_FIND_IMAGE, OnFindImage)
UI_COMMAND(0, ID_LIST_DISPLAY, OnDisplay)
UI_COMMAND(0, ID_EXPORT_EVIDENCE, OnExportEvidence)
UI_COMMAND(0, ID_EXPORT_CANCEL, OnExportCancel)
UI_MESSAGE(WM_EXPORT_EVIDENCE_OF, OnExportEvidenceOf)
UI_MESSAGE(WM_EXPORT_BUSY, OnExportBusy)
UI_MESSAGE(WM_EXPORT_PROGRESS, OnExportProgress)
UI_MESSAGE(WM_EXPORT_DONE, OnExportDone)
UI_BN_CLICKED(IDC_NEXT_TRAN, OnNextTransaction)
UI_BN_CLICKED(IDC_PREV_TRAN, OnPrevTransaction)
UI_BN_CLICKED(IDC_NEXT_VOID, OnNextVoid)
UI_BN_CLICKED(IDC_PREV_VOID, OnPrevVoid)
UI_BN_CLICKED(IDC_FIND_COND, OnFindCondition)
UI_BN_CLICKED(IDC_FIND_NEXT, OnFindNext)
UI_BN_CLICKED(IDC_FIND_PREV, OnFindPrev)
UI_MESSAGE(WM_SD_SHOWFOUND, OnShowFound)
UI_BN_CLICKED(IDC_SWITCH, OnSwitchButton)
UI_BN_CLICKED(IDC_SIZE_BUTTON, OnSizeButton)
UI_MESSAGE(WM_SD_MSG_SIZE, OnMsgSize)
UI_MESSAGE(WM_SD_MSG_SWITCH, OnMsgSwitch)
UI_MESSAGE(WM_SD_MSG_EXIT, OnMsgExit)
UI_MESSAGE(WM_SETCURSOR, OnSetCursor)
UI_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
UI_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
UI_MESSAGE(WM_CTLCOLORBTN, OnCtlColorBtn)
UI_MESSAGE(WM_MOVE, OnMove)
UI_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
UI_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
UI_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
UI_MESSAGE(WM_MEASUREITEM, OnMeasureItem)
UI_MESSAGE(WM_DRAWITEM, OnDrawItem)
UI_END_MESSAGE_MAP(ui::Dialog)

LRESULT Tillscope_Dlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The registered new-records message carries the camera 1-based.
  if (m_uPackDbMessage && msg == m_uPackDbMessage && lParam == 0) {
    // A camera number of 0 wraps round to the largest WPARAM here and is turned away by the range
    // test in OnUpdateDB.
    return OnUpdateDB(wParam - 1, 0);
  }
  if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
    // Custom drawing belongs to the controls that own it (reflected by the layer).
    LRESULT r = 0;
    if (Window* child = FromHandle(reinterpret_cast<NMHDR*>(lParam)->hwndFrom)) {
      if (child->m_hWnd && Dispatch(msg, wParam, lParam, &r)) return r;
    }
  }
  return ui::Dialog::WindowProc(msg, wParam, lParam);
}

void Tillscope_Dlg::LoadCameraNames() { m_strCameraNames = ts::ReadCameraNames(ts::CameraNameCount(g_wDBMode)); }

// Keeps the data in a fixed buffer: shorter data leaves zeros behind it, longer data is cut. The
// player receives the whole buffer at once if its window exists; otherwise OnInitDialog hands it
// over after creating the player.
void Tillscope_Dlg::SetCodecExtraData(const BYTE* pData, int nLength) {
  memset(m_aCodecExtraData, 0, sizeof(m_aCodecExtraData));
  if (nLength > static_cast<int>(sizeof(m_aCodecExtraData))) nLength = sizeof(m_aCodecExtraData);
  if (pData && nLength > 0) memcpy(m_aCodecExtraData, pData, nLength);
  m_bHasCodecExtraData = pData && nLength > 0;
  if (m_bHasCodecExtraData && m_Player.m_hWnd) m_Player.SetCodecExtraData(m_aCodecExtraData, sizeof(m_aCodecExtraData));
}

void Tillscope_Dlg::CentreOnHost() {
  RECT rcWin, rcRef;
  GetWindowRect(m_hWnd, &rcWin);
  if (g_hHostWnd && IsWindow(g_hHostWnd)) GetWindowRect(g_hHostWnd, &rcRef);
  else SystemParametersInfoA(SPI_GETWORKAREA, 0, &rcRef, 0);
  const int w = rcWin.right - rcWin.left, h = rcWin.bottom - rcWin.top;
  // A window larger than the host can end up left of or above the screen origin and is then moved
  // to 0: for a host from 100 to 500 and a window 800 wide, 100 + (400 - 800) / 2 = -100 becomes
  // 0.
  int x = rcRef.left + ((rcRef.right - rcRef.left) - w) / 2;
  int y = rcRef.top + ((rcRef.bottom - rcRef.top) - h) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL Tillscope_Dlg::OnInitDialog() {
  // Hidden time line combo, no load, search or drag.
  ShowItem(IDC_COMBO_TIMELINE, false);
  // The controls as the template makes them (a modal object opens again with fresh
  // controls); find previous and next need an accepted condition.
  m_ManagedControls.clear();
  m_nTwinsGiven = 0;
  m_Ctl = QuickController();
  m_Ctl.EnableFindButtons(HasFindCondition());
  ApplyButtons();
  SetLoadingFlag(false);
  ResetEvent(m_hLoadingEvent);
  m_bDragging = false;
  SetSearchingFlag(false);

  // Icon; the template's own size, shrunk just left of the separator.
  HICON hIcon = LoadIconA(ui::ResourceModule(), MAKEINTRESOURCEA(IDI_TILLSCOPE));
  SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  m_ExpandedSize = SIZE{rc.right - rc.left, rc.bottom - rc.top};
  m_ShrunkSize = SIZE{ControlRect(Item(IDC_SEPARATOR)).left - 1, m_ExpandedSize.cy};
  SetWindowPos(m_hWnd, nullptr, 0, 0, (m_bExpanded ? m_ExpandedSize : m_ShrunkSize).cx, m_ExpandedSize.cy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  // Search period and today.
  m_PeriodBegin = g_LimitBegin;
  m_PeriodEnd = g_LimitEnd;
  SetToday(m_PeriodEnd);

  // Cameras and sources.
  LoadCameraNames();
  HWND hPos = Item(IDC_COMBO_POS);
  SendMessageA(hPos, CB_RESETCONTENT, 0, 0);
  for (const std::string& n : m_strCameraNames) SendMessageA(hPos, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  HWND hSource = Item(IDC_COMBO_SOURCE);
  SendMessageA(hSource, CB_RESETCONTENT, 0, 0);
  SendMessageA(hSource, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(ui::LoadResString(IDS_POS).c_str()));
  SendMessageA(hSource, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(ui::LoadResString(IDS_MONITOR).c_str()));
  SendMessageA(hSource, CB_SETCURSEL, m_nSourceMode, 0);

  // User, stop events.
  RefreshUser();
  if (!m_hStopLoadEvent) m_hStopLoadEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  else ResetEvent(m_hStopLoadEvent);
  if (!m_hStopSearchEvent) m_hStopSearchEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  else ResetEvent(m_hStopSearchEvent);
  m_Records.SetStopEvent(m_hStopSearchEvent);

  // Hollow brush, skin backgrounds, view settings.
  m_brHollow = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
  LoadBackgrounds();
  m_nViewSize = ts::ReadViewSize();
  m_bShowAdvSearch = ts::ReadShowAdvSearch();

  // The handle by which the exports know the window exists.
  g_hSearchWnd = m_hWnd;

  // The video screen, 5 pixels in from each edge of the video area.
  if (HWND hArea = Item(IDC_VIDEO_AREA)) {
    RECT rcArea;
    GetClientRect(hArea, &rcArea);
    m_Player.SetHost(this);
    if (m_Player.Create(IDC_VIDEO_SCREEN, 5, 5, rcArea.right - 10, rcArea.bottom - 10, hArea)) {
      if (m_bCodecsInstallable) m_Player.LoadCodecs(GetAppPath());
      if (m_bHasCodecExtraData) m_Player.SetCodecExtraData(m_aCodecExtraData, sizeof(m_aCodecExtraData));
      m_Player.Show();
    }
  }

  // Skinned buttons, labels and panels.
  AttachSkinnedControls();

  // The two record lists over their placeholder, in the POS text font when one is set.
  CreateListFont();
  {
    HWND hPlace = Item(IDC_LIST_PLACE);
    const RECT rcList = ListPlaceRect(m_hWnd);
    if (hPlace) ShowWindow(hPlace, SW_HIDE);
    m_Lists.Bind(&m_Records);
    m_Lists.SetPeriod(m_PeriodBegin, m_PeriodEnd);
    m_Lists.SetTimeline(m_nTimeline);
    m_Lists.SetPreviousFrameSource([this](SYSTEMTIME* t) { return m_Player.PreviousFrameTime(t) != 0; });
    if (m_Lists.CreateLists(m_hWnd, rcList, m_ListFont, ID_FIND_IMAGE)) m_Lists.ShowSourceMode(m_nSourceMode);
  }

  // The advanced search window, then the first size mode.
  m_pAdvSearchDlg = CreateAdvSearchPanel(m_hWnd, this);
  m_nTwinsGiven = 0;
  Layout320();
  SetSizeMode(ts::InitialSizeMode(ts::GetPanelResClass(), m_nViewSize));

  // Centred on the host; the advanced search window as it was last shown.
  CentreOnHost();
  if (m_pAdvSearchDlg && m_bShowAdvSearch && m_bExpanded) m_pAdvSearchDlg->ShowFor(m_nSizeMode);

  // Every recording index is read again before it is next used.
  {
    CsLock lock(g_csLogData);
    for (RecordingIndex* p : g_LogDB_AllLData) p->bReload = 1;
  }

  // First position.
  bool started = false;
  if (m_Request.Cam >= 0) {
    OnForceGo(1, 0);
    started = LoadingFlag();
  } else {
    SendMessageA(hPos, CB_SETCURSEL, 0, 0);
    FillTimelineCombo(0);
    SendMessageA(Item(IDC_COMBO_TIMELINE), CB_SETCURSEL, 0, 0);
    m_nRequestPosition = -1;
    SetPosAndTimeline(0, 0);
    if (!m_strCameraNames.empty()) m_lblCamera.SetText(m_strCameraNames[0]);
    StopVideo();
    // Without a request the window opens on the current time, as a request for now would.
    SYSTEMTIME now;
    LocalNow(&now);
    now.wDayOfWeek = 0;
    ShowTime(now);
    m_bRequestPending = true;
    if (SelectRecordSet(0, 0)) {
      StartLoad(0, 0);
      started = true;
    } else {
      CarryOutRequest(-1);
    }
  }

  LocalNow(&m_LastSeenTime);
  SetTimer(m_hWnd, ID_SD_DAYTIMER, 1000, nullptr);

  // Controls that need video follow the video.
  if (!started) {
    EnableVideoButtons(VideoOpen());
    if (VideoOpen()) UpdateStepButtons();
  }
  return TRUE;
}

RECT ListPlaceRect(HWND hDlg) {
  RECT rc{100, 100, 200, 300};
  HWND hPlace = GetDlgItem(hDlg, IDC_LIST_PLACE);
  if (!hPlace) return rc;
  GetWindowRect(hPlace, &rc);
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

void Tillscope_Dlg::FillTimelineCombo(int nCamera) {
  HWND hCombo = Item(IDC_COMBO_TIMELINE);
  SendMessageA(hCombo, CB_RESETCONTENT, 0, 0);
  const int count = 1 + CountTimeLines(GetAppPath(), nCamera + 1, g_wDBMode);
  const std::string label = ui::LoadResString(IDS_TIMELINE);
  for (int i = 1; i <= count; ++i) {
    char item[80];
    snprintf(item, sizeof(item), "%s %d", label.c_str(), i);
    SendMessageA(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
  }
  m_nTimelineCount = count;
}

// Runs from OnDestroy and again from the destructor. Clearing each handle after deleting its
// object lets the second run find nothing to delete.
void Tillscope_Dlg::FreeLookResources() {
  for (HBITMAP* p : {&m_bmpBack320, &m_bmpBack640, &m_bmpBack640Ex}) {
    if (*p) DeleteObject(*p);
    *p = nullptr;
  }
  for (HFONT f : m_LabelFonts) DeleteObject(f);
  m_LabelFonts.clear();
  if (m_ListFont) DeleteObject(m_ListFont);
  m_ListFont = nullptr;
  m_bCustomListFont = false;
}

// m_bLoading is read and written under g_csLoader, and m_bSearching under m_csSearch, because
// worker threads and the window's thread share them.
bool Tillscope_Dlg::LoadingFlag() {
  CsLock lock(g_csLoader);
  return m_bLoading;
}

void Tillscope_Dlg::SetLoadingFlag(bool b) {
  CsLock lock(g_csLoader);
  m_bLoading = b;
}

bool Tillscope_Dlg::SearchingFlag() {
  CsLock lock(m_csSearch);
  return m_bSearching;
}

void Tillscope_Dlg::SetSearchingFlag(bool b) {
  CsLock lock(m_csSearch);
  m_bSearching = b;
}

// The event covers a little more than the loading flag: OnLoadDbEnd lowers the flag first and
// resets the event when it is ready to load again or to show the result. Until then the window
// still counts as busy.
bool Tillscope_Dlg::IsBusy() {
  if (EventSet(m_hLoadingEvent)) return true;
  return LoadingFlag() || SearchingFlag();
}

bool Tillscope_Dlg::SelectRecordSet(int nCamera, int nTimeline) {
  const RecordingIndex* before = m_Records.CurrentRecordingIndex();
  const bool load = m_Records.SelectRecordSet(nCamera, nTimeline);
  RecordingIndex* x = m_Records.CurrentRecordingIndex();
  if (x != &g_EmptyRecordingIndex) m_Records.SelectDayListFor(nCamera);
  // Another camera or time line: the file last found belongs to the old index.
  if (x != before) m_Lookup.ForgetFile();
  m_Lookup.SetIndex(x);
  return load;
}

void Tillscope_Dlg::DisableAllControls() {
  m_Ctl.DisableAllControls();
  ApplyButtons();
}

void Tillscope_Dlg::RestoreAllControls() {
  m_Ctl.RestoreAllControls();
  ApplyButtons();
}

void Tillscope_Dlg::StartLoad(int nCamera, int nTimeline) {
  if (SearchingFlag()) return;
  {
    CsLock lock(g_csLoader);
    if (m_bLoading) return;
    m_bLoading = true;
    SetEvent(m_hLoadingEvent);
  }
  {
    CsLock lock(g_csLogData);
    if (m_Records.CurrentRecordingIndex()) m_Records.CurrentRecordingIndex()->bReload = 0;
  }

  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_Ctl.EnablePosCombo(false);
  DisableAllControls();
  m_lblStatus.SetText(m_strLoading);
  m_nDotPhase = 0;
  SetTimer(m_hWnd, ID_SD_TIMER, 500, nullptr);

  if (m_hLoaderThread) {
    // The last loader has posted its end; one that outlived a closed window may still run.
    const bool ended = ui::WaitServingSent(m_hLoaderThread, kWorkerWaitMs);
    if (!ended) {
      PostMessageA(m_hWnd, WM_SD_LOADDBEND, 0, 0);
      return;
    }
    CloseHandle(m_hLoaderThread);
    m_hLoaderThread = nullptr;
  }
  LoadJob job;
  job.nCamera = nCamera;
  job.nTimeline = nTimeline;
  job.nSourceMode = m_nSourceMode;
  job.bLoadVideoIndex = m_Records.NeedsVideoIndexLoad();
  job.bLoadDayLists = m_Records.NeedsDayListsLoad();
  job.pIndex = m_Records.CurrentRecordingIndex();
  job.PeriodBegin = m_PeriodBegin;
  job.PeriodEnd = m_PeriodEnd;
  job.Today = m_Records.Today();
  // The day list is rebuilt under the cursor: the window lets go of it first.
  if (job.bLoadDayLists) {
    DayDbList* list = nullptr;
    if (job.nSourceMode == 1) list = &g_MonitorDayList;
    else if (nCamera >= 0 && nCamera < static_cast<int>(g_RegisterDayLists.size())) list = g_RegisterDayLists[nCamera];
    if (list && m_Records.UsesList(*list, job.nSourceMode == 1 ? -1 : nCamera)) m_Records.ResetCursor();
  }
  // A load cut short by a failed allocation still ends as a load.
  auto work = [this, job] {
    if (RunThreadBody([this, &job] { RunLoader(job); }) != 0) PostMessageA(m_hWnd, WM_SD_LOADDBEND, 0, 0);
  };
  if (!StartWorker(&m_hLoaderThread, work)) PostMessageA(m_hWnd, WM_SD_LOADDBEND, 0, 0);
}

void Tillscope_Dlg::RunLoader(const LoadJob& job) {
  const HANDLE stop = m_hStopLoadEvent;
  if (!EventSet(stop)) {
    if (job.bLoadVideoIndex && g_pfnLoadDBNoReLoad && g_pfnGetDBArray && job.pIndex &&
        job.pIndex != &g_EmptyRecordingIndex) {
      if (g_pfnLoadDBNoReLoad(job.nCamera, job.nTimeline, 1)) {
        RecordingIndex* p = job.pIndex;
        p->Clear();
        reinterpret_cast<PFN_GetDBArray>(g_pfnGetDBArray)(&p->aLabel, &p->aState, &p->aBegin, &p->aEnd, &p->aValue,
                                                         &p->aPath, job.nCamera, job.nTimeline);
      }
    }
    if (job.bLoadDayLists && !EventSet(stop)) {
      DayListBuild how;
      how.Today = job.Today;
      how.hStop = stop;
      // A finished build leaves the list current for the period (bChanged clear) unless a
      // day could not be read now; a stopped one leaves it to be rebuilt.
      if (job.nSourceMode == 0 && job.nCamera >= 0 && job.nCamera < static_cast<int>(g_RegisterDayLists.size())) {
        DayDbList& list = *g_RegisterDayLists[job.nCamera];
        if (BuildRegisterDayList(list, job.PeriodBegin, job.PeriodEnd, job.nCamera, how)) list.bChanged = list.bUnread;
      } else if (job.nSourceMode == 1) {
        if (BuildMonitorDayList(g_MonitorDayList, job.PeriodBegin, job.PeriodEnd, how))
          g_MonitorDayList.bChanged = g_MonitorDayList.bUnread;
      }
    }
  }
  PostMessageA(m_hWnd, WM_SD_LOADDBEND, 0, 0);
}

LRESULT Tillscope_Dlg::OnLoadDbEnd(WPARAM, LPARAM) {
  if (EventSet(m_hStopLoadEvent)) {
    ResetEvent(m_hLoadingEvent);
    SetLoadingFlag(false);
    ResetEvent(m_hStopLoadEvent);
    return 0;
  }
  m_Ctl.EnablePosCombo(true);
  RestoreAllControls();
  SelectRecordSet(m_nPos, m_nTimeline);
  SetLoadingFlag(false);

  bool again;
  {
    CsLock lock(g_csLogData);
    again = m_Records.CurrentRecordingIndex() && m_Records.CurrentRecordingIndex()->bReload;
  }
  if (again) {
    m_Records.RequestVideoIndexLoad();
    ResetEvent(m_hLoadingEvent);
    StartLoad(m_nPos, m_nTimeline);
    return 0;
  }
  ResetEvent(m_hLoadingEvent);
  if (m_bRequestPending) CarryOutRequest(m_nRequestPosition);
  else ReshowCurrentTime();
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 0;
}

void Tillscope_Dlg::FollowNewDay() {
  // A load or search in progress uses the period as it is: the next tick tries again.
  if (IsBusy()) return;
  SYSTEMTIME now;
  LocalNow(&now);
  SYSTEMTIME* ends[] = {&m_PeriodEnd, &g_LimitEnd};
  if (!ts::FollowNewDay(now, &m_LastSeenTime, &m_Today, ends, 2)) return;
  m_Records.SetToday(m_Today);
  m_Lists.SetPeriod(m_PeriodBegin, m_PeriodEnd);
  g_MonitorDayList.bChanged = true;
  for (DayDbList* p : g_RegisterDayLists) p->bChanged = true;
  // The host's table of the old day is not today's any more.
  if (m_Records.Cursor().GetDayIndex() == -1 || m_bDevicesChanged) {
    m_bDevicesChanged = false;
    m_Records.ResetCursor();
  }
  // While playing the lists wait for the pause, which loads what changed.
  if (ReadPlayer().bPlaying || m_nPos < 0 || m_nTimeline < 0) return;
  if (SelectRecordSet(m_nPos, m_nTimeline)) StartLoad(m_nPos, m_nTimeline);
}

LRESULT Tillscope_Dlg::OnTimer(WPARAM wParam, LPARAM) {
  if (wParam == ID_SD_DAYTIMER) {
    FollowNewDay();
    return 0;
  }
  if (wParam != ID_SD_TIMER && wParam != ID_SD_SEARCHTIMER) return Default();
  KillTimer(m_hWnd, wParam);
  m_lblStatus.SetText(StatusTick(wParam == ID_SD_TIMER ? m_strLoading : m_strSearching, &m_nDotPhase));
  const bool busy = wParam == ID_SD_TIMER ? LoadingFlag() : SearchingFlag();
  if (busy) {
    SetTimer(m_hWnd, wParam, 500, nullptr);
  } else {
    m_lblStatus.SetText("");
    m_nDotPhase = 0;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
  return 0;
}

// Shows a time and also makes it the current one: steps, playback, searches and the end of a load
// all start from m_CurTime as set here.
void Tillscope_Dlg::ShowTime(const SYSTEMTIME& t) {
  char date[64] = {};
  SYSTEMTIME d = t;
  d.wDayOfWeek = 0;
  // If the user's short date format gives no text, a fixed year/month/day form is used.
  if (GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, nullptr, date, sizeof(date)) <= 0 || !date[0])
    snprintf(date, sizeof(date), "%04d/%02d/%02d", t.wYear, t.wMonth, t.wDay);
  m_lblDate.SetText(date);
  char time[32];
  snprintf(time, sizeof(time), "%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  m_lblTime.SetText(time);
  m_CurTime = t;
  // The pickers follow the current time (GO reads them back).
  if (ts::IsValidTime(t)) {
    SYSTEMTIME p = t;
    p.wDayOfWeek = 0;
    if (HWND h = Item(IDC_PICK_DATE)) SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&p));
    if (HWND h = Item(IDC_PICK_TIME)) SendMessageA(h, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&p));
  }
}

void Tillscope_Dlg::StopVideo() {
  if (ReadPlayer().bPlaying) {
    m_Player.Pause();
    SetPlayingState(false);
  }
  if (VideoOpen()) m_Player.CloseRecording();
  m_strVideoFile.clear();
  EnableVideoButtons(false);
}

void Tillscope_Dlg::EnableVideoButtons(bool bEnable) {
  m_Ctl.EnableVideoButtons(bEnable);
  ApplyButtons();
}

// Opens the recording that FindFileNear offers for t and seeks in it. The lookup can move t, so
// the time asked for is kept: when a video opened and the two differ, the moved time becomes the
// current one. Returns whether a video is shown.
bool Tillscope_Dlg::ShowVideoForRequest(SYSTEMTIME t) {
  const SYSTEMTIME asked = t;
  const std::string path = m_Lookup.FindFileNear(t, 3);
  bool present = false;
  if (!path.empty()) {
    const std::string resolved = m_Lookup.Resolve(path);
    if (m_Player.OpenRecording(resolved.c_str(), 1) > 0) {
      m_strVideoFile = resolved;
      present = true;
      SYSTEMTIME seek = t;
      m_Player.SeekNearest(&seek, true);  // result: how the shown frame's time compares
    }
  }
  EnableVideoButtons(present);
  if (present && ts::CompareTime(asked, t) != 0) ShowTime(t);
  return present;
}

void Tillscope_Dlg::CarryOutRequest(int nAbsolutePosition) {
  m_bRequestPending = false;
  ShowVideoForRequest(m_CurTime);
  ClearRecordLists();
  const bool pos = m_nSourceMode == 0;
  if (pos) ShowRecordsAt(m_CurTime, nAbsolutePosition);
  ShowPosOnlyControls(pos);
  ShowTime(m_CurTime);
  UpdateStepButtons();
  if (m_bStepBackAfterRequest && !VideoOpen()) StepTime(StepCodeOf(IDC_PREV_FRAME));
}

void Tillscope_Dlg::ShowPosOnlyControls(bool bShow) {
  for (int id : {IDC_TEXT_TRAN, IDC_TEXT_VOID, IDC_PREV_TRAN, IDC_NEXT_TRAN, IDC_PREV_VOID, IDC_NEXT_VOID})
    ShowItem(id, bShow);
}

void Tillscope_Dlg::ReshowCurrentTime() {
  ShowVideoAt(m_CurTime);
  ClearRecordLists();
  const bool pos = m_nSourceMode == 0;
  if (pos) ShowRecordsAt(m_CurTime, -1);
  ShowPosOnlyControls(pos);
}

void Tillscope_Dlg::SetToday(const SYSTEMTIME& t) {
  m_Today = t;
  m_Records.SetToday(t);
}

void Tillscope_Dlg::SetPosAndTimeline(int nCamera, int nTimeline) {
  m_nPos = nCamera;
  m_nTimeline = nTimeline;
  m_Records.SetCamera(nCamera);
  m_Records.SetTimeline(nTimeline);
  m_Lists.SetTimeline(nTimeline);
}

bool Tillscope_Dlg::SelectPosAndTimeline(int nCamera, int nTimeline, int nRequestPosition) {
  const SelectionChange change = PlanSelection(m_nPos, m_nTimeline, nCamera, nTimeline);
  if (change == SelectionChange::None) return false;
  if (change == SelectionChange::Camera) {
    FillTimelineCombo(nCamera);
    nTimeline = TimelineOrFirst(nTimeline, m_nTimelineCount);
    SendMessageA(Item(IDC_COMBO_TIMELINE), CB_SETCURSEL, nTimeline, 0);
  }
  m_nRequestPosition = nRequestPosition;
  SetPosAndTimeline(nCamera, nTimeline);
  ShowCameraName(nCamera);
  StopVideo();
  if (!SelectRecordSet(nCamera, nTimeline)) return false;
  StartLoad(nCamera, nTimeline);
  return true;
}

LRESULT Tillscope_Dlg::OnForceGo(WPARAM wParam, LPARAM lParam) {
  // A search stopped by hiding the window may still be ending: taking the stop back would
  // let it run on and make the window busy for this request. It ends within moments.
  if (SearchingFlag() && SearchStopped() && !WaitForWorkers(false, kWorkerWaitMs)) return 0;
  if (m_hStopSearchEvent) ResetEvent(m_hStopSearchEvent);
  // A search cut off when the window was hidden left its buttons disabled.
  bool cut;
  {
    CsLock lock(m_csSearch);
    cut = m_bSearchCut && !m_bSearching;
    m_bSearchCut = false;
  }
  if (cut) {
    m_Ctl.EnableStepButtons(true);  // the frame steps then follow the video
    m_Ctl.EndSearching(HasFindCondition(), ReadVideoPosition());
    m_Ctl.EnablePosCombo(true);
    ApplyButtons();
  }
  RefreshUser();
  if (IsBusy()) return 0;
  StopVideo();

  if (g_wDBMode != DBMODE_LIVE) SetToday(g_LimitEnd);
  m_PeriodBegin = g_LimitBegin;
  m_PeriodEnd = g_LimitEnd;
  m_Lists.SetPeriod(m_PeriodBegin, m_PeriodEnd);
  g_MonitorDayList.bChanged = true;
  for (DayDbList* p : g_RegisterDayLists) p->bChanged = true;

  ForceGoRequest& req = wParam ? m_Request : g_ForceGoRequest;
  const QuickRequest q = DecodeQuickRequest(req, g_wForceGoFlags);
  req.Time.wDayOfWeek = q.Time.wDayOfWeek;  // the time line is taken out of the request
  m_nRequestTimeline = q.nTimeline;

  if (!wParam) {
    // The host's request: expanded state, and the size mode of a window it shows again.
    const bool expanded = q.bExpanded;
    if (expanded != m_bExpanded) {
      m_bExpanded = expanded;
      ApplyExpandState(m_bExpanded);
    }
    m_nViewSize = ts::ReadViewSize();
    m_bShowAdvSearch = ts::ReadShowAdvSearch();
    const int panelClass = ts::GetPanelResClass();
    if (lParam) SetSizeMode(ts::InitialSizeMode(panelClass, m_nViewSize));
    if (m_bShowAdvSearch && expanded && lParam && m_pAdvSearchDlg) m_pAdvSearchDlg->ShowFor(m_nSizeMode);
  }

  if (!q.bTableValid) return 0;  // no record list with that index
  SendMessageA(Item(IDC_COMBO_SOURCE), CB_SETCURSEL, q.nTable, 0);
  m_nSourceMode = q.nTable;
  m_Records.SetSourceMode(m_nSourceMode);
  SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, q.nCamera, 0);
  ShowCameraName(q.nCamera);
  m_Lists.ShowSourceMode(m_nSourceMode);
  ShowTime(q.Time);

  if (m_bDevicesChanged) {
    m_bDevicesChanged = false;
    m_Records.ResetCursor();
  }

  m_bRequestPending = true;
  SetPosAndTimeline(-1, -1);
  m_bStepBackAfterRequest = q.bStepBack;
  if (!SelectPosAndTimeline(q.nCamera, q.nTimeline, q.nAbsolutePosition)) CarryOutRequest(q.nAbsolutePosition);
  return 0;
}

void Tillscope_Dlg::MarkCameraForReload(int nCamera) {
  bool marked = false;
  {
    CsLock lock(g_csLogData);
    for (int t = 0; t < 100; ++t) {
      int idx = g_LogDbIndex[nCamera][t];
      if (idx >= 0 && idx < static_cast<int>(g_LogDB_AllLData.size())) {
        g_LogDB_AllLData[idx]->bReload = 1;
        marked = true;
      }
    }
  }
  // While the player plays, the playback timer reads the index: the reload waits for the
  // pause or the end of playback, which load what is marked.
  if (marked && nCamera == m_nPos && !ReadPlayer().bPlaying) {
    m_Records.RequestVideoIndexLoad();
    StartLoad(m_nPos, m_nTimeline);
  }
}

LRESULT Tillscope_Dlg::OnUpdateDB(WPARAM wParam, LPARAM) {
  if (wParam >= 64) return 0;
  MarkCameraForReload(static_cast<int>(wParam));
  return 0;
}

LRESULT Tillscope_Dlg::OnHostSysCommand(WPARAM, LPARAM) { return 0; }

// The windows (this one and its modeless host dialog) end on their own thread; the objects
// are deleted by the sender.
LRESULT Tillscope_Dlg::OnEndWindows(WPARAM, LPARAM) {
  HWND top = m_bModeless ? ::GetParent(m_hWnd) : nullptr;
  ::DestroyWindow(top ? top : m_hWnd);
  return 0;
}

void Tillscope_Dlg::ShowCameraName(int nCamera) {
  if (nCamera >= 0 && nCamera < 64 && nCamera < static_cast<int>(m_strCameraNames.size()))
    m_lblCamera.SetText(m_strCameraNames[nCamera]);
}

void Tillscope_Dlg::OnPosSelEndOk() {
  int r = static_cast<int>(SendMessageA(Item(IDC_COMBO_POS), CB_GETCURSEL, 0, 0));
  if (IsBusy()) {
    SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, m_nPos, 0);
    return;
  }
  if (r < 0) return;
  if (m_nSourceMode == 0) {
    m_Records.ClearMark();
    m_Records.SelectDayListFor(r);
  }
  if (!SelectPosAndTimeline(r, m_nTimeline < 0 ? 0 : m_nTimeline, -1)) ReshowCurrentTime();
}

void Tillscope_Dlg::OnTimelineSelChange() {
  int t = static_cast<int>(SendMessageA(Item(IDC_COMBO_TIMELINE), CB_GETCURSEL, 0, 0));
  if (t < 0) return;
  if (IsBusy()) {
    SendMessageA(Item(IDC_COMBO_TIMELINE), CB_SETCURSEL, m_nTimeline, 0);
    return;
  }
  if (!SelectPosAndTimeline(m_nPos, t, -1)) ReshowCurrentTime();
}

void Tillscope_Dlg::OnExit() {
  if (m_pAdvSearchDlg) m_pAdvSearchDlg->Close();
  OnClose(0, 0);
}

void Tillscope_Dlg::OnCancel() {
  if (!m_bModeless) {
    ui::Dialog::OnCancel();
    return;
  }
  OnClose(0, 0);
}

LRESULT Tillscope_Dlg::OnClose(WPARAM, LPARAM) {
  // The search stops first: closing the video and hiding the window take a while.
  if (m_hStopSearchEvent) SetEvent(m_hStopSearchEvent);
  StopVideo();
  if (m_bModeless) {
    ShowWindow(m_hWnd, SW_HIDE);
    if (g_hHostWnd && IsWindow(g_hHostWnd)) {
      SetForegroundWindow(g_hHostWnd);
      SetFocus(g_hHostWnd);
    }
    m_bDragging = false;
    return 0;
  }
  EndDialog(IDCANCEL);
  g_hSearchWnd = nullptr;
  SaveSearchWords();
  // The day lists and the cursor are released once the threads that use them have ended.
  if (StopWorkers(m_dwThreadWaitMs)) {
    m_Records.ResetCursor();
    ReleaseRecordLists();
  }
  return 0;
}

LRESULT Tillscope_Dlg::OnDestroy(WPARAM, LPARAM) {
  OutputDebugStringA("AdvSearch Tillscope_Dlg OnDestroy in\n");
  // The threads stop first: they end while the export and the advanced window are ended.
  if (m_hStopSearchEvent) SetEvent(m_hStopSearchEvent);
  if (m_hStopLoadEvent) SetEvent(m_hStopLoadEvent);
  m_Export.Stop();  // cancels a running export and waits for it
  delete m_pAdvSearchDlg;  // destroys its window
  m_pAdvSearchDlg = nullptr;
  m_nTwinsGiven = 0;
  // Bounded: a thread that does not end in time keeps what it uses (Dispose).
  const bool ended = StopWorkers(m_dwThreadWaitMs);
  StopVideo();
  LRESULT r = Default();
  FreeLookResources();
  m_SkinButtons.clear();
  m_ManagedControls.clear();
  KillTimer(m_hWnd, ID_SD_TIMER);
  KillTimer(m_hWnd, ID_SD_SEARCHTIMER);
  KillTimer(m_hWnd, ID_SD_DAYTIMER);
  g_hSearchWnd = nullptr;
  SaveSearchWords();
  SetPosAndTimeline(-1, -1);
  if (ended) {
    m_Records.ResetCursor();
    ReleaseRecordLists();
  }
  OutputDebugStringA("AdvSearch Tillscope_Dlg OnDestroy out\n");
  return r;
}

bool Tillscope_Dlg::RefreshUser() {
  UserRefresh r = RefreshUserRecord(m_User);
  m_Records.SetCameraMask(m_User.wCameraMask);
  if (r.bHasExtraData) SetCodecExtraData(r.aExtraData, sizeof(r.aExtraData));
  return r.bOk;
}

bool RefreshCurrentUser(Tillscope_Dlg* pDlg) { return pDlg && pDlg->RefreshUser(); }

// ---- Stepping and playback ------------------------------------------------------------


// Opens a recorded path (resolved here) in the player; the file becomes m_strVideoFile.
bool Tillscope_Dlg::OpenVideo(const std::string& path) {
  const std::string resolved = path.empty() ? std::string() : m_Lookup.Resolve(path);
  // An empty path is how callers say that no recording covers a time, and it closes the open
  // video. A file that the player cannot open only clears the stored name.
  if (resolved.empty()) {
    CloseVideo();
    return false;
  }
  if (m_Player.OpenRecording(resolved.c_str(), 1) > 0) {
    m_strVideoFile = resolved;
    return true;
  }
  m_strVideoFile.clear();
  return false;
}

void Tillscope_Dlg::CloseVideo() {
  if (VideoOpen()) m_Player.CloseRecording();
  m_strVideoFile.clear();
}

void Tillscope_Dlg::OnStepButton(UINT nId) {
  if (IsBusy()) return;
  StepTime(StepCodeOf(static_cast<int>(nId)));
}

LRESULT Tillscope_Dlg::OnMsgPrev1(WPARAM, LPARAM) {
  OnStepButton(IDC_PREV_FRAME);
  return 0;
}
LRESULT Tillscope_Dlg::OnMsgNext1(WPARAM, LPARAM) {
  OnStepButton(IDC_NEXT_FRAME);
  return 0;
}
LRESULT Tillscope_Dlg::OnMsgPrev10(WPARAM, LPARAM) {
  OnStepButton(IDC_PREV_10FRAMES);
  return 0;
}
LRESULT Tillscope_Dlg::OnMsgNext10(WPARAM, LPARAM) {
  OnStepButton(IDC_NEXT_10FRAMES);
  return 0;
}
LRESULT Tillscope_Dlg::OnMsgPlay(WPARAM, LPARAM) {
  OnPlay();
  return 0;
}
LRESULT Tillscope_Dlg::OnMsgStop(WPARAM, LPARAM) {
  OnPause();
  return 0;
}

void Tillscope_Dlg::StepTime(int nCode) {
  if (nCode < 1 || nCode > kStepCodes) return;
  SYSTEMTIME N = m_CurTime;
  const bool backwards = IsBackwardStep(nCode);
  if (IsFrameStep(nCode)) {
    StepFrames(nCode, &N);
  } else {
    N = TimeStepTarget(nCode, m_CurTime);
    const PlayerView p = ReadPlayer();
    if (p.nFrames <= 0 || ts::CompareTime(N, p.FileBegin) < 0 || ts::CompareTime(N, p.FileEnd) > 0) {
      const std::string path = m_Lookup.FindFileCovering(N);
      OpenVideo(path);  // nothing covers N: the video closes, the time still moves
    }
    if (VideoOpen()) {
      SYSTEMTIME seek = N;
      m_Player.SeekNearest(&seek, false);
    }
  }
  UpdateStepButtons();
  ShowTime(N);

  const ListsAfterStep l = ListsAfterStepTo(backwards, m_nSourceMode, N, m_Lists.FirstListed(), m_Lists.LastListed());
  if (l.bClear) ClearRecordLists();
  if (l.bShow) ShowRecordsAt(N, -1);
}

// Frame steps (codes 1-4): within the open file, or across into the recordings before
// or after it. When no recording can be reached the position stays where it was.
void Tillscope_Dlg::StepFrames(int nCode, SYSTEMTIME* pN) {
  const bool backwards = IsBackwardStep(nCode);
  const PlayerView p = ReadPlayer();
  const bool open = p.nFrames > 0;
  const int startFrame = open ? p.nCurFrame : 0;
  const FrameStepPlan plan = PlanFrameStep(nCode, open, p.nFrames, startFrame);
  if (plan.bInFile) {
    m_Player.SetFrame(plan.nFrame);
    m_Player.FrameTime(plan.nFrame, pN);
    return;
  }

  // Frames still to go once the open file's own frames are used up.
  int r = plan.nRemaining;
  const std::string startFile = m_strVideoFile;
  const int startIndex = m_Lookup.FileIndex();
  SYSTEMTIME t = *pN;
  bool first = true;
  int i = 0;
  bool reached = false;
  for (;;) {
    // The next recording in the step's direction; files that do not open are skipped.
    std::string path;
    bool opened = false;
    const CrossLookup how = CrossLookupFor(nCode, first);
    for (;;) {
      SYSTEMTIME probe = t;
      if (how == CrossLookup::Before) path = m_Lookup.FindFileBefore(probe);
      else if (how == CrossLookup::AtOrAfter) path = m_Lookup.FindFileAtOrAfter(probe);
      else path = m_Lookup.FindFollowingFile(probe);
      if (path.empty()) break;
      t = probe;
      const std::string resolved = m_Lookup.Resolve(path);
      // The open file's frames are used up: finding it again means going beyond it.
      const bool same = VideoOpen() && !resolved.empty() && _stricmp(resolved.c_str(), m_strVideoFile.c_str()) == 0;
      if (!same && OpenVideo(path)) {
        opened = true;
        break;
      }
      // Look again from the file beyond the one that failed.
      if (how == CrossLookup::Before) {
        m_Lookup.SetFileIndex(m_Lookup.FileIndex() - 1);
        if (m_Lookup.FileIndex() < 0) break;
      } else if (how == CrossLookup::AtOrAfter) {
        m_Lookup.SetFileIndex(m_Lookup.FileIndex() + 1);
      }  // the following-file lookup starts one beyond the failed file by itself
    }
    first = false;
    if (!opened) break;
    const PlayerView now = ReadPlayer();
    const CrossStep c = CrossInto(backwards, r, now.nFrames);
    if (c.bReached) {
      i = c.nFrame;
      reached = true;
      break;
    }
    r = c.nRemaining;
    // Continue from the far end of this recording.
    t = backwards ? now.FileBegin : now.FileEnd;
  }

  if (!reached) {
    // Nothing to step to: back to the file and frame the step started from.
    m_Lookup.SetFileIndex(startIndex);
    if (startFile.empty()) {
      CloseVideo();
    } else if (_stricmp(startFile.c_str(), m_strVideoFile.c_str()) != 0 || !VideoOpen()) {
      if (m_Player.OpenRecording(startFile.c_str(), 1) > 0) m_strVideoFile = startFile;
      else m_strVideoFile.clear();
    }
    if (VideoOpen()) m_Player.SetFrame(startFrame);
    *pN = m_CurTime;
    return;
  }
  m_Player.SetFrame(i);
  if (!m_Player.FrameTime(i, pN)) *pN = t;
}

void Tillscope_Dlg::ShowVideoAt(SYSTEMTIME t) {
  const PlayerView p = ReadPlayer();
  if (p.nFrames <= 0 || ts::CompareTime(t, p.FileBegin) < 0 || ts::CompareTime(t, p.FileEnd) > 0) {
    const std::string path = m_Lookup.FindFileCovering(t);
    OpenVideo(path);  // no recording covers t: the video closes
  }
  bool present = false;
  if (VideoOpen()) {
    SYSTEMTIME seek = t;
    m_Player.SeekAtOrAfter(&seek);
    present = true;
  }
  EnableVideoButtons(present);
  ShowTime(t);
  UpdateStepButtons();
}

// Joins the day from one picker with the time of day from the other. Both must hold a valid value,
// or nothing moves.
void Tillscope_Dlg::OnGo() {
  if (IsBusy()) return;
  SYSTEMTIME d{}, h{};
  if (SendMessageA(Item(IDC_PICK_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&d)) != GDT_VALID) return;
  if (SendMessageA(Item(IDC_PICK_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&h)) != GDT_VALID) return;
  const SYSTEMTIME t = ts::MakeTime(d.wYear, d.wMonth, d.wDay, h.wHour, h.wMinute, h.wSecond);
  ShowVideoAt(t);
  ClearRecordLists();
  if (m_nSourceMode == 0) ShowRecordsAt(t, -1);
}

void Tillscope_Dlg::OnPlay() {
  if (IsBusy() || !VideoOpen()) return;
  AppendRecordsBeforePlay();
  SetPlayingState(true);
  m_Player.Play(m_CurTime, ReadPlayer().FileEnd);
}

void Tillscope_Dlg::OnPause() {
  if (IsBusy()) return;
  m_Player.Pause();
  SetPlayingState(false);
  // New records that came in during playback left a mark instead of starting a load; if one is
  // due, it starts now.
  if (SelectRecordSet(m_nPos, m_nTimeline)) StartLoad(m_nPos, m_nTimeline);
}

void Tillscope_Dlg::OnPlaybackEnd() {
  m_Player.Pause();
  RecordingIndex* x = m_Records.CurrentRecordingIndex();
  const int n = x ? static_cast<int>(std::min(x->aPath.size(), x->aState.size())) : 0;
  for (int k = std::max(m_Lookup.FileIndex() + 1, 0); k < n; ++k) {
    if (x->aState[k] == 0 || x->aState[k] == 2) continue;
    const std::string path = m_Lookup.Resolve(x->aPath[k]);
    if (path.empty() || GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    m_Lookup.SetFileIndex(k);
    if (m_Player.OpenRecording(path.c_str(), 1) > 0) {
      m_strVideoFile = path;
      m_Player.SetFrame(0);
      const PlayerView p = ReadPlayer();
      ShowTime(p.FileBegin);
      m_Lists.PlaybackShown(p.FileBegin);
      m_Player.Play(p.FileBegin, p.FileEnd);
      return;
    }
    m_strVideoFile.clear();  // not a usable recording: try the one after it
  }
  SetPlayingState(false);
  if (SelectRecordSet(m_nPos, m_nTimeline)) StartLoad(m_nPos, m_nTimeline);
}

void Tillscope_Dlg::SetPlayingState(bool bPlaying) {
  m_Ctl.SetPlaying(bPlaying, HasFindCondition(), bPlaying ? VideoPosition() : ReadVideoPosition());
  ShowItem(IDC_PLAY, m_Ctl.PlayShown());
  ShowItem(IDC_PAUSE, !m_Ctl.PlayShown());
  ShowAdvPlayPause(bPlaying);
  ApplyButtons();
  if (!bPlaying) {
    if (HWND h = Item(IDC_GO)) SetFocus(h);
  }
}

void Tillscope_Dlg::UpdateStepButtons() {
  m_Ctl.UpdateStepButtons(ReadVideoPosition());
  ApplyButtons();
}

void Tillscope_Dlg::OnFindImage() {
  if (IsBusy() || ReadPlayer().bPlaying || !m_Lists.CurrentList()) return;
  SYSTEMTIME t;
  if (!m_Lists.CurrentList()->SelectedItemTime(&t)) return;
  ShowVideoAt(t);
  m_Records.ClearMark();
}

void Tillscope_Dlg::OnReplex() {
  if (IsBusy()) return;
  ui::ModalScope modal(this);  // the hand-off may ask before it starts the program
  ts::HandOffToReplex(m_hWnd, m_nPos, m_CurTime, m_nTimeline);
}

LRESULT Tillscope_Dlg::OnMsgReplex(WPARAM, LPARAM) {
  OnReplex();
  return 0;
}

void Tillscope_Dlg::OnDisplay() {
  CDisplayTimeDlg dlg(m_hWnd);
  dlg.m_bBeginTime = m_Display.bBeginTime;
  dlg.m_bEndTime = m_Display.bEndTime;
  dlg.m_nBeginSeconds = m_Display.nBeginSeconds;
  dlg.m_nEndSeconds = m_Display.nEndSeconds;
  dlg.m_nBeginMode = m_Display.nBeginMode;
  ui::ModalScope modal(this);
  if (dlg.DoModal() != IDOK || !modal.Alive()) return;
  m_Display.bBeginTime = dlg.m_bBeginTime;
  m_Display.bEndTime = dlg.m_bEndTime;
  m_Display.nBeginSeconds = dlg.m_nBeginSeconds;
  m_Display.nEndSeconds = dlg.m_nEndSeconds;
  m_Display.nBeginMode = dlg.m_nBeginMode;
}

// ---- Find text, transaction and void ----------------------------------------------------

void Tillscope_Dlg::OnNextTransaction() { StartSearch(kNextTran); }
void Tillscope_Dlg::OnPrevTransaction() { StartSearch(kPrevTran); }
void Tillscope_Dlg::OnNextVoid() { StartSearch(kNextVoid); }
void Tillscope_Dlg::OnPrevVoid() { StartSearch(kPrevVoid); }
void Tillscope_Dlg::SetFindCondition(const SearchCondition& c) {
  m_Condition = c;
  m_bConditionDefined = true;
  m_Ctl.EnableFindButtons(true);
  ApplyButtons();
}

void Tillscope_Dlg::OnFindNext() {
  if (IsBusy() || !HasFindCondition()) return;
  StartSearch(kFindNext);
}
void Tillscope_Dlg::OnFindPrev() {
  if (IsBusy() || !HasFindCondition()) return;
  StartSearch(kFindPrev);
}

void Tillscope_Dlg::OnFindCondition() {
  if (IsBusy()) return;
  CSearchConditionDlg& d = m_SearchDlg;
  d.SetParent(m_hWnd);
  d.m_nMode = m_nSourceMode;
  // A condition set before is offered again.
  if (m_Condition.stStart.wYear != 0) d.m_Condition = m_Condition;
  // The advanced window cannot be used while the dialog is open.
  HWND hAdv = m_pAdvSearchDlg ? m_pAdvSearchDlg->Hwnd() : nullptr;
  if (hAdv) EnableWindow(hAdv, FALSE);
  ui::ModalScope modal(this);
  const INT_PTR result = d.DoModal();
  if (hAdv && IsWindow(hAdv)) EnableWindow(hAdv, TRUE);
  if (!modal.Alive() || result != IDOK) return;
  m_Condition = d.m_Condition;
  if (m_Condition.stStart.wYear == 0) GetLocalTime(&m_Condition.stStart);  // accepted: the condition exists
  m_bConditionDefined = true;
  m_Ctl.EnableFindButtons(true);
  ApplyButtons();
  if (IsBusy()) return;  // a load began while the dialog was open
  StartSearch(kFindCond);
}

void Tillscope_Dlg::StartSearch(int nKind) {
  if (nKind < 0 || nKind >= kSearchKinds) return;
  if (IsBusy()) return;
  {
    CsLock lock(m_csSearch);
    if (m_bSearching) return;
    m_bSearching = true;
  }
  if (m_hStopSearchEvent) ResetEvent(m_hStopSearchEvent);

  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  m_Ctl.EnablePosCombo(false);
  m_lblStatus.SetText(m_strSearching);
  m_nDotPhase = 0;
  SetTimer(m_hWnd, ID_SD_SEARCHTIMER, 500, nullptr);
  SetSearchingState(true);
  if (nKind == kFindCond) {
    SaveSearchWords();
    if (m_pAdvSearchDlg) m_pAdvSearchDlg->FillTextCombo("");
  }

  HANDLE& h = m_hSearchThreads[nKind];
  bool started = true;
  if (h) {  // an earlier search of this button: it has finished its work (or outlived a close)
    started = ui::WaitServingSent(h, kWorkerWaitMs);
    if (started) {
      CloseHandle(h);
      h = nullptr;
    }
  }
  SearchJob job;
  job.nKind = nKind;
  job.CurTime = m_CurTime;
  job.Condition = m_Condition;
  job.nSourceMode = m_nSourceMode;
  job.nPos = m_nPos;
  job.nCameraCount = static_cast<int>(m_strCameraNames.size());
  // A search cut short by a failed allocation ends like a stopped one.
  auto work = [this, job] {
    if (RunThreadBody([this, &job] { RunSearch(job); }) != 0) SetSearchingFlag(false);
  };
  if (!started || !StartWorker(&h, work)) {
    SetSearchingFlag(false);
    m_Ctl.EnablePosCombo(true);
    SetSearchingState(false);
  }
}

bool Tillscope_Dlg::SearchStopped() const { return EventSet(m_hStopSearchEvent); }

void Tillscope_Dlg::RunSearch(const SearchJob& job) {
  if (!SearchStopped()) {
    switch (job.nKind) {
      case kNextTran: SearchEvent(job, true, 0); break;
      case kPrevTran: SearchEvent(job, false, 0); break;
      case kNextVoid: SearchEvent(job, true, 2); break;
      case kPrevVoid: SearchEvent(job, false, 2); break;
      case kFindCond: if (job.nSourceMode == 0) FindByCondition(job); break;
      case kFindNext: if (job.nSourceMode == 0) FindFromCurrent(job, true); break;
      case kFindPrev: if (job.nSourceMode == 0) FindFromCurrent(job, false); break;
      default: break;
    }
  }
  {
    CsLock lock(m_csSearch);
    m_bSearchCut = SearchStopped();
    // A stopped search ends here; otherwise the window ends it once its buttons are back,
    // so that it never looks idle with the search buttons still off.
    if (!m_bSearchCut) {
      lock.Unlock();
      // Back on the window's thread: SendMessage runs the handler there.
      SendMessageA(m_hWnd, WM_SD_SHOWFOUND, 0, 0);
      return;
    }
    m_bSearching = false;
  }
}

void Tillscope_Dlg::SearchMessage(const std::string& text) {
  if (SearchStopped()) return;
  // On the search thread: the window's destruction ends the box before it waits for this thread.
  ui::ModalScope modal(this);
  ShowErrorBox(m_hWnd && IsWindow(m_hWnd) ? m_hWnd : nullptr, text.c_str(),
               ui::LoadResString(IDS_SEARCH_DIALOG).c_str(), MB_ICONEXCLAMATION);
}

void Tillscope_Dlg::SetSearchingState(bool bSearching) {
  if (bSearching) m_Ctl.DisableAllControls();  // the position and search buttons and their twins
  else m_Ctl.EndSearching(HasFindCondition(), ReadVideoPosition());
  ApplyButtons();
}

// Sent by the search thread. LPARAM 0: the search ended. Otherwise a FoundInfo: the hit
// to show (kShow), or a hit of another camera to switch to (kSwitch; result 1 when that
// starts a load, after which only the time is shown).
LRESULT Tillscope_Dlg::OnShowFound(WPARAM, LPARAM lParam) {
  if (lParam) {
    // A window closing (or hidden) while the thread waited shows nothing more.
    if (SearchStopped()) return 0;
    const FoundInfo& f = *reinterpret_cast<const FoundInfo*>(lParam);
    if (f.nKind == FoundInfo::kShow) {
      // The found record into the list and as the mark, on the window's thread.
      const RecordCursor& c = m_Records.Cursor();
      if (c.GetDb()) {
        HostLock lock(c.GetMutex());
        m_Lists.ShowFoundRecord(c.GetDb(), f.Time, c.GetMutex());
        m_Records.MarkCurrent();  // the next search starts here
      }
    }
    if (f.nKind == FoundInfo::kSwitch) {
      if (m_nSourceMode == 0) {
        m_Records.ClearMark();
        SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, f.nCamera, 0);
      }
      if (SelectPosAndTimeline(f.nCamera, m_nTimeline, -1)) {
        ShowTime(f.Time);
        return 1;
      }
      return 0;
    }
    if (f.nDst != m_nTimeline) {
      const int dst = TimelineOrFirst(f.nDst, m_nTimelineCount);
      if (dst != m_nTimeline) {
        SendMessageA(Item(IDC_COMBO_TIMELINE), CB_SETCURSEL, dst, 0);
        // While searching no load starts here; the end of the search starts it.
        if (SelectPosAndTimeline(m_nPos, dst, -1)) {
          ShowTime(f.Time);
          return 0;
        }
      }
    }
    ShowVideoAt(f.Time);
    return 0;
  }
  // The search ended.
  SetSearchingFlag(false);
  if (SearchStopped()) {
    // Stopped while the thread waited for this: the window is closing or hidden.
    CsLock lock(m_csSearch);
    m_bSearchCut = true;
    return 0;
  }
  if (!LoadingFlag()) {
    m_Ctl.EnablePosCombo(true);
    SetSearchingState(false);
    if (SelectRecordSet(m_nPos, m_nTimeline)) StartLoad(m_nPos, m_nTimeline);
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 0;
}

namespace {

// Replaces the first "%s" of a message text.
std::string WithName(std::string text, const std::string& name) {
  const size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, name);
  return text;
}

}  // namespace

bool Tillscope_Dlg::ShowFoundRecordOfCursor() {
  RecordAccess& s = m_Records;
  const RecordCursor& c = s.Cursor();
  if (!c.GetDb() || SearchStopped()) return false;
  FoundInfo f;
  {
    HostLock lock(c.GetMutex());
    if (!ReadFoundRecord(c.GetDb(), &f.Time, &f.nDst)) return false;
    if (GetQuickSearchHooks().foundRead) GetQuickSearchHooks().foundRead();
  }
  // The window shows the record (list, mark, video) with the host mutex free: its thread may
  // be the one that waits for it.
  if (SearchStopped()) return true;
  SendMessageA(m_hWnd, WM_SD_SHOWFOUND, 0, reinterpret_cast<LPARAM>(&f));
  return true;
}

bool Tillscope_Dlg::SearchEvent(const SearchJob& job, bool bForward, int nEvent) {
  const UINT nameId = nEvent == 0 ? IDS_TRAN_START : nEvent == 2 ? IDS_TRAN_VOID : IDS_TRAN_STOP;
  const std::string msg = WithName(ui::LoadResString(IDS_CANT_FIND), ui::LoadResString(nameId));
  Matcher m;
  m.bEvent = true;
  m.nEvent = nEvent;
  bool fromMark = false;
  if (!m_Records.PositionAtMarkOrTime(job.CurTime, bForward, &fromMark) || !m_Records.ScanDays(bForward, m, fromMark)) {
    SearchMessage(msg);
    return false;
  }
  return ShowFoundRecordOfCursor();
}

bool Tillscope_Dlg::FindByCondition(const SearchJob& job) {
  const SearchCondition& cond = job.Condition;
  const bool forward = cond.nDirection == 0;
  const Matcher m = MatcherOf(cond);
  const bool ok = cond.bStartTime ? m_Records.PositionSearchAt(cond.stStart, forward) : m_Records.PositionAtListEnd(forward);
  if (!ok || !m_Records.ScanDays(forward, m, false)) {
    SearchMessage(ui::LoadResString(IDS_NOT_FOUND));
    return false;
  }
  return ShowFoundRecordOfCursor();
}

bool Tillscope_Dlg::FindFromCurrent(const SearchJob& job, bool bForward) {
  const SearchCondition& cond = job.Condition;
  const Matcher m = MatcherOf(cond);
  bool fromMark = false;
  if (!m_Records.PositionAtMarkOrTime(job.CurTime, bForward, &fromMark) || !m_Records.ScanDays(bForward, m, fromMark)) {
    SearchMessage(ui::LoadResString(IDS_NOT_FOUND));
    return false;
  }
  if (cond.bAllCameras) {
    const RecordCursor& c = m_Records.Cursor();
    FoundInfo f;
    f.nKind = FoundInfo::kSwitch;
    {
      HostLock lock(c.GetMutex());
      int camera = 0;
      // No camera (or none of the window's cameras): nothing shown.
      if (!ReadIntField(c.GetDb(), "CAMERA", &camera) || camera < 1 || camera > job.nCameraCount) return false;
      f.nCamera = camera - 1;
      if (f.nCamera != job.nPos && !ReadRecordTime(c.GetDb(), &f.Time)) return false;
    }
    if (f.nCamera != job.nPos) {
      if (SearchStopped()) return false;
      if (SendMessageA(m_hWnd, WM_SD_SHOWFOUND, 0, reinterpret_cast<LPARAM>(&f)) == 1) return true;
    }
  }
  return ShowFoundRecordOfCursor();
}
