/*
 * Turns a dialog button into an owner-drawn one that paints state pictures and runs its own press,
 * hover and auto-repeat logic. Attach loads the pictures; SetNotify names the window that gets the
 * BN_CLICKED commands. The mouse handlers keep m_bPressed, m_bHover and m_bRepeating, while the
 * pushed look lives in the button control itself through BM_SETSTATE and comes back to DrawItem as
 * ODS_SELECTED. A command can destroy the button, so code that follows SendCommand must stop when
 * it returns false.
 */
#include "skin/SkinButton.h"

#include <windowsx.h>

namespace ts {

// The second press of a quick pair arrives as a double-click, so it is handled as a further press;
// otherwise rapid clicking would lose clicks.
UI_BEGIN_MESSAGE_MAP(CSkinButton, ui::Window)
UI_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
UI_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
UI_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
UI_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDown)
UI_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
UI_MESSAGE(WM_RBUTTONDOWN, OnRButtonDown)
UI_MESSAGE(WM_RBUTTONUP, OnRButtonUp)
UI_MESSAGE(WM_TIMER, OnTimer)
UI_MESSAGE(WM_ENABLE, OnEnable)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_END_MESSAGE_MAP(ui::Window)

SkinButtonTimer& GetSkinButtonTimer() {
  static SkinButtonTimer timer{};
  return timer;
}

void CSkinButton::SetRepeatTimer(UINT nDelay) {
  if (GetSkinButtonTimer().set) GetSkinButtonTimer().set(m_hWnd, nDelay);
  else SetTimer(m_hWnd, kRepeatTimer, nDelay, nullptr);
}

void CSkinButton::KillRepeatTimer() {
  if (GetSkinButtonTimer().kill) GetSkinButtonTimer().kill(m_hWnd);
  else KillTimer(m_hWnd, kRepeatTimer);
}

CSkinButton::~CSkinButton() {
  if (m_hWnd && IsWindow(m_hWnd)) KillRepeatTimer();
  m_tip.Destroy();
  FreeBitmaps();
}

void CSkinButton::FreeBitmaps() {
  for (HBITMAP& h : m_hBitmap) {
    if (h) DeleteObject(h);
    h = nullptr;
  }
}

bool CSkinButton::LoadFromFile(const std::string& file, int w, int h) {
  SkinDib dib;
  if (w <= 0 || h <= 0 || !LoadSkinDib(file, &dib)) return false;
  for (int s = 0; s < SBS_COUNT; ++s) {
    // With w = 20 the disabled state spans x 60 to 80: a strip 60 pixels wide yields up, down and
    // focus and stops there.
    const RECT cell = SkinStateCell(static_cast<SkinButtonState>(s), w, h);
    // A strip shorter than four states leaves the missing states out.
    if (cell.right > dib.Width() || h > dib.Height()) break;
    m_hBitmap[s] = SkinDibToBitmap(dib, cell.left, w, h);
  }
  return m_hBitmap[SBS_UP] != nullptr;
}

