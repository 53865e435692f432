/*
 * Paints a static control's text itself, with its own font and colour, over whatever the parent
 * has drawn. The text is kept in m_text: it comes from SetText or WM_SETTEXT, or is read from the
 * window at the first paint if neither has set it; m_bTextTaken records that. A text change
 * invalidates the parent's area first, then OnPaint draws over the fresh background.
 */
#include "skin/SkinLabel.h"

namespace ts {

UI_BEGIN_MESSAGE_MAP(CSkinLabel, ui::Window)
UI_MESSAGE(WM_PAINT, OnPaint)
UI_MESSAGE(WM_SETTEXT, OnSetText)
UI_END_MESSAGE_MAP(ui::Window)

CSkinLabel::~CSkinLabel() {
  if (m_hFont) DeleteObject(m_hFont);
}

bool CSkinLabel::SetFont(const LOGFONTA& lf, COLORREF crText) {
  // Made before the old font is deleted: on failure the label keeps its former font and colour.
  HFONT hNew = CreateFontIndirectA(&lf);
  if (!hNew) return false;
  if (m_hFont) DeleteObject(m_hFont);
  m_hFont = hNew;
  m_crText = crText;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
  return true;
}

bool CSkinLabel::SetFont(int nHeight, COLORREF crText) {
  LOGFONTA lf = {};
  lf.lfHeight = nHeight;
  lf.lfWeight = FW_BOLD;
  lf.lfCharSet = DEFAULT_CHARSET;
  lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
  return SetFont(lf, crText);
}

void CSkinLabel::SetText(const std::string& text) {
  if (m_hWnd) {
    SetWindowTextA(m_hWnd, text.c_str());  // OnSetText
    return;
  }
  // No window yet: the flag keeps the first paint from replacing this text with the window's own.
  m_text = text;
  m_bTextTaken = true;
}

LRESULT CSkinLabel::OnSetText(WPARAM wParam, LPARAM lParam) {
  const std::string text = lParam ? reinterpret_cast<const char*>(lParam) : "";
  // An unchanged text needs no repaint. The flag matters when a window titled "abc" is first set
  // to "": m_text is already empty, yet the change must go through.
  if (m_bTextTaken && text == m_text) return TRUE;
  m_text = text;
  m_bTextTaken = true;
  // The static control would paint the new text at once in its own look: only store it.
  const LRESULT r = DefWindowProcA(m_hWnd, WM_SETTEXT, wParam, lParam);
  InvalidateUnder();
  return r;
}

void CSkinLabel::InvalidateUnder() {
  // A transparent label: the parent repaints its background under it first.
  HWND hParent = GetParent(m_hWnd);
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  if (hParent) {
    MapWindowPoints(nullptr, hParent, reinterpret_cast<POINT*>(&rc), 2);
    InvalidateRect(hParent, &rc, TRUE);
  }
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSkinLabel::Draw(HDC hdc, const RECT& rc) {
  RECT r = rc;
  if (m_hFont) {
    HGDIOBJ oldFont = SelectObject(hdc, m_hFont);
    const COLORREF oldColor = SetTextColor(hdc, m_crText);
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    DrawTextA(hdc, m_text.c_str(), -1, &r, m_nFormat | DT_NOPREFIX);
    SetBkMode(hdc, oldMode);
    SetTextColor(hdc, oldColor);
    SelectObject(hdc, oldFont);
  } else {
    DrawTextA(hdc, m_text.c_str(), -1, &r, m_nFormat | DT_NOPREFIX);
  }
}

LRESULT CSkinLabel::OnPaint(WPARAM, LPARAM) {
  if (!m_bTextTaken) {
    const int n = GetWindowTextLengthA(m_hWnd);
    std::string text(n + 1, '\0');
    GetWindowTextA(m_hWnd, &text[0], n + 1);
    text.resize(n);
    m_text = text;
    m_bTextTaken = true;
  }
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  GetClientRect(m_hWnd, &m_rcClient);
  if (HWND hParent = m_bParentColours ? GetParent(m_hWnd) : nullptr) {
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const COLORREF oldText = GetTextColor(hdc), oldBack = GetBkColor(hdc);
    SendMessageA(hParent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(m_hWnd));
    // The mode was set to TRANSPARENT before asking, so OPAQUE now means the parent wants a
    // background, in the colour it put in the context.
    if (GetBkMode(hdc) == OPAQUE) {
      HBRUSH br = CreateSolidBrush(GetBkColor(hdc));
      FillRect(hdc, &m_rcClient, br);
      DeleteObject(br);
    }
    SetBkMode(hdc, oldMode);
    SetBkColor(hdc, oldBack);
    if (m_hFont) SetTextColor(hdc, oldText);  // the label's own colour is used
  }
  Draw(hdc, m_rcClient);
  EndPaint(m_hWnd, &ps);
  return 0;
}

}  // namespace ts
