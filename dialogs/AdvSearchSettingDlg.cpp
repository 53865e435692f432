/*
 * Runs the preferences dialog: view size, the advanced search switch and a list of favourite texts
 * that are edited in place. CEditListBox lays a CInPlaceEdit over an item, and the edit reports
 * Enter, Escape or loss of focus back to it with WM_INPLACE_END. An accepted change is written
 * into the list at once and posted to the dialog, which undoes it if it duplicates another text
 * and opens the edit again. Settings reach the INI file only in OnOK, after a running edit has
 * been ended and the list checked for duplicates.
 */
#include "dialogs/AdvSearchSettingDlg.h"

#include "dialogs/DialogCommon.h"
#include "dialogs/DialogRules.h"
#include "res/resource.h"
#include "core/Config.h"

// ---- CInPlaceEdit -----------------------------------------------------------------------

LRESULT CInPlaceEdit::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND hList = GetParent(m_hWnd);
  switch (msg) {
    case WM_GETDLGCODE:
      // Without this the dialog manager would take Enter and Escape as OK and Cancel of the whole
      // dialog.
      return DLGC_WANTALLKEYS | Default();
    case WM_KEYDOWN:
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
        // The list destroys this edit during the call, so nothing of it may be used afterwards.
        SendMessageA(hList, WM_INPLACE_END, wParam == VK_RETURN ? 1 : 0, 0);
        return 0;
      }
      break;
    case WM_CHAR:
      // The key press was already handled in WM_KEYDOWN; a single-line edit would beep at the
      // character.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
      break;
    case WM_KILLFOCUS: {
      // The control finishes its own focus handling first, because the message to the list
      // destroys it.
      LRESULT r = Default();
      SendMessageA(hList, WM_INPLACE_END, 1, 0);
      return r;
    }
  }
  return ui::Window::WindowProc(msg, wParam, lParam);
}

// ---- CEditListBox -----------------------------------------------------------------------

