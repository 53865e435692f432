// Randomised inputs: mutated recordings opened, stepped, played and drawn through the
// video player window as the quick search window uses it (and their times read as the
// recording index does), random frames through both entry points of the codec library,
// and mutated skin descriptions through the skin reader.
//
// TS_FUZZ_COUNT sets the number of random inputs of each run (default: a short run),
// TS_FUZZ_SEED the seed; TS_FUZZ_KEEP names a folder that receives every recording the
// structure check refuses (to try them on the system's reader by themselves). A crash ends the program; the input that caused it is left in
// <build>\tmp\fuzz_recordings\input.avi (or input.ini) with its description beside it.
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "recorder/talcodec/TalFormat.h"
#include "skin/Skin.h"
#include "tests/fuzz/AviMutator.h"
#include "tests/support/TestSupport.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/Generator.h"
#include "recordings/AviCheck.h"
#include "recordings/RecordingIndex.h"
#include "player/Tillscope_LCD.h"

namespace {

// An unset or empty variable gives def. Other text is read as a decimal number, so text without
// leading digits gives 0, and a count of 0 runs no random input.
uint32_t EnvNumber(const char* name, uint32_t def) {
  char sz[32] = {};
  if (!GetEnvironmentVariableA(name, sz, sizeof(sz))) return def;
  return uint32_t(strtoul(sz, nullptr, 10));
}
// One variable scales the random runs together: when it is set it replaces the default of each,
// 900 recordings, 6000 frames and 1500 skin texts.
uint32_t Count(uint32_t def) { return EnvNumber("TS_FUZZ_COUNT", def); }
// The fixed default makes a plain run repeat the same inputs. A failing input is found again with
// the seed and count it was run with.
uint32_t Seed() { return EnvNumber("TS_FUZZ_SEED", 20261224); }

// The string is built from the iterator range, so zero bytes inside a recording are written and do
// not end it.
bool WriteFileBytes(const std::string& path, const fuzz::Bytes& b) {
  return vfix::WriteBytes(path, std::string(b.begin(), b.end()));
}

// ---- Recordings ------------------------------------------------------------------------

struct Seed_ {
  std::string name;
  fuzz::Bytes bytes;
  // Positions in the map hold for these bytes only. After a mutation that moves chunks, the map
  // has to be taken again with MapChunks.
  std::vector<fuzz::ChunkInfo> map;
};

// Builds the recordings in memory, each with its chunk map. The mutation run picks a seed by its
// position in this list, so adding or reordering recipes changes what a given seed number
// produces.
std::vector<Seed_> RecordingSeeds() {
  struct Recipe {
    const char* name;
    const char* handler;
    int w, h, frames, key;
    bool time;
  } recipes[] = {
      {"talv", "TALV", 64, 48, 12, 5, true},   // key and delta frames
      {"fields", "TALV", 80, 30, 4, 2, true},  // half-height fields, shown twice as high
      {"talx", "TALX", 48, 36, 6, 3, false},   // installed codec's own format, no "TIME" chunk
      {"rgb", nullptr, 32, 24, 4, 1, true},    // uncompressed
  };
  std::vector<Seed_> seeds;
  for (const Recipe& s : recipes) {
    vfix::RecOptions o;
    o.handler = s.handler;
    o.width = s.w;
    o.height = s.h;
    o.frames = s.frames;
    o.keyInterval = s.key;
    o.timeChunk = s.time;
    Seed_ seed;
    seed.name = s.name;
    seed.bytes = vfix::MakeRecording(o).Build();
    seed.map = fuzz::MapChunks(seed.bytes);
    seeds.push_back(seed);
  }
  return seeds;
}

// Keeps two player windows on one parent. m_direct is given the codec library by LoadCodecs;
// m_installed is not, and is left with the codecs that SetUpTestSuite registers. Each input goes
// through both, which is how the two decoding paths are covered.
class RecordingFuzz : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    AVIFileInit();
    vfix::RegisterTalCodec(tstest::ExeDir(), "TALV");
    vfix::RegisterTalCodec(tstest::ExeDir(), "TALX");
  }
  static void TearDownTestSuite() { AVIFileExit(); }

  void SetUp() override {
    m_dir = tstest::FreshDir("fuzz_recordings");
    m_input = m_dir + "input.avi";
    char keep[MAX_PATH] = {};
    // The call returns 0 when the variable is not set. m_keep then stays empty, and Run takes that
    // as the sign to keep nothing.
    if (GetEnvironmentVariableA("TS_FUZZ_KEEP", keep, sizeof(keep))) {
      m_keep = keep;
      if (m_keep.back() != '\\') m_keep += '\\';
      CreateDirectoryA(m_keep.c_str(), nullptr);
    }
    m_parent = vfix::MakeTopWindow(400, 300);
    // A failed assertion here makes the test framework skip the test's body but still call
    // TearDown.
    ASSERT_NE(nullptr, m_parent);
    ASSERT_TRUE(m_direct.Create(4040, 0, 0, 160, 120, m_parent));
    ASSERT_TRUE(m_installed.Create(4041, 170, 0, 160, 120, m_parent));
    m_direct.LoadCodecs(tstest::ExeDir());  // the recorder's codes through UserProcLib
  }
  // Destroying the parent also destroys its child windows. The two player objects are members of
  // the fixture, so their destructors run later, after those windows are gone.
  void TearDown() override { DestroyWindow(m_parent); }

  // What the window does with a recording: open, show frames, seek, play a few frames,
  // repaint, close. Returns the frame count.
  static int Exercise(CTillscope_LCD& lcd, const std::string& path) {
    const int n = lcd.OpenRecording(path.c_str(), 1);
    if (n > 0) {
      // The last value, n, is one past the final frame, so an index out of range is tried with
      // each recording that opens. With a single frame the list is 0, 0, 0, 1.
      for (int f : {0, n / 2, n - 1, n}) lcd.SetFrame(f);
      SYSTEMTIME t = lcd.FileBegin();
      lcd.SeekNearest(&t, false);
      t = lcd.FileEnd();
      lcd.SeekAtOrAfter(&t);
      t = lcd.FileBegin();
      lcd.SeekNearest(&t, true);
      lcd.Play(lcd.FileBegin(), lcd.FileEnd());
      // Steps the playback by hand, so the test does not wait for a timer. It takes at most three
      // steps and stops sooner when the player leaves the playing state, for example at the end of
      // a short recording.
      for (int i = 0; i < 3 && lcd.GetState() == CTillscope_LCD::STATE_PLAYING; ++i) lcd.PlaybackStep();
      lcd.Pause();
      SYSTEMTIME prev;
      lcd.PreviousFrameTime(&prev);
      lcd.Redraw(true);
      // UpdateWindow sends the paint message at once if a part of the window is invalid, so
      // drawing happens while the recording is still open.
      UpdateWindow(lcd.m_hWnd);
    }
    // Also called when opening failed, so that the next input meets a closed player whatever this
    // one left behind.
    lcd.CloseRecording();
    return n;
  }

  struct Tally {
    // passed counts inputs the structure check accepts, opened those for which at least one of the
    // two players reported frames.
    int inputs = 0, passed = 0, opened = 0;
  };

  // One input through both players and the index's span reader; the file must stay as written.
  void Run(const fuzz::Bytes& bytes, const std::string& what, Tally* pTally) {
    // The description and the input are on disk before any code under test sees the bytes. If the
    // order were changed, a crash would leave the files of the input before.
    tstest::WriteTextFile(m_dir + "input.txt", what + "\r\n");
    // A failed ASSERT returns from Run only, not from the test. This is why the loops that call
    // Run look at HasFatalFailure after each input.
    ASSERT_TRUE(WriteFileBytes(m_input, bytes)) << what;
    const bool passed = CheckAviMemory(bytes.data(), bytes.size()).bOk;
    if (!passed && !m_keep.empty()) WriteFileBytes(m_keep + "refused" + std::to_string(m_nKept++) + ".avi", bytes);
    const int a = Exercise(m_direct, m_input);
    const int b = Exercise(m_installed, m_input);
    CRecordingFileTimes times;
    std::string begin = "20081102120500123", end = begin;
    // The span that comes back is not examined. What counts is that the call returns and, by the
    // comparison below, that the file was not changed.
    RefreshFileSpan(times, m_input, &begin, &end);
    // Handles the messages this input left in the queue before the next one starts. PeekMessage
    // does not wait, so an empty queue ends the loop at once.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    ++pTally->inputs;
    pTally->passed += passed;
    pTally->opened += (a > 0 || b > 0);
    // Opened only when the check passes; bad input never costs data.
    EXPECT_TRUE(passed || (a == 0 && b == 0)) << what;
    // Compared with == inside ASSERT_TRUE because ASSERT_EQ would print both binary contents on a
    // mismatch.
    ASSERT_TRUE(vfix::FileText(m_input) == std::string(bytes.begin(), bytes.end())) << "file changed: " << what;
  }

  std::string m_dir, m_input, m_keep;
  int m_nKept = 0;
  HWND m_parent = nullptr;
  CTillscope_LCD m_direct, m_installed;
};

