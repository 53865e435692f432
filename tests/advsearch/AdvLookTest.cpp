// The advanced search window's corners: its buttons drawn from the built-in pictures when the
// skin has none of the window's entries, the skin reload menu, the preferences dialog from
// Setting and the text combo's drop-down.
#include "tests/advsearch/AdvFixture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "module/Globals.h"
#include "res/advsearch_resource.h"
#include "dialogs/AdvSearchSettingDlg.h"
#include "dialogs/SearchWords.h"
#include "res/dialogs_resource.h"
#include "core/Config.h"
#include "skin/Skin.h"
#include "skin/SkinMenu.h"
#include "core/TimeOps.h"
#include "tools/gen/Generator.h"
#include "ui/Window.h"

namespace {

using advtest::AdvWindowTest;
using advtest::WhenShown;
using advtest::WindowOfClass;

// The advanced window's bitmap buttons.
const int kButtonIds[] = {IDC_AS_SEARCH,     IDC_AS_STOP,        IDC_AS_SETTING,     IDC_AS_EXIT,   IDC_AS_CONDITION_TAB,
                          IDC_AS_RESULT_TAB, IDC_AS_TEXT_CHECK,  IDC_AS_EVENT_CHECK, IDC_AS_PRE1,   IDC_AS_PRE10,
                          IDC_AS_PLAY,       IDC_AS_PAUSE,       IDC_AS_NEXT1,       IDC_AS_NEXT10, IDC_AS_SIZE,
                          IDC_AS_SWITCH,     IDC_AS_REPLEX};

// The tests of this fixture call UseOwnSkin before CreateWindowFor, so that the window is built
// from the generated skin. Changes made to the skin table in memory also have to come after
// UseOwnSkin, which replaces the whole table.
class AdvLookTest : public AdvWindowTest {
 protected:
  // A generated installation under this test's folder whose skin file keeps only the sections
  // accepted by keep (the advanced window's size sections always stay), loaded as the skin.
  void UseOwnSkin(bool (*keep)(const std::string& section)) {
    m_skinRoot = m_dir + "host\\";
    tsgen::GenOptions o;
    o.root = m_skinRoot;
    o.from = o.to = ts::MakeTime(2024, 5, 1);
    o.nCameras = 4;
    std::string err;
    ASSERT_TRUE(tsgen::GenIniFiles(o, &err)) << err;
    m_skinFile = m_skinRoot + "Metal_Style\\QuickSearch_CommRes\\QS_skin_Metal_Style.ini";
    std::string text, out;
    ASSERT_TRUE(ReadText(m_skinFile, &text));
    // Starts as true so that lines ahead of the first section header are kept. A header decides
    // for itself and for the lines up to the next header.
    bool keepSection = true;
    size_t at = 0;
    while (at < text.size()) {
      size_t nl = text.find('\n', at);
      if (nl == std::string::npos) nl = text.size();
      // The line keeps its newline, so the kept lines can simply be joined. On a last line without
      // one, nl is the text's size, substr stops at the end and at moves past it, which ends the
      // loop.
      const std::string line = text.substr(at, nl - at + 1);
      if (!line.empty() && line[0] == '[') {
        const std::string name = line.substr(1, line.find(']') - 1);
        keepSection = keep(name);
      }
      if (keepSection) out += line;
      at = nl + 1;
    }
    ASSERT_TRUE(tstest::WriteTextFile(m_skinFile, out));
    ts::ConfigPaths paths;
    paths.windowsDir = m_skinRoot + "Windows\\";
    paths.hostDir = m_skinRoot;
    ts::SetConfigPaths(paths);
    g_strAppPath = m_skinRoot;
    // Loading starts from an empty table. Otherwise entries of a skin loaded earlier could stand
    // in for the sections that keep has dropped.
    ts::GetSkinTable() = ts::SkinTable();
    ASSERT_TRUE(ts::LoadSkin());
  }
  static bool ReadText(const std::string& path, std::string* pText) {
    // Binary mode keeps the \r\n line ends as they are on disk. The skin reload test searches for
    // text that spans several lines and contains them.
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    pText->clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) pText->append(buf, n);
    fclose(f);
    return true;
  }

