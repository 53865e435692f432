// Generated recordings and their index, read back through Video for Windows and
// the index loader library.
#include <windows.h>
#include <vfw.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "recorder/indexel/IndexFormat.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/Generator.h"
#include "recordings/RecordingIndex.h"
#include "recordings/RecordingLookup.h"
#include "recordings/VideoTime.h"

namespace {

// Generates one small set of recordings for the whole suite and checks the files, their index and
// the lookups against the generator's own list, s_recs. SetUpTestSuite fills that list once, SetUp
// stops a test if this failed, and the tests only read it. ReadAvi and DecodeFrame go through the
// AVIFile functions, so that the first checks don't depend on the code being tested. Later tests
// hand the same files to the index loader, RecordingLookup and CRecordingFileTimes, which must
// agree with the list.
typedef void(__stdcall* PFN_SetRootT)(const char*);

// What an AVI file holds, read without any of the product's readers.
struct AviFacts {
  bool opened = false;
  int videoFrames = 0, textSamples = 0;
  int width = 0, height = 0;
  DWORD rate = 0, handler = 0;
  std::string firstText, lastText;
  std::string timeStart, timeEnd;
  bool hasTime = false;
};

std::string TextSample(PAVISTREAM s, LONG n) {
  char buf[256] = {};
  LONG bytes = 0, samples = 0;
  // One byte is held back so that the zeroed buffer still ends in a zero when a sample fills it. A
  // failed read gives an empty string.
  if (AVIStreamRead(s, n, 1, buf, sizeof(buf) - 1, &bytes, &samples) != 0) return std::string();
  return buf;
}

AviFacts ReadAvi(const std::string& path) {
  AviFacts f;
  PAVIFILE file = nullptr;
  if (AVIFileOpenA(&file, path.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) return f;
  f.opened = true;
  for (LONG i = 0; i < 10; ++i) {
    PAVISTREAM s = nullptr;
    // Type 0 matches streams of any kind, so i counts through them all; the first number past the
    // last stream fails and ends the loop.
    if (AVIFileGetStream(file, &s, 0, i) != 0) break;
    AVISTREAMINFOA si{};
    AVIStreamInfoA(s, &si, sizeof(si));
    if (si.fccType == streamtypeVIDEO) {
      f.videoFrames = AVIStreamLength(s);
      f.width = si.rcFrame.right;
      f.height = si.rcFrame.bottom;
      // Whole frames per second, rounded down: 30000 over 1001 gives 29. A zero scale would divide
      // by zero and counts as rate 0.
      f.rate = si.dwScale ? si.dwRate / si.dwScale : 0;
      f.handler = si.fccHandler;
    } else if (si.fccType == mmioFOURCC('t', 'x', 't', 's')) {
      f.textSamples = AVIStreamLength(s);
      f.firstText = TextSample(s, 0);
      f.lastText = TextSample(s, f.textSamples - 1);
    }
    AVIStreamRelease(s);
  }
  char t[36] = {};
  LONG size = sizeof(t);
  // The chunk holds two 17-character keys, the begin at 0 and the end at 18, with one byte between
  // them. A file without the chunk leaves hasTime false.
  if (AVIFileReadData(file, mmioFOURCC('T', 'I', 'M', 'E'), t, &size) == 0) {
    f.hasTime = true;
    f.timeStart.assign(t, strnlen(t, 17));
    f.timeEnd.assign(t + 18, strnlen(t + 18, 17));
  }
  AVIFileRelease(file);
  return f;
}

class GenRecordingsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AVIFileInit();
    s_opt.root = tstest::FreshDir("gen_recordings_small");
    s_opt.from = vtime::Make(2026, 3, 14);
    s_opt.to = vtime::Make(2026, 3, 16);
    s_opt.nCameras = 4;
    s_opt.bSmall = true;
    // The index is generated from s_recs, so the recordings must come first; if they fail, the
    // index step is skipped and s_ok stays false.
    s_ok = tsgen::GenRecordings(s_opt, &s_recs, &s_error) && tsgen::GenRecordingIndex(s_opt, s_recs, &s_error);
  }
  static void TearDownTestSuite() { AVIFileExit(); }
  void SetUp() override { ASSERT_TRUE(s_ok) << s_error; }

