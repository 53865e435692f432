// Pop-up menu drawn in the skin's look: owner-drawn items with a text and a check mark,
// shown with TrackPopupMenu. The owner window passes its WM_MEASUREITEM and WM_DRAWITEM
// for menus to OnMeasureItem and OnDrawItem; they answer for the menu being shown.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ts {

class CSkinMenu {
 public:
  struct Item {
    UINT nId;
    std::string text;
    bool bChecked;
  };

  CSkinMenu();
  ~CSkinMenu();
  CSkinMenu(const CSkinMenu&) = delete;
  CSkinMenu& operator=(const CSkinMenu&) = delete;

  // Inserts an item before position nPos (past the end: appended).
  void InsertItem(int nPos, UINT nId, const std::string& text, bool bChecked);
  const std::vector<Item>& Items() const { return m_items; }
  HMENU Handle() const { return m_hMenu; }

  // Shows the menu at pt (screen coordinates) for hOwner; with TPM_RETURNCMD the chosen
  // item's id, 0 when the menu was dismissed.
  UINT Track(HWND hOwner, POINT pt, UINT nFlags = TPM_RETURNCMD | TPM_NONOTIFY);

  // The menu being shown (null when none).
  static CSkinMenu* Active() { return s_pActive; }
  // The owner's WM_MEASUREITEM / WM_DRAWITEM: true when the item belongs to the menu being shown.
  static bool OnMeasureItem(MEASUREITEMSTRUCT* pmis);
  static bool OnDrawItem(const DRAWITEMSTRUCT* pdis);

  // Colours of the look.
  static const COLORREF kBack = RGB(40, 46, 56);
  static const COLORREF kText = RGB(230, 234, 240);
  static const COLORREF kHighlight = RGB(62, 104, 156);
  static const COLORREF kCheck = RGB(120, 200, 255);

 private:
  // An item of the menu being shown (item data: its index with the tag).
  static bool IsActiveItem(UINT nCtlType, ULONG_PTR itemData);
  void Measure(MEASUREITEMSTRUCT* pmis) const;
  void Draw(const DRAWITEMSTRUCT* pdis) const;
  HFONT Font() const;

  HMENU m_hMenu = nullptr;
  std::vector<Item> m_items;
  mutable HFONT m_hFont = nullptr;
  static CSkinMenu* s_pActive;
};

}  // namespace ts
