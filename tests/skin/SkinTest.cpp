// Skin description reader: file lookup, entry kinds and their usable rules,
// window-level values with their defaults, reloads.
#include <gtest/gtest.h>

#include <string>

#include "core/Config.h"
#include "skin/Skin.h"
#include "tests/support/TestSupport.h"

namespace {

// The six numbers all differ, so a mix-up of sizes or of x and y shows. The closing line break
// lets tests append more keys or sections.
const char kAllPos[] = "Pos320=1,2\r\nPos640=3,4\r\nPos640Ex=5,6\r\n";

class SkinFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_host = tstest::FreshDir(std::string("skin_") + info->name());
    m_win = m_host + "Windows\\";
    CreateDirectoryA(m_win.c_str(), nullptr);
    ts::SetConfigPaths(ts::ConfigPaths{m_win, m_host});
    // Only joined in front of bitmap names. The tests that use it never put a bitmap there, as the
    // reader doesn't need the picture itself to accept an entry.
    m_folder = m_host + "Skin\\";
  }
  void TearDown() override { ts::SetConfigPaths(ts::ConfigPaths{}); }

  // Reads the text as a skin file into a fresh table.
  ts::SkinTable Load(const std::string& text) {
    // A new table each time, so that no value of an earlier file can remain. Tests about reloading
    // call LoadInto with a table of their own.
    ts::SkinTable t;
    LoadInto(t, text);
    return t;
  }
  void LoadInto(ts::SkinTable& t, const std::string& text) {
    // A new file name for each load, because the profile functions may otherwise answer from their
    // cache of the file before.
    const std::string file = m_host + "skin" + std::to_string(m_files++) + ".ini";
    EXPECT_TRUE(tstest::WriteTextFile(file, text));
    ts::LoadSkinFile(t, file, m_folder);
  }
  std::string m_host, m_win, m_folder;
  int m_files = 0;
};

// ---- Names -----------------------------------------------------------------------

TEST(SkinTableNames, EverySectionHasItsEntry) {
  // The entries exist from construction on, before a file is read. Loading fills them in and
  // doesn't add them.
  const ts::SkinTable t;
  for (const char* name : ts::kSkinButtonNames) {
    ASSERT_NE(t.Find(name), nullptr) << name;
    EXPECT_EQ(t.Find(name)->eKind, ts::SkinKind::BitmapButton) << name;
  }
  for (const char* name : ts::kSkinAreaNames) EXPECT_EQ(t.Find(name)->eKind, ts::SkinKind::Area);
  for (const char* name : ts::kSkinPictureNames) EXPECT_EQ(t.Find(name)->eKind, ts::SkinKind::Picture);
  for (const char* name : ts::kSkinLabelNames) EXPECT_EQ(t.Find(name)->eKind, ts::SkinKind::Label);
  EXPECT_EQ(t.Find("Button_Go")->eKind, ts::SkinKind::TextButton);
  EXPECT_NE(t.Find("Avi Frame Area"), nullptr);
  EXPECT_EQ(t.Find("Button_Unknown"), nullptr);
  // Find returns null for an unknown name, whereas Entry returns an entry that is not usable, so
  // its callers can go on without a null check. A known name that has not been loaded is not
  // usable either.
  EXPECT_FALSE(t.Entry("Button_Unknown").bUsable);
  EXPECT_FALSE(t.Entry("Button_Exit").bUsable);
}

// ---- Files and folders ------------------------------------------------------------------

TEST(SkinNames, FolderAndFileOfAStyle) {
  // An empty style drops its part of both names, along with the backslash or underscore that joins
  // it.
  EXPECT_EQ(ts::SkinFolderFor("Blue"), "Blue\\QuickSearch_CommRes");
  EXPECT_EQ(ts::SkinFolderFor(""), "QuickSearch_CommRes");
  EXPECT_EQ(ts::SkinFileName("Blue"), "QS_skin_Blue.ini");
  EXPECT_EQ(ts::SkinFileName(""), "QS_skin.ini");
}

