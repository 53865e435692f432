// Evidence exports over a day file and two recordings: the files written, the receipt
// against the database, the clip against the source frames, the manifest's hashes, and
// the failures.
#include <stdio.h>

#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "advsearch/CsvExport.h"
#include "export/ExportFile.h"
#include "export/ExportText.h"
#include "core/TimeOps.h"
#include "tests/export/ExportFixture.h"
#include "tests/support/TestSupport.h"
#include "tests/video_file/RecordingFixture.h"
#include "recordings/RecordingFile.h"

namespace exptest {
namespace {

// Named after the first record of the span, START at 10:00:10.250, with the milliseconds dropped,
// then register and camera.
const char kFolder[] = "20240602_100010_POS01_CAM01";

// The receipt's record lines, as the sqlite3 tool reads the IDs from the file.
std::string ReceiptFromSqlite(const std::string& db, int first, int last) {
  // Rebuilds the expected lines from the database by a separate route, so the export's own reading
  // is not checked against itself. Lines are split at LF, which works because no text in the
  // fixture holds a line break.
  std::string out;
  EXPECT_TRUE(advtest::RunSqlite(db,
                                 "SELECT TIME, TIME_MS, CONTENT FROM DATA_REGISTER01 WHERE ID BETWEEN " +
                                     std::to_string(first) + " AND " + std::to_string(last) + " ORDER BY TIME, ID;\n",
                                 &out));
  std::string r;
  size_t at = 0;
  while (at < out.size()) {
    size_t nl = out.find('\n', at);
    if (nl == std::string::npos) nl = out.size();
    const std::string line = out.substr(at, nl - at);
    at = nl + 1;
    // Only the first two bars separate columns; a bar in the content would stay part of it.
    const size_t a = line.find('|'), b = line.find('|', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    char ms[8];
    // 250 gives .250 and 0 gives .000, so the START line becomes 2024-06-02 10:00:10.250, a tab,
    // START and CRLF.
    snprintf(ms, sizeof ms, ".%03d", atoi(line.substr(a + 1, b - a - 1).c_str()));
    std::string content = line.substr(b + 1);
    // The receipt uses a tab between time and content, so a tab within the content, as in the milk
    // line, must appear as a space.
    for (char& c : content)
      if (c == '\t') c = ' ';
    r += line.substr(0, a) + ms + "\t" + content + "\r\n";
  }
  return r;
}

std::string RecordLines(const std::string& receipt) {
  // The first blank line ends the receipt's header. Without one the result is empty and cannot
  // match an expected list of records.
  const size_t at = receipt.find("\r\n\r\n");
  return at == std::string::npos ? std::string() : receipt.substr(at + 4);
}

TEST_F(ExportJobTest, ATransactionGivesReceiptClipStillAndAManifestThatHashesThem) {
  CountingProgress progress;
  // ID 3 lies inside the transaction of IDs 2 to 5. Selecting any one of its lines is meant to
  // export the whole of it.
  const ExportOutcome o = RunEvidenceExport(Request(3), &progress);
  ASSERT_TRUE(o.bOk) << o.strError;
  EXPECT_EQ(m_out + kFolder, o.strPath);
  EXPECT_EQ(std::vector<std::string>({kFolder}), FolderEntries(m_out));  // nothing half-written beside it
  const std::string dir = o.strPath + "\\";
  EXPECT_EQ(std::vector<std::string>({"clip.avi", "manifest.json", "manifest.sha256", "receipt.txt", "still.png"}),
            FolderEntries(dir));
  EXPECT_EQ(100, progress.Last());

  const std::string receipt = ReadAll(dir + "receipt.txt");
  // First and Last are the times of START and STOP, not of the selected line.
  EXPECT_EQ(0u, receipt.find("\xEF\xBB\xBFRegister: POS 1\r\nCamera: Camera 1\r\nFirst: 2024-06-02 10:00:10.250\r\n"
                             "Last: 2024-06-02 10:00:16.000\r\n\r\n"));
  // The lines "before" (ID 1) and "after" (ID 6) must stay out although they are on the same
  // register.
  EXPECT_EQ(ReceiptFromSqlite(m_db, 2, 5), RecordLines(receipt));

  // Every file's size and hash as the manifest gives them, and the manifest's own.
  const std::string json = ReadAll(dir + "manifest.json");
  for (const char* f : {"receipt.txt", "clip.avi", "still.png"}) {
    const std::string bytes = ReadAll(dir + f);
    // The entry is matched as exact text, so a change in the manifest's spacing or key order fails
    // here too.
    const std::string entry = std::string("{\"name\": \"") + f + "\", \"size\": " + std::to_string(bytes.size()) +
                              ", \"sha256\": \"" + Sha256Hex(bytes) + "\"}";
    EXPECT_NE(std::string::npos, json.find(entry)) << entry;
  }
  // Hash, two spaces, name and LF is the form that sha256sum can check.
  EXPECT_EQ(Sha256Hex(json) + "  manifest.json\n", ReadAll(dir + "manifest.sha256"));
  EXPECT_NE(std::string::npos, json.find("\"kind\": \"transaction\""));
  EXPECT_NE(std::string::npos, json.find("pos20240602.mdb\", \"table\": \"DATA_REGISTER01\", \"firstId\": 2, \"lastId\": 5"));
  // The clip starts 5 s before START, at 10:00:05.250. Frame 26 is at 5.2 s and too early, frame
  // 27 at 5.4 s is the first inside, and 49 is the last frame of the file.
  EXPECT_NE(std::string::npos, json.find("a.avi\", \"firstFrame\": 27, \"lastFrame\": 49"));
  // The clip ends 5 s after STOP, at 10:00:21. That is 9 s into b.avi, exactly frame 45, and the
  // end counts as inside.
  EXPECT_NE(std::string::npos, json.find("b.avi\", \"firstFrame\": 0, \"lastFrame\": 45"));
  // The key appears only when there is no video, to give the reason.
  EXPECT_EQ(std::string::npos, json.find("\"video\":"));
}

TEST_F(ExportJobTest, TheClipHoldsTheSourceFramesWithTheirTimes) {
  const ExportOutcome o = RunEvidenceExport(Request(3), nullptr);
  ASSERT_TRUE(o.bOk) << o.strError;
  const std::string clip = o.strPath + "\\clip.avi";

  // The source frames from 5 s before the first record (10:00:10.250) to 5 s after the last (10:00:16).
  const SYSTEMTIME from = ts::MakeTime(2024, 6, 2, 10, 0, 5, 250), to = ts::MakeTime(2024, 6, 2, 10, 0, 21);
  std::vector<SYSTEMTIME> times;
  std::vector<int> pics;
  for (const Rec& r : m_recs)
    for (int k = 0; k < r.frames; ++k) {
      const SYSTEMTIME t = FrameTimeOf(r, k);
      // Both ends are inclusive, which is what brings in the frame at exactly 10:00:21.
      if (ts::CompareTime(t, from) >= 0 && ts::CompareTime(t, to) <= 0) {
        times.push_back(t);
        pics.push_back(r.first + k);
      }
    }
  // Frames 27 to 49 of a.avi and 0 to 45 of b.avi. The fixed numbers guard the loop above, whose
  // result is the measure for all that follows.
  ASSERT_EQ(23u + 46u, times.size());
  EXPECT_EQ(int(times.size()), o.nFrames);

  // The project's reader opens it (after the structure check) and reads the same times.
  CRecordingFile f;
  ASSERT_TRUE(f.Open(clip.c_str()));
  // One time text per frame, so the number of texts equals the number of frames.
  ASSERT_EQ(int(times.size()), f.TextLength());
  for (size_t i = 0; i < times.size(); ++i)
    EXPECT_EQ(ts::TimeKey(times[i]), ts::TimeKey(f.Time(int(i)))) << i;
  f.Close();

  CImageCodec codec;
  ASSERT_TRUE(codec.Usable());
  // The first frame of the clip, one after the change of file and the last. Index 30 is frame 7 of
  // b.avi, since 23 frames come from a.avi, and so picture 107.
  for (size_t i : {size_t(0), size_t(30), times.size() - 1}) {
    BgrPicture pic;
    ASSERT_TRUE(ClipFrame(clip, int(i), codec, &pic)) << i;
    // The size has to be right before CompareToQuad, which indexes a 64 x 48 reference.
    ASSERT_EQ(64, pic.nWidth);
    ASSERT_EQ(48, pic.nHeight);
    double mean = 0;
    int mx = 0;
    CompareToQuad(pic, pics[i], &mean, &mx);
    EXPECT_LT(mean, 3.0) << i;
    EXPECT_LT(mx, 96) << i;  // JPEG blurs colour edges; no pixel is far off
    // A neighbouring picture differs: the comparison tells frames apart.
    CompareToQuad(pic, pics[i] + 4, &mean, &mx);
    // The limit lies above the 3.0 allowed for a match, so a clip that is four pictures off cannot
    // pass.
    EXPECT_GT(mean, 4.0) << i;
  }

  // The still: the frame shown for the selected line (10:00:11), the last of a.avi (10:00:09.8).
  const std::string png = ReadAll(o.strPath + "\\still.png");
  ASSERT_EQ(0u, png.find("\x89PNG"));
  BgrPicture still;
  ASSERT_TRUE(codec.Decode(png.data(), png.size(), &still));
  double mean = 0;
  int mx = 0;
  CompareToQuad(still, 49, &mean, &mx);
  // PNG is lossless and the source is uncompressed, so the still must match to the byte, unlike
  // the JPEG frames of the clip.
  EXPECT_EQ(0, mx);
}

TEST_F(ExportJobTest, LinesOutsideATransactionTakeTheMargin) {
  EvidenceRequest q = Request(6);  // "after" at 10:00:40
  // 24 s before 10:00:40 is 10:00:16, the exact time of STOP. The edge counts as inside, so IDs 5
  // and 6 are exported and the folder is named after 10:00:16, while "VOID bread" at 10:00:14.5
  // stays out.
  q.Settings.nMarginSec = 24;
  const ExportOutcome o = RunEvidenceExport(q, nullptr);
  ASSERT_TRUE(o.bOk) << o.strError;
  EXPECT_EQ(m_out + "20240602_100016_POS01_CAM01", o.strPath);
  EXPECT_EQ(ReceiptFromSqlite(m_db, 5, 6), RecordLines(ReadAll(o.strPath + "\\receipt.txt")));
  EXPECT_NE(std::string::npos, ReadAll(o.strPath + "\\manifest.json").find("\"kind\": \"margin\""));
}

TEST_F(ExportJobTest, TheTimeLineSelectsTheRepeatedHoursLines) {
  struct {
    int id, timeline;
    const char* lines;
  } cases[] = {
      {9, 1, "START tl1|item tl1|STOP tl1|"},
      {10, 0, "START tl0|item tl0|STOP tl0|"},
  };
  for (const auto& c : cases) {
    EvidenceRequest q = Request(c.id);
    q.nTimeline = c.timeline;
    // An empty index leaves the video out; only the receipt matters here.
    q.Recordings = RecordingIndex();
    const ExportOutcome o = RunEvidenceExport(q, nullptr);
    ASSERT_TRUE(o.bOk) << o.strError;
    const std::string receipt = ReadAll(o.strPath + "\\receipt.txt");
    std::string got;
    for (size_t at = receipt.find("\r\n\r\n") + 4; at < receipt.size();) {
      // Keeps just the content, from behind the tab to the CRLF, and joins the records with bars
      // for comparison.
      const size_t tab = receipt.find('\t', at), nl = receipt.find("\r\n", at);
      got += receipt.substr(tab + 1, nl - tab - 1) + "|";
      at = nl + 2;
    }
    EXPECT_EQ(c.lines, got);
    // The header names the time line only when it is not 0.
    EXPECT_EQ(c.timeline != 0, receipt.find("Time line: 1\r\n") != std::string::npos);
  }
}

TEST_F(ExportJobTest, ASecondExportOfTheSameSpanGetsASuffix) {
  ASSERT_TRUE(RunEvidenceExport(Request(3), nullptr).bOk);
  // ID 2 is the START of the transaction that ID 3 belongs to, so another selected line leads to
  // the same span and the same folder name.
  const ExportOutcome o = RunEvidenceExport(Request(2), nullptr);
  ASSERT_TRUE(o.bOk) << o.strError;
  EXPECT_EQ(m_out + kFolder + "_2", o.strPath);
  EXPECT_EQ(std::vector<std::string>({kFolder, std::string(kFolder) + "_2"}), FolderEntries(m_out));
}

TEST_F(ExportJobTest, WithoutVideoTheReceiptAndManifestAreWritten) {
  EvidenceRequest q = Request(3);
  q.Recordings = RecordingIndex();
  const ExportOutcome o = RunEvidenceExport(q, nullptr);
  ASSERT_TRUE(o.bOk) << o.strError;
  // Neither a clip nor a still may appear, and the export still succeeds; the manifest states why
  // there is no video.
  EXPECT_EQ(std::vector<std::string>({"manifest.json", "manifest.sha256", "receipt.txt"}), FolderEntries(o.strPath));
  EXPECT_NE(std::string::npos,
            ReadAll(o.strPath + "\\manifest.json").find("\"video\": \"no recorded video during the transaction\""));
  EXPECT_EQ(0, o.nFrames);
}

TEST_F(ExportJobTest, MissingAndBrokenRecordingsAreNamedAndTheRestIsUsed) {
  // a.avi damaged (a cut RIFF header and noise), and a third file listed but never written.
  ASSERT_TRUE(vfix::WriteBytes(m_recs[0].path, std::string("RIFF\x10\0\0\0AVI LIST", 16) + std::string(3000, '\x5a')));
  EvidenceRequest q = Request(3);
  // The index arrays run in parallel, so the extra recording needs an entry in each of them.
  q.Recordings.aPath.push_back(m_root + "Rec\\never.avi");
  q.Recordings.aLabel.push_back("never");
  q.Recordings.aState.push_back(1);
  // Date, time and milliseconds in one string: 10:00:15.000 to 10:00:20.000. The span overlaps the
  // clip, so the export has to look for the file instead of passing over it.
  q.Recordings.aBegin.push_back("20240602100015000");
  q.Recordings.aEnd.push_back("20240602100020000");
  q.Recordings.aValue.push_back(0);
  const ExportOutcome o = RunEvidenceExport(q, nullptr);
  ASSERT_TRUE(o.bOk) << o.strError;
  EXPECT_EQ(46, o.nFrames);  // b.avi's only
  // Unusable recordings do not fail the export; they are reported in strNote, each by its path.
  EXPECT_NE(std::string::npos, o.strNote.find("recording refused (damaged or unreadable): " + m_recs[0].path));
  EXPECT_NE(std::string::npos, o.strNote.find("recording missing: " + m_root + "Rec\\never.avi"));
  // Nothing was written to the recordings' folder.
  EXPECT_EQ(std::vector<std::string>({"a.avi", "b.avi"}), FolderEntries(m_root + "Rec"));
}

TEST_F(ExportJobTest, BadDestinationsAndInputsFailInPlainWords) {
  // A plain file, used below both as the destination itself and as a parent folder.
  ASSERT_TRUE(tstest::WriteTextFile(m_root + "afile", "x"));
  struct {
    const char* name;
    std::string folder;
    int id;
    const char* says;
  } cases[] = {
      {"a file in the folder's place", m_root + "afile", 3, "This is a file, not a folder"},
      {"a file on the way to the folder", m_root + "afile\\sub", 3, "does not exist or cannot be reached"},
      {"the recorder's database folder", m_root + "DataBase\\x", 3, "lies in the recorder's folders"},
      {"the recordings' folder", m_root + "Rec", 3, "lies in the recorder's folders"},
      {"no folder", "", 3, "No export folder"},
      {"a line that is not there", m_out, 999, "is not in the day's database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EvidenceRequest q = Request(c.id);
    q.Settings.strFolder = c.folder;
    const ExportOutcome o = RunEvidenceExport(q, nullptr);
    EXPECT_FALSE(o.bOk);
    EXPECT_NE(std::string::npos, o.strError.find(c.says)) << o.strError;
  }
  // Only the case with ID 999 points to m_out. It must fail without leaving a half-made folder
  // there.
  EXPECT_TRUE(FolderEntries(m_out).empty());
  EXPECT_EQ(std::vector<std::string>({"a.avi", "b.avi"}), FolderEntries(m_root + "Rec"));

  EvidenceRequest q = Request(3);
  // The fixture has a database for 2 June only.
  q.Day = ts::MakeTime(2024, 6, 9);
  const ExportOutcome o = RunEvidenceExport(q, nullptr);
  EXPECT_NE(std::string::npos, o.strError.find("The day's database is missing: ")) << o.strError;
}

TEST_F(ExportJobTest, ACancelLeavesNothingBehind) {
  // CountingProgress reports a cancel once that many progress calls have been made, so the export
  // is stopped right after its first step, after the second and further on.
  for (int at : {1, 2, 10}) {
    CountingProgress progress(at);
    const ExportOutcome o = RunEvidenceExport(Request(3), &progress);
    EXPECT_FALSE(o.bOk);
    EXPECT_TRUE(o.bCancelled) << at;
    EXPECT_TRUE(FolderEntries(m_out).empty()) << at;
  }
}


// A full disk (the write hook) and a folder the system refuses (sysfs seen through Wine's
// Z: drive: access denied even for root), for both exports: the error in plain words and
// nothing left in the destination, neither the final name nor the temporary one.
TEST_F(ExportJobTest, AFullDiskOrAnUnwritableFolderFailsInPlainWordsAndLeavesNothing) {
  struct NoStop : IAdvSearchProgress {
    bool StopRequested() override { return false; }
    void StopHandled() override {}
    void RowsAdded(int) override {}
  } ns;
  AdvSearchParams params;
  params.PeriodStart = kDay;
  params.PeriodEnd = ts::MakeTime(2024, 6, 2, 23, 59, 59, 999);
  params.RegisterMask.assign(1, 1u);
  // The CSV cases export the result of this search; the evidence cases read the day file directly
  // and do not need it.
  ASSERT_FALSE(RunAdvSearchWorker(params, m_root, 2, ns, 1));
  // The write fault outlives a single export. The destructor clears it even when the test is left
  // early, or later tests would fail to write.
  struct Reset {
    ~Reset() { SetExportWriteFault(0, 0); }
  } reset;
  const std::string refused = "Z:\\sys\\";
  // Refused means that the folder exists and that creating a subfolder fails with access denied.
  // GetLastError is read directly after that call, before another one can change it.
  const bool haveRefused = GetFileAttributesA(refused.c_str()) != INVALID_FILE_ATTRIBUTES &&
                           !CreateDirectoryA((refused + "tillscope_probe").c_str(), nullptr) &&
                           GetLastError() == ERROR_ACCESS_DENIED;

  enum Kind { kEvidence, kCsv };
  struct {
    const char* name;
    Kind kind;
    bool bRefused;     // into the refused folder, else m_out
    DWORD dwFault;     // the hook's error, 0: none
    uint64_t nBytes;   // bytes written before it
    const char* says;
    const char* file;  // the file the error names
  } cases[] = {
      {"evidence, disk full at the first byte", kEvidence, false, ERROR_DISK_FULL, 0, "The disk is full: ", "receipt.txt"},
      {"evidence, disk full in the clip", kEvidence, false, ERROR_DISK_FULL, 3000, "The disk is full: ", "clip.avi"},
      {"evidence, a full disk's other code", kEvidence, false, ERROR_HANDLE_DISK_FULL, 3000, "The disk is full: ", "clip.avi"},
      {"evidence, an unwritable folder", kEvidence, true, 0, 0, "The folder cannot be written to: ", "sys"},
      {"CSV, disk full at the first byte", kCsv, false, ERROR_DISK_FULL, 0, "The disk is full: ", ".partial"},
      {"CSV, disk full in the rows", kCsv, false, ERROR_DISK_FULL, 200, "The disk is full: ", ".partial"},
      {"CSV, an unwritable folder", kCsv, true, 0, 0, "The folder cannot be written to: ", "sys"},
  };
  // A limit of 3000 bytes lies beyond the short receipt, so the error comes in the clip. The CSV's
  // mark and header take 54 bytes, so 200 falls among the rows.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.bRefused && !haveRefused) {
      // Reported as a failure and not passed over silently, while the remaining cases still run.
      ADD_FAILURE() << refused << " is writable or missing here: no refused folder to test with";
      continue;
    }
    const std::string folder = c.bRefused ? refused : m_out;
    SetExportWriteFault(c.dwFault, c.nBytes);
    ExportOutcome o;
    if (c.kind == kEvidence) {
      EvidenceRequest q = Request(3);
      q.Settings.strFolder = folder;
      o = RunEvidenceExport(q, nullptr);
    } else {
      CsvRequest q;
      q.strFolder = folder;
      q.Now = ts::MakeTime(2024, 6, 3, 9, 10, 11);
      o = RunResultCsvExport(q, nullptr);
    }
    // Switched off before the checks, so the fault lasts for one export only.
    SetExportWriteFault(0, 0);
    EXPECT_FALSE(o.bOk);
    EXPECT_EQ(0u, o.strError.find(c.says)) << o.strError;
    EXPECT_NE(std::string::npos, o.strError.find(c.file)) << o.strError;
    // The refused folder has entries of its own, so emptiness is required only of m_out. The next
    // line checks m_out in the refused cases too, where nothing may be written in its place.
    EXPECT_TRUE(FolderEntries(folder).empty() || c.bRefused);
    EXPECT_TRUE(FolderEntries(m_out).empty());
  }
  // With the hook off both exports write again.
  EXPECT_TRUE(RunEvidenceExport(Request(3), nullptr).bOk);
  CsvRequest q;
  q.strFolder = m_out;
  q.Now = ts::MakeTime(2024, 6, 3, 9, 10, 11);
  EXPECT_TRUE(RunResultCsvExport(q, nullptr).bOk);
  // Both names come without a _2 suffix, which also shows that the failed attempts left no file or
  // folder holding these names.
  EXPECT_EQ(std::vector<std::string>({kFolder, "search_20240603_091011.csv"}), FolderEntries(m_out));
}

}  // namespace
}  // namespace exptest
