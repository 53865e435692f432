// Plain button that reports its clicks to a chosen notify window, with a tooltip.
#pragma once
#include <windows.h>

#include <string>

#include "skin/SkinToolTip.h"
#include "ui/Window.h"

namespace ts {

class CNotifyButton : public ui::Window {
 public:
  CNotifyButton() = default;
  ~CNotifyButton() override { m_tip.Destroy(); }

  // Looks the control up by id in hParent; SetToolTip passes m_hWnd on, so attach first.
  bool Attach(UINT nId, HWND hParent) { return ui::Window::Attach(GetDlgItem(hParent, nId)); }
  // With no notify window set, OnLButtonUp sends nothing itself and leaves the release to
  // Default().
  void SetNotify(HWND hNotify) { m_hNotify = hNotify; }
  bool SetToolTip(const std::string& text) { return m_tip.Set(m_hWnd, text); }
  bool SetToolTip(UINT nStringId) { return m_tip.Set(m_hWnd, nStringId); }
  const SkinToolTip& ToolTip() const { return m_tip; }

  UI_DECLARE_MESSAGE_MAP()

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);

  SkinToolTip m_tip;
  HWND m_hNotify = nullptr;
  // Set by a press on the enabled window and cleared by the next release, so a release whose press
  // began elsewhere sends no click.
  bool m_bPressed = false;
  RECT m_rcClient = {};
};

}  // namespace ts
