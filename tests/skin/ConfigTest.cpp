// INI catalogue: value forms, the library's own settings, POS device names, fonts,
// camera names, panel class, skin style and the playback request file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/Config.h"
#include "tests/support/TestSupport.h"

namespace {

using Strings = std::vector<std::string>;

// Every test works in its own host folder with a "Windows" folder inside it.
class ConfigFiles : public ::testing::Test {
 protected:
  // The folder takes the running test's name, so tests that share this fixture don't see each
  // other's files. The paths are process-wide state and must be injected before the first read.
  // The panel class is cached apart from them and needs its own reset, or a value from an earlier
  // test would survive. Both folder strings end in a backslash because Win and Host append the
  // file name directly.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_host = tstest::FreshDir(std::string("config_") + info->name());
    m_win = m_host + "Windows\\";
    CreateDirectoryA(m_win.c_str(), nullptr);
    ts::SetConfigPaths(ts::ConfigPaths{m_win, m_host});
    ts::ResetPanelResClass();
  }
  // Default paths go back in so that a later test without this fixture doesn't read from this
  // test's folder.
  void TearDown() override {
    ts::SetConfigPaths(ts::ConfigPaths{});
    ts::ResetPanelResClass();
  }
  // Must stay void, because ASSERT_TRUE returns from the function it stands in. A failed write
  // marks the test as failed but leaves only this helper, and the calling test carries on.
  void Win(const char* file, const std::string& text) {
    ASSERT_TRUE(tstest::WriteTextFile(m_win + file, text));
  }
  void Host(const char* file, const std::string& text) {
    ASSERT_TRUE(tstest::WriteTextFile(m_host + file, text));
  }
  std::string m_host, m_win;
};

// ---- Comma lists ------------------------------------------------------------------

struct ListCase {
  const char* text;
  Strings fields;
  // One number for each entry of fields, in the same order.
  std::vector<int> numbers;
};

// An empty field ends the list rather than being skipped: "1,,3" yields only "1", and ",1,2"
// yields nothing. A trailing comma therefore adds no field. Numbers come from the leading digits,
// so "3abc" gives 3 and "x" gives 0. The space in " 12" stays in the text but doesn't disturb the
// number.
TEST(CommaList, FieldsUpToTheFirstEmptyField) {
  const ListCase cases[] = {
      {"", {}, {}},
      {"a", {"a"}, {0}},
      {"1,2,3", {"1", "2", "3"}, {1, 2, 3}},
      {"1,,3", {"1"}, {1}},
      {",1,2", {}, {}},
      {"1,2,", {"1", "2"}, {1, 2}},
      {"7,x,-3", {"7", "x", "-3"}, {7, 0, -3}},
      {" 12,3abc", {" 12", "3abc"}, {12, 3}},
  };
  // Both functions run on the same text, which pins their rule for where the list ends to each
  // other.
  for (const ListCase& c : cases) {
    EXPECT_EQ(ts::SplitCommaList(c.text), c.fields) << c.text;
    EXPECT_EQ(ts::CommaListNumbers(c.text), c.numbers) << c.text;
  }
}

// ---- Placements -------------------------------------------------------------------

TEST_F(ConfigFiles, PlacementsUseTheInjectedFolders) {
  // With a Windows folder injected, WindowsFolder and WindowsFolderExplicit give the same kind of
  // path. They differ only when that folder is left empty, which the next test covers.
  EXPECT_EQ(ts::ConfigFilePath("Tillscope.ini", ts::Placement::WindowsFolder), m_win + "Tillscope.ini");
  EXPECT_EQ(ts::ConfigFilePath("POSTailor.ini", ts::Placement::HostFolder), m_host + "POSTailor.ini");
  EXPECT_EQ(ts::ConfigFilePath("X.ini", ts::Placement::WindowsFolderExplicit), m_win + "X.ini");
}

// Without injected folders, WindowsFolder yields the bare name, which the Windows profile
// functions look up in the Windows folder by themselves. The explicit placement spells out the
// full path instead. This test has no fixture, so it sets the default paths itself, and it leaves
// them as they were expected to be.
TEST(ConfigPlacement, DefaultsAreBareNameAndSystemWindowsFolder) {
  ts::SetConfigPaths(ts::ConfigPaths{});
  EXPECT_EQ(ts::ConfigFilePath("Tillscope.ini", ts::Placement::WindowsFolder), "Tillscope.ini");
  char sz[261] = {};
  // Returns 0 on failure. The path normally comes without a closing backslash, so the expected
  // text below adds one.
  ASSERT_GT(GetWindowsDirectoryA(sz, sizeof(sz)), 0u);
  EXPECT_EQ(ts::ConfigFilePath("ReplexService.ini", ts::Placement::WindowsFolderExplicit),
            std::string(sz) + "\\ReplexService.ini");
}

