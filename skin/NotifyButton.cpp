#include "skin/NotifyButton.h"

#include <windowsx.h>

namespace ts {

UI_BEGIN_MESSAGE_MAP(CNotifyButton, ui::Window)
UI_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
UI_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_END_MESSAGE_MAP(ui::Window)

LRESULT CNotifyButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) m_tip.Relay(m_hWnd, msg, wParam, lParam);
  return ui::Window::WindowProc(msg, wParam, lParam);
}

LRESULT CNotifyButton::OnLButtonDown(WPARAM, LPARAM) {
  if (!IsWindowEnabled(m_hWnd)) return 0;
  m_bPressed = true;
  SetCapture(m_hWnd);
  return Default();
}

LRESULT CNotifyButton::OnLButtonUp(WPARAM, LPARAM lParam) {
  if (GetCapture() == m_hWnd) ReleaseCapture();
  // The press is taken and cleared before Default() runs, so messages nested in that call cannot
  // count it twice.
  const bool pressed = m_bPressed;
  m_bPressed = false;
  GetClientRect(m_hWnd, &m_rcClient);
  const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  const LRESULT r = Default();
  if (pressed && m_hNotify && IsWindow(m_hWnd) && PtInRect(&m_rcClient, pt)) {
    const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(m_hWnd)) & 0xFFFF;
    // Sent last: the command may close the window the button belongs to.
    SendMessageA(m_hNotify, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
  }
  return r;
}

LRESULT CNotifyButton::OnDestroy(WPARAM, LPARAM) {
  m_tip.Destroy();
  return Default();
}

}  // namespace ts
