// The structure check in front of the system's AVI reader: what it passes (the project's
// writer, the system's writer, ffmpeg, the generated installation) and the rule each
// damaged file breaks; refused files do not open on either open path and stay as they are.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/fuzz/AviMutator.h"
#include "tests/support/TestSupport.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/Generator.h"
#include "recordings/AviCheck.h"
#include "recordings/RecordingFile.h"
#include "recordings/Tillscope_AVI.h"

namespace {

typedef std::vector<uint8_t> Bytes;

uint32_t Fcc(const char* s) { return tsgen::AviFourCC(s); }

// A recording being damaged, with its chunks found by name.
class Rec {
 public:
  // Both constructors end in Map(), so lookups work at once; the first builds a recording from
  // options, the second takes over bytes that already exist.
  explicit Rec(const vfix::RecOptions& o) : b(vfix::MakeRecording(o).Build()) { Map(); }
  explicit Rec(Bytes bytes) : b(std::move(bytes)) { Map(); }

  // Position of the data of the n-th chunk with the id (a list's type for "LIST").
  size_t Data(const char* id, int n = 0) const { return map[Index(id, n)].pos + 8; }
  // Finds the chunk by walking the map in its order and counting n down on matches alone: n--
  // comes after the && and does not run for other chunks. Index("strf", 1) therefore skips one
  // match and returns the second. A list matches by its type as well as by its id.
  int Index(const char* id, int n = 0) const {
    for (size_t i = 0; i < map.size(); ++i)
      if ((map[i].id == Fcc(id) || (map[i].IsList() && map[i].type == Fcc(id))) && n-- == 0) return int(i);
    // ADD_FAILURE does not stop the test, so a missing chunk is reported and the caller goes on
    // with entry 0 of the map.
    ADD_FAILURE() << "no chunk " << id;
    return 0;
  }
  // Writes little-endian, the byte order of RIFF, whatever the alignment of at. The map is not
  // refreshed, so a size changed this way leaves the mapped size at its old value.
  void Set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  }
  void Set16(size_t at, uint16_t v) {
    b[at] = uint8_t(v);
    b[at + 1] = uint8_t(v >> 8);
  }
  // Overwrites the four id bytes in b but not the id kept in map. Later lookups still go by the
  // former id until Resize or Insert maps the bytes again.
  void SetId(int i, const char* id) { memcpy(&b[map[i].pos], id, 4); }
  // Gives chunk i a new (even) size, adding zero bytes or cutting its end; the lists
  // around it grow or shrink with it.
  void Resize(int i, uint32_t size) {
    // The old extent is taken before any byte moves, because the end of the chunk and the
    // difference handed to Grow both come from the former size.
    const fuzz::ChunkInfo c = map[i];
    const size_t end = c.pos + 8 + c.size;
    // Bytes are added or removed at the end of the data, so the fields in front keep their
    // offsets. Cutting "avih" from 56 to 52 bytes drops its last four bytes and lowers the size of
    // each enclosing list by 4.
    if (size > c.size) b.insert(b.begin() + end, size - c.size, 0);
    else b.erase(b.begin() + c.pos + 8 + size, b.begin() + end);
    Set32(c.pos + 4, size);
    // Grow has to run before Map(): it adds the difference to the sizes in the map, which must
    // still be the former ones.
    Grow(i, int64_t(size) - int64_t(c.size));
    Map();
  }
  // Adds a chunk at the end of list i.
  void Insert(int i, const char* id, const std::string& data) {
    // The chunk is put together as id, little-endian size and data. The size field holds the
    // unpadded length, while the zero byte after odd data counts towards the list. For "strn" with
    // "abcd" that gives 4 in the size field and 12 bytes added to the list.
    Bytes c(id, id + 4);
    for (int k = 0; k < 4; ++k) c.push_back(uint8_t(data.size() >> (8 * k)));
    c.insert(c.end(), data.begin(), data.end());
    if (data.size() & 1) c.push_back(0);
    // The insert position is the end of the list's data according to the map, so the map has to
    // match b when Insert is called.
    b.insert(b.begin() + map[i].pos + 8 + map[i].size, c.begin(), c.end());
    // Grow starts at the parent of i, so the list's own size field is written here.
    Set32(map[i].pos + 4, uint32_t(map[i].size + c.size()));
    Grow(i, int64_t(c.size()));
    Map();
  }

