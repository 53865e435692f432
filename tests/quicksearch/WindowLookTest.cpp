// The quick search window's look through the real window: size modes and the expanded
// state, the size and switch buttons with and without their menus, dragging, the mouse
// cursor, the record-list font, and pictures of the window compared with the skin's and
// the built-in bitmaps.
#include "tests/host/HostFixture.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "searchlink/AdvSearchPanel.h"
#include "quicksearch/Tillscope_Dlg.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "core/Config.h"
#include "skin/Skin.h"
#include "skin/SkinDraw.h"
#include "skin/SkinMenu.h"
#include "core/TimeOps.h"
#include "tools/gen/Generator.h"

namespace {

// A stand-in advanced search window: a real hidden window with the size and expand
// buttons that records what the quick search window asks of it.
class FakeAdvPanel : public IAdvSearchPanel {
 public:
  // The popup is created hidden and owned by the quick search window. Its two child buttons carry
  // the real control ids, because the tests expect the mouse cursor to be moved onto them.
  explicit FakeAdvPanel(HWND hQuick) {
    m_hWnd = CreateWindowExA(0, "STATIC", "adv", WS_POPUP, 0, 0, 300, 80, hQuick, nullptr, GetModuleHandleA(nullptr),
                             nullptr);
    CreateWindowA("BUTTON", "size", WS_CHILD | WS_VISIBLE, 10, 10, 40, 20, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_AS_SIZE)), nullptr, nullptr);
    CreateWindowA("BUTTON", "expand", WS_CHILD | WS_VISIBLE, 60, 10, 40, 20, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_AS_SWITCH)), nullptr, nullptr);
    s_live = this;
  }
  // The window may already have gone with its owner, hence the IsWindow check. s_live is cleared
  // just when it still names this panel, since a newer one may have taken its place.
  ~FakeAdvPanel() override {
    if (IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    if (s_live == this) s_live = nullptr;
  }
  HWND Hwnd() const override { return m_hWnd; }
  bool IsHidden() const override { return m_bHidden; }
  // The log entry is the method name, a space and the argument, and Called compares whole entries:
  // "ToggleShow 0" is found, "ToggleShow" alone is not. Changing this text means changing the
  // expectations in the tests.
  void ToggleShow(int n) override {
    Log("ToggleShow " + std::to_string(n));
    m_bHidden = !m_bHidden;
    // Shows the window without activating it, so the keyboard focus stays where it was.
    ShowWindow(m_hWnd, m_bHidden ? SW_HIDE : SW_SHOWNA);
  }
  void ShowFor(int n) override {
    Log("ShowFor " + std::to_string(n));
    m_bHidden = false;
    ShowWindow(m_hWnd, SW_SHOWNA);
  }
  void Reposition(int n) override { Log("Reposition " + std::to_string(n)); }
  void ApplyViewSize(int n) override { Log("ApplyViewSize " + std::to_string(n)); }
  void MoveBy(int dx, int dy) override { Log("MoveBy " + std::to_string(dx) + "," + std::to_string(dy)); }
  void FillTextCombo(const std::string&) override {}
  void SetResultListFont(HFONT hFont) override {
    Log("SetResultListFont");
    m_hFont = hFont;
  }
  // Remembers just the last state given to each button. The value of the enumeration is the index,
  // so it has to stay within the seven entries of twins.
  void EnablePlayback(AdvPlayback a, bool bEnable) override { twins[static_cast<int>(a)] = bEnable ? 1 : 0; }
  void ShowPlaying(bool, int) override {}
  void Close() override {
    Log("Close");
    m_bHidden = true;
    ShowWindow(m_hWnd, SW_HIDE);
  }

  void Log(const std::string& s) { calls.push_back(s); }
  bool Called(const std::string& s) const { return std::find(calls.begin(), calls.end(), s) != calls.end(); }
  std::vector<std::string> calls;
  HFONT m_hFont = nullptr;
  int twins[7] = {-1, -1, -1, -1, -1, -1, -1};  // the state last given to each playback button (-1: none)
  // Lets a test reach the panel that the dialog had made through the factory; the most recently
  // created one wins.
  static FakeAdvPanel* s_live;

 private:
  HWND m_hWnd = nullptr;
  bool m_bHidden = true;
};
FakeAdvPanel* FakeAdvPanel::s_live = nullptr;

// Has the signature the factory setter expects. The tests look at the new panel through s_live and
// do not delete it.
IAdvSearchPanel* MakeFakePanel(HWND hQuick, const IQuickSearchHost*) { return new FakeAdvPanel(hQuick); }

// Answers the next pop-up menu of this thread: notes its items, then picks the item at
// the 1-based position, or dismisses the menu (0).
class MenuAnswer {
 public:
  struct Item {
    UINT nId;
    bool bChecked;
    std::string text;
  };
  // Must be created before the click that opens the menu. An open menu runs its own message loop
  // inside that click, so the test cannot act until the menu has closed; the timer messages that
  // loop dispatches are what call Tick. One instance may live at a time, since the timer callback
  // carries no user data and finds its object through s_self.
  explicit MenuAnswer(int nPick) : m_nPick(nPick) {
    s_self = this;
    m_timer = SetTimer(nullptr, 0, 10, &Tick);
  }
  ~MenuAnswer() {
    KillTimer(nullptr, m_timer);
    s_self = nullptr;
  }
  bool Shown() const { return m_bShown; }
  std::vector<Item> items;

 private:
  static BOOL CALLBACK FindMenu(HWND h, LPARAM lp) {
    char cls[16] = {};
    GetClassNameA(h, cls, sizeof(cls));
    // "#32768" is the window class Windows uses for menus. Returning FALSE ends the enumeration
    // with the handle stored through lp.
    if (strcmp(cls, "#32768") == 0 && IsWindowVisible(h)) {
      *reinterpret_cast<HWND*>(lp) = h;
      return FALSE;
    }
    return TRUE;
  }
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    MenuAnswer* self = s_self;
    // The answer is given once. Further ticks can arrive before the posted keys have closed the
    // menu, and a second answer would send keys to whatever has the menu loop next.
    if (!self || self->m_bShown) return;
    HWND hMenuWnd = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), &FindMenu, reinterpret_cast<LPARAM>(&hMenuWnd));
    if (!hMenuWnd) return;
    HMENU hMenu = reinterpret_cast<HMENU>(SendMessageA(hMenuWnd, MN_GETHMENU, 0, 0));
    // Owner-drawn items hold no readable text in the menu itself, so it is taken from the skin
    // menu's own item list, which is matched by position. Without an active skin menu the text
    // stays empty.
    const ts::CSkinMenu* active = ts::CSkinMenu::Active();
    for (int i = 0; hMenu && i < GetMenuItemCount(hMenu); ++i) {
      MENUITEMINFOA mii = {};
      mii.cbSize = sizeof(mii);
      mii.fMask = MIIM_ID | MIIM_STATE | MIIM_FTYPE;
      GetMenuItemInfoA(hMenu, i, TRUE, &mii);
      Item it{mii.wID, (mii.fState & MFS_CHECKED) != 0, ""};
      if (active && i < static_cast<int>(active->Items().size())) it.text = active->Items()[i].text;
      EXPECT_TRUE(mii.fType & MFT_OWNERDRAW) << i;
      self->items.push_back(it);
    }
    self->m_bShown = true;
    if (self->m_nPick == 0) {
      // The keys are posted, not sent: Tick runs inside the menu's message loop, which handles
      // them after Tick has returned.
      PostMessageA(hMenuWnd, WM_KEYDOWN, VK_ESCAPE, 0);
      return;
    }
    // A menu that has just opened has no selected item, so the first Down selects item 1 and pick
    // 3 takes three Downs. Return then chooses the selected item.
    for (int i = 0; i < self->m_nPick; ++i) PostMessageA(hMenuWnd, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(hMenuWnd, WM_KEYDOWN, VK_RETURN, 0);
  }

  int m_nPick;
  UINT_PTR m_timer = 0;
  bool m_bShown = false;
  static MenuAnswer* s_self;
};
MenuAnswer* MenuAnswer::s_self = nullptr;

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }

