/*
 * Edits a SearchCondition for either POS or monitor records, with m_nMode deciding which half of
 * the controls is usable. OnInitDialog drops the flags of the other mode, fills the controls and
 * enables them to match; the click handlers then flip a flag and its dependent control together.
 * OnOK reads everything back, tests it, merges the two date-time pickers and remembers the find
 * text before closing. The background comes from the skin's bitmap or, failing that, a built-in
 * one.
 */
#include "dialogs/SearchConditionDlg.h"

#include "dialogs/DialogCommon.h"
#include "dialogs/DialogRules.h"
#include "core/ModulePaths.h"
#include "res/resource.h"
#include "skin/Skin.h"

// The default bitmap is loaded once per object and lives until the destructor, while the brush is
// made anew each time the dialog opens.
CSearchConditionDlg::CSearchConditionDlg(HWND hParent) : ui::Dialog(IDD_SEARCH_CONDITION, hParent) {
  GetLocalTime(&m_Condition.stStart);
  m_Condition.stStart.wMilliseconds = 0;
  m_bmpDefault = LoadBitmapA(ui::ResourceModule(), MAKEINTRESOURCEA(IDB_DEFAULT_BACK));
}

CSearchConditionDlg::~CSearchConditionDlg() {
  if (m_bmpDefault) DeleteObject(m_bmpDefault);
  if (m_bmpBack) DeleteObject(m_bmpBack);
  if (m_brBack) DeleteObject(m_brBack);
}

UI_BEGIN_MESSAGE_MAP(CSearchConditionDlg, ui::Dialog)
UI_COMMAND(CBN_SELENDOK, IDC_SC_DIRECTION, OnSelEndOkDirection)
UI_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
UI_MESSAGE(WM_CTLCOLORDLG, OnCtlColorDlg)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_BN_CLICKED(IDC_SC_START_TIME, OnStartTime)
UI_BN_CLICKED(IDC_SC_MOTION, OnMotion)
UI_BN_CLICKED(IDC_SC_ALARM, OnAlarm)
UI_BN_CLICKED(IDC_SC_USE_EVENT, OnPosEvent)
UI_BN_CLICKED(IDC_SC_USE_TEXT, OnFindText)
UI_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
UI_COMMAND(CBN_DROPDOWN, IDC_SC_FIND_TEXT, OnDropDownText)
UI_END_MESSAGE_MAP(ui::Dialog)

bool CSearchConditionDlg::UpdateData(bool bSave) {
  if (!m_hWnd) return false;
  // One table pairs each check box with its flag and serves both directions, so a new flag needs
  // only one entry here.
  struct Check { int id; bool* p; } checks[] = {
      {IDC_SC_START_TIME, &m_Condition.bStartTime}, {IDC_SC_USE_TEXT, &m_Condition.bFindText}, {IDC_SC_USE_EVENT, &m_Condition.bPosEvent},
      {IDC_SC_ALL_CAMERAS, &m_Condition.bAllCameras}, {IDC_SC_MOTION, &m_Condition.bMotion}, {IDC_SC_ALARM, &m_Condition.bAlarm}};
  if (bSave) {
    m_Condition.strText = GetItemText(IDC_SC_FIND_TEXT);
    // The combo index is itself the stored code, here and for the event; with nothing selected
    // CB_GETCURSEL gives -1.
    m_Condition.nDirection = static_cast<int>(SendMessageA(m_cbDirection, CB_GETCURSEL, 0, 0));
    for (const Check& c : checks) *c.p = dlg::IsChecked(m_hWnd, c.id);
    m_Condition.nEvent = static_cast<int>(SendMessageA(m_cbEvent, CB_GETCURSEL, 0, 0));
  } else {
    SetItemText(IDC_SC_FIND_TEXT, m_Condition.strText);
    SendMessageA(m_cbDirection, CB_SETCURSEL, m_Condition.nDirection, 0);
    for (const Check& c : checks) dlg::SetChecked(m_hWnd, c.id, *c.p);
    SendMessageA(m_cbEvent, CB_SETCURSEL, m_Condition.nEvent, 0);
  }
  return true;
}