// The baseline for the two tests below: undamaged seeds pass the check and open in both players.
// Without it, a player that refused everything would also satisfy the rule in Run that refused
// input does not open.
TEST_F(RecordingFuzz, SeedsOpenAndPlayOnBothDecodingPaths) {
  for (const Seed_& s : RecordingSeeds()) {
    SCOPED_TRACE(s.name);
    EXPECT_TRUE(CheckAviMemory(s.bytes.data(), s.bytes.size()).bOk) << CheckAviMemory(s.bytes.data(), s.bytes.size()).strReason;
    ASSERT_TRUE(WriteFileBytes(m_input, s.bytes));
    EXPECT_GT(Exercise(m_direct, m_input), 0);
    EXPECT_GT(Exercise(m_installed, m_input), 0);
  }
}

TEST_F(RecordingFuzz, TruncatedAtEveryChunkBoundary) {
  Tally t;
  for (const Seed_& s : RecordingSeeds()) {
    for (size_t cut : fuzz::AviMutator::ChunkBoundaries(s.map)) {
      // A boundary can lie beyond the end of the bytes, and an iterator past the end would be
      // undefined, so the cut is limited to the file's size.
      const fuzz::Bytes b(s.bytes.begin(), s.bytes.begin() + std::min(cut, s.bytes.size()));
      Run(b, s.name + " cut at " + std::to_string(cut), &t);
      if (HasFatalFailure()) return;
    }
  }
  printf("truncations: %d inputs, %d passed the check, %d opened\n", t.inputs, t.passed, t.opened);
  // Guards against an empty run: if the chunk map or the boundary list came back nearly empty, the
  // loops above would succeed without testing much.
  EXPECT_GT(t.inputs, 100);
}