TEST_F(SkinFiles, StyleBlueLooksInItsFolderThenTheHostFolder) {
  ASSERT_TRUE(tstest::WriteTextFile(m_host + "TalPal.INI", "[Skin]\r\nStyle=Blue\r\n"));
  EXPECT_EQ(ts::GetSkinStyle(), "Blue");
  EXPECT_EQ(ts::GetSkinFolder(), "Blue\\QuickSearch_CommRes");
  const std::string inFolder = m_host + "Blue\\QuickSearch_CommRes\\QS_skin_Blue.ini";
  const std::string inHost = m_host + "QS_skin_Blue.ini";
  // An empty path is the answer when neither place has the file.
  EXPECT_EQ(ts::FindSkinFile("Blue"), "");
  ASSERT_TRUE(tstest::WriteTextFile(inHost, "[Main]\r\nUseAdvSearch=1\r\n"));
  EXPECT_EQ(ts::FindSkinFile("Blue"), inHost);
  // Both files exist now, and the one in the style's own folder is preferred over the host folder.
  ASSERT_TRUE(tstest::WriteTextFile(inFolder, "[Main]\r\nUseAdvSearch=2\r\n"));
  EXPECT_EQ(ts::FindSkinFile("Blue"), inFolder);
  EXPECT_EQ(ts::SkinFolderPath("Blue"), m_host + "Blue\\QuickSearch_CommRes\\");
}

TEST_F(SkinFiles, LoadSkinJoinsBitmapsToTheSkinFolder) {
  ASSERT_TRUE(tstest::WriteTextFile(m_host + "TalPal.INI", "[Skin]\r\nStyle=Blue\r\n"));
  ASSERT_TRUE(tstest::WriteTextFile(m_host + "Blue\\QuickSearch_CommRes\\QS_skin_Blue.ini",
                                    std::string("[Main]\r\nUseAdvSearch=1\r\n[Main_320]\r\nSkin=b.bmp\r\n"
                                                "[Button_Exit]\r\nSkin=60,24,Exit.bmp\r\n") +
                                        kAllPos));
  // Finds the style in TalPal.INI, then the style's file, and fills the one shared table that
  // GetSkinTable returns.
  ASSERT_TRUE(ts::LoadSkin());
  const ts::SkinTable& t = ts::GetSkinTable();
  EXPECT_EQ(t.nUseAdvSearch, 1);
  EXPECT_EQ(t.strMainSkin[ts::SKIN_320], m_host + "Blue\\QuickSearch_CommRes\\b.bmp");
  EXPECT_EQ(t.Entry("Button_Exit").strBitmap, m_host + "Blue\\QuickSearch_CommRes\\Exit.bmp");

  // No skin file for the style now: nothing is read, the table keeps its values.
  const std::string other = m_host + "other\\";
  ASSERT_TRUE(tstest::WriteTextFile(other + "TalPal.INI", "[Skin]\r\nStyle=Gone\r\n"));
  // Only the host folder changes, and with it the style that is found.
  ts::SetConfigPaths(ts::ConfigPaths{m_win, other});
  ASSERT_EQ(ts::GetSkinStyle(), "Gone");
  EXPECT_FALSE(ts::LoadSkin());
  EXPECT_EQ(ts::GetSkinTable().nUseAdvSearch, 1);
  EXPECT_TRUE(ts::GetSkinTable().Entry("Button_Exit").bUsable);
}

// ---- Entries ----------------------------------------------------------------------------

struct ButtonCase {
  const char* what;
  const char* body;
  bool usable;
  bool bitmap;
  // Compared only when bitmap is true.
  int w, h;
  bool key;
};