// ---- Tillscope.ini ------------------------------------------------------------------

TEST_F(ConfigFiles, NoSettingsFileGivesSize320AndNoLists) {
  EXPECT_EQ(ts::ReadViewSize(), 0);
  EXPECT_FALSE(ts::ReadShowAdvSearch());
  EXPECT_TRUE(ts::ReadFavoriteTexts().empty());
  EXPECT_TRUE(ts::ReadRecentTexts().empty());
  EXPECT_EQ(ts::ReadDebugLoadUI(), 0);
  EXPECT_EQ(ts::ReadDebugUseMenu(), 0);
  // A view size of 0 gives mode 0 for both values of the first argument. That argument matters
  // once the view size is 1, as the round-trip test shows.
  EXPECT_EQ(ts::InitialSizeMode(1, ts::ReadViewSize()), 0);
  EXPECT_EQ(ts::InitialSizeMode(0, ts::ReadViewSize()), 0);
}

// The limit of 100 applies to the key numbers, not to the texts found. Text1 to Text100 are looked
// at, the empty Text3 is dropped and the list closes up, so 99 texts come back, texts[2] is "fav4"
// and the last is "fav100", not "fav101".
TEST_F(ConfigFiles, FavouritesAreCutAt100AndEmptyValuesSkipped) {
  std::string ini = "[DefaultSetting]\r\nnFavoriteText=150\r\n";
  // All 150 keys are really in the file, so the cut can only come from the reader.
  for (int i = 1; i <= 150; ++i) {
    ini += "Text" + std::to_string(i) + "=" + (i == 3 ? "" : "fav" + std::to_string(i)) + "\r\n";
  }
  Win("Tillscope.ini", ini);
  const Strings texts = ts::ReadFavoriteTexts();
  ASSERT_EQ(texts.size(), 99u);  // Text3 is empty
  EXPECT_EQ(texts[0], "fav1");
  EXPECT_EQ(texts[2], "fav4");
  EXPECT_EQ(texts.back(), "fav100");
}

// Here the keys are bare numbers, unlike the Text1, Text2 of the favourites, and the limit is ten.
// All 25 keys exist, so the list ends at w10 because of the limit and not for want of keys.
TEST_F(ConfigFiles, Remembered25TextsReadOnlyTen) {
  std::string ini = "[SearchWord]\r\nNum=25\r\n";
  for (int i = 1; i <= 25; ++i) ini += std::to_string(i) + "=w" + std::to_string(i) + "\r\n";
  Win("Tillscope.ini", ini);
  const Strings texts = ts::ReadRecentTexts();
  ASSERT_EQ(texts.size(), 10u);
  EXPECT_EQ(texts.front(), "w1");
  EXPECT_EQ(texts.back(), "w10");
}

// Writing a shorter list rewrites the count but deletes nothing. After {"a", "b", "c"} and then
// {"x"}, Text3 still holds "c", and only the count keeps the reader from returning it. A key
// beyond the count must therefore not be taken as a live entry.
TEST_F(ConfigFiles, ShorterListsRewriteTheCountAndKeepOldKeys) {
  ts::WriteFavoriteTexts({"a", "b", "c"});
  ts::WriteFavoriteTexts({"x"});
  EXPECT_EQ(ts::ReadFavoriteTexts(), Strings{"x"});
  const std::string file = m_win + "Tillscope.ini";
  EXPECT_EQ(ts::ReadIniText(file, "DefaultSetting", "Text3"), "c");

  // Twelve texts go in and the writer applies the reader's limit as well: r0 to r9 are stored, Num
  // says 10 and key 11 is not written.
  Strings many;
  for (int i = 0; i < 12; ++i) many.push_back("r" + std::to_string(i));
  ts::WriteRecentTexts(many);
  EXPECT_EQ(ts::ReadIniInt(file, "SearchWord", "Num", -1), 10);
  // An empty text is what ReadIniText gives for a key that is not there.
  EXPECT_EQ(ts::ReadIniText(file, "SearchWord", "11"), "");
  EXPECT_EQ(ts::ReadRecentTexts().back(), "r9");
}

