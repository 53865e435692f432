// The quick search window's look: skinned controls, layout passes and size modes, the
// expand/shrink switch and their menus, background and label colours, dragging and the
// mouse cursor, and the record-list font.
#include <windowsx.h>

#include <cstring>

#include "quicksearch/Tillscope_Dlg.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "core/Config.h"
#include "skin/Skin.h"
#include "skin/SkinDraw.h"
#include "skin/SkinMenu.h"

namespace {

// Bitmap buttons of the window (their skin entries in QuickSkinControls). The step and
// play buttons are attached by AttachStepButtons; the frame and time steps repeat while held.
struct ButtonEntry {
  int nId;
  bool bStep;    // attached by AttachStepButtons
  bool bRepeat;  // sends commands while held
};

// AttachStepButtons takes the entries with bStep and AttachSkinnedControls the rest, both in table
// order, so a button missing here stays unskinned and SkinButton does not find it.
const ButtonEntry kButtons[] = {
    {IDC_PREV_10SEC, true, true},         {IDC_NEXT_10SEC, true, true},
    {IDC_PREV_10MIN, true, true},         {IDC_NEXT_10MIN, true, true},
    {IDC_PREV_SEC, true, true},           {IDC_NEXT_SEC, true, true},
    {IDC_PREV_MIN, true, true},           {IDC_NEXT_MIN, true, true},
    {IDC_PREV_DAY, true, true},           {IDC_NEXT_DAY, true, true},
    {IDC_PREV_HOUR, true, true},          {IDC_NEXT_HOUR, true, true},
    {IDC_PREV_10FRAMES, true, true},      {IDC_NEXT_10FRAMES, true, true},
    {IDC_PREV_FRAME, true, true},         {IDC_NEXT_FRAME, true, true},
    {IDC_PLAY, true, false},              {IDC_PAUSE, true, false},
    {IDC_REPLEX, false, false},           {IDC_PREV_TRAN, false, false},
    {IDC_NEXT_TRAN, false, false},        {IDC_PREV_VOID, false, false},
    {IDC_NEXT_VOID, false, false},        {IDC_FIND_COND, false, false},
    {IDC_FIND_PREV, false, false},        {IDC_FIND_NEXT, false, false},
    {IDC_SWITCH, false, false},           {IDC_EXIT, false, false},
    {IDC_SIZE_BUTTON, false, false},
};

// Labels coloured by OnCtlColor.
const int kColouredLabels[] = {IDC_TEXT_TRAN, IDC_TEXT_VOID, IDC_TEXT_DAY, IDC_TEXT_HOUR, IDC_TEXT_MIN, IDC_TEXT_SEC};

// Transparent colour of a button picture when the skin entry is unusable or names no key colour.
const COLORREF kBuiltInKey = RGB(255, 0, 0);
// Look of the time display labels without skin entries (the built-in panel is dark).
const COLORREF kBuiltInLcdText = RGB(90, 230, 140);
const COLORREF kBuiltInLcdState = RGB(240, 220, 90);
const COLORREF kBuiltInLabelText = RGB(220, 228, 240);

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// Null stands for "no picture", both for an empty path and for a file that does not load;
// LoadBackgrounds and OnEraseBkgnd rely on that to fall back.
HBITMAP LoadSkinBackground(const std::string& path) {
  if (path.empty()) return nullptr;
  ts::SkinDib dib;
  if (!ts::LoadSkinDib(path, &dib)) return nullptr;
  return ts::SkinDibToBitmap(dib, 0, dib.Width(), dib.Height());
}

// The POS text font of the settings, on the window's own font; false when none is set.
bool ReadListLogFont(HWND hWnd, LOGFONTA* pLf) {
  *pLf = LOGFONTA{};
  // WM_GETFONT answers null for a window on the system font, so the default GUI font then supplies
  // the base values. They are filled in before the settings are read into the same structure.
  HFONT hCur = reinterpret_cast<HFONT>(SendMessageA(hWnd, WM_GETFONT, 0, 0));
  if (!hCur || !GetObjectA(hCur, sizeof(*pLf), pLf)) GetObjectA(GetStockObject(DEFAULT_GUI_FONT), sizeof(*pLf), pLf);
  return ts::ReadPosListFont(ts::UseTalLanFont(g_bNetwork, g_wDBMode), pLf);
}

}  // namespace

