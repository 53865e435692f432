// Dialogs from resource templates, modal or modeless, with the message map of ui::Window.
#pragma once
#include "ui/Window.h"

namespace ui {

class Dialog : public Window {
 public:
  Dialog(UINT nTemplateId, HWND hParent);
  ~Dialog() override;

  // Runs the dialog modal; returns the EndDialog result (-1 when it cannot be created).
  INT_PTR DoModal();
  // Creates the dialog modeless; false when the template cannot be created.
  bool Create(UINT nTemplateId, HWND hParent);
  bool DestroyWindow();
  void EndDialog(INT_PTR nResult);

  bool IsModal() const { return m_bModal; }
  UINT TemplateId() const { return m_nTemplateId; }
  HWND Parent() const { return m_hParent; }
  void SetParent(HWND hParent) { m_hParent = hParent; }

  virtual BOOL OnInitDialog() { return TRUE; }
  virtual void OnOK() { EndDialog(IDOK); }
  virtual void OnCancel() { EndDialog(IDCANCEL); }

  UI_DECLARE_MESSAGE_MAP()

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  static INT_PTR CALLBACK DlgProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  UINT m_nTemplateId;
  HWND m_hParent;
  bool m_bModal = false;
};

// Keyboard navigation (Tab, Enter, Esc) for modeless dialogs living in a host's message
// loop that never calls IsDialogMessage: a thread message hook does it for them.
void RegisterModeless(HWND hDlg);
void UnregisterModeless(HWND hDlg);

}  // namespace ui