int CEditListBox::Count() const { return static_cast<int>(SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
int CEditListBox::Selected() const { return static_cast<int>(SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }

std::string CEditListBox::Text(int nItem) const {
  LRESULT n = SendMessageA(m_hWnd, LB_GETTEXTLEN, nItem, 0);
  if (n == LB_ERR) return std::string();
  // LB_GETTEXTLEN does not count the terminator that LB_GETTEXT writes, hence one character more,
  // cut off again below.
  std::string s(static_cast<size_t>(n) + 1, '\0');
  SendMessageA(m_hWnd, LB_GETTEXT, nItem, reinterpret_cast<LPARAM>(&s[0]));
  s.resize(static_cast<size_t>(n));
  return s;
}

std::vector<std::string> CEditListBox::Texts() const {
  std::vector<std::string> texts;
  for (int i = 0, n = Count(); i < n; ++i) texts.push_back(Text(i));
  return texts;
}

void CEditListBox::Replace(int nItem, const std::string& text) {
  // A list box has no message to change an item's text, so the item is deleted and inserted at the
  // same index; the deletion drops the selection, which is then set again.
  SendMessageA(m_hWnd, LB_DELETESTRING, nItem, 0);
  SendMessageA(m_hWnd, LB_INSERTSTRING, nItem, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(m_hWnd, LB_SETCURSEL, nItem, 0);
}

bool CEditListBox::StartEdit(int nItem) {
  if (!m_bEditEnabled || !m_hWnd) return false;
  if (nItem < 0) nItem = Selected();
  if (nItem < 0 || nItem >= Count()) return false;
  // A running edit is accepted first. That replaces an item without changing the count, so nItem,
  // checked above, still holds.
  EndEdit(true);
  RECT rc{};
  SendMessageA(m_hWnd, LB_GETITEMRECT, nItem, reinterpret_cast<LPARAM>(&rc));
  rc.top -= 2;
  rc.bottom += 2;
  HWND hEdit = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                               rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_hWnd, nullptr,
                               ui::ResourceModule(), nullptr);
  if (!hEdit) return false;
  m_nEditItem = nItem;
  SendMessageA(hEdit, WM_SETFONT, SendMessageA(m_hWnd, WM_GETFONT, 0, 0), FALSE);
  // Limits typing to 255 characters, which fits the 259 that ReadIniText can return.
  SendMessageA(hEdit, EM_LIMITTEXT, 255, 0);
  SetWindowTextA(hEdit, Text(nItem).c_str());
  SendMessageA(hEdit, EM_SETSEL, 0, -1);
  m_edit.Attach(hEdit);
  SetFocus(hEdit);
  return true;
}

void CEditListBox::EndEdit(bool bAccept) {
  // With no edit running this does nothing, so callers may end an edit without asking first.
  if (m_nEditItem < 0) return;
  const int item = m_nEditItem;
  m_nEditItem = -1;  // before the edit goes: its loss of focus ends nothing more
  std::string typed;
  if (HWND h = m_edit.m_hWnd) {
    int n = GetWindowTextLengthA(h);
    typed.assign(static_cast<size_t>(n) + 1, '\0');
    GetWindowTextA(h, &typed[0], n + 1);
    typed.resize(static_cast<size_t>(n));
    DestroyWindow(h);
  }
  const std::string before = Text(item);
  // Past this point the text has changed; a discarded edit leaves the item and the parent alone.
  if (!bAccept || !dlg::EditReplacesItem(before, typed)) return;
  Replace(item, typed);
  m_nLastEdited = item;
  m_strBeforeEdit = before;
  if (GetWindowLongA(m_hWnd, GWL_STYLE) & LBS_NOTIFY) {
    // The posted message carries a pointer to this entry, which therefore stays in m_accepted
    // until the parent hands it to ReleaseAccepted.
    m_accepted.push_back(AcceptedEdit{before, typed});
    PostMessageA(GetParent(m_hWnd), WM_EDITLIST_ACCEPTED, item, reinterpret_cast<LPARAM>(&m_accepted.back()));
  }
}

void CEditListBox::ReleaseAccepted(const AcceptedEdit* p) {
  // Posted messages arrive in the order of the edits, so the entry to release is the front one;
  // another pointer, or null, removes nothing.
  if (!m_accepted.empty() && &m_accepted.front() == p) m_accepted.pop_front();
}

LRESULT CEditListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INPLACE_END:
      EndEdit(wParam != 0);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_INSERT) {
        StartEdit();
        return 0;
      }
      break;
    case WM_LBUTTONDBLCLK: {
      const int before = Selected();
      LRESULT r = Default();
      const LRESULT hit = SendMessageA(m_hWnd, LB_ITEMFROMPOINT, 0, lParam);
      const int item = static_cast<int>(LOWORD(hit));
      // LB_ITEMFROMPOINT returns the nearest item even for a point outside the client area and
      // marks that in the high word. Editing starts only if the item hit was selected both before
      // and after the default handling.
      if (!HIWORD(hit) && item == before && item == Selected()) StartEdit(item);
      return r;
    }
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_SIZE:
      // The edit was placed over the item's rectangle once and would not follow the items when
      // they move.
      EndEdit(true);
      break;
    case WM_MOUSEWHEEL:
      // The wheel is swallowed while editing, so the list cannot scroll beneath the edit.
      if (IsEditing()) return 0;
      break;
    case WM_DESTROY:
      // Discarded, so that no acceptance is posted while the window is going away.
      EndEdit(false);
      break;
  }
  return ui::Window::WindowProc(msg, wParam, lParam);
}

// ---- CAdvSearchSettingDlg -----------------------------------------------------------------

CAdvSearchSettingDlg::CAdvSearchSettingDlg(HWND hParent)
    : ui::Dialog(IDD_PREFERENCES, hParent),
      m_strIniFile(ts::ConfigFilePath(ts::kTillscopeIni, ts::Placement::WindowsFolder)) {}

UI_BEGIN_MESSAGE_MAP(CAdvSearchSettingDlg, ui::Dialog)
UI_BN_CLICKED(IDC_PF_ADD, OnAdd)
UI_BN_CLICKED(IDC_PF_DELETE, OnDelete)
UI_BN_CLICKED(IDC_PF_MODIFY, OnModify)
UI_MESSAGE(WM_EDITLIST_ACCEPTED, OnEditAccepted)
UI_MESSAGE(WM_EDIT_AGAIN, OnEditAgain)
UI_END_MESSAGE_MAP(ui::Dialog)

void CAdvSearchSettingDlg::UpdateCounter(int nCount) { SetItemText(IDC_PF_COUNTER, dlg::FavoriteCounter(nCount)); }

BOOL CAdvSearchSettingDlg::OnInitDialog() {
  m_strIniFile = ts::ConfigFilePath(ts::kTillscopeIni, ts::Placement::WindowsFolder);
  HWND hCombo = Item(IDC_PF_VIEW_SIZE);
  // Added in the order of the "ViewSize" values, so the combo index is the value itself, here and
  // in OnOK.
  for (UINT id : {IDS_VIEW_320, IDS_VIEW_640})
    SendMessageA(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ui::LoadResString(id).c_str()));
  SendMessageA(hCombo, CB_SETCURSEL, ts::ReadViewSize(), 0);
  dlg::SetChecked(m_hWnd, IDC_PF_SHOW_ADV, ts::ReadShowAdvSearch());

  m_listFavorites.Attach(Item(IDC_PF_FAVORITES));
  // The first count shown is the stored number held within 0..kFavoriteLimit; later updates count
  // the list.
  int n = ts::ReadIniInt(m_strIniFile, "DefaultSetting", "nFavoriteText", 0);
  if (n < 0) n = 0;
  if (n > dlg::kFavoriteLimit) n = dlg::kFavoriteLimit;
  for (const std::string& t : ts::ReadFavoriteTexts())
    SendMessageA(m_listFavorites.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  m_listFavorites.m_bEditEnabled = true;
  UpdateCounter(n);
  return TRUE;
}