// ---- Skinned controls (set-up) ------------------------------------------------------------

const ts::CSkinButton* Tillscope_Dlg::SkinButton(int nId) const {
  // The result points into a heap object owned by m_SkinButtons. It stays valid while further
  // buttons are added, but not beyond the clear() in AttachSkinnedControls.
  for (const auto& b : m_SkinButtons)
    if (b->nId == nId) return &b->button;
  return nullptr;
}

// Puts a skinned button over the template's control nId, which must already exist in the window.
// Picture, key colour and tooltip each fall back on their own, so a skin entry may supply just
// some of them.
void Tillscope_Dlg::AttachButton(int nId, bool bRepeat) {
  const ts::SkinEntry& e = ts::GetSkinTable().Entry(QuickSkinEntry(nId));
  auto b = std::make_unique<SkinnedButton>();
  b->nId = nId;
  const bool fromSkin = e.bUsable && e.bHasBitmap;
  // An empty path tells the button that the skin has no picture for it; an entry that is unusable
  // counts as having none.
  b->button.Attach(nId, m_hWnd, fromSkin ? e.strBitmap : std::string(), e.szState.cx, e.szState.cy);
  b->button.SetTransparent(true, e.bUsable && e.bHasKeyColor ? e.crKey : kBuiltInKey);
  b->button.SetNotify(m_hWnd, bRepeat, 250, 100, false);
  if (!e.strToolTip.empty()) b->button.SetToolTip(e.strToolTip);
  else b->button.SetToolTip(static_cast<UINT>(nId));
  m_SkinButtons.push_back(std::move(b));
}

// Attaches the step and play buttons, sizes the seek panel and lays the buttons out on it as a
// grid. It must run before the seek panel gets its picture, because AttachSkinnedControls keeps
// the size set here.
void Tillscope_Dlg::AttachStepButtons() {
  for (const ButtonEntry& b : kButtons)
    if (b.bStep) AttachButton(b.nId, b.bRepeat);

  // Measured after the loop, so any size the buttons took on while being attached counts. One step
  // button stands for the cell size of the whole grid, and Play gives the height of its own row.
  const RECT step = ControlRect(Item(IDC_NEXT_10SEC));
  const RECT play = ControlRect(Item(IDC_PLAY));
  const SIZE button{Width(step), Height(step)};
  HWND hSeek = Item(IDC_PANEL_SEEK);
  // Without a seek panel there is no origin for the grid, and the buttons stay where they are.
  if (!hSeek) return;
  const ts::SkinEntry& seek = ts::GetSkinTable().Entry(QuickSkinEntry(IDC_PANEL_SEEK));
  // The built-in size is computed from the buttons; a usable skin entry replaces it when both its
  // width and height are positive.
  SIZE panel = BuiltInSeekPanelSize(button, Height(play));
  if (seek.bUsable && seek.szState.cx > 0 && seek.szState.cy > 0) panel = seek.szState;
  SetWindowPos(hSeek, nullptr, 0, 0, panel.cx, panel.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // The panel kept its top left corner while it was resized, so that corner, in client
  // coordinates, anchors the grid.
  const RECT rcSeek = ControlRect(hSeek);
  for (const StepGridCell& c : ComputeStepGrid(POINT{rcSeek.left, rcSeek.top}, button, Height(play)))
    MoveWindow(Item(c.nId), c.rc.left, c.rc.top, Width(c.rc), Height(c.rc), TRUE);
}

// Sets font and text of a static label from its skin entry. The colour is not set here: a static
// control asks for it at each painting, which OnCtlColorStatic answers.
void Tillscope_Dlg::ApplyLabelSkin(int nId, const char* pszEntry) {
  HWND h = Item(nId);
  if (!h) return;
  const ts::SkinEntry& e = ts::GetSkinTable().Entry(pszEntry);
  if (e.bHasFont) {
    if (HFONT f = CreateFontIndirectA(&e.lfFont)) {
      // WM_SETFONT does not hand the font over to the control, so the window has to keep it for as
      // long as the label uses it.
      m_LabelFonts.push_back(f);
      SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(f), TRUE);
    }
  }
  if (!e.strText.empty()) SetWindowTextA(h, e.strText.c_str());
}