// The generated installation's skin, read once.
const ts::SkinTable& GeneratedSkin() {
  // Built once from a freshly generated installation and kept until the process ends. Callers get
  // it as const; UseSkin copies it into the active table, so a test may change that copy without
  // affecting the next test.
  static ts::SkinTable* s_skin = [] {
    tsgen::GenOptions opt;
    opt.root = tstest::FreshDir("look_skin");
    opt.from = opt.to = ts::MakeTime(2024, 5, 3);
    opt.nCameras = 2;
    std::string err;
    EXPECT_TRUE(tsgen::GenIniFiles(opt, &err)) << err;
    auto* t = new ts::SkinTable();
    // Appended without a separator, which relies on the root directory ending in a backslash.
    const std::string folder = opt.root + "Metal_Style\\QuickSearch_CommRes\\";
    ts::LoadSkinFile(*t, folder + "QS_skin_Metal_Style.ini", folder);
    return t;
  }();
  return *s_skin;
}

class LookTest : public hosttest::HostTest {
 protected:
  // Points the configuration at this test's own directory before anything is written or read
  // there. The panel class, menu setting, skin and panel factory are in place before a test calls
  // Open, and a test that wants others changes them first.
  void SetUp() override {
    HostTest::SetUp();
    m_win = m_dir + "Windows\\";
    CreateDirectoryA(m_win.c_str(), nullptr);
    ts::SetConfigPaths(ts::ConfigPaths{m_win, m_dir});
    SetPanelClass(1);
    SetUseMenu(0);
    UseSkin(true);
    SetAdvSearchPanelFactory(&MakeFakePanel);
  }
  // Skin table, paths, panel class and factory are global to the process, so they are put back
  // here. The base class goes first, so whatever it still does with the window happens with these
  // settings in place.
  void TearDown() override {
    HostTest::TearDown();
    SetAdvSearchPanelFactory(nullptr);
    ts::GetSkinTable() = ts::SkinTable();
    ts::SetConfigPaths(ts::ConfigPaths{});
    ts::ResetPanelResClass();
  }

  // Even without a skin the advanced search stays offered by default, because the flag is set
  // after the table has been replaced. Passing false for bAdvSearch takes the offer away in either
  // case.
  void UseSkin(bool bSkin, bool bAdvSearch = true) {
    ts::GetSkinTable() = bSkin ? GeneratedSkin() : ts::SkinTable();
    ts::GetSkinTable().nUseAdvSearch = bAdvSearch ? 1 : 0;
  }
  void SetPanelClass(int n) {
    ts::WriteIniInt(m_win + "TalPal.ini", "Panel", "nRes", n);
    // The class is cached after being read, so writing the file alone would leave the old value in
    // use.
    ts::ResetPanelResClass();
  }
  // Decides whether the size button opens a menu or switches directly. The switch button does not
  // depend on it: SwitchMenuExpandsOrShowsTheAdvancedWindow gets its menu with the setting at 0.
  void SetUseMenu(int n) { ts::WriteIniInt(m_win + "Tillscope.ini", "Debug", "UseMenu", n); }

  // Opens the window, or sends the request to the one already open, and takes the dialog pointer
  // again, which is needed after a close.
  Tillscope_Dlg* Open(WORD flags = SF_EXPANDED) {
    EXPECT_EQ(0, Go(hosttest::Request(0, 0), SF_MODELESS | flags, m_host));
    dlg = g_pSearchDlg;
    return dlg;
  }
  FakeAdvPanel* Adv() const { return FakeAdvPanel::s_live; }
  RECT Place(int id) const {
    RECT rc{};
    GetWindowRect(Item(id), &rc);
    // Treats the rectangle as two points and turns screen into client coordinates of the window,
    // the system in which the skin gives its places.
    MapWindowPoints(nullptr, g_hSearchWnd, reinterpret_cast<POINT*>(&rc), 2);
    return rc;
  }
  SIZE WindowSize() const {
    RECT rc;
    GetWindowRect(g_hSearchWnd, &rc);
    return SIZE{Width(rc), Height(rc)};
  }
  static POINT Centre(HWND h) {
    RECT rc;
    GetWindowRect(h, &rc);
    return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
  }
  static POINT Cursor() {
    POINT pt;
    GetCursorPos(&pt);
    return pt;
  }
  static bool Same(POINT a, POINT b) { return a.x == b.x && a.y == b.y; }
  // A point of the window's own surface (no control there), in client coordinates.
  POINT Background() const {
    // Tries a grid of points three pixels apart and returns the first at which the window itself,
    // not a child, is found. Hidden children are ignored, so their places count as surface. The
    // result (-1, -1) means there was none.
    for (int y = 4; y < 370; y += 3)
      for (int x = 4; x < 390; x += 3) {
        POINT pt{x, y};
        if (ChildWindowFromPointEx(g_hSearchWnd, pt, CWP_SKIPINVISIBLE) == g_hSearchWnd) return pt;
      }
    return POINT{-1, -1};
  }

  std::string m_win;
  Tillscope_Dlg* dlg = nullptr;
};

