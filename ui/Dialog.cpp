#include "ui/Dialog.h"

#include <algorithm>
#include <vector>

namespace ui {

namespace {

std::vector<HWND> g_modeless;
HHOOK g_hMsgHook = nullptr;

LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam) {
  // A message that is only peeked at stays queued and comes by again, so acting on it here would
  // handle the key twice.
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    MSG* msg = reinterpret_cast<MSG*>(lParam);
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
      for (HWND dlg : g_modeless) {
        if (IsWindow(dlg) && (dlg == msg->hwnd || IsChild(dlg, msg->hwnd)) && IsDialogMessageA(dlg, msg)) {
          // IsDialogMessageA has already processed the key; blanking it keeps the host's loop from
          // handling it again.
          msg->message = WM_NULL;
          msg->wParam = 0;
          msg->lParam = 0;
          // The key may have closed the dialog and erased it from g_modeless, so the loop must not
          // go on with its iterators.
          break;
        }
      }
    }
  }
  return CallNextHookEx(g_hMsgHook, code, wParam, lParam);
}

}  // namespace

void RegisterModeless(HWND hDlg) {
  g_modeless.push_back(hDlg);
  if (!g_hMsgHook) g_hMsgHook = SetWindowsHookExA(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
}

void UnregisterModeless(HWND hDlg) {
  g_modeless.erase(std::remove(g_modeless.begin(), g_modeless.end(), hDlg), g_modeless.end());
  // The hook lives exactly as long as the list has entries.
  if (g_modeless.empty() && g_hMsgHook) {
    UnhookWindowsHookEx(g_hMsgHook);
    g_hMsgHook = nullptr;
  }
}

Dialog::Dialog(UINT nTemplateId, HWND hParent) : m_nTemplateId(nTemplateId), m_hParent(hParent) {}

Dialog::~Dialog() {
  // Destroyed here while WindowProc can still unregister the dialog; ~Window would merely detach.
  if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
}

UI_BEGIN_MESSAGE_MAP(Dialog, Window)
UI_END_MESSAGE_MAP(Window)

INT_PTR Dialog::DoModal() {
  ActivationScope act;
  m_bModal = true;
  // The dialog object may be a member of a window destroyed while the dialog runs.
  WindowGuard alive(this);
  INT_PTR r = DialogBoxParamA(ResourceModule(), MAKEINTRESOURCEA(m_nTemplateId), m_hParent, &DlgProc,
                              reinterpret_cast<LPARAM>(this));
  if (alive.Alive()) m_bModal = false;
  return r;
}

bool Dialog::Create(UINT nTemplateId, HWND hParent) {
  if (m_hWnd) return false;
  m_nTemplateId = nTemplateId;
  m_hParent = hParent;
  m_bModal = false;
  ActivationScope act;
  HWND h = CreateDialogParamA(ResourceModule(), MAKEINTRESOURCEA(nTemplateId), hParent, &DlgProc,
                              reinterpret_cast<LPARAM>(this));
  if (!h) return false;
  RegisterModeless(h);
  return true;
}

bool Dialog::DestroyWindow() {
  if (!m_hWnd) return false;
  return ::DestroyWindow(m_hWnd) != FALSE;
}

void Dialog::EndDialog(INT_PTR nResult) {
  if (!m_hWnd) return;
  // ::EndDialog only ends a modal loop, so a modeless window has to be destroyed instead.
  if (m_bModal) {
    ::EndDialog(m_hWnd, nResult);
  } else {
    ::DestroyWindow(m_hWnd);
  }
}

LRESULT Dialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCDESTROY || msg == WM_DESTROY) {
    if (msg == WM_DESTROY) UnregisterModeless(m_hWnd);
    return Window::WindowProc(msg, wParam, lParam);
  }
  const UINT id = LOWORD(wParam);
  // lParam is 0 when no control sent the command; from a control only a click counts, not, say, a
  // focus notification.
  if (msg == WM_COMMAND && (id == IDOK || id == IDCANCEL) && (lParam == 0 || HIWORD(wParam) == BN_CLICKED)) {
    LRESULT result = 0;
    // An entry in the message map wins over OnOK and OnCancel.
    if (Dispatch(msg, wParam, lParam, &result)) return result;
    if (id == IDOK) OnOK();
    else OnCancel();
    return 0;
  }
  return Window::WindowProc(msg, wParam, lParam);
}

INT_PTR CALLBACK Dialog::DlgProc(HWND hWnd, UINT msg, WPARAM, LPARAM lParam) {
  if (msg != WM_INITDIALOG) return FALSE;
  Dialog* self = reinterpret_cast<Dialog*>(lParam);
  // Attached before OnInitDialog, so that an override can already reach the controls.
  self->Attach(hWnd);
  BOOL r = self->OnInitDialog();
  return r;
}

}  // namespace ui