TEST_F(ConfigFiles, ViewSizeAndAdvancedFaceRoundTrip) {
  ts::WriteViewSize(1);
  ts::WriteShowAdvSearch(true);
  EXPECT_EQ(ts::ReadIniText(m_win + "Tillscope.ini", "DefaultSetting", "ShowAdvSearch"), "1");
  EXPECT_EQ(ts::ReadViewSize(), 1);
  EXPECT_TRUE(ts::ReadShowAdvSearch());
  // View size 1 becomes mode 2 when the first argument is 1, and mode 1 when it is 0. View size 0
  // gave mode 0 for both.
  EXPECT_EQ(ts::InitialSizeMode(1, ts::ReadViewSize()), 2);
  EXPECT_EQ(ts::InitialSizeMode(0, ts::ReadViewSize()), 1);
}

// Rectangles are stored as left, top, width and height, not as corners: {10, 20, 110, 50} is
// written as "10,20,100,30". The position keys carry the window size in their name, so the second
// call leaves the pt320 values of the first alone. bMove and Visible have no size in their key, so
// there the second call replaces what the first wrote.
TEST_F(ConfigFiles, OverlayRecordKeysPerSize) {
  const RECT set = {10, 20, 110, 50};
  const RECT get = {300, 400, 400, 430};
  const std::string debugIni = ts::ConfigFilePath(ts::kTillscopeDebugIni, ts::Placement::WindowsFolder);
  ts::WriteOverlayRecord(debugIni, "LCDDate", true, true, set, get, false);
  ts::WriteOverlayRecord(debugIni, "LCDDate", false, false, set, get, true);
  // The name is spelled out here, while the writer got it from kTillscopeDebugIni, so this also
  // pins the constant's value.
  const std::string file = m_win + "Tillscope_Debug.ini";
  EXPECT_EQ(ts::ReadIniText(file, "Last Position", "LCDDate.pt320Set"), "10,20,100,30");
  EXPECT_EQ(ts::ReadIniText(file, "Last Position", "LCDDate.pt320Get"), "300,400,100,30");
  EXPECT_EQ(ts::ReadIniText(file, "Last Position", "LCDDate.pt640Set"), "10,20,100,30");
  EXPECT_EQ(ts::ReadIniText(file, "Last Position", "LCDDate.bMove"), "0");
  EXPECT_EQ(ts::ReadIniText(file, "Last Position", "LCDDate.Visible"), "1");
}

// ---- POS device names -----------------------------------------------------------------

struct EntryCase {
  const char* what;
  int version;
  const char* entry;
  // When false, the device and name below are not compared.
  bool taken;
  int device;
  const char* name;
};

// Version 1 takes the device from field 4 and the name from field 6. It needs the first five
// fields, but the name may be missing. Version 2 wants 0 in field 1, and field 2 picks the layout:
// types 0 and 1 use fields 6 and 8, type 2 uses fields 4 and 6. That is why "0,2,1,2,3,5,t,X"
// gives device 2 named "5". Other types and version 3 are refused.
TEST(PosWatchEntry, LayoutsOfVersionOneAndTwo) {
  const EntryCase cases[] = {
      {"v1 full", 1, "1,2,3,4,abc,Front", true, 4, "Front"},
      {"v1 empty name", 1, "1,2,3,4,abc,", true, 4, ""},
      {"v1 missing name", 1, "1,2,3,4,abc", true, 4, ""},
      {"v1 text missing", 1, "1,2,3,4", false, 0, ""},
      {"v1 early empty field", 1, "1,,3,4,abc,Front", false, 0, ""},
      {"v2 type 0", 2, "0,0,1,2,3,7,t,Seven", true, 7, "Seven"},
      {"v2 type 1", 2, "0,1,1,2,3,8,t,Eight", true, 8, "Eight"},
      {"v2 type 2", 2, "0,2,1,9,t,Nine", true, 9, "Nine"},
      {"v2 type 2 as long form", 2, "0,2,1,2,3,5,t,X", true, 2, "5"},
      {"v2 flag 1", 2, "1,0,1,2,3,7,t,Seven", false, 0, ""},
      {"v2 type 3", 2, "0,3,1,2,3,7,t,Seven", false, 0, ""},
      {"v2 type 0 short", 2, "0,0,1,2,3,7", false, 0, ""},
      {"v2 type 2 empty name", 2, "0,2,1,9,t,", true, 9, ""},
      {"v3", 3, "1,2,3,4,abc,Front", false, 0, ""},
  };
  for (const EntryCase& c : cases) {
    // Fresh variables for each case, so that a value left by one entry can't satisfy the next.
    int device = 0;
    std::string name;
    const bool taken = ts::ParsePosWatchEntry(c.version, c.entry, &device, &name);
    EXPECT_EQ(taken, c.taken) << c.what;
    // A wrong verdict has already been reported above. The outputs are compared only where an
    // entry was both expected and taken.
    if (!taken || !c.taken) continue;
    EXPECT_EQ(device, c.device) << c.what;
    EXPECT_EQ(name, c.name) << c.what;
  }
}