// Every control a pass places and its skin entry.
const struct {
  int nId;
  const char* pszEntry;
} kPlaced[] = {
    {IDC_SIZE_BUTTON, "Button_Size"},     {IDC_SWITCH, "Button_Switch"},         {IDC_EXIT, "Button_Exit"},
    {IDC_PREV_10FRAMES, "Button_Per10"},  {IDC_PREV_FRAME, "Button_Per1"},       {IDC_PLAY, "Button_Play"},
    {IDC_NEXT_FRAME, "Button_Next1"},     {IDC_NEXT_10FRAMES, "Button_Next10"},  {IDC_PANEL_SEEK, "SeekPlant"},
    {IDC_REPLEX, "Button_Replex"},        {IDC_NEXT_DAY, "Button_NextDay"},      {IDC_PREV_SEC, "Button_PreSec1"},
    {IDC_TEXT_DAY, "Text_Day"},           {IDC_TEXT_SEC, "Text_Sec"},            {IDC_SEPARATOR, "Separate"},
    {IDC_COMBO_POS, "ComboBox_Cam"},      {IDC_PICK_DATE, "ComboBox_Date"},      {IDC_GO, "Button_Go"},
    {IDC_FIND_NEXT, "Button_SearchNext"}, {IDC_PREV_VOID, "Button_PreVoid"},     {IDC_TEXT_TRAN, "Text_Tran"},
    {IDC_VIDEO_AREA, "Avi Frame Area"},   {IDC_PANEL_TIME, "DateTimeLCD"},
};

// Runs the modes from 2 down to 0 and compares the window and its controls with the skin's numbers
// for the layout in use. The order matters for the end: the shrunk size is checked against the 320
// entry, which holds because mode 0 came last.
TEST_F(LookTest, EachSizeModeHasTheSkinsWindowSizesAndPlaces) {
  Open(SF_EXPANDED);
  const ts::SkinTable& skin = ts::GetSkinTable();
  ASSERT_NE(nullptr, Adv());
  struct Case {
    int mode;
    int pass;
  } cases[] = {{2, LAYOUT_640EX}, {1, LAYOUT_640}, {0, LAYOUT_320}};
  for (const Case& c : cases) {
    // Emptied for each mode, so a "Reposition" or "ApplyViewSize" found below belongs to this
    // change of size.
    Adv()->calls.clear();
    dlg->SetSizeMode(c.mode);
    EXPECT_EQ(c.mode, dlg->SizeMode());
    EXPECT_EQ(c.pass, dlg->LayoutPass());
    EXPECT_EQ(skin.szExpand[c.pass].cx, WindowSize().cx) << c.mode;
    EXPECT_EQ(skin.szExpand[c.pass].cy, WindowSize().cy) << c.mode;
    EXPECT_TRUE(IsWindowVisible(g_hSearchWnd));
    for (const auto& p : kPlaced) {
      RECT want = skin.Entry(p.pszEntry).Rect(c.pass);
      const RECT got = Place(p.nId);
      // A combo box's height in the skin is that of its drop-down list.
      if (p.nId == IDC_COMBO_POS) want.bottom = got.bottom;
      EXPECT_TRUE(EqualRect(&want, &got)) << p.pszEntry << " mode " << c.mode << ": " << got.left << "," << got.top;
    }
    // The record list, and the labels of the time display on its panel.
    RECT list{};
    GetWindowRect(dlg->Lists().CurrentList()->m_hWnd, &list);
    MapWindowPoints(nullptr, g_hSearchWnd, reinterpret_cast<POINT*>(&list), 2);
    const RECT wantList = skin.Entry("Event List").Rect(c.pass);
    EXPECT_TRUE(EqualRect(&wantList, &list)) << c.mode;
    // The label is a child of the time panel, but its skin rectangle is relative to the whole
    // window, so it is mapped to the window like the others.
    HWND hDate = GetDlgItem(Item(IDC_PANEL_TIME), IDC_LABEL_DATE);
    RECT date{};
    GetWindowRect(hDate, &date);
    MapWindowPoints(nullptr, g_hSearchWnd, reinterpret_cast<POINT*>(&date), 2);
    const RECT wantDate = skin.Entry("Text_LCD_Date").Rect(c.pass);
    EXPECT_TRUE(EqualRect(&wantDate, &date)) << c.mode;
    // The advanced window follows and takes the layout of the size.
    EXPECT_TRUE(Adv()->Called("Reposition " + std::to_string(c.mode))) << c.mode;
    EXPECT_TRUE(Adv()->Called("ApplyViewSize " + std::to_string(c.mode))) << c.mode;
    // The diagnostic record of the video placement: the panel's skin rectangle and place.
    const std::string debug = m_win + "Tillscope_Debug.ini";
    // Both large layouts are recorded under "640", giving the key "DateTimeLCD.pt640Set"; the
    // small one uses "320".
    const std::string size = c.pass == LAYOUT_320 ? "320" : "640";
    EXPECT_EQ("1", ts::ReadIniText(debug, "Last Position", "DateTimeLCD.bMove"));
    EXPECT_EQ("1", ts::ReadIniText(debug, "Last Position", "DateTimeLCD.Visible"));
    const RECT lcd = skin.Entry("DateTimeLCD").Rect(c.pass);
    char set[64];
    // The record holds left, top, width and height, not the four edges of the rectangle.
    snprintf(set, sizeof(set), "%d,%d,%d,%d", static_cast<int>(lcd.left), static_cast<int>(lcd.top), Width(lcd),
             Height(lcd));
    EXPECT_EQ(set, ts::ReadIniText(debug, "Last Position", ("DateTimeLCD.pt" + size + "Set").c_str())) << c.mode;
  }
  // Shrinking keeps the top-left corner and takes the size mode's shrunk size.
  RECT before;
  GetWindowRect(g_hSearchWnd, &before);
  // The size mode stays 0; just the expanded state changes, so the width and height come from
  // szUnExpand instead of szExpand.
  dlg->ApplyExpandState(false);
  RECT after;
  GetWindowRect(g_hSearchWnd, &after);
  EXPECT_EQ(before.left, after.left);
  EXPECT_EQ(before.top, after.top);
  EXPECT_EQ(skin.szUnExpand[ts::SKIN_320].cx, Width(after));
  EXPECT_EQ(skin.szUnExpand[ts::SKIN_320].cy, Height(after));
}

