// Pure pieces of the skinned controls: state choice, strip cells, repeat schedule and
// bitmap file checks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "skin/SkinDraw.h"
#include "tests/support/TestSupport.h"

namespace {

using ts::SkinButtonState;

// The rows fix the precedence: disabled beats selected, selected beats focus and hover, and hover
// borrows the focus picture. A state whose picture is absent gives way to the next one that
// applies, with up as the last resort.
TEST(SkinButtonState, ChoosesThePictureOfTheItemState) {
  // have is indexed by the state value, in the order up, down, focus, disabled, so {true, false,
  // true, true} lacks just the down picture.
  struct Case {
    bool sel, dis, focus, hover;
    bool have[ts::SBS_COUNT];
    SkinButtonState want;
  };
  const Case cases[] = {
      {false, false, false, false, {true, true, true, true}, ts::SBS_UP},
      {true, false, false, false, {true, true, true, true}, ts::SBS_DOWN},
      {true, false, false, false, {true, false, true, true}, ts::SBS_UP},  // no down picture
      {true, true, false, false, {true, false, true, true}, ts::SBS_DISABLED},
      {false, true, true, true, {true, true, true, true}, ts::SBS_DISABLED},  // disabled beats focus
      {false, true, true, false, {true, true, true, false}, ts::SBS_FOCUS},  // no disabled picture
      {false, false, true, false, {true, true, true, true}, ts::SBS_FOCUS},
      {false, false, false, true, {true, true, true, true}, ts::SBS_FOCUS},  // hover
      {false, false, false, true, {true, true, false, true}, ts::SBS_UP},   // no focus picture
      {true, false, true, true, {true, true, true, true}, ts::SBS_DOWN},
  };
  for (const Case& c : cases) {
    ts::SkinButtonLook look;
    look.bSelected = c.sel;
    look.bDisabled = c.dis;
    look.bFocus = c.focus;
    look.bHover = c.hover;
    EXPECT_EQ(c.want, ts::ChooseSkinButtonState(look, c.have))
        << c.sel << c.dis << c.focus << c.hover << " have " << c.have[1] << c.have[2] << c.have[3];
  }
}

// The left edge is the state's value times the cell width: disabled is 3, so its cell runs from
// 180 to 240, the right end of the strip.
TEST(SkinButtonState, CellsLieSideBySideInTheStrip) {
  // A strip of 240 x 24 with states of 60 x 24.
  const struct { SkinButtonState s; LONG left; } cases[] = {
      {ts::SBS_UP, 0}, {ts::SBS_DOWN, 60}, {ts::SBS_FOCUS, 120}, {ts::SBS_DISABLED, 180}};
  for (const auto& c : cases) {
    const RECT rc = ts::SkinStateCell(c.s, 60, 24);
    EXPECT_EQ(c.left, rc.left);
    EXPECT_EQ(c.left + 60, rc.right);
    EXPECT_EQ(0, rc.top);
    EXPECT_EQ(24, rc.bottom);
  }
}

// The first command comes at 0, followed by three gaps of first and then gaps of interval: 750 is
// followed by 850 and 950, and 1050 would exceed the 1000 held. The end is inclusive, so holding
// for exactly 250 still gives the command at 250.
TEST(SkinRepeat, CommandsWhileHeld) {
  const struct {
    UINT first, interval;
    DWORD held;
    std::vector<DWORD> want;
  } cases[] = {
      {250, 100, 1000, {0, 250, 500, 750, 850, 950}},
      {250, 100, 100, {0}},
      {250, 100, 250, {0, 250}},
      {250, 50, 900, {0, 250, 500, 750, 800, 850, 900}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.want, ts::SkinRepeatTimes(c.first, c.interval, c.held)) << c.held;
}

// The second call sets bFast but still returns the slow delay; the flag takes effect from the
// third call on.
TEST(SkinRepeat, BecomesFastAfterTheSecondRepeat) {
  ts::SkinRepeat r;
  r.Start();
  EXPECT_EQ(250u, r.NextDelay(250, 100));
  EXPECT_FALSE(r.bFast);
  EXPECT_EQ(250u, r.NextDelay(250, 100));
  EXPECT_TRUE(r.bFast);
  EXPECT_EQ(100u, r.NextDelay(250, 100));
  r.Start();  // a new press starts slow again
  EXPECT_EQ(250u, r.NextDelay(250, 100));
}

// Bitmap file bytes: 8 bits with a palette, or 24 bits.
std::vector<BYTE> BmpBytes(int w, int h, int bits) {
  // Only the 8 bit form has a palette, of 256 entries with four bytes each.
  const int colors = bits == 8 ? 256 : 0;
  // Bitmap rows are padded to a multiple of four bytes: 30 pixels of 8 bits give (240 + 31) / 32 *
  // 4 = 32, and 240 pixels of 24 bits give 720.
  const int stride = ((bits * w + 31) / 32) * 4;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  fh.bfType = 0x4D42;
  // Pixels start at 14 + 40 = 54 with 24 bits, and at 54 + 1024 = 1078 with a palette.
  fh.bfOffBits = sizeof(fh) + sizeof(ih) + colors * 4;
  fh.bfSize = fh.bfOffBits + stride * h;
  ih.biSize = sizeof(ih);
  ih.biWidth = w;
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = static_cast<WORD>(bits);
  std::vector<BYTE> out(fh.bfSize, 0);
  memcpy(out.data(), &fh, sizeof(fh));
  memcpy(out.data() + sizeof(fh), &ih, sizeof(ih));
  // Sets the first byte of each palette entry, which is blue in the file's order.
  for (int i = 0; i < colors; ++i) out[sizeof(fh) + sizeof(ih) + i * 4] = static_cast<BYTE>(i);
  // The fill covers the padding too, and the values wrap to 0 after 255 in rows of 720 bytes.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride; ++x) out[fh.bfOffBits + y * stride + x] = static_cast<BYTE>(x);
  return out;
}

// Building the string from a range keeps the zero bytes that a C string would end at.
bool WriteBytes(const std::string& path, const std::vector<BYTE>& b) {
  return tstest::WriteTextFile(path, std::string(b.begin(), b.end()));
}

TEST(SkinDib, ReadsGoodFilesAndRefusesBrokenOnes) {
  const std::string dir = tstest::FreshDir("skin_dib");
  std::vector<BYTE> good24 = BmpBytes(240, 24, 24), good8 = BmpBytes(30, 5, 8);
  std::vector<BYTE> truncated = good24;
  // bfSize still says 54 + 720 * 24 = 17334, but the file now ends ten bytes inside its pixel
  // data.
  truncated.resize(truncated.size() - 10);
  std::vector<BYTE> badSig = good24;
  badSig[0] = 'X';
  std::vector<BYTE> badBits = good24;
  // Width, height and planes put the field at 4 + 4 + 4 + 2 = 14. Its high byte is already 0, so
  // changing the low byte gives a depth of 7, which no bitmap has.
  badBits[sizeof(BITMAPFILEHEADER) + 14] = 7;  // biBitCount
  // Byte 10 starts bfOffBits. The new value lies far past the end of the file, and adding the
  // 17280 pixel bytes to it would overflow a signed 32 bit sum.
  std::vector<BYTE> badOffset = good24;
  *reinterpret_cast<DWORD*>(&badOffset[10]) = 0x7FFFFFF0;
  const struct {
    const char* name;
    const std::vector<BYTE>* bytes;
    bool ok;
    int w, h;
  } cases[] = {
      {"good24.bmp", &good24, true, 240, 24}, {"good8.bmp", &good8, true, 30, 5},
      {"trunc.bmp", &truncated, false, 0, 0}, {"sig.bmp", &badSig, false, 0, 0},
      {"bits.bmp", &badBits, false, 0, 0},    {"offset.bmp", &badOffset, false, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(WriteBytes(dir + c.name, *c.bytes));
    // A new object for each file, so that a size left by an earlier load cannot satisfy the
    // checks.
    ts::SkinDib dib;
    EXPECT_EQ(c.ok, ts::LoadSkinDib(dir + c.name, &dib)) << c.name;
    if (c.ok) {
      EXPECT_EQ(c.w, dib.Width()) << c.name;
      EXPECT_EQ(c.h, dib.Height()) << c.name;
    }
  }
  ts::SkinDib dib;
  EXPECT_FALSE(ts::LoadSkinDib(dir + "missing.bmp", &dib));
  EXPECT_FALSE(ts::LoadSkinDib("", &dib));
  ASSERT_TRUE(tstest::WriteTextFile(dir + "empty.bmp", ""));
  EXPECT_FALSE(ts::LoadSkinDib(dir + "empty.bmp", &dib));
}

}  // namespace
