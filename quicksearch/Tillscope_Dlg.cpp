#include "quicksearch/Tillscope_Dlg.h"

#include <cstdio>

#include "module/ModuleHooks.h"
#include "res/resource.h"
#include "skin/TimeOps.h"
#include "store/DayDbList.h"
#include "video/RecordingFile.h"
#include "video/RecordingIndex.h"

namespace {

bool EventSet(HANDLE h) { return h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

// Waits for a thread while still serving messages sent to this thread, so that a
// worker blocked in SendMessage cannot deadlock the wait.
void WaitServingSent(HANDLE hThread) {
  while (MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

// Step and play controls that a load disables.
const int kStepControls[] = {4085, 4086, 4087, 4088, 4089, 4090, 4091, 4092, 4093, 4094, 4095, 4096,
                             4097, 4098, 4099, 4100, 4101, 4102, 4103, 4105, 4106, 4107, 4108, 4109,
                             4110, 4111};

}  // namespace

Tillscope_Dlg::Tillscope_Dlg(HWND hParent) : ui::Dialog(IDD_TILLSCOPE_DIALOG, hParent) {
  m_Request = {0, -1, {}, -1, 0};
  GetLocalTime(&m_Today);
  m_Today.wHour = m_Today.wMinute = m_Today.wSecond = m_Today.wMilliseconds = 0;
  InitializeCriticalSection(&m_csSearch);
  m_hLoadingEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_strTime = ui::LoadResString(IDS_TIME_LOWER);
  m_strLoading = ui::LoadResString(IDS_LOADING);
  m_strSearching = ui::LoadResString(IDS_SEARCHING);
  m_pRecordingIndex = &g_EmptyRecordingIndex;
  m_bCodecsInstallable = MustLoadCodecLibraries();
  m_bDevicesChanged = false;
  m_uPackDbMessage = RegisterWindowMessageA("TmPackDB_Message");
  m_Store.Bind(&m_Today, &m_nSourceMode, &m_nPos, &m_hStopSearchEvent, &m_User.wCameraMask);
}

Tillscope_Dlg::~Tillscope_Dlg() {
  OutputDebugStringA("AdvSearch ~Tillscope_Dlg in\n");
  CloseThreads();
  if (m_hStopLoadEvent) CloseHandle(m_hStopLoadEvent);
  if (m_hStopSearchEvent) CloseHandle(m_hStopSearchEvent);
  m_hStopLoadEvent = m_hStopSearchEvent = nullptr;
  OutputDebugStringA("AdvSearch ~Tillscope_Dlg out\n");
  if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  if (m_hLoadingEvent) CloseHandle(m_hLoadingEvent);
  DeleteCriticalSection(&m_csSearch);
}

void Tillscope_Dlg::CloseThreads() {
  if (m_hLoaderThread) {
    if (m_hStopLoadEvent) SetEvent(m_hStopLoadEvent);
    WaitServingSent(m_hLoaderThread);
    CloseHandle(m_hLoaderThread);
    m_hLoaderThread = nullptr;
  }
  if (m_hStopSearchEvent) SetEvent(m_hStopSearchEvent);
  for (HANDLE& h : m_hSearchThreads) {
    if (!h) continue;
    WaitServingSent(h);
    CloseHandle(h);
    h = nullptr;
  }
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
UI_BN_CLICKED(IDC_EXIT, OnExit)
UI_COMMAND(CBN_SELENDOK, IDC_COMBO_POS, OnPosSelEndOk)
UI_COMMAND(CBN_SELCHANGE, IDC_COMBO_TIMELINE, OnTimelineSelChange)
UI_END_MESSAGE_MAP(ui::Dialog)

LRESULT Tillscope_Dlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The registered new-records message carries the camera 1-based.
  if (m_uPackDbMessage && msg == m_uPackDbMessage && lParam == 0) {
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

void Tillscope_Dlg::LoadCameraNames() {
  const int count = g_wDBMode == DBMODE_LOCAL ? 64 : 16;
  m_strCameraNames.clear();
  for (int i = 1; i <= count; ++i) {
    char section[32], def[32], name[261] = {};
    snprintf(section, sizeof(section), "Camera %d", i);
    snprintf(def, sizeof(def), "Camera %d", i);
    GetPrivateProfileStringA(section, "Naming", def, name, sizeof(name), "TalMulti.INI");
    m_strCameraNames.push_back(name);
  }
}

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
  int x = rcRef.left + ((rcRef.right - rcRef.left) - w) / 2;
  int y = rcRef.top + ((rcRef.bottom - rcRef.top) - h) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL Tillscope_Dlg::OnInitDialog() {
  ShowItem(IDC_COMBO_TIMELINE, false);
  EnterCriticalSection(&g_csLoader);
  m_bLoading = false;
  LeaveCriticalSection(&g_csLoader);
  ResetEvent(m_hLoadingEvent);
  m_bDragging = false;
  EnterCriticalSection(&m_csSearch);
  m_bSearching = false;
  LeaveCriticalSection(&m_csSearch);

  HICON hIcon = LoadIconA(ui::ResourceModule(), MAKEINTRESOURCEA(IDI_TILLSCOPE));
  SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(hIcon));
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  m_FullSize = {rc.right - rc.left, rc.bottom - rc.top};

  m_PeriodBegin = g_LimitBegin;
  m_PeriodEnd = g_LimitEnd;
  m_Today = m_PeriodEnd;

  LoadCameraNames();
  HWND hPos = Item(IDC_COMBO_POS);
  SendMessageA(hPos, CB_RESETCONTENT, 0, 0);
  for (const std::string& n : m_strCameraNames) SendMessageA(hPos, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(n.c_str()));
  HWND hSource = Item(IDC_COMBO_SOURCE);
  SendMessageA(hSource, CB_RESETCONTENT, 0, 0);
  SendMessageA(hSource, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(ui::LoadResString(IDS_POS).c_str()));
  SendMessageA(hSource, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(ui::LoadResString(IDS_MONITOR).c_str()));
  SendMessageA(hSource, CB_SETCURSEL, m_nSourceMode, 0);

  RefreshCurrentUser(this);

  if (!m_hStopLoadEvent) m_hStopLoadEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  else ResetEvent(m_hStopLoadEvent);
  if (!m_hStopSearchEvent) m_hStopSearchEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  else ResetEvent(m_hStopSearchEvent);

  m_nViewSize = GetPrivateProfileIntA("DefaultSetting", "ViewSize", 0, "Tillscope.ini");
  m_bShowAdvSearch = GetPrivateProfileIntA("DefaultSetting", "ShowAdvSearch", 0, "Tillscope.ini") != 0;

  g_hSearchWnd = m_hWnd;

  // The video screen, 5 pixels in from each edge of the video area.
  if (HWND hArea = Item(IDC_VIDEO_AREA)) {
    RECT rc;
    GetClientRect(hArea, &rc);
    m_Player.SetHost(this);
    if (m_Player.Create(IDC_VIDEO_AREA + 1000, 5, 5, rc.right - 10, rc.bottom - 10, hArea)) {
      if (m_bCodecsInstallable) m_Player.LoadCodecs(GetAppPath());
      if (m_bHasCodecExtraData) m_Player.SetCodecExtraData(m_aCodecExtraData, sizeof(m_aCodecExtraData));
      m_Player.Show();
    }
  }

  CentreOnHost();

  EnterCriticalSection(&g_csLogData);
  for (RecordingIndex* p : g_LogDB_AllLData) p->bReload = 1;
  LeaveCriticalSection(&g_csLogData);

  bool started = false;
  if (m_Request.Cam >= 0) {
    OnForceGo(1, 0);
    EnterCriticalSection(&g_csLoader);
    started = m_bLoading;
    LeaveCriticalSection(&g_csLoader);
  } else {
    SendMessageA(hPos, CB_SETCURSEL, 0, 0);
    m_nTimeline = 0;
    m_nRequestPosition = -1;
    m_nPos = 0;
    if (!m_strCameraNames.empty()) SetItemText(IDC_LABEL_CAMERA, m_strCameraNames[0]);
    StopVideo();
    if (SelectRecordSet(0, 0)) {
      StartLoad(0, 0);
      started = true;
    } else {
      ShowTime(m_CurTime);
    }
  }
  (void)started;
  return TRUE;
}

bool Tillscope_Dlg::IsBusy() {
  if (EventSet(m_hLoadingEvent)) return true;
  EnterCriticalSection(&g_csLoader);
  bool loading = m_bLoading;
  LeaveCriticalSection(&g_csLoader);
  if (loading) return true;
  EnterCriticalSection(&m_csSearch);
  bool searching = m_bSearching;
  LeaveCriticalSection(&m_csSearch);
  return searching;
}

bool Tillscope_Dlg::SelectRecordSet(int nCamera, int nTimeline) {
  const bool load = m_Store.SelectRecordSet(nCamera, nTimeline);
  if (m_Store.m_pRecordingIndex != &g_EmptyRecordingIndex) m_Store.SelectDayListFor(nCamera);
  m_pRecordingIndex = m_Store.m_pRecordingIndex;
  m_Lookup.SetIndex(m_pRecordingIndex);
  m_bLoadVideoIndex = m_Store.m_bLoadVideoIndex;
  m_bLoadDayLists = m_Store.m_bLoadDayLists;
  return load;
}

void Tillscope_Dlg::ShowLoadingState(bool bLoading) {
  for (int id : kStepControls) EnableItem(id, !bLoading);
  EnableItem(IDC_COMBO_POS, !bLoading);
}

void Tillscope_Dlg::StartLoad(int nCamera, int nTimeline) {
  EnterCriticalSection(&m_csSearch);
  bool searching = m_bSearching;
  LeaveCriticalSection(&m_csSearch);
  if (searching) return;
  EnterCriticalSection(&g_csLoader);
  if (m_bLoading) {
    LeaveCriticalSection(&g_csLoader);
    return;
  }
  m_bLoading = true;
  SetEvent(m_hLoadingEvent);
  LeaveCriticalSection(&g_csLoader);

  EnterCriticalSection(&g_csLogData);
  if (m_pRecordingIndex) m_pRecordingIndex->bReload = 0;
  LeaveCriticalSection(&g_csLogData);

  SetCursor(LoadCursor(nullptr, IDC_WAIT));
  ShowLoadingState(true);
  SetItemText(IDC_LABEL_STATUS, m_strLoading);
  m_nDotPhase = 0;
  SetTimer(m_hWnd, ID_SD_TIMER, 500, nullptr);

  if (m_hLoaderThread) {
    WaitServingSent(m_hLoaderThread);
    CloseHandle(m_hLoaderThread);
    m_hLoaderThread = nullptr;
  }
  m_nLoadCamera = nCamera;
  m_nLoadTimeline = nTimeline;
  m_hLoaderThread = CreateThread(nullptr, 0, &LoaderThread, this, 0, nullptr);
  if (!m_hLoaderThread) PostMessageA(m_hWnd, WM_SD_LOADDBEND, 0, 0);
}

DWORD WINAPI Tillscope_Dlg::LoaderThread(void* pParam) {
  static_cast<Tillscope_Dlg*>(pParam)->RunLoader();
  return 0;
}

void Tillscope_Dlg::RunLoader() {
  if (!EventSet(m_hStopLoadEvent)) {
    if (m_bLoadVideoIndex && g_pfnLoadDBNoReLoad && g_pfnGetDBArray && m_pRecordingIndex &&
        m_pRecordingIndex != &g_EmptyRecordingIndex) {
      if (g_pfnLoadDBNoReLoad(m_nLoadCamera, m_nLoadTimeline, 1)) {
        RecordingIndex* p = m_pRecordingIndex;
        p->Clear();
        reinterpret_cast<PFN_GetDBArray>(g_pfnGetDBArray)(&p->aLabel, &p->aState, &p->aBegin, &p->aEnd, &p->aValue,
                                                         &p->aPath, m_nLoadCamera, m_nLoadTimeline);
      }
    }
    if (m_bLoadDayLists && !EventSet(m_hStopLoadEvent)) {
      // The rebuild path leaves bChanged set: the list is current for the period now.
      if (m_nSourceMode == 0 && m_nLoadCamera >= 0 && m_nLoadCamera < static_cast<int>(g_RegisterDayLists.size())) {
        DayDbList& list = *g_RegisterDayLists[m_nLoadCamera];
        BuildRegisterDayList(list, m_PeriodBegin, m_PeriodEnd, m_nLoadCamera, &m_Store);
        list.bChanged = false;
      } else if (m_nSourceMode == 1) {
        BuildMonitorDayList(g_MonitorDayList, m_PeriodBegin, m_PeriodEnd, &m_Store);
        g_MonitorDayList.bChanged = false;
      }
    }
  }
  PostMessageA(m_hWnd, WM_SD_LOADDBEND, 0, 0);
}

LRESULT Tillscope_Dlg::OnLoadDbEnd(WPARAM, LPARAM) {
  if (EventSet(m_hStopLoadEvent)) {
    ResetEvent(m_hLoadingEvent);
    EnterCriticalSection(&g_csLoader);
    m_bLoading = false;
    LeaveCriticalSection(&g_csLoader);
    ResetEvent(m_hStopLoadEvent);
    return 0;
  }
  ShowLoadingState(false);
  EnableItem(IDC_COMBO_POS, true);
  SelectRecordSet(m_nPos, m_nTimeline);
  EnterCriticalSection(&g_csLoader);
  m_bLoading = false;
  LeaveCriticalSection(&g_csLoader);

  EnterCriticalSection(&g_csLogData);
  bool again = m_pRecordingIndex && m_pRecordingIndex->bReload;
  LeaveCriticalSection(&g_csLogData);
  if (again) {
    m_bLoadVideoIndex = true;
    ResetEvent(m_hLoadingEvent);
    StartLoad(m_nPos, m_nTimeline);
    return 0;
  }
  ResetEvent(m_hLoadingEvent);
  if (m_bRequestPending) CarryOutRequest(m_nRequestPosition);
  else ShowTime(m_CurTime);
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return 0;
}

LRESULT Tillscope_Dlg::OnTimer(WPARAM wParam, LPARAM) {
  if (wParam != ID_SD_TIMER && wParam != ID_SD_SEARCHTIMER) return Default();
  KillTimer(m_hWnd, wParam);
  ++m_nDotPhase;
  std::string text = wParam == ID_SD_TIMER ? m_strLoading : m_strSearching;
  if (m_nDotPhase == 2) text += ".";
  else if (m_nDotPhase == 3) text += "..";
  else if (m_nDotPhase >= 4) {
    text += "...";
    m_nDotPhase = -1;
  }
  SetItemText(IDC_LABEL_STATUS, text);
  bool busy;
  if (wParam == ID_SD_TIMER) {
    EnterCriticalSection(&g_csLoader);
    busy = m_bLoading;
    LeaveCriticalSection(&g_csLoader);
  } else {
    EnterCriticalSection(&m_csSearch);
    busy = m_bSearching;
    LeaveCriticalSection(&m_csSearch);
  }
  if (busy) {
    SetTimer(m_hWnd, wParam, 500, nullptr);
  } else {
    SetItemText(IDC_LABEL_STATUS, "");
    m_nDotPhase = 0;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
  }
  return 0;
}

void Tillscope_Dlg::ShowTime(const SYSTEMTIME& t) {
  char date[64] = {};
  SYSTEMTIME d = t;
  d.wDayOfWeek = 0;
  if (GetDateFormatA(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &d, nullptr, date, sizeof(date)) <= 0 || !date[0])
    snprintf(date, sizeof(date), "%04d/%02d/%02d", t.wYear, t.wMonth, t.wDay);
  SetItemText(IDC_LABEL_DATE, date);
  char time[32];
  snprintf(time, sizeof(time), "%02d:%02d:%02d.%03d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  SetItemText(IDC_LABEL_TIME, time);
  m_CurTime = t;
}

void Tillscope_Dlg::StopVideo() {
  if (m_Player.GetState() == CTillscope_LCD::STATE_PLAYING) m_Player.Pause();
  if (VideoOpen()) m_Player.CloseRecording();
  m_strVideoFile.clear();
  for (int id : {IDC_PLAY, IDC_PAUSE, IDC_REPLEX}) EnableItem(id, false);
}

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
  for (int id : {IDC_PLAY, IDC_PAUSE, IDC_REPLEX}) EnableItem(id, present);
  if (present && ts::CompareTime(asked, t) != 0) ShowTime(t);
  return present;
}

void Tillscope_Dlg::CarryOutRequest(int nAbsolutePosition) {
  m_bRequestPending = false;
  (void)nAbsolutePosition;
  ShowVideoForRequest(m_CurTime);
  const bool pos = m_nSourceMode == 0;
  for (int id : {IDC_TEXT_TRAN, IDC_TEXT_VOID, IDC_PREV_TRAN, IDC_NEXT_TRAN, IDC_PREV_VOID, IDC_NEXT_VOID})
    ShowItem(id, pos);
  ShowTime(m_CurTime);
}

bool Tillscope_Dlg::SelectPosAndTimeline(int nCamera, int nTimeline, int nRequestPosition) {
  if ((nCamera == m_nPos && nTimeline == m_nTimeline) || nCamera < 0 || nTimeline < 0) return false;
  if (nCamera != m_nPos) {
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
    if (nTimeline >= count) nTimeline = 0;
    SendMessageA(hCombo, CB_SETCURSEL, nTimeline, 0);
  }
  m_nRequestPosition = nRequestPosition;
  m_nTimeline = nTimeline;
  m_nPos = nCamera;
  if (nCamera < static_cast<int>(m_strCameraNames.size())) SetItemText(IDC_LABEL_CAMERA, m_strCameraNames[nCamera]);
  StopVideo();
  if (!SelectRecordSet(nCamera, nTimeline)) return false;
  StartLoad(nCamera, nTimeline);
  return true;
}

LRESULT Tillscope_Dlg::OnForceGo(WPARAM wParam, LPARAM lParam) {
  if (m_hStopSearchEvent) ResetEvent(m_hStopSearchEvent);
  RefreshCurrentUser(this);
  if (IsBusy()) return 0;
  StopVideo();

  if (g_wDBMode != DBMODE_LIVE) m_Today = g_LimitEnd;
  m_PeriodBegin = g_LimitBegin;
  m_PeriodEnd = g_LimitEnd;
  g_MonitorDayList.bChanged = true;
  for (DayDbList* p : g_RegisterDayLists) p->bChanged = true;

  ForceGoRequest& req = wParam ? m_Request : g_ForceGoRequest;
  int timeline = HIBYTE(req.Time.wDayOfWeek);
  if (timeline >= 100) timeline = 0;
  req.Time.wDayOfWeek &= 0x00FF;
  m_nRequestTimeline = timeline;

  if (!wParam) {
    const bool expanded = (g_wForceGoFlags & SF_EXPANDED) != 0;
    if (expanded != m_bExpanded) m_bExpanded = expanded;
    m_nViewSize = GetPrivateProfileIntA("DefaultSetting", "ViewSize", 0, "Tillscope.ini");
    m_bShowAdvSearch = GetPrivateProfileIntA("DefaultSetting", "ShowAdvSearch", 0, "Tillscope.ini") != 0;
    (void)lParam;
  }

  if (req.Table < 0 || req.Table > 1) return 0;  // no record list with that index
  SendMessageA(Item(IDC_COMBO_SOURCE), CB_SETCURSEL, req.Table, 0);
  m_nSourceMode = req.Table;
  SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, req.Cam, 0);
  if (req.Cam >= 0 && req.Cam < 64 && req.Cam < static_cast<int>(m_strCameraNames.size()))
    SetItemText(IDC_LABEL_CAMERA, m_strCameraNames[req.Cam]);
  ShowTime(req.Time);

  if (m_bDevicesChanged) {
    m_bDevicesChanged = false;
    m_Store.ResetCursor();
  }

  m_bRequestPending = true;
  m_nPos = -1;
  m_nTimeline = -1;
  m_bStepBackAfterRequest = (g_wForceGoFlags & SF_BACKONEFRAME) == SF_BACKONEFRAME;
  if (!SelectPosAndTimeline(req.Cam, timeline, req.AbsolutePosition)) CarryOutRequest(req.AbsolutePosition);
  return 0;
}

void Tillscope_Dlg::MarkCameraForReload(int nCamera) {
  bool marked = false;
  EnterCriticalSection(&g_csLogData);
  for (int t = 0; t < 100; ++t) {
    int idx = g_LogDbIndex[nCamera][t];
    if (idx >= 0 && idx < static_cast<int>(g_LogDB_AllLData.size())) {
      g_LogDB_AllLData[idx]->bReload = 1;
      marked = true;
    }
  }
  LeaveCriticalSection(&g_csLogData);
  if (marked && nCamera == m_nPos) {
    m_bLoadVideoIndex = true;
    StartLoad(m_nPos, m_nTimeline);
  }
}

LRESULT Tillscope_Dlg::OnUpdateDB(WPARAM wParam, LPARAM) {
  if (wParam >= 64) return 0;
  MarkCameraForReload(static_cast<int>(wParam));
  return 0;
}

LRESULT Tillscope_Dlg::OnHostSysCommand(WPARAM, LPARAM) { return 0; }

LRESULT Tillscope_Dlg::OnShowWindow(WPARAM, LPARAM) { return Default(); }

void Tillscope_Dlg::OnPosSelEndOk() {
  int r = static_cast<int>(SendMessageA(Item(IDC_COMBO_POS), CB_GETCURSEL, 0, 0));
  if (IsBusy()) {
    SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, m_nPos, 0);
    return;
  }
  if (!SelectPosAndTimeline(r, m_nTimeline < 0 ? 0 : m_nTimeline, -1)) ShowTime(m_CurTime);
}

void Tillscope_Dlg::OnTimelineSelChange() {
  int t = static_cast<int>(SendMessageA(Item(IDC_COMBO_TIMELINE), CB_GETCURSEL, 0, 0));
  if (t < 0) return;
  if (IsBusy()) {
    SendMessageA(Item(IDC_COMBO_TIMELINE), CB_SETCURSEL, m_nTimeline, 0);
    return;
  }
  if (!SelectPosAndTimeline(m_nPos, t, -1)) ShowTime(m_CurTime);
}

void Tillscope_Dlg::OnExit() { OnClose(0, 0); }

void Tillscope_Dlg::OnCancel() {
  if (!m_bModeless) {
    ui::Dialog::OnCancel();
    return;
  }
  StopVideo();
  if (m_hStopSearchEvent) SetEvent(m_hStopSearchEvent);
  ShowWindow(m_hWnd, SW_HIDE);
  if (g_hHostWnd && IsWindow(g_hHostWnd)) {
    SetForegroundWindow(g_hHostWnd);
    SetFocus(g_hHostWnd);
  }
  m_bDragging = false;
}

LRESULT Tillscope_Dlg::OnClose(WPARAM, LPARAM) {
  StopVideo();
  if (m_hStopSearchEvent) SetEvent(m_hStopSearchEvent);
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
  m_Store.ResetCursor();
  ReleaseRecordLists();
  return 0;
}

LRESULT Tillscope_Dlg::OnDestroy(WPARAM, LPARAM) {
  OutputDebugStringA("AdvSearch Tillscope_Dlg OnDestroy in\n");
  if (m_hStopSearchEvent) SetEvent(m_hStopSearchEvent);
  if (m_hStopLoadEvent) SetEvent(m_hStopLoadEvent);
  if (WaitForSingleObject(g_mtxMessageBox, 0) == WAIT_TIMEOUT) {
    const std::string caption = ui::LoadResString(IDS_SEARCH_DIALOG);
    if (HWND hBox = FindWindowA(nullptr, caption.c_str())) ::EndDialog(hBox, 1);
  } else {
    ReleaseMutex(g_mtxMessageBox);
  }
  if (m_hLoaderThread) WaitServingSent(m_hLoaderThread);
  for (HANDLE h : m_hSearchThreads)
    if (h) WaitServingSent(h);
  StopVideo();
  LRESULT r = Default();
  KillTimer(m_hWnd, ID_SD_TIMER);
  KillTimer(m_hWnd, ID_SD_SEARCHTIMER);
  g_hSearchWnd = nullptr;
  m_nPos = -1;
  m_nTimeline = -1;
  m_Store.ResetCursor();
  ReleaseRecordLists();
  OutputDebugStringA("AdvSearch Tillscope_Dlg OnDestroy out\n");
  return r;
}

bool RefreshCurrentUser(Tillscope_Dlg* pDlg) {
  if (!pDlg) return false;
  UserRefresh r = RefreshUserRecord(pDlg->m_User);
  if (r.bHasExtraData) pDlg->SetCodecExtraData(r.aExtraData, sizeof(r.aExtraData));
  return r.bOk;
}