// Where the button leads depends on the offer of advanced search and the panel class. With the
// offer, class 1 alternates between modes 0 and 2, while class 0 goes from 0 to 1 and from 1 or 2
// back to 0. Without it the class plays no part: 0 goes to 1, 1 to 0, and 2 to 1.
TEST_F(LookTest, SizeButtonSwitchesDirectlyAndMovesTheCursorToItsTarget) {
  struct Case {
    const char* what;
    bool adv;
    int panelClass;
    int from;
    int to;
  } cases[] = {
      {"panel class 1: 320 to 640Ex", true, 1, 0, 2},
      {"panel class 1: 640Ex to 320", true, 1, 2, 0},
      {"panel class 0: 320 to 640", true, 0, 0, 1},
      {"panel class 0: 640 to 320", true, 0, 1, 0},
      {"panel class 0: 640Ex to 320", true, 0, 2, 0},
      {"without advanced search: 320 to 640", false, 1, 0, 1},
      {"without advanced search: 640 to 320", false, 1, 1, 0},
      {"without advanced search: 640Ex to 640", false, 1, 2, 1},
  };
  for (const Case& c : cases) {
    UseSkin(true, c.adv);
    SetPanelClass(c.panelClass);
    Open();
    dlg->SetSizeMode(c.from);
    // Parks the cursor away from the button, so finding it at the button's centre afterwards
    // proves that the click moved it.
    SetCursorPos(1, 1);
    Click(IDC_SIZE_BUTTON);
    EXPECT_EQ(c.to, dlg->SizeMode()) << c.what;
    EXPECT_TRUE(Same(Centre(Item(IDC_SIZE_BUTTON)), Cursor())) << c.what;
    // Closes the window so that the next row opens a new one under its own skin and panel class.
    SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  }
  // With the advanced window shown and its easy panel in the new size (640 in the
  // generated skin), the cursor goes to that window's size button.
  UseSkin(true, true);
  SetPanelClass(0);
  Open();
  // The fake panel starts hidden, and one toggle shows it. The click then goes from mode 0 to 1,
  // for which the generated skin has the easy panel.
  Adv()->ToggleShow(0);
  Click(IDC_SIZE_BUTTON);
  EXPECT_EQ(1, dlg->SizeMode());
  EXPECT_TRUE(Same(Centre(GetDlgItem(Adv()->Hwnd(), IDC_AS_SIZE)), Cursor()));
  // The advanced window's own size button sends WM_SD_MSG_SIZE.
  EXPECT_EQ(0, SendMessageA(g_hSearchWnd, WM_SD_MSG_SIZE, 0, 0));
  EXPECT_EQ(0, dlg->SizeMode());
  EXPECT_TRUE(Same(Centre(Item(IDC_SIZE_BUTTON)), Cursor())) << "no easy panel at size 320";
}

// Items 1 to 3 stand for modes 0 to 2, so the checked item is the one whose index equals the mode
// before the click. Starting at mode 1, the picks lead to 2, 2 again, 2 after a dismissal, and 0.
// Picking the current size still moves the cursor to the button; dismissing the menu leaves it
// alone.
TEST_F(LookTest, SizeMenuOffersTheSizesWithTheCurrentOneChecked) {
  SetUseMenu(1);
  Open();
  dlg->SetSizeMode(1);
  struct Case {
    int pick;  // 1-based, 0 dismisses
    int mode;
    bool cursorMoved;
  } cases[] = {{3, 2, true}, {3, 2, true}, {0, 2, false}, {1, 0, true}};
  for (const Case& c : cases) {
    const int before = dlg->SizeMode();
    SetCursorPos(3, 3);
    // In place before the click, which returns after the menu has been answered.
    MenuAnswer answer(c.pick);
    Click(IDC_SIZE_BUTTON);
    ASSERT_TRUE(answer.Shown()) << c.pick;
    ASSERT_EQ(3u, answer.items.size());
    const char* texts[] = {"Normal", "Large", "Extension"};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(static_cast<UINT>(i + 1), answer.items[i].nId);
      EXPECT_EQ(texts[i], answer.items[i].text);
      EXPECT_EQ(i == before, answer.items[i].bChecked) << i;
    }
    EXPECT_EQ(c.mode, dlg->SizeMode()) << c.pick;
    EXPECT_EQ(c.cursorMoved, Same(Centre(Item(IDC_SIZE_BUTTON)), Cursor())) << c.pick;
  }
}

TEST_F(LookTest, SwitchMenuExpandsOrShowsTheAdvancedWindow) {
  Open(0);
  const ts::SkinTable& skin = ts::GetSkinTable();
  EXPECT_FALSE(dlg->Expanded());
  EXPECT_EQ(skin.szUnExpand[ts::SKIN_320].cx, WindowSize().cx);
  {
    // The braces end each answer's life before the next is created; two at once would compete for
    // the same static pointer.
    MenuAnswer answer(1);  // "Expand/shrink Dialog"
    Click(IDC_SWITCH);
    ASSERT_TRUE(answer.Shown());
    ASSERT_EQ(2u, answer.items.size());
    EXPECT_EQ("Expand/shrink Dialog", answer.items[0].text);
    EXPECT_FALSE(answer.items[0].bChecked);
    EXPECT_EQ("Advanced Search", answer.items[1].text);
    EXPECT_FALSE(answer.items[1].bChecked) << "the advanced window is hidden";
  }
  EXPECT_TRUE(dlg->Expanded());
  EXPECT_EQ(skin.szExpand[ts::SKIN_320].cx, WindowSize().cx);
  EXPECT_TRUE(Same(Centre(Item(IDC_SWITCH)), Cursor()));
  {
    MenuAnswer answer(2);  // "Advanced Search": slides it in for the size mode
    // Parked away from the button to show that this menu item, unlike expanding, does not move the
    // cursor.
    SetCursorPos(5, 5);
    Click(IDC_SWITCH);
    ASSERT_TRUE(answer.Shown());
    EXPECT_TRUE(answer.items[0].bChecked);
  }
  EXPECT_TRUE(Adv()->Called("ToggleShow 0"));
  EXPECT_FALSE(Adv()->IsHidden());
  EXPECT_TRUE(Same(POINT{5, 5}, Cursor())) << "showing the advanced window leaves the cursor";
  {
    // Dismisses the menu, because just the check mark is of interest: it must now show the
    // advanced window as visible.
    MenuAnswer answer(0);
    Click(IDC_SWITCH);
    ASSERT_TRUE(answer.Shown());
    EXPECT_TRUE(answer.items[1].bChecked) << "the advanced window is shown";
  }
  EXPECT_TRUE(dlg->Expanded());
  // At 640 the advanced window's easy panel takes the cursor.
  dlg->SetSizeMode(1);
  {
    MenuAnswer answer(1);
    // Stands for a click on the advanced window's own switch button. It opens the same menu, and
    // item 1 shrinks the window that was expanded above.
    SendMessageA(g_hSearchWnd, WM_SD_MSG_SWITCH, 0, 0);
  }
  EXPECT_FALSE(dlg->Expanded());
  EXPECT_EQ(skin.szUnExpand[ts::SKIN_640].cx, WindowSize().cx);
  EXPECT_TRUE(Same(Centre(GetDlgItem(Adv()->Hwnd(), IDC_AS_SWITCH)), Cursor()));
  // The advanced window's Exit closes both windows (a modeless window hides).
  EXPECT_EQ(0, SendMessageA(g_hSearchWnd, WM_SD_MSG_EXIT, 0, 0));
  EXPECT_TRUE(Adv()->Called("Close"));
  EXPECT_FALSE(IsWindowVisible(g_hSearchWnd));
}

