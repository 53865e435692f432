#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <memory>

#include "tests/support/TestSupport.h"
#include "tests/video_file/RecordingFixture.h"
#include "recordings/Tillscope_AVI.h"

using vfix::Bgr;
using vfix::QuadColour;

namespace {

typedef std::vector<uint8_t> Bytes;

// Position of the first chunk header with the id.
size_t FindTag(const Bytes& b, const char* id) {
  // Adding 4 to i, instead of subtracting it from the unsigned size, keeps a buffer shorter than
  // four bytes from wrapping round to a huge limit.
  for (size_t i = 0; i + 4 <= b.size(); ++i)
    if (memcmp(&b[i], id, 4) == 0) return i;
  // 0 stands for "not found". That is unambiguous for a tag such as "strf", since an AVI file
  // begins with "RIFF".
  return 0;
}

// Google Test runs this once around the whole set of tests and deletes the object itself, so it
// must be created with new and not freed here.
class AviEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    AVIFileInit();
    vfix::RegisterTalCodec(tstest::ExeDir(), "TALV");
    vfix::RegisterTalCodec(tstest::ExeDir(), "TALX");
  }
  void TearDown() override { AVIFileExit(); }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AviEnv);

// A 24-bit DIB section in a memory DC, prefilled with a marker colour.
class Canvas {
 public:
  // The positive height makes the bitmap bottom-up: the first row in memory is the lowest one on
  // screen. Fill doesn't care, but At has to turn its row number round.
  Canvas(int w, int h) : m_w(w), m_h(h) {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB};
    m_dc = CreateCompatibleDC(nullptr);
    m_bmp = CreateDIBSection(m_dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&m_bits), nullptr, 0);
    m_old = SelectObject(m_dc, m_bmp);
    Fill(kMarker);
  }
  // The old bitmap goes back into the DC first, because GDI doesn't delete a bitmap that is still
  // selected.
  ~Canvas() {
    SelectObject(m_dc, m_old);
    DeleteObject(m_bmp);
    DeleteDC(m_dc);
  }
  void Fill(Bgr c) {
    // GDI may batch its drawing calls. They must be finished before the bits are touched directly,
    // or a late one could overwrite the fill.
    GdiFlush();
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) memcpy(m_bits + Stride() * y + 3 * x, &c, 3);
  }
  Bgr At(int x, int yTop) const {
    GdiFlush();
    Bgr c;
    // Turns a row counted from the top into its place in memory: on a canvas 48 high, yTop 0 reads
    // row 47 and yTop 47 reads row 0.
    memcpy(&c, m_bits + Stride() * (m_h - 1 - yTop) + 3 * x, 3);
    return c;
  }
  int CountOf(Bgr c) const {
    int n = 0;
    for (int y = 0; y < m_h; ++y)
      for (int x = 0; x < m_w; ++x) n += At(x, y) == c;
    return n;
  }
  HDC Dc() const { return m_dc; }
  // DIB rows are padded to a multiple of four bytes. A width of 5 needs 15 bytes, and (15 + 3) &
  // ~3 gives 16.
  int Stride() const { return (m_w * 3 + 3) & ~3; }
  static constexpr Bgr kMarker{255, 0, 255};

 private:
  int m_w, m_h;
  HDC m_dc;
  HBITMAP m_bmp;
  HGDIOBJ m_old;
  BYTE* m_bits = nullptr;
};
// Before C++17 a static constexpr member also needs this definition once it is used by reference,
// as happens when it is copied into a parameter.
constexpr Bgr Canvas::kMarker;
const Bgr kBlack{0, 0, 0};

std::string Describe(Bgr c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + ")";
}

// The engine asks this object which frame is current, so a test changes m_frame before it requests
// a redraw. The window is created visible because a child window counts as visible only while its
// parent is.
class Owner : public CTillscopeAviOwner {
 public:
  Owner() : m_hwnd(vfix::MakeTopWindow(700, 520, WS_POPUP | WS_VISIBLE)) {}
  ~Owner() override { DestroyWindow(m_hwnd); }
  int AviCurrentFrame() const override { return m_frame; }
  HWND AviOwnerHwnd() const override { return m_hwnd; }
  HWND m_hwnd;
  int m_frame = 0;
};

// Engine() treats Plain and Installed alike. What separates them is the handler code the test
// writes into the recording: none for an uncompressed stream, or one that a registered codec has
// to decode.
enum class Path { Plain, Direct, Installed };
const char* PathName(Path p) { return p == Path::Plain ? "uncompressed" : p == Path::Direct ? "direct" : "installed"; }

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory carries the name of the running test, so tests that use the same file names
    // don't share files.
    m_dir = tstest::FreshDir(std::string("video_engine_") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string Write(const vfix::RecOptions& o, const std::string& name) {
    const std::string p = m_dir + name;
    // ASSERT_TRUE can't be used here because it returns without a value, and this function has to
    // return the path.
    EXPECT_TRUE(vfix::WriteRecording(p, o));
    return p;
  }
  // An engine for the path: direct decoding uses the codec libraries beside the test program.
  std::unique_ptr<CTillscope_AVI> Engine(Path p) {
    std::unique_ptr<CTillscope_AVI> e(new CTillscope_AVI);
    if (p == Path::Direct) e->LoadCodecs(tstest::ExeDir());
    return e;
  }
  LONG DecodeCount(CTillscope_AVI& e) {
    typedef LONG(__stdcall * PFN)();
    PFN f = reinterpret_cast<PFN>(
        reinterpret_cast<void*>(GetProcAddress(e.m_Codecs.Module(CODEC_GENERAL), "TalCodecDecodeCount")));
    // Without the export both readings are -1 and their difference is 0, so a step that expects 6
    // decoder calls fails instead of passing unnoticed.
    return f ? f() : -1;
  }
  std::string m_dir;
  Owner m_owner;
};