  static tsgen::GenOptions s_opt;
  static std::vector<tsgen::GenRecording> s_recs;
  static std::string s_error;
  static bool s_ok;
};
tsgen::GenOptions GenRecordingsTest::s_opt;
std::vector<tsgen::GenRecording> GenRecordingsTest::s_recs;
std::string GenRecordingsTest::s_error;
bool GenRecordingsTest::s_ok = false;

TEST_F(GenRecordingsTest, FilesMatchWhatTheyList) {
  std::map<std::string, int> sizes;
  int open = 0, missing = 0, corrupt = 0, midnight = 0, noTimeChunk = 0, fps30 = 0;
  for (const tsgen::GenRecording& r : s_recs) {
    SCOPED_TRACE(r.path);
    ASSERT_EQ(r.beginKey.size(), 17u);
    ASSERT_EQ(r.endKey.size(), 17u);
    if (!r.bWritten) {
      EXPECT_FALSE(tstest::FileExists(r.path));
      ++missing;
      continue;
    }
    const AviFacts f = ReadAvi(r.path);
    if (!f.opened) {
      ++corrupt;
      continue;
    }
    EXPECT_GT(f.videoFrames, 0);
    EXPECT_EQ(f.videoFrames, f.textSamples);  // sample n stamps frame n
    EXPECT_GE(f.rate, 1u);
    EXPECT_LE(f.rate, 30u);
    if (f.rate == 30) ++fps30;
    sizes[std::to_string(f.width) + "x" + std::to_string(f.height)]++;
    // Frame 0 always carries the full form; so it can stand in for a missing chunk.
    EXPECT_EQ(f.firstText.compare(0, 8, "Event#1-"), 0) << f.firstText;
    if (f.hasTime) {
      EXPECT_EQ(f.timeStart, r.beginKey);
      // The list repeats the begin key as the end of an open recording, so it can't be compared
      // with the chunk.
      if (!r.bOpen) {
        EXPECT_EQ(f.timeEnd, r.endKey);
      }
    } else {
      ++noTimeChunk;
    }
    if (r.bOpen) {
      ++open;
      EXPECT_EQ(r.endKey, r.beginKey);
    }
    // The first eight characters are the date; a begin on 20260314 with an end on 20260315 means
    // the file runs past midnight.
    if (r.beginKey.compare(0, 8, r.endKey, 0, 8) != 0) {
      ++midnight;
      EXPECT_EQ(f.lastText[0], '#');  // after midnight only the short form, without a date
    }
  }
  // Without these counts the branches above could pass by not being reached at all.
  EXPECT_EQ(open, 1);
  EXPECT_EQ(missing, 1);
  EXPECT_EQ(corrupt, 1);
  EXPECT_EQ(midnight, 1);
  EXPECT_GE(noTimeChunk, 1);
  EXPECT_GE(fps30, 1);
  for (const char* s : {"320x240", "640x480", "704x480", "720x288"}) EXPECT_GT(sizes[s], 0) << s;
  EXPECT_TRUE(tstest::FileExists(s_opt.root + "Cam1.dst01"));
}

// The options ask for 14 to 16 March, but bSmall keeps the begins on the 14th. Only begins are
// compared, since one file ends on the next day.
TEST_F(GenRecordingsTest, SmallSetRecordsOnlyTheFirstDay) {
  for (const tsgen::GenRecording& r : s_recs) EXPECT_EQ(r.beginKey.substr(0, 8), "20260314") << r.path;
}

