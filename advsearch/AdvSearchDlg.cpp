#include "advsearch/AdvSearchDlg.h"

#include <windowsx.h>

#include <cstdio>

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchRules.h"
#include "core/CsLock.h"
#include "dialogs/AdvSearchSettingDlg.h"
#include "dialogs/DialogCommon.h"
#include "dialogs/SearchWords.h"
#include "core/HostTypes.h"
#include "module/Globals.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "core/Config.h"
#include "skin/Skin.h"
#include "skin/SkinDraw.h"
#include "skin/SkinMenu.h"
#include "core/TimeOps.h"

namespace {

// Posted by the worker when the first chunk of a search arrived: the list shows it at once.
const UINT WM_ADV_FIRSTROWS = WM_APP + 0x60;
const UINT ID_MENU_LOADUI = 1;
// How long the window's destruction waits for its worker to end.
const DWORD kWorkerEndWaitMs = 1000;

// The condition controls that a search disables and the Result tab hides.
const int kConditionControls[] = {IDC_AS_START_DATE, IDC_AS_START_TIME, IDC_AS_END_DATE, IDC_AS_END_TIME,
                                  IDC_AS_FROMTO,     IDC_AS_TEXT,       IDC_AS_TEXT_CHECK, IDC_AS_EVENT_CHECK,
                                  IDC_AS_EVENT,      IDC_AS_TEXT_FRAME, IDC_AS_EVENT_FRAME, IDC_AS_FINDTEXT_LABEL,
                                  IDC_AS_POSEVENT_LABEL, IDC_AS_SEARCH, IDC_AS_STOP, IDC_AS_POS};
// The easy panel: playback, size, switch and Replex (Pause is not touched).
const int kEasyPanel[] = {IDC_AS_PRE1, IDC_AS_PRE10, IDC_AS_PLAY, IDC_AS_NEXT1,
                          IDC_AS_NEXT10, IDC_AS_SIZE, IDC_AS_SWITCH, IDC_AS_REPLEX};

// View sizes 0 (320), 1 (640) and 2 (640 extended); others are taken as the nearest.
int ClampViewSize(int n) { return n < 0 ? 0 : (n > 2 ? 2 : n); }

struct ButtonDef {
  ts::CSkinButton CAdvSearchDlg::*member;
  int nId;
  const char* pszTip;  // null: no tool tip
  int nRepeat;         // repeat interval while held; 0: one command per click
  bool bToggle;
};

}  // namespace

UI_BEGIN_MESSAGE_MAP(CAdvSearchDlg, ui::Dialog)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_BN_CLICKED(IDC_AS_EVENT_CHECK, OnEventCheck)
UI_BN_CLICKED(IDC_AS_TEXT_CHECK, OnTextCheck)
UI_BN_CLICKED(IDC_AS_SEARCH, OnSearch)
UI_MESSAGE(WM_TIMER, OnTimer)
UI_BN_CLICKED(IDC_AS_STOP, OnStopSearch)
UI_BN_CLICKED(IDC_AS_RESULT_TAB, OnResultTab)
UI_BN_CLICKED(IDC_AS_CONDITION_TAB, OnConditionTab)
UI_MESSAGE(WM_CLOSE, OnClose)
UI_NOTIFY(NM_DBLCLK, IDC_AS_RESULT, OnResultDblClk)
UI_MESSAGE(WM_CHECKCOMBO_CLOSED, OnPosComboClosed)
UI_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
UI_MESSAGE(WM_LBUTTONDOWN, OnLButtonDown)
UI_MESSAGE(WM_LBUTTONUP, OnLButtonUp)
UI_MESSAGE(WM_MOUSEMOVE, OnMouseMove)
UI_MESSAGE(WM_CTLCOLORSTATIC, OnCtlColorStatic)
UI_MESSAGE(WM_RBUTTONUP, OnRButtonUp)
UI_MESSAGE(WM_MEASUREITEM, OnMeasureItem)
UI_MESSAGE(WM_DRAWITEM, OnDrawItem)
UI_MESSAGE(WM_SETCURSOR, OnSetCursor)
UI_BN_CLICKED(IDC_AS_POS, OnPosCombo)
UI_COMMAND(CBN_DROPDOWN, IDC_AS_POS, OnPosCombo)
UI_COMMAND(CBN_EDITCHANGE, IDC_AS_TEXT, OnTextEditChange)
UI_COMMAND(CBN_SELENDOK, IDC_AS_TEXT, OnTextSelEndOk)
UI_COMMAND(CBN_DROPDOWN, IDC_AS_TEXT, OnTextDropDown)
UI_BN_CLICKED(IDC_AS_PRE10, OnPre10)
UI_BN_CLICKED(IDC_AS_PRE1, OnPre1)
UI_BN_CLICKED(IDC_AS_PLAY, OnPlay)
UI_BN_CLICKED(IDC_AS_PAUSE, OnPause)
UI_BN_CLICKED(IDC_AS_NEXT1, OnNext1)
UI_BN_CLICKED(IDC_AS_NEXT10, OnNext10)
UI_BN_CLICKED(IDC_AS_SIZE, OnSize)
UI_BN_CLICKED(IDC_AS_SWITCH, OnSwitch)
UI_BN_CLICKED(IDC_AS_REPLEX, OnReplex)
UI_BN_CLICKED(IDC_AS_EXIT, OnExit)
UI_BN_CLICKED(IDC_AS_SETTING, OnSetting)
UI_MESSAGE(WM_KEYDOWN, OnKeyDown)
UI_MESSAGE(WM_ADV_FIRSTROWS, OnFirstRows)
UI_COMMAND(0, ID_EXPORT_EVIDENCE, OnExportEvidence)
UI_COMMAND(0, ID_EXPORT_CSV, OnExportCsv)
UI_COMMAND(0, ID_EXPORT_CANCEL, OnExportCancel)
UI_MESSAGE(WM_EXPORT_BUSY, OnExportBusy)
UI_MESSAGE(WM_EXPORT_PROGRESS, OnExportProgress)
UI_MESSAGE(WM_EXPORT_DONE, OnExportDone)
UI_END_MESSAGE_MAP(ui::Dialog)