TEST_F(RecordingFuzz, MutatedRecordingsNeverTakeThePlayerDown) {
  const std::vector<Seed_> seeds = RecordingSeeds();
  const uint32_t count = Count(900);
  // One generator supplies the choice of seed and the mutations, so input i depends on all draws
  // before it. To repeat it, run from 0 with the same seed.
  fuzz::AviMutator mut(Seed());
  std::map<int, Tally> tally;
  const DWORD start = GetTickCount();
  for (uint32_t i = 0; i < count; ++i) {
    const Seed_& s = seeds[mut.Next(uint32_t(seeds.size()))];
    // Mutations take turns instead of being drawn, which spreads the inputs evenly: 900 inputs
    // over nine kinds give 100 each. Input 13 gets 13 % 9 = 4, MUT_DUPLICATE.
    const int m = int(i % fuzz::MUT_COUNT);
    std::string what;
    fuzz::Bytes b = mut.Mutate(s.bytes, s.map, m, &what);
    // Now and then a second mutation on top.
    if (mut.Next(4) == 0) {
      std::string more;
      // The map is rebuilt from the mutated bytes because the first mutation may have moved or
      // removed chunks. The input is still counted under its first mutation.
      b = mut.Mutate(b, fuzz::MapChunks(b), int(mut.Next(fuzz::MUT_COUNT)), &more);
      what += "; " + more;
    }
    Run(b, "input " + std::to_string(i) + " of seed " + std::to_string(Seed()) + " (" + s.name + "): " + what,
        &tally[m]);
    if (HasFatalFailure()) return;
  }
  printf("%u inputs in %lu s\n", count, (GetTickCount() - start) / 1000);
  printf("%-14s %8s %8s %8s\n", "mutation", "inputs", "passed", "opened");
  for (const auto& e : tally)
    printf("%-14s %8d %8d %8d\n", fuzz::MutationName(e.first), e.second.inputs, e.second.passed, e.second.opened);
  // Damaged frame data leaves the structure intact: those recordings still open.
  const Tally& frames = tally[fuzz::MUT_FRAME_DATA];
  // More than half must open, so 51 of 100. It is not all of them because about one input in four
  // carries a second mutation, which may break the structure.
  EXPECT_GT(frames.opened * 2, frames.inputs);
}

