// Exported host interface: open, position, close and query the quick search window,
// take over the host's record stores, period and callback.
#include "host/Exports.h"

#include <cstdio>

#include "host/OverlappedDlg.h"
#include "module/Globals.h"
#include "quicksearch/Tillscope_Dlg.h"
#include "res/resource.h"
#include "ui/Window.h"

// Set by DllMain on process attach, before InitInstance runs; ModuleStateScope leaves the resource
// module alone while this is null.
HINSTANCE g_hTillscopeModule = nullptr;

namespace {

// Makes the library's own resources current for the length of an export call.
class ModuleStateScope {
 public:
  // Each scope restores the module it found, so exports that call one another can nest: the inner
  // scope puts back the library's handle, the outer one the caller's.
  ModuleStateScope() : m_prev(ui::ResourceModule()) {
    if (g_hTillscopeModule) ui::SetResourceModule(g_hTillscopeModule);
  }
  ~ModuleStateScope() { ui::SetResourceModule(m_prev); }

 private:
  HINSTANCE m_prev;
};

// The stored handle can outlive its window, so it is also checked with IsWindow.
bool SearchWindowExists() { return g_hSearchWnd && IsWindow(g_hSearchWnd); }

// The short request has no AbsolutePosition; -1 is the same filler that SearchDlg_ForceGo uses.
ForceGoRequest Widen(const ShortGoRequest& s) {
  ForceGoRequest r;
  r.Table = s.Table;
  r.Cam = s.Cam;
  r.Time = s.Time;
  r.AbsolutePosition = -1;
  r.Reserved = 0;
  return r;
}

// Destroys the window and the host dialog (SF_CLOSE, host change).
void DestroyAll(bool bTrace) {
  // Does nothing without a live search window. The search window goes before the host dialog,
  // which is its parent in the modeless case, and the pointers are cleared so that the next open
  // call builds new objects.
  if (SearchWindowExists()) {
    if (bTrace) OutputDebugStringA("AdvSearch ForceGo Destroy Tillscope_Dlg \n");
    // The window can exist without its object; it is then destroyed through the handle alone.
    if (g_pSearchDlg) g_pSearchDlg->DestroyWindow();
    else DestroyWindow(g_hSearchWnd);
    g_hHostWnd = nullptr;
    Tillscope_Dlg::Dispose(g_pSearchDlg);
    g_pSearchDlg = nullptr;
    if (g_pOverlappedDlg) {
      if (bTrace) OutputDebugStringA("AdvSearch ForceGo Destroy OverlappedDlg \n");
      g_pOverlappedDlg->DestroyWindow();
      delete g_pOverlappedDlg;
      g_pOverlappedDlg = nullptr;
    }
  }
}

}  // namespace