bool CSkinButton::LoadFromResources() {
  char name[256] = {};
  GetWindowTextA(m_hWnd, name, sizeof(name) - 2);
  if (!name[0]) return false;
  static const char kSuffix[SBS_COUNT] = {'U', 'D', 'F', 'X'};
  for (int s = 0; s < SBS_COUNT; ++s) {
    // A window text of "Go" asks for the bitmaps "GoU", "GoD", "GoF" and "GoX"; only the first is
    // required.
    const std::string res = std::string(name) + kSuffix[s];
    m_hBitmap[s] = static_cast<HBITMAP>(
        LoadImageA(ui::ResourceModule(), res.c_str(), IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  }
  return m_hBitmap[SBS_UP] != nullptr;
}

void CSkinButton::SizeToContent() {
  BITMAP bm = {};
  if (!m_hBitmap[SBS_UP] || !GetObjectA(m_hBitmap[SBS_UP], sizeof(bm), &bm)) return;
  SetWindowPos(m_hWnd, nullptr, 0, 0, bm.bmWidth, bm.bmHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  GetClientRect(m_hWnd, &m_rcClient);
}

bool CSkinButton::Attach(UINT nId, HWND hParent, const std::string& bitmapFile, int nWidth,
                         int nHeight) {
  HWND hCtl = GetDlgItem(hParent, nId);
  if (!hCtl || !ui::Window::Attach(hCtl)) return false;
  // The loaders overwrite the slots without freeing them, so a repeated Attach has to empty them
  // first.
  FreeBitmaps();
  bool ok = !bitmapFile.empty() && LoadFromFile(bitmapFile, nWidth, nHeight);
  if (!ok) {
    FreeBitmaps();
    ok = LoadFromResources();
  }
  // Without pictures the control keeps its own look (and still reports to the notify window).
  if (ok) {
    const LONG style = GetWindowLongA(hCtl, GWL_STYLE);
    // The button type is a number in the low style bits, not a flag, so the old type is cleared
    // before BS_OWNERDRAW goes in.
    SetWindowLongA(hCtl, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
    SizeToContent();
  }
  GetClientRect(m_hWnd, &m_rcClient);
  InvalidateRect(m_hWnd, nullptr, FALSE);
  return ok;
}

void CSkinButton::SetNotify(HWND hNotify, bool bAutoRepeat, UINT nFirstDelay, UINT nInterval,
                            bool bToggle) {
  m_hNotify = hNotify;
  m_bAutoRepeat = bAutoRepeat;
  m_nFirstDelay = nFirstDelay;
  m_nInterval = nInterval;
  m_bToggle = bToggle;
}

bool CSkinButton::SetToolTip(const std::string& text) { return m_tip.Set(m_hWnd, text); }
bool CSkinButton::SetToolTip(UINT nStringId) { return m_tip.Set(m_hWnd, nStringId); }

void CSkinButton::SetTransparent(bool bTransparent, COLORREF crKey) {
  m_bTransparent = bTransparent;
  m_crKey = crKey;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

void CSkinButton::SetOn(bool bOn) {
  m_bOn = bOn;
  if (m_hWnd) SendMessageA(m_hWnd, BM_SETSTATE, bOn ? TRUE : FALSE, 0);
}

void CSkinButton::DrawItem(HDC hdc, const RECT& rc, UINT nItemState) const {
  SkinButtonLook look;
  look.bSelected = (nItemState & ODS_SELECTED) != 0;
  look.bDisabled = (nItemState & ODS_DISABLED) != 0;
  look.bFocus = (nItemState & ODS_FOCUS) != 0;
  look.bHover = m_bHover;
  bool have[SBS_COUNT];
  for (int s = 0; s < SBS_COUNT; ++s) have[s] = m_hBitmap[s] != nullptr;
  const SkinButtonState state = ChooseSkinButtonState(look, have);
  DrawSkinBitmap(hdc, rc, m_hBitmap[state], m_bTransparent, m_crKey);
}

bool CSkinButton::OnReflect(UINT msg, WPARAM, LPARAM lParam, LRESULT* pResult) {
  if (msg != WM_DRAWITEM) return false;
  const DRAWITEMSTRUCT* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
  DrawItem(dis->hDC, dis->rcItem, dis->itemState);
  *pResult = TRUE;
  return true;
}

LRESULT CSkinButton::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Relayed before dispatch, because several handlers return without calling Default and a command
  // sent from one may destroy the button.
  if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) m_tip.Relay(m_hWnd, msg, wParam, lParam);
  return ui::Window::WindowProc(msg, wParam, lParam);
}

bool CSkinButton::PointInside(LPARAM lParam) {
  GetClientRect(m_hWnd, &m_rcClient);
  // Coordinates are signed: under capture, a point 5 pixels left of the button comes as x = -5.
  // PtInRect leaves out the right and bottom edges, so a width of 20 accepts x 0 to 19.
  POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  return PtInRect(&m_rcClient, pt) != FALSE;
}

bool CSkinButton::SendCommand() {
  // Without a notify window nothing is sent; true means the button still exists, not that a
  // command was delivered.
  if (!m_hNotify) return true;
  const WPARAM id = static_cast<WPARAM>(GetDlgCtrlID(m_hWnd)) & 0xFFFF;
  // The command may close the window the button belongs to.
  ui::WindowGuard alive(this);
  SendMessageA(m_hNotify, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(m_hWnd));
  return alive.Alive();
}

LRESULT CSkinButton::OnMouseMove(WPARAM, LPARAM lParam) {
  if (!PointInside(lParam)) {
    // Dragging out cancels the press for good: coming back does not restore it, the release then
    // sends nothing, and a running repeat ends at its next tick.
    m_bPressed = false;
    if (!m_bToggle) SendMessageA(m_hWnd, BM_SETSTATE, FALSE, 0);
  }
  if (!m_bHover) {
    m_bHover = true;
    InvalidateRect(m_hWnd, nullptr, FALSE);
    // One request yields one leave message, so tracking is asked for again each time a hover
    // begins.
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, m_hWnd, 0};
    TrackMouseEvent(&tme);
  }
  return Default();
}

LRESULT CSkinButton::OnMouseLeave(WPARAM, LPARAM) {
  m_bHover = false;
  m_bPressed = false;
  if (m_bRepeating) {
    KillRepeatTimer();
    m_bRepeating = false;
  }
  InvalidateRect(m_hWnd, nullptr, FALSE);
  if (!m_bToggle) SendMessageA(m_hWnd, BM_SETSTATE, FALSE, 0);
  return Default();
}

LRESULT CSkinButton::OnLButtonDown(WPARAM, LPARAM) {
  // A disabled window gets no mouse input from the system; messages sent directly are
  // ignored as well.
  if (!IsWindowEnabled(m_hWnd)) return 0;
  m_bPressed = true;
  if (m_bAutoRepeat) {
    // The first command goes out before the timer is armed; m_bPressed is already set, so the
    // handler sees a held button. When the command destroyed the button, no member may be touched.
    if (!SendCommand()) return 0;
    m_repeat.Start();
    m_bRepeating = true;
    SetRepeatTimer(m_nFirstDelay);
  }
  if (!m_bToggle) SendMessageA(m_hWnd, BM_SETSTATE, TRUE, 0);
  SetCapture(m_hWnd);
  return 0;
}

LRESULT CSkinButton::OnTimer(WPARAM wParam, LPARAM) {
  if (wParam != kRepeatTimer) return Default();
  // A window timer is periodic. Stopping it first makes each tick a single shot, so no new tick
  // comes due while the command runs and the next delay can differ.
  KillRepeatTimer();
  if (!m_bPressed || !m_bRepeating || !IsWindowEnabled(m_hWnd)) {
    m_bRepeating = false;
    return 0;
  }
  // The notify window may have stopped the press (or destroyed the button) meanwhile.
  if (!SendCommand() || !IsWindow(m_hWnd) || !m_bPressed || !m_bRepeating) return 0;
  SetRepeatTimer(m_repeat.NextDelay(m_nFirstDelay, m_nInterval));
  return 0;
}

LRESULT CSkinButton::OnLButtonUp(WPARAM, LPARAM lParam) {
  if (GetCapture() == m_hWnd) ReleaseCapture();
  // No leave notice comes while the mouse is captured: a release outside ends the hover.
  if (m_bHover && !PointInside(lParam)) {
    m_bHover = false;
    InvalidateRect(m_hWnd, nullptr, FALSE);
  }
  if (!m_bPressed) return 0;
  m_bPressed = false;
  if (!m_bAutoRepeat) {
    const bool inside = PointInside(lParam);
    if (m_bToggle && inside) {
      // Flipped before the command goes out, so that the notify window reads the new state from
      // IsOn.
      m_bOn = !m_bOn;
      SendMessageA(m_hWnd, BM_SETSTATE, m_bOn ? TRUE : FALSE, 0);
    }
    if (inside && !SendCommand()) return 0;
  } else {
    // The commands were sent on the press and on the ticks; the release only ends the repetition.
    KillRepeatTimer();
    m_bRepeating = false;
  }
  if (!m_bToggle && IsWindow(m_hWnd)) SendMessageA(m_hWnd, BM_SETSTATE, FALSE, 0);
  return 0;
}

LRESULT CSkinButton::OnRButtonDown(WPARAM, LPARAM) {
  SendMessageA(m_hWnd, BM_SETSTATE, TRUE, 0);
  return 0;
}

LRESULT CSkinButton::OnRButtonUp(WPARAM, LPARAM) {
  SendMessageA(m_hWnd, BM_SETSTATE, FALSE, 0);
  return 0;
}

LRESULT CSkinButton::OnEnable(WPARAM, LPARAM) {
  // The button control would draw its picture at once: a window that enables or disables a
  // row of buttons would hold its thread for all their drawing. The next paint draws it.
  if (!m_hBitmap[SBS_UP]) return Default();
  // WS_DISABLED has already changed when WM_ENABLE arrives, so the delayed paint gets the right
  // ODS_DISABLED state.
  InvalidateRect(m_hWnd, nullptr, FALSE);
  return 0;
}

LRESULT CSkinButton::OnDestroy(WPARAM, LPARAM) {
  KillRepeatTimer();
  m_bRepeating = false;
  m_tip.Destroy();
  return Default();
}

}  // namespace ts