// Each playback button of the advanced window shows the state of its twin here, whichever
// of them a search's start and end change.
TEST_F(LookTest, AdvancedTwinsFollowTheirButtonsThroughASearch) {
  Open();
  ASSERT_TRUE(Adv());
  // Compares each button's enabled state here with the last state the fake panel was given. A
  // button the panel was never told about still holds -1, which equals neither 0 nor 1 and fails.
  auto check = [&](const char* when) {
    for (AdvPlayback a : {AdvPlayback::Replex, AdvPlayback::Pre1, AdvPlayback::Pre10, AdvPlayback::Play,
                          AdvPlayback::Pause, AdvPlayback::Next10, AdvPlayback::Next1})
      EXPECT_EQ(Enabled(QuickButtons::TwinOf(a)) ? 1 : 0, Adv()->twins[static_cast<int>(a)])
          << when << ", twin of " << QuickButtons::TwinOf(a);
  };
  check("opened");
  // Has to be waiting before the search starts, since the message box about the missing result
  // blocks until somebody closes it.
  tstest::BoxWatchdog box("Search Dialog", 10000);  // no records: "Can't find"
  Click(IDC_NEXT_TRAN);
  ASSERT_TRUE(dlg->IsBusy());
  check("searching");
  WaitIdle();
  // Waits for the search threads that exist, so the final comparison is made after their end and
  // not somewhere in between.
  for (int k = 0; k < Tillscope_Dlg::kSearchKinds; ++k) {
    if (HANDLE h = dlg->SearchThread(k)) { EXPECT_TRUE(ui::WaitServingSent(h, 30000)); }
  }
  EXPECT_TRUE(box.Wait());
  check("ended");
}

// Without the offer of advanced search there is no menu: one click expands, the next shrinks.
TEST_F(LookTest, WithoutAdvancedSearchTheSwitchButtonExpandsDirectly) {
  UseSkin(true, false);
  SetAdvSearchPanelFactory(nullptr);
  Open(0);
  EXPECT_EQ(nullptr, dlg->AdvSearchPanel());
  Click(IDC_SWITCH);
  EXPECT_TRUE(dlg->Expanded());
  EXPECT_EQ(ts::GetSkinTable().szExpand[ts::SKIN_320].cx, WindowSize().cx);
  EXPECT_TRUE(Same(Centre(Item(IDC_SWITCH)), Cursor()));
  Click(IDC_SWITCH);
  EXPECT_FALSE(dlg->Expanded());
  // With advanced search offered but no advanced window, its menu item does nothing.
  UseSkin(true, true);
  {
    MenuAnswer answer(2);
    Click(IDC_SWITCH);
    ASSERT_TRUE(answer.Shown());
    EXPECT_TRUE(answer.items[1].bChecked) << "no advanced window counts as shown";
  }
  EXPECT_FALSE(dlg->Expanded());
}

// A request carries the wanted expanded state, and the window adopts it in place: its top-left
// corner stays, just the size changes.
TEST_F(LookTest, RequestsSetTheExpandedStateAndTheSizeOfAWindowShownAgain) {
  Open(0);
  RECT rc;
  GetWindowRect(g_hSearchWnd, &rc);
  EXPECT_EQ(ts::GetSkinTable().szUnExpand[ts::SKIN_320].cx, WindowSize().cx);
  Go(hosttest::Request(0, 0), SF_EXPANDED, m_host);
  EXPECT_TRUE(dlg->Expanded());
  EXPECT_EQ(ts::GetSkinTable().szExpand[ts::SKIN_320].cx, WindowSize().cx);
  RECT now;
  GetWindowRect(g_hSearchWnd, &now);
  EXPECT_EQ(rc.left, now.left);
  EXPECT_EQ(rc.top, now.top);
  Go(hosttest::Request(0, 0), 0, m_host);
  EXPECT_FALSE(dlg->Expanded());
  EXPECT_EQ(ts::GetSkinTable().szUnExpand[ts::SKIN_320].cx, WindowSize().cx);

  // A visible window keeps its size mode; one shown again takes it from "ViewSize" and
  // the panel class, and shows the advanced window when "ShowAdvSearch" asks for it.
  ts::WriteIniInt(m_win + "Tillscope.ini", "DefaultSetting", "ViewSize", 1);
  ts::WriteIniInt(m_win + "Tillscope.ini", "DefaultSetting", "ShowAdvSearch", 1);
  Go(hosttest::Request(0, 0), SF_EXPANDED, m_host);
  EXPECT_EQ(0, dlg->SizeMode());
  EXPECT_TRUE(Adv()->IsHidden());
  ShowWindow(g_hSearchWnd, SW_HIDE);
  Go(hosttest::Request(0, 0), SF_EXPANDED, m_host);
  EXPECT_EQ(2, dlg->SizeMode());
  EXPECT_TRUE(Adv()->Called("ShowFor 2"));

  // Without advanced search a mode of 2 is laid out as size 320.
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  // The new window still takes mode 2 from the settings, but that layout needs advanced search.
  // Mode and layout therefore differ here, and sizes and places must come from the 320 entries.
  UseSkin(true, false);
  Open(SF_EXPANDED);
  EXPECT_EQ(2, dlg->SizeMode());
  EXPECT_EQ(LAYOUT_320, dlg->LayoutPass());
  EXPECT_EQ(ts::GetSkinTable().szExpand[ts::SKIN_320].cx, WindowSize().cx);
  const RECT want = ts::GetSkinTable().Entry("Button_Play").Rect(ts::SKIN_320), got = Place(IDC_PLAY);
  EXPECT_TRUE(EqualRect(&want, &got));
}

TEST_F(LookTest, DraggingTheBackgroundMovesTheWindowAndTheAdvancedWindow) {
  Open();
  const POINT p = Background();
  ASSERT_GE(p.x, 0);
  RECT start;
  GetWindowRect(g_hSearchWnd, &start);
  // The drag is played with sent messages in client coordinates, so the real mouse has no part in
  // it.
  SendMessageA(g_hSearchWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_TRUE(dlg->Dragging());
  EXPECT_EQ(g_hSearchWnd, GetCapture());
  // Twenty to the right and ten down of the point where the button went down, which must move the
  // window by the same amount and pass "MoveBy 20,10" on to the advanced window.
  SendMessageA(g_hSearchWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 20, p.y + 10));
  RECT moved;
  GetWindowRect(g_hSearchWnd, &moved);
  EXPECT_EQ(start.left + 20, moved.left);
  EXPECT_EQ(start.top + 10, moved.top);
  EXPECT_EQ(Width(start), Width(moved));
  EXPECT_TRUE(Adv()->Called("MoveBy 20,10"));
  // A point on the client's left or top edge does not move it; nor does a move without the button.
  SendMessageA(g_hSearchWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0, p.y + 30));
  SendMessageA(g_hSearchWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x + 30, p.y + 30));
  RECT still;
  GetWindowRect(g_hSearchWnd, &still);
  EXPECT_TRUE(EqualRect(&moved, &still));
  SendMessageA(g_hSearchWnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_FALSE(dlg->Dragging());
  EXPECT_NE(g_hSearchWnd, GetCapture());
  // The same message that moved the window before has no effect now, because the release has ended
  // the drag and given up the capture.
  SendMessageA(g_hSearchWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.x + 20, p.y + 10));
  GetWindowRect(g_hSearchWnd, &still);
  EXPECT_TRUE(EqualRect(&moved, &still)) << "no drag after the release";
}