// Whether a button is usable depends on its three positions, not on its bitmap. Without Pos640Ex,
// or with the single number in "Pos640=3", it is unusable although its bitmap was read.
// "Skin=60,24" has no file name and gives no bitmap, yet the button stays usable. A key colour
// needs all three numbers, so "255,0" is ignored.
TEST_F(SkinFiles, BitmapButtonRules) {
  const ButtonCase cases[] = {
      {"full", "Skin=60,24,Exit.bmp\r\nPos320=1,2\r\nPos640=3,4\r\nPos640Ex=5,6\r\n", true, true, 60, 24,
       false},
      {"no 640Ex position", "Skin=60,24,Exit.bmp\r\nPos320=1,2\r\nPos640=3,4\r\n", false, true, 60, 24,
       false},
      {"malformed position", "Skin=60,24,Exit.bmp\r\nPos320=1,2\r\nPos640=3\r\nPos640Ex=5,6\r\n", false,
       true, 60, 24, false},
      {"no bitmap name", "Skin=60,24\r\nPos320=1,2\r\nPos640=3,4\r\nPos640Ex=5,6\r\n", true, false, 0, 0,
       false},
      {"key colour", "SkinKeyColor=255,0,255\r\nPos320=1,2\r\nPos640=3,4\r\nPos640Ex=5,6\r\n", true,
       false, 0, 0, true},
      {"short key colour", "SkinKeyColor=255,0\r\nPos320=1,2\r\nPos640=3,4\r\nPos640Ex=5,6\r\n", true,
       false, 0, 0, false},
  };
  for (const ButtonCase& c : cases) {
    const ts::SkinTable t = Load(std::string("[Button_Exit]\r\n") + c.body + "ToolTip=Leave\r\n");
    const ts::SkinEntry& e = t.Entry("Button_Exit");
    EXPECT_EQ(e.bUsable, c.usable) << c.what;
    EXPECT_EQ(e.bHasBitmap, c.bitmap) << c.what;
    EXPECT_EQ(e.bHasKeyColor, c.key) << c.what;
    // The tool tip is read for unusable buttons as well.
    EXPECT_EQ(e.strToolTip, "Leave") << c.what;
    if (c.bitmap) {
      EXPECT_EQ(e.Size(ts::SKIN_640).cx, c.w) << c.what;
      EXPECT_EQ(e.Size(ts::SKIN_640).cy, c.h) << c.what;
      EXPECT_EQ(e.strBitmap, m_folder + "Exit.bmp") << c.what;
    }
    if (c.key) {
      EXPECT_EQ(e.crKey, RGB(255, 0, 255)) << c.what;
    }
  }
}

// The corner comes from the position for this size and the extent from the Skin key: 5 + 28 = 33
// and 6 + 20 = 26.
TEST_F(SkinFiles, ButtonRectanglePerSize) {
  const ts::SkinTable t = Load(std::string("[Button_Play]\r\nSkin=28,20,Play.bmp\r\n") + kAllPos);
  const RECT r = t.Entry("Button_Play").Rect(ts::SKIN_640EX);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.top, 6);
  EXPECT_EQ(r.right, 33);
  EXPECT_EQ(r.bottom, 26);
  EXPECT_EQ(t.Entry("Button_Play").Pos(ts::SKIN_320).x, 1);
}

struct AreaCase {
  const char* what;
  const char* sizes;
  bool usable;
};

// The six pairs are a position and a size for each of the three window sizes. "20,,21" ends at its
// empty field and is no pair, which makes the area unusable. "x,21" does have two fields, so it
// passes with a width of 0.
TEST_F(SkinFiles, AreaNeedsAllSixPairs) {
  const AreaCase cases[] = {
      {"all", "Size320=10,11\r\nSize640=20,21\r\nSize640Ex=30,31\r\n", true},
      {"no Size640Ex", "Size320=10,11\r\nSize640=20,21\r\n", false},
      {"malformed Size640", "Size320=10,11\r\nSize640=20,,21\r\nSize640Ex=30,31\r\n", false},
      {"non-numeric counts as 0", "Size320=10,11\r\nSize640=x,21\r\nSize640Ex=30,31\r\n", true},
  };
  for (const AreaCase& c : cases) {
    const ts::SkinTable t = Load(std::string("[Event List]\r\n") + kAllPos + c.sizes);
    const ts::SkinEntry& e = t.Entry("Event List");
    EXPECT_EQ(e.bUsable, c.usable) << c.what;
    if (c.usable) {
      EXPECT_EQ(e.Size(ts::SKIN_320).cx, 10) << c.what;
      EXPECT_EQ(e.Size(ts::SKIN_640EX).cy, 31) << c.what;
    }
  }
}

