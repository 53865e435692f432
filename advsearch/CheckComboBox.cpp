#include "advsearch/CheckComboBox.h"

#include <windowsx.h>

#include <utility>
#include <vector>

namespace {

// Only one drop-down is open at a time.
CCheckComboBox* g_pOpenCombo = nullptr;
// Shared by all combo boxes, so the last SetNotifyWnd call decides where their closing is
// reported.
HWND g_hNotifyWnd = nullptr;

const int kDropHeight = 220;
const int kButtonWidth = 16;
const UINT kTreeId = 1000;

}  // namespace

// ---- CCheckComboTree --------------------------------------------------------------------

UI_BEGIN_MESSAGE_MAP(CCheckComboTree, ui::Window)
UI_MESSAGE(WM_PAINT, OnPaint)
UI_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
UI_MESSAGE(WM_KEYDOWN, OnKeyDown)
UI_MESSAGE(WM_KILLFOCUS, OnKillFocus)
UI_END_MESSAGE_MAP(ui::Window)

LRESULT CCheckComboTree::OnPaint(WPARAM, LPARAM) {
  const LRESULT r = Default();
  if (m_bSyncPending && m_pCombo) {
    // Cleared before the sync, so that repaints caused by the sync itself find nothing pending.
    m_bSyncPending = false;
    m_pCombo->SyncFromTree();
  }
  return r;
}

// Lets the tree handle the click first and leaves reading the check boxes to the next paint. The
// invalidation makes sure that this paint comes even when the click changed nothing on screen.
LRESULT CCheckComboTree::OnLButtonUp(WPARAM, LPARAM) {
  const LRESULT r = Default();
  m_bSyncPending = true;
  InvalidateRect(m_hWnd, nullptr, FALSE);
  return r;
}

LRESULT CCheckComboTree::OnKeyDown(WPARAM wParam, LPARAM) {
  if (wParam == VK_ESCAPE || wParam == VK_RETURN || wParam == VK_F4) {
    if (m_pCombo) m_pCombo->CloseDropDown();
    return 0;
  }
  const LRESULT r = Default();
  // The tree has handled the key by now, so a box toggled with Space is taken over at once; a key
  // that only moves the selection finds no difference.
  if (m_pCombo) m_pCombo->SyncFromTree();
  return r;
}

LRESULT CCheckComboTree::OnKillFocus(WPARAM wParam, LPARAM) {
  const LRESULT r = Default();
  HWND hNew = reinterpret_cast<HWND>(wParam);
  // Focus passing to the combo box itself leaves the tree open, since WindowProc then forwards the
  // keys to it.
  if (m_pCombo && hNew != m_pCombo->m_hWnd && m_pCombo->IsDropped()) m_pCombo->CloseDropDown();
  return r;
}

// ---- CCheckComboBox ---------------------------------------------------------------------

UI_BEGIN_MESSAGE_MAP(CCheckComboBox, ui::Window)
UI_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
UI_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDown)
UI_MESSAGE(WM_KEYDOWN, OnKeyDown)
UI_MESSAGE(WM_SYSKEYDOWN, OnKeyDown)
UI_MESSAGE(WM_CHAR, OnChar)
UI_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
UI_MESSAGE(WM_KILLFOCUS, OnKillFocus)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_END_MESSAGE_MAP(ui::Window)

CCheckComboBox::CCheckComboBox() = default;

CCheckComboBox::~CCheckComboBox() {
  CloseDropDown();
  DestroyTree();
  delete m_pDropTree;
  m_pDropTree = nullptr;
  if (m_hToolTip && IsWindow(m_hToolTip)) ::DestroyWindow(m_hToolTip);
  if (g_pOpenCombo == this) g_pOpenCombo = nullptr;
}

void CCheckComboBox::SetNotifyWnd(HWND hWnd) { g_hNotifyWnd = hWnd; }