// A name that is too long is shortened, and the entry still counts as taken.
TEST(PosWatchEntry, LongNameCutTo255) {
  int device = 0;
  std::string name;
  ASSERT_TRUE(ts::ParsePosWatchEntry(1, "1,2,3,4,t," + std::string(300, 'n'), &device, &name));
  EXPECT_EQ(name.size(), 255u);
}

struct TalwtCase {
  const char* entry;
  bool taken;
  // Counts from 0, unlike the device number of a POSWatch entry, which counts from 1.
  int slot;
  const char* name;
};

// The flag in field 4 is compared as text, so "01" is refused although its number is 1. The slot
// in field 5 has to be present. Of the forty letters in the last case, only the beginning is kept
// as the name.
TEST(TalwtDevice, OnlyFlagOneNamesASlot) {
  const std::string forty(40, 'L');
  // A named string, because the table keeps only its c_str() pointer and the text has to outlive
  // the loop.
  const std::string entry40 = "a,b," + forty + ",1,3";
  const TalwtCase cases[] = {
      {"a,b,Front Till,1,0", true, 0, "Front Till"},
      {"a,b,Front Till,0,0", false, 0, ""},
      {"a,b,Front Till,01,0", false, 0, ""},
      {"a,b,Front Till,2,0", false, 0, ""},
      {"a,b,Front Till,1", false, 0, ""},
      {entry40.c_str(), true, 3, "LLLLLLLLLLLLLLLLLLLLLLLLLLLLLLLL"},
  };
  for (const TalwtCase& c : cases) {
    // Starts at -1 so that a slot which was never set can't pass for slot 0.
    int slot = -1;
    std::string name;
    const bool taken = ts::ParseTalwtDevice(c.entry, &slot, &name);
    EXPECT_EQ(taken, c.taken) << c.entry;
    if (!taken || !c.taken) continue;
    EXPECT_EQ(slot, c.slot) << c.entry;
    EXPECT_EQ(name, c.name) << c.entry;
  }
}

// There are 16 names whether or not files exist. The index counts from 0 and the number shown from
// 1, so names[15] is "POS 16".
TEST_F(ConfigFiles, DeviceNamesDefaultWithoutFiles) {
  const Strings names = ts::ReadPosDeviceNames("POS");
  ASSERT_EQ(names.size(), 16u);
  EXPECT_EQ(names[0], "POS 1");
  EXPECT_EQ(names[15], "POS 16");
}

// The entry would name device 1 under the version 1 layout, so the default name proves that the
// version alone rules it out.
TEST_F(ConfigFiles, PosWatchVersionThreeReadsNoEntry) {
  Win("POSWatch.ini", "[Listen_Setup]\r\nVersion=3\r\n1=1,2,3,1,t,Named\r\n");
  const Strings names = ts::ReadPosDeviceNames("POS");
  EXPECT_EQ(names[0], "POS 1");
}

// POSWatch.ini is applied first and talwt.ini over it. Device numbers count from 1 and slots from
// 0, so device 5 "Bakery" and slot 4 "Bakery Two" meet in names[4], where the later one stays.
// Device 17 and slot 16 both lie just past the 16 names and are dropped. The Setup of port 2
// starts with an empty field, so its list is empty and the whole port is passed over, even though
// its device has flag 1.
TEST_F(ConfigFiles, PosWatchThenTalwtNameTheDevices) {
  Win("POSWatch.ini",
      "[Listen_Setup]\r\nVersion=1\r\n"
      "1=1,2,3,2,t,Deli\r\n"
      "2=1,2,3,4,abc,\r\n"
      "3=1,2,3,17,t,Outside\r\n"
      "4=1,2,3,1,t,Kiosk\r\n"
      "5=1,2,3,5,t,Bakery\r\n");
  Win("talwt.ini",
      "[Main]\r\nPortNum=3\r\n"
      "[Port1]\r\nSetup=0,9600\r\nDeviceNum=2\r\n"
      "Device1=a,b,Front Till,1,0\r\nDevice2=a,b,Back Till,0,1\r\n"
      "[Port2]\r\nSetup=,9600\r\nDeviceNum=1\r\nDevice1=a,b,Skipped,1,2\r\n"
      "[Port3]\r\nSetup=1\r\nDeviceNum=2\r\n"
      "Device1=a,b,Beyond,1,16\r\nDevice2=a,b,Bakery Two,1,4\r\n");
  const Strings names = ts::ReadPosDeviceNames("Till");
  EXPECT_EQ(names[0], "Front Till");  // POSWatch named it Kiosk, talwt wins
  EXPECT_EQ(names[1], "Deli");        // talwt flag 0 leaves it
  EXPECT_EQ(names[2], "Till 3");      // port 2 skipped
  EXPECT_EQ(names[3], "Till 4");      // empty name -> default
  EXPECT_EQ(names[4], "Bakery Two");
  EXPECT_EQ(names[15], "Till 16");
}

