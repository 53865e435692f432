/*
 * Edits the begin and end margins of a display period through check boxes, radio buttons and two
 * seconds fields with spins. UpdateData moves values between the members and the controls and
 * validates them on reading; typing, spin steps and OK all pass through it. m_bWriting marks the
 * dialog's own writes so that the change handlers ignore them. One background brush, made in
 * OnInitDialog and freed in OnDestroy, colours the dialog and its static controls.
 */
#include "dialogs/DisplayTimeDlg.h"

#include <cstdio>

#include "dialogs/DialogCommon.h"
#include "dialogs/DialogRules.h"
#include "res/resource.h"

namespace {
const COLORREF kBackColor = 0xD2F0F0;  // red 240, green 240, blue 210
// The same limits check the typed numbers and bound the spins, so both ways of entry accept the
// same range.
const int kBeginLo = 1, kBeginHi = 60, kEndLo = 2, kEndHi = 60;
}  // namespace

CDisplayTimeDlg::CDisplayTimeDlg(HWND hParent) : ui::Dialog(IDD_DISPLAY_TIME, hParent) {}

// OnDestroy has normally freed the brush and cleared the handle, which makes this a no-op.
CDisplayTimeDlg::~CDisplayTimeDlg() {
  if (m_brBack) DeleteObject(m_brBack);
}

UI_BEGIN_MESSAGE_MAP(CDisplayTimeDlg, ui::Dialog)
UI_BN_CLICKED(IDC_DT_BEGIN_TIME, OnBeginTime)
UI_BN_CLICKED(IDC_DT_END_TIME, OnEndTime)
UI_NOTIFY(UDN_DELTAPOS, IDC_DT_BEGIN_SPIN, OnBeginSpin)
UI_NOTIFY(UDN_DELTAPOS, IDC_DT_END_SPIN, OnEndSpin)
UI_COMMAND(EN_CHANGE, IDC_DT_BEGIN_SECONDS, OnChangeBeginSeconds)
UI_COMMAND(EN_CHANGE, IDC_DT_END_SECONDS, OnChangeEndSeconds)
UI_MESSAGE(WM_CTLCOLORDLG, OnCtlColor)
UI_MESSAGE(WM_CTLCOLORBTN, OnCtlColor)
UI_MESSAGE(WM_CTLCOLORSCROLLBAR, OnCtlColor)
UI_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
UI_MESSAGE(WM_CTLCOLOREDIT, OnCtlColorEdit)
UI_MESSAGE(WM_CTLCOLORLISTBOX, OnCtlColorEdit)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_END_MESSAGE_MAP(ui::Dialog)

bool CDisplayTimeDlg::ReadSeconds(int id, unsigned lo, unsigned hi, UINT* pnValue) {
  unsigned v = 0;
  // The target is written only on success, so a refused field leaves the member at its last
  // accepted number. With limits 1 to 60, "75" is OutOfRange and the box names 1 and 60.
  const dlg::UIntField r = dlg::ParseUIntField(GetItemText(id), lo, hi, &v);
  if (r == dlg::UIntField::Ok) {
    *pnValue = v;
    return true;
  }
  std::string text;
  if (r == dlg::UIntField::NotNumber) {
    text = ui::LoadResString(IDS_ENTER_UINT);
  } else {
    char sz[128];
    snprintf(sz, sizeof(sz), ui::LoadResString(IDS_ENTER_UINT_RANGE).c_str(), lo, hi);
    text = sz;
  }
  // The dialog can be destroyed while the box is open, so Alive() is checked before its window is
  // used again.
  ui::ModalScope modal(this);
  dlg::WarnBox(m_hWnd, text);
  if (!modal.Alive()) return false;
  // Posted: the focus moves once the owner is active again after the box.
  if (HWND h = Item(id)) PostMessageA(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(h), TRUE);
  return false;
}

bool CDisplayTimeDlg::UpdateData(bool bSaveAndValidate) {
  if (!m_hWnd) return false;
  if (!bSaveAndValidate) {
    // SetDlgItemInt raises EN_CHANGE before it returns. Without the flag, writing the begin field
    // would read back an end field that is not filled yet.
    m_bWriting = true;
    dlg::SetChecked(m_hWnd, IDC_DT_BEGIN_TIME, m_bBeginTime != FALSE);
    dlg::SetChecked(m_hWnd, IDC_DT_END_TIME, m_bEndTime != FALSE);
    SetDlgItemInt(m_hWnd, IDC_DT_BEGIN_SECONDS, m_nBeginSeconds, FALSE);
    SetDlgItemInt(m_hWnd, IDC_DT_END_SECONDS, m_nEndSeconds, FALSE);
    // A mode other than 0 or 1 passes id 0, which clears both buttons; reading them back then
    // gives -1.
    CheckRadioButton(m_hWnd, IDC_DT_EARLY, IDC_DT_DELAY,
                     m_nBeginMode == 0 ? IDC_DT_EARLY : m_nBeginMode == 1 ? IDC_DT_DELAY : 0);
    m_bWriting = false;
    return true;
  }
  m_bBeginTime = dlg::IsChecked(m_hWnd, IDC_DT_BEGIN_TIME);
  m_bEndTime = dlg::IsChecked(m_hWnd, IDC_DT_END_TIME);
  // Reading stops at the first refused field; the two check box flags, and possibly the begin
  // seconds, are stored by then.
  if (!ReadSeconds(IDC_DT_BEGIN_SECONDS, kBeginLo, kBeginHi, &m_nBeginSeconds)) return false;
  if (!ReadSeconds(IDC_DT_END_SECONDS, kEndLo, kEndHi, &m_nEndSeconds)) return false;
  m_nBeginMode = dlg::IsChecked(m_hWnd, IDC_DT_EARLY) ? 0 : dlg::IsChecked(m_hWnd, IDC_DT_DELAY) ? 1 : -1;
  return true;
}