// ---- The codec library -----------------------------------------------------------------------

typedef int(__stdcall* PFN_Proc)(DWORD, DWORD, DWORD, DWORD, DWORD);
typedef LRESULT(WINAPI* PFN_Driver)(DWORD_PTR, HDRVR, UINT, LPARAM, LPARAM);

// Loads the codec library anew for each test and calls its two entry points directly, without the
// player or the system's codec manager in between.
class CodecFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    m_lib = LoadLibraryA((tstest::ExeDir() + "TalCodec.dll").c_str());
    ASSERT_NE(nullptr, m_lib);
    m_proc = reinterpret_cast<PFN_Proc>(reinterpret_cast<void*>(GetProcAddress(m_lib, "UserProcLib")));
    m_driver = reinterpret_cast<PFN_Driver>(reinterpret_cast<void*>(GetProcAddress(m_lib, "DriverProc")));
    ASSERT_TRUE(m_proc && m_driver);
  }
  void TearDown() override { FreeLibrary(m_lib); }

  // A frame: a coded picture with damage, a header with random fields, or noise.
  fuzz::Bytes Frame(fuzz::AviMutator& r, int* pw, int* ph) {
    // The three kinds are equally likely: 0 is a coded picture, 1 is random bytes under a
    // plausible header, 2 is random bytes alone.
    const uint32_t kind = r.Next(3);
    fuzz::Bytes f;
    if (kind == 0) {
      const int w = 1 + int(r.Next(40)), h = 1 + int(r.Next(30));
      std::vector<uint8_t> pic(size_t(w) * h * 3);
      // Only the values 0, 60, 120 and 180 occur, so a byte equals its neighbour about one time in
      // four.
      for (auto& c : pic) c = uint8_t(r.Next(4) * 60);  // runs and literals
      std::vector<uint8_t> prev(pic.size(), 0);
      f = talfmt::Encode(pic.data(), w, h, r.Next(2) ? prev.data() : nullptr);
      // k starts at 0 to 3, so about a quarter of the coded pictures keep all their bytes at this
      // step.
      for (uint32_t k = r.Next(4); k > 0; --k) f[r.Next(uint32_t(f.size()))] = uint8_t(r.Rng()());
      // The + 1 lets the new length be anything from 0 up to the full length.
      if (r.Next(4) == 0) f.resize(r.Next(uint32_t(f.size()) + 1));
      *pw = w;
      *ph = h;
    } else {
      f.resize(r.Next(2) ? r.Next(64) : r.Next(4096));
      for (auto& c : f) c = uint8_t(r.Rng()());
      // Shorter noise is left as it is, since the header copied in below needs 16 bytes of room.
      // Kind 1 with fewer bytes is therefore the same as kind 2.
      if (kind == 1 && f.size() >= 16) {
        talfmt::FrameHeader hd{};
        memcpy(hd.magic, "TLV1", 4);
        const uint16_t sizes[] = {0, 1, 2, 7, 64, 255, 1024, 4096, 32767, 65535};
        hd.width = r.Next(2) ? sizes[r.Next(10)] : uint16_t(r.Rng()());
        hd.height = r.Next(2) ? sizes[r.Next(10)] : uint16_t(r.Rng()());
        hd.type = uint8_t(r.Next(3));
        // Half of the headers state the payload that is really there, for example 84 in a frame of
        // 100 bytes, so that a decoder gets past a length check and reads the random payload.
        hd.payload = r.Next(2) ? uint32_t(f.size() - 16) : uint32_t(r.Rng()());
        memcpy(f.data(), &hd, sizeof(hd));
      }
      *pw = 1 + int(r.Next(64));
      *ph = 1 + int(r.Next(48));
    }
    return f;
  }

  HMODULE m_lib = nullptr;
  PFN_Proc m_proc = nullptr;
  PFN_Driver m_driver = nullptr;
};