// Counts in talwt.ini bound only what is read: huge or negative counts read the sections
// and keys the file has (within the count), and the open never loops over the count itself.
TEST_F(ConfigFiles, TalwtCountsReadOnlyWhatTheFileHas) {
  // Only talwt.ini is written, so a name such as "X 1" means that nothing was read for that
  // device. Device9 with slot 1 names the second device: the slot field decides, not the number in
  // the key. 4294967295 is -1 in a signed 32-bit number and reads nothing, just as -5 does.
  // [PORT3] and DEVICE2 are found regardless of case.
  const struct {
    const char* what;
    const char* ini;
    const char* name0;  // expected name of device 1
    const char* name1;  // of device 2
  } cases[] = {
      {"huge port and device counts",
       "[Main]\r\nPortNum=2147483647\r\n[Port1]\r\nSetup=1\r\nDeviceNum=2147483647\r\n"
       "Device1=a,b,One,1,0\r\nDevice9=a,b,Nine,1,1\r\n",
       "One", "Nine"},
      {"counts beyond the sections stop at the count",
       "[Main]\r\nPortNum=1\r\n[Port1]\r\nSetup=1\r\nDeviceNum=1\r\n"
       "Device1=a,b,One,1,0\r\nDevice2=a,b,Two,1,1\r\n[Port2]\r\nSetup=1\r\nDeviceNum=1\r\nDevice1=a,b,Other,1,1\r\n",
       "One", "X 2"},
      {"negative counts read nothing", "[Main]\r\nPortNum=-5\r\n[Port1]\r\nSetup=1\r\nDeviceNum=1\r\nDevice1=a,b,One,1,0\r\n",
       "X 1", "X 2"},
      {"count wrapping past the top", "[Main]\r\nPortNum=4294967295\r\n[Port1]\r\nSetup=1\r\nDeviceNum=1\r\nDevice1=a,b,One,1,0\r\n",
       "X 1", "X 2"},
      {"section and key names in another case",
       "[Main]\r\nPortNum=3\r\n[PORT3]\r\nSetup=1\r\nDeviceNum=3\r\nDEVICE2=a,b,Two,1,1\r\n", "X 1", "Two"},
  };
  for (const auto& c : cases) {
    Win("talwt.ini", c.ini);
    // One lookup for each of 2147483647 counts would take far longer than five seconds, so the
    // time limit catches a loop over the count itself.
    const ULONGLONG t0 = GetTickCount64();
    const Strings names = ts::ReadPosDeviceNames("X");
    EXPECT_LT(GetTickCount64() - t0, 5000u) << c.what;
    ASSERT_GE(names.size(), 2u) << c.what;
    EXPECT_EQ(c.name0, names[0]) << c.what;
    EXPECT_EQ(c.name1, names[1]) << c.what;
  }
}

// The result is sorted and free of duplicates: Port2, Port1 and port2 give {1, 2}. Names with no
// number, with 0, a negative, non-numeric or overflowing number, or with a longer word such as
// Ports4 are left out. The count is an upper bound on the number itself, so Port3 appears only
// with the larger count, and a count of 0 gives an empty list.
TEST(IniNames, NumbersOfNamedSectionsWithinTheCount) {
  const std::vector<std::string> names = {"Main", "Port2", "Port1", "port2", "Port", "Port0", "Port-1", "Portx",
                                          "Port99999999999", "Port3", "Ports4"};
  EXPECT_EQ((std::vector<int>{1, 2}), ts::NumberedNames(names, "Port", 2));
  EXPECT_EQ((std::vector<int>{1, 2, 3}), ts::NumberedNames(names, "Port", 2147483647));
  EXPECT_TRUE(ts::NumberedNames(names, "Port", 0).empty());
}