bool CCheckComboBox::Attach(UINT nId, HWND hParent) {
  HWND h = GetDlgItem(hParent, nId);
  if (!h || !ui::Window::Attach(h)) return false;
  m_hParent = hParent;
  const LONG style = GetWindowLongA(h, GWL_STYLE);
  // The button type is a number in the low style bits, not a flag, so the old type is masked out
  // before BS_OWNERDRAW is set. The face is then painted by Draw.
  SetWindowLongA(h, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
  ui::ActivationScope act;
  m_hToolTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, h, nullptr,
                               ui::ResourceModule(), nullptr);
  if (m_hToolTip) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    // With TTF_IDISHWND the tool is identified by its window handle; UpdateText has to pass the
    // same hwnd and uId pair to find it again. TTF_SUBCLASS lets the tooltip watch the mouse by
    // itself.
    ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ti.hwnd = h;
    ti.uId = reinterpret_cast<UINT_PTR>(h);
    ti.lpszText = const_cast<char*>("");
    SendMessageA(m_hToolTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
    // Setting a maximum width, here 350 pixels, also allows the tip to run over several lines.
    SendMessageA(m_hToolTip, TTM_SETMAXTIPWIDTH, 0, 350);
  }
  UpdateText();
  return true;
}

// Changes m_items and the face but not a tree that already exists, because CreateTree fills the
// tree once.
void CCheckComboBox::AddItem(const std::string& text, int nId, int nLevel) {
  m_items.Add(text, nId, nLevel);
  UpdateText();
}

void CCheckComboBox::SetCheck(int nId, bool bCheck) {
  m_items.SetChecked(m_items.IndexOf(nId), bCheck);
  // All states are copied, not just this item's, so that the tree shows whatever SetChecked
  // changed in m_items.
  CopyStatesToTree();
  UpdateText();
}

void CCheckComboBox::SetNoneText(const std::string& text) {
  m_strNoneText = text;
  UpdateText();
}

std::string CCheckComboBox::FaceText() const {
  const std::string names = GetCheckedNames();
  return names.empty() ? m_strNoneText : names;
}