// One Size key serves all three window sizes, unlike an area, which has a size for each.
TEST_F(SkinFiles, TextButtonNeedsSizeAndPositions) {
  ts::SkinTable t = Load(std::string("[Button_Go]\r\nSize=40,20\r\nText=GO\r\nToolTip=Go there\r\n") +
                         kAllPos);
  const ts::SkinEntry& e = t.Entry("Button_Go");
  EXPECT_TRUE(e.bUsable);
  EXPECT_EQ(e.strText, "GO");
  EXPECT_EQ(e.strToolTip, "Go there");
  EXPECT_EQ(e.Size(ts::SKIN_640EX).cx, 40);
  // The temporary table lives until the end of this statement, so the entry is still there when
  // bUsable is read.
  EXPECT_FALSE(Load(std::string("[Button_Go]\r\nSize=40\r\n") + kAllPos).Entry("Button_Go").bUsable);
}

// Gives the font height expected for a point size on this screen. 72 points make an inch, so 9
// points at 96 dpi are 12 pixels, returned as -12. The negative sign asks for the character height
// without internal leading.
int PointsToHeight(int points) {
  HDC hdc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
  ReleaseDC(nullptr, hdc);
  return -MulDiv(points, dpi, 72);
}

struct FontCase {
  const char* text;
  bool font;
  const char* face;
  int points;
  int italic, underline, strike;
};

// The fields are face, points, italic, underline and strikeout. Face and points are both required,
// while flags left out count as 0. A label whose font is refused stays usable and merely has no
// font of its own. Weight and character set can't be given in the file and keep neutral values.
TEST_F(SkinFiles, LabelFonts) {
  const FontCase cases[] = {
      {"Arial,9", true, "Arial", 9, 0, 0, 0},
      {"Tahoma,12,1,0,1", true, "Tahoma", 12, 1, 0, 1},
      {"Tahoma,12,0,1", true, "Tahoma", 12, 0, 1, 0},
      {"Arial", false, "", 0, 0, 0, 0},
      {",9", false, "", 0, 0, 0, 0},
  };
  for (const FontCase& c : cases) {
    const ts::SkinTable t =
        Load(std::string("[Text_Day]\r\nSize=40,14\r\nFont=") + c.text + "\r\n" + kAllPos);
    const ts::SkinEntry& e = t.Entry("Text_Day");
    EXPECT_TRUE(e.bUsable) << c.text;
    EXPECT_EQ(e.bHasFont, c.font) << c.text;
    if (!c.font) continue;
    EXPECT_STREQ(e.lfFont.lfFaceName, c.face) << c.text;
    EXPECT_EQ(e.lfFont.lfHeight, PointsToHeight(c.points)) << c.text;
    EXPECT_EQ(e.lfFont.lfItalic, c.italic) << c.text;
    EXPECT_EQ(e.lfFont.lfUnderline, c.underline) << c.text;
    EXPECT_EQ(e.lfFont.lfStrikeOut, c.strike) << c.text;
    EXPECT_EQ(e.lfFont.lfWeight, FW_DONTCARE) << c.text;
    EXPECT_EQ(e.lfFont.lfCharSet, DEFAULT_CHARSET) << c.text;
  }
}

