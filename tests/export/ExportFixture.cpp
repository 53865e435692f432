/*
 * Builds a small known recorder folder on disk and reads back what an export wrote there. SetUp
 * writes a day database and two recordings, and Request describes them to the export, with IndexOf
 * listing the recordings. The writer, the index and the tests all take frame times from
 * FrameTimeOf, so they agree on which frame belongs to which moment. ClipFrame and CompareToQuad
 * then tell from the pixels which source picture a clip frame shows. SetUp must have run before
 * Request, which copies its paths and recordings.
 */
#include "tests/export/ExportFixture.h"

#include <vfw.h>

#include "core/TimeOps.h"
#include "tests/support/TestSupport.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/AviWriter.h"

namespace exptest {

const SYSTEMTIME kDay = ts::MakeTime(2024, 6, 2);

SYSTEMTIME FrameTimeOf(const Rec& r, int k) {
  SYSTEMTIME t = r.begin;
  // At 5 frames a second a frame lasts 200 ms, so frame 49 comes 9.8 s after the start.
  ts::AddMilliseconds(t, 200LL * k);
  return t;
}

bool WriteRec(const Rec& r) {
  tsgen::AviWriter w;
  tsgen::AviVideoDesc d;
  d.width = 64;
  d.height = 48;
  d.rate = 5;
  const int vs = w.AddVideoStream(d);
  // The local name ts does not get in the way of ts::TimeKey below: before :: the lookup ignores
  // variables.
  const int ts = w.AddTextStream(5, 1);
  for (int k = 0; k < r.frames; ++k) {
    const std::vector<BYTE> pic = vfix::QuadPicture(64, 48, r.first + k);
    w.AddPicture(vs, pic.data());
    const SYSTEMTIME t = FrameTimeOf(r, k);
    // Only frame 0 carries the date, and its text has no milliseconds, so a recording has to begin
    // on a whole second. Later frames give time and milliseconds.
    w.AddText(ts, k == 0 ? tsgen::FullFrameText(1, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond)
                         : tsgen::ShortFrameText(1, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds));
  }
  // The end is the time of the last frame, as in IndexOf, so a recording needs at least one frame.
  w.SetTimeChunk(ts::TimeKey(r.begin), ts::TimeKey(FrameTimeOf(r, r.frames - 1)));
  return w.Write(r.path);
}

RecordingIndex IndexOf(const std::vector<Rec>& recs) {
  // The arrays run in parallel: entry i of each describes recording i.
  RecordingIndex ix;
  for (const Rec& r : recs) {
    ix.aLabel.push_back(r.path);
    ix.aState.push_back(1);
    ix.aBegin.push_back(ts::TimeKey(r.begin));
    ix.aEnd.push_back(ts::TimeKey(FrameTimeOf(r, r.frames - 1)));
    ix.aValue.push_back(1);
    ix.aPath.push_back(r.path);
  }
  return ix;
}

std::string ReadAll(const std::string& path) { return vfix::FileText(path); }

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> out;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((WithSlash(folder) + "*").c_str(), &fd);
  // A missing folder gives the same empty list as an empty one.
  if (h == INVALID_HANDLE_VALUE) return out;
  do {
    const std::string n = fd.cFileName;
    if (n != "." && n != "..") out.push_back(n);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  // Sorted, so tests can compare with a fixed list whatever order the file system returns.
  std::sort(out.begin(), out.end());
  return out;
}

bool ClipFrame(const std::string& clip, int n, CImageCodec& codec, BgrPicture* pOut) {
  PAVIFILE f = nullptr;
  if (AVIFileOpenA(&f, clip.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK) return false;
  PAVISTREAM s = nullptr;
  // From here each step runs only if the last succeeded, and both handles are released on one
  // path. s stays null when there is no video stream.
  bool ok = AVIFileGetStream(f, &s, streamtypeVIDEO, 0) == AVIERR_OK;
  std::vector<BYTE> buf(1 << 20);
  LONG bytes = 0;
  ok = ok && AVIStreamRead(s, n, 1, buf.data(), LONG(buf.size()), &bytes, nullptr) == AVIERR_OK && bytes > 0;
  ok = ok && codec.Decode(buf.data(), size_t(bytes), pOut);
  if (s) AVIStreamRelease(s);
  AVIFileRelease(f);
  return ok;
}

void CompareToQuad(const BgrPicture& pic, int k, double* pMean, int* pMax) {
  const std::vector<BYTE> q = vfix::QuadPicture(64, 48, k);  // bottom-up
  long long sum = 0;
  int mx = 0;
  for (int y = 0; y < pic.nHeight; ++y)
    for (int x = 0; x < pic.nWidth * 3; ++x) {
      // The reference is stored bottom-up, so row 0 is compared with its row 47. pic must be 64 x
      // 48; callers check that first.
      const int d = abs(int(pic.Row(y)[x]) - int(q[size_t(pic.nHeight - 1 - y) * 64 * 3 + x]));
      sum += d;
      if (d > mx) mx = d;
    }
  *pMean = double(sum) / (double(pic.nWidth) * pic.nHeight * 3);
  *pMax = mx;
}

void ExportJobTest::SetUp() {
  m_root = tstest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  m_out = m_root + "out\\";
  CreateDirectoryA((m_root + "DataBase").c_str(), nullptr);
  CreateDirectoryA((m_root + "Rec").c_str(), nullptr);
  m_db = m_root + "DataBase\\pos20240602.mdb";
  // A transaction 10:00:10 to 10:00:16 with awkward texts, lines outside it, and the
  // repeated hour on time line 1.
  m_lines = {
      {1, 9, 59, 50, 0, 3, "before"},
      {1, 10, 0, 10, 250, 0, "START"},
      {1, 10, 0, 11, 0, 3, "Milk, \"2%\"\t1.20"},
      {1, 10, 0, 14, 500, 2, "VOID bread"},
      {1, 10, 0, 16, 0, 1, "STOP"},
      {1, 10, 0, 40, 0, 3, "after"},
      {1, 2, 30, 0, 0, 0, "START tl0", 0, 0},
      {1, 2, 30, 0, 0, 0, "START tl1", 0, 1},
      {1, 2, 30, 5, 0, 3, "item tl1", 0, 1},
      {1, 2, 30, 6, 0, 3, "item tl0", 0, 0},
      {1, 2, 30, 9, 0, 1, "STOP tl1", 0, 1},
      {1, 2, 30, 20, 0, 1, "STOP tl0", 0, 0},
  };
  std::string err;
  // The tests address lines by ID, which counts from 1 in list order: 3 is the milk line, 6 is
  // "after", 9 is "item tl1".
  ASSERT_TRUE(advtest::WriteDay(m_db, kDay, m_lines, &err)) << err;
  // a.avi ends at 10:00:09.8 and b.avi starts at 10:00:12, so the milk line at 10:00:11 falls in
  // the gap. Picture numbers 0 to 49 and 100 to 189 keep the two files apart.
  m_recs = {{m_root + "Rec\\a.avi", ts::MakeTime(2024, 6, 2, 10, 0, 0), 50, 0},
            {m_root + "Rec\\b.avi", ts::MakeTime(2024, 6, 2, 10, 0, 12), 90, 100}};
  for (const Rec& r : m_recs) ASSERT_TRUE(WriteRec(r));
}

EvidenceRequest ExportJobTest::Request(int nId) const {
  EvidenceRequest q;
  q.Settings.strFolder = m_out;
  q.strDbRoot = m_root;
  q.wDBMode = 2;
  // Counted from 0: register 0 is the table DATA_REGISTER01.
  q.nRegister = 0;
  q.nCamera = 0;
  q.nTimeline = 0;
  q.Day = kDay;
  q.nRecordId = nId;
  q.strRegisterName = "POS 1";
  q.strCameraName = "Camera 1";
  q.Recordings = IndexOf(m_recs);
  q.strHostFolder = tstest::ExeDir();
  q.ProtectedFolders = {m_root + "DataBase", m_root + "Rec"};
  q.strVersion = "test";
  return q;
}

}  // namespace exptest