  // The bytes are open to the damage functions, which also edit or shorten them directly. Such
  // edits leave map describing the former layout.
  Bytes b;
  std::vector<fuzz::ChunkInfo> map;

 private:
  void Map() { map = fuzz::MapChunks(b); }
  // Follows the parent links up to the outermost chunk (parent below 0) and rewrites each size
  // field as mapped size plus delta. As it starts from the mapped sizes, a second call without a
  // Map() between them would undo the first one's change.
  void Grow(int i, int64_t delta) {
    for (int p = map[i].parent; p >= 0; p = map[p].parent) Set32(map[p].pos + 4, uint32_t(map[p].size + delta));
  }
};

vfix::RecOptions Talv() {
  vfix::RecOptions o;
  o.handler = "TALV";
  return o;
}

AviCheck Check(const Bytes& b) { return CheckAviMemory(b.data(), b.size()); }

// The AVIFile library is opened once for all tests of the suite and closed after the last. The
// codec is registered under "TALV" at the same point, so that the system can decode the run-length
// recordings the tests draw.
class AviCheckTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AVIFileInit();
    vfix::RegisterTalCodec(tstest::ExeDir(), "TALV");
  }
  static void TearDownTestSuite() { AVIFileExit(); }
  void SetUp() override {
    // Each test has a folder named after itself, so equal file names in two tests do not meet.
    // File names are appended to m_dir directly, which needs it to end in a separator.
    m_dir = tstest::FreshDir(std::string("avicheck_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  }
  std::string Write(const Bytes& b, const std::string& name) {
    const std::string p = m_dir + name;
    // A failed write is recorded but does not end the test; the path is returned either way.
    EXPECT_TRUE(vfix::WriteBytes(p, std::string(b.begin(), b.end())));
    return p;
  }
  // Opens through the engine and draws frame 1, which must cover the target; the frame count.
  int OpenAndDraw(const std::string& path) {
    const vfix::Bgr marker{3, 1, 2};  // a colour no picture here has
    CTillscope_AVI e;
    const int n = e.Open(path.c_str(), RECT{0, 0, 160, 120}, nullptr, 0);
    // Frame 1 exists only from two frames on; a refused or shorter file goes straight to its
    // count.
    if (n > 1) {
      BITMAPINFO bi{};
      // 160 pixels of 3 bytes make rows of 480 bytes, a multiple of 4, so the DIB has no row
      // padding and the pixel arithmetic below can use 480 as its stride.
      bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 160, 120, 1, 24, BI_RGB};
      BYTE* bits = nullptr;
      HDC dc = CreateCompatibleDC(nullptr);
      HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
      HGDIOBJ old = SelectObject(dc, bmp);
      for (int i = 0; i < 160 * 120; ++i) memcpy(bits + (i / 160) * 480 + (i % 160) * 3, &marker, 3);
      // EXPECT rather than ASSERT: the function returns a value, which a fatal assertion does not
      // allow, and the GDI objects below still have to be released.
      EXPECT_TRUE(e.DrawFrame(dc, 1, 160, 120, false));
      // GDI may hold drawing calls back in a batch. They have to be finished before the bits are
      // read directly.
      GdiFlush();
      int left = 0;
      // Counts the pixels that still hold the marker; a single one means that DrawFrame left part
      // of the target untouched.
      for (int i = 0; i < 160 * 120; ++i) left += memcmp(bits + (i / 160) * 480 + (i % 160) * 3, &marker, 3) == 0;
      EXPECT_EQ(0, left) << "the picture covers the target";
      if (left) tstest::WritePng(m_dir + "drawn.png", bits, 160, 120, 480);
      // The bitmap has to leave the device context first, since DeleteObject fails on one that is
      // still selected.
      SelectObject(dc, old);
      DeleteObject(bmp);
      DeleteDC(dc);
    }
    return n;
  }
  std::string m_dir;
};

// ---- What passes -------------------------------------------------------------------------

TEST_F(AviCheckTest, TheProjectsOwnRecordingsPass) {
  // Each case changes a fresh set of default options, so no setting carries over from one case to
  // the next.
  struct Case {
    const char* name;
    std::function<void(vfix::RecOptions&)> set;
  } cases[] = {
      {"uncompressed", [](vfix::RecOptions&) {}},
      {"run-length", [](vfix::RecOptions& o) { o.handler = "TALV"; }},
      {"run-length, installed format", [](vfix::RecOptions& o) { o.handler = "TALX"; }},
      {"key and delta frames", [](vfix::RecOptions& o) { o.handler = "TALV", o.frames = 30, o.keyInterval = 10; }},
      {"half-height fields", [](vfix::RecOptions& o) { o.handler = "TALV", o.width = 720, o.height = 288; }},
      {"no text stream", [](vfix::RecOptions& o) { o.textStream = false; }},
      {"no \"TIME\" chunk", [](vfix::RecOptions& o) { o.timeChunk = false; }},
      {"eight streams", [](vfix::RecOptions& o) { o.extraTextStreams = 6; }},
  };
  for (const Case& c : cases) {
    vfix::RecOptions o;
    c.set(o);
    const AviCheck r = Check(vfix::MakeRecording(o).Build());
    EXPECT_TRUE(r.bOk) << c.name << ": " << r.strReason;
  }
  // The reader's own walk of the movi list stands in for a missing index flag.
  Rec noFlag(Talv());
  // Offset 12 of the main header is dwFlags. Zeroing it clears AVIF_HASINDEX with the other flags,
  // while the "idx1" chunk stays in the file.
  noFlag.Set32(noFlag.Data("avih") + 12, 0);
  EXPECT_TRUE(Check(noFlag.b).bOk) << Check(noFlag.b).strReason;
  // An odd-sized "TIME" chunk is the reader's first extra chunk: nothing is stepped over.
  vfix::RecOptions o;
  tsgen::AviWriter w = vfix::MakeRecording(o);
  // The first key takes 17 digits and a NUL, the second 16 digits and the literal's own NUL: 18 +
  // 17 = 35 bytes. The literal is split after \0 because a digit directly behind it would be read
  // as part of an octal escape.
  w.SetTimeChunkBytes("20081102120500123\0" "2008110212050200", 35);
  EXPECT_TRUE(Check(w.Build()).bOk);
}

TEST_F(AviCheckTest, TheGeneratedInstallationPassesExceptItsBrokenFile) {
  tsgen::GenOptions opt;
  opt.root = m_dir;
  SYSTEMTIME day{};
  day.wYear = 2024;
  day.wMonth = 5;
  day.wDay = 3;
  opt.from = opt.to = day;
  opt.nCameras = 4;
  opt.bSmall = true;
  std::vector<tsgen::GenRecording> recs;
  std::string err;
  ASSERT_TRUE(tsgen::GenRecordings(opt, &recs, &err)) << err;
  int passed = 0;
  std::vector<std::string> refused;
  for (const tsgen::GenRecording& r : recs) {
    // A recording that was not written has no file to check and counts neither as passed nor as
    // refused.
    if (!r.bWritten) continue;
    const CCheckedRecording c(r.path.c_str());
    if (c.Ok()) ++passed;
    else refused.push_back(r.beginKey + " " + c.Result().strReason);
  }
  // Guards against a generator that writes next to nothing, which would leave the test with little
  // to prove.
  EXPECT_GT(passed, 10);
  // Camera 4 at 21:20 holds a cut RIFF header and noise.
  ASSERT_EQ(1u, refused.size());
  // The begin key stands first in the text, so position 0 means that the refused recording begins
  // at 21:20 on 2024-05-03.
  EXPECT_EQ(0u, refused[0].find("202405032120")) << refused[0];
}

TEST_F(AviCheckTest, TheSystemsWriterPasses) {
  // Written with the system's AVI writer: an uncompressed stream, a text stream and a
  // "TIME" chunk, and the same pictures through the system's MS-RLE compressor.
  for (bool rle : {false, true}) {
    SCOPED_TRACE(rle ? "MS-RLE" : "uncompressed");
    const std::string path = m_dir + (rle ? "rle.avi" : "dib.avi");
    PAVIFILE pf = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&pf, path.c_str(), OF_CREATE | OF_WRITE, nullptr));
    const int w = 64, h = 48;
    // AVIStreamSetFormat takes the header and the colour table as one block, so the 256 entries
    // have to follow the header directly.
    struct {
      BITMAPINFOHEADER hdr;
      RGBQUAD pal[256];
    } fmt{};
    // Rows of 64 one-byte pixels need no padding, so the image size is plainly 64 x 48 = 3072
    // bytes.
    fmt.hdr = {sizeof(BITMAPINFOHEADER), w, h, 1, 8, BI_RGB, DWORD(w * h)};
    fmt.hdr.biClrUsed = 256;
    for (int i = 0; i < 256; ++i) fmt.pal[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
    AVISTREAMINFOA si{};
    si.fccType = streamtypeVIDEO;
    si.fccHandler = mmioFOURCC('D', 'I', 'B', ' ');
    si.dwScale = 1;
    si.dwRate = 5;
    si.dwSuggestedBufferSize = w * h;
    SetRect(&si.rcFrame, 0, 0, w, h);
    // ps is the stream in the file and pv the one the pictures are written to. They are the same
    // stream for the uncompressed file; with MS-RLE, pv is a compressing stream laid over ps.
    PAVISTREAM ps = nullptr, pv = nullptr, pt = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(pf, &ps, &si));
    pv = ps;
    if (rle) {
      AVICOMPRESSOPTIONS opts{};
      opts.fccType = streamtypeVIDEO;
      opts.fccHandler = mmioFOURCC('M', 'R', 'L', 'E');
      opts.dwFlags = AVICOMPRESSF_VALID;
      ASSERT_EQ(AVIERR_OK, AVIMakeCompressedStream(&pv, ps, &opts, nullptr));
    }
    ASSERT_EQ(AVIERR_OK, AVIStreamSetFormat(pv, 0, &fmt, sizeof(fmt)));
    AVISTREAMINFOA ti{};
    ti.fccType = streamtypeTEXT;
    ti.dwScale = 1;
    ti.dwRate = 5;
    ASSERT_EQ(AVIERR_OK, AVIFileCreateStreamA(pf, &pt, &ti));
    DWORD textFormat = 0;
    AVIStreamSetFormat(pt, 0, &textFormat, sizeof(textFormat));
    std::vector<BYTE> pic(size_t(w) * h);
    for (int k = 0; k < 5; ++k) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pic[size_t(y) * w + x] = BYTE((x / 16) * 60 + k);
      ASSERT_EQ(AVIERR_OK, AVIStreamWrite(pv, k, 1, pic.data(), LONG(pic.size()), AVIIF_KEYFRAME, nullptr, nullptr));
      const std::string t = vfix::DefaultText(k);
      // The length includes the terminating NUL, so the text in the file ends in one.
      ASSERT_EQ(AVIERR_OK, AVIStreamWrite(pt, k, 1, const_cast<char*>(t.c_str()), LONG(t.size() + 1), AVIIF_KEYFRAME,
                                          nullptr, nullptr));
    }
    std::vector<uint8_t> time = tsgen::TimeChunkData("20081102120500123", "20081102120504000");
    ASSERT_EQ(AVIERR_OK, AVIFileWriteData(pf, mmioFOURCC('T', 'I', 'M', 'E'), time.data(), LONG(time.size())));
    // Without compression pv is only a second name for ps, and releasing both would give back one
    // reference twice.
    if (pv != ps) AVIStreamRelease(pv);
    AVIStreamRelease(ps);
    AVIStreamRelease(pt);
    // The writer completes the file when its last reference goes, so the bytes can be read back
    // only from here on.
    AVIFileRelease(pf);

    const Bytes b = [&] {
      const std::string s = vfix::FileText(path);
      return Bytes(s.begin(), s.end());
    }();
    const AviCheck r = Check(b);
    ASSERT_TRUE(r.bOk) << r.strReason;
    EXPECT_TRUE(r.bTimeChunk);
    EXPECT_EQ(5, OpenAndDraw(path));
    CRecordingFile f;
    ASSERT_TRUE(f.Open(path.c_str()));
    // The start keeps the 123 ms of the "TIME" key, but frame 3 is expected at exactly 12:05:03.
    // Three periods of 200 ms added to the start would give 12:05:00.723, so a time worked out
    // from the frame rate fails here.
    EXPECT_TRUE(vfix::SameTime(f.Time(0), 2008, 11, 2, 12, 5, 0, 123));
    EXPECT_TRUE(vfix::SameTime(f.Time(3), 2008, 11, 2, 12, 5, 3, 0));
  }
}

