// The "Preferences" dialog: default view size, advanced search panel at start and the
// favourite search texts (edited in place), saved to "Tillscope.ini" on OK.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "ui/Dialog.h"

// Posted by CEditListBox to its dialog after an accepted edit: wParam = item index,
// lParam = const AcceptedEdit* (valid while the list lives, until ReleaseAccepted).
const UINT WM_EDITLIST_ACCEPTED = WM_APP + 0x840;
// Sent by CInPlaceEdit to its list box: wParam 1 = accept the edit, 0 = cancel it.
const UINT WM_INPLACE_END = WM_APP + 0x841;
// Posted by the preferences dialog to itself: edit the item wParam again.
const UINT WM_EDIT_AGAIN = WM_APP + 0x842;

struct AcceptedEdit {
  std::string strBefore;  // the item's text before the edit
  std::string strAfter;   // the text it was given
};

class CInPlaceEdit : public ui::Window {
 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class CEditListBox : public ui::Window {
 public:
  CInPlaceEdit m_edit;
  int m_nEditItem = -1;
  int m_nLastEdited = -1;
  std::string m_strBeforeEdit;
  bool m_bEditEnabled = false;

  // Starts editing an item (the selected one for -1); false when there is none.
  bool StartEdit(int nItem = -1);
  // Ends an open edit, accepting or cancelling it.
  void EndEdit(bool bAccept);
  bool IsEditing() const { return m_nEditItem >= 0; }
  HWND EditWindow() const { return m_edit.m_hWnd; }

  int Count() const;
  int Selected() const;
  std::string Text(int nItem) const;
  std::vector<std::string> Texts() const;
  // Replaces the text of an item in place (deleted and inserted again) and selects it.
  void Replace(int nItem, const std::string& text);
  // Releases the text handed to the dialog with WM_EDITLIST_ACCEPTED.
  void ReleaseAccepted(const AcceptedEdit* p);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  std::deque<AcceptedEdit> m_accepted;  // accepted edits, until the dialog took them
};

class CAdvSearchSettingDlg : public ui::Dialog {
 public:
  explicit CAdvSearchSettingDlg(HWND hParent = nullptr);

  std::string m_strIniFile;  // "Tillscope.ini" in its placement
  CEditListBox m_listFavorites;

  BOOL OnInitDialog() override;
  void OnOK() override;

  UI_DECLARE_MESSAGE_MAP()

 private:
  void OnAdd();
  void OnDelete();
  void OnModify();
  LRESULT OnEditAccepted(WPARAM wParam, LPARAM lParam);
  LRESULT OnEditAgain(WPARAM wParam, LPARAM lParam);
  void UpdateCounter(int nCount);
};