CAdvSearchDlg::CAdvSearchDlg() : ui::Dialog(IDD_ADVSEARCH, nullptr) {}

CAdvSearchDlg::~CAdvSearchDlg() {
  if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
  for (HBITMAP& h : m_bmpBack) {
    if (h) DeleteObject(h);
    h = nullptr;
  }
  if (m_hPosImages) ImageList_Destroy(m_hPosImages);
  if (m_pJob) {  // destroyed without its window (it never had one)
    m_pJob->Detach();
    m_pJob->Release();
  }
}

bool CAdvSearchDlg::CreateFor(HWND hQuickWnd, const IQuickSearchHost* pHost) {
  if (!Create(IDD_ADVSEARCH, hQuickWnd)) return false;
  SetQuickSearchWnd(hQuickWnd);
  m_pQuickHost = pHost;
  return true;
}

IAdvSearchPanel* CreateAdvSearchDlg(HWND hQuickWnd, const IQuickSearchHost* pHost) {
  CAdvSearchDlg* p = new CAdvSearchDlg;
  if (!p->CreateFor(hQuickWnd, pHost)) {
    delete p;
    return nullptr;
  }
  return p;
}

// ---- Set-up -------------------------------------------------------------------------------

BOOL CAdvSearchDlg::OnInitDialog() {
  SendMessageA(Item(IDC_AS_TEXT), CB_LIMITTEXT, 255, 0);
  SetTimer(m_hWnd, ID_ADV_COUNT_TIMER, 500, nullptr);
  m_hPosImages = ImageList_LoadImageA(ui::ResourceModule(), MAKEINTRESOURCEA(IDB_POS_TREE), 18, 1, RGB(255, 255, 255),
                                      IMAGE_BITMAP, LR_CREATEDIBSECTION);
  m_nPosCount = kAdvPosCount;

  m_psaFavoriteTexts = &g_saFavoriteTexts;
  m_psaRecentTexts = &g_saRecentTexts;
  FillTextCombo("");

  LoadPosNames();
  m_cbPos.Attach(IDC_AS_POS, m_hWnd);
  for (int i = 0; i < static_cast<int>(m_saPosNames.size()); ++i) m_cbPos.AddItem(m_saPosNames[i], i, 1);
  m_cbPos.SetImageList(m_hPosImages);
  m_cbPos.SetAllText(ui::LoadResString(IDS_ALL_POS));
  m_cbPos.SetNoneText(ui::LoadResString(IDS_NONE));
  CCheckComboBox::SetNotifyWnd(m_hWnd);

  m_brHollow = static_cast<HBRUSH>(GetStockObject(HOLLOW_BRUSH));
  LoadBackgrounds();
  {
    CsLock lock(g_mtxSearchParams);
    g_AdvSearchParams.strEventClause.clear();
    g_AdvSearchParams.strTextClause.clear();
    g_AdvSearchParams.RegisterMask.assign(RegisterMaskWords(m_nPosCount), 0);
  }
  m_bPeriodCondition = true;
  m_bTextCondition = false;
  m_bEventCondition = false;

  SetupButtons();

  for (int id : {IDC_AS_START_TIME, IDC_AS_END_TIME})
    SendMessageA(Item(id), DTM_SETFORMATA, 0, reinterpret_cast<LPARAM>("HH:mm:ss"));
  SYSTEMTIME today;
  GetLocalTime(&today);
  today = ts::DateOf(today);
  SendMessageA(Item(IDC_AS_START_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&today));
  SYSTEMTIME late = today;
  late.wHour = 23;
  late.wMinute = late.wSecond = 59;
  SendMessageA(Item(IDC_AS_END_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&late));

  m_hEventCombo = Item(IDC_AS_EVENT);
  for (UINT id : {IDS_TRAN_START, IDS_TRAN_STOP, IDS_TRAN_VOID})
    SendMessageA(m_hEventCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ui::LoadResString(id).c_str()));
  SendMessageA(m_hEventCombo, CB_SETCURSEL, 0, 0);

  SetupLabels();

  m_listResult.Attach(IDC_AS_RESULT, m_hWnd);
  HWND hList = m_listResult.m_hWnd;
  SendMessageA(hList, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
  const struct {
    UINT id;
    int width;
  } cols[] = {{IDS_COL_ID, 50},    {IDS_COL_TIME, 120},  {IDS_COL_CONTENT, 150},
              {IDS_COL_EVENT, 100}, {IDS_COL_DEVICE, 60}, {IDS_COL_NOTE, 50}};
  for (int i = 0; i < 6; ++i) {
    const std::string header = ui::LoadResString(cols[i].id);
    LVCOLUMNA c{};
    c.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    c.fmt = LVCFMT_LEFT;
    c.cx = cols[i].width;
    c.pszText = const_cast<char*>(header.c_str());
    c.iSubItem = i;
    SendMessageA(hList, LVM_INSERTCOLUMNA, i, reinterpret_cast<LPARAM>(&c));
  }
  ShowWindow(hList, ts::GetSkinTable().advDlg[0].nUseTab != 0 ? SW_HIDE : SW_SHOW);
  m_btnConditionTab.SetOn(true);
  return TRUE;
}

