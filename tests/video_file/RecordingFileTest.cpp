/*
 * Tests the reading of recorded AVI files: the time of each frame, the streams held and the
 * behaviour on damaged input. The first tests call the parsing and counting functions directly on
 * literal text. The later ones write a small recording through the fixture's options, open it with
 * CRecordingFile and ask for times by frame number. An open file remembers the last full date it
 * read, so the order of Time calls changes what texts without a date give. Two fake COM classes
 * stand in for the AVI library where exact counts of stream references matter.
 */
#include <windows.h>
#include <vfw.h>

#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/SqliteFile.h"
#include "core/TimeOps.h"
#include "recordings/RecordingFile.h"

using vfix::IsZeroTime;
using vfix::SameTime;

namespace {

// Brackets the whole test run with one AVIFileInit and AVIFileExit pair, since the AVIFile
// functions need the library initialised first. GoogleTest takes ownership of the registered
// object and deletes it.
class AviEnv : public ::testing::Environment {
 public:
  void SetUp() override { AVIFileInit(); }
  void TearDown() override { AVIFileExit(); }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new AviEnv);

// One input text with the form and time it must give. The time fields are compared in rows with
// FRAMETEXT_NONE too, so a refused text must leave an all-zero time.
struct TextCase {
  const char* text;
  bool firstFrame;
  FrameTextForm form;
  int y, mo, d, h, mi, s, ms;
};

// lastFull (the file's date) is 2008-11-02 in every case.
const TextCase kTextCases[] = {
    {"Event#3-12:05:09(2008/11/02)", false, FRAMETEXT_FULL, 2008, 11, 2, 12, 5, 9, 0},
    {"#7-12:05:09.25(", false, FRAMETEXT_SHORT, 2008, 11, 2, 12, 5, 9, 250},
    {"#7-23:59:59.999(", false, FRAMETEXT_SHORT, 2008, 11, 2, 23, 59, 59, 999},
    // Decimal fractions are read exactly (a binary double would give 99 ms here).
    {"#8-12:05:09.100(", false, FRAMETEXT_SHORT, 2008, 11, 2, 12, 5, 9, 100},
    {"#8-12:05:07(", false, FRAMETEXT_SHORT, 2008, 11, 2, 12, 5, 7, 0},
    {"Event#1-08:00:01(2009/01/31)", true, FRAMETEXT_FULL, 2009, 1, 31, 8, 0, 1, 0},
    {"Event#2-08:00:01(2009/01/31)", true, FRAMETEXT_NONE, 0, 0, 0, 0, 0, 0, 0},
    {"#1-08:00:01.5(", true, FRAMETEXT_NONE, 0, 0, 0, 0, 0, 0, 0},
    {"", false, FRAMETEXT_NONE, 0, 0, 0, 0, 0, 0, 0},
    {"garbage 12:00:00", false, FRAMETEXT_NONE, 0, 0, 0, 0, 0, 0, 0},
    // Missing delimiters: the remaining fields read as 0.
    {"Event#4-10:11", false, FRAMETEXT_FULL, 0, 0, 0, 10, 11, 0, 0},
};

TEST(FrameTimeText, FormsAndEdgeCases) {
  const SYSTEMTIME lastFull = ts::MakeTime(2008, 11, 2);
  for (const TextCase& c : kTextCases) {
    SCOPED_TRACE(c.text);
    // Left uninitialised on purpose of the check below: the parser has to write each field itself,
    // whatever form it returns.
    SYSTEMTIME t;
    EXPECT_EQ(c.form, ParseFrameTimeText(c.text, lastFull, c.firstFrame, &t));
    EXPECT_TRUE(SameTime(t, c.y, c.mo, c.d, c.h, c.mi, c.s, c.ms))
        << t.wYear << "-" << t.wMonth << "-" << t.wDay << " " << t.wHour << ":" << t.wMinute << ":" << t.wSecond
        << "." << t.wMilliseconds;
  }
}

// The chunk holds two text values, the start at offset 0 and the end at offset 18, each being 17
// digits (yyyymmddhhmmssmmm) and a NUL. The two are judged separately, so a bad one doesn't spoil
// the other.
TEST(TimeChunk, EachValueNeedsExactly17Digits) {
  struct Case {
    const char* start;
    const char* end;
    bool bStart, bEnd;
  } cases[] = {
      {"20081102120500123", "20081102130000000", true, true},
      {"2008110212050012", "20081102130000000", false, true},    // 16 digits
      {"20081102120500123", "200811021300000001", true, false},  // 18 characters run into the NUL byte
      {"", "", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    // The zero fill supplies the NUL after each value, as the copies below leave it out.
    char buf[kTimeChunkSize] = {};
    memcpy(buf, c.start, strlen(c.start));
    // The copy is capped at the 18 bytes of the slot. An 18-character end value therefore
    // overwrites the place of its NUL, which is the case that must be refused.
    memcpy(buf + 18, c.end, strlen(c.end) < 18 ? strlen(c.end) : 18);
    TimeChunkTimes t = ParseTimeChunk(buf);
    EXPECT_EQ(c.bStart, t.bStart);
    EXPECT_EQ(c.bEnd, t.bEnd);
    if (t.bStart) {
      EXPECT_TRUE(SameTime(t.start, 2008, 11, 2, 12, 5, 0, 123));
    }
    if (t.bEnd) {
      EXPECT_TRUE(SameTime(t.end, 2008, 11, 2, 13, 0, 0, 0));
    }
  }
}

// The result is the highest suffix, not the number of files: 01 and 04 give 4. Letter case in the
// extension is ignored, .dat files don't count, and a suffix that isn't two digits is skipped.
TEST(TimeLines, LargestTwoDigitSuffix) {
  EXPECT_EQ(4, TimeLineCountFromNames({"Cam3.dst01", "Cam3.dst04", "Cam3.dat02"}));
  EXPECT_EQ(7, TimeLineCountFromNames({"Cam3.DST07"}));
  EXPECT_EQ(0, TimeLineCountFromNames({"Cam3.dst", "Cam3.dstx", "dst1"}));
  EXPECT_EQ(0, TimeLineCountFromNames({}));
}

TEST(TimeLines, CountsFilesInHostFolder) {
  // File names are appended to this path directly, so it has to end with a separator, as the
  // "missing\\" path below does.
  const std::string dir = tstest::FreshDir("video_file_timelines");
  for (const char* n : {"Cam3.dst01", "Cam3.dst04", "Cam3.dat02", "Cam4.dst09", "Backup3.dst06", "Cam3.dstold"})
    ASSERT_TRUE(tstest::WriteTextFile(dir + n, "x"));
  EXPECT_EQ(4, CountTimeLines(dir, 3, 1));
  EXPECT_EQ(9, CountTimeLines(dir, 4, 1));
  EXPECT_EQ(6, CountTimeLines(dir, 3, 4));  // local database mode: "Backup" files
  EXPECT_EQ(0, CountTimeLines(dir, 2, 1));
  // A folder that doesn't exist counts as having no time lines rather than as an error.
  EXPECT_EQ(0, CountTimeLines(dir + "missing\\", 3, 1));
}

TEST(CodecRegistry, WriteTestLeavesNoValueBehind) {
  // The test prefix lets us write HKLM, so the installed codecs are used.
  EXPECT_FALSE(MustLoadCodecLibraries());
  HKEY h = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32",
                                         0, KEY_READ, &h));
  // With null buffers the query only asks whether the value exists, so any result but success
  // means the trial value was removed again.
  EXPECT_NE(ERROR_SUCCESS, RegQueryValueExA(h, "Test", nullptr, nullptr, nullptr, nullptr));
  RegCloseKey(h);
}