extern "C" {

// Blocks until the dialog ends and returns its result. 0 also stands for a failed library load, a
// search window that is already open, or a dialog that could not be created.
int WINAPI SearchDlg_DoModalEx(HWND hParent, const ForceGoRequest* pRequest, DWORD wFlags) {
  ModuleStateScope state;
  const WORD flags = LOWORD(wFlags);
  if (!LoadAuxLibraries()) return 0;
  if (SearchWindowExists()) return 0;
  // An object left from an earlier call is reused, so the parent, the request and the expanded
  // state are set again each time.
  if (!g_pSearchDlg) g_pSearchDlg = new Tillscope_Dlg(hParent);
  g_pSearchDlg->SetParent(hParent);
  if (pRequest) g_pSearchDlg->SetRequest(*pRequest);
  g_pSearchDlg->SetExpanded((flags & SF_EXPANDED) != 0);
  g_wForceGoFlags = flags;
  INT_PTR r = g_pSearchDlg->DoModal();
  return r < 0 ? 0 : static_cast<int>(r);
}

int WINAPI SearchDlg_DoModal(HWND hParent, const ShortGoRequest* pRequest, DWORD dwFlags) {
  ModuleStateScope state;
  // Null is passed on as null, so that the Ex call leaves the request of the dialog object
  // untouched.
  if (!pRequest) return SearchDlg_DoModalEx(hParent, nullptr, dwFlags);
  ForceGoRequest r = Widen(*pRequest);
  return SearchDlg_DoModalEx(hParent, &r, dwFlags);
}

// Returns 1 once both windows exist and 0 otherwise. It does not wait for the search window to
// close.
int WINAPI SearchDlg_ModelessEx(HWND hParent, const ForceGoRequest* pRequest, DWORD wFlags) {
  ModuleStateScope state;
  const WORD flags = LOWORD(wFlags);
  if (!LoadAuxLibraries()) return 0;
  if (SearchWindowExists()) return 0;
  if (!g_pSearchDlg || !g_pSearchDlg->Modeless()) {
    // An object left from an ended modal dialog has no host dialog: replace it.
    Tillscope_Dlg::Dispose(g_pSearchDlg);
    g_pSearchDlg = nullptr;
    if (g_pOverlappedDlg) {
      g_pOverlappedDlg->DestroyWindow();
      delete g_pOverlappedDlg;
    }
    g_pOverlappedDlg = new COverlappedDlg(hParent);
    g_pSearchDlg = new Tillscope_Dlg(nullptr);
    g_pSearchDlg->SetModeless(true);
  }
  if (pRequest) g_pSearchDlg->SetRequest(*pRequest);
  g_pSearchDlg->SetExpanded((flags & SF_EXPANDED) != 0);
  g_wForceGoFlags = flags;
  // Covers a modeless search object that was kept while its host dialog was not.
  if (!g_pOverlappedDlg) g_pOverlappedDlg = new COverlappedDlg(hParent);
  if (!g_pOverlappedDlg->m_hWnd && !g_pOverlappedDlg->Create(IDD_OVERLAPPED, hParent)) return 0;
  // The host dialog is shown, but with size 0 by 0 at -500,-500 it stays out of sight.
  SetWindowPos(g_pOverlappedDlg->m_hWnd, nullptr, -500, -500, 0, 0, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
  ShowWindow(g_pOverlappedDlg->m_hWnd, SW_SHOW);
  if (!g_pSearchDlg->Create(IDD_TILLSCOPE_DIALOG, g_pOverlappedDlg->m_hWnd)) return 0;
  ShowWindow(g_pSearchDlg->m_hWnd, SW_SHOW);
  return 1;
}

int WINAPI SearchDlg_Modeless(HWND hParent, const ShortGoRequest* pRequest, DWORD dwFlags) {
  ModuleStateScope state;
  if (!pRequest) return SearchDlg_ModelessEx(hParent, nullptr, dwFlags);
  ForceGoRequest r = Widen(*pRequest);
  return SearchDlg_ModelessEx(hParent, &r, dwFlags);
}

// Handles close and query first, then steers an existing window, and opens a new one only when
// none is left. In the steering and opening paths 0 means success and 1 failure.
WORD WINAPI SearchDlg_ForceGoEx(ForceGoRequest request, DWORD wFlags, HWND hHost) {
  ModuleStateScope state;
  const WORD flags = LOWORD(wFlags);
  char trace[200];
  snprintf(trace, sizeof(trace),
           "Force GoEx AbsolutePosition=%d Table=%d Cam=%d Date=%.4d-%.2d-%.2d Time%.2d:%.2d:%.2d.%.3d\n",
           request.AbsolutePosition, request.Table, request.Cam, request.Time.wYear, request.Time.wMonth,
           request.Time.wDay, request.Time.wHour, request.Time.wMinute, request.Time.wSecond,
           request.Time.wMilliseconds);
  OutputDebugStringA(trace);

  // Close and query are compared as whole values, so either one combined with another flag bit is
  // not recognised here.
  if (flags == SF_CLOSE) {
    OutputDebugStringA("AdvSearch ForceGo SF_CLOSE in\n");
    DestroyAll(true);
    OutputDebugStringA("AdvSearch ForceGo SF_CLOSE out\n");
    return 0;
  }
  if (flags == SF_QUERY) {
    if (!SearchWindowExists()) return 0;
    // Query results: 0 for no window, 1 for a hidden one, 3 for a visible one.
    return IsWindowVisible(g_hSearchWnd) ? 3 : 1;
  }
  if (flags == SF_RESHOW && SearchWindowExists()) SendMessageA(g_hSearchWnd, WM_SHOWWINDOW, FALSE, 0);

  // A window opened for another host is destroyed, and the call goes on to the opening path below.
  // A null hHost does not count as a change. The new host is stored afterwards because DestroyAll
  // clears g_hHostWnd.
  if (SearchWindowExists() && hHost && hHost != g_hHostWnd) DestroyAll(false);
  g_hHostWnd = hHost;

  if (SearchWindowExists()) {
    // The message carries only the visibility flag, so the request and flags must be in the
    // globals before it is sent.
    g_ForceGoRequest = request;
    g_wForceGoFlags = flags;
    // Read before ShowWindow changes it; the message passes 1 when the window had been hidden.
    const bool wasVisible = IsWindowVisible(g_hSearchWnd) != FALSE;
    if (!wasVisible) ShowWindow(g_hSearchWnd, SW_SHOW);
    SendMessageA(g_hSearchWnd, WM_SD_FORCEGO, 0, wasVisible ? 0 : 1);
    BringWindowToTop(g_hSearchWnd);
    return 0;
  }

  if (flags == 0) return 1;
  // Modeless is tested first and wins when both bits are set. The open functions return 0 for
  // failure, so their result is turned round here.
  if (flags & SF_MODELESS) {
    if (SearchDlg_ModelessEx(hHost, &request, flags) == 0) return 1;
    if (SearchWindowExists()) SetForegroundWindow(hHost);
    return 0;
  }
  // This call returns only after the modal dialog has ended; a dialog result of 0 is reported as
  // 1.
  if (flags & SF_MODAL) return SearchDlg_DoModalEx(hHost, &request, flags) != 0 ? 0 : 1;
  return 1;
}

WORD WINAPI SearchDlg_ForceGo(INT32 nTable, INT32 nCam, SYSTEMTIME time, DWORD wFlags, HWND hHost) {
  ModuleStateScope state;
  OutputDebugStringA("Force Go\n");
  ForceGoRequest r;
  r.Table = nTable;
  r.Cam = nCam;
  r.Time = time;
  r.AbsolutePosition = -1;
  r.Reserved = 0;
  return SearchDlg_ForceGoEx(r, wFlags, hHost);
}

WORD WINAPI SearchDlg_SetMDB(CTalDB* pMonitorDb, DWORD wMode, HANDLE hMutex) {
  ModuleStateScope state;
  if (LOWORD(wMode) == 1) return 1;
  // Only the pointer and the mutex handle are stored; the database object is not copied.
  g_MonitorDB.pDb = pMonitorDb;
  g_MonitorDB.hMutex = hMutex;
  return 0;
}

WORD WINAPI SearchDlg_SetMDB_POS(CTalDB** ppDbs, DWORD wMode, const HANDLE* phMutexes, int nCount) {
  ModuleStateScope state;
  if (LOWORD(wMode) != 0) return 1;
  for (int i = 0; i < nCount; ++i) {
    // A pair is allocated the first time its index is used and overwritten on later calls. With 2
    // pairs present and nCount 3, indexes 0 and 1 are reused and one pair is added.
    if (static_cast<size_t>(i) >= g_PosDBArray.size()) g_PosDBArray.push_back(new HostDBPair);
    g_PosDBArray[i]->pDb = ppDbs ? ppDbs[i] : nullptr;
    g_PosDBArray[i]->hMutex = phMutexes ? phMutexes[i] : nullptr;
  }
  // Tells an existing dialog object that the stores changed; without one there is nothing to
  // notify.
  if (g_pSearchDlg) g_pSearchDlg->MarkDevicesChanged();
  return 0;
}

WORD WINAPI SearchDlg_SetMDBLimit(SYSTEMTIME begin, SYSTEMTIME end, DWORD wMode) {
  ModuleStateScope state;
  g_LimitBegin = begin;
  g_LimitEnd = end;
  // This mode also decides which playback program and mutex the hand-off uses, through
  // ReplexArgsFromModule.
  g_wDBMode = LOWORD(wMode);
  return 0;
}

WORD WINAPI SearchDlg_UpdateDB(DWORD dwCamera, LONG lExtra) {
  ModuleStateScope state;
  // Posted, not sent, so the host does not wait for the window to handle the update; without a
  // window the call still returns 0.
  if (SearchWindowExists()) PostMessageA(g_hSearchWnd, WM_SD_UPDATEDB, dwCamera, lExtra);
  return 0;
}

DWORD WINAPI SearchDlg_SetInfo(DWORD dwKind, DWORD dwValue, DWORD) {
  // Only kind 0 is handled, and it returns the stored value; any other kind is returned unchanged
  // and stores nothing.
  if (dwKind != 0) return dwKind;
  g_pfnJumpNotify = reinterpret_cast<JumpNotifyProc>(dwValue);
  return dwValue;
}

BYTE WINAPI SearchDlg_SetIDnPAssWD(DWORD, DWORD) { return 1; }

void WINAPI SearchDlg_ImportDBArray(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {}

void WINAPI SearchDlg_ExportDBArray(DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD, DWORD) {}

}  // extern "C"