  std::string m_skinRoot, m_skinFile;
};

// Sections of the advanced window's own buttons, areas and labels.
bool IsAdvEntry(const std::string& s) {
  // The size sections answer false and so stay in the skin. The prefix comparisons are case
  // sensitive, hence both spellings of the button prefix; a name shorter than a prefix is merely
  // unequal.
  if (s.compare(0, 13, "ADVSearchDlg_") == 0 || s == "ADVSearchList") return false;
  return s.compare(0, 16, "Button_AdvSearch") == 0 || s.compare(0, 16, "Button_ADVSearch") == 0 ||
         s.compare(0, 10, "ADVSearch_") == 0 || s == "Text_FindText" || s == "Text_POSEvent" ||
         s == "Text_Search_POS_Data";
}

// The pixels of a bitmap as 0x00RRGGBB, top-down.
std::vector<COLORREF> Pixels(HBITMAP h, int* pw, int* ph) {
  BITMAP bm{};
  GetObjectA(h, sizeof bm, &bm);
  *pw = bm.bmWidth;
  *ph = bm.bmHeight;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks GetDIBits for the top row first, so that row y of the result matches
  // row y of the window picture. At 32 bits a pixel the rows need no padding.
  bi.bmiHeader.biHeight = -bm.bmHeight;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  std::vector<DWORD> raw(static_cast<size_t>(bm.bmWidth) * bm.bmHeight);
  HDC dc = GetDC(nullptr);
  GetDIBits(dc, h, 0, bm.bmHeight, raw.data(), &bi, DIB_RGB_COLORS);
  ReleaseDC(nullptr, dc);
  std::vector<COLORREF> px(raw.size());
  // The raw value has red in the high byte, a COLORREF has it in the low one: 0x00FF8000 becomes
  // 0x000080FF. Without the swap the comparisons with RGB values and window pixels would mix up
  // red and blue.
  for (size_t i = 0; i < raw.size(); ++i) px[i] = RGB((raw[i] >> 16) & 0xFF, (raw[i] >> 8) & 0xFF, raw[i] & 0xFF);
  return px;
}

// Each channel may differ by up to 23: 100 and 123 are near, 100 and 124 are not. The channel
// values are promoted to int before the subtraction, so a negative difference reaches abs intact.
bool Near(COLORREF a, COLORREF b) {
  return abs(GetRValue(a) - GetRValue(b)) < 24 && abs(GetGValue(a) - GetGValue(b)) < 24 &&
         abs(GetBValue(a) - GetBValue(b)) < 24;
}

