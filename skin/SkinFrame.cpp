/*
 * Paints a control as a rounded frame from regions that are cached for one size and style. Draw
 * rebuilds them when the size differs from the cached one; a cached size of -1 matches no real
 * size and so forces a rebuild. Fill and outline colours come from the device context, which
 * OnPaint first lets the parent set up.
 */
#include "skin/SkinFrame.h"

namespace ts {

UI_BEGIN_MESSAGE_MAP(CSkinFrame, ui::Window)
UI_MESSAGE(WM_PAINT, OnPaint)
UI_MESSAGE(WM_SIZE, OnSize)
UI_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
UI_END_MESSAGE_MAP(ui::Window)

CSkinFrame::CSkinFrame() {
  m_hInnerBrush = CreateSolidBrush(kSkinFrameInnerEdge);
  m_hOuterBrush = CreateSolidBrush(kSkinFrameOuterEdge);
}

CSkinFrame::~CSkinFrame() {
  FreeRegions();
  if (m_hInnerBrush) DeleteObject(m_hInnerBrush);
  if (m_hOuterBrush) DeleteObject(m_hOuterBrush);
}

bool CSkinFrame::Attach(UINT nId, HWND hParent) {
  if (!ui::Window::Attach(GetDlgItem(hParent, nId))) return false;
  InvalidateRect(m_hWnd, nullptr, TRUE);
  return true;
}

void CSkinFrame::SetStyle(int nStyle) {
  m_nStyle = nStyle;
  // The edge bands exist only in style 3, so the cache is dropped; otherwise a change from 0 to 3
  // at the same size would show no bands.
  m_nWidth = m_nHeight = -1;
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CSkinFrame::FreeRegions() {
  for (HRGN* p : {&m_hRegion, &m_hInnerEdge, &m_hOuterEdge}) {
    if (*p) DeleteObject(*p);
    *p = nullptr;
  }
}

void CSkinFrame::BuildRegions(int w, int h) {
  FreeRegions();
  m_nWidth = w;
  m_nHeight = h;
  m_hRegion = CreateRoundRectRgn(0, 0, w, h, 7, 7);
  if (m_nStyle != 3 || !m_hRegion) return;
  // Outer band: the region minus itself shifted up-left by 3.
  HRGN shifted3 = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(shifted3, m_hRegion, nullptr, RGN_COPY);
  OffsetRgn(shifted3, -3, -3);
  m_hOuterEdge = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(m_hOuterEdge, m_hRegion, shifted3, RGN_DIFF);
  // Inner band: the region minus itself shifted up-left by 6, minus the outer band.
  HRGN shifted6 = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(shifted6, m_hRegion, nullptr, RGN_COPY);
  OffsetRgn(shifted6, -6, -6);
  m_hInnerEdge = CreateRectRgn(0, 0, 0, 0);
  CombineRgn(m_hInnerEdge, m_hRegion, shifted6, RGN_DIFF);
  // Without this step the inner band would cover the outer 3 pixels too, as the shift by 6 leaves
  // the full 6.
  CombineRgn(m_hInnerEdge, m_hInnerEdge, m_hOuterEdge, RGN_DIFF);
  DeleteObject(shifted3);
  DeleteObject(shifted6);
}

void CSkinFrame::Draw(HDC hdc, int w, int h) {
  if (w != m_nWidth || h != m_nHeight || !m_hRegion) BuildRegions(w, h);
  // With no region nothing is painted, and the next Draw tries to build it again.
  if (!m_hRegion) return;
  // Style 0 leaves the interior as it is.
  if (m_nStyle != 0) {
    HBRUSH hBack = CreateSolidBrush(GetBkColor(hdc));
    FillRgn(hdc, m_hRegion, hBack);
    DeleteObject(hBack);
    if (m_nStyle == 3) {
      if (m_hInnerEdge) FillRgn(hdc, m_hInnerEdge, m_hInnerBrush);
      if (m_hOuterEdge) FillRgn(hdc, m_hOuterEdge, m_hOuterBrush);
    }
  }
  HBRUSH hText = CreateSolidBrush(GetTextColor(hdc));
  // Drawn last, so the one-pixel outline stays on top of the fill and the bands.
  FrameRgn(hdc, m_hRegion, hText, 1, 1);
  DeleteObject(hText);
}

LRESULT CSkinFrame::OnSize(WPARAM, LPARAM) {
  m_nWidth = m_nHeight = -1;
  InvalidateRect(m_hWnd, nullptr, TRUE);
  return Default();
}

LRESULT CSkinFrame::OnPaint(WPARAM, LPARAM) {
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  // The parent chooses the colours, as for any static control.
  if (HWND hParent = GetParent(m_hWnd))
    SendMessageA(hParent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(hdc), reinterpret_cast<LPARAM>(m_hWnd));
  // Only the colours the parent set on the context are used; the brush it returns is ignored. A
  // client rectangle starts at 0, so right and bottom are the size.
  Draw(hdc, rc.right, rc.bottom);
  EndPaint(m_hWnd, &ps);
  return 0;
}

}  // namespace ts
