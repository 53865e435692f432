// Hidden host dialog of modeless mode: an off-screen top-level owner of the quick search window.
#pragma once
#include "ui/Dialog.h"

class COverlappedDlg : public ui::Dialog {
 public:
  explicit COverlappedDlg(HWND hParent);

  BOOL OnInitDialog() override;

  LRESULT OnSysCommand(WPARAM wParam, LPARAM lParam);
  LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
  LRESULT OnShowWindow(WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);

  UI_DECLARE_MESSAGE_MAP()
};