TEST_F(GenRecordingsTest, IndexLoaderDeliversTheGeneratedIndex) {
  HMODULE h = LoadLibraryA((tstest::ExeDir() + "Indexel.dll").c_str());
  ASSERT_NE(h, nullptr);
  auto pfnSetRoot = reinterpret_cast<PFN_SetRootT>(GetProcAddress(h, "IndexelSetRoot"));
  auto pfnLoad = reinterpret_cast<PFN_LoadDBNoReLoad>(GetProcAddress(h, "LoadDBNoReLoad"));
  auto pfnGet = reinterpret_cast<PFN_GetDBArray>(GetProcAddress(h, "GetDBArray"));
  ASSERT_TRUE(pfnSetRoot && pfnLoad && pfnGet);
  pfnSetRoot(s_opt.root.c_str());

  std::map<std::pair<int, int>, int> expected;
  for (const tsgen::GenRecording& r : s_recs) expected[{r.nCamera, r.nTimeline}]++;
  EXPECT_EQ(expected.size(), 5u);  // four cameras, one with a second time line
  for (const auto& e : expected) {
    RecordingIndex x;
    ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, e.first.first, e.first.second, &x));
    EXPECT_EQ(x.FileCount(), e.second);
    // Keys are digits of one fixed width, so string order is time order; equal begins would fail
    // too.
    for (int k = 1; k < x.FileCount(); ++k) EXPECT_LT(x.aBegin[k - 1], x.aBegin[k]);
  }

  // Camera 1 at 10:00:21 (just after its 30 fps file): the lookups walk its files.
  RecordingIndex x;
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 0, 0, &x));
  RecordingLookup lookup;
  lookup.SetPathContext(RecordingPathContext());
  lookup.SetIndex(&x);
  SYSTEMTIME t = vtime::Make(2026, 3, 14, 10, 0, 5);
  // 10:00:05 lies one second after this file's last frame and one second before the next begin.
  // The tie goes to the earlier file, and t moves back to its end.
  const std::string first = lookup.FindFileNear(t, 3);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(ReadAvi(first).rate, 30u);
  EXPECT_EQ(RecordingKey(t), "20260314100004000");  // the file's last frame: 4 s after its begin
  // Starts from the file that FindFileNear just made current, so the two calls can't be swapped.
  const std::string second = lookup.FindFollowingFile(t);
  EXPECT_NE(second, first);
  EXPECT_EQ(RecordingKey(t), "20260314100006000");  // after the 2 s gap

  // The second time line of camera 1 holds the repeated hour.
  RecordingIndex tl;
  ASSERT_TRUE(FetchRecordingIndex(pfnLoad, pfnGet, 0, 1, &tl));
  ASSERT_EQ(tl.FileCount(), 1);
  EXPECT_EQ(tl.aBegin[0].substr(8, 4), "0200");
  pfnSetRoot(nullptr);
  FreeLibrary(h);
}

// Pixels of frame n of an uncompressed recording, 24-bit bottom-up.
std::vector<BYTE> DecodeFrame(const std::string& path, int n, int* pW, int* pH) {
  std::vector<BYTE> out;
  PAVISTREAM s = nullptr;
  if (AVIStreamOpenFromFileA(&s, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr) != 0) return out;
  AVISTREAMINFOA si{};
  AVIStreamInfoA(s, &si, sizeof(si));
  BITMAPINFOHEADER want{};
  want.biSize = sizeof(want);
  want.biWidth = *pW = si.rcFrame.right;
  want.biHeight = *pH = si.rcFrame.bottom;
  want.biPlanes = 1;
  want.biBitCount = 24;
  if (PGETFRAME g = AVIStreamGetFrameOpen(s, &want)) {
    if (auto* bi = static_cast<BITMAPINFOHEADER*>(AVIStreamGetFrame(g, n))) {
      const BYTE* bits = reinterpret_cast<const BYTE*>(bi) + bi->biSize + bi->biClrUsed * 4;
      // Rows are padded to a multiple of four bytes: 321 pixels take 963 bytes and are stored as
      // 964. The copy is made before the close below, since the frame buffer belongs to g.
      out.assign(bits, bits + ((*pW * 3 + 3) & ~3) * *pH);
    }
    AVIStreamGetFrameClose(g);
  }
  AVIStreamRelease(s);
  return out;
}