// ---- Files written by the writer, read through Video for Windows ------------------

class RecordingFileTest : public ::testing::Test {
 protected:
  // The folder is named after the running test, so tests of this fixture don't find each other's
  // files.
  void SetUp() override { m_dir = tstest::FreshDir(std::string("video_file_") +
                                                   ::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  // Returns the path even when writing fails, because EXPECT_TRUE records the failure and goes on.
  // A second call with the same name replaces the first file.
  std::string Write(const vfix::RecOptions& o, const char* name = "rec.avi") {
    std::string p = m_dir + name;
    EXPECT_TRUE(vfix::WriteRecording(p, o));
    return p;
  }
  std::string m_dir;
};

TEST_F(RecordingFileTest, FrameTimesFromChunkFullAndShortTexts) {
  vfix::RecOptions o;
  o.frames = 4;
  o.texts = {"Event#1-12:05:00(2008/11/02)", "#2-12:05:00.5(", "Event#3-23:10:04(2009/12/24)", "#4-23:10:04.25("};
  CRecordingFile f;
  ASSERT_TRUE(f.Open(Write(o).c_str()));
  EXPECT_EQ(2, f.StreamCount());
  EXPECT_EQ(4, f.TextLength());
  // Frame 0 comes from the chunk whatever its text says; short texts take the file's date
  // until a full text gives another one.
  EXPECT_TRUE(SameTime(f.Time(0), 2008, 11, 2, 12, 5, 0, 123));
  // The order of these calls matters. Frame 2 has a full text and moves the remembered date to
  // 2009-12-24; frame 3 says only 23:10:04.25 and takes that date, giving 250 ms. Read before
  // frame 2, it would be dated 2008-11-02.
  EXPECT_TRUE(SameTime(f.Time(1), 2008, 11, 2, 12, 5, 0, 500));
  EXPECT_TRUE(SameTime(f.Time(2), 2009, 12, 24, 23, 10, 4, 0));
  EXPECT_TRUE(SameTime(f.Time(3), 2009, 12, 24, 23, 10, 4, 250));
  // Four frames have the numbers 0 to 3, so 4 and -1 try both ends of the range.
  EXPECT_TRUE(IsZeroTime(f.Time(4)));
  EXPECT_TRUE(IsZeroTime(f.Time(-1)));
  f.Close();
  EXPECT_FALSE(f.IsOpen());
  EXPECT_TRUE(IsZeroTime(f.Time(1)));
  // A short text read first takes the file's start date.
  CRecordingFile g;
  ASSERT_TRUE(g.Open((m_dir + "rec.avi").c_str()));
  EXPECT_TRUE(SameTime(g.Time(1), 2008, 11, 2, 12, 5, 0, 500));
}

TEST_F(RecordingFileTest, FirstFrameWithoutUsableChunk) {
  // In short16.avi the start has 16 digits, so with its NUL the end value begins at byte 17
  // instead of 18: 16 + 1 + 17 + 1 = 35 bytes. The length is passed explicitly because of the NUL
  // inside. The literal is split after the first \0, since "\02" would be read as one octal
  // escape.
  struct Case {
    const char* name;
    bool chunk;
    std::string chunkBytes;  // empty: none
    const char* text0;
    bool expectTime;
  } cases[] = {
      {"nochunk_event1.avi", false, "", "Event#1-07:30:15(2010/03/04)", true},
      {"nochunk_event2.avi", false, "", "Event#2-07:30:15(2010/03/04)", false},
      {"short16.avi", true, std::string("2008110212050012\0" "20081102120502000\0", 35), "Event#1-07:30:15(2010/03/04)",
       true},
      {"shortchunk.avi", true, std::string("20081102", 8), "Event#1-07:30:15(2010/03/04)", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vfix::RecOptions o;
    // Keeps MakeRecording from adding its own valid chunk, so that the raw bytes set below are the
    // only ones in the file.
    o.timeChunk = false;
    o.texts = {c.text0, "#2-07:30:15.040("};
    o.frames = 2;
    tsgen::AviWriter w = vfix::MakeRecording(o);
    if (c.chunk) w.SetTimeChunkBytes(c.chunkBytes.data(), c.chunkBytes.size());
    const std::string p = m_dir + c.name;
    ASSERT_TRUE(w.Write(p));
    CRecordingFile f;
    ASSERT_TRUE(f.Open(p.c_str()));
    if (c.expectTime) {
      // The date in this text is the only usable one in the file, and the short text of frame 1
      // takes it over.
      EXPECT_TRUE(SameTime(f.Time(0), 2010, 3, 4, 7, 30, 15, 0));
      EXPECT_TRUE(SameTime(f.Time(1), 2010, 3, 4, 7, 30, 15, 40));
    } else {
      EXPECT_TRUE(IsZeroTime(f.Time(0)));
      EXPECT_TRUE(SameTime(f.Time(1), 0, 0, 0, 7, 30, 15, 40));  // no date known yet
    }
  }
}

TEST_F(RecordingFileTest, BadTextSamplesGiveEmptyTime) {
  vfix::RecOptions o;
  o.frames = 3;
  o.texts = {"Event#1-12:05:00(2008/11/02)", "", "\x01\x02garbage"};
  tsgen::AviWriter w = vfix::MakeRecording(o);
  const std::string big(600, '#');  // larger than the 256-byte text buffer
  // Stream 1 is the text stream, added after the video. This makes a fourth text without a
  // picture, read below as Time(3).
  w.AddText(1, big);
  const std::string p = m_dir + "bad.avi";
  ASSERT_TRUE(w.Write(p));
  CRecordingFile f;
  ASSERT_TRUE(f.Open(p.c_str()));
  EXPECT_TRUE(IsZeroTime(f.Time(1)));
  EXPECT_TRUE(IsZeroTime(f.Time(2)));
  EXPECT_TRUE(IsZeroTime(f.Time(3)));
}

TEST_F(RecordingFileTest, NoTextStream) {
  vfix::RecOptions o;
  o.textStream = false;
  CRecordingFile f;
  ASSERT_TRUE(f.Open(Write(o).c_str()));
  EXPECT_EQ(1, f.StreamCount());
  EXPECT_EQ(0, f.TextLength());
  EXPECT_TRUE(SameTime(f.Time(0), 2008, 11, 2, 12, 5, 0, 123));
  // Without texts only frame 0 has a time, because the chunk describes the start of the file and
  // nothing after it.
  EXPECT_TRUE(IsZeroTime(f.Time(1)));
}

// A file object that offers any number of streams and counts their releases.
class FakeStream : public IAVIStream {
 public:
  // pReleased points to a counter in the file object, which must outlive its streams.
  explicit FakeStream(int* pReleased) : m_pReleased(pReleased) {}
  virtual ~FakeStream() = default;
  STDMETHODIMP QueryInterface(REFIID, LPVOID* p) override { *p = nullptr; return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return ++m_ref; }
  STDMETHODIMP_(ULONG) Release() override {
    // The counter is raised before the object deletes itself, and a literal 0 is returned because
    // m_ref no longer exists after the delete.
    if (--m_ref == 0) {
      ++*m_pReleased;
      delete this;
      return 0;
    }
    return m_ref;
  }
  STDMETHODIMP Create(LPARAM, LPARAM) override { return E_NOTIMPL; }
  STDMETHODIMP Info(AVISTREAMINFOW* psi, LONG n) override {
    memset(psi, 0, n);
    psi->fccType = streamtypeTEXT;
    return S_OK;
  }
  STDMETHODIMP_(LONG) FindSample(LONG, LONG) override { return -1; }
  STDMETHODIMP ReadFormat(LONG, LPVOID, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP SetFormat(LONG, LPVOID, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP Read(LONG, LONG, LPVOID, LONG, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Write(LONG, LONG, LPVOID, LONG, DWORD, LONG*, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP Delete(LONG, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP ReadData(DWORD, LPVOID, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP WriteData(DWORD, LPVOID, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP SetInfo(AVISTREAMINFOW*, LONG) override { return E_NOTIMPL; }

 private:
  // Starts at 1: that reference belongs to whoever receives the stream, so a single release
  // destroys it.
  ULONG m_ref = 1;
  int* m_pReleased;
};

// Lives on the test's stack, so AddRef and Release return fixed numbers and never delete it. Only
// GetStream does real work.
class FakeFile : public IAVIFile {
 public:
  explicit FakeFile(int nStreams) : m_nStreams(nStreams) {}
  STDMETHODIMP QueryInterface(REFIID, LPVOID* p) override { *p = nullptr; return E_NOINTERFACE; }
  STDMETHODIMP_(ULONG) AddRef() override { return 2; }
  STDMETHODIMP_(ULONG) Release() override { return 1; }
  STDMETHODIMP Info(AVIFILEINFOW*, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP GetStream(PAVISTREAM* pp, DWORD, LONG i) override {
    *pp = nullptr;
    // This error is how a caller that counts upwards learns that there are no more streams.
    if (i < 0 || i >= m_nStreams) return AVIERR_NODATA;
    ++m_nHandedOut;
    *pp = new FakeStream(&m_nReleased);
    return S_OK;
  }
  STDMETHODIMP CreateStream(PAVISTREAM*, AVISTREAMINFOW*) override { return E_NOTIMPL; }
  STDMETHODIMP WriteData(DWORD, LPVOID, LONG) override { return E_NOTIMPL; }
  STDMETHODIMP ReadData(DWORD, LPVOID, LONG*) override { return E_NOTIMPL; }
  STDMETHODIMP EndRecord() override { return E_NOTIMPL; }
  STDMETHODIMP DeleteStream(DWORD, LONG) override { return E_NOTIMPL; }
  int m_nStreams, m_nHandedOut = 0, m_nReleased = 0;
};

// With 12 streams, 11 are handed out, the eleventh is released at once and 10 are held. With
// exactly 10, the request for another fails, so there is nothing to release.
TEST(RecordingStreams, AtMostTenHeldAndTheEleventhReleased) {
  for (int n : {3, 10, 12}) {
    SCOPED_TRACE(n);
    FakeFile f(n);
    PAVISTREAM streams[kMaxRecordingStreams] = {};
    const int held = TakeRecordingStreams(&f, streams);
    EXPECT_EQ(n < 10 ? n : 10, held);
    EXPECT_EQ(n > 10 ? 11 : n, f.m_nHandedOut);  // nothing asked beyond the eleventh
    EXPECT_EQ(n > 10 ? 1 : 0, f.m_nReleased);
    // The held streams belong to the caller. After these releases the two counters must agree, or
    // a reference has leaked.
    for (int i = 0; i < held; ++i) AVIStreamRelease(streams[i]);
    EXPECT_EQ(f.m_nHandedOut, f.m_nReleased);
  }
}

TEST_F(RecordingFileTest, ManyStreamsOpenOrFailCleanly) {
  // Wine's reader holds at most 8 streams and refuses larger files; either way
  // the reader must not hold more than 10 or fail badly.
  for (int extra : {6, 10}) {
    SCOPED_TRACE(extra);
    vfix::RecOptions o;
    o.extraTextStreams = extra;
    const std::string p = Write(o, extra == 6 ? "s8.avi" : "s12.avi");
    CRecordingFile f;
    if (f.Open(p.c_str())) {
      EXPECT_LE(f.StreamCount(), 10);
      // Frame 2 has no chunk time to fall back on, so this shows that the right text stream is
      // still found among many.
      EXPECT_TRUE(SameTime(f.Time(2), 2008, 11, 2, 12, 5, 2, 0));
    } else {
      EXPECT_FALSE(f.IsOpen());
    }
    if (extra == 6) {
      EXPECT_TRUE(f.IsOpen()) << "8 streams open";
    }
  }
}

TEST_F(RecordingFileTest, MissingTruncatedAndGarbageFiles) {
  // One object is used for all the attempts, so a failed Open must leave it closed and ready for
  // the next.
  CRecordingFile f;
  EXPECT_FALSE(f.Open((m_dir + "none.avi").c_str()));
  EXPECT_FALSE(f.IsOpen());
  EXPECT_FALSE(f.Open(nullptr));

  ASSERT_TRUE(vfix::WriteBytes(m_dir + "garbage.avi", std::string(4000, 'x')));
  EXPECT_FALSE(f.Open((m_dir + "garbage.avi").c_str()));
  EXPECT_FALSE(f.IsOpen());

  vfix::RecOptions o;
  o.frames = 20;
  const std::string full = vfix::FileText(Write(o));
  // The cuts leave only the 12-byte RIFF header, then a little more, then half the file, and last
  // a file that lacks its final 30 bytes.
  for (size_t cut : {size_t(12), size_t(200), full.size() / 2, full.size() - 30}) {
    SCOPED_TRACE(cut);
    const std::string p = m_dir + "cut.avi";
    ASSERT_TRUE(vfix::WriteBytes(p, full.substr(0, cut)));
    if (f.Open(p.c_str())) {
      // Whatever the reader salvages, times are either read or empty.
      for (int k = 0; k < 22; ++k) {
        SYSTEMTIME t = f.Time(k);
        EXPECT_TRUE(IsZeroTime(t) || t.wYear == 2008);
      }
    }
    // Also reached when Open failed, so closing a file that isn't open must do no harm. Closing
    // lets the next round rewrite cut.avi.
    f.Close();
  }
}

TEST_F(RecordingFileTest, WriterOutputReadByFfprobe) {
  // ffprobe on the Unix side, reached through Wine's Z: drive.
  if (GetFileAttributesA("Z:\\usr\\bin\\ffprobe") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "no ffprobe";
  vfix::RecOptions o;
  o.frames = 5;
  o.width = 32;
  o.height = 16;
  const std::string p = Write(o);
  // Run ffprobe through the Unix shell; its report goes to a file beside the recording.
  const std::string out = p + ".txt";
  const std::string unixPath = tsgen::DriverPath(p);
  if (!tsgen::StartUnixShell("/usr/bin/ffprobe -v error -count_frames -show_entries "
                             "stream=codec_type,width,height,nb_read_frames -of compact '" +
                             unixPath + "' > '" + unixPath + ".txt' 2>&1"))
    GTEST_SKIP() << "cannot start a Unix program";
  // Wait for its report.
  std::string report;
  // Waits at most 300 times 100 ms, or 30 seconds. ffprobe lists the text stream as "subtitle"
  // after the video stream, so the video line is there once that word appears. "rror" matches both
  // "Error" and "error" and ends the wait early.
  for (int i = 0; i < 300 && report.find("subtitle") == std::string::npos && report.find("rror") == std::string::npos;
       ++i) {
    Sleep(100);
    report = vfix::FileText(out);
  }
  EXPECT_NE(std::string::npos, report.find("codec_type=video|width=32|height=16|nb_read_frames=5")) << report;
  EXPECT_EQ(std::string::npos, report.find("rror")) << report;
}

}  // namespace

namespace {

// Carries the path to the thread and the results back. The defaults mean "not opened" and an empty
// time.
struct ThreadOpen {
  std::string path;
  bool opened = false;
  SYSTEMTIME t{};
};

// The reader is created, used and destroyed on this thread, so no AVI interface crosses to another
// one.
DWORD WINAPI OpenOnThread(void* p) {
  ThreadOpen* o = static_cast<ThreadOpen*>(p);
  CRecordingFile f;
  o->opened = f.Open(o->path.c_str());
  o->t = f.Time(2);
  return 0;
}

TEST_F(RecordingFileTest, OpensOnAWorkerThread) {
  // The index loader reads recordings on its own thread.
  ThreadOpen o;
  o.path = Write(vfix::RecOptions());
  HANDLE h = CreateThread(nullptr, 0, OpenOnThread, &o, 0, nullptr);
  ASSERT_NE(nullptr, h);
  // The thread writes to o on this stack without a lock, so the results are read only after it has
  // ended.
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 10000));
  CloseHandle(h);
  EXPECT_TRUE(o.opened);
  EXPECT_TRUE(SameTime(o.t, 2008, 11, 2, 12, 5, 2, 0));
}

}  // namespace