void Tillscope_Dlg::ApplyLcdLabelSkin(ts::CSkinLabel& label, const char* pszEntry) {
  const ts::SkinEntry& e = ts::GetSkinTable().Entry(pszEntry);
  // The status label is told apart by its address, since it takes another built-in colour than the
  // date, time and camera labels.
  const bool state = &label == &m_lblStatus;
  const COLORREF colour = e.bHasColor ? e.crText : (state ? kBuiltInLcdState : kBuiltInLcdText);
  // The second SetFont runs when the entry has no font or when the skin's font is refused, so the
  // label gets the chosen colour either way.
  if (!e.bHasFont || !label.SetFont(e.lfFont, colour)) label.SetFont(-11, colour);
  if (e.bAlignRight) label.SetFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}

// Sets up the controls in a fixed order: step buttons with the seek panel's size, other buttons,
// GO, the two panels, then the labels that move onto the time panel. The panel has to be attached
// before the labels, as its window becomes their parent.
void Tillscope_Dlg::AttachSkinnedControls() {
  m_SkinButtons.clear();  // a reused modal window attaches them again
  AttachStepButtons();
  for (const ButtonEntry& b : kButtons)
    if (!b.bStep) AttachButton(b.nId, b.bRepeat);

  // GO: a text button with the skin's text and tooltip; the button itself reports its clicks.
  const ts::SkinEntry& go = ts::GetSkinTable().textButton;
  if (m_btnGo.Attach(IDC_GO, m_hWnd)) {
    if (!go.strText.empty()) SetWindowTextA(m_btnGo.m_hWnd, go.strText.c_str());
    // The id of GO is also the id of its tooltip string in the resources.
    m_btnGo.SetToolTip(go.strToolTip.empty() ? ui::LoadResString(IDC_GO) : go.strToolTip);
  }

  // Time display panel and the seek panel: skin pictures, else the built-in ones.
  const ts::SkinTable& skin = ts::GetSkinTable();
  const ts::SkinEntry& lcd = skin.Entry(QuickSkinEntry(IDC_PANEL_TIME));
  if (m_picTimePanel.Attach(IDC_PANEL_TIME, m_hWnd)) {
    m_picTimePanel.SetBitmap(IDB_PANEL_TIME, lcd.bUsable && lcd.bHasBitmap ? lcd.strBitmap : std::string());
    if (lcd.bUsable && lcd.bHasKeyColor) m_picTimePanel.SetTransparent(true, lcd.crKey);
  }
  const ts::SkinEntry& seek = skin.Entry(QuickSkinEntry(IDC_PANEL_SEEK));
  if (m_picSeekPanel.Attach(IDC_PANEL_SEEK, m_hWnd)) {
    const RECT keep = ControlRect(m_picSeekPanel.m_hWnd);  // AttachStepButtons sized it
    m_picSeekPanel.SetBitmap(IDB_PANEL_SEEK, seek.bUsable && seek.bHasBitmap ? seek.strBitmap : std::string());
    if (seek.bUsable && seek.bHasKeyColor) m_picSeekPanel.SetTransparent(true, seek.crKey);
    // Restores the size from before SetBitmap, because the step grid was computed for it and a
    // picture of another size must not change it.
    SetWindowPos(m_picSeekPanel.m_hWnd, nullptr, 0, 0, Width(keep), Height(keep),
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The labels of the time display are children of its panel, so that they lie on it.
  struct {
    int nId;
    ts::CSkinLabel* pLabel;
  } lcdLabels[] = {{IDC_LABEL_DATE, &m_lblDate},
                   {IDC_LABEL_TIME, &m_lblTime},
                   {IDC_LABEL_CAMERA, &m_lblCamera},
                   {IDC_LABEL_STATUS, &m_lblStatus}};
  HWND hPanel = m_picTimePanel.m_hWnd;
  for (auto& l : lcdLabels) {
    HWND h = Item(l.nId);
    if (!h || !l.pLabel->Attach(l.nId, m_hWnd)) continue;
    // Without a time panel the labels remain children of the dialog, at their template position,
    // and still get their skin.
    if (hPanel) {
      RECT rc = ControlRect(h);
      // MoveWindow counts from the parent's client area, so the rectangle is converted from dialog
      // to panel coordinates before the parent changes. With the panel's client origin at 20,25, a
      // label at 30,40 goes to 10,15 and stays at the same place on the screen.
      MapWindowPoints(m_hWnd, hPanel, reinterpret_cast<POINT*>(&rc), 2);
      ::SetParent(h, hPanel);
      MoveWindow(h, rc.left, rc.top, Width(rc), Height(rc), FALSE);
    }
    ApplyLcdLabelSkin(*l.pLabel, QuickSkinEntry(l.nId));
  }

  for (int id : kColouredLabels) ApplyLabelSkin(id, QuickSkinEntry(id));
}

void Tillscope_Dlg::LoadBackgrounds() {
  const ts::SkinTable& skin = ts::GetSkinTable();
  m_bmpBack320 = LoadSkinBackground(skin.strMainSkin[ts::SKIN_320]);
  m_bmpBack640 = LoadSkinBackground(skin.strMainSkin[ts::SKIN_640]);
  m_bmpBack640Ex = LoadSkinBackground(skin.strMainSkin[ts::SKIN_640EX]);
  // The 320 and 640 pictures are required together; with one of them missing, the other is not
  // used either. The 640Ex picture may be absent, as OnEraseBkgnd replaces it.
  m_bSkinBackground = m_bmpBack320 && m_bmpBack640;
}

// The three members are set together once the font exists. On any failure m_bCustomListFont keeps
// its value, and while it is false OnShowWindow does not look at the font settings.
void Tillscope_Dlg::CreateListFont() {
  LOGFONTA lf;
  if (!ReadListLogFont(m_hWnd, &lf)) return;
  HFONT f = CreateFontIndirectA(&lf);
  if (!f) return;
  m_ListFont = f;
  m_ListLogFont = lf;
  m_bCustomListFont = true;
}

// ---- Size modes and layout passes -------------------------------------------------------------

void Tillscope_Dlg::SetSizeMode(int n) {
  // The mode starts as 0, so asking for 0 on a new window runs no layout pass; the first pass has
  // to be started directly, for example through Layout320.
  if (n == m_nSizeMode) return;
  // Set before the pass runs, because RunLayoutPass hands m_nSizeMode to the advanced window.
  m_nSizeMode = n;
  const bool adv = ts::GetSkinTable().nUseAdvSearch != 0;
  RunLayoutPass(LayoutPassFor(n, adv));
}

// Returns an empty rectangle at 0,0 for a null handle, so callers can pass the result of a failed
// control lookup.
RECT Tillscope_Dlg::ControlRect(HWND h) const {
  RECT rc{};
  if (!h) return rc;
  GetWindowRect(h, &rc);
  MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rc), 2);
  return rc;
}