TEST_F(GenRecordingsTest, PicturesChangeFromFrameToFrame) {
  std::string raw;
  for (const tsgen::GenRecording& r : s_recs)
    if (r.bWritten && ReadAvi(r.path).handler == mmioFOURCC('D', 'I', 'B', ' ')) raw = r.path;
  ASSERT_FALSE(raw.empty());
  int w = 0, h = 0;
  const std::vector<BYTE> a = DecodeFrame(raw, 0, &w, &h), b = DecodeFrame(raw, 1, &w, &h);
  ASSERT_EQ(w, 320);
  ASSERT_FALSE(a.empty());
  ASSERT_EQ(a.size(), b.size());
  size_t differ = 0, white = 0;
  // Steps over whole pixels, which works because 320 pixels fill 960 bytes and leave no row
  // padding.
  for (size_t i = 0; i < a.size(); i += 3) {
    if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) ++differ;
    if (a[i] == 255 && a[i + 1] == 255 && a[i + 2] == 255) ++white;
  }
  const size_t pixels = size_t(w) * h;
  EXPECT_GT(differ, 20u);            // the seconds digit and the moving box
  EXPECT_LT(differ, pixels / 10);    // the rest stays
  EXPECT_GT(white, 200u);            // camera label and clock are drawn
}

TEST_F(GenRecordingsTest, OpenEntryIsRefreshedFromItsFile) {
  RecordingIndex x;
  for (const tsgen::GenRecording& r : s_recs) {
    if (r.nCamera != 1 || r.nTimeline != 0) continue;
    x.aLabel.push_back("");
    x.aState.push_back(r.state);
    x.aBegin.push_back(r.beginKey);
    x.aEnd.push_back(r.endKey);
    x.aValue.push_back(0);
    x.aPath.push_back(r.path);
  }
  ASSERT_GE(x.FileCount(), 2);
  const int k = x.FileCount() - 1;  // the file still being recorded: 21:00:00, five frames
  ASSERT_EQ(x.aBegin[k], x.aEnd[k]);
  RecordingLookup lookup;  // frame times from the recording files themselves
  lookup.SetPathContext(RecordingPathContext());
  lookup.SetIndex(&x);
  // The index gives this entry no length, so 21:00:03 is covered only because the lookup reads the
  // real end, 21:00:04, from the file.
  EXPECT_EQ(lookup.FindFileCovering(vtime::Make(2026, 3, 14, 21, 0, 3)), x.aPath[k]);
  EXPECT_EQ(x.aEnd[k], x.aBegin[k]);  // the near and covering lookups keep the index's keys
  EXPECT_EQ(x.aState[k], 1);
  SYSTEMTIME t = vtime::Make(2026, 3, 14, 21, 0, 6);
  // Two seconds past that end and within the tolerance of 3, so t is pulled back to 21:00:04.
  EXPECT_EQ(lookup.FindFileNear(t, 3), x.aPath[k]);
  EXPECT_EQ(RecordingKey(t), "20260314210004000");
  lookup.SetFileIndex(0);
  t = vtime::Make(2026, 3, 14, 20, 0, 0);
  EXPECT_EQ(lookup.FindFileAtOrAfter(t), x.aPath[k]);
  EXPECT_EQ(x.aEnd[k], "20260314210004000");  // the forward lookup writes the refreshed end
}

TEST_F(GenRecordingsTest, CorruptFileHasNoFrameTimes) {
  for (const tsgen::GenRecording& r : s_recs) {
    // Picks files that are on disk but can't be read as AVI. With none in the set this test would
    // check nothing; FilesMatchWhatTheyList makes sure there is one.
    if (!r.bWritten || ReadAvi(r.path).opened) continue;
    CRecordingFileTimes times;
    EXPECT_EQ(times.Open(r.path), 0) << r.path;
    times.Close();
    std::string begin = r.beginKey, end = r.endKey;
    EXPECT_FALSE(RefreshFileSpan(times, r.path, &begin, &end));
    EXPECT_EQ(end, begin);
  }
}

}  // namespace