TEST_F(AviCheckTest, FfmpegRecordingsWithATimeChunkPass) {
  for (const char* codec : {"msvideo1", "cinepak"}) {
    SCOPED_TRACE(codec);
    const std::string fixture = tstest::ExeDir() + "fixtures\\ffmpeg_" + codec + ".avi";
    const std::string s = vfix::FileText(fixture);
    ASSERT_FALSE(s.empty()) << fixture << " missing: the build makes it with ffmpeg (tools/setup.sh installs it)";
    Bytes b(s.begin(), s.end());
    // The file as ffmpeg made it has to pass before the chunk is added, so a later refusal can be
    // laid to the "TIME" chunk.
    EXPECT_TRUE(Check(b).bOk) << Check(b).strReason;
    const std::vector<uint8_t> time = tsgen::TimeChunkData("20240503100000000", "20240503100001800");
    // The chunk goes into the copy in memory and the result into the test's own folder, so the
    // fixture stays unchanged for other runs. Its keys span 1800 ms, nine steps of 200 ms for ten
    // frames.
    ASSERT_TRUE(tsgen::AppendRiffChunk(&b, "TIME", time.data(), time.size()));
    const AviCheck r = Check(b);
    ASSERT_TRUE(r.bOk) << r.strReason;
    EXPECT_TRUE(r.bTimeChunk);
    // The system's decoders show it.
    const std::string path = Write(b, std::string(codec) + ".avi");
    EXPECT_EQ(10, OpenAndDraw(path));
    CTillscope_AVI e;
    ASSERT_EQ(10, e.Open(path.c_str(), RECT{0, 0, 160, 120}, nullptr, 0));
    EXPECT_TRUE(vfix::SameTime(e.FrameTime(0), 2024, 5, 3, 10, 0, 0, 0));
  }
}

