/*
 * Wraps the combo box, check box and message box calls that the dialogs share. WidenDropDown reads
 * each item through ComboItemText, measures it and leaves the decision to DropDownWidth, whose 0
 * means the list is wide enough already.
 */
#include "dialogs/DialogCommon.h"

#include "dialogs/DialogRules.h"
#include "res/resource.h"
#include "ui/Window.h"

namespace dlg {

std::string AppName() {
  std::string name = ui::LoadResString(IDS_DIALOGS_APP_NAME);
  // An empty resource string falls back to a fixed name, so the caption is not left blank.
  return name.empty() ? std::string("Tillscope") : name;
}

int WarnBox(HWND hOwner, const std::string& text) {
  return MessageBoxA(hOwner, text.c_str(), AppName().c_str(), MB_OK | MB_ICONEXCLAMATION);
}

std::string ComboItemText(HWND hCombo, int nIndex) {
  LRESULT n = SendMessageA(hCombo, CB_GETLBTEXTLEN, nIndex, 0);
  if (n == CB_ERR) return std::string();
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(hCombo, CB_GETLBTEXT, nIndex, reinterpret_cast<LPARAM>(&s[0]));
  s.resize(static_cast<size_t>(n));
  return s;
}

void WidenDropDown(HWND hCombo) {
  if (!hCombo) return;
  HDC hdc = GetDC(hCombo);
  // Text must be measured in the combo's own font, and the old font goes back before the DC is
  // released.
  HGDIOBJ hOld = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(hCombo, WM_GETFONT, 0, 0)));
  int widest = 0;
  const int count = static_cast<int>(SendMessageA(hCombo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    const std::string t = ComboItemText(hCombo, i);
    SIZE sz{};
    GetTextExtentPoint32A(hdc, t.c_str(), static_cast<int>(t.size()), &sz);
    if (sz.cx > widest) widest = sz.cx;
  }
  SelectObject(hdc, hOld);
  ReleaseDC(hCombo, hdc);
  const int current = static_cast<int>(SendMessageA(hCombo, CB_GETDROPPEDWIDTH, 0, 0));
  const int need = DropDownWidth(widest, GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CXVSCROLL), current);
  if (need > 0) SendMessageA(hCombo, CB_SETDROPPEDWIDTH, need, 0);
}

// The third state of a three-state box counts as not checked.
bool IsChecked(HWND hDlg, int id) { return IsDlgButtonChecked(hDlg, id) == BST_CHECKED; }

void SetChecked(HWND hDlg, int id, bool bCheck) {
  CheckDlgButton(hDlg, id, bCheck ? BST_CHECKED : BST_UNCHECKED);
}

}  // namespace dlg
