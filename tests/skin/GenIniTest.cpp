// The generated installation read back through the catalogue and the skin reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Config.h"
#include "skin/Skin.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/Generator.h"

namespace {

using Strings = std::vector<std::string>;

// While ok is false, the other fields keep their zeros and mean nothing.
struct BmpInfo {
  bool ok = false;
  int w = 0, h = 0;
  COLORREF topLeft = 0;
};

// Accepts only the one form the skin pictures must have: 24 bits per pixel, rows stored bottom-up,
// and a file size that matches the headers exactly. A file that can't be opened or fails a check
// comes back with ok still false.
BmpInfo ReadBmp(const std::string& path) {
  BmpInfo info;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return info;
  std::vector<BYTE> data;
  BYTE buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) data.insert(data.end(), buf, buf + n);
  fclose(f);
  // Comes before the copies below, which would otherwise read past the end of a short file.
  if (data.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return info;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  memcpy(&fh, data.data(), sizeof(fh));
  memcpy(&ih, data.data() + sizeof(fh), sizeof(ih));
  // 0x4D42 is the letters "BM" read as a little-endian word. A negative height would mean rows
  // stored top-down, and the address of the top row below relies on bottom-up order.
  if (fh.bfType != 0x4D42 || ih.biSize != 40 || ih.biBitCount != 24 || ih.biHeight <= 0) return info;
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
  const size_t stride = (static_cast<size_t>(ih.biWidth) * 3 + 3) & ~size_t(3);
  if (data.size() != fh.bfOffBits + stride * ih.biHeight || fh.bfSize != data.size()) return info;
  const BYTE* top = data.data() + fh.bfOffBits + stride * (ih.biHeight - 1);  // bottom-up
  // Pixels are stored blue, green, red, so the indexes run backwards for RGB.
  info.topLeft = RGB(top[2], top[1], top[0]);
  info.w = ih.biWidth;
  info.h = ih.biHeight;
  info.ok = true;
  return info;
}

// Picks out the controls that are measured against the advanced search window instead of the main
// one. rfind with position 0 tests for a prefix, and both spellings of the button prefix occur.
bool IsAdvancedControl(const std::string& name) {
  return name.rfind("Button_AdvSearch", 0) == 0 || name.rfind("Button_ADVSearch", 0) == 0 ||
         name.rfind("ADVSearch_", 0) == 0 || name == "Text_FindText" || name == "Text_POSEvent" ||
         name == "Text_Search_POS_Data";
}

// The parameter is the generator's seed, and each seed gets its own folder.
class GeneratedInstallation : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    m_root = tstest::FreshDir("genini_" + std::to_string(GetParam()));
    tsgen::GenOptions opt;
    opt.root = m_root;
    opt.seed = GetParam();
    opt.nCameras = 4;
    std::string error;
    ASSERT_TRUE(tsgen::GenIniFiles(opt, &error)) << error;
    // The generator writes below m_root, so the readers are pointed at the same root and its
    // Windows folder.
    ts::SetConfigPaths(ts::ConfigPaths{m_root + "Windows\\", m_root});
    ts::ResetPanelResClass();
  }
  void TearDown() override {
    ts::SetConfigPaths(ts::ConfigPaths{});
    ts::ResetPanelResClass();
  }
  std::string m_root;
};

TEST_P(GeneratedInstallation, SettingsCamerasAndDevices) {
  EXPECT_EQ(ts::ReadViewSize(), 0);
  EXPECT_FALSE(ts::ReadShowAdvSearch());
  EXPECT_EQ(ts::ReadFavoriteTexts(), (Strings{"TOTAL", "VOID", "CASH"}));
  EXPECT_EQ(ts::ReadRecentTexts(), (Strings{"TOTAL", "CHANGE"}));
  EXPECT_EQ(ts::ReadDebugUseMenu(), 0);

  const Strings cameras = ts::ReadCameraNames(ts::CameraNameCount(1));
  EXPECT_EQ(cameras[0], "Entrance");
  EXPECT_EQ(cameras[3], "Stock Room");
  EXPECT_EQ(cameras[4], "Camera 5");
  EXPECT_EQ(ts::ReadTalMultiLocation(), m_root);

  // An odd seed produces version 1 entries and an even one version 2, so seeds 1 and 2 cover both
  // layouts.
  EXPECT_EQ(ts::ReadPosWatchVersion(), GetParam() % 2 == 1 ? 1 : 2);
  const Strings devices = ts::ReadPosDeviceNames(ts::ReadPosWord());
  EXPECT_EQ(devices[0], "Front Till");  // talwt.ini wins
  EXPECT_EQ(devices[1], "Till 2");      // talwt flag 0 leaves it
  EXPECT_EQ(devices[2], "Till 3");      // the port without set-up names nothing
  EXPECT_EQ(devices[3], "Till 4");
  EXPECT_EQ(devices[4], "POS 5");

  // Both places the list font can come from must be filled in, so neither choice leaves the list
  // without a font.
  for (bool lan : {false, true}) {
    LOGFONTA lf = {};
    ASSERT_TRUE(ts::ReadPosListFont(lan, &lf)) << lan;
    EXPECT_STREQ(lf.lfFaceName, "Courier New");
  }
  EXPECT_EQ(ts::ReadTalLanLocation(), m_root);
  EXPECT_FALSE(ts::ReadForceReplex600());
  EXPECT_EQ(ts::GetPanelResClass(),
            ts::PanelClassFrom(-1, GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED)));
}