// Can run again when the dialog is reopened, so the old bitmap and brush are deleted before they
// are replaced. With no skin path, or a file that fails to load, m_bBackLoaded stays false and
// OnEraseBkgnd uses the default bitmap.
void CSearchConditionDlg::LoadBackground() {
  const ts::SkinTable& skin = ts::GetSkinTable();
  m_bBackLoaded = false;
  if (m_bmpBack) DeleteObject(m_bmpBack);
  m_bmpBack = nullptr;
  if (!skin.strSearchSetSkin.empty()) {
    m_bmpBack = static_cast<HBITMAP>(
        LoadImageA(nullptr, skin.strSearchSetSkin.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    m_bBackLoaded = m_bmpBack != nullptr;
  }
  m_crBack = skin.crTextBK;
  if (m_brBack) DeleteObject(m_brBack);
  m_brBack = CreateSolidBrush(m_crBack);
}

BOOL CSearchConditionDlg::OnInitDialog() {
  m_cbFindText = Item(IDC_SC_FIND_TEXT);
  m_chkMotion = Item(IDC_SC_MOTION);
  m_chkAlarm = Item(IDC_SC_ALARM);
  m_chkAllCameras = Item(IDC_SC_ALL_CAMERAS);
  m_chkPosEvent = Item(IDC_SC_USE_EVENT);
  m_chkFindText = Item(IDC_SC_USE_TEXT);
  m_cbEvent = Item(IDC_SC_EVENT);
  m_listMotion = Item(IDC_SC_MOTION_LIST);
  m_treeAlarm = Item(IDC_SC_ALARM_TREE);
  m_cbDirection = Item(IDC_SC_DIRECTION);
  m_dtTime = Item(IDC_SC_TIME);
  m_dtDate = Item(IDC_SC_DATE);

  SendMessageA(m_cbFindText, CB_LIMITTEXT, 255, 0);
  // Runs before the favourite and recent texts are copied into the combo further down.
  LoadSearchWords();
  // A condition kept from the other mode may still have flags set whose check boxes are disabled
  // below; the user could not clear them, so they are dropped here.
  if (m_nMode == 0) {
    m_Condition.bMotion = m_Condition.bAlarm = false;
  } else {
    m_Condition.bFindText = m_Condition.bPosEvent = m_Condition.bAllCameras = false;
  }
  UpdateData(false);
  LoadBackground();

  SendMessageA(m_dtTime, DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("HH:mm:ss"));
  // Both pickers receive the full start time; one shows its date, the other its time of day.
  SendMessageA(m_dtDate, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_Condition.stStart));
  SendMessageA(m_dtTime, DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&m_Condition.stStart));

  // CB_INSERTSTRING places items by index even in a sorted combo, so 0 stays forward and 1
  // backward. The selection is set again because UpdateData ran before these items were added.
  SendMessageA(m_cbDirection, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(ui::LoadResString(IDS_FORWARD).c_str()));
  SendMessageA(m_cbDirection, CB_INSERTSTRING, 1, reinterpret_cast<LPARAM>(ui::LoadResString(IDS_BACKWARD).c_str()));
  SendMessageA(m_cbDirection, CB_SETCURSEL, m_Condition.nDirection, 0);

  EnableWindow(m_dtDate, m_Condition.bStartTime);
  EnableWindow(m_dtTime, m_Condition.bStartTime);

  // CB_RESETCONTENT empties the edit field as well as the list, so the text UpdateData put there
  // has to be restored after filling.
  SendMessageA(m_cbFindText, CB_RESETCONTENT, 0, 0);
  for (const StringArray* list : {m_psaFavoriteTexts, m_psaRecentTexts})
    for (const std::string& t : *list) SendMessageA(m_cbFindText, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t.c_str()));
  if (m_Condition.strText.empty() &&
      SendMessageA(m_cbFindText, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                   reinterpret_cast<LPARAM>(m_Condition.strText.c_str())) == CB_ERR) {
    SendMessageA(m_cbFindText, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  } else {
    SetWindowTextA(m_cbFindText, m_Condition.strText.c_str());
  }

  // The order must match nEvent: 0 start, 1 stop, 2 void.
  for (UINT id : {IDS_TRAN_START, IDS_TRAN_STOP, IDS_TRAN_VOID})
    SendMessageA(m_cbEvent, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ui::LoadResString(id).c_str()));
  SendMessageA(m_cbEvent, CB_SETCURSEL, m_Condition.nEvent, 0);

  // A dependent control needs both the right mode and its own flag: in mode 0 with bFindText off,
  // the text check box is usable but the combo is not.
  const bool pos = m_nMode == 0;
  EnableWindow(m_chkFindText, pos);
  EnableWindow(m_chkPosEvent, pos);
  EnableWindow(m_chkAllCameras, pos);
  EnableWindow(m_cbFindText, pos && m_Condition.bFindText);
  EnableWindow(m_cbEvent, pos && m_Condition.bPosEvent);
  EnableWindow(m_listMotion, !pos && m_Condition.bMotion);
  EnableWindow(m_treeAlarm, !pos && m_Condition.bAlarm);
  EnableWindow(m_chkAlarm, !pos);
  EnableWindow(m_chkMotion, !pos);
  return TRUE;
}