void CCheckComboBox::UpdateText() {
  // The tip is built from the checked names alone; m_strNoneText appears on the face but is not
  // passed on here.
  m_strTip = CheckComboToolTip(GetCheckedNames());
  if (m_hToolTip && m_hWnd) {
    TOOLINFOA ti{};
    ti.cbSize = sizeof(ti);
    ti.hwnd = m_hWnd;
    ti.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    ti.lpszText = const_cast<char*>(m_strTip.c_str());
    SendMessageA(m_hToolTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
  }
  if (m_hWnd) InvalidateRect(m_hWnd, nullptr, FALSE);
}

bool CCheckComboBox::IsDropped() const { return g_pOpenCombo == this && m_pDropTree && IsWindowVisible(m_pDropTree->m_hWnd); }

// Builds the tree at the first drop and afterwards just reports whether its window exists. As a
// child of the desktop window it is not clipped by the dialog, and without WS_VISIBLE it stays
// hidden until ToggleDropDown has placed it.
bool CCheckComboBox::CreateTree() {
  if (m_pDropTree) return m_pDropTree->m_hWnd != nullptr;
  ui::ActivationScope act;
  HWND h = CreateWindowExA(WS_EX_TOOLWINDOW, WC_TREEVIEWA, "",
                           WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES |
                               TVS_DISABLEDRAGDROP | TVS_SHOWSELALWAYS | TVS_FULLROWSELECT,
                           0, 0, 10, 10, GetDesktopWindow(), reinterpret_cast<HMENU>(kTreeId), ui::ResourceModule(),
                           nullptr);
  if (!h) return false;
  // The check boxes are added before filling (a template style loses them under some systems).
  SetWindowLongA(h, GWL_STYLE, GetWindowLongA(h, GWL_STYLE) | TVS_CHECKBOXES);
  SetWindowPos(h, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (m_hParent) SendMessageA(h, WM_SETFONT, SendMessageA(m_hParent, WM_GETFONT, 0, 0), FALSE);
  m_pDropTree = new CCheckComboTree;
  m_pDropTree->Attach(h);
  m_pDropTree->m_pCombo = this;
  m_pDropTree->m_strAllText = m_strAllText;
  m_pDropTree->m_strNoneText = m_strNoneText;
  if (m_hImages) TreeView_SetImageList(h, m_hImages, TVSIL_NORMAL);
  // Each item under the last item inserted one level higher; item data = index in m_items.
  std::vector<HTREEITEM> lastAt(m_items.MaxLevel() + 2, TVI_ROOT);
  for (int i = 0; i < m_items.Count(); ++i) {
    const CheckComboItem& it = m_items.At(i);
    // A level 0 item shows m_strAllText, whatever text AddItem was given for it.
    const std::string text = it.nLevel == 0 ? m_strAllText : it.strText;
    TVINSERTSTRUCTA ins{};
    // Levels 0, 1, 2, 1 put the third item under the second and the fourth under the first again.
    // A skipped level, such as 0 then 2, finds TVI_ROOT in lastAt[1] and lands at the top, so
    // parents have to be added before their children.
    ins.hParent = it.nLevel == 0 ? TVI_ROOT : lastAt[it.nLevel - 1];
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM | (m_hImages ? TVIF_IMAGE | TVIF_SELECTEDIMAGE : 0);
    ins.item.pszText = const_cast<char*>(text.c_str());
    ins.item.lParam = i;
    ins.item.iImage = ins.item.iSelectedImage = it.nLevel == 0 ? 0 : 2;
    lastAt[it.nLevel] = reinterpret_cast<HTREEITEM>(SendMessageA(h, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  }
  // Expands the first top item alone; branches below it start collapsed.
  if (HTREEITEM root = TreeView_GetRoot(h)) TreeView_Expand(h, root, TVE_EXPAND);
  return true;
}

namespace {

// The items of the tree in display order (depth first).
void CollectItems(HWND hTree, HTREEITEM h, std::vector<HTREEITEM>* pOut) {
  // Siblings are walked in the loop and children by recursion, so the call depth follows the
  // levels of the tree and not its number of items.
  for (; h; h = TreeView_GetNextSibling(hTree, h)) {
    pOut->push_back(h);
    CollectItems(hTree, TreeView_GetChild(hTree, h), pOut);
  }
}

int ItemIndex(HWND hTree, HTREEITEM h) {
  TVITEMA it{};
  it.mask = TVIF_PARAM | TVIF_HANDLE;
  it.hItem = h;
  SendMessageA(hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  return static_cast<int>(it.lParam);
}

// The tree's items in display order with their index among nCount items (items without a
// valid index are left out).
std::vector<std::pair<HTREEITEM, int>> IndexedItems(HWND hTree, int nCount) {
  std::vector<HTREEITEM> all;
  CollectItems(hTree, TreeView_GetRoot(hTree), &all);
  std::vector<std::pair<HTREEITEM, int>> out;
  for (HTREEITEM h : all) {
    const int i = ItemIndex(hTree, h);
    if (i >= 0 && i < nCount) out.emplace_back(h, i);
  }
  return out;
}

}  // namespace

void CCheckComboBox::CopyStatesToTree() {
  // Before the first drop there is nothing to update; ToggleDropDown copies the states in before
  // it shows the tree.
  if (!m_pDropTree || !m_pDropTree->m_hWnd) return;
  HWND hTree = m_pDropTree->m_hWnd;
  for (const auto& t : IndexedItems(hTree, m_items.Count()))
    TreeView_SetCheckState(hTree, t.first, m_items.At(t.second).bChecked ? TRUE : FALSE);
}

void CCheckComboBox::SyncFromTree() {
  if (!m_pDropTree || !m_pDropTree->m_hWnd) return;
  HWND hTree = m_pDropTree->m_hWnd;
  // The root shows image 0 expanded and image 1 collapsed.
  HTREEITEM root = TreeView_GetRoot(hTree);
  if (m_hImages && root) {
    const int image = (TreeView_GetItemState(hTree, root, TVIS_EXPANDED) & TVIS_EXPANDED) ? 0 : 1;
    TVITEMA it{};
    it.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = root;
    SendMessageA(hTree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    if (it.iImage != image || it.iSelectedImage != image) {
      it.iImage = it.iSelectedImage = image;
      SendMessageA(hTree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    }
  }
  for (const auto& t : IndexedItems(hTree, m_items.Count())) {
    const bool checked = TreeView_GetCheckState(hTree, t.first) == 1;
    if (checked == m_items.At(t.second).bChecked) continue;
    m_items.SetChecked(t.second, checked);
    CopyStatesToTree();
    UpdateText();
    InvalidateRect(hTree, nullptr, FALSE);
    break;
  }
}

void CCheckComboBox::ToggleDropDown() {
  if (IsDropped()) {
    CloseDropDown();
    return;
  }
  if (!m_hWnd || !CreateTree()) return;
  if (g_pOpenCombo && g_pOpenCombo != this) g_pOpenCombo->CloseDropDown();
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  // A negative width means not set yet: the drop-down then takes the combo box's current width and
  // keeps it for later drops.
  if (m_nDropWidth < 0) m_nDropWidth = rc.right - rc.left;
  HWND hTree = m_pDropTree->m_hWnd;
  SetWindowPos(hTree, HWND_TOPMOST, rc.left, rc.bottom, m_nDropWidth, kDropHeight, SWP_NOACTIVATE);
  // ParentProc with id 1 can be installed once per parent window, so combo boxes on the same
  // parent share that slot. This works because any other open one was closed above, which removed
  // its subclass.
  if (m_hParent && !m_bSubclassed) m_bSubclassed = SetWindowSubclass(m_hParent, &ParentProc, 1, reinterpret_cast<DWORD_PTR>(this)) != FALSE;
  CopyStatesToTree();
  ShowWindow(hTree, SW_SHOW);
  g_pOpenCombo = this;
  // The combo box may lose the focus here; its OnKillFocus sees the tree as the new focus window
  // and leaves it open.
  SetFocus(hTree);
  // Kept for the WM_PAINT check in ParentProc, which closes the drop-down once the parent's
  // rectangle differs from this one.
  if (m_hParent) GetWindowRect(m_hParent, &m_rcParent);
}

void CCheckComboBox::CloseDropDown() {
  // Makes the call harmless for a combo box that is not open, so the handlers can call it without
  // asking first.
  if (g_pOpenCombo != this) return;
  // Cleared before the tree is hidden, because hiding it can move the focus and run OnKillFocus;
  // IsDropped is then already false and the close is not entered twice.
  g_pOpenCombo = nullptr;
  if (m_pDropTree && m_pDropTree->m_hWnd) ShowWindow(m_pDropTree->m_hWnd, SW_HIDE);
  if (m_bSubclassed && m_hParent) RemoveWindowSubclass(m_hParent, &ParentProc, 1);
  m_bSubclassed = false;
  UpdateText();
  // Sent synchronously, so the receiver has finished before this returns. It goes out on each
  // close, even when no check changed, and does not tell which combo box it was.
  if (g_hNotifyWnd && IsWindow(g_hNotifyWnd)) SendMessageA(g_hNotifyWnd, WM_CHECKCOMBO_CLOSED, 0, 0);
}

// Installed on the parent only while the drop-down is open. It watches for moves, clicks, commands
// and system keys that should close the tree, but swallows none of them.
LRESULT CALLBACK CCheckComboBox::ParentProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                            DWORD_PTR dwRef) {
  CCheckComboBox* self = reinterpret_cast<CCheckComboBox*>(dwRef);
  switch (msg) {
    case WM_SYSKEYDOWN:
    case WM_WINDOWPOSCHANGING:
    case WM_WINDOWPOSCHANGED:
    case WM_NCLBUTTONDOWN:
    case WM_SYSCOMMAND:
    case WM_LBUTTONDOWN:
      self->CloseDropDown();
      break;
    case WM_COMMAND: {
      // The combo's own command while the cursor is over it keeps the drop-down open.
      POINT pt;
      GetCursorPos(&pt);
      RECT rc;
      GetWindowRect(self->m_hWnd, &rc);
      if (!(reinterpret_cast<HWND>(lParam) == self->m_hWnd && PtInRect(&rc, pt))) self->CloseDropDown();
      break;
    }
    case WM_PAINT: {
      RECT rc;
      GetWindowRect(hWnd, &rc);
      if (!EqualRect(&rc, &self->m_rcParent)) self->CloseDropDown();
      break;
    }
    default:
      break;
  }
  // CloseDropDown may have removed this subclass a moment ago; the message still has to travel on
  // to the parent's own procedure.
  return DefSubclassProc(hWnd, msg, wParam, lParam);
}

LRESULT CCheckComboBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Keys reaching the combo while the drop-down is open go to the tree.
  if (IsDropped() && (msg == WM_KEYDOWN || msg == WM_CHAR || msg == WM_KEYUP) &&
      !(msg == WM_KEYDOWN && wParam == VK_F4)) {
    const LRESULT r = SendMessageA(m_pDropTree->m_hWnd, msg, wParam, lParam);
    // The tree's OnKeyDown has synced its own keys already; this call also picks up changes made
    // by WM_CHAR or WM_KEYUP.
    SyncFromTree();
    return r;
  }
  return ui::Window::WindowProc(msg, wParam, lParam);
}

LRESULT CCheckComboBox::OnLButtonDown(WPARAM, LPARAM) {
  if (!IsWindowEnabled(m_hWnd)) return 0;
  // The button's default handling is skipped for this message, so the focus has to be taken by
  // hand. With the tree open the focus stays put and the click just closes it.
  if (GetFocus() != m_hWnd && !IsDropped()) SetFocus(m_hWnd);
  ToggleDropDown();
  return 0;
}

LRESULT CCheckComboBox::OnKeyDown(WPARAM wParam, LPARAM lParam) {
  // Bit 29 of lParam is set while Alt is held. Alt with an arrow arrives as WM_SYSKEYDOWN, which
  // the message map also sends here.
  const bool alt = (lParam & (1 << 29)) != 0;
  if (wParam == VK_F4 || (alt && (wParam == VK_UP || wParam == VK_DOWN))) {
    ToggleDropDown();
    return 0;
  }
  return Default();
}

LRESULT CCheckComboBox::OnChar(WPARAM wParam, LPARAM) {
  // Reached while the tree is closed, since WindowProc diverts characters to an open tree; there a
  // space has no effect.
  if (wParam == VK_SPACE) return 0;
  return Default();
}

// Without these flags the dialog would use the arrow keys to move between its controls.
LRESULT CCheckComboBox::OnGetDlgCode(WPARAM, LPARAM) { return Default() | DLGC_WANTARROWS | DLGC_WANTCHARS; }

LRESULT CCheckComboBox::OnKillFocus(WPARAM wParam, LPARAM) {
  const LRESULT r = Default();
  HWND hNew = reinterpret_cast<HWND>(wParam);
  if (IsDropped() && hNew != TreeWindow()) CloseDropDown();
  InvalidateRect(m_hWnd, nullptr, FALSE);
  return r;
}

LRESULT CCheckComboBox::OnDestroy(WPARAM, LPARAM) {
  CloseDropDown();
  DestroyTree();
  return Default();
}

void CCheckComboBox::DestroyTree() {
  if (!m_pDropTree || !m_pDropTree->m_hWnd) return;
  // TVS_CHECKBOXES made the state image list; destroying the tree leaves it to its owner.
  HIMAGELIST hState = TreeView_GetImageList(m_pDropTree->m_hWnd, TVSIL_STATE);
  ::DestroyWindow(m_pDropTree->m_hWnd);
  if (hState) ImageList_Destroy(hState);
}

bool CCheckComboBox::OnReflect(UINT msg, WPARAM, LPARAM lParam, LRESULT* pResult) {
  // An owner-draw button sends WM_DRAWITEM to its parent; handed back here, it paints the face.
  // Other messages are declined.
  if (msg != WM_DRAWITEM) return false;
  Draw(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
  *pResult = TRUE;
  return true;
}

void CCheckComboBox::Draw(const DRAWITEMSTRUCT& dis) {
  HDC hdc = dis.hDC;
  RECT rc = dis.rcItem;
  const bool enabled = IsWindowEnabled(m_hWnd) != FALSE;
  // BF_ADJUST shrinks rc to the inside of the edge, and the areas below are cut from that. In a
  // control 100 pixels wide with a 2 pixel edge, rc runs from 2 to 98, the button from 82 to 98
  // and the text from 5 to 81.
  DrawEdge(hdc, &rc, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  FillRect(hdc, &rc, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));

  RECT button = rc;
  button.left = button.right - kButtonWidth;
  RECT text = rc;
  text.left += 3;
  text.right = button.left - 1;
  const std::string face = FaceText();
  const int oldMode = SetBkMode(hdc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(hdc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  HGDIOBJ oldFont = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
  DrawTextA(hdc, face.c_str(), -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  // The font belongs to the control, so it is deselected but not deleted.
  SelectObject(hdc, oldFont);
  SetTextColor(hdc, oldColor);
  SetBkMode(hdc, oldMode);
  if ((dis.itemState & ODS_FOCUS) && !IsDropped()) {
    RECT f = text;
    InflateRect(&f, 1, -1);
    DrawFocusRect(hdc, &f);
  }

  const bool pressed = IsDropped() || (dis.itemState & ODS_SELECTED);
  if (pressed) {
    FrameRect(hdc, &button, GetSysColorBrush(COLOR_BTNSHADOW));
    RECT inner = button;
    InflateRect(&inner, -1, -1);
    FillRect(hdc, &inner, GetSysColorBrush(COLOR_BTNFACE));
  } else {
    DrawFrameControl(hdc, &button, DFC_BUTTON, DFCS_BUTTONPUSH);
  }
  // The downward triangle, four lines.
  const int cx = (button.left + button.right) / 2 + (pressed ? 1 : 0);
  const int cy = (button.top + button.bottom) / 2 - 1 + (pressed ? 1 : 0);
  auto triangle = [&](COLORREF c, int dx, int dy) {
    HPEN pen = CreatePen(PS_SOLID, 1, c);
    HGDIOBJ old = SelectObject(hdc, pen);
    // LineTo leaves out its end point, so the rows are 7, 5, 3 and 1 pixels long, each starting
    // one pixel further right.
    for (int i = 0; i < 4; ++i) {
      MoveToEx(hdc, cx - 3 + i + dx, cy + i + dy, nullptr);
      LineTo(hdc, cx + 4 - i + dx, cy + i + dy);
    }
    // The pen has to leave the device context before DeleteObject can free it.
    SelectObject(hdc, old);
    DeleteObject(pen);
  };
  if (enabled) {
    triangle(RGB(0, 0, 0), 0, 0);
  } else {
    // The white copy, one pixel down and right, is drawn first so that the grey one covers it and
    // leaves a light rim, the engraved look of a disabled control.
    triangle(RGB(255, 255, 255), 1, 1);
    triangle(GetSysColor(COLOR_BTNSHADOW), 0, 0);
  }
}