// The background colour is set per window size. "BackColor320=1,2" is too short and leaves that
// size without one, but the valid colour for 640 is enough for HasBackground. The second label
// sets none of these keys and shows what they are when absent.
TEST_F(SkinFiles, LabelColoursAlignmentAndText) {
  const ts::SkinTable t = Load(std::string("[Text_Search_POS_Data]\r\nSize=200,18\r\n") + kAllPos +
                               "AlignRight=1\r\nColor=10,20,30\r\nBackColor640=1,2,3\r\n"
                               "BackColor320=1,2\r\nText=Search POS Data\r\n"
                               "[Text_Tran]\r\nSize=40,14\r\n" + kAllPos);
  const ts::SkinEntry& e = t.Entry("Text_Search_POS_Data");
  EXPECT_TRUE(e.bUsable);
  EXPECT_TRUE(e.bAlignRight);
  ASSERT_TRUE(e.bHasColor);
  EXPECT_EQ(e.crText, RGB(10, 20, 30));
  EXPECT_FALSE(e.bHasBackColor[ts::SKIN_320]);
  EXPECT_TRUE(e.bHasBackColor[ts::SKIN_640]);
  EXPECT_TRUE(e.HasBackground());
  EXPECT_EQ(e.strText, "Search POS Data");
  const ts::SkinEntry& tran = t.Entry("Text_Tran");
  EXPECT_FALSE(tran.bAlignRight);
  EXPECT_FALSE(tran.bHasColor);
  EXPECT_FALSE(tran.HasBackground());
}

// SeekPlant has a complete bitmap but only one of its three positions, so it is not usable even
// though bHasBitmap is true.
TEST_F(SkinFiles, PictureUsableByPositions) {
  const ts::SkinTable t = Load(std::string("[DateTimeLCD]\r\nSkin=280,30,LCD.bmp\r\n") + kAllPos +
                               "[SeekPlant]\r\nSkin=180,48,Seek.bmp\r\nPos320=1,2\r\n");
  EXPECT_TRUE(t.Entry("DateTimeLCD").bUsable);
  EXPECT_EQ(t.Entry("DateTimeLCD").Size(ts::SKIN_320).cx, 280);
  EXPECT_FALSE(t.Entry("SeekPlant").bUsable);
  EXPECT_TRUE(t.Entry("SeekPlant").bHasBitmap);
}

// ---- Window-level values ------------------------------------------------------------------

TEST_F(SkinFiles, WindowDefaultsWithAnEmptyFile) {
  const ts::SkinTable t = Load("[Main]\r\n");
  EXPECT_EQ(t.nUseAdvSearch, 0);
  // The tables run in the order of the sizes: 320, 640, 640Ex.
  const SIZE expand[] = {{800, 380}, {800, 600}, {1024, 600}};
  const SIZE unexpand[] = {{402, 380}, {650, 600}, {650, 600}};
  const SIZE adv[] = {{800, 120}, {600, 110}, {1024, 168}};
  const int appear[] = {1, 2, 1};
  const int flag[] = {0, 1, 0};
  for (int s = 0; s < ts::SKIN_SIZES; ++s) {
    EXPECT_EQ(t.szExpand[s].cx, expand[s].cx) << s;
    EXPECT_EQ(t.szExpand[s].cy, expand[s].cy) << s;
    EXPECT_EQ(t.szUnExpand[s].cx, unexpand[s].cx) << s;
    EXPECT_EQ(t.szUnExpand[s].cy, unexpand[s].cy) << s;
    EXPECT_EQ(t.advDlg[s].szSize.cx, adv[s].cx) << s;
    EXPECT_EQ(t.advDlg[s].szSize.cy, adv[s].cy) << s;
    // The result list starts out with the same size as the advanced search window.
    EXPECT_EQ(t.szAdvList[s].cx, adv[s].cx) << s;
    EXPECT_EQ(t.advDlg[s].ptPos.x, 0) << s;
    EXPECT_EQ(t.advDlg[s].nAppearType, appear[s]) << s;
    EXPECT_EQ(t.advDlg[s].nUseTab, flag[s]) << s;
    EXPECT_EQ(t.advDlg[s].nUseEasyPanel, flag[s]) << s;
    EXPECT_EQ(t.advDlg[s].nUseExit, flag[s]) << s;
    EXPECT_TRUE(t.strMainSkin[s].empty()) << s;
  }
  EXPECT_EQ(t.crTextBK, RGB(240, 240, 210));
  EXPECT_EQ(t.strMenuNormal, "Normal");
  EXPECT_EQ(t.strMenuLarge, "Large");
  EXPECT_EQ(t.strMenuExtension, "Extension");
  EXPECT_EQ(t.strMenuExpand, "Expand/shrink Dialog");
  EXPECT_EQ(t.strMenuAdvSearch, "Advanced Search");
}