TEST_F(CodecFuzz, RandomFramesStayInsideTheirBuffers) {
  fuzz::AviMutator r(Seed());
  const uint32_t count = Count(6000);
  int decodedProc = 0, decodedDriver = 0;
  for (uint32_t i = 0; i < count; ++i) {
    int w = 0, h = 0;
    const fuzz::Bytes frame = Frame(r, &w, &h);
    vfix::GuardedBuffer in(frame.size());
    // memcpy must not be given a null pointer even for zero bytes, and data() of an empty vector
    // may be null.
    if (!frame.empty()) memcpy(in.Data(), frame.data(), frame.size());
    // Declared sizes of the output: the frame's own, others, and now and then absurd ones.
    const int outW = r.Next(4) ? w : int(r.Next(2) ? r.Next(300) : r.Rng()());
    // Three times in four the real height, one time in eight a value below 300, and one time in
    // eight any 32-bit value, negative ones included. The width is drawn the same way.
    const int outH = r.Next(4) ? h : int(r.Next(2) ? r.Next(300) : r.Rng()());

    // UserProcLib: commands 0, 2, 3 and 4 on a random instance (some out of range).
    const DWORD inst = r.Next(18);
    BITMAPINFOHEADER fmt[2] = {};
    for (auto& b : fmt) {
      b.biSize = sizeof(b);
      b.biWidth = w;
      b.biHeight = r.Next(3) ? h : (r.Next(2) ? 2 * h : int(r.Rng()()));
      b.biBitCount = 24;
    }
    // Only the first frame and about one in eight later ones send commands 0, 2 and 3. The others
    // send command 4 to whatever state the instance is in, including one that was never set up.
    if (r.Next(8) == 0 || i == 0) {
      m_proc(0, inst, 0, 0, 0);
      m_proc(2, inst, 0, 0, 1);
      m_proc(3, inst, DWORD(UINT_PTR(&fmt[0])), DWORD(UINT_PTR(&fmt[1])), 0);
    }
    // The casts turn a negative size into a very large one, so the limit below skips the call. A
    // 40 by 30 output needs 7200 bytes; a width of -1 with height 10 gives over 257 thousand
    // million.
    const uint64_t outBytes = uint64_t(uint32_t(outW)) * uint32_t(outH) * 6;
    if (outBytes <= 16u * 1024 * 1024) {
      vfix::GuardedBuffer out{size_t(outBytes)};
      DWORD inBlock[10] = {}, outBlock[10] = {};
      inBlock[1] = DWORD(w);
      inBlock[2] = DWORD(h);
      inBlock[5] = DWORD(frame.size());
      // UserProcLib takes addresses as DWORD values, so this test depends on a 32-bit build, where
      // a pointer fits.
      inBlock[8] = DWORD(UINT_PTR(in.Data()));
      inBlock[9] = 5;
      outBlock[1] = DWORD(outW);
      outBlock[2] = DWORD(outH);
      outBlock[8] = DWORD(UINT_PTR(out.Data()));
      m_proc(4, inst, DWORD(UINT_PTR(inBlock)), DWORD(UINT_PTR(outBlock)), 0);
      // The field holds outW before the call, so a frame counts as decoded when the call leaves it
      // nonzero.
      decodedProc += outBlock[1] != 0;
    }
    if (r.Next(16) == 0) {
      m_proc(5, inst, 0, 0, 0);
      m_proc(1, inst, 0, 0, 0);
    }

    // DriverProc: open, begin with the stream's formats, decompress into a buffer of the
    // size the output format declares, end, close.
    ICOPEN open{sizeof(ICOPEN), ICTYPE_VIDEO, mmioFOURCC('T', 'A', 'L', 'V')};
    // Each frame opens and closes its own driver instance, so a delta frame arrives here with no
    // earlier frame decoded on the same id.
    const DWORD_PTR id = m_driver(0, nullptr, DRV_OPEN, 0, reinterpret_cast<LPARAM>(&open));
    ASSERT_NE(0u, id);
    BITMAPINFOHEADER biIn{sizeof(BITMAPINFOHEADER), w, h, 1, 24, mmioFOURCC('T', 'A', 'L', 'V')};
    BITMAPINFOHEADER biOut{sizeof(BITMAPINFOHEADER), outW, r.Next(5) ? outH : -outH, 1, 24, BI_RGB};
    if (r.Next(4) == 0) biOut.biBitCount = WORD(r.Next(33));
    // Rows of a bitmap are padded to a multiple of four bytes: a width of 5 gives 15 bytes,
    // rounded up to 16.
    const uint64_t stride = (uint64_t(uint32_t(biOut.biWidth)) * 3 + 3) & ~uint64_t(3);
    uint64_t outSize = stride * uint32_t(biOut.biHeight < 0 ? -biOut.biHeight : biOut.biHeight);
    if (r.Next(3) == 0) {
      // A smaller buffer than the rows need, as the format says (0 would mean "the rows").
      biOut.biSizeImage = 1 + r.Next(uint32_t(outSize > 0xFFFFFFFE ? 0xFFFFFFFE : outSize));
      // The size drawn is 1 up to the full size, never 0, and the buffer is made exactly that long
      // so that it agrees with the format.
      outSize = biOut.biSizeImage;
    }
    // The answer is deliberately not used. Begin and decompress follow even after a refusal, so
    // the driver also has to cope with formats it has turned down.
    m_driver(id, nullptr, ICM_DECOMPRESS_QUERY, reinterpret_cast<LPARAM>(&biIn), reinterpret_cast<LPARAM>(&biOut));
    BITMAPINFOHEADER got{};
    m_driver(id, nullptr, ICM_DECOMPRESS_GET_FORMAT, reinterpret_cast<LPARAM>(&biIn), reinterpret_cast<LPARAM>(&got));
    m_driver(id, nullptr, ICM_DECOMPRESS_BEGIN, reinterpret_cast<LPARAM>(&biIn), reinterpret_cast<LPARAM>(&biOut));
    if (outSize <= 16u * 1024 * 1024) {
      vfix::GuardedBuffer out{size_t(outSize)};
      biIn.biSizeImage = DWORD(frame.size());
      ICDECOMPRESS ic{};
      ic.lpbiInput = &biIn;
      ic.lpInput = in.Data();
      ic.lpbiOutput = &biOut;
      ic.lpOutput = out.Data();
      decodedDriver += m_driver(id, nullptr, ICM_DECOMPRESS, reinterpret_cast<LPARAM>(&ic), sizeof(ic)) == ICERR_OK;
    }
    m_driver(id, nullptr, ICM_DECOMPRESS_END, 0, 0);
    m_driver(id, nullptr, DRV_CLOSE, 0, 0);
  }
  printf("%u frames: %d decoded by UserProcLib, %d by DriverProc\n", count, decodedProc, decodedDriver);
  // The intact share of the coded frames decodes.
  EXPECT_GT(decodedProc, int(count / 50));
  // About one frame in sixteen leaves Frame undamaged (1/3 coded, 1/4 of those unchanged, 3/4 of
  // those not cut), some 375 of 6000. The limit of 120 leaves room for those given a different
  // output size.
  EXPECT_GT(decodedDriver, int(count / 50));
}