// ---- Scale factors, bars and pixels ----------------------------------------------

struct ScaleCase {
  // Lower-case w and h are the recorded picture, upper-case W and H the target. The draw fields
  // describe the rectangle the picture should occupy inside the target.
  int w, h, W, H;
  int drawW, drawH, drawX, drawY;
  int pictureH;  // picture height after the half-height cut
};

const ScaleCase kScaleCases[] = {
    {704, 480, 320, 240, 320, 218, 0, 11, 240},    // cut to 704 x 240: xs 1.1 -> ys 1/1.1
    {640, 480, 640, 480, 640, 480, 0, 0, 480},     // 4:3 as is
    {1280, 720, 640, 480, 640, 360, 0, 60, 720},   // 16:9: bars above and below
    {1280, 1024, 320, 240, 320, 240, 0, 0, 1024},  // 5:4 fills, not line-halved
    {720, 288, 640, 480, 600, 480, 20, 0, 288},    // xs 1.125, ys 1.2 -> xs 0.9375
};

TEST(ScaleRules, FactorsAndBars) {
  for (const ScaleCase& c : kScaleCases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.pictureH));
    // ComputeAviScale takes the height after the cut. Passing c.h would scale the 704 x 480 case
    // from 480 lines instead of 240.
    AviScale s = ComputeAviScale(c.w, c.pictureH, c.W, c.H, false);
    EXPECT_EQ(c.drawW, s.drawW);
    EXPECT_EQ(c.drawH, s.drawH);
    EXPECT_EQ(c.drawX, s.drawX);
    EXPECT_EQ(c.drawY, s.drawY);
    // The leftover columns and rows are split in two, and with an odd number the right or bottom
    // bar gets the extra pixel. For 320 x 218 in 320 x 240, e is 22: the top bar covers rows 0 to
    // 10 and the bottom one starts at row 229.
    const int d = c.W - c.drawW, e = c.H - c.drawH;
    const RECT top = e ? RECT{0, 0, c.W, e / 2} : RECT{}, bottom = e ? RECT{0, e / 2 + c.drawH, c.W, c.H} : RECT{};
    const RECT left = d ? RECT{0, 0, d / 2, c.H} : RECT{}, right = d ? RECT{c.W - (d - d / 2), 0, c.W, c.H} : RECT{};
    // EqualRect compares coordinates, while an empty bar may have any. Two empty rectangles
    // therefore count as equal. The bars come in the order top, bottom, left, right.
    EXPECT_TRUE(EqualRect(&top, &s.bars[0]) || (IsRectEmpty(&top) && IsRectEmpty(&s.bars[0])));
    EXPECT_TRUE(EqualRect(&bottom, &s.bars[1]) || (IsRectEmpty(&bottom) && IsRectEmpty(&s.bars[1])));
    EXPECT_TRUE(EqualRect(&left, &s.bars[2]) || (IsRectEmpty(&left) && IsRectEmpty(&s.bars[2])));
    EXPECT_TRUE(EqualRect(&right, &s.bars[3]) || (IsRectEmpty(&right) && IsRectEmpty(&s.bars[3])));
  }
  float xs, ys;
  ComputeAviScaleFactors(704, 240, &xs, &ys, false);
  EXPECT_FLOAT_EQ(1.0f, xs);
  EXPECT_FLOAT_EQ(1.0f / 1.1f, ys);
  // The larger factor is brought down to 1 and the other shrinks with it: 1.125 / 1.2 = 0.9375.
  // The picture so keeps its shape without outgrowing the target.
  ComputeAviScaleFactors(720, 288, &xs, &ys, false);
  EXPECT_FLOAT_EQ(0.9375f, xs);
  EXPECT_FLOAT_EQ(1.0f, ys);
  EXPECT_TRUE(AviNeedsHalfHeight(704, 480, 240));
  EXPECT_FALSE(AviNeedsHalfHeight(1280, 1024, 240));
  // This case and the next each change one value of the accepted one: a target of 480 lines
  // instead of 240, then a source of 478 lines instead of 480.
  EXPECT_FALSE(AviNeedsHalfHeight(704, 480, 480));
  EXPECT_FALSE(AviNeedsHalfHeight(704, 478, 240));
}

