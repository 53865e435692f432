// Small helpers shared by the secondary dialogs.
#pragma once
#include <windows.h>
#include <string>

namespace dlg {

// Caption of the dialogs' own message boxes (the application's name).
std::string AppName();
// Message box owned by the dialog, exclamation icon, captioned with the application's name.
int WarnBox(HWND hOwner, const std::string& text);
// Widens the drop-down list of a combo to its widest item when it is narrower.
void WidenDropDown(HWND hCombo);
// Check box state as a bool / from a bool.
bool IsChecked(HWND hDlg, int id);
void SetChecked(HWND hDlg, int id, bool bCheck);
// Text of a combo box item.
std::string ComboItemText(HWND hCombo, int nIndex);

}  // namespace dlg
