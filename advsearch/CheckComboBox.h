// POS selection of the advanced search window: an owner-drawn button that looks like a
// drop-down combo box and drops a tree of check boxes ("all" at the root, one item per
// POS). The face and the tool tip show the chosen names; closing the drop-down sends
// WM_CHECKCOMBO_CLOSED to the notify window.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

#include "advsearch/CheckComboItems.h"
#include "ui/Window.h"

// Sent to the notify window when a drop-down closes (the window re-evaluates its Search button).
const UINT WM_CHECKCOMBO_CLOSED = WM_APP + 3;

class CCheckComboBox;

class CCheckComboTree : public ui::Window {
 public:
  CCheckComboBox* m_pCombo = nullptr;
  bool m_bSyncPending = false;
  std::string m_strAllText;
  std::string m_strNoneText;

  UI_DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnKillFocus(WPARAM, LPARAM);
};

class CCheckComboBox : public ui::Window {
 public:
  CCheckComboBox();
  ~CCheckComboBox() override;

  // Binds the dialog's button (made owner-drawn) and creates the tool tip.
  bool Attach(UINT nId, HWND hParent);

  void AddItem(const std::string& text, int nId, int nLevel);
  bool GetCheck(int nId) const { return m_items.GetCheck(nId); }
  // Checks or unchecks the item of the id (rules applied) and updates the face.
  void SetCheck(int nId, bool bCheck);
  std::string GetCheckedNames() const { return m_items.CheckedNames(m_strAllText); }
  std::string GetCheckedIds() const { return m_items.CheckedIds(m_strAllText); }
  const CheckComboItems& Items() const { return m_items; }

  void SetImageList(HIMAGELIST hImages) { m_hImages = hImages; }
  void SetAllText(const std::string& text) { m_strAllText = text; }
  void SetNoneText(const std::string& text);
  static void SetNotifyWnd(HWND hWnd);

  // Opens or closes the drop-down.
  void ToggleDropDown();
  bool IsDropped() const;
  void CloseDropDown();

  // The face text and the tool tip text shown now.
  std::string FaceText() const;
  const std::string& ToolTipText() const { return m_strTip; }
  HWND TreeWindow() const { return m_pDropTree ? m_pDropTree->m_hWnd : nullptr; }

  // Reads the tree's check boxes back after a click or a key: the first visible item that
  // differs gives its state, the rules run and the tree shows the result.
  void SyncFromTree();

  UI_DECLARE_MESSAGE_MAP()

 protected:
  bool OnReflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnChar(WPARAM, LPARAM);
  LRESULT OnGetDlgCode(WPARAM, LPARAM);
  LRESULT OnKillFocus(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  void DestroyTree();
  void Draw(const DRAWITEMSTRUCT& dis);
  bool CreateTree();
  void CopyStatesToTree();
  void UpdateText();
  static LRESULT CALLBACK ParentProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR uId,
                                     DWORD_PTR dwRef);

  CCheckComboTree* m_pDropTree = nullptr;
  CheckComboItems m_items;
  HIMAGELIST m_hImages = nullptr;
  HWND m_hToolTip = nullptr;
  std::string m_strTip;
  int m_nDropWidth = -1;
  std::string m_strAllText = "All POS";
  std::string m_strNoneText;
  HWND m_hParent = nullptr;
  bool m_bSubclassed = false;
  RECT m_rcParent{};
};