struct SizeCase {
  const char* value;
  int cx, cy;
};

// Width and height fall back separately: "900" and "900," keep the width and take the default
// height of 380. In ",400" the empty first field ends the list, so the 400 is never reached and
// both defaults apply, 800 and 380.
TEST_F(SkinFiles, SizeExpandWithOneNumberTakesTheDefaultHeight) {
  const SizeCase cases[] = {
      {"900", 900, 380}, {"900,400", 900, 400}, {"900,", 900, 380}, {"", 800, 380}, {",400", 800, 380}};
  for (const SizeCase& c : cases) {
    const ts::SkinTable t = Load(std::string("[Main_320]\r\nSizeExpand=") + c.value + "\r\n");
    EXPECT_EQ(t.szExpand[ts::SKIN_320].cx, c.cx) << c.value;
    EXPECT_EQ(t.szExpand[ts::SKIN_320].cy, c.cy) << c.value;
    // The shrunk size has its own value and doesn't follow SizeExpand.
    EXPECT_EQ(t.szUnExpand[ts::SKIN_320].cx, 402) << c.value;
  }
}

// Each window size has a section of its own, and a key missing there falls back to the default of
// that size, not to another section. UseTab=0 for 640 leaves nUseExit at its default of 1, and the
// 320 window has no bitmap although 640 names one.
TEST_F(SkinFiles, AdvancedWindowSectionsAreIndependent) {
  const ts::SkinTable t = Load(
      "[ADVSearchDlg_640]\r\nSize640=610,115\r\nPos640=0,480\r\nUseTab=0\r\nSkin=adv640.bmp\r\n"
      "[ADVSearchDlg_640Ex]\r\nPos640Ex=5\r\nAppearType=3\r\n"
      "[ADVSearchList]\r\nSize640=590,90\r\nPos640=5,15\r\n");
  EXPECT_EQ(t.advDlg[ts::SKIN_640EX].szSize.cx, 1024);
  EXPECT_EQ(t.advDlg[ts::SKIN_640EX].szSize.cy, 168);
  EXPECT_EQ(t.advDlg[ts::SKIN_640EX].ptPos.x, 0);  // malformed pair -> default
  EXPECT_EQ(t.advDlg[ts::SKIN_640EX].nAppearType, 3);
  EXPECT_EQ(t.advDlg[ts::SKIN_640].szSize.cx, 610);
  EXPECT_EQ(t.advDlg[ts::SKIN_640].szSize.cy, 115);
  EXPECT_EQ(t.advDlg[ts::SKIN_640].ptPos.y, 480);
  EXPECT_EQ(t.advDlg[ts::SKIN_640].nUseTab, 0);
  EXPECT_EQ(t.advDlg[ts::SKIN_640].nUseExit, 1);
  EXPECT_EQ(t.advDlg[ts::SKIN_640].strSkin, m_folder + "adv640.bmp");
  EXPECT_TRUE(t.advDlg[ts::SKIN_320].strSkin.empty());
  EXPECT_EQ(t.szAdvList[ts::SKIN_640].cx, 590);
  EXPECT_EQ(t.ptAdvList[ts::SKIN_640].y, 15);
  EXPECT_EQ(t.szAdvList[ts::SKIN_320].cx, 800);
}