BOOL CDisplayTimeDlg::OnInitDialog() {
  m_spinBegin = Item(IDC_DT_BEGIN_SPIN);
  m_spinEnd = Item(IDC_DT_END_SPIN);
  UpdateData(false);
  if (m_brBack) DeleteObject(m_brBack);
  m_brBack = CreateSolidBrush(kBackColor);
  // The ranges go in before the positions because an up-down control limits a position to its
  // current range.
  SendMessageA(m_spinBegin, UDM_SETRANGE32, kBeginLo, kBeginHi);
  SendMessageA(m_spinEnd, UDM_SETRANGE32, kEndLo, kEndHi);
  SendMessageA(m_spinBegin, UDM_SETPOS32, 0, static_cast<LPARAM>(m_nBeginSeconds));
  SendMessageA(m_spinEnd, UDM_SETPOS32, 0, static_cast<LPARAM>(m_nEndSeconds));
  EnableEndGroup(m_bEndTime != FALSE);
  EnableBeginGroup(m_bBeginTime != FALSE);
  return TRUE;
}

void CDisplayTimeDlg::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(IDOK);
}

void CDisplayTimeDlg::EnableBeginGroup(bool bEnable) {
  for (int id : {IDC_DT_EARLY, IDC_DT_DELAY, IDC_DT_BEGIN_SECONDS, IDC_DT_BEGIN_SEC_TEXT, IDC_DT_BEGIN_SPIN})
    EnableItem(id, bEnable);
}

void CDisplayTimeDlg::EnableEndGroup(bool bEnable) {
  for (int id : {IDC_DT_CONTINUED, IDC_DT_END_SEC_TEXT, IDC_DT_END_SECONDS, IDC_DT_END_SPIN})
    EnableItem(id, bEnable);
}

void CDisplayTimeDlg::OnBeginTime() {
  m_bBeginTime = !m_bBeginTime;
  EnableBeginGroup(m_bBeginTime != FALSE);
}

void CDisplayTimeDlg::OnEndTime() {
  m_bEndTime = !m_bEndTime;
  EnableEndGroup(m_bEndTime != FALSE);
}

// UDN_DELTAPOS arrives before the spin moves, so the new value is computed here from iPos and
// iDelta: 60 plus 1 stays 60. The controls are read first so that writing everything back keeps
// what was typed elsewhere. Returning 0 lets the spin make its own move.
LRESULT CDisplayTimeDlg::Spin(NMHDR* pNMHDR, UINT* pnValue, int lo, int hi) {
  const NMUPDOWN* ud = reinterpret_cast<const NMUPDOWN*>(pNMHDR);
  UpdateData(true);
  *pnValue = static_cast<UINT>(dlg::SpinValue(ud->iPos, ud->iDelta, lo, hi));
  UpdateData(false);
  return 0;
}

LRESULT CDisplayTimeDlg::OnBeginSpin(NMHDR* pNMHDR) { return Spin(pNMHDR, &m_nBeginSeconds, kBeginLo, kBeginHi); }
LRESULT CDisplayTimeDlg::OnEndSpin(NMHDR* pNMHDR) { return Spin(pNMHDR, &m_nEndSeconds, kEndLo, kEndHi); }

// Every change of a field reads all fields; a valid number also becomes the position of
// its spin, so that the next step starts from the number shown.
void CDisplayTimeDlg::OnChangeBeginSeconds() {
  // Skips the notices caused by UpdateData(false). Typing "75" first stores 7 and moves the spin
  // there; the second digit is refused and both stay at 7.
  if (m_bWriting) return;
  if (UpdateData(true)) SendMessageA(m_spinBegin, UDM_SETPOS32, 0, static_cast<LPARAM>(m_nBeginSeconds));
}

void CDisplayTimeDlg::OnChangeEndSeconds() {
  if (m_bWriting) return;
  if (UpdateData(true)) SendMessageA(m_spinEnd, UDM_SETPOS32, 0, static_cast<LPARAM>(m_nEndSeconds));
}

LRESULT CDisplayTimeDlg::OnCtlColor(WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(m_brBack); }

// Check boxes, radio buttons and disabled edit fields ask for their colours here too. The text
// background must be set as well as the brush, or the characters stand on a different colour.
LRESULT CDisplayTimeDlg::OnCtlColorStatic(WPARAM wParam, LPARAM) {
  SetBkColor(reinterpret_cast<HDC>(wParam), kBackColor);
  return reinterpret_cast<LRESULT>(m_brBack);
}

LRESULT CDisplayTimeDlg::OnCtlColorEdit(WPARAM, LPARAM) { return Default(); }

// Clearing the handle keeps the destructor and a later OnInitDialog from deleting the brush twice.
LRESULT CDisplayTimeDlg::OnDestroy(WPARAM, LPARAM) {
  if (m_brBack) DeleteObject(m_brBack);
  m_brBack = nullptr;
  return Default();
}
