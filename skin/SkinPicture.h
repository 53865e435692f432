// Picture drawn from a bitmap file (or resource) with an optional transparent key colour.
#pragma once
#include <windows.h>

#include <string>

#include "ui/Window.h"

namespace ts {

class CSkinPicture : public ui::Window {
 public:
  CSkinPicture() = default;
  ~CSkinPicture() override;

  bool Attach(UINT nId, HWND hParent) { return ui::Window::Attach(GetDlgItem(hParent, nId)); }
  // Loads the whole bitmap file, else the bitmap resource, and sizes the window to it.
  bool SetBitmap(UINT nResourceId, const std::string& file);
  void SetTransparent(bool bTransparent, COLORREF crKey);
  int BitmapWidth() const { return m_nWidth; }
  int BitmapHeight() const { return m_nHeight; }
  HBITMAP Bitmap() const { return m_hBitmap; }

  UI_DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return m_hBitmap && !m_bTransparent ? 1 : Default(); }

  HBITMAP m_hBitmap = nullptr;
  bool m_bTransparent = false;
  COLORREF m_crKey = 0;
  int m_nWidth = 0;
  int m_nHeight = 0;
};

}  // namespace ts