// ---- The rule each damaged file breaks --------------------------------------------------

TEST_F(AviCheckTest, EachDamageIsRefusedForWhatItBreaks) {
  // A case passes only if the refusal names its own rule. Damage that trips an earlier rule fails
  // the case, which is why Resize and Insert keep the enclosing sizes consistent.
  struct Case {
    const char* what;
    // The numeric offsets are those of the AVI structures. In "strh", 24 is the rate, 32 the
    // length and 44 the sample size; in "strf", 4 is the width, 8 the height, 14 the bit count and
    // 32 the colours used. Index entries take 16 bytes, with the position at 8 and the size at 12.
    std::function<void(Rec&)> damage;
    const char* reason;  // part of the reason given
  } cases[] = {
      {"another RIFF form", [](Rec& r) { memcpy(&r.b[8], "WAVE", 4); }, "not a RIFF 'AVI '"},
      {"cut short", [](Rec& r) { r.b.resize(r.b.size() - 10); }, "RIFF size"},
      {"movi size 0xFFFFFFF0", [](Rec& r) { r.Set32(r.Data("movi") - 4, 0xFFFFFFF0u); }, "reaches beyond"},
      {"stray bytes in the header list", [](Rec& r) { r.Resize(r.Index("hdrl"), r.map[r.Index("hdrl")].size + 4); },
       "stray bytes"},
      {"no header list", [](Rec& r) { memcpy(&r.b[r.Data("hdrl")], "hdrX", 4); }, "no 'hdrl'"},
      {"main header of 52 bytes", [](Rec& r) { r.Resize(r.Index("avih"), 52); }, "main header of 52"},
      {"no streams", [](Rec& r) { r.Set32(r.Data("avih") + 24, 0); }, "0 streams"},
      {"eleven streams", [](Rec& r) { r.Set32(r.Data("avih") + 24, 11); }, "11 streams"},
      {"more streams than lists", [](Rec& r) { r.Set32(r.Data("avih") + 24, 3); }, "stream lists for 3"},
      {"padding where a stream list belongs", [](Rec& r) { r.SetId(r.Index("strl"), "JUNK"); },
       "where the list of stream 0"},
      {"stream header of 48 bytes", [](Rec& r) { r.Resize(r.Index("strh"), 48); }, "header of 48 bytes"},
      {"format before the header",
       [](Rec& r) {
         r.SetId(r.Index("strh"), "strf");
         r.SetId(r.Index("strf", 1), "strh");
       },
       "format before its header"},
      {"video format of 30 bytes", [](Rec& r) { r.Resize(r.Index("strf"), 30); }, "format of 30 bytes"},
      {"header size beyond the format", [](Rec& r) { r.Set32(r.Data("strf"), 200); }, "header size 200"},
      {"no picture width", [](Rec& r) { r.Set32(r.Data("strf") + 4, 0); }, "picture of 0 x"},
      {"too wide a picture", [](Rec& r) { r.Set32(r.Data("strf") + 4, 9000); }, "picture of 9000 x"},
      {"top-down picture", [](Rec& r) { r.Set32(r.Data("strf") + 8, uint32_t(-48)); }, "picture of 64 x -48"},
      {"7 bits per pixel", [](Rec& r) { r.Set16(r.Data("strf") + 14, 7); }, "7 bits per pixel"},
      {"300 colours", [](Rec& r) { r.Set32(r.Data("strf") + 32, 300); }, "300 colours"},
      {"palette beyond the format", [](Rec& r) { r.Set16(r.Data("strf") + 14, 8); }, "colour table beyond"},
      {"video with a fixed sample size", [](Rec& r) { r.Set32(r.Data("strh") + 44, 4); }, "fixed sample size"},
      {"rate 0", [](Rec& r) { r.Set32(r.Data("strh") + 24, 0); }, "rate 0"},
      {"5000 frames a second", [](Rec& r) { r.Set32(r.Data("strh") + 24, 5000); }, "rate 5000"},
      {"more frames than indexed", [](Rec& r) { r.Set32(r.Data("strh") + 32, 10); }, "in the index"},
      {"index of 20 bytes", [](Rec& r) { r.Resize(r.Index("idx1"), 20); }, "index of 20 bytes"},
      {"index entry of stream 5", [](Rec& r) { memcpy(&r.b[r.Data("idx1")], "05dc", 4); }, "of no stream"},
      {"index entry of the stream after the last",
       [](Rec& r) { memcpy(&r.b[r.Data("idx1")], "02dc", 4); }, "of no stream"},
      {"index entry beyond the movi list", [](Rec& r) { r.Set32(r.Data("idx1") + 16 + 8, 0x7FFF0000); },
       "outside the movi list"},
      {"index entry reaching beyond the movi list", [](Rec& r) { r.Set32(r.Data("idx1") + 16 + 12, 100000); },
       "outside the movi list"},
      {"announced index missing", [](Rec& r) { r.SetId(r.Index("idx1"), "JUNK"); }, "announces an index"},
      {"no index and a stray chunk in the movi list",
       [](Rec& r) {
         // With the index flag cleared, the check has to walk the movi list itself, and so it
         // meets the chunk renamed below.
         r.Set32(r.Data("avih") + 12, 0);
         // The entry after a list in the map is taken as its first child, so this relies on the
         // map being in file order.
         r.SetId(r.Index("movi") + 1, "JUNK");
       },
       "in the movi list of no stream"},
      {"stream name without its NUL", [](Rec& r) { r.Insert(r.Index("strl"), "strn", "abcd"); }, "without its NUL"},
      {"no video stream", [](Rec& r) { memcpy(&r.b[r.Data("strh")], "auds", 4); }, "no video stream"},
      {"\"TIME\" key with letters", [](Rec& r) { memcpy(&r.b[r.Data("TIME") + 4], "AB", 2); }, "is no time"},
      {"\"TIME\" end in month 13", [](Rec& r) { memcpy(&r.b[r.Data("TIME") + 18 + 4], "13", 2); }, "is no time"},
      {"odd-sized extra chunk before the \"TIME\" chunk",
       [](Rec& r) {
         const size_t time = r.map[r.Index("TIME")].pos;
         // The chunk is saved with its 8-byte header before the file is cut at that point. Only
         // the data behind the header is appended again below.
         const Bytes t(r.b.begin() + time, r.b.end());
         r.b.resize(time);
         // The RIFF size counts everything after the first 8 bytes and has to match the shortened
         // file before chunks are appended.
         r.Set32(4, uint32_t(r.b.size() - 8));
         const char odd[] = "abcde";
         // The array has six bytes with its NUL; passing 5 is what makes the chunk odd-sized.
         ASSERT_TRUE(tsgen::AppendRiffChunk(&r.b, "ISFT", odd, 5));
         ASSERT_TRUE(tsgen::AppendRiffChunk(&r.b, "TIME", t.data() + 8, t.size() - 8));
       },
       "odd-sized chunk 'ISFT'"},
  };
  for (const Case& c : cases) {
    Rec r(Talv());
    // The undamaged recording has to pass first, so that the refusal below can come only from the
    // damage.
    ASSERT_TRUE(Check(r.b).bOk);
    c.damage(r);
    const AviCheck res = Check(r.b);
    EXPECT_FALSE(res.bOk) << c.what;
    EXPECT_NE(std::string::npos, res.strReason.find(c.reason)) << c.what << ": " << res.strReason;
    // Neither open path hands it to the reader; the file stays as it is.
    const std::string path = Write(r.b, "damaged.avi");
    CTillscope_AVI e;
    EXPECT_EQ(0, e.Open(path.c_str(), RECT{0, 0, 64, 48}, nullptr, 0)) << c.what;
    EXPECT_EQ(nullptr, e.m_pFile) << c.what;
    CRecordingFile f;
    EXPECT_FALSE(f.Open(path.c_str())) << c.what;
    // Compared after both open attempts, so a change made by either of them would show.
    EXPECT_TRUE(vfix::FileText(path) == std::string(r.b.begin(), r.b.end())) << c.what;
  }
}