// Checks the picture of frame k drawn at the engine's drawn rectangle and black bars around it.
void ExpectDrawn(const Canvas& cv, const CTillscope_AVI& e, int W, int H, int k) {
  // The samples lie in the middle of each quadrant, away from the edges where scaling may mix
  // colours. For 320 x 218 drawn at (0, 11) they are columns 80 and 240 and rows 65 and 174.
  const int X = e.m_DrawX, Y = e.m_DrawY, dw = e.m_DrawW, dh = e.m_DrawH;
  const int px[2] = {X + dw / 4, X + 3 * dw / 4}, py[2] = {Y + dh / 4, Y + 3 * dh / 4};
  for (int q = 0; q < 4; ++q) {
    // Bit 0 of q picks the column and bit 1 the row, so 0 is top left, 1 top right, 2 bottom left
    // and 3 bottom right.
    const Bgr got = cv.At(px[q & 1], py[q >> 1]);
    EXPECT_TRUE(got == QuadColour(q, k)) << "quadrant " << q << " " << Describe(got) << " want "
                                         << Describe(QuadColour(q, k));
  }
  if (Y > 0) {
    EXPECT_TRUE(cv.At(W / 2, 0) == kBlack);
    EXPECT_TRUE(cv.At(W / 2, H - 1) == kBlack);
  }
  if (X > 0) {
    EXPECT_TRUE(cv.At(0, H / 2) == kBlack);
    EXPECT_TRUE(cv.At(W - 1, H / 2) == kBlack);
  }
  // The checks above look at single points. This count also catches a gap between picture and bar,
  // where the marker would show through.
  EXPECT_EQ(0, cv.CountOf(Canvas::kMarker)) << "target fully covered";
}

TEST_F(EngineTest, ScalingCasesOnEveryDecodingPath) {
  for (Path path : {Path::Plain, Path::Direct, Path::Installed}) {
    for (const ScaleCase& c : kScaleCases) {
      SCOPED_TRACE(std::string(PathName(path)) + " " + std::to_string(c.w) + "x" + std::to_string(c.h) + " into " +
                   std::to_string(c.W) + "x" + std::to_string(c.H));
      vfix::RecOptions o;
      o.width = c.w;
      o.height = c.h;
      o.frames = 2;
      if (path != Path::Plain) o.handler = "TALV";
      const std::string p = Write(o, std::to_string(c.w) + "x" + std::to_string(c.h) + ".avi");
      auto e = Engine(path);
      ASSERT_EQ(2, e->Open(p.c_str(), RECT{0, 0, c.W, c.H}, &m_owner, 0));
      // Direct decoding needs the libraries loaded by Engine(). The same "TALV" recording opened
      // without them must go through the installed codec.
      EXPECT_EQ(path == Path::Direct, e->m_bDirect);
      Canvas cv(c.W, c.H);
      ASSERT_TRUE(e->DrawFrame(cv.Dc(), 1, c.W, c.H, false));
      // A recorder-coded 720 x 288 stream holds half-height fields: shown as 720 x 576, full size.
      const bool fields = path != Path::Plain && c.w == 720 && c.h == 288;
      // An uncompressed 720 x 288 recording keeps the table's 600 x 480 with side bars, so the
      // size alone must not trigger this rule.
      EXPECT_EQ(fields ? c.W : c.drawW, e->m_DrawW);
      EXPECT_EQ(fields ? c.H : c.drawH, e->m_DrawH);
      EXPECT_EQ(fields ? 0 : c.drawX, e->m_DrawX);
      EXPECT_EQ(fields ? 0 : c.drawY, e->m_DrawY);
      ExpectDrawn(cv, *e, c.W, c.H, 1);
    }
  }
}

// ---- Direct decoding: key frames and sequential steps ------------------------------

