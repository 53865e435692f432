/*
 * Keeps one owned bitmap and draws it over the client area of its window. A new bitmap replaces
 * the old one, sets the stored size and resizes the window; painting and erasing then work from
 * it. With no bitmap, both messages go to the default handling.
 */
#include "skin/SkinPicture.h"

#include "skin/SkinDraw.h"

namespace ts {

UI_BEGIN_MESSAGE_MAP(CSkinPicture, ui::Window)
UI_MESSAGE(WM_PAINT, OnPaint)
UI_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
UI_END_MESSAGE_MAP(ui::Window)

CSkinPicture::~CSkinPicture() {
  if (m_hBitmap) DeleteObject(m_hBitmap);
}

bool CSkinPicture::SetBitmap(UINT nResourceId, const std::string& file) {
  HBITMAP hNew = nullptr;
  SkinDib dib;
  if (!file.empty() && LoadSkinDib(file, &dib)) hNew = SkinDibToBitmap(dib, 0, dib.Width(), dib.Height());
  if (!hNew && nResourceId) {
    hNew = static_cast<HBITMAP>(LoadImageA(ui::ResourceModule(), MAKEINTRESOURCEA(nResourceId),
                                           IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  }
  // Neither source gave a bitmap: the old picture and its size stay in place.
  if (!hNew) return false;
  if (m_hBitmap) DeleteObject(m_hBitmap);
  m_hBitmap = hNew;
  BITMAP bm = {};
  GetObjectA(m_hBitmap, sizeof(bm), &bm);
  m_nWidth = bm.bmWidth;
  m_nHeight = bm.bmHeight;
  if (m_hWnd) {
    SetWindowPos(m_hWnd, nullptr, 0, 0, m_nWidth, m_nHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    InvalidateRect(m_hWnd, nullptr, TRUE);
  }
  return true;
}

void CSkinPicture::SetTransparent(bool bTransparent, COLORREF crKey) {
  m_bTransparent = bTransparent;
  m_crKey = crKey;
  // The erase is needed in transparent mode, where the default handling paints the background
  // behind the key-coloured pixels.
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CSkinPicture::OnPaint(WPARAM, LPARAM) {
  if (!m_hBitmap) return Default();
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(m_hWnd, &ps);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  DrawSkinBitmap(hdc, rc, m_hBitmap, m_bTransparent, m_crKey);
  EndPaint(m_hWnd, &ps);
  return 0;
}

}  // namespace ts
