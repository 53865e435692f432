// Bitmap button with four state pictures (up, down, focus, disabled), hover look,
// tooltip, auto-repeat while held and toggle mode; clicks go to a chosen notify window.
#pragma once
#include <windows.h>

#include <string>

#include "skin/SkinDraw.h"
#include "skin/SkinToolTip.h"
#include "ui/Window.h"

namespace ts {

// The repeat timer of every skin button: a test arms and fires it itself (null: the
// window's own timer, WM_TIMER kRepeatTimer).
struct SkinButtonTimer {
  void (*set)(HWND hButton, UINT nDelay);
  void (*kill)(HWND hButton);
};
SkinButtonTimer& GetSkinButtonTimer();

class CSkinButton : public ui::Window {
 public:
  static const UINT kRepeatTimer = 2234;

  CSkinButton() = default;
  ~CSkinButton() override;

  // Subclasses the dialog control (made owner-drawn) and loads the state pictures: from the
  // strip file (states of nWidth x nHeight side by side), else from the bitmap resources
  // named by the window text plus "U", "D", "F", "X". False without an up picture.
  bool Attach(UINT nId, HWND hParent, const std::string& bitmapFile, int nWidth, int nHeight);

  void SetNotify(HWND hNotify, bool bAutoRepeat = false, UINT nFirstDelay = 250,
                 UINT nInterval = 100, bool bToggle = false);
  bool SetToolTip(const std::string& text);
  bool SetToolTip(UINT nStringId);
  void SetTransparent(bool bTransparent, COLORREF crKey);
  void SetOn(bool bOn);
  bool IsOn() const { return m_bOn; }
  bool IsHover() const { return m_bHover; }
  bool IsPressed() const { return m_bPressed; }
  const SkinToolTip& ToolTip() const { return m_tip; }
  HBITMAP StateBitmap(SkinButtonState s) const { return m_hBitmap[s]; }

  // Paints the picture of the given owner-draw item state into the rectangle.
  void DrawItem(HDC hdc, const RECT& rc, UINT nItemState) const;

  UI_DECLARE_MESSAGE_MAP()

 protected:
  bool OnReflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnMouseMove(WPARAM, LPARAM);
  LRESULT OnMouseLeave(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  LRESULT OnRButtonDown(WPARAM, LPARAM);
  LRESULT OnRButtonUp(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM, LPARAM);
  LRESULT OnEnable(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);

  bool LoadFromFile(const std::string& file, int w, int h);
  bool LoadFromResources();
  void FreeBitmaps();
  // False when the command destroyed the button.
  bool SendCommand();
  void SizeToContent();
  bool PointInside(LPARAM lParam);
  void SetRepeatTimer(UINT nDelay);
  void KillRepeatTimer();

  HBITMAP m_hBitmap[SBS_COUNT] = {};
  SkinToolTip m_tip;
  HWND m_hNotify = nullptr;
  bool m_bAutoRepeat = false;
  UINT m_nFirstDelay = 250;
  UINT m_nInterval = 100;
  SkinRepeat m_repeat;
  bool m_bRepeating = false;
  bool m_bToggle = false;
  bool m_bOn = false;
  bool m_bHover = false;
  bool m_bPressed = false;
  bool m_bTransparent = false;
  COLORREF m_crKey = 0;
  RECT m_rcClient = {};
};

}  // namespace ts