// Reads the prefix once and keeps it for later calls. The resize makes the list exactly
// m_nPosCount long: surplus names are dropped and lacking ones become empty strings, so every
// index below the count is valid.
void CAdvSearchDlg::LoadPosNames() {
  if (m_strPosPrefix.empty()) m_strPosPrefix = ts::ReadPosWord(ui::LoadResString(IDS_POS));
  m_saPosNames = ts::ReadPosDeviceNames(m_strPosPrefix);
  m_saPosNames.resize(m_nPosCount);
}

// Also runs on a skin reload, so the old bitmap of each size is freed before the new one is tried.
// A size with no file name, or one that fails to load, keeps a null bitmap and a false flag, and
// OnEraseBkgnd then paints a plain background.
void CAdvSearchDlg::LoadBackgrounds() {
  const ts::SkinTable& skin = ts::GetSkinTable();
  for (int s = 0; s < 3; ++s) {
    if (m_bmpBack[s]) DeleteObject(m_bmpBack[s]);
    m_bmpBack[s] = nullptr;
    m_bBackLoaded[s] = false;
    ts::SkinDib dib;
    if (skin.advDlg[s].strSkin.empty() || !ts::LoadSkinDib(skin.advDlg[s].strSkin, &dib)) continue;
    m_bmpBack[s] = ts::SkinDibToBitmap(dib, 0, dib.Width(), dib.Height());
    m_bBackLoaded[s] = m_bmpBack[s] != nullptr;
  }
}

void CAdvSearchDlg::SetupButtons() {
  static const ButtonDef kButtons[] = {
      {&CAdvSearchDlg::m_btnSearch, IDC_AS_SEARCH, "Search", 0, false},
      {&CAdvSearchDlg::m_btnStop, IDC_AS_STOP, "Stop Search", 0, false},
      {&CAdvSearchDlg::m_btnSetting, IDC_AS_SETTING, "Preferences", 0, false},
      {&CAdvSearchDlg::m_btnExit, IDC_AS_EXIT, "Exit", 0, false},
      {&CAdvSearchDlg::m_btnConditionTab, IDC_AS_CONDITION_TAB, "Search Condition", 0, true},
      {&CAdvSearchDlg::m_btnResultTab, IDC_AS_RESULT_TAB, "Search Result", 0, true},
      {&CAdvSearchDlg::m_btnTextCheck, IDC_AS_TEXT_CHECK, nullptr, 0, true},
      {&CAdvSearchDlg::m_btnEventCheck, IDC_AS_EVENT_CHECK, nullptr, 0, true},
      {&CAdvSearchDlg::m_btnPre1, IDC_AS_PRE1, "Previous Frame", 50, false},
      {&CAdvSearchDlg::m_btnPre10, IDC_AS_PRE10, "Previous Ten Frames", 100, false},
      {&CAdvSearchDlg::m_btnPlay, IDC_AS_PLAY, "Play", 0, false},
      {&CAdvSearchDlg::m_btnPause, IDC_AS_PAUSE, "Pause", 0, false},
      {&CAdvSearchDlg::m_btnNext1, IDC_AS_NEXT1, "Next Frame", 50, false},
      {&CAdvSearchDlg::m_btnNext10, IDC_AS_NEXT10, "Next Ten Frames", 100, false},
      {&CAdvSearchDlg::m_btnSize, IDC_AS_SIZE, "320 <-> 640", 0, false},
      {&CAdvSearchDlg::m_btnSwitch, IDC_AS_SWITCH, "Expand/shrink Dialog", 0, false},
      {&CAdvSearchDlg::m_btnPlayback, IDC_AS_REPLEX, "View by Replex", 0, false},
  };
  const ts::SkinTable& skin = ts::GetSkinTable();
  for (const ButtonDef& d : kButtons) {
    ts::CSkinButton& b = this->*d.member;
    const ts::SkinEntry& e = skin.Entry(AdvSkinEntry(d.nId));
    if (e.bUsable && e.bHasBitmap) {
      b.Attach(d.nId, m_hWnd, e.strBitmap, e.szState.cx, e.szState.cy);
      if (e.bHasKeyColor) b.SetTransparent(true, e.crKey);
    } else {
      b.Attach(d.nId, m_hWnd, std::string(), 0, 0);
      b.SetTransparent(true, RGB(255, 0, 0));
    }
    if (!e.strToolTip.empty()) b.SetToolTip(e.strToolTip);
    else if (d.pszTip) b.SetToolTip(std::string(d.pszTip));
    b.SetNotify(m_hWnd, d.nRepeat > 0, 250, d.nRepeat > 0 ? d.nRepeat : 100, d.bToggle);
  }
}