// Each key falls back by itself: MenuLarge is replaced while MenuNormal keeps its default.
TEST_F(SkinFiles, MainFlagsMenusAndSearchDialog) {
  const ts::SkinTable t = Load(
      "[Main]\r\nUseAdvSearch=1\r\nMenuLarge=Groot\r\n"
      "[SearchSetDlg]\r\nSkin=set.bmp\r\nTextBKColor=1,2,3\r\n");
  EXPECT_EQ(t.nUseAdvSearch, 1);
  EXPECT_EQ(t.strMenuLarge, "Groot");
  EXPECT_EQ(t.strMenuNormal, "Normal");
  EXPECT_EQ(t.strSearchSetSkin, m_folder + "set.bmp");
  EXPECT_EQ(t.crTextBK, RGB(1, 2, 3));
}

// ---- Reloads -------------------------------------------------------------------------------

TEST_F(SkinFiles, ReloadKeepsValuesTheFileNoLongerSets) {
  // The same table is loaded twice. A value without a default stays when the second file omits it
  // or gives it malformed; a value with a default is set back to that default.
  ts::SkinTable t;
  LoadInto(t, std::string("[Button_Exit]\r\nSkin=60,24,Exit.bmp\r\nToolTip=Leave\r\n") + kAllPos +
                  "[Main]\r\nMenuLarge=Groot\r\n[Main_320]\r\nSizeExpand=900,400\r\nSkin=b.bmp\r\n"
                  "[Text_Day]\r\nSize=40,14\r\nColor=1,2,3\r\nAlignRight=1\r\n" + kAllPos);
  LoadInto(t,
           "[Button_Exit]\r\nPos320=7\r\nPos640=8,9\r\n"
           "[Text_Day]\r\nColor=4,5\r\n");
  const ts::SkinEntry& e = t.Entry("Button_Exit");
  // The second file gives only one valid position, but the three held in the table are still
  // complete, so the button remains usable.
  EXPECT_TRUE(e.bUsable);
  EXPECT_EQ(e.Pos(ts::SKIN_320).x, 1);  // malformed pair: previous value stays
  // The only valid pair in the second file, so it replaces the 3 of the first. Pos640Ex is absent
  // there and keeps its 5.
  EXPECT_EQ(e.Pos(ts::SKIN_640).x, 8);
  EXPECT_EQ(e.Pos(ts::SKIN_640EX).x, 5);
  EXPECT_EQ(e.strBitmap, m_folder + "Exit.bmp");
  EXPECT_EQ(e.strToolTip, "Leave");
  const ts::SkinEntry& day = t.Entry("Text_Day");
  // "4,5" is too short for a colour, so the one from the first file stays.
  EXPECT_EQ(day.crText, RGB(1, 2, 3));
  EXPECT_FALSE(day.bAlignRight);  // has a default
  // Values with defaults go back to them.
  EXPECT_EQ(t.strMenuLarge, "Large");
  EXPECT_EQ(t.szExpand[ts::SKIN_320].cx, 800);
  EXPECT_TRUE(t.strMainSkin[ts::SKIN_320].empty());
}

// Both parsers report through their return value whether the text had enough numbers. What the
// outputs hold after a refusal is not checked here.
TEST(SkinForms, PairsAndColours) {
  int a = -1, b = -1;
  EXPECT_TRUE(ts::ParseSkinPair("3,4", &a, &b));
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  EXPECT_FALSE(ts::ParseSkinPair("3", &a, &b));
  EXPECT_FALSE(ts::ParseSkinPair("", &a, &b));
  COLORREF cr = 0;
  EXPECT_TRUE(ts::ParseSkinColor("255,128,0", &cr));
  EXPECT_EQ(cr, 0x000080FFu);  // red in the low byte
  EXPECT_FALSE(ts::ParseSkinColor("255,128", &cr));
}

}  // namespace