// ---- Skin descriptions -----------------------------------------------------------------------

std::string Describe(const ts::SkinTable& t) {
  // Turns a table into text with one line per entry, so that two tables can be compared in one
  // step and a mismatch shows which entry differs.
  std::string s;
  char sz[160];
  for (int k = 0; k < ts::SKIN_SIZES; ++k) {
    snprintf(sz, sizeof(sz), "%s|%ld,%ld|%ld,%ld\n", t.strMainSkin[k].c_str(), t.szExpand[k].cx, t.szExpand[k].cy,
             t.szUnExpand[k].cx, t.szUnExpand[k].cy);
    s += sz;
  }
  s += t.strMenuNormal + "|" + t.strMenuAdvSearch + "|" + std::to_string(t.nUseAdvSearch) + "\n";
  auto entry = [&](const ts::SkinEntry& e) {
    // Only the members printed here are compared. A new member of an entry needs a place in this
    // line, or the two readers could disagree about it unnoticed.
    snprintf(sz, sizeof(sz), "%s %d %ld,%ld %ld,%ld %ld,%ld %s %s %s %lx %s\n", e.pszName, e.bUsable, e.ptPos[0].x,
             e.ptPos[0].y, e.ptPos[2].x, e.szSize[1].cx, e.szState.cx, e.szState.cy, e.strBitmap.c_str(),
             e.strText.c_str(), e.strToolTip.c_str(), static_cast<unsigned long>(e.crText), e.lfFont.lfFaceName);
    s += sz;
  };
  for (const auto& e : t.buttons) entry(e);
  entry(t.textButton);
  for (const auto& e : t.areas) entry(e);
  for (const auto& e : t.pictures) entry(e);
  for (const auto& e : t.labels) entry(e);
  return s;
}