void CAdvSearchSettingDlg::OnAdd() {
  if (m_listFavorites.Count() >= dlg::kFavoriteLimit) return;
  // Ended before the texts are collected, so that MakeNewText sees what was just typed.
  m_listFavorites.EndEdit(true);
  const std::string text = dlg::MakeNewText(m_listFavorites.Texts(), ui::LoadResString(IDS_NEW_SEARCH_TEXT));
  const int item = static_cast<int>(
      SendMessageA(m_listFavorites.m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
  SendMessageA(m_listFavorites.m_hWnd, LB_SETCURSEL, item, 0);
  m_listFavorites.StartEdit(item);
  UpdateCounter(m_listFavorites.Count());
}

void CAdvSearchSettingDlg::OnDelete() {
  // The acceptance posted by this call arrives only after the deletion, which is why
  // OnEditAccepted compares the item's text.
  m_listFavorites.EndEdit(true);
  const int sel = m_listFavorites.Selected();
  if (sel >= 0) {
    SendMessageA(m_listFavorites.m_hWnd, LB_DELETESTRING, sel, 0);
    // Deleting leaves no selection; the first item is taken so that the buttons still have one to
    // work on.
    if (m_listFavorites.Count() > 0) SendMessageA(m_listFavorites.m_hWnd, LB_SETCURSEL, 0, 0);
  }
  UpdateCounter(m_listFavorites.Count());
}

void CAdvSearchSettingDlg::OnModify() {
  m_listFavorites.EndEdit(true);
  m_listFavorites.StartEdit();
}

LRESULT CAdvSearchSettingDlg::OnEditAccepted(WPARAM wParam, LPARAM lParam) {
  const AcceptedEdit* pEdit = reinterpret_cast<const AcceptedEdit*>(lParam);
  // Copied before ReleaseAccepted, which removes the entry behind the pointer.
  const AcceptedEdit edit = pEdit ? *pEdit : AcceptedEdit{};
  m_listFavorites.ReleaseAccepted(pEdit);
  const int item = static_cast<int>(wParam);
  const std::vector<std::string> texts = m_listFavorites.Texts();
  // The item still holds the accepted text (a Delete in between may have moved items).
  if (pEdit && item >= 0 && item < static_cast<int>(texts.size()) && texts[item] == edit.strAfter &&
      dlg::FindNoCase(texts, texts[item], item) >= 0) {
    // Put back before the box opens, so the list holds no duplicate while messages run: "Card"
    // retyped as "cash" beside "Cash" is "Card" again.
    m_listFavorites.Replace(item, edit.strBefore);
    ui::ModalScope modal(this);
    dlg::WarnBox(m_hWnd, ui::LoadResString(IDS_SAME_SEARCH_TEXT));
    // The dialog can be gone once the box closes; then no member may be touched.
    if (!modal.Alive()) return 0;
    // Posted: editing starts again once the dialog is active after the box, so that the
    // focus coming back cannot end the new edit at once.
    PostMessageA(m_hWnd, WM_EDIT_AGAIN, item, 0);
  }
  UpdateCounter(m_listFavorites.Count());
  return 0;
}

LRESULT CAdvSearchSettingDlg::OnEditAgain(WPARAM wParam, LPARAM) {
  SetFocus(m_listFavorites.m_hWnd);
  m_listFavorites.StartEdit(static_cast<int>(wParam));
  return 0;
}

void CAdvSearchSettingDlg::OnOK() {
  m_listFavorites.EndEdit(true);
  const std::vector<std::string> texts = m_listFavorites.Texts();
  // Nothing is written and the dialog stays open. If the edit ended above made the duplicate, its
  // posted message then brings the warning and restores the old text.
  if (dlg::HasDuplicateNoCase(texts)) return;
  ts::WriteViewSize(static_cast<int>(SendMessageA(Item(IDC_PF_VIEW_SIZE), CB_GETCURSEL, 0, 0)));
  ts::WriteShowAdvSearch(dlg::IsChecked(m_hWnd, IDC_PF_SHOW_ADV));
  ts::WriteFavoriteTexts(texts);
  EndDialog(IDOK);
}
