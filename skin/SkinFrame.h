// Rounded frame: style 0 only the outline, other styles filled, style 3 with two edge
// bands along the bottom and right.
#pragma once
#include <windows.h>

#include "ui/Window.h"

namespace ts {

// Colours of the edge bands of style 3: inner (3 to 6 pixels from the edge) and outer.
const COLORREF kSkinFrameInnerEdge = 0xe6f0f0;
const COLORREF kSkinFrameOuterEdge = 0xc8d2d2;

class CSkinFrame : public ui::Window {
 public:
  CSkinFrame();
  ~CSkinFrame() override;

  bool Attach(UINT nId, HWND hParent);
  void SetStyle(int nStyle);
  int Style() const { return m_nStyle; }

  // Paints the frame of a client area of the given size; text and background colours
  // are those of the device context.
  void Draw(HDC hdc, int nWidth, int nHeight);

  UI_DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnSize(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
  void BuildRegions(int nWidth, int nHeight);
  void FreeRegions();

  int m_nStyle = 0;
  int m_nWidth = -1, m_nHeight = -1;
  HRGN m_hRegion = nullptr;
  HRGN m_hInnerEdge = nullptr;
  HRGN m_hOuterEdge = nullptr;
  HBRUSH m_hInnerBrush = nullptr;
  HBRUSH m_hOuterBrush = nullptr;
};

}  // namespace ts