class SkinFuzz : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string root = tstest::FreshDir("fuzz_skin");
    tsgen::GenOptions opt;
    opt.root = root;
    std::string err;
    ASSERT_TRUE(tsgen::GenIniFiles(opt, &err)) << err;
    m_folder = root + "Metal_Style\\QuickSearch_CommRes\\";
    m_file = m_folder + "QS_skin_Metal_Style.ini";
    m_text = vfix::FileText(m_file);
    // With an empty text the mutation loop below would do nothing and still succeed.
    ASSERT_FALSE(m_text.empty());
  }
  std::string m_folder, m_file, m_text;
};

TEST_F(SkinFuzz, TextInMemoryReadsLikeTheFile) {
  ts::SkinTable fromFile, fromText;
  ts::LoadSkinFile(fromFile, m_file, m_folder);
  ts::LoadSkinText(fromText, m_text, m_folder);
  EXPECT_EQ(Describe(fromFile), Describe(fromText));
  // Shows that the text was really understood. Two readers that both found nothing would also give
  // equal descriptions.
  EXPECT_TRUE(fromText.Entry("Button_Play").bUsable);
  // Case, blanks, quotes and repeated names as the private-profile functions take them.
  const std::string odd =
      "[main_320]\r\n  SKIN = \"a.bmp\"  \r\n[Main_320]\r\nSkin=b.bmp\r\n[Main_640]\r\nskin=c.bmp\r\nSkin=d.bmp\r\n";
  const std::string file = m_folder + "odd.ini";
  ASSERT_TRUE(tstest::WriteTextFile(file, odd));
  ts::SkinTable a, b;
  ts::LoadSkinFile(a, file, m_folder);
  ts::LoadSkinText(b, odd, m_folder);
  EXPECT_EQ(Describe(a), Describe(b));
  // Expects the first of the repeated sections to win, with names matched regardless of case and
  // the blanks and quotes around the value removed.
  EXPECT_EQ(m_folder + "a.bmp", b.strMainSkin[0]);
}

