/*
 * Relays minimise, restore and owner-driven show changes from the off-screen host dialog to the
 * search window, which would otherwise not learn of them, and leaves the rest to default handling.
 */
#include "host/OverlappedDlg.h"

#include "module/Globals.h"
#include "res/resource.h"

static bool SearchWindowExists() { return g_hSearchWnd && IsWindow(g_hSearchWnd); }

COverlappedDlg::COverlappedDlg(HWND hParent) : ui::Dialog(IDD_OVERLAPPED, hParent) {}

UI_BEGIN_MESSAGE_MAP(COverlappedDlg, ui::Dialog)
UI_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
UI_MESSAGE(WM_ACTIVATE, OnActivate)
UI_MESSAGE(WM_SHOWWINDOW, OnShowWindow)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_END_MESSAGE_MAP(ui::Dialog)

BOOL COverlappedDlg::OnInitDialog() { return TRUE; }

LRESULT COverlappedDlg::OnSysCommand(WPARAM wParam, LPARAM lParam) {
  // Windows uses the low four bits internally, so 0xF122 must be masked to 0xF120 to match
  // SC_RESTORE.
  const UINT cmd = static_cast<UINT>(wParam & 0xFFF0);
  if ((cmd == SC_MINIMIZE || cmd == SC_RESTORE) && SearchWindowExists())
    SendMessageA(g_hSearchWnd, WM_SD_HOSTSYSCOMMAND, wParam, lParam);
  return Default();
}

LRESULT COverlappedDlg::OnActivate(WPARAM, LPARAM) { return Default(); }

LRESULT COverlappedDlg::OnShowWindow(WPARAM wParam, LPARAM lParam) {
  LRESULT r = Default();
  // lParam is 0 when ShowWindow caused the message, so showing this dialog on opening is not
  // relayed.
  if (lParam != 0 && SearchWindowExists()) SendMessageA(g_hSearchWnd, WM_SHOWWINDOW, wParam, lParam);
  return r;
}

LRESULT COverlappedDlg::OnDestroy(WPARAM, LPARAM) {
  OutputDebugStringA("AdvSearch OverlappedDlg OnDestroy in\n");
  LRESULT r = Default();
  OutputDebugStringA("AdvSearch OverlappedDlg OnDestroy Out\n");
  return r;
}