TEST_F(EngineTest, DirectDecodingRestartsAtKeyFrameUnlessSequential) {
  vfix::RecOptions o;
  o.handler = "TALV";
  o.frames = 40;
  // Key frames fall on 0, 10, 20 and 30. A seek has to decode from the nearest one at or before
  // the target: frame 39 takes 30 to 39, ten calls.
  o.keyInterval = 10;
  const std::string p = Write(o, "keys.avi");
  auto e = Engine(Path::Direct);
  ASSERT_EQ(40, e->Open(p.c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
  ASSERT_TRUE(e->m_bDirect);
  struct Step {
    int frame;
    bool sequential;
    int calls;
  } steps[] = {
      {15, false, 6},   // key frame 10 .. 15
      {16, true, 1},    // playback: only the new frame
      {17, true, 1},
      {19, false, 10},  // seek: back to key frame 10
      {20, false, 1},   // a key frame itself
      {0, false, 1},
      {39, false, 10},
  };
  Canvas cv(64, 48);
  // The steps share one engine and their order matters: frame 16 costs a single call only because
  // frame 15 was decoded just before it.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame);
    const LONG before = DecodeCount(*e);
    ASSERT_TRUE(e->DrawFrame(cv.Dc(), s.frame, 64, 48, s.sequential));
    EXPECT_EQ(s.calls, DecodeCount(*e) - before);
    ExpectDrawn(cv, *e, 64, 48, s.frame);
  }
}

TEST_F(EngineTest, InstalledCodecDecodesDeltaFramesWithDefaultFormat) {
  // "TALX" asks the installed codec for its default format.
  vfix::RecOptions o;
  o.handler = "TALX";
  o.frames = 12;
  o.keyInterval = 5;
  auto e = Engine(Path::Installed);
  ASSERT_EQ(12, e->Open(Write(o, "talx.avi").c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
  EXPECT_FALSE(e->m_bDirect);
  Canvas cv(64, 48);
  // With key frames at 0, 5 and 10, the order steps forward, jumps back before an earlier key
  // frame and then skips over two. A delta frame decoded onto the wrong predecessor would show
  // another frame's colours.
  for (int f : {7, 8, 3, 11}) {
    SCOPED_TRACE(f);
    ASSERT_TRUE(e->DrawFrame(cv.Dc(), f, 64, 48, false));
    ExpectDrawn(cv, *e, 64, 48, f);
  }
}

// ---- Codec refusals and frames that fail ----------------------------------------------

TEST_F(EngineTest, RefusedCodecCallsLeaveTheirPictureBlack) {
  const std::string noCodec = m_dir + "nocodec\\", noEntry = m_dir + "noentry\\";
  CreateDirectoryA(noCodec.c_str(), nullptr);
  CreateDirectoryA(noEntry.c_str(), nullptr);
  // The scaler is a real library under the codec's file name, so loading it succeeds and it is the
  // search for the entry point that fails.
  ASSERT_TRUE(vfix::CopyTo(tstest::ExeDir() + "TalScaler.dll", noEntry + "TalCodec.dll"));
  struct Case {
    const char* handler;
    std::string host;
  } cases[] = {
      {"TAVC", tstest::ExeDir()},  // a recorder code without a procedure
      {"TM20", tstest::ExeDir()},  // its library is not installed
      {"TALV", noCodec},           // no codec library at all
      {"TALV", noEntry},           // a library without UserProcLib
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.handler) + " " + c.host);
    vfix::RecOptions o;
    o.handler = c.handler;
    CTillscope_AVI e;
    e.LoadCodecs(c.host);
    ASSERT_EQ(3, e.Open(Write(o, std::string(c.handler) + ".avi").c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
    ASSERT_TRUE(e.m_bDirect);
    Canvas cv(64, 48);
    // A codec that refuses still counts as drawn: the call succeeds and all 3072 pixels turn
    // black. A frame whose data can't be decoded behaves differently, as the broken recording
    // below shows: the call fails and the target stays as it was.
    EXPECT_TRUE(e.DrawFrame(cv.Dc(), 1, 64, 48, false));
    EXPECT_EQ(64 * 48, cv.CountOf(kBlack));
  }
}

TEST_F(EngineTest, OtherCodesNeverReachTheCodecLibraries) {
  vfix::RecOptions o;
  o.handler = "Mpg4";
  auto e = Engine(Path::Direct);
  // Both counters are read before Open, so even a mere format query to the library during opening
  // would show up in the total call count.
  const LONG before = DecodeCount(*e);
  typedef LONG(__stdcall * PFN)();
  PFN calls = reinterpret_cast<PFN>(
      reinterpret_cast<void*>(GetProcAddress(e->m_Codecs.Module(CODEC_GENERAL), "TalCodecCallCount")));
  ASSERT_NE(nullptr, calls);
  const LONG callsBefore = calls();
  // No installed codec reads it either: no usable video stream.
  EXPECT_EQ(0, e->Open(Write(o, "mpg4.avi").c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
  Canvas cv(64, 48);
  EXPECT_FALSE(e->DrawFrame(cv.Dc(), 0, 64, 48, false));
  e->Close();
  EXPECT_EQ(before, DecodeCount(*e));
  EXPECT_EQ(callsBefore, calls());
}

TEST_F(EngineTest, FrameThatFailsToDecodeIsNotDrawn) {
  vfix::RecOptions o;
  o.handler = "TALV";
  tsgen::AviWriter w = vfix::MakeRecording(o);  // frames 0..2, all key frames
  w.AddRawFrame(0, "not a frame", 11, true);    // frame 3
  const std::string p = m_dir + "broken.avi";
  ASSERT_TRUE(w.Write(p));
  auto e = Engine(Path::Direct);
  ASSERT_EQ(4, e->Open(p.c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
  Canvas cv(64, 48);
  EXPECT_FALSE(e->DrawFrame(cv.Dc(), 3, 64, 48, false));
  EXPECT_EQ(64 * 48, cv.CountOf(Canvas::kMarker)) << "what was shown stays";
  // A good frame must still draw after the failure, so one damaged frame can't spoil the rest of
  // the recording.
  EXPECT_TRUE(e->DrawFrame(cv.Dc(), 2, 64, 48, false));
  ExpectDrawn(cv, *e, 64, 48, 2);
  EXPECT_FALSE(e->DrawFrame(cv.Dc(), 4, 64, 48, false));  // past the end
  EXPECT_FALSE(e->DrawFrame(cv.Dc(), -1, 64, 48, false));
}

TEST(DecodedPictures, UsedOnlyWhenAllTheirRowsAreThere) {
  // Imitates a picture as a codec returns it, with header, colour table and rows in one block.
  // When the table is shorter than 256 entries the rows start inside the table array: with 16
  // colours at byte 40 + 64 = 104, not at the rows member.
  struct Packed {
    BITMAPINFOHEADER hdr;
    DWORD table[256];
    BYTE rows[64];
  };
  // Four 24-bit pixels take 12 bytes, so two rows need 24 and a size of 23 must be refused. A size
  // of 0 is allowed for BI_RGB and means the size follows from the dimensions.
  auto make = [](LONG w, LONG h, WORD bits, DWORD compression, DWORD clrUsed, DWORD sizeImage) {
    Packed p{};
    p.hdr = {sizeof(BITMAPINFOHEADER), w, h, 1, bits, compression, sizeImage};
    p.hdr.biClrUsed = clrUsed;
    // Different values in each entry make a table copied from the wrong offset visible in the
    // comparison.
    for (int i = 0; i < 256; ++i) p.table[i] = 0x010101u * i;
    return p;
  };
  struct Case {
    const char* what;
    Packed p;
    bool ok;
    int tableEntries;  // between the header and the rows
  } cases[] = {
      {"24-bit rows all there", make(4, 2, 24, BI_RGB, 0, 24), true, 0},
      {"24-bit, size not given", make(4, 2, 24, BI_RGB, 0, 0), true, 0},
      {"a sample read short", make(4, 2, 24, BI_RGB, 0, 23), false, 0},
      {"8-bit with its colours", make(4, 2, 8, BI_RGB, 0, 8), true, 256},
      {"8-bit with 16 colours", make(4, 2, 8, BI_RGB, 16, 8), true, 16},
      {"16-bit bit fields", make(4, 2, 16, BI_BITFIELDS, 0, 16), true, 3},
      {"300 colours", make(4, 2, 24, BI_RGB, 300, 24), false, 0},
      {"top-down rows", make(4, -2, 24, BI_RGB, 0, 24), false, 0},
      {"no width", make(0, 2, 24, BI_RGB, 0, 24), false, 0},
      {"compressed", make(4, 2, 8, BI_RLE8, 0, 8), false, 0},
      {"7 bits", make(4, 2, 7, BI_RGB, 0, 8), false, 0},
  };
  for (const Case& c : cases) {
    AviDib dib;
    const BYTE* bits = nullptr;
    EXPECT_EQ(c.ok, TakeDecodedDib(&c.p.hdr, &dib, &bits)) << c.what;
    if (!c.ok) continue;
    // The returned pointer leads into the picture that was passed in, not to a copy, so that
    // memory must outlive its use.
    EXPECT_EQ(reinterpret_cast<const BYTE*>(&c.p.hdr) + 40 + 4 * c.tableEntries, bits) << c.what;
    EXPECT_EQ(40u, dib.hdr.biSize);
    if (c.tableEntries) {
      EXPECT_EQ(0, memcmp(dib.colours, c.p.table, 4 * size_t(c.tableEntries))) << c.what;
    }
  }
  EXPECT_FALSE(TakeDecodedDib(nullptr, nullptr, nullptr));
}

TEST_F(EngineTest, UncompressedSampleReadShortIsNotDrawn) {
  // Frame 2 holds half a picture: the reader hands it over as it is.
  vfix::RecOptions o;
  o.width = 32;
  o.height = 24;
  o.frames = 2;
  tsgen::AviWriter w = vfix::MakeRecording(o);
  // A row is 32 * 3 = 96 bytes and needs no padding. Twelve rows make 1152 bytes, half of the 2304
  // that a full picture takes.
  const std::vector<BYTE> half(32 * 3 * 12, 0x40);
  w.AddRawFrame(0, half.data(), half.size(), true);
  w.AddText(1, vfix::DefaultText(2));
  const std::string p = m_dir + "short.avi";
  ASSERT_TRUE(w.Write(p));
  for (Path path : {Path::Plain, Path::Installed}) {
    auto e = Engine(path);
    ASSERT_EQ(3, e->Open(p.c_str(), RECT{0, 0, 160, 120}, &m_owner, 0));
    Canvas cv(160, 120);
    EXPECT_TRUE(e->DrawFrame(cv.Dc(), 1, 160, 120, false));
    // Frame 1 has just filled the canvas, so the marker is put back to tell "nothing drawn" from
    // "the old picture drawn again".
    cv.Fill(Canvas::kMarker);
    EXPECT_FALSE(e->DrawFrame(cv.Dc(), 2, 160, 120, false));
    EXPECT_EQ(160 * 120, cv.CountOf(Canvas::kMarker)) << "what was shown stays";
  }
}

TEST_F(EngineTest, RecorderCodedStreamWithAForeignCompressionDoesNotEndTheProcess) {
  // A "TALV" stream whose format names another compression: the system finds some other
  // installed codec for it, which must be asked for a plain RGB picture.
  for (DWORD compression : {DWORD(BI_BITFIELDS), DWORD(BI_RLE8), MakeFourCC("XVID")}) {
    SCOPED_TRACE(compression);
    vfix::RecOptions o;
    o.handler = "TALV";
    Bytes b = vfix::MakeRecording(o).Build();
    // Skips the chunk's id and length, four bytes each, to reach the format header. In a
    // BITMAPINFOHEADER the compression field lies 16 bytes in.
    const size_t strf = FindTag(b, "strf") + 8;
    memcpy(&b[strf + 16], &compression, 4);
    const std::string p = m_dir + "foreign.avi";
    ASSERT_TRUE(vfix::WriteBytes(p, std::string(b.begin(), b.end())));
    auto e = Engine(Path::Installed);
    const int n = e->Open(p.c_str(), RECT{0, 0, 64, 48}, &m_owner, 0);
    Canvas cv(64, 48);
    // The results are ignored because they depend on which codecs the system has. The test passes
    // if opening, drawing and closing return at all.
    for (int f = 0; f < n; ++f) e->DrawFrame(cv.Dc(), f, 64, 48, false);
    e->Close();
  }
}

// ---- Files, streams and times --------------------------------------------------------

TEST_F(EngineTest, OpenReadsStreamsRangeAndTimes) {
  vfix::RecOptions o;
  o.frames = 50;
  o.texts.assign(50, "");
  // At 25 frames a second each frame lasts 40 ms. Frame 33 gets 33 / 25 = 1 second and 8 * 40 =
  // 320 ms, the time expected below. These short texts are given only a time of day, so the date
  // has to come from elsewhere in the recording.
  for (int k = 0; k < 50; ++k) o.texts[k] = k % 10 ? tsgen::ShortFrameText(k + 1, 12, 5, k / 25, (k % 25) * 40)
                                                   : vfix::DefaultText(k);
  // Plain must come first: o is shared by both rounds, and the handler set for Direct would stay
  // in it.
  for (Path path : {Path::Plain, Path::Direct}) {
    SCOPED_TRACE(PathName(path));
    if (path == Path::Direct) o.handler = "TALV";
    auto e = Engine(path);
    ASSERT_EQ(50, e->Open(Write(o, "range.avi").c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
    EXPECT_EQ(2, e->m_nStreams);
    EXPECT_EQ(0, e->m_nMainStream);
    EXPECT_EQ(1, e->m_nTextStream);
    EXPECT_EQ(1, e->m_StartMs);  // a start of 0 counts as 1
    // Fifty frames at 25 a second last 2000 ms, and the end is the last millisecond before that.
    // With the start counted as 1, the span is 1999 - 1 = 1998.
    EXPECT_EQ(1999, e->m_EndMs);
    EXPECT_EQ(1998, e->m_SpanMs);
    EXPECT_EQ(2, e->m_nDurationSec);
    EXPECT_EQ(25, e->m_Rate);
    EXPECT_EQ(64, e->m_Width);
    EXPECT_EQ(48, e->m_Height);
    EXPECT_TRUE(vfix::SameTime(e->m_FileTime, 2008, 11, 2, 12, 5, 0, 123));
    EXPECT_TRUE(vfix::SameTime(e->FrameTime(0), 2008, 11, 2, 12, 5, 0, 123));
    EXPECT_TRUE(vfix::SameTime(e->FrameTime(33), 2008, 11, 2, 12, 5, 1, 320));
    EXPECT_TRUE(vfix::SameTime(e->FrameTime(30), 2008, 11, 2, 12, 5, 30, 0));
    EXPECT_TRUE(vfix::IsZeroTime(e->FrameTime(50)));
    e->Close();
    EXPECT_EQ(nullptr, e->m_pFile);
    EXPECT_EQ(0, e->m_nStreams);
    EXPECT_TRUE(vfix::IsZeroTime(e->FrameTime(1)));
  }
}

TEST_F(EngineTest, BadFilesNeverCrash) {
  auto e = Engine(Path::Direct);
  vfix::RecOptions good;
  good.handler = "TALV";
  good.frames = 30;
  const std::string goodPath = Write(good, "good.avi");
  // A good file is opened first so that the failed Open after it has something to close. m_pFile
  // must then be null and not still refer to the earlier recording.
  ASSERT_EQ(30, e->Open(goodPath.c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
  // A file that cannot be opened leaves nothing open.
  EXPECT_EQ(0, e->Open((m_dir + "missing.avi").c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
  EXPECT_EQ(nullptr, e->m_pFile);
  ASSERT_TRUE(vfix::WriteBytes(m_dir + "garbage.avi", std::string(5000, '\x7f')));
  EXPECT_EQ(0, e->Open((m_dir + "garbage.avi").c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));

  Canvas cv(64, 48);
  const std::string full = vfix::FileText(goodPath);
  // The cuts fall inside the headers, in the middle of the data and just before the end, so
  // different parts of the file go missing each time.
  for (size_t cut : {size_t(100), full.size() / 3, full.size() / 2, full.size() - 40, full.size() - 10}) {
    SCOPED_TRACE(cut);
    for (Path path : {Path::Plain, Path::Direct}) {
      auto e2 = Engine(path);
      const std::string p = m_dir + "cut.avi";
      ASSERT_TRUE(vfix::WriteBytes(p, full.substr(0, cut)));
      const int n = e2->Open(p.c_str(), RECT{0, 0, 64, 48}, &m_owner, 0);
      // Goes two frames past the reported count, so a file that opens with 0 frames still has
      // frames 0 and 1 requested.
      for (int f = 0; f < n + 2; ++f) {
        e2->DrawFrame(cv.Dc(), f, 64, 48, false);
        e2->DrawFrame(cv.Dc(), f, 64, 48, true);
        SYSTEMTIME t = e2->FrameTime(f);
        // A time that can't be read must come back as zero. Any other year would mean that damaged
        // bytes were taken for a date.
        EXPECT_TRUE(vfix::IsZeroTime(t) || t.wYear == 2008);
      }
      e2->Close();
    }
  }

  // No text stream: frame 0 from the chunk, the others empty.
  vfix::RecOptions noText;
  noText.textStream = false;
  ASSERT_EQ(3, e->Open(Write(noText, "notext.avi").c_str(), RECT{0, 0, 64, 48}, &m_owner, 0));
  EXPECT_EQ(-1, e->m_nTextStream);
  EXPECT_TRUE(vfix::SameTime(e->FrameTime(0), 2008, 11, 2, 12, 5, 0, 123));
  EXPECT_TRUE(vfix::IsZeroTime(e->FrameTime(1)));
}

TEST_F(EngineTest, StreamLimits) {
  // Text stream first, then the video: both found by type.
  {
    tsgen::AviWriter w;
    const int ts = w.AddTextStream();
    tsgen::AviVideoDesc d;
    d.width = 32;
    d.height = 24;
    const int vs = w.AddVideoStream(d);
    for (int k = 0; k < 3; ++k) {
      std::vector<BYTE> pic = vfix::QuadPicture(32, 24, k);
      w.AddPicture(vs, pic.data());
      w.AddText(ts, vfix::DefaultText(k));
    }
    const std::string p = m_dir + "textfirst.avi";
    ASSERT_TRUE(w.Write(p));
    CTillscope_AVI e;
    ASSERT_EQ(3, e.Open(p.c_str(), RECT{0, 0, 32, 24}, &m_owner, 0));
    EXPECT_EQ(0, e.m_nTextStream);
    EXPECT_EQ(1, e.m_nMainStream);
    EXPECT_TRUE(vfix::SameTime(e.FrameTime(2), 2008, 11, 2, 12, 5, 2, 0));
  }
  // Eight streams are what Wine's reader holds; twelve it refuses (on Windows the engine
  // would hold ten). Neither may fail badly.
  for (int extra : {6, 10}) {
    SCOPED_TRACE(extra);
    vfix::RecOptions o;
    o.extraTextStreams = extra;
    CTillscope_AVI e;
    const int n = e.Open(Write(o, "streams" + std::to_string(extra) + ".avi").c_str(), RECT{0, 0, 64, 48}, &m_owner, 0);
    EXPECT_LE(e.m_nStreams, 10);
    if (extra == 6) {
      EXPECT_EQ(3, n);
      EXPECT_EQ(8, e.m_nStreams);
      Canvas cv(64, 48);
      EXPECT_TRUE(e.DrawFrame(cv.Dc(), 2, 64, 48, false));
    }
  }
}

// ---- Window ------------------------------------------------------------------------------

TEST_F(EngineTest, WindowCreatedShownAndPainted) {
  vfix::RecOptions o;
  o.width = 320;
  o.height = 240;
  CTillscope_AVI e;
  // The rectangle is in the owner's client coordinates and makes the window 320 x 240. The other
  // tests pass 0 as the last argument and draw into a canvas of their own.
  ASSERT_EQ(3, e.Open(Write(o, "win.avi").c_str(), RECT{10, 20, 330, 260}, &m_owner, 1));
  ASSERT_NE(nullptr, e.m_hWnd);
  EXPECT_EQ(m_owner.m_hwnd, GetParent(e.m_hWnd));
  EXPECT_TRUE(IsWindowVisible(e.m_hWnd));
  EXPECT_TRUE(e.m_bShown);
  const LONG style = GetWindowLongA(e.m_hWnd, GWL_STYLE);
  EXPECT_EQ(WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, style & (WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  RECT rc;
  GetWindowRect(e.m_hWnd, &rc);
  // Converts from screen to owner coordinates. The rectangle is passed as two points, its top left
  // and bottom right corners.
  MapWindowPoints(nullptr, m_owner.m_hwnd, reinterpret_cast<POINT*>(&rc), 2);
  EXPECT_EQ(10, rc.left);
  EXPECT_EQ(20, rc.top);
  EXPECT_EQ(320, rc.right - rc.left);

  auto grab = [&](int x, int y) {
    Canvas cv(320, 240);
    HDC wdc = GetDC(e.m_hWnd);
    BitBlt(cv.Dc(), 0, 0, 320, 240, wdc, 0, 0, SRCCOPY);
    ReleaseDC(e.m_hWnd, wdc);
    return cv.At(x, y);
  };
  // Set before Redraw, because the engine takes the frame number from its owner. Frame 2 and later
  // frame 1 have different colours, so an old picture can't pass for a new one.
  m_owner.m_frame = 2;
  e.Redraw(true);
  EXPECT_TRUE(grab(80, 60) == QuadColour(0, 2)) << Describe(grab(80, 60));
  // Erasing does not wipe the video; a paint draws the owner's frame again.
  m_owner.m_frame = 1;
  InvalidateRect(e.m_hWnd, nullptr, TRUE);
  // UpdateWindow delivers the paint message directly, so the pixels can be read at once without
  // running a message loop.
  UpdateWindow(e.m_hWnd);
  EXPECT_TRUE(grab(240, 180) == QuadColour(3, 1)) << Describe(grab(240, 180));

  e.Move(0, 0, 160, 120);
  GetClientRect(e.m_hWnd, &rc);
  EXPECT_EQ(160, rc.right);
  e.Hide();
  EXPECT_FALSE(IsWindowVisible(e.m_hWnd));
  EXPECT_FALSE(e.m_bShown);
  EXPECT_TRUE(e.Create(RECT{0, 0, 160, 120}, &m_owner));
  EXPECT_TRUE(IsWindowVisible(e.m_hWnd));
}

// The buffer starts at 1024 bytes. When a request doesn't fit, it takes twice the old size or the
// request, whichever is larger: 1500 gives 2048, 10000 exceeds 4096 and is taken as it is, and
// 10001 gives 20000.
TEST(EngineBuffers, GrowDoublingAndReuse) {
  CGrowBuffer b;
  BYTE* p = b.Get(10);
  ASSERT_NE(nullptr, p);
  EXPECT_EQ(1024u, b.Capacity());
  EXPECT_EQ(p, b.Get(1024));
  b.Get(1500);
  EXPECT_EQ(2048u, b.Capacity());
  b.Get(10000);
  EXPECT_EQ(10000u, b.Capacity());
  b.Get(10001);
  EXPECT_EQ(20000u, b.Capacity());
}

TEST(EngineExtraData, SeventyBytesAtMost) {
  CTillscope_AVI e;
  std::string v(70, 'u');
  e.SetCodecExtraData(v.data(), 70);
  EXPECT_EQ(0, memcmp(e.m_CodecExtra, v.data(), 70));
  // The two zeros after the five bytes show that a shorter value also clears what the longer one
  // before it left behind.
  e.SetCodecExtraData("ab:cd", 5);
  EXPECT_EQ(0, memcmp(e.m_CodecExtra, "ab:cd\0\0", 7));
  std::string longer(71, 'x');
  // One byte too many is not cut down to 70: the field ends up cleared, without the new value or
  // the previous one.
  e.SetCodecExtraData(longer.data(), 71);
  EXPECT_EQ(std::string(70, '\0'), std::string(reinterpret_cast<char*>(e.m_CodecExtra), 70));
}

}  // namespace

// ---- TalScaler.dll ------------------------------------------------------------------

namespace {

class TalScaler : public ::testing::Test {
 protected:
  // The types must match the DLL's exports exactly, since GetProcAddress returns an untyped
  // address and the compiler can't check the calls. With a wrong calling convention, 32-bit code
  // would corrupt its stack.
  typedef int(__stdcall* PFN_Open)(int, int, int, int, int);
  typedef int(__stdcall* PFN_Process)(int, int, const BYTE*, BYTE*);
  typedef int(__stdcall* PFN_Close)(int);
  void SetUp() override {
    m_lib = LoadLibraryA((tstest::ExeDir() + "TalScaler.dll").c_str());
    ASSERT_NE(nullptr, m_lib);
    m_open = reinterpret_cast<PFN_Open>(reinterpret_cast<void*>(GetProcAddress(m_lib, "TalScalerOpen")));
    m_process = reinterpret_cast<PFN_Process>(reinterpret_cast<void*>(GetProcAddress(m_lib, "TalScalerProcess")));
    m_close = reinterpret_cast<PFN_Close>(reinterpret_cast<void*>(GetProcAddress(m_lib, "TalScalerClose")));
    ASSERT_TRUE(m_open && m_process && m_close);
  }
  void TearDown() override { FreeLibrary(m_lib); }
  HMODULE m_lib = nullptr;
  PFN_Open m_open = nullptr;
  PFN_Process m_process = nullptr;
  PFN_Close m_close = nullptr;
};

TEST_F(TalScaler, AveragesAreasAndPadsRows) {
  // 6 x 2 source, rows of 18 bytes padded to 20: pixel values 10 * x + 100 * y in every channel.
  const int sw = 6, sh = 2, ss = 20;
  // The 0xAB bytes remain only in the two padding bytes of each row. If the scaler read them as
  // pixels, the averages would come out wrong.
  std::vector<BYTE> src(ss * sh, 0xAB);
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) memset(&src[ss * y + 3 * x], 10 * x + 100 * y, 3);
  // Down to 3 x 1 (rows of 9 bytes padded to 12): each target pixel averages a 2 x 2 block.
  ASSERT_EQ(1, m_open(0, sw, sh, 3, 1));
  // Prefilled with a non-zero value so that the zeros expected in the padding must have been
  // written by the scaler.
  std::vector<BYTE> dst(12, 0xCD);
  ASSERT_EQ(1, m_process(0, 1, src.data(), dst.data()));
  // The first target pixel covers 0, 10, 100 and 110, whose sum of 220 divided by 4 is 55. Each
  // further one lies two source columns to the right and is 20 higher.
  const int want[3] = {55, 75, 95};
  for (int x = 0; x < 3; ++x)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(want[x], dst[3 * x + k]) << x;
  for (int i = 9; i < 12; ++i) EXPECT_EQ(0, dst[i]) << "padding";
  // Up to 12 x 4: every source pixel becomes a 2 x 2 block.
  ASSERT_EQ(1, m_open(0, sw, sh, 12, 4));
  std::vector<BYTE> up(36 * 4);
  ASSERT_EQ(1, m_process(0, 1, src.data(), up.data()));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(10 * (x / 2) + 100 * (y / 2), up[36 * y + 3 * x]) << x << "," << y;
  EXPECT_EQ(1, m_close(0));
  EXPECT_EQ(0, m_process(0, 1, src.data(), up.data())) << "closed";
  // A width of zero and a negative first argument are both refused with 0.
  EXPECT_EQ(0, m_open(0, 0, 2, 3, 1));
  EXPECT_EQ(0, m_open(-1, 6, 2, 3, 1));
  EXPECT_EQ(0, m_process(0, 2, src.data(), up.data()));
}

}  // namespace
