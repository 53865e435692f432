/*
 * Shows a popup menu whose items are drawn here instead of by Windows. Item texts sit in m_items
 * in menu order, and each menu item carries its tagged index as item data. While Track runs,
 * s_pActive names the open menu; the owner window passes its measure and draw messages to the
 * static OnMeasureItem and OnDrawItem, which use that pointer and index to find the item.
 */
#include "skin/SkinMenu.h"

namespace ts {

namespace {

const int kItemHeight = 24;
const int kCheckWidth = 26;  // column of the check mark
const int kRightMargin = 18;

// Item data of our items: the index plus this tag, so foreign items are told apart.
const ULONG_PTR kTag = 0x5C000000;

}  // namespace

CSkinMenu* CSkinMenu::s_pActive = nullptr;

CSkinMenu::CSkinMenu() : m_hMenu(CreatePopupMenu()) {}

CSkinMenu::~CSkinMenu() {
  // Keeps the static handlers from reaching a deleted menu.
  if (s_pActive == this) s_pActive = nullptr;
  if (m_hMenu) DestroyMenu(m_hMenu);
  if (m_hFont) DeleteObject(m_hFont);
}

void CSkinMenu::InsertItem(int nPos, UINT nId, const std::string& text, bool bChecked) {
  // A position out of range, such as -1, appends.
  if (nPos < 0 || nPos > static_cast<int>(m_items.size())) nPos = static_cast<int>(m_items.size());
  m_items.insert(m_items.begin() + nPos, Item{nId, text, bChecked});
  if (!m_hMenu) return;
  InsertMenuA(m_hMenu, nPos, MF_BYPOSITION | MF_OWNERDRAW | (bChecked ? MF_CHECKED : MF_UNCHECKED), nId, nullptr);
  // Item data is the position: renumber every item after an insertion.
  for (int i = 0; i < static_cast<int>(m_items.size()); ++i) {
    MENUITEMINFOA mii = {};
    mii.cbSize = sizeof(mii);
    mii.fMask = MIIM_DATA;
    // The low 16 bits hold the index, so item 2 carries 0x5C000002.
    mii.dwItemData = kTag | static_cast<ULONG_PTR>(i);
    SetMenuItemInfoA(m_hMenu, i, TRUE, &mii);
  }
}

UINT CSkinMenu::Track(HWND hOwner, POINT pt, UINT nFlags) {
  if (!m_hMenu || m_items.empty()) return 0;
  // Saved and put back so that a menu opened while another is showing hands control back to the
  // outer one. TrackPopupMenu returns only when the menu has closed; its result is the chosen
  // command only if nFlags has TPM_RETURNCMD.
  CSkinMenu* previous = s_pActive;
  s_pActive = this;
  const UINT r = static_cast<UINT>(TrackPopupMenu(m_hMenu, nFlags, pt.x, pt.y, 0, hOwner, nullptr));
  s_pActive = previous;
  return r;
}

// Created on first use and kept until the destructor. Fields not set here, such as the character
// set, come from the system menu font, or stay zero if that query fails.
HFONT CSkinMenu::Font() const {
  if (!m_hFont) {
    NONCLIENTMETRICSA ncm = {};
    ncm.cbSize = sizeof(ncm);
    LOGFONTA lf = {};
    if (SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0)) lf = ncm.lfMenuFont;
    lstrcpynA(lf.lfFaceName, "Arial", LF_FACESIZE);
    lf.lfHeight = -13;
    lf.lfWeight = FW_NORMAL;
    m_hFont = CreateFontIndirectA(&lf);
  }
  return m_hFont;
}

// Accepts only menu items with our tag and an index within the open menu: 0x5C000002 is refused
// when it has two items. Measure and Draw index m_items without a further check and rely on this.
bool CSkinMenu::IsActiveItem(UINT nCtlType, ULONG_PTR itemData) {
  return s_pActive && nCtlType == ODT_MENU && (itemData & ~0xFFFFul) == kTag &&
         (itemData & 0xFFFF) < s_pActive->m_items.size();
}

// False tells the owner window that the item is not ours, so it can handle the message itself.
bool CSkinMenu::OnMeasureItem(MEASUREITEMSTRUCT* pmis) {
  if (!pmis || !IsActiveItem(pmis->CtlType, pmis->itemData)) return false;
  s_pActive->Measure(pmis);
  return true;
}

bool CSkinMenu::OnDrawItem(const DRAWITEMSTRUCT* pdis) {
  if (!pdis || !IsActiveItem(pdis->CtlType, pdis->itemData)) return false;
  s_pActive->Draw(pdis);
  return true;
}

void CSkinMenu::Measure(MEASUREITEMSTRUCT* pmis) const {
  const Item& item = m_items[pmis->itemData & 0xFFFF];
  // A measure message brings no device context, so the screen's is used, with the same font as in
  // Draw so that the widths agree.
  HDC hdc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, Font());
  SIZE sz = {};
  GetTextExtentPoint32A(hdc, item.text.c_str(), static_cast<int>(item.text.size()), &sz);
  SelectObject(hdc, old);
  ReleaseDC(nullptr, hdc);
  // A text 60 pixels wide gives 26 + 60 + 18 = 104.
  pmis->itemWidth = kCheckWidth + sz.cx + kRightMargin;
  pmis->itemHeight = kItemHeight;
}

void CSkinMenu::Draw(const DRAWITEMSTRUCT* pdis) const {
  const Item& item = m_items[pdis->itemData & 0xFFFF];
  HDC hdc = pdis->hDC;
  RECT rc = pdis->rcItem;
  const bool selected = (pdis->itemState & ODS_SELECTED) != 0;
  // The mark follows the menu's current state, not bChecked, which only sets the state at
  // insertion.
  const bool checked = (pdis->itemState & ODS_CHECKED) != 0;
  HBRUSH back = CreateSolidBrush(selected ? kHighlight : kBack);
  FillRect(hdc, &rc, back);
  DeleteObject(back);
  if (checked) {
    // A tick in the check column.
    HPEN pen = CreatePen(PS_SOLID, 2, kCheck);
    HGDIOBJ oldPen = SelectObject(hdc, pen);
    const int cx = rc.left + kCheckWidth / 2, cy = (rc.top + rc.bottom) / 2;
    // For an item 24 high at the origin the centre is (13, 12) and the tick runs (8, 12), (11,
    // 16), (18, 8).
    POINT tick[3] = {{cx - 5, cy}, {cx - 2, cy + 4}, {cx + 5, cy - 4}};
    Polyline(hdc, tick, 3);
    SelectObject(hdc, oldPen);
    DeleteObject(pen);
  }
  HGDIOBJ oldFont = SelectObject(hdc, Font());
  const int oldMode = SetBkMode(hdc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(hdc, kText);
  RECT text = rc;
  text.left += kCheckWidth;
  DrawTextA(hdc, item.text.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The context belongs to the menu, so its colour, mode and font are put back.
  SetTextColor(hdc, oldColor);
  SetBkMode(hdc, oldMode);
  SelectObject(hdc, oldFont);
}

}  // namespace ts