// A file is read in blocks: a long index and a long movi list read from the file give
// what the same bytes give in memory, up to their last entries.
TEST_F(AviCheckTest, LongRecordingsReadFromTheFileAsFromMemory) {
  vfix::RecOptions o = Talv();
  // Tiny pictures keep the file small while the number of frames makes the index long.
  o.width = 16;
  o.height = 12;
  o.frames = 1500;
  o.keyInterval = 25;
  const Rec base(o);
  const int idx1 = base.Index("idx1");
  // 1500 frames of video alone give 1500 x 16 = 24000 bytes of index. The bound is passed only
  // with the text stream's entries as well, which bring it to 48000.
  ASSERT_GT(base.map[idx1].size, 40000u);
  struct Case {
    const char* what;
    std::function<void(Rec&)> damage;
    bool ok;
  } cases[] = {
      {"intact", [](Rec&) {}, true},
      {"last index entry outside the movi list",
       [idx1](Rec& r) { r.Set32(r.Data("idx1") + r.map[idx1].size - 8, 0x7FFF0000); }, false},
      {"no index flag: the movi list walked", [](Rec& r) { r.Set32(r.Data("avih") + 12, 0); }, true},
      {"no index flag, last movi chunk of no stream",
       [idx1](Rec& r) {
         r.Set32(r.Data("avih") + 12, 0);
         // The chunk mapped just before "idx1" is the last one in the movi list. Its new id names
         // stream 9, which this file does not have, so the walk has to reach the very end to
         // notice.
         r.SetId(idx1 - 1, "09dc");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case damages its own copy; the copied map has the same order, so idx1 stays valid in
    // it.
    Rec r = base;
    c.damage(r);
    const AviCheck mem = Check(r.b);
    EXPECT_EQ(c.ok, mem.bOk) << mem.strReason;
    const CCheckedRecording file(Write(r.b, "long.avi").c_str());
    EXPECT_EQ(mem.bOk, file.Ok());
    // Equal reasons and entry counts show that reading in blocks stops at the same place as
    // reading from memory, not merely with the same verdict.
    EXPECT_EQ(mem.strReason, file.Result().strReason);
    EXPECT_EQ(mem.nIndexEntries, file.Result().nIndexEntries);
  }
}

// ---- The path handed to the reader ----------------------------------------------------------

TEST_F(AviCheckTest, LongFileNamesReachTheReaderByTheirShortForm) {
  // The reader writes "<name> video #n" into 64 characters: longer names overflow it.
  const std::string name = std::string(100, 'y') + ".avi";
  const std::string path = Write(vfix::MakeRecording(Talv()).Build(), name);
  const std::string reader = AviReaderPath(path.c_str());
  ASSERT_FALSE(reader.empty());
  // Measures the part after the last backslash, since the limit applies to the file name and not
  // to the whole path.
  EXPECT_LE(reader.size() - reader.find_last_of('\\') - 1, kAviMaxReaderBaseName);
  const std::string shortName = m_dir + "Cam01_20240503_100000.avi";
  // A name that already fits has to come back unchanged.
  EXPECT_EQ(shortName, AviReaderPath(shortName.c_str()));
  // The long path itself is passed here and below: both open paths have to find the short form on
  // their own.
  EXPECT_EQ(3, OpenAndDraw(path));
  CRecordingFile f;
  ASSERT_TRUE(f.Open(path.c_str()));
  EXPECT_TRUE(vfix::SameTime(f.Time(2), 2008, 11, 2, 12, 5, 2, 0));
}

TEST_F(AviCheckTest, NobodyChangesTheFileBetweenTheCheckAndTheReader) {
  const std::string path = Write(vfix::MakeRecording(Talv()).Build(), "a.avi");
  {
    // The inner block sets the lifetime of rec, and with it the time during which the file is
    // protected.
    const CCheckedRecording rec(path.c_str());
    ASSERT_TRUE(rec.Ok());
    // This open shares both reading and writing, so its own sharing mode is no reason to fail.
    // What refuses it is the hold that rec has on the file.
    HANDLE w = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    EXPECT_EQ(INVALID_HANDLE_VALUE, w);
    if (w != INVALID_HANDLE_VALUE) CloseHandle(w);
    // Readers are welcome: the system's reader opens it while the check holds it.
    PAVIFILE pf = nullptr;
    ASSERT_EQ(AVIERR_OK, AVIFileOpenA(&pf, rec.ReaderPath(), OF_READ | OF_SHARE_DENY_WRITE, nullptr));
    AVIFileRelease(pf);
  }
  // Succeeds once rec is gone, which shows that the hold ends with the object.
  HANDLE w = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(INVALID_HANDLE_VALUE, w);
  CloseHandle(w);
  // A file a writer holds open is not checked (as the reader would not open it).
  HANDLE writer = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  // The writer shares reading, yet the file is refused: the check does not accept a file that can
  // still change under it.
  EXPECT_FALSE(CCheckedRecording(path.c_str()).Ok());
  CloseHandle(writer);
}

}  // namespace