void CAdvSearchDlg::SetupLabels() {
  const ts::SkinTable& skin = ts::GetSkinTable();
  struct {
    ts::CSkinLabel* label;
    int id;
  } labels[] = {{&m_lblFindText, IDC_AS_FINDTEXT_LABEL},
                {&m_lblPosEvent, IDC_AS_POSEVENT_LABEL},
                {&m_lblTitle, IDC_AS_TITLE}};
  for (auto& l : labels) {
    l.label->Attach(l.id, m_hWnd);
    l.label->SetParentColours(true);  // OnCtlColorStatic gives the per-size background
    const ts::SkinEntry& e = skin.Entry(AdvSkinEntry(l.id));
    const bool title = l.label == &m_lblTitle;
    const COLORREF color = e.bHasColor ? e.crText : (title ? RGB(128, 255, 255) : RGB(0, 0, 0));
    if (e.bHasFont) {
      l.label->SetFont(e.lfFont, color);
    } else if (title) {
      HDC hdc = GetDC(nullptr);
      const int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
      ReleaseDC(nullptr, hdc);
      l.label->SetFont(-MulDiv(10, dpi, 72), color);
    } else {
      LOGFONTA lf{};
      GetObjectA(reinterpret_cast<HFONT>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
      l.label->SetFont(lf, color);
    }
    if (title) l.label->SetFormat((e.bHasFont && e.bAlignRight ? DT_RIGHT : DT_LEFT) | DT_VCENTER | DT_SINGLELINE);
    if (!e.strText.empty()) l.label->SetText(e.strText);
  }
}

// ---- Layout, visibility, animation ------------------------------------------------------

RECT CAdvSearchDlg::TargetRect(int nViewSize) const {
  const int s = ClampViewSize(nViewSize);
  RECT q{};
  HWND ref = m_hQuickWnd && IsWindow(m_hQuickWnd) ? m_hQuickWnd : GetParent(m_hWnd);
  if (ref) GetWindowRect(ref, &q);
  const ts::SkinAdvDlg& a = ts::GetSkinTable().advDlg[s];
  return RECT{q.left + a.ptPos.x, q.top + a.ptPos.y, q.left + a.ptPos.x + a.szSize.cx, q.top + a.ptPos.y + a.szSize.cy};
}

void CAdvSearchDlg::MoveControl(int nId, const RECT& rc) {
  if (HWND h = Item(nId))
    SetWindowPos(h, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAdvSearchDlg::ApplyViewSize(int nViewSize) {
  if (!m_hWnd) return;
  m_nViewSize = ClampViewSize(nViewSize);
  const int s = m_nViewSize;
  const RECT t = TargetRect(s);
  SetWindowPos(m_hWnd, nullptr, t.left, t.top, t.right - t.left, t.bottom - t.top, SWP_NOZORDER | SWP_NOACTIVATE);
  const ts::SkinTable& skin = ts::GetSkinTable();
  for (const ts::SkinControl& c : AdvSkinControls()) {
    const ts::SkinEntry& e = skin.Entry(c.pszEntry);
    if (e.bUsable) MoveControl(c.nId, e.Rect(s));
  }
  MoveControl(IDC_AS_RESULT, RECT{skin.ptAdvList[s].x, skin.ptAdvList[s].y, skin.ptAdvList[s].x + skin.szAdvList[s].cx,
                                  skin.ptAdvList[s].y + skin.szAdvList[s].cy});
  UpdateVisibility();
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAdvSearchDlg::ShowConditionControls(bool bShow) {
  for (int id : kConditionControls) ShowItem(id, bShow);
}

// Applies the rules of ComputeVisibility to the current view size. The state of the Result tab
// button is an input, so the tab in front survives a change of size or a skin reload.
void CAdvSearchDlg::UpdateVisibility() {
  const ts::SkinAdvDlg& a = ts::GetSkinTable().advDlg[m_nViewSize];
  const AdvVisibility v = ComputeVisibility(a.nUseTab, a.nUseEasyPanel, a.nUseExit, m_btnResultTab.IsOn());
  for (int id : kEasyPanel) ShowItem(id, v.bEasyPanel);
  ShowItem(IDC_AS_CONDITION_TAB, v.bTabs);
  ShowItem(IDC_AS_RESULT_TAB, v.bTabs);
  ShowItem(IDC_AS_RESULT, v.bResultList);
  ShowConditionControls(v.bConditions);
  // The Exit button is left as it is when the rules give no decision for it.
  if (v.bExitSet) ShowItem(IDC_AS_EXIT, v.bExit);
}

void CAdvSearchDlg::OnResultTab() {
  // Setting the button on explicitly keeps it on even when the tab already in front is clicked
  // again. The other button is switched off, which makes the two toggles act as one pair of tabs.
  m_btnResultTab.SetOn(true);
  ShowConditionControls(false);
  ShowItem(IDC_AS_RESULT, true);
  m_btnConditionTab.SetOn(false);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CAdvSearchDlg::OnConditionTab() {
  m_btnConditionTab.SetOn(true);
  ShowItem(IDC_AS_RESULT, false);
  // Shows the controls again but does not enable them; during a search they appear still greyed,
  // since enabling is the business of EnableConditionControls.
  ShowConditionControls(true);
  m_btnResultTab.SetOn(false);
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Starts a slide in or out and returns at once; OnSlideTick does the moving. m_bHidden is flipped
// here, before the first step, so it names the state being moved to, not the one on screen. Calls
// made while a slide runs are ignored, which keeps the flag and the movement in step.
void CAdvSearchDlg::ToggleShow(int nViewSize) {
  if (m_bAnimating) return;
  m_nViewSize = ClampViewSize(nViewSize);
  m_nAnimStep = 1;
  m_bAnimating = true;
  m_bHidden = !m_bHidden;
  SetTimer(m_hWnd, ID_ADV_SLIDE_TIMER, 300, nullptr);
}

// Makes one step of the slide. The timer is killed and set again for each step, since a Windows
// timer repeats by itself: the first step comes 300 ms after ToggleShow, the later ones 10 ms
// apart. A type without animation goes straight to the final state.
void CAdvSearchDlg::OnSlideTick() {
  KillTimer(m_hWnd, ID_ADV_SLIDE_TIMER);
  const RECT t = TargetRect(m_nViewSize);
  const int appear = ts::GetSkinTable().advDlg[m_nViewSize].nAppearType;
  const bool showing = !m_bHidden;
  // Final state of a slide: shown at the exact target rectangle, or hidden. Clearing m_bAnimating
  // here is what lets ToggleShow work again, so each way of ending the slide goes through this.
  auto finish = [&]() {
    if (showing) {
      SetWindowPos(m_hWnd, HWND_TOP, t.left, t.top, t.right - t.left, t.bottom - t.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
      InvalidateRect(m_hWnd, nullptr, TRUE);
      UpdateWindow(m_hWnd);
    } else {
      ShowWindow(m_hWnd, SW_HIDE);
    }
    m_bAnimating = false;
  };
  if (!SlideAnimated(appear)) {
    finish();
    return;
  }
  const RECT r = SlideRect(appear, showing, t, m_nAnimStep);
  SetWindowPos(m_hWnd, HWND_TOP, r.left, r.top, r.right - r.left, r.bottom - r.top,
               SWP_NOACTIVATE | (showing ? SWP_SHOWWINDOW : 0));
  if (SlideEndsAfter(appear, t, m_nAnimStep)) {
    finish();
    return;
  }
  ++m_nAnimStep;
  SetTimer(m_hWnd, ID_ADV_SLIDE_TIMER, 10, nullptr);
}

// Shows the window at once without sliding. A slide still under way is cancelled first; otherwise
// its next tick would move or hide the window again.
void CAdvSearchDlg::ShowFor(int nViewSize) {
  KillTimer(m_hWnd, ID_ADV_SLIDE_TIMER);
  m_bAnimating = false;
  ApplyViewSize(nViewSize);
  const RECT t = TargetRect(m_nViewSize);
  SetWindowPos(m_hWnd, HWND_TOP, t.left, t.top, t.right - t.left, t.bottom - t.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  m_bHidden = false;
  InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Follows the quick window when that has moved or changed size. Only the window itself is moved
// and sized, not the controls in it. A hidden window is skipped, as ToggleShow and ShowFor work
// out the position afresh.
void CAdvSearchDlg::Reposition(int nViewSize) {
  if (m_bHidden || !m_hWnd) return;
  m_nViewSize = ClampViewSize(nViewSize);
  const RECT t = TargetRect(m_nViewSize);
  SetWindowPos(m_hWnd, nullptr, t.left, t.top, t.right - t.left, t.bottom - t.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Passes screen coordinates straight to SetWindowPos, which fits as long as the dialog is not a
// WS_CHILD window; those are placed relative to their parent.
void CAdvSearchDlg::MoveBy(int dx, int dy) {
  if (!m_hWnd) return;
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  SetWindowPos(m_hWnd, nullptr, rc.left + dx, rc.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CAdvSearchDlg::EnablePlayback(AdvPlayback button, bool bEnable) {
  static const int kIds[] = {IDC_AS_REPLEX, IDC_AS_PRE1, IDC_AS_PRE10, IDC_AS_PLAY,
                             IDC_AS_PAUSE,  IDC_AS_NEXT10, IDC_AS_NEXT1};
  const size_t i = static_cast<size_t>(button);
  if (i < sizeof kIds / sizeof kIds[0]) EnableItem(kIds[i], bEnable);
}

void CAdvSearchDlg::ShowPlaying(bool bPlaying, int nViewSize) {
  if (!m_hWnd || !IsWindowVisible(m_hWnd)) return;
  if (ts::GetSkinTable().advDlg[ClampViewSize(nViewSize)].nUseEasyPanel == 0) return;
  ShowItem(IDC_AS_PLAY, !bPlaying);
  ShowItem(IDC_AS_PAUSE, bPlaying);
}

// WM_SETFONT does not hand over ownership: the caller has to keep the font alive while the list
// uses it and delete it afterwards.
void CAdvSearchDlg::SetResultListFont(HFONT hFont) {
  if (m_listResult.m_hWnd) SendMessageA(m_listResult.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
}

// Closing only hides the window, so conditions and results are kept and a running search goes on.
// Setting m_bHidden makes the next ToggleShow slide it in instead of out.
LRESULT CAdvSearchDlg::OnClose(WPARAM, LPARAM) {
  if (m_hWnd) ShowWindow(m_hWnd, SW_HIDE);
  m_bHidden = true;
  return 0;
}

// ---- Drawing and dragging ----------------------------------------------------------------

LRESULT CAdvSearchDlg::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  HDC hdc = reinterpret_cast<HDC>(wParam);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  if (m_bBackLoaded[m_nViewSize]) {
    HDC mem = CreateCompatibleDC(hdc);
    HGDIOBJ old = SelectObject(mem, m_bmpBack[m_nViewSize]);
    // Copied one to one without stretching, so the bitmap has to be as large as the window of its
    // view size. The old object is selected back afterwards, because a bitmap should not remain
    // selected in a DC that is deleted.
    BitBlt(hdc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
    SelectObject(mem, old);
    DeleteDC(mem);
  } else {
    FillRect(hdc, &rc, GetSysColorBrush(COLOR_3DFACE));
  }
  return TRUE;
}

LRESULT CAdvSearchDlg::OnCtlColorStatic(WPARAM wParam, LPARAM lParam) {
  Default();
  HDC hdc = reinterpret_cast<HDC>(wParam);
  const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
  SetBkMode(hdc, TRANSPARENT);
  const bool label = id == IDC_AS_FINDTEXT_LABEL || id == IDC_AS_POSEVENT_LABEL || id == IDC_AS_TITLE;
  const char* entry = label ? AdvSkinEntry(id) : nullptr;
  if (entry) {
    const ts::SkinEntry& e = ts::GetSkinTable().Entry(entry);
    if (e.bHasBackColor[m_nViewSize]) {
      SetBkMode(hdc, OPAQUE);
      SetBkColor(hdc, e.crBack[m_nViewSize]);
    }
    if (e.bHasColor) SetTextColor(hdc, e.crText);
  } else if (m_bBackLoaded[m_nViewSize]) {
    SetTextColor(hdc, RGB(255, 255, 255));
  }
  return reinterpret_cast<LRESULT>(m_brHollow);
}

LRESULT CAdvSearchDlg::OnLButtonDown(WPARAM, LPARAM lParam) {
  SetCapture(m_hWnd);
  m_bDragging = true;
  // The point is in client coordinates and stays fixed for the whole drag; OnMouseMove measures
  // against it. The signed macros are needed because with the mouse captured the coordinates can
  // turn negative.
  m_ptDrag = POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  SetCursor(LoadCursorA(ui::ResourceModule(), MAKEINTRESOURCEA(IDC_HAND_CLOSED)));
  return 0;
}

LRESULT CAdvSearchDlg::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  if (m_bDragging && (wParam & MK_LBUTTON)) {
    const int dx = GET_X_LPARAM(lParam) - m_ptDrag.x, dy = GET_Y_LPARAM(lParam) - m_ptDrag.y;
    if (dx || dy) {
      // Moving the window by the difference brings the pointer back to m_ptDrag in client
      // coordinates, so that point needs no update. Grabbed at (40, 10) and moved to (45, 10), the
      // window shifts by 5 and the pointer is at client x 40 again. The quick window is shifted by
      // the same amount to keep the two together.
      MoveBy(dx, dy);
      if (m_hQuickWnd && IsWindow(m_hQuickWnd)) {
        RECT q;
        GetWindowRect(m_hQuickWnd, &q);
        SetWindowPos(m_hQuickWnd, nullptr, q.left + dx, q.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
    }
  }
  // Set here as well as in OnSetCursor, since Windows sends no WM_SETCURSOR while the mouse is
  // captured.
  SetCursor(LoadCursorA(ui::ResourceModule(), MAKEINTRESOURCEA(m_bDragging ? IDC_HAND_CLOSED : IDC_HAND_OPEN)));
  return 0;
}

LRESULT CAdvSearchDlg::OnLButtonUp(WPARAM, LPARAM) {
  m_bDragging = false;
  if (GetCapture() == m_hWnd) ReleaseCapture();
  SetCursor(LoadCursorA(ui::ResourceModule(), MAKEINTRESOURCEA(IDC_HAND_OPEN)));
  return 0;
}

LRESULT CAdvSearchDlg::OnSetCursor(WPARAM wParam, LPARAM lParam) {
  // The window's own surface shows the hand; controls keep their cursors.
  if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
    SetCursor(LoadCursorA(ui::ResourceModule(), MAKEINTRESOURCEA(m_bDragging ? IDC_HAND_CLOSED : IDC_HAND_OPEN)));
    return TRUE;
  }
  return Default();
}

LRESULT CAdvSearchDlg::OnRButtonUp(WPARAM, LPARAM) {
  if (ts::ReadDebugLoadUI() != 1) return 0;
  ts::CSkinMenu menu;
  menu.InsertItem(0, ID_MENU_LOADUI, "LoadUIini", false);
  POINT pt;
  GetCursorPos(&pt);
  ui::ModalScope modal(this);
  const UINT cmd = menu.Track(m_hWnd, pt, TPM_RETURNCMD | TPM_NONOTIFY | TPM_LEFTALIGN | TPM_TOPALIGN);
  if (!modal.Alive()) return 0;
  if (cmd == ID_MENU_LOADUI) {
    ts::LoadSkin();
    LoadBackgrounds();
    ApplyViewSize(m_nViewSize);
  }
  return 0;
}

// The skin menu draws its items; owner-drawn buttons answer for themselves before this.
LRESULT CAdvSearchDlg::OnMeasureItem(WPARAM, LPARAM lParam) {
  if (ts::CSkinMenu::OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
  return Default();
}

LRESULT CAdvSearchDlg::OnDrawItem(WPARAM, LPARAM lParam) {
  if (ts::CSkinMenu::OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
  return Default();
}

LRESULT CAdvSearchDlg::OnKeyDown(WPARAM, LPARAM) { return Default(); }

// ---- Conditions -----------------------------------------------------------------------------

void CAdvSearchDlg::OnEventCheck() {
  m_bEventCondition = m_btnEventCheck.IsOn();
  EnableItem(IDC_AS_EVENT, m_bEventCondition);
  UpdateSearchButton();
}

void CAdvSearchDlg::OnTextCheck() {
  m_bTextCondition = m_btnTextCheck.IsOn();
  EnableItem(IDC_AS_TEXT, m_bTextCondition);
  UpdateSearchButton();
}

std::string CAdvSearchDlg::TextComboText() const { return GetItemText(IDC_AS_TEXT); }

bool CAdvSearchDlg::IsSearchRunning() const { return m_pJob && m_pJob->Running(); }

void CAdvSearchDlg::UpdateSearchButton(bool bWithText) {
  const bool running = m_pJob && WaitForSingleObject(m_pJob->Thread(), 100) == WAIT_TIMEOUT;
  const bool text = !bWithText || !TextComboText().empty();
  EnableItem(IDC_AS_SEARCH, SearchButtonEnabled(!m_cbPos.GetCheckedIds().empty(), bWithText && m_bTextCondition,
                                                text, running));
}

void CAdvSearchDlg::UpdateSearchButton() { UpdateSearchButton(true); }
void CAdvSearchDlg::UpdateSearchButtonNoText() { UpdateSearchButton(false); }

LRESULT CAdvSearchDlg::OnPosComboClosed(WPARAM, LPARAM) {
  UpdateSearchButton();
  return 0;
}

// Rebuilds the drop-down list with the favourites first and the recent texts after them. An empty
// argument means keeping what the box shows now, which has to be read before CB_RESETCONTENT,
// because that also clears the edit field. A text that is in neither list is still put back into
// the edit field.
void CAdvSearchDlg::FillTextCombo(const std::string& text) {
  HWND h = Item(IDC_AS_TEXT);
  if (!h) return;
  const std::string show = text.empty() ? TextComboText() : text;
  SendMessageA(h, CB_RESETCONTENT, 0, 0);
  for (const std::vector<std::string>* list : {m_psaFavoriteTexts, m_psaRecentTexts}) {
    if (!list) continue;
    for (const std::string& s : *list) SendMessageA(h, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
  }
  const bool listed = SendMessageA(h, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(show.c_str())) != CB_ERR;
  if (show.empty() && !listed) SendMessageA(h, CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  else SetWindowTextA(h, show.c_str());
}

void CAdvSearchDlg::OnTextDropDown() { dlg::WidenDropDown(Item(IDC_AS_TEXT)); }

void CAdvSearchDlg::OnSetting() {
  HWND parent = GetParent(m_hWnd);
  if (parent) EnableWindow(parent, FALSE);
  CAdvSearchSettingDlg d(m_hWnd);
  ui::ModalScope modal(this);
  const INT_PTR result = d.DoModal();
  if (parent && IsWindow(parent)) EnableWindow(parent, TRUE);
  // Closed under the dialog: nothing of this object is touched.
  if (!modal.Alive()) return;
  if (result == IDOK) {
    // The reload reads the recent texts from the file too: the ones searched since the last
    // save would be lost without saving them first.
    SaveSearchWords();
    LoadSearchWords();
    FillTextCombo("");
  }
}

// Passes a command without parameters to the quick search window and returns after it has been
// handled; without such a window nothing happens.
void CAdvSearchDlg::Forward(UINT msg) {
  if (m_hQuickWnd) SendMessageA(m_hQuickWnd, msg, 0, 0);
}

// ---- Search ---------------------------------------------------------------------------------

void CAdvSearchDlg::EnableConditionControls(bool bEnable) {
  for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME, IDC_AS_END_DATE, IDC_AS_END_TIME, IDC_AS_TEXT_CHECK,
                 IDC_AS_EVENT_CHECK, IDC_AS_POS})
    EnableItem(id, bEnable);
  // The text and event fields come back only if their check buttons are on; otherwise they stay
  // greyed after a search.
  EnableItem(IDC_AS_TEXT, bEnable && m_bTextCondition);
  EnableItem(IDC_AS_EVENT, bEnable && m_bEventCondition);
}

void CAdvSearchDlg::OnSearch() {
  if (IsSearchRunning()) return;
  SYSTEMTIME d1{}, t1{}, d2{}, t2{};
  SendMessageA(Item(IDC_AS_START_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&d1));
  SendMessageA(Item(IDC_AS_START_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t1));
  SendMessageA(Item(IDC_AS_END_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&d2));
  SendMessageA(Item(IDC_AS_END_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t2));
  const SYSTEMTIME start = PeriodTime(d1, t1, false);
  const SYSTEMTIME end = PeriodTime(d2, t2, true);
  if (ts::CompareTime(start, end) > 0) {
    ui::ModalScope modal(this);
    dlg::WarnBox(m_hWnd, ui::LoadResString(IDS_PERIOD_INVALID));
    if (!modal.Alive()) return;
    UpdateSearchButton();
    return;
  }
  // The request; the worker gets a copy of it when it starts.
  AdvSearchParams request;
  request.PeriodStart = start;
  request.PeriodEnd = end;
  if (m_bTextCondition) {
    const std::string text = TextComboText();
    if (text.empty()) {
      ui::ModalScope modal(this);
      dlg::WarnBox(m_hWnd, ui::LoadResString(IDS_TEXT_EMPTY));
      if (!modal.Alive()) return;
      UpdateSearchButton();
      return;
    }
    UpdateRecentTexts(m_psaRecentTexts, *m_psaFavoriteTexts, text, ts::kMaxRecentTexts);
    FillTextCombo(text);
    request.strTextClause = BuildTextClause(text);
  }
  const int sel = static_cast<int>(SendMessageA(m_hEventCombo, CB_GETCURSEL, 0, 0));
  if (m_bEventCondition) request.strEventClause = BuildEventClause(sel);
  request.RegisterMask.assign(RegisterMaskWords(m_nPosCount), 0);
  RegisterMaskFromIds(m_cbPos.GetCheck(-1), m_cbPos.GetCheckedIds(), &request.RegisterMask);
  {
    CsLock lock(g_mtxSearchParams);
    g_AdvSearchParams = request;
  }

  EnableItem(IDC_AS_SEARCH, false);
  EnableConditionControls(false);
  HWND hList = m_listResult.m_hWnd;
  m_listResult.SetSearching(true);
  SendMessageA(hList, LVM_ENSUREVISIBLE, 0, FALSE);
  SendMessageA(hList, LVM_SETITEMCOUNT, 0, LVSICF_NOSCROLL);
  m_listResult.ClearResults();
  m_nTotalRows = 0;

  // A stop pressed while nothing ran belongs to no search: each search has its own request.
  std::string root = GetDBRoot();
  if (root.empty()) root = GetAppPath();
  if (m_pJob) {  // ended, and timer 3001 has not seen it yet
    KillTimer(m_hWnd, ID_ADV_SEARCH_END_TIMER);
    m_pJob->Release();
  }
  m_pJob = AdvSearchJob::Start(request, root, g_wDBMode, m_hWnd, WM_ADV_FIRSTROWS);
  if (!m_pJob) {
    m_listResult.SetSearching(false);
    EnableConditionControls(true);
    UpdateSearchButton();
    return;
  }
  SetTimer(m_hWnd, ID_ADV_SEARCH_END_TIMER, 400, nullptr);
  EnableItem(IDC_AS_STOP, true);
  if (ts::GetSkinTable().advDlg[m_nViewSize].nUseTab != 0) OnResultTab();
}

void CAdvSearchDlg::OnStopSearch() {
  if (m_pJob) m_pJob->RequestStop();
}

int CAdvSearchDlg::TotalRows() { return m_pJob ? m_pJob->TotalRows() : m_nTotalRows; }

LRESULT CAdvSearchDlg::OnFirstRows(WPARAM wParam, LPARAM) {
  UpdateResultCount();
  // The worker's end: the window is idle again at once (timer 3001 stays as the fallback; an
  // end posted by a search before the current one finds the current one still running).
  if (wParam == 1 && m_pJob && m_pJob->Ended()) EndOfSearch();
  return 0;
}

void CAdvSearchDlg::UpdateResultCount() {
  int n = 0;
  if (!m_pJob || !m_pJob->TakeRowsChanged(&n)) return;
  m_nTotalRows = n;
  if (m_listResult.m_hWnd) SendMessageA(m_listResult.m_hWnd, LVM_SETITEMCOUNT, n, LVSICF_NOINVALIDATEALL);
  m_listResult.CloseIdleChunks();
}

void CAdvSearchDlg::EndOfSearch() {
  KillTimer(m_hWnd, ID_ADV_SEARCH_END_TIMER);
  // The last rows may have come after the last count tick.
  UpdateResultCount();
  m_pJob->Release();
  m_pJob = nullptr;
  m_listResult.SetSearching(false);
  // The search shows only in the empty list's text ("Searching..."): rows look the same after.
  if (m_nTotalRows == 0) InvalidateRect(m_listResult.m_hWnd, nullptr, TRUE);
  EnableItem(IDC_AS_SEARCH, true);
  EnableItem(IDC_AS_STOP, false);
  EnableConditionControls(true);
}

LRESULT CAdvSearchDlg::OnTimer(WPARAM wParam, LPARAM) {
  switch (wParam) {
    case ID_ADV_COUNT_TIMER:
      UpdateResultCount();
      return 0;
    case ID_ADV_SEARCH_END_TIMER:
      if (m_pJob && !m_pJob->Running()) EndOfSearch();
      return 0;
    case ID_ADV_SLIDE_TIMER:
      OnSlideTick();
      return 0;
    default:
      return Default();
  }
}

LRESULT CAdvSearchDlg::OnResultDblClk(NMHDR*) {
  const int row = m_listResult.GetFirstSelected();
  if (row < 0) return 0;
  SYSTEMTIME t{};
  int device = -1, dst = 0;
  if (!m_listResult.GetRowTarget(row, &t, &device, &dst)) return 0;
  // A line without a POS device has no camera to show.
  if (device < 1) return 0;
  SYSTEMTIME w = t;
  w.wDayOfWeek = static_cast<WORD>((ts::DayNumber(t) % 7 + 7 + 4) % 7);
  if (g_pfnJumpNotify) g_pfnJumpNotify(static_cast<DWORD>(device), w);
  // The high byte carries the record's time line, so that a repeated hour shows its own video.
  const int timeline = dst >= 0 && dst < 100 ? dst : 0;
  g_ForceGoRequest.Table = 0;
  g_ForceGoRequest.Cam = device - 1;
  g_ForceGoRequest.Time = w;
  g_ForceGoRequest.Time.wDayOfWeek = static_cast<WORD>(w.wDayOfWeek | (timeline << 8));
  g_ForceGoRequest.AbsolutePosition = -1;
  g_ForceGoRequest.Reserved = 0;
  g_wForceGoFlags = m_pQuickHost && m_pQuickHost->Expanded() ? SF_EXPANDED : 0;
  if (m_hQuickWnd) SendMessageA(m_hQuickWnd, WM_SD_FORCEGO, 0, 0);
  return 0;
}

// ---- End ----------------------------------------------------------------------------------

LRESULT CAdvSearchDlg::OnDestroy(WPARAM, LPARAM) {
  OutputDebugStringA("AdvSearch AdvSearchDlg OnDestroy in\n");
  m_Export.Stop();  // cancels a running export and waits for it
  if (m_pJob) {
    // The worker may wait for a query the driver cannot cancel (a writer's lock on a day file):
    // the window waits a bounded time, then leaves it to end on its own, cut off from the
    // window and the store.
    m_pJob->Detach();
    ui::WaitServingSent(m_pJob->Thread(), kWorkerEndWaitMs);
    m_pJob->Release();
    m_pJob = nullptr;
  }
  for (UINT id : {ID_ADV_SEARCH_END_TIMER, ID_ADV_SLIDE_TIMER, ID_ADV_COUNT_TIMER}) KillTimer(m_hWnd, id);
  m_cbPos.CloseDropDown();
  if (HWND hList = m_listResult.m_hWnd) {
    SendMessageA(hList, LVM_ENSUREVISIBLE, 0, FALSE);
    SendMessageA(hList, LVM_SETITEMCOUNT, 0, LVSICF_NOSCROLL);
  }
  m_listResult.ClearResults();
  ClearDayNameTables();
  {
    CsLock lock(g_mtxSearchParams);
    g_AdvSearchParams.RegisterMask.clear();
  }
  CCheckComboBox::SetNotifyWnd(nullptr);
  const LRESULT r = Default();
  m_bHidden = true;
  OutputDebugStringA("AdvSearch AdvSearchDlg OnDestroy out\n");
  return r;
}