// Entry 1 has type 0 and names device 3 from field 6. Entry 2 starts with 1 and is ignored, so
// device 4 keeps its default. Entry 3 has type 2 and takes device 6 from field 4.
TEST_F(ConfigFiles, PosWatchVersionTwoEntries) {
  Win("POSWatch.ini",
      "[Listen_Setup]\r\nVersion=2\r\n"
      "1=0,0,1,2,3,3,t,Three\r\n"
      "2=1,0,1,2,3,4,t,Ignored\r\n"
      "3=0,2,1,6,t,Six\r\n");
  const Strings names = ts::ReadPosDeviceNames("POS");
  EXPECT_EQ(names[2], "Three");
  EXPECT_EQ(names[3], "POS 4");
  EXPECT_EQ(names[5], "Six");
}

struct WordCase {
  const char* ini;  // nullptr: no file
  const char* word;
};

// The flag must be exactly 1, since 2 leaves the default word in place. With the flag set but no
// POS key, the word passed in comes back. The reader looks for the section name in this very
// spelling, so it must not be corrected here alone.
TEST_F(ConfigFiles, CustomDeviceWordOnlyWithFlagOne) {
  const WordCase cases[] = {
      {nullptr, "POS"},
      {"[DeivceNewModify]\r\nIsUseCusText=1\r\nPOS=Kasse\r\n", "Kasse"},
      {"[DeivceNewModify]\r\nIsUseCusText=2\r\nPOS=Kasse\r\n", "POS"},
      {"[DeivceNewModify]\r\nIsUseCusText=1\r\n", "POS"},
  };
  int n = 0;
  for (const WordCase& c : cases) {
    // A folder per case: the profile functions cache files by their write time.
    const std::string host = m_host + "case" + std::to_string(n++) + "\\";
    CreateDirectoryA(host.c_str(), nullptr);
    // Only the host folder moves, because that is where POSTailor.ini is read.
    ts::SetConfigPaths(ts::ConfigPaths{m_win, host});
    if (c.ini) {
      ASSERT_TRUE(tstest::WriteTextFile(host + "POSTailor.ini", c.ini));
    }
    EXPECT_EQ(ts::ReadPosWord("POS"), c.word) << (c.ini ? c.ini : "no file");
  }
  // The number is used as given, with nothing added: 3 gives "Kasse 3".
  EXPECT_EQ(ts::DefaultPosName("Kasse", 3), "Kasse 3");
}

// ---- POS list font ------------------------------------------------------------------------

struct FontCase {
  const char* text;
  bool taken;
  const char* face;
  int charset;
};

// The face is field 1 and the character set field 7, and both are required. The fields between
// them are not used, yet an empty one ends the list early and so fails the setting. Fields after
// the seventh are ignored, and 0 is a valid character set.
TEST(PosListFont, FaceAndSeventhFieldRequired) {
  const FontCase cases[] = {
      {"Tahoma,-12,0,0,400,0,161", true, "Tahoma", 161},
      {"Courier New,1,2,3,4,5,0,9,9", true, "Courier New", 0},
      {"Tahoma,-12,0,0,400,0", false, "", 0},
      {"Tahoma,-12,,0,400,0,161", false, "", 0},
      {",-12,0,0,400,0,161", false, "", 0},
      {"", false, "", 0},
  };
  for (const FontCase& c : cases) {
    // Filled with known values first, so that a refused setting can be seen to leave the structure
    // untouched.
    LOGFONTA lf = {};
    lf.lfHeight = -13;
    lstrcpyA(lf.lfFaceName, "Keep");
    lf.lfCharSet = 1;
    EXPECT_EQ(ts::ApplyFontSetting(c.text, &lf), c.taken) << c.text;
    EXPECT_EQ(lf.lfHeight, -13) << c.text;  // only face and character set change
    if (c.taken) {
      EXPECT_STREQ(lf.lfFaceName, c.face) << c.text;
      EXPECT_EQ(lf.lfCharSet, c.charset) << c.text;
    } else {
      EXPECT_STREQ(lf.lfFaceName, "Keep") << c.text;
      EXPECT_EQ(lf.lfCharSet, 1) << c.text;
    }
  }
}

// The two files name different fonts, so the face tells which one was read. The first argument of
// UseTalLanFont or a mode of 4 is enough to choose TalLan.ini; with false and 1, POSWatch.ini is
// used.
TEST_F(ConfigFiles, ListFontFromPosWatchOrTalLan) {
  Win("POSWatch.ini", "[Typer_Setup]\r\nFont=Tahoma,1,2,3,4,5,0\r\n");
  Win("TalLan.ini", "[Typer_Setup]\r\nFont=Courier New,1,2,3,4,5,128\r\n");
  LOGFONTA lf = {};
  ASSERT_TRUE(ts::ReadPosListFont(ts::UseTalLanFont(false, 1), &lf));
  EXPECT_STREQ(lf.lfFaceName, "Tahoma");
  ASSERT_TRUE(ts::ReadPosListFont(ts::UseTalLanFont(true, 1), &lf));
  EXPECT_STREQ(lf.lfFaceName, "Courier New");
  EXPECT_EQ(lf.lfCharSet, 128);
  EXPECT_TRUE(ts::UseTalLanFont(false, 4));
}