TEST_P(GeneratedInstallation, SkinIsCompleteAndFitsItsWindows) {
  ASSERT_EQ(ts::GetSkinStyle(), "Metal_Style");
  const std::string folder = m_root + "Metal_Style\\QuickSearch_CommRes\\";
  ASSERT_EQ(ts::FindSkinFile("Metal_Style"), folder + "QS_skin_Metal_Style.ini");
  ts::SkinTable t;
  ts::LoadSkinFile(t, ts::FindSkinFile("Metal_Style"), ts::SkinFolderPath("Metal_Style"));

  EXPECT_EQ(t.nUseAdvSearch, 1);
  for (int s = 0; s < ts::SKIN_SIZES; ++s) {
    const BmpInfo back = ReadBmp(t.strMainSkin[s]);
    ASSERT_TRUE(back.ok) << t.strMainSkin[s];
    EXPECT_EQ(back.w, t.szExpand[s].cx);
    EXPECT_EQ(back.h, t.szExpand[s].cy);
    const BmpInfo adv = ReadBmp(t.advDlg[s].strSkin);
    ASSERT_TRUE(adv.ok) << t.advDlg[s].strSkin;
    EXPECT_EQ(adv.w, t.advDlg[s].szSize.cx);
    EXPECT_EQ(adv.h, t.advDlg[s].szSize.cy);
  }
  EXPECT_TRUE(ReadBmp(t.strSearchSetSkin).ok);

  // These are pointers into t, so the table must not be reloaded while the list is in use.
  std::vector<const ts::SkinEntry*> all;
  for (const ts::SkinEntry& e : t.buttons) all.push_back(&e);
  for (const ts::SkinEntry& e : t.areas) all.push_back(&e);
  for (const ts::SkinEntry& e : t.pictures) all.push_back(&e);
  for (const ts::SkinEntry& e : t.labels) all.push_back(&e);
  all.push_back(&t.textButton);

  for (const ts::SkinEntry* e : all) {
    const std::string name = e->pszName;
    ASSERT_TRUE(e->bUsable) << name;
    if (e->eKind == ts::SkinKind::BitmapButton || e->eKind == ts::SkinKind::Picture) {
      ASSERT_TRUE(e->bHasBitmap) << name;
      const BmpInfo bmp = ReadBmp(e->strBitmap);
      ASSERT_TRUE(bmp.ok) << e->strBitmap;
      // A button bitmap holds four states side by side: a state 60 wide needs a bitmap 240 wide
      // and one state high. A picture has a single state.
      const int states = e->eKind == ts::SkinKind::BitmapButton ? 4 : 1;
      EXPECT_EQ(bmp.w, states * e->szState.cx) << name;
      EXPECT_EQ(bmp.h, e->szState.cy) << name;
      if (e->eKind == ts::SkinKind::BitmapButton) {
        ASSERT_TRUE(e->bHasKeyColor) << name;
        // The top left pixel has to carry the key colour of the button.
        EXPECT_EQ(bmp.topLeft, e->crKey) << name;
      }
    }
    if (e->eKind == ts::SkinKind::Label) {
      EXPECT_TRUE(e->bHasFont) << name;
    }
    for (int s = 0; s < ts::SKIN_SIZES; ++s) {
      // Each control must lie within the window it belongs to, at every size.
      const bool adv = IsAdvancedControl(name);
      const SIZE win = adv ? t.advDlg[s].szSize : t.szExpand[s];
      const RECT r = e->Rect(s);
      EXPECT_GE(r.left, 0) << name << " " << s;
      EXPECT_GE(r.top, 0) << name << " " << s;
      EXPECT_LE(r.right, win.cx) << name << " " << s;
      // Combo boxes give their dropped-down height.
      if (r.bottom - r.top < 200) {
        EXPECT_LE(r.bottom, win.cy) << name << " " << s;
      }
      EXPECT_LT(r.top, win.cy) << name << " " << s;
    }
  }
  // The shrunk window ends before the record lists.
  for (int s = 0; s < ts::SKIN_SIZES; ++s) {
    EXPECT_LE(t.szUnExpand[s].cx, t.Entry("Event List").Rect(s).left) << s;
  }
}

// One odd and one even seed, since the POSWatch version depends on that.
INSTANTIATE_TEST_SUITE_P(Seeds, GeneratedInstallation, ::testing::Values(1u, 2u));

// The root is left unset, and the generator must refuse with a message instead of writing
// somewhere else.
TEST(GenIniFiles, NeedsARootFolder) {
  tsgen::GenOptions opt;
  std::string error;
  EXPECT_FALSE(tsgen::GenIniFiles(opt, &error));
  EXPECT_FALSE(error.empty());
}

}  // namespace