// Hides the window, collects the children's rectangles, has ComputeQuickLayout work out the new
// ones and applies them, then sets the final size and shows the window again. nPass indexes the
// skin's szExpand and must be one of the LAYOUT_ values. The window ends up visible even if it was
// hidden before.
void Tillscope_Dlg::RunLayoutPass(int nPass) {
  const ts::SkinTable& skin = ts::GetSkinTable();
  ShowWindow(m_hWnd, SW_HIDE);
  const SIZE full = skin.szExpand[nPass];
  SetWindowPos(m_hWnd, nullptr, 0, 0, full.cx, full.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  QuickLayoutInput in;
  in.nPass = nPass;
  in.pSkin = &skin;
  // This walks the direct children, so the time display labels, which sit on the panel, are not
  // among them; they are passed separately through hLabels. Children without a positive id are
  // left out.
  for (HWND h = GetWindow(m_hWnd, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(h);
    if (id > 0) in.present[id] = ControlRect(h);
  }
  const QuickLayout layout = ComputeQuickLayout(in);

  // Video frame area, video screen, time display panel and its labels.
  HWND hLabels[LCD_LABELS] = {m_lblDate.m_hWnd, m_lblTime.m_hWnd, m_lblCamera.m_hWnd, m_lblStatus.m_hWnd};
  HWND hArea = Item(IDC_VIDEO_AREA);
  // UpdateCursor and OnSetCursor test against this rectangle, so it has to follow each pass.
  m_rcVideoArea = layout.video.frameArea;
  PlaceVideoControls(layout.lcd, hArea, m_Player.m_hWnd ? &m_Player : nullptr, Item(IDC_PANEL_TIME), hLabels);

  for (const QuickPlacement& p : layout.controls)
    MoveWindow(Item(p.nId), p.rc.left, p.rc.top, Width(p.rc), Height(p.rc), TRUE);
  m_ExpandedSize = layout.szExpanded;
  m_ShrunkSize = layout.szShrunk;
  m_Lists.MoveLists(layout.rcLists);

  if (m_pAdvSearchDlg) {
    // The advanced window is given the size mode, not the pass number, since the same mode can
    // lead to different passes depending on the skin's nUseAdvSearch.
    m_pAdvSearchDlg->Reposition(m_nSizeMode);
    m_pAdvSearchDlg->ApplyViewSize(m_nSizeMode);
  }

  // Must be set before the window is painted again, because OnEraseBkgnd chooses its picture by
  // it.
  m_nLayoutPass = nPass;
  const SIZE sz = m_bExpanded ? m_ExpandedSize : m_ShrunkSize;
  SetWindowPos(m_hWnd, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  // Showing the hidden window sends WM_SHOWWINDOW, so OnShowWindow checks the list font settings
  // after each pass too.
  ShowWindow(m_hWnd, SW_SHOW);
  const std::string debugIni = ts::ConfigFilePath(ts::kTillscopeDebugIni, ts::Placement::WindowsFolder);
  WriteVideoPlacementRecord(layout.lcd, Item(IDC_PANEL_TIME), hLabels, debugIni.c_str());
}

// Resizes the window to one of the two sizes the last layout pass stored. Both start as 0 by 0, so
// a pass must have run before. m_bExpanded is not changed here; the button handler flips it first.
void Tillscope_Dlg::ApplyExpandState(bool bExpanded) {
  const SIZE sz = bExpanded ? m_ExpandedSize : m_ShrunkSize;
  SetWindowPos(m_hWnd, nullptr, 0, 0, sz.cx, sz.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
}

// ---- Size and switch buttons, their menus ------------------------------------------------------

void Tillscope_Dlg::MoveCursorToCentre(HWND hButton) {
  if (!hButton) return;
  RECT rc;
  GetWindowRect(hButton, &rc);
  SetCursorPos((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
}

HWND Tillscope_Dlg::CursorTarget(int nAdvId, int nOwnId, int nMode) const {
  if (m_pAdvSearchDlg) {
    HWND hAdv = m_pAdvSearchDlg->Hwnd();
    // A mode outside 0 to 2 uses the entry of mode 0, which keeps the index into advDlg in range.
    const int size = nMode < 0 || nMode > 2 ? 0 : nMode;
    if (hAdv && IsWindowVisible(hAdv) && !m_pAdvSearchDlg->IsHidden() &&
        ts::GetSkinTable().advDlg[size].nUseEasyPanel != 0) {
      // An advanced window without that button falls through to this window's own.
      if (HWND h = GetDlgItem(hAdv, nAdvId)) return h;
    }
  }
  return Item(nOwnId);
}

void Tillscope_Dlg::OnSizeButton() {
  const ts::SkinTable& skin = ts::GetSkinTable();
  // Without the advanced search the button toggles between normal and large: mode 1 goes to 0, any
  // other mode to 1.
  if (skin.nUseAdvSearch == 0) {
    SetSizeMode(m_nSizeMode == 1 ? 0 : 1);
    MoveCursorToCentre(Item(IDC_SIZE_BUTTON));
    return;
  }
  if (ts::ReadDebugUseMenu() != 1) {
    // Without the menu the button leaves mode 0 for 1 or 2, depending on the panel resolution
    // class, and returns to 0 from either.
    const int target = ts::GetPanelResClass() < 1 ? 1 : 2;
    SetSizeMode(m_nSizeMode == 0 ? target : 0);
    // m_nSizeMode already holds the new mode here, so the target is looked up for the layout now
    // on the screen.
    MoveCursorToCentre(CursorTarget(IDC_AS_SIZE, IDC_SIZE_BUTTON, m_nSizeMode));
    return;
  }
  POINT pt;
  GetCursorPos(&pt);
  ts::CSkinMenu menu;
  menu.InsertItem(0, 1, skin.strMenuNormal, m_nSizeMode == 0);
  menu.InsertItem(1, 2, skin.strMenuLarge, m_nSizeMode == 1);
  menu.InsertItem(2, 3, skin.strMenuExtension, m_nSizeMode == 2);
  ui::ModalScope modal(this);
  const UINT r = menu.Track(m_hWnd, pt, TPM_RETURNCMD | TPM_NONOTIFY);
  // The menu runs its own message loop, in which this window can be closed and deleted. Alive() is
  // therefore asked before any member is touched. The result is 0 when the menu is dismissed;
  // commands 1 to 3 stand for modes 0 to 2.
  if (!modal.Alive() || r < 1 || r > 3) return;
  SetSizeMode(static_cast<int>(r) - 1);
  MoveCursorToCentre(CursorTarget(IDC_AS_SIZE, IDC_SIZE_BUTTON, m_nSizeMode));
}

void Tillscope_Dlg::OnSwitchButton() {
  const ts::SkinTable& skin = ts::GetSkinTable();
  // Without the advanced search there is nothing to choose from, so the button switches between
  // expanded and shrunk at once.
  if (skin.nUseAdvSearch == 0) {
    m_bExpanded = !m_bExpanded;
    ApplyExpandState(m_bExpanded);
    MoveCursorToCentre(Item(IDC_SWITCH));
    return;
  }
  POINT pt;
  GetCursorPos(&pt);
  ts::CSkinMenu menu;
  menu.InsertItem(0, 1, skin.strMenuExpand, m_bExpanded);
  menu.InsertItem(1, 2, skin.strMenuAdvSearch, !m_pAdvSearchDlg || !m_pAdvSearchDlg->IsHidden());
  ui::ModalScope modal(this);
  const UINT r = menu.Track(m_hWnd, pt, TPM_RETURNCMD | TPM_NONOTIFY);
  // As with the size menu, the object may be gone once Track returns, so no member is used before
  // this test.
  if (!modal.Alive()) return;
  if (r == 1) {
    m_bExpanded = !m_bExpanded;
    ApplyExpandState(m_bExpanded);
    MoveCursorToCentre(CursorTarget(IDC_AS_SWITCH, IDC_SWITCH, m_nSizeMode));
  } else if (r == 2 && m_pAdvSearchDlg) {
    m_pAdvSearchDlg->ToggleShow(m_nSizeMode);
  }
}

// The message forms of size, switch and exit go through the button handlers, so both ways behave
// the same.
LRESULT Tillscope_Dlg::OnMsgSize(WPARAM, LPARAM) {
  OnSizeButton();
  return 0;
}

LRESULT Tillscope_Dlg::OnMsgSwitch(WPARAM, LPARAM) {
  OnSwitchButton();
  return 0;
}

LRESULT Tillscope_Dlg::OnMsgExit(WPARAM, LPARAM) {
  OnExit();
  return 0;
}

LRESULT Tillscope_Dlg::OnMeasureItem(WPARAM, LPARAM lParam) {
  // Windows asks the menu's owner, this window, to measure owner-drawn items. What the skin menu
  // does not claim goes on to the default handling; OnDrawItem works the same way.
  if (ts::CSkinMenu::OnMeasureItem(reinterpret_cast<MEASUREITEMSTRUCT*>(lParam))) return TRUE;
  return Default();
}

LRESULT Tillscope_Dlg::OnDrawItem(WPARAM, LPARAM lParam) {
  if (ts::CSkinMenu::OnDrawItem(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam))) return TRUE;
  return Default();
}

// ---- Background, label colours ------------------------------------------------------------------

HBITMAP Tillscope_Dlg::BackgroundOf(int nPass) const {
  switch (nPass) {
    case LAYOUT_640: return m_bmpBack640;
    case LAYOUT_640EX: return m_bmpBack640Ex;
    // Also catches any pass number without a case of its own.
    default: return m_bmpBack320;
  }
}

LRESULT Tillscope_Dlg::OnEraseBkgnd(WPARAM wParam, LPARAM) {
  HDC hdc = reinterpret_cast<HDC>(wParam);
  RECT rc;
  GetClientRect(m_hWnd, &rc);
  // Follows the pass last run and not the size mode, so the picture matches the layout on the
  // screen.
  HBITMAP hBack = m_bSkinBackground ? BackgroundOf(m_nLayoutPass) : nullptr;
  // A skin without the 640Ex picture: that size takes the built-in background.
  HBITMAP hDraw = hBack ? hBack : m_bmpDefaultBack;
  if (!hDraw) return Default();
  HDC hMem = CreateCompatibleDC(hdc);
  HGDIOBJ old = SelectObject(hMem, hDraw);
  BITMAP bm = {};
  GetObjectA(hDraw, sizeof(bm), &bm);
  if (hBack) {
    BitBlt(hdc, 0, 0, Width(rc), Height(rc), hMem, 0, 0, SRCCOPY);
    // Beyond a picture smaller than the window: its last column and row, stretched.
    if (bm.bmWidth < Width(rc))
      StretchBlt(hdc, bm.bmWidth, 0, Width(rc) - bm.bmWidth, Height(rc), hMem, bm.bmWidth - 1, 0, 1, bm.bmHeight, SRCCOPY);
    // Runs after the column on the right and over the full width, so it also fills the bottom
    // right corner. With a picture 480 high in a window 600 high, rows 480 to 599 repeat row 479.
    if (bm.bmHeight < Height(rc))
      StretchBlt(hdc, 0, bm.bmHeight, Width(rc), Height(rc) - bm.bmHeight, hMem, 0, bm.bmHeight - 1, bm.bmWidth, 1, SRCCOPY);
  } else {
    StretchBlt(hdc, 0, 0, Width(rc), Height(rc), hMem, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  }
  // The bitmap has to leave the memory DC before the DC is deleted; it is a member used for later
  // paintings, and a bitmap can be selected into one DC at a time.
  SelectObject(hMem, old);
  DeleteDC(hMem);
  return TRUE;
}

LRESULT Tillscope_Dlg::OnCtlColorStatic(WPARAM wParam, LPARAM lParam) {
  HDC hdc = reinterpret_cast<HDC>(wParam);
  const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
  for (int label : kColouredLabels) {
    if (label != id) continue;
    // Without a skin colour the label takes one that reads on the built-in background.
    const ts::SkinEntry& e = ts::GetSkinTable().Entry(QuickSkinEntry(label));
    SetBkMode(hdc, TRANSPARENT);
    SetTextColor(hdc, e.bHasColor ? e.crText : kBuiltInLabelText);
  }
  // Every static control gets the hollow brush, so the window's background shows behind it; the
  // colours above apply to the six coloured labels alone.
  return reinterpret_cast<LRESULT>(m_brHollow);
}

LRESULT Tillscope_Dlg::OnCtlColorBtn(WPARAM, LPARAM lParam) {
  // Around a skinned button's transparent corners the background shows, not the button face.
  if (SkinButton(GetDlgCtrlID(reinterpret_cast<HWND>(lParam)))) return reinterpret_cast<LRESULT>(m_brHollow);
  return Default();
}

// ---- Dragging and the cursor ----------------------------------------------------------------------

void Tillscope_Dlg::UpdateCursor(POINT pt) {
  if (LoadingFlag() || SearchingFlag()) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    return;
  }
  if (!PtInRect(&m_rcVideoArea, pt)) SetCursor(m_bDragging ? m_hHandClosed : m_hHandOpen);
}

LRESULT Tillscope_Dlg::OnSetCursor(WPARAM wParam, LPARAM lParam) {
  // While a load or a search runs the wait cursor stays, over every control.
  if (LoadingFlag() || SearchingFlag()) {
    SetCursor(LoadCursor(nullptr, IDC_WAIT));
    // TRUE ends the handling of WM_SETCURSOR; the default handling would replace the cursor just
    // set.
    return TRUE;
  }
  // Over the window's own surface the hand stays (the default would set the arrow
  // before every mouse move).
  if (reinterpret_cast<HWND>(wParam) == m_hWnd && LOWORD(lParam) == HTCLIENT) {
    POINT pt;
    // WM_SETCURSOR carries no position, so it is read from the system and converted to client
    // coordinates.
    GetCursorPos(&pt);
    ScreenToClient(m_hWnd, &pt);
    if (!PtInRect(&m_rcVideoArea, pt)) {
      UpdateCursor(pt);
      return TRUE;
    }
  }
  return Default();
}

LRESULT Tillscope_Dlg::OnLButtonDown(WPARAM, LPARAM lParam) {
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  // With the capture, mouse moves and the release reach this window even when the pointer runs
  // ahead of it and leaves it.
  SetCapture(m_hWnd);
  // Set before UpdateCursor, which picks the closed hand by it.
  m_bDragging = true;
  UpdateCursor(pt);
  m_ptDragStart = pt;
  return Default();
}

LRESULT Tillscope_Dlg::OnMouseMove(WPARAM wParam, LPARAM lParam) {
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (m_bDragging && (wParam & MK_LBUTTON)) {
    POINT d{0, 0};
    if (pt.x != 0 && pt.y != 0) d = POINT{pt.x - m_ptDragStart.x, pt.y - m_ptDragStart.y};
    // The start point stays fixed during a drag, because the window follows the pointer. From a
    // start at 50,40 a move to 57,38 gives 7,-2; once the window has moved by that, the pointer is
    // at 50,40 in client coordinates again.
    if (d.x || d.y) {
      RECT rc;
      GetWindowRect(m_hWnd, &rc);
      SetWindowPos(m_hWnd, nullptr, rc.left + d.x, rc.top + d.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      // The advanced window moves by the same offset, which keeps its place beside this one.
      if (m_pAdvSearchDlg) m_pAdvSearchDlg->MoveBy(d.x, d.y);
    }
  }
  UpdateCursor(pt);
  return Default();
}

LRESULT Tillscope_Dlg::OnLButtonUp(WPARAM, LPARAM lParam) {
  const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (m_bDragging) {
    m_bDragging = false;
    ReleaseCapture();
  }
  UpdateCursor(pt);
  return Default();
}

LRESULT Tillscope_Dlg::OnMove(WPARAM, LPARAM) {
  const LRESULT r = Default();
  // During a drag OnMouseMove already takes the advanced window along, so it is not repositioned
  // here as well.
  if (m_bDragging) return r;
  // The size of a maximized window changes with the screen resolution, so a new value means that
  // the advanced window must be placed again.
  const SIZE now{GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)};
  if (now.cx != m_MaxWindowSize.cx || now.cy != m_MaxWindowSize.cy) {
    m_MaxWindowSize = now;
    if (m_pAdvSearchDlg) m_pAdvSearchDlg->Reposition(m_nSizeMode);
  }
  return r;
}

// ---- Showing: the record-list font ---------------------------------------------------------------

LRESULT Tillscope_Dlg::OnShowWindow(WPARAM wParam, LPARAM lParam) {
  const LRESULT r = Default();
  // lParam is 0 when ShowWindow caused the message. Other values, such as the owner being
  // minimized or restored, are passed on so that the advanced window hides and returns together
  // with this one.
  if (lParam && m_pAdvSearchDlg && m_pAdvSearchDlg->Hwnd() && IsWindow(m_pAdvSearchDlg->Hwnd()))
    SendMessageA(m_pAdvSearchDlg->Hwnd(), WM_SHOWWINDOW, wParam, lParam);
  if (!m_bCustomListFont || !wParam) return r;
  LOGFONTA lf;
  if (!ReadListLogFont(m_hWnd, &lf)) return r;
  // Compares all the bytes of both structures; equal settings keep the current font and spare the
  // lists a change.
  if (memcmp(&lf, &m_ListLogFont, sizeof(lf)) == 0) return r;
  HFONT hNew = CreateFontIndirectA(&lf);
  if (!hNew) return r;  // the old font stays in use
  HFONT hOld = m_ListFont;
  m_ListFont = hNew;
  m_ListLogFont = lf;
  // Both users of the font get the new one before the old one is deleted, so that no list is left
  // drawing with a deleted font.
  m_Lists.SetListFont(m_ListFont);
  if (m_pAdvSearchDlg) m_pAdvSearchDlg->SetResultListFont(m_ListFont);
  if (hOld) DeleteObject(hOld);
  return r;
}