// ---- Cameras and locations ------------------------------------------------------------------

TEST_F(ConfigFiles, CameraNamesDefaultToTheSectionName) {
  // Camera 40 lies beyond the 16 names given for mode 1 and shows up only among the 64 for mode 4,
  // at index 39. A camera without a Naming key is called by its section name.
  Win("TalMulti.INI",
      "[Camera 2]\r\nNaming=Entrance\r\n[Camera 40]\r\nNaming=Stock Room\r\n"
      "[MDB]\r\nLocation=D:\\Rec\\\r\n");
  EXPECT_EQ(ts::CameraNameCount(4), 64);
  EXPECT_EQ(ts::CameraNameCount(1), 16);
  const Strings live = ts::ReadCameraNames(ts::CameraNameCount(1));
  ASSERT_EQ(live.size(), 16u);
  EXPECT_EQ(live[0], "Camera 1");
  EXPECT_EQ(live[1], "Entrance");
  const Strings local = ts::ReadCameraNames(ts::CameraNameCount(4));
  ASSERT_EQ(local.size(), 64u);
  EXPECT_EQ(local[39], "Stock Room");
  EXPECT_EQ(local[63], "Camera 64");
  EXPECT_EQ(ts::ReadTalMultiLocation(), "D:\\Rec\\");
}

// These settings come from the host folder, while the list font above is read from a file of the
// same name in the Windows folder. The flag is read once before the file exists to show that it
// defaults to false.
TEST_F(ConfigFiles, NetworkClientSettingsFromHostFolder) {
  EXPECT_FALSE(ts::ReadForceReplex600());
  Host("TalLAN.ini",
       "[MDB]\r\nLocation=E:\\DVR\\\r\n[SearchDlg Seting]\r\nForceReplex600=1\r\nForceEzReplex600=0\r\n");
  EXPECT_EQ(ts::ReadTalLanLocation(), "E:\\DVR\\");
  EXPECT_TRUE(ts::ReadForceReplex600());
  EXPECT_FALSE(ts::ReadForceEzReplex600());
}

// ---- Panel class and skin style ----------------------------------------------------------------

struct PanelCase {
  // -1 stands for a class that has not been set.
  int nRes;
  int cx, cy;
  int expect;
};

// Class 1 needs a width above 800 and a height above 600 together: 801x601 gives 1, while 800x738
// and 1024x600 give 0. A class that is already set is returned whatever the window measures, even
// 3.
TEST(PanelClass, FromMaximisedWindowOnlyWhenUnset) {
  const PanelCase cases[] = {
      {-1, 1024, 738, 1}, {-1, 800, 570, 0}, {-1, 801, 601, 1}, {-1, 800, 738, 0},
      {-1, 1024, 600, 0}, {0, 1024, 738, 0}, {1, 800, 570, 1},  {3, 640, 480, 3},
  };
  for (const PanelCase& c : cases) {
    EXPECT_EQ(ts::PanelClassFrom(c.nRes, c.cx, c.cy), c.expect)
        << c.nRes << " " << c.cx << "x" << c.cy;
  }
}

TEST_F(ConfigFiles, PanelClassIsWorkedOutOnce) {
  // Worked out from this machine's own metrics, so the test doesn't depend on a particular screen.
  const int screen = ts::PanelClassFrom(-1, GetSystemMetrics(SM_CXMAXIMIZED),
                                        GetSystemMetrics(SM_CYMAXIMIZED));
  EXPECT_EQ(ts::GetPanelResClass(), screen);
  // The file appears after the first call, so its nRes is not seen until the reset below drops the
  // cached class.
  Win("TalPal.ini", "[Panel]\r\nnRes=5\r\n");
  EXPECT_EQ(ts::GetPanelResClass(), screen);  // cached
  ts::ResetPanelResClass();
  EXPECT_EQ(ts::GetPanelResClass(), 5);
}

struct StyleCase {
  const char* what;
  const char* host;  // TalPal.INI in the host folder, nullptr: none
  const char* win;   // TalPal.INI in the Windows folder
  const char* style;
};