TEST_F(AdvLookTest, WithoutTheWindowsSkinEntriesEveryVisibleButtonShowsItsBuiltInPicture) {
  UseOwnSkin([](const std::string& s) { return !IsAdvEntry(s); });
  // The window and its list where the template has them, without a background picture (the
  // skin's is made for its own size): every control keeps its template place.
  CreateWindowFor(m_hQuick);
  // These are dialog units, which depend on the dialog's font, so a first window is created just
  // to convert them to pixels. It is deleted before the skin table changes, and the second window
  // is created with the new sizes.
  RECT whole{0, 0, 458, 125}, list{4, 64, 320, 122};
  MapDialogRect(m_pDlg->m_hWnd, &whole);
  MapDialogRect(m_pDlg->m_hWnd, &list);
  delete m_pDlg;
  m_pDlg = nullptr;
  ts::SkinTable& skin = ts::GetSkinTable();
  for (int s = 0; s < 3; ++s) {
    skin.advDlg[s].strSkin.clear();
    // The rectangle of the whole window starts at 0,0, so its right and bottom are its size. The
    // list's rectangle has an origin of its own, which must be subtracted.
    skin.advDlg[s].szSize = SIZE{whole.right, whole.bottom};
    skin.ptAdvList[s] = POINT{list.left, list.top};
    skin.szAdvList[s] = SIZE{list.right - list.left, list.bottom - list.top};
  }
  CreateWindowFor(m_hQuick);
  for (int size = 0; size < 3; ++size) {
    SCOPED_TRACE("view size " + std::to_string(size));
    m_pDlg->ShowFor(size);
    RedrawWindow(m_pDlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    tstest::PumpMessages(50);
    tstest::CaptureWindowPng(m_pDlg->m_hWnd, "advsearch_builtin_" + std::to_string(size));
    tstest::WindowPicture pic;
    ASSERT_TRUE(tstest::CaptureWindow(m_pDlg->m_hWnd, &pic));
    RECT win;
    GetWindowRect(m_pDlg->m_hWnd, &win);
    // Hidden buttons are skipped below, so the loop would pass without comparing anything if none
    // were visible. The count checked after it rules that out.
    int visible = 0;
    for (int id : kButtonIds) {
      HWND h = m_pDlg->Item(id);
      if (!IsWindowVisible(h)) continue;
      ++visible;
      char name[64] = {};
      GetWindowTextA(h, name, sizeof name);
      SCOPED_TRACE(name);
      RECT rc;
      GetWindowRect(h, &rc);
      // Turns screen coordinates into positions in the captured picture, whose origin is the
      // window's corner.
      OffsetRect(&rc, -win.left, -win.top);
      // The best of the four state pictures matches what the window shows there.
      int best = 0, total = 1;
      // The button's window text is the base of its resource name, and one of these letters is
      // added for the state. All four pictures must exist and have the button's size, even though
      // only one needs to match what is shown.
      for (const char* state : {"U", "D", "F", "X"}) {
        HBITMAP bmp = static_cast<HBITMAP>(
            LoadImageA(ui::ResourceModule(), (std::string(name) + state).c_str(), IMAGE_BITMAP, 0, 0, 0));
        ASSERT_TRUE(bmp) << "no built-in picture " << name << state;
        int w = 0, hgt = 0;
        const std::vector<COLORREF> px = Pixels(bmp, &w, &hgt);
        DeleteObject(bmp);
        EXPECT_EQ(w, rc.right - rc.left);
        EXPECT_EQ(hgt, rc.bottom - rc.top);
        int same = 0, counted = 0;
        for (int y = 0; y < hgt; ++y)
          for (int x = 0; x < w; ++x) {
            const COLORREF want = px[static_cast<size_t>(y) * w + x];
            if (want == RGB(255, 0, 0)) continue;  // the key colour shows the background
            ++counted;
            same += Near(want, pic.At(rc.left + x, rc.top + y));
          }
        // Compares the two shares by cross multiplication, without division: 190 of 200 replaces
        // 90 of 100 because 190 * 100 is more than 90 * 200. A picture with nothing but key colour
        // is skipped. If that held for all four, best would stay 0 of 1 and the check below would
        // fail.
        if (counted && same * total > best * counted) {
          best = same;
          total = counted;
        }
      }
      EXPECT_GE(best * 100, total * 95) << best << " of " << total << " pixels";
    }
    // Search, Stop, Setting and the two check buttons; at 640 the tabs, Exit and the easy panel too.
    EXPECT_EQ(size == 1 ? 16 : 5, visible);
  }
}

// The labels "Find Text" (4189), "POS Event" (4190) and the title (4193) paint themselves;
// the background colour that OnCtlColor gives them for the view size reaches them.
TEST_F(AdvLookTest, LabelsTakeTheBackgroundColourOfTheirSkinEntryForTheViewSize) {
  UseOwnSkin([](const std::string&) { return true; });
  // Each view size gets a colour of its own, so a label still painted with another size's colour
  // fails.
  const COLORREF colours[3] = {RGB(200, 30, 30), RGB(30, 200, 30), RGB(30, 30, 200)};
  for (const char* name : {"Text_FindText", "Text_POSEvent", "Text_Search_POS_Data"}) {
    ts::SkinEntry* e = ts::GetSkinTable().Find(name);
    ASSERT_TRUE(e) << name;
    for (int s = 0; s < 3; ++s) {
      e->bHasBackColor[s] = true;
      e->crBack[s] = colours[s];
    }
  }
  CreateWindowFor(m_hQuick);
  for (int size = 0; size < 3; ++size) {
    SCOPED_TRACE("view size " + std::to_string(size));
    m_pDlg->ShowFor(size);
    ShowWindow(m_pDlg->Item(IDC_AS_POSEVENT_LABEL), SW_SHOW);  // hidden by the template
    RedrawWindow(m_pDlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    tstest::PumpMessages(50);
    tstest::CaptureWindowPng(m_pDlg->m_hWnd, "advsearch_labels_" + std::to_string(size));
    tstest::WindowPicture pic;
    ASSERT_TRUE(tstest::CaptureWindow(m_pDlg->m_hWnd, &pic));
    RECT win;
    GetWindowRect(m_pDlg->m_hWnd, &win);
    for (int id : {IDC_AS_FINDTEXT_LABEL, IDC_AS_POSEVENT_LABEL, IDC_AS_TITLE}) {
      SCOPED_TRACE(id);
      HWND h = m_pDlg->Item(id);
      ASSERT_TRUE(IsWindowVisible(h));
      RECT rc;
      GetWindowRect(h, &rc);
      OffsetRect(&rc, -win.left, -win.top);
      // With an empty rectangle no pixel would be counted, and the comparison at the end would
      // pass as 0 >= 0.
      ASSERT_FALSE(IsRectEmpty(&rc));
      int same = 0, total = 0;
      for (int y = rc.top; y < rc.bottom; ++y)
        for (int x = rc.left; x < rc.right; ++x) {
          ++total;
          same += pic.At(x, y) == colours[size];
        }
      // The text lies on the colour; the rest of the label is the colour.
      EXPECT_GE(same * 100, total * 50) << same << " of " << total;
    }
  }
}

// Where a control of the window lies in the window's client area.
RECT ClientRectOf(HWND hDlg, HWND hCtl) {
  RECT r;
  GetWindowRect(hCtl, &r);
  // The RECT is passed as two points, its top left and bottom right corner. The null source window
  // means that they are screen coordinates.
  MapWindowPoints(nullptr, hDlg, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Replaces the first match only. False means the text was not there, so a caller can stop instead
// of going on with an unchanged skin.
bool Replace(std::string* text, const std::string& from, const std::string& to) {
  const size_t at = text->find(from);
  if (at == std::string::npos) return false;
  text->replace(at, from.size(), to);
  return true;
}

TEST_F(AdvLookTest, TheLoadUIiniMenuIsASkinMenuThatReadsTheSkinAgainAndLaysTheWindowOut) {
  UseOwnSkin([](const std::string&) { return true; });
  CreateWindowFor(m_hQuick);
  HWND search = m_pDlg->Item(IDC_AS_SEARCH);
  const RECT before = ClientRectOf(m_pDlg->m_hWnd, search);
  EXPECT_EQ(676, before.left);
  // Without the debug key a right click shows nothing.
  {
    // The watcher has to exist before the click: a popup menu runs its own message loop, and
    // SendMessage does not return until the menu is closed. Escape closes it should one appear.
    WhenShown menu(WindowOfClass("#32768"), [](HWND h) { PostMessageA(h, WM_KEYDOWN, VK_ESCAPE, 0); });
    SendMessageA(m_pDlg->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    tstest::PumpMessages(60);
    EXPECT_FALSE(menu.Shown());
  }
  // The window is already open when the key is written, so the right click below works only if the
  // key is read at that moment and not once at creation.
  ts::WriteIniInt(m_skinRoot + "Windows\\Tillscope.ini", "Debug", "LoadUI", 1);
  // The skin changes on disk: the Search button's place and the window's size at 320.
  std::string text;
  ASSERT_TRUE(ReadText(m_skinFile, &text));
  // The picture and key colour lines are part of the search text so that the match is tied to the
  // Search button's entry, not just to a position value.
  ASSERT_TRUE(Replace(&text, "Skin=28,24,AdvSearch.bmp\r\nSkinKeyColor=255,0,255\r\nPos320=676,4",
                      "Skin=28,24,AdvSearch.bmp\r\nSkinKeyColor=255,0,255\r\nPos320=640,12"));
  ASSERT_TRUE(Replace(&text, "Size320=800,120", "Size320=780,130"));
  ASSERT_TRUE(tstest::WriteTextFile(m_skinFile, text));

  std::vector<std::string> items;
  bool ownerDrawn = false;
  int skinPixels = 0, pixels = 0;
  WhenShown menu(WindowOfClass("#32768"), [&](HWND h) {
    HMENU hMenu = reinterpret_cast<HMENU>(SendMessageA(h, MN_GETHMENU, 0, 0));
    // The system menu is asked only for the item type; the text comes from the active skin menu.
    // An item missing there is recorded as "?", which makes the comparison with the expected list
    // fail.
    const ts::CSkinMenu* active = ts::CSkinMenu::Active();
    for (int i = 0; hMenu && i < GetMenuItemCount(hMenu); ++i) {
      MENUITEMINFOA mii{};
      mii.cbSize = sizeof mii;
      mii.fMask = MIIM_FTYPE;
      GetMenuItemInfoA(hMenu, i, TRUE, &mii);
      ownerDrawn = (mii.fType & MFT_OWNERDRAW) != 0;
      items.push_back(active && i < static_cast<int>(active->Items().size()) ? active->Items()[i].text : "?");
    }
    // Painted in the skin menu's colours.
    RedrawWindow(h, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    tstest::WindowPicture pic;
    if (tstest::CaptureWindow(h, &pic)) {
      tstest::SavePicturePng(pic, "advsearch_loadui_menu");
      for (int y = 0; y < pic.nHeight; ++y)
        for (int x = 0; x < pic.nWidth; ++x) {
          ++pixels;
          const COLORREF c = pic.At(x, y);
          skinPixels += c == ts::CSkinMenu::kBack || c == ts::CSkinMenu::kHighlight;
        }
    }
    // Down selects the first item and Return carries it out. The keys are posted, so the menu's
    // own loop reads them from the queue after this callback has returned.
    PostMessageA(h, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(h, WM_KEYDOWN, VK_RETURN, 0);
  });
  SendMessageA(m_pDlg->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
  ASSERT_TRUE(menu.Shown());
  EXPECT_EQ(std::vector<std::string>{"LoadUIini"}, items);
  EXPECT_TRUE(ownerDrawn);
  EXPECT_GT(skinPixels * 2, pixels) << skinPixels << " of " << pixels;
  // The new skin is read and the window laid out with it.
  const RECT after = ClientRectOf(m_pDlg->m_hWnd, search);
  EXPECT_EQ(640, after.left);
  EXPECT_EQ(12, after.top);
  RECT w;
  GetWindowRect(m_pDlg->m_hWnd, &w);
  EXPECT_EQ(780, w.right - w.left);
  EXPECT_EQ(130, w.bottom - w.top);
}

std::vector<std::string> ComboItems(HWND h) {
  std::vector<std::string> v;
  const int n = static_cast<int>(SendMessageA(h, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[300] = {};
    SendMessageA(h, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(buf));
    v.push_back(buf);
  }
  return v;
}

TEST_F(AdvLookTest, SettingOpensThePreferencesAndOkReloadsTheFavouritesIntoTheTextCombo) {
  UseOwnSkin([](const std::string&) { return true; });
  ASSERT_TRUE(tstest::WriteTextFile(m_skinRoot + "Windows\\Tillscope.ini",
                                    "[DefaultSetting]\r\nnFavoriteText=1\r\nText1=TOTAL\r\n"));
  LoadSearchWords();
  g_saRecentTexts = {"CASH"};
  CreateWindowFor(m_hQuick);
  HWND combo = m_pDlg->Item(IDC_AS_TEXT);
  // The combo lists the favourites first and the recent texts after them. That is why REFUND later
  // appears between TOTAL and CASH.
  ASSERT_EQ((std::vector<std::string>{"TOTAL", "CASH"}), ComboItems(combo));
  // In the dialog: a new favourite, then OK (or Cancel).
  auto addFavourite = [&](const char* text, int button, bool* pParentDisabled) {
    // Captures by value, because the watcher outlives this call and its parameters. The flag is
    // passed as a pointer for the same reason: the callback writes it while the dialog is open,
    // and the test reads it afterwards.
    return WhenShown(WindowOfClass("#32770", m_pDlg->m_hWnd), [=](HWND h) {
      *pParentDisabled = !IsWindowEnabled(m_hQuick);
      SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDC_PF_ADD, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, IDC_PF_ADD)));
      CEditListBox* list = static_cast<CEditListBox*>(ui::Window::FromHandle(GetDlgItem(h, IDC_PF_FAVORITES)));
      if (list && list->EditWindow()) {
        SetWindowTextA(list->EditWindow(), text);
        // Return ends the editing of the new entry, so its text is in the list before the dialog's
        // button is pressed.
        SendMessageA(list->EditWindow(), WM_KEYDOWN, VK_RETURN, 0);
      }
      SendMessageA(h, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(h, button)));
    });
  };
  bool parentDisabled = false;
  {
    WhenShown prefs = addFavourite("REFUND", IDOK, &parentDisabled);
    Click(IDC_AS_SETTING);
    EXPECT_TRUE(prefs.Shown());
  }
  EXPECT_TRUE(parentDisabled) << "the quick search window waits while the dialog is open";
  EXPECT_TRUE(IsWindowEnabled(m_hQuick));
  EXPECT_EQ((std::vector<std::string>{"TOTAL", "REFUND"}), g_saFavoriteTexts);
  // The recent text of this session, not saved before, survives the reload.
  EXPECT_EQ((std::vector<std::string>{"CASH"}), g_saRecentTexts);
  EXPECT_EQ((std::vector<std::string>{"TOTAL", "REFUND", "CASH"}), ComboItems(combo));
  EXPECT_EQ("REFUND", ts::ReadIniText(m_skinRoot + "Windows\\Tillscope.ini", "DefaultSetting", "Text2", ""));
  // Cancel keeps what the combo lists.
  {
    // The same entry steps run as before, so the dialog's list does change; only the closing
    // button differs.
    WhenShown prefs = addFavourite("GONE", IDCANCEL, &parentDisabled);
    Click(IDC_AS_SETTING);
    EXPECT_TRUE(prefs.Shown());
  }
  EXPECT_TRUE(IsWindowEnabled(m_hQuick));
  EXPECT_EQ((std::vector<std::string>{"TOTAL", "REFUND", "CASH"}), ComboItems(combo));
}

TEST_F(AdvWindowTest, TheTextComboDropsDownWideEnoughForItsLongestText) {
  const std::string longText = "VOID " + std::string(90, 'W') + " END";
  g_saFavoriteTexts = {"TOTAL", longText};
  g_saRecentTexts = {"CASH"};
  CreateWindowFor(m_hQuick);
  Click(IDC_AS_TEXT_CHECK);
  HWND combo = m_pDlg->Item(IDC_AS_TEXT);
  ASSERT_TRUE(IsWindowEnabled(combo));
  RECT rc;
  GetWindowRect(combo, &rc);
  // Before it is opened the drop-down is no wider than the combo, which shows that the widening
  // measured below happens on opening.
  EXPECT_LE(SendMessageA(combo, CB_GETDROPPEDWIDTH, 0, 0), rc.right - rc.left);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  tstest::PumpMessages(30);
  COMBOBOXINFO ci{};
  ci.cbSize = sizeof ci;
  ASSERT_TRUE(GetComboBoxInfo(combo, &ci));
  RECT drop;
  GetWindowRect(ci.hwndList, &drop);
  // The drop-down is as wide as the longest text in the combo's font, and wider than the combo.
  HDC dc = GetDC(combo);
  // A DC from GetDC does not carry the control's font, so the combo's font is selected for
  // measuring. The old one goes back before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(combo, WM_GETFONT, 0, 0)));
  SIZE ext{};
  GetTextExtentPoint32A(dc, longText.c_str(), static_cast<int>(longText.size()), &ext);
  SelectObject(dc, old);
  ReleaseDC(combo, dc);
  EXPECT_GE(drop.right - drop.left, ext.cx);
  EXPECT_GT(drop.right - drop.left, rc.right - rc.left);
  SendMessageA(combo, CB_SHOWDROPDOWN, FALSE, 0);
  // Both lists are globals, so they are emptied for the tests that run later in the process.
  g_saFavoriteTexts.clear();
  g_saRecentTexts.clear();
}

}  // namespace