TEST_F(SkinFuzz, MutatedSkinTextsNeverTakeTheReaderDown) {
  fuzz::AviMutator r(Seed());
  const uint32_t count = Count(1500);
  // The draw below uses Next(12), the length of this list. Change both together.
  const char* const values[] = {"", "-2147483648", "99999999999999999999", "a,b,c", ",,,", "1,", "255,255,255,255",
                                "-1,-1", "0,0,0.bmp", "Arial,-100000,1,1,1", "\"", "="};
  const std::string input = m_folder + "input.ini";
  for (uint32_t i = 0; i < count; ++i) {
    std::string t = m_text;
    const uint32_t kind = i % 6, n = 1 + r.Next(6);
    // Up to six edits of the same kind are stacked on one text. Removing lines can empty it, and
    // then there is no character left for at to point to.
    for (uint32_t k = 0; k < n && !t.empty(); ++k) {
      const size_t at = r.Next(uint32_t(t.size()));
      const size_t eol = t.find('\n', at);
      // bol is the start of the line that holds at. If at is itself a newline, bol is one past
      // eol, so the length eol + 1 - bol is 0 and the line edits change nothing.
      const size_t bol = t.rfind('\n', at) == std::string::npos ? 0 : t.rfind('\n', at) + 1;
      switch (kind) {
        case 0:
          t[at] = char(t[at] ^ (1 << r.Next(8)));
          break;
        case 1:  // a line removed
          t.erase(bol, (eol == std::string::npos ? t.size() : eol + 1) - bol);
          break;
        case 2:  // a line repeated
          t.insert(bol, t.substr(bol, (eol == std::string::npos ? t.size() : eol + 1) - bol));
          break;
        case 3: {  // a value replaced
          const size_t eq = t.find('=', bol);
          // The search may run on into a later line, so the = counts only if it comes before the
          // end of this one.
          if (eq != std::string::npos && (eol == std::string::npos || eq < eol))
            t.replace(eq + 1, (eol == std::string::npos ? t.size() : eol) - eq - 1, values[r.Next(12)]);
          break;
        }
        case 4:  // a very long value
          t.insert(at, std::string(200 + r.Next(2000), char('0' + r.Next(10))));
          break;
        case 5:  // brackets, separators and control bytes
          // The literal has ten characters, and Next(11) can also pick index 10, its terminating
          // zero, so a zero byte inside the text is tried too.
          t[at] = "[]=,;\"\r\n\x01\xff"[r.Next(11)];
          break;
      }
    }
    // The reader below works from memory. The file is written first only so that the text is at
    // hand if the reader crashes.
    vfix::WriteBytes(input, t);
    ts::SkinTable table;
    ts::LoadSkinText(table, t, m_folder);
    // Whatever the text, every name keeps its entry.
    ASSERT_STREQ("Button_Play", table.Entry("Button_Play").pszName) << i;
  }
}

}  // namespace
