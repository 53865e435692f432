// Transparent text label with its own font, colour and DrawText format.
#pragma once
#include <windows.h>

#include <string>

#include "ui/Window.h"

namespace ts {

class CSkinLabel : public ui::Window {
 public:
  CSkinLabel() = default;
  ~CSkinLabel() override;

  bool Attach(UINT nId, HWND hParent) { return ui::Window::Attach(GetDlgItem(hParent, nId)); }
  bool SetFont(const LOGFONTA& lf, COLORREF crText);
  // Bold Arial of the given height.
  bool SetFont(int nHeight, COLORREF crText);
  // Stores the text (also as the window text) and has the parent repaint under the label;
  // WM_SETTEXT sent to the label does the same. An unchanged text repaints nothing.
  void SetText(const std::string& text);
  void SetFormat(UINT nFormat) { m_nFormat = nFormat; }
  // Before painting, ask the parent for the label's colours as a static control does
  // (WM_CTLCOLORSTATIC): an opaque background it sets fills the label in its colour.
  void SetParentColours(bool b) { m_bParentColours = b; }

  const std::string& Text() const { return m_text; }
  UINT Format() const { return m_nFormat; }
  HFONT Font() const { return m_hFont; }
  COLORREF TextColor() const { return m_crText; }

  // Paints the label text into the rectangle.
  void Draw(HDC hdc, const RECT& rc);

  UI_DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnSetText(WPARAM, LPARAM);
  void InvalidateUnder();

  std::string m_text;
  HFONT m_hFont = nullptr;
  COLORREF m_crText = 0;
  UINT m_nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE;
  bool m_bTextTaken = false;
  bool m_bParentColours = false;
  RECT m_rcClient = {};
};

}  // namespace ts