// A rejected condition shows its message and leaves the dialog open with the entries as they are.
void CSearchConditionDlg::OnOK() {
  UpdateData(true);
  const dlg::ConditionCheck check = dlg::CheckCondition(m_Condition, m_nMode);
  if (check != dlg::ConditionCheck::Ok) {
    const UINT text = check == dlg::ConditionCheck::NoCondition ? IDS_NO_CONDITION : IDS_NO_TEXT_ITEM;
    ui::ModalScope modal(this);
    ShowErrorBox(m_hWnd, ui::LoadResString(text).c_str(), ui::LoadResString(IDS_SEARCH_DIALOG).c_str(),
                 MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  // The date fields come from one picker and the time fields from the other: the 5th in the first
  // and 14:30:00 in the second give the 5th at 14:30:00. The day of the week is set to 0 and not
  // computed, so it must not be relied on. Without a start time, stStart keeps its earlier value.
  if (m_Condition.bStartTime) {
    SYSTEMTIME date{}, time{};
    SendMessageA(m_dtDate, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&date));
    SendMessageA(m_dtTime, DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&time));
    m_Condition.stStart.wYear = date.wYear;
    m_Condition.stStart.wMonth = date.wMonth;
    m_Condition.stStart.wDay = date.wDay;
    m_Condition.stStart.wHour = time.wHour;
    m_Condition.stStart.wMinute = time.wMinute;
    m_Condition.stStart.wSecond = time.wSecond;
    m_Condition.stStart.wDayOfWeek = 0;
    m_Condition.stStart.wMilliseconds = 0;
  }
  // Changes the list behind m_psaRecentTexts directly, by default the shared global one, and only
  // when the text is part of the search.
  if (m_Condition.bFindText) dlg::RememberText(m_psaRecentTexts, *m_psaFavoriteTexts, m_Condition.strText);
  EndDialog(IDOK);
}

// The click handlers write straight into m_Condition, so after a cancel it may already differ from
// what was passed in; use it only after IDOK.
void CSearchConditionDlg::OnCancel() { EndDialog(IDCANCEL); }

// OnOK reads the combo again through UpdateData, so the accepted direction comes from there.
void CSearchConditionDlg::OnSelEndOkDirection() {
  m_Condition.nDirection = static_cast<int>(SendMessageA(m_cbDirection, CB_GETCURSEL, 0, 0));
}

// Flips the flag without asking the check box; the two agree because UpdateData(false) set them
// equal when the dialog opened.
void CSearchConditionDlg::OnStartTime() {
  m_Condition.bStartTime = !m_Condition.bStartTime;
  EnableWindow(m_dtDate, m_Condition.bStartTime);
  EnableWindow(m_dtTime, m_Condition.bStartTime);
}

// No mode test is needed: the motion and alarm boxes are disabled for POS records, so they cannot
// be clicked there.
void CSearchConditionDlg::OnMotion() {
  m_Condition.bMotion = !m_Condition.bMotion;
  EnableWindow(m_listMotion, m_Condition.bMotion);
}

void CSearchConditionDlg::OnAlarm() {
  m_Condition.bAlarm = !m_Condition.bAlarm;
  EnableWindow(m_treeAlarm, m_Condition.bAlarm);
}

void CSearchConditionDlg::OnPosEvent() {
  m_Condition.bPosEvent = !m_Condition.bPosEvent;
  EnableWindow(m_cbEvent, m_Condition.bPosEvent);
}

// Disabling the combo keeps its text, which UpdateData still stores in strText; only the flag
// decides whether it counts.
void CSearchConditionDlg::OnFindText() {
  m_Condition.bFindText = !m_Condition.bFindText;
  EnableWindow(m_cbFindText, m_Condition.bFindText);
}

// CBN_DROPDOWN comes just before the list appears, so the new width already applies to this
// opening.
void CSearchConditionDlg::OnDropDownText() { dlg::WidenDropDown(m_cbFindText); }

LRESULT CSearchConditionDlg::OnCtlColorStatic(WPARAM wParam, LPARAM) {
  SetBkColor(reinterpret_cast<HDC>(wParam), m_crBack);
  return reinterpret_cast<LRESULT>(m_brBack);
}

LRESULT CSearchConditionDlg::OnCtlColorDlg(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_brBack); }

// A skin image is copied unscaled from the top left corner, while the default is stretched to the
// client area: 100 by 50 in a 400 by 300 window grows 4 times across and 6 times down. Returning
// TRUE stops further erasing, which would paint over the picture.
LRESULT CSearchConditionDlg::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  HDC hdc = reinterpret_cast<HDC>(wParam);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  HBITMAP bmp = m_bBackLoaded ? m_bmpBack : m_bmpDefault;
  if (!bmp) return Default();
  HDC mem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(mem, bmp);
  if (m_bBackLoaded) {
    BitBlt(hdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
  } else {
    BITMAP bm{};
    GetObjectA(bmp, sizeof(bm), &bm);
    StretchBlt(hdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  }
  // The bitmap must leave the memory DC before the DC goes, since it is used again for the next
  // paint and deleted later.
  SelectObject(mem, old);
  DeleteDC(mem);
  return TRUE;
}

// Frees only the brush; the bitmaps stay until the destructor or, for the skin's, the next
// LoadBackground.
LRESULT CSearchConditionDlg::OnDestroy(WPARAM, LPARAM) {
  if (m_brBack) DeleteObject(m_brBack);
  m_brBack = nullptr;
  return Default();
}