TEST_F(LookTest, CursorIsAHandOverTheBackgroundAndWaitsWhileBusy) {
  Open();
  // Loading the same cursor resource again gives the same shared handle, which is why the handles
  // can be compared with GetCursor.
  HCURSOR open = LoadCursorA(ui::ResourceModule(), MAKEINTRESOURCEA(IDC_HAND_OPEN));
  HCURSOR closed = LoadCursorA(ui::ResourceModule(), MAKEINTRESOURCEA(IDC_HAND_CLOSED));
  HCURSOR wait = LoadCursor(nullptr, IDC_WAIT);
  ASSERT_TRUE(open && closed && open != closed);
  const POINT p = Background();
  POINT screen = p;
  ClientToScreen(g_hSearchWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  // Clears the cursor first, so an open hand afterwards can just have come from the message
  // handler.
  SetCursor(nullptr);
  // The low word tells that the pointer is in the client area, the high word which mouse message
  // led to the request.
  SendMessageA(g_hSearchWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(g_hSearchWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(open, GetCursor()) << "over the background";
  SendMessageA(g_hSearchWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(open, GetCursor());
  SendMessageA(g_hSearchWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(closed, GetCursor()) << "while dragging";
  SendMessageA(g_hSearchWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(g_hSearchWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(closed, GetCursor());
  SendMessageA(g_hSearchWnd, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(open, GetCursor());
  // Inside the video area the cursor is the video screen's.
  const RECT video = dlg->VideoAreaRect();
  SetCursor(nullptr);
  SendMessageA(g_hSearchWnd, WM_MOUSEMOVE, 0, MAKELPARAM(video.left + 20, video.top + 20));
  // Still null: the window's mouse handling has left the cursor alone over the video.
  EXPECT_EQ(nullptr, GetCursor());
  // While loading the wait cursor stays, over a button too.
  dlg->SetLoadingFlag(true);
  // Child controls pass WM_SETCURSOR to their parent first, so the window can force the wait
  // cursor over its buttons as well.
  SendMessageA(g_hSearchWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(Item(IDC_PLAY)), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(wait, GetCursor()) << "while loading";
  SendMessageA(g_hSearchWnd, WM_MOUSEMOVE, 0, MAKELPARAM(p.x, p.y));
  EXPECT_EQ(wait, GetCursor());
  // Loading is switched off before searching is switched on, so each state is shown to bring the
  // wait cursor by itself.
  dlg->SetLoadingFlag(false);
  dlg->SetSearchingFlag(true);
  SendMessageA(g_hSearchWnd, WM_SETCURSOR, reinterpret_cast<WPARAM>(g_hSearchWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(wait, GetCursor()) << "while searching";
  dlg->SetSearchingFlag(false);
}

TEST_F(LookTest, ShowingTheWindowGivesTheListsAChangedPosFont) {
  // Writes the font to both files, so the outcome is the same whichever of the two is read.
  for (const char* f : {"TalLan.ini", "POSWatch.ini"})
    ts::WriteIniText(m_win + f, "Typer_Setup", "Font", "Courier New,-12,0,0,400,0,0");
  Open();
  auto face = [](HWND h) {
    LOGFONTA lf = {};
    // GetObject returns the name the font was created with, not the face that is finally drawn, so
    // the check does not need these fonts to be installed.
    GetObjectA(reinterpret_cast<HFONT>(SendMessageA(h, WM_GETFONT, 0, 0)), sizeof(lf), &lf);
    return std::string(lf.lfFaceName);
  };
  for (int n : {0, 1}) EXPECT_EQ("Courier New", face(dlg->Lists().List(n).m_hWnd));
  const HFONT first = dlg->ListFont();
  // Unchanged: showing again recreates nothing.
  ShowWindow(g_hSearchWnd, SW_HIDE);
  ShowWindow(g_hSearchWnd, SW_SHOW);
  // The same handle means that the font was not created again, and the advanced window has not
  // been given one either.
  EXPECT_EQ(first, dlg->ListFont());
  EXPECT_FALSE(Adv()->Called("SetResultListFont"));
  for (const char* f : {"TalLan.ini", "POSWatch.ini"})
    ts::WriteIniText(m_win + f, "Typer_Setup", "Font", "Liberation Mono,-12,0,0,400,0,0");
  ShowWindow(g_hSearchWnd, SW_HIDE);
  EXPECT_EQ(first, dlg->ListFont()) << "hiding changes nothing";
  // Showing is the moment at which the changed setting is read. Both lists, the stored LOGFONT and
  // the advanced window must then agree; the latter gets the very same handle, not a copy.
  ShowWindow(g_hSearchWnd, SW_SHOW);
  for (int n : {0, 1}) EXPECT_EQ("Liberation Mono", face(dlg->Lists().List(n).m_hWnd));
  EXPECT_EQ(std::string("Liberation Mono"), dlg->ListLogFont().lfFaceName);
  EXPECT_TRUE(Adv()->Called("SetResultListFont"));
  EXPECT_EQ(dlg->ListFont(), Adv()->m_hFont);
}

TEST_F(LookTest, OpenedWithoutARequestListsTheTimeLinesOfCameraZero) {
  g_wDBMode = 2;  // time-line files "Cam%d.dst*"
  // One extra time-line file makes a count of two, as the recording's own line is counted along
  // with it. The number in the file name is one more than the camera index, so camera 0 looks for
  // "Cam1".
  ASSERT_TRUE(tstest::WriteTextFile(m_dir + "Cam1.dst01", "x"));
  ASSERT_EQ(1, SearchDlg_ModelessEx(m_host, nullptr, SF_MODELESS));
  WaitIdle();
  ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
  EXPECT_EQ(2, g_pSearchDlg->TimelineCount());
  HWND hCombo = Item(IDC_COMBO_TIMELINE);
  EXPECT_EQ(2, SendMessageA(hCombo, CB_GETCOUNT, 0, 0));
  EXPECT_EQ(0, SendMessageA(hCombo, CB_GETCURSEL, 0, 0));
}

// ---- Pictures ----------------------------------------------------------------------------

// Pixels of a bitmap, rows top-down; pixels of the key colour are CLR_INVALID (the
// background shows there).
std::vector<COLORREF> BitmapPixels(HBITMAP h, SIZE* pSize, COLORREF key) {
  BITMAP bm = {};
  GetObjectA(h, sizeof(bm), &bm);
  *pSize = SIZE{bm.bmWidth, bm.bmHeight};
  std::vector<COLORREF> px(static_cast<size_t>(bm.bmWidth) * bm.bmHeight, CLR_INVALID);
  HDC hdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hdc, h);
  for (int y = 0; y < bm.bmHeight; ++y)
    for (int x = 0; x < bm.bmWidth; ++x) {
      const COLORREF c = GetPixel(hdc, x, y);
      if (c != key) px[static_cast<size_t>(y) * bm.bmWidth + x] = c;
    }
  // The bitmap has to be out of the device context before the caller deletes it, as a selected
  // bitmap cannot be deleted.
  SelectObject(hdc, old);
  DeleteDC(hdc);
  return px;
}

// Pixels of a state cell of a skin strip file, as BitmapPixels gives them (the key colour
// only when the entry has one).
std::vector<COLORREF> SkinCell(const std::string& file, int state, SIZE cell, bool bKey, COLORREF key) {
  ts::SkinDib dib;
  if (!ts::LoadSkinDib(file, &dib)) return {};
  HBITMAP h = ts::SkinDibToBitmap(dib, state * cell.cx, cell.cx, cell.cy);
  SIZE size{};
  std::vector<COLORREF> px = BitmapPixels(h, &size, bKey ? key : CLR_INVALID);
  DeleteObject(h);
  return px;
}

// Share of the picture's opaque pixels found at rc in the captured window.
double Matching(const tstest::WindowPicture& pic, const RECT& rc, const std::vector<COLORREF>& want, SIZE size) {
  int n = 0, same = 0;
  for (int y = 0; y < size.cy && y < Height(rc); ++y)
    for (int x = 0; x < size.cx && x < Width(rc); ++x) {
      const COLORREF w = want[static_cast<size_t>(y) * size.cx + x];
      if (w == CLR_INVALID) continue;
      ++n;
      if (pic.At(rc.left + x, rc.top + y) == w) ++same;
    }
  return n ? static_cast<double>(same) / n : 0.0;
}

// Background pixels at points of the window's own surface that differ from the picture
// drawn by draw() over the client area.
int BackgroundMismatches(HWND hWnd, const tstest::WindowPicture& pic, const std::function<void(HDC, RECT)>& draw,
                         int* pSamples) {
  RECT client;
  GetClientRect(hWnd, &client);
  HDC hScreen = GetDC(nullptr);
  HDC hdc = CreateCompatibleDC(hScreen);
  // Made compatible with the screen; a new memory device context holds a one-pixel monochrome
  // bitmap and would give a monochrome result.
  HBITMAP h = CreateCompatibleBitmap(hScreen, client.right, client.bottom);
  ReleaseDC(nullptr, hScreen);
  HGDIOBJ old = SelectObject(hdc, h);
  draw(hdc, client);
  int samples = 0, bad = 0;
  for (int y = 2; y < client.bottom; y += 7)
    for (int x = 2; x < client.right; x += 7) {
      POINT pt{x, y};
      if (ChildWindowFromPointEx(hWnd, pt, CWP_SKIPINVISIBLE) != hWnd) continue;
      ++samples;
      if (pic.At(x, y) != GetPixel(hdc, x, y)) ++bad;
    }
  SelectObject(hdc, old);
  DeleteObject(h);
  DeleteDC(hdc);
  *pSamples = samples;
  return bad;
}

// Which picture a skinned button shows now.
int ShownState(HWND h, const ts::CSkinButton* b) {
  if (!IsWindowEnabled(h)) return ts::SBS_DISABLED;
  if (GetFocus() == h || (b && b->IsHover())) return ts::SBS_FOCUS;
  return ts::SBS_UP;
}

// The bitmap buttons and their skin entries.
const struct {
  int nId;
  const char* pszEntry;
} kBitmapButtons[] = {
    {IDC_PREV_FRAME, "Button_Per1"},       {IDC_NEXT_FRAME, "Button_Next1"},        {IDC_PREV_10FRAMES, "Button_Per10"},
    {IDC_NEXT_10FRAMES, "Button_Next10"},  {IDC_PREV_SEC, "Button_PreSec1"},        {IDC_NEXT_SEC, "Button_NextSec1"},
    {IDC_PREV_10SEC, "Button_PreSec10"},   {IDC_NEXT_10SEC, "Button_NextSec10"},    {IDC_PREV_MIN, "Button_PreMin1"},
    {IDC_NEXT_MIN, "Button_NextMin1"},     {IDC_PREV_10MIN, "Button_PreMin10"},     {IDC_NEXT_10MIN, "Button_NextMin10"},
    {IDC_PREV_HOUR, "Button_PreHour"},     {IDC_NEXT_HOUR, "Button_NextHour"},      {IDC_PREV_DAY, "Button_PreDay"},
    {IDC_NEXT_DAY, "Button_NextDay"},      {IDC_REPLEX, "Button_Replex"},           {IDC_PAUSE, "Button_Pause"},
    {IDC_PLAY, "Button_Play"},             {IDC_PREV_TRAN, "Button_PreTran"},       {IDC_NEXT_TRAN, "Button_NextTran"},
    {IDC_PREV_VOID, "Button_PreVoid"},     {IDC_NEXT_VOID, "Button_NextVoid"},      {IDC_FIND_COND, "Button_Search"},
    {IDC_FIND_PREV, "Button_SearchPre"},   {IDC_FIND_NEXT, "Button_SearchNext"},    {IDC_SWITCH, "Button_Switch"},
    {IDC_EXIT, "Button_Exit"},             {IDC_SIZE_BUTTON, "Button_Size"},
};

// Every visible bitmap button inside the window shows its picture, and the window's own
// surface shows the skin background.
TEST_F(LookTest, PictureOfEachSizeShowsTheSkinBackgroundAndEveryButtonsBitmap) {
  Open(SF_EXPANDED);
  const ts::SkinTable& skin = ts::GetSkinTable();
  struct Case {
    int mode;
    const char* name;
  } cases[] = {{0, "look_320"}, {1, "look_640"}, {2, "look_640ex"}};
  for (const Case& c : cases) {
    dlg->SetSizeMode(c.mode);
    // Gives the window time to paint the new size before it is captured.
    tstest::PumpMessages(50);
    tstest::WindowPicture pic;
    ASSERT_TRUE(tstest::CaptureWindow(g_hSearchWnd, &pic));
    tstest::SavePicturePng(pic, c.name);
    RECT client;
    GetClientRect(g_hSearchWnd, &client);
    int checked = 0;
    for (const auto& b : kBitmapButtons) {
      HWND h = Item(b.nId);
      const RECT rc = Place(b.nId);
      // Skips buttons that are hidden, such as Pause while nothing plays, and those whose place
      // reaches beyond the client area.
      if (!IsWindowVisible(h) || rc.right > client.right || rc.bottom > client.bottom) continue;
      const ts::SkinEntry& e = skin.Entry(b.pszEntry);
      ASSERT_TRUE(e.bUsable && e.bHasBitmap) << b.pszEntry;
      // The state is asked for now because focus or the real mouse over a button changes which
      // picture is right.
      const std::vector<COLORREF> want = SkinCell(e.strBitmap, ShownState(h, dlg->SkinButton(b.nId)), e.szState,
                                                  e.bHasKeyColor, e.crKey);
      ASSERT_FALSE(want.empty()) << e.strBitmap;
      EXPECT_GE(Matching(pic, rc, want, e.szState), 0.98) << b.pszEntry << " at size mode " << c.mode;
      ++checked;
    }
    // Guards against a loop that passes because it skipped too much. The table has 29 entries, and
    // Play and Pause are not shown together.
    EXPECT_GE(checked, 27) << c.mode;
    // The background where no control lies.
    ts::SkinDib back;
    ASSERT_TRUE(ts::LoadSkinDib(skin.strMainSkin[dlg->LayoutPass()], &back));
    HBITMAP hBack = ts::SkinDibToBitmap(back, 0, back.Width(), back.Height());
    int samples = 0;
    const int bad = BackgroundMismatches(g_hSearchWnd, pic, [hBack](HDC hdc, RECT rc) {
      HDC src = CreateCompatibleDC(hdc);
      HGDIOBJ old = SelectObject(src, hBack);
      // Copied without scaling, so the skin's background must match the window pixel for pixel in
      // each size.
      BitBlt(hdc, 0, 0, rc.right, rc.bottom, src, 0, 0, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
    }, &samples);
    DeleteObject(hBack);
    EXPECT_GT(samples, 500) << c.mode;
    EXPECT_EQ(0, bad) << "background at size mode " << c.mode;
  }
}

// Without a skin the buttons show the built-in state pictures; the time-step buttons are
// not covered by the seek panel behind them.
TEST_F(LookTest, PictureWithoutASkinShowsTheBuiltInButtonPictures) {
  UseSkin(false);
  Open(SF_EXPANDED);
  tstest::PumpMessages(50);
  tstest::WindowPicture pic;
  ASSERT_TRUE(tstest::CaptureWindow(g_hSearchWnd, &pic));
  tstest::SavePicturePng(pic, "look_builtin");
  RECT client;
  GetClientRect(g_hSearchWnd, &client);
  int checked = 0;
  for (const auto& b : kBitmapButtons) {
    HWND h = Item(b.nId);
    const RECT rc = Place(b.nId);
    if (!IsWindowVisible(h) || rc.right > client.right || rc.bottom > client.bottom) continue;
    char name[32] = {};
    GetWindowTextA(h, name, sizeof(name));
    // Indexed by ShownState, so the order of the letters has to match the button state constants.
    // The button's text is the first part of the resource name and the letter completes it.
    static const char kSuffix[] = {'U', 'D', 'F', 'X'};
    const std::string res = std::string(name) + kSuffix[ShownState(h, dlg->SkinButton(b.nId))];
    HBITMAP hb = static_cast<HBITMAP>(LoadImageA(ui::ResourceModule(), res.c_str(), IMAGE_BITMAP, 0, 0, 0));
    ASSERT_NE(nullptr, hb) << res;
    SIZE size{};
    // Pure red marks the transparent pixels of the built-in pictures, where the background shows
    // through.
    const std::vector<COLORREF> want = BitmapPixels(hb, &size, RGB(255, 0, 0));
    DeleteObject(hb);
    EXPECT_EQ(size.cx, Width(rc)) << res;
    EXPECT_GE(Matching(pic, rc, want, size), 0.98) << res;
    ++checked;
  }
  EXPECT_GE(checked, 27);
}

TEST_F(LookTest, SkinWithoutThe640BackgroundStretchesTheBuiltInOneInEverySize) {
  // Changes the active copy before the window opens. Although the 320 background is still named,
  // the window must give up skin backgrounds in every size, so mode 0 is checked as well as mode
  // 2.
  ts::GetSkinTable().strMainSkin[ts::SKIN_640].clear();
  Open(SF_EXPANDED);
  EXPECT_FALSE(dlg->SkinBackground());
  HBITMAP hBack = static_cast<HBITMAP>(LoadImageA(ui::ResourceModule(), MAKEINTRESOURCEA(IDB_DEFAULT_BACK),
                                                  IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
  ASSERT_NE(nullptr, hBack);
  for (int mode : {0, 2}) {
    dlg->SetSizeMode(mode);
    tstest::PumpMessages(50);
    tstest::WindowPicture pic;
    ASSERT_TRUE(tstest::CaptureWindow(g_hSearchWnd, &pic));
    int samples = 0;
    const int bad = BackgroundMismatches(g_hSearchWnd, pic, [hBack](HDC hdc, RECT rc) {
      HDC src = CreateCompatibleDC(hdc);
      HGDIOBJ old = SelectObject(src, hBack);
      // The upper left 200 by 200 pixels are stretched over the whole client area. No mismatch is
      // tolerated, so this drawing has to scale exactly as the window does.
      StretchBlt(hdc, 0, 0, rc.right, rc.bottom, src, 0, 0, 200, 200, SRCCOPY);
      SelectObject(src, old);
      DeleteDC(src);
    }, &samples);
    EXPECT_GT(samples, 500) << mode;
    EXPECT_EQ(0, bad) << "size mode " << mode;
  }
  DeleteObject(hBack);
}

TEST_F(LookTest, ButtonsTakeTheSkinsToolTipsAndStepButtonsActOnThePress) {
  Open(SF_EXPANDED);
  const ts::CSkinButton* find = dlg->SkinButton(IDC_FIND_COND);
  ASSERT_NE(nullptr, find);
  EXPECT_EQ("Find Condition", find->ToolTip().Text());
  // A frame or time step repeats while held: the first step comes with the press.
  const SYSTEMTIME before = dlg->CurTime();
  HWND hNext = Item(IDC_NEXT_SEC);
  ASSERT_TRUE(IsWindowEnabled(hNext));
  // Sent straight to the button, and no messages are pumped before the release, so a repeat driven
  // by a timer has no chance to add a second step.
  SendMessageA(hNext, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SYSTEMTIME want = before;
  ts::AddSeconds(want, 1);
  EXPECT_EQ(0, ts::CompareTime(want, dlg->CurTime())) << "a step at the press";
  SendMessageA(hNext, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(0, ts::CompareTime(want, dlg->CurTime())) << "nothing more at the release";
  // Other buttons act when released over them (the size button, without the menu).
  SendMessageA(Item(IDC_SIZE_BUTTON), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  // Pressing alone has not changed the size. The release does, and it leads to mode 2 because the
  // fixture's panel class is 1 and advanced search is offered.
  EXPECT_EQ(0, dlg->SizeMode());
  SendMessageA(Item(IDC_SIZE_BUTTON), WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(2, dlg->SizeMode());
  // Without a skin the tooltips are the buttons' strings.
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  // The tooltips belong to the window that is created next, so the old one is closed before the
  // skin is taken away.
  UseSkin(false);
  Open(SF_EXPANDED);
  ASSERT_NE(nullptr, dlg->SkinButton(IDC_NEXT_10FRAMES));
  EXPECT_EQ("Next Ten Frames", dlg->SkinButton(IDC_NEXT_10FRAMES)->ToolTip().Text());
}

}  // namespace