// The choice falls on a file, not on a key. A host TalPal.INI without a Style key still hides the
// Blue of the Windows folder, and the result is the default Metal_Style. A Style key that is
// present but empty counts as a value and gives an empty style.
TEST_F(ConfigFiles, SkinStyleHostFileFirstThenWindowsFolder) {
  const StyleCase cases[] = {
      {"none", nullptr, nullptr, "Metal_Style"},
      {"windows only", nullptr, "[Skin]\r\nStyle=Blue\r\n", "Blue"},
      {"host wins", "[Skin]\r\nStyle=Red\r\n", "[Skin]\r\nStyle=Blue\r\n", "Red"},
      {"host without key", "[Panel]\r\nnRes=1\r\n", "[Skin]\r\nStyle=Blue\r\n", "Metal_Style"},
      {"empty style", "[Skin]\r\nStyle=\r\n", nullptr, ""},
  };
  int n = 0;
  for (const StyleCase& c : cases) {
    // New folders for each case, so that one without files can't find those of the case before.
    const std::string host = m_host + "case" + std::to_string(n++) + "\\";
    const std::string win = host + "Windows\\";
    // Brings both folders into being even for a case that writes no TalPal.INI.
    ASSERT_TRUE(tstest::WriteTextFile(win + "keep.txt", ""));
    ts::SetConfigPaths(ts::ConfigPaths{win, host});
    if (c.host) {
      ASSERT_TRUE(tstest::WriteTextFile(host + "TalPal.INI", c.host));
    }
    if (c.win) {
      ASSERT_TRUE(tstest::WriteTextFile(win + "TalPal.INI", c.win));
    }
    EXPECT_EQ(ts::ReadSkinStyle(), c.style) << c.what;
  }
}

// ---- ReplexService.ini ---------------------------------------------------------------------------

struct ReplexPathCase {
  bool network;
  WORD mode;
  bool hostFolder;  // else Windows folder
};

// Only mode 1 without the network puts the request file in the host folder. Either the network or
// mode 4 moves it to the Windows folder.
TEST_F(ConfigFiles, RequestFilePlacementByMode) {
  const ReplexPathCase cases[] = {
      {false, 1, true}, {true, 1, false}, {false, 4, false}, {true, 4, false}};
  for (const ReplexPathCase& c : cases) {
    const std::string expect = (c.hostFolder ? m_host : m_win) + "ReplexService.ini";
    EXPECT_EQ(ts::ReplexServicePath(c.network, c.mode), expect) << c.network << " " << c.mode;
  }
}

TEST_F(ConfigFiles, RequestKeysAndCameraMask) {
  const std::string path = ts::ReplexServicePath(false, 1);
  // The fields run year, month, day of week, day, hour, minute, second, millisecond, so this is 9
  // March 2024, 10:20:30.400.
  SYSTEMTIME a = {2024, 3, 0, 9, 10, 20, 30, 400};
  SYSTEMTIME b = {2024, 3, 0, 9, 11, 21, 31, 500};
  // The camera counts from 0 and is written as a bit mask: camera 2 gives 1 << 2 = 4, and camera 0
  // below gives 1. The last argument fills DST, where -1 is written as 0.
  ASSERT_TRUE(ts::WriteReplexRequest(path, 2, a, b, -1));
  EXPECT_EQ(ts::ReadIniText(path, "AdvanceDlg", "Camera"), "4");
  EXPECT_EQ(ts::ReadIniText(path, "AdvanceDlg", "AutoPlay"), "0");
  EXPECT_EQ(ts::ReadIniInt(path, "AdvanceDlg", "Start_Millisecond", -1), 400);
  EXPECT_EQ(ts::ReadIniInt(path, "AdvanceDlg", "End_Minute", -1), 21);
  EXPECT_EQ(ts::ReadIniText(path, "AdvanceDlg", "DST"), "0");
  ASSERT_TRUE(ts::WriteReplexRequest(path, 0, a, b, 1));
  EXPECT_EQ(ts::ReadIniText(path, "AdvanceDlg", "Camera"), "1");
  EXPECT_EQ(ts::ReadIniText(path, "AdvanceDlg", "DST"), "1");
}

// The writer doesn't create missing folders. It reports the failure through its return value.
TEST_F(ConfigFiles, RequestFailsWhenTheFolderIsMissing) {
  SYSTEMTIME t = {2024, 3, 0, 9, 10, 20, 30, 400};
  EXPECT_FALSE(ts::WriteReplexRequest(m_host + "no\\such\\ReplexService.ini", 1, t, t, 0));
}

}  // namespace
