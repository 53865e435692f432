// Export benchmark (wine build/bin/export_bench.exe). Every figure is printed next to a
// baseline measured in the same run:
// - the clip of a 2-minute transaction of a 25 fps 640 x 480 recording against decoding the
//   same frames through the engine without writing, and against the span's own duration;
// - the CSV of results of 100,000 and 1,000,000 rows: time against the sqlite3 tool writing
//   the same rows as CSV, and the working set's growth against the result list's own buffers.
#include <windows.h>
#include <psapi.h>
#include <vfw.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultList.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "bench/support/BenchSupport.h"
#include "advsearch/CsvExport.h"
#include "export/EvidenceExport.h"
#include "export/ImageCodec.h"
#include "core/TimeOps.h"
#include "tests/advsearch/AdvFixture.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/AviWriter.h"
#include "tools/gen/SqliteFile.h"
#include "recordings/Tillscope_AVI.h"

namespace {

using bench::ExeDir;
using bench::Now;
using bench::WorkingSet;

const int kW = 640, kH = 480, kFps = 25, kSeconds = 140;
const SYSTEMTIME kDay = ts::MakeTime(2024, 6, 2);

// Counted from the start for each frame, so no rounding adds up: frames are 40 ms apart and frame
// 3,250 is at 10:02:10.
SYSTEMTIME FrameTime(int k) {
  SYSTEMTIME t = ts::MakeTime(2024, 6, 2, 10, 0, 0);
  ts::AddMilliseconds(t, 1000LL * k / kFps);
  return t;
}

// A recording in the recorder's run-length format, key frame every 10 s, a box moving.
bool WriteClipSource(const std::string& path) {
  tsgen::AviWriter w;
  tsgen::AviVideoDesc d;
  d.width = kW;
  d.height = kH;
  d.rate = kFps;
  d.fccHandler = d.biCompression = tsgen::AviFourCC("TALV");
  d.keyInterval = 10 * kFps;
  const int vs = w.AddVideoStream(d);
  const int ts = w.AddTextStream(kFps, 1);
  for (int k = 0; k < kSeconds * kFps; ++k) {
    std::vector<BYTE> pic = vfix::QuadPicture(kW, kH, k / kFps);
    for (int y = 200; y < 260; ++y)
      for (int x = 0; x < 60; ++x) {
        // The left edge moves 4 pixels a frame and stays below 580, so the 60-pixel box never runs
        // over the right edge into the next row. A row is kW * 3 bytes without padding.
        BYTE* p = &pic[(size_t(y) * kW + (x + (k * 4) % (kW - 60))) * 3];
        p[0] = 0;
        p[1] = 220;
        p[2] = 255;
      }
    w.AddPicture(vs, pic.data());
    const SYSTEMTIME t = FrameTime(k);
    // Only the first frame's text carries the date; the later ones give the time of day with
    // milliseconds.
    w.AddText(ts, k == 0 ? tsgen::FullFrameText(1, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond)
                         : tsgen::ShortFrameText(1 + k / 50, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds));
  }
  // The local ts does not get in the way of the namespace: a name before :: is looked up only
  // among namespaces, types and templates. The end is the time of the last frame, 10:02:19.960,
  // not the 140 s mark.
  w.SetTimeChunk(ts::TimeKey(FrameTime(0)), ts::TimeKey(FrameTime(kSeconds * kFps - 1)));
  return w.Write(path);
}

// Decodes frames [first, last] through the engine, as the export does, without writing.
double DecodeOnly(const std::string& path, int first, int last) {
  CTillscope_AVI e;
  e.LoadCodecs(ExeDir());
  if (e.Open(path.c_str(), RECT{}, nullptr, 0) <= 0) return -1;
  BgrPicture pic;
  // The clock starts after the codecs are loaded and the file is open, so the baseline holds the
  // per-frame work only. The -1 of a failed open is caught by the caller's test for base <= 0.
  const double t0 = Now();
  for (int f = first; f <= last; ++f) {
    AviDib dib{};
    const BYTE* bits = nullptr;
    if (e.DecodeFrame(f, f > first, &dib, &bits)) DibToBgr(&dib.hdr, bits, &pic);
    // Called for its cost alone; the result is not used.
    e.FrameTime(f);
  }
  return Now() - t0;
}

// Samples the working set whenever the export reports progress, which is after each slice, so a
// higher point within a slice is not seen. The peak stays 0 if no progress is reported.
class PeakProgress : public IExportProgress {
 public:
  bool Cancelled() override { return false; }
  void Progress(int) override {
    const size_t w = WorkingSet();
    if (w > m_peak) m_peak = w;
  }
  size_t m_peak = 0;
};

// Lets the search worker run to its end on the calling thread, with nobody to stop it or to be
// told of new rows.
class NoStop : public IAdvSearchProgress {
 public:
  bool StopRequested() override { return false; }
  void StopHandled() override {}
  void RowsAdded(int) override {}
};

// Writes a recording and a day file with a matching transaction, then times decoding and export in
// turn, three times, so each ratio compares figures taken close together.
void Clip(const std::string& dir) {
  CreateDirectoryA((dir + "DataBase").c_str(), nullptr);
  const std::string rec = dir + "cam1.avi";
  std::string err;
  if (!WriteClipSource(rec) ||
      !advtest::WriteDay(dir + "DataBase\\pos20240602.mdb", kDay,
                         {{1, 10, 0, 5, 0, 0, "START"}, {1, 10, 1, 5, 0, 3, "item"}, {1, 10, 2, 5, 0, 1, "STOP"}},
                         &err)) {
    printf("clip: cannot write the fixture %s\n", err.c_str());
    return;
  }
  EvidenceRequest q;
  q.Settings.strFolder = dir + "out\\";
  q.strDbRoot = dir;
  q.wDBMode = 2;
  q.Day = kDay;
  q.nRecordId = 2;
  q.strRegisterName = "POS 1";
  q.strCameraName = "Camera 1";
  // The lists of Recordings run in parallel: entry 0 of each describes the one file, so another
  // recording needs an entry in every list.
  q.Recordings.aPath = {rec};
  q.Recordings.aLabel = {"cam1"};
  q.Recordings.aState = {1};
  q.Recordings.aBegin = {ts::TimeKey(FrameTime(0))};
  q.Recordings.aEnd = {ts::TimeKey(FrameTime(kSeconds * kFps - 1))};
  q.Recordings.aValue = {0};
  q.strHostFolder = ExeDir();
  // Frames from 10:00:00 to 10:02:10 (the span 10:00:05 to 10:02:05 and 5 s either side).
  const int first = 0, last = 130 * kFps;
  // The last frame is included, which makes 3,251 frames, well within the 3,500 of the source.
  printf("Clip of a 2-minute transaction, %dx%d at %d fps, %d frames, JPEG quality %d\n", kW, kH, kFps,
         last - first + 1, q.Settings.nJpegQuality);
  for (int run = 0; run < 3; ++run) {
    // The baseline goes first, so even in the first run the export reads a file that has just been
    // read.
    const double base = DecodeOnly(rec, first, last);
    const double t0 = Now();
    const ExportOutcome o = RunEvidenceExport(q, nullptr);
    const double t = Now() - t0;
    if (!o.bOk || base <= 0) {
      printf("  export failed: %s\n", o.strError.c_str());
      return;
    }
    // 120 s is the length of the transaction, not of the 130 s exported: an export of 12 s prints
    // 0.100.
    printf("  run %d: export %.2f s (%d frames), decoding alone %.2f s: ratio %.2f; against the span's 120 s: %.3f\n",
           run + 1, t, o.nFrames, base, t / base, t / 120.0);
  }
}

// The export reads the global result store, so a real search has to fill it first; the worker runs
// here on one lane and is done when it returns.
void Csv(const std::string& dir, int kRows) {
  const std::string db = AdvDayFilePath(dir, kDay, 2);
  CreateDirectoryA((dir + "DataBase").c_str(), nullptr);
  std::string err;
  if (!advtest::WriteEvenDay(db, kDay, kRows, &err)) {
    printf("csv: cannot write the day: %s\n", err.c_str());
    return;
  }
  AdvSearchParams params;
  params.PeriodStart = kDay;
  params.PeriodEnd = ts::MakeTime(2024, 6, 2, 23, 59, 59, 999);
  params.RegisterMask.assign(1, 1u);
  NoStop ns;
  RunAdvSearchWorker(params, dir, 2, ns, 1);
  int rows = 0;
  {
    CsLock lock(g_mtxResultStore);
    rows = g_AdvResultStore.NextRow();
  }
  CsvRequest q;
  // This folder is not created here; the export makes it, as its parent already exists.
  q.strFolder = dir + "csv\\";
  q.Now = ts::MakeTime(2024, 6, 3, 8, 0, 0);
  // Taken once the store is filled, so the growth leaves out what the search itself needed.
  const size_t before = WorkingSet();
  PeakProgress peak;
  const double t0 = Now();
  const ExportOutcome o = RunResultCsvExport(q, &peak);
  const double t = Now() - t0;
  // The sqlite3 tool writing the same rows as CSV.
  const std::string out = dir + "sqlite.csv";
  const double s0 = Now();
  std::string ignored;
  // DEVICE stands twice so that the tool writes eight columns like the export. The time measured
  // includes starting the tool.
  advtest::RunSqlite(db, ".mode csv\n.once '" + tsgen::DriverPath(out) +
                             "'\nSELECT ID, TIME, CONTENT, EVENT, DEVICE, NOTE, DEVICE, CAMERA FROM DATA_REGISTER01 "
                             "ORDER BY TIME, ID;\n",
                     &ignored);
  const double s = Now() - s0;
  // Two buffers of kBufferRows rows at the size of the struct; text that the strings keep on the
  // heap is not counted.
  const double listBuffers = 2.0 * CAdvResultList::kBufferRows * sizeof(AdvResultRow);
  printf("CSV of a %d-row result (%d rows written)\n", rows, o.nRows);
  if (!o.bOk) {
    printf("  export failed: %s\n", o.strError.c_str());
    return;
  }
  printf("  export %.2f s, the sqlite3 tool %.2f s: ratio %.2f\n", t, s, t / s);
  // The sizes are unsigned, so they are turned into doubles before the subtraction: a peak below
  // the start gives a negative figure, not a huge one.
  printf("  working set growth at its peak %.1f MB, the result list's two row buffers (without texts) %.1f MB: "
         "ratio %.2f\n",
         (double(peak.m_peak) - double(before)) / 1048576.0, listBuffers / 1048576.0,
         (double(peak.m_peak) - double(before)) / listBuffers);
  // Empties the store and the name tables under the lock, so the next size starts without the rows
  // of this one.
  CsLock lock(g_mtxResultStore);
  g_AdvResultStore.Clear();
  ClearDayNameTables();
}

}  // namespace

int main(int argc, char** argv) {
  AVIFileInit();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const std::string base = ExeDir() + "..\\tmp\\export_bench\\";
  // CreateDirectoryA makes one level at a time, so the parent comes first.
  CreateDirectoryA((ExeDir() + "..\\tmp").c_str(), nullptr);
  CreateDirectoryA(base.c_str(), nullptr);
  // "clip" or "csv" as the first argument runs that part alone; without an argument, or with
  // another word, both run.
  const bool clipOnly = argc > 1 && std::string(argv[1]) == "clip";
  const bool csvOnly = argc > 1 && std::string(argv[1]) == "csv";
  // Gives each run folders of its own, so the fixtures do not meet files left by an earlier run.
  const std::string stamp = std::to_string(GetTickCount());
  if (!csvOnly) {
    const std::string dir = base + "clip_" + stamp + "\\";
    CreateDirectoryA(dir.c_str(), nullptr);
    Clip(dir);
  }
  if (!clipOnly) {
    // Two sizes in the same run: the working set's growth does not follow the rows.
    for (int rows : {100000, 1000000}) {
      const std::string dir = base + "csv_" + std::to_string(rows) + "_" + stamp + "\\";
      CreateDirectoryA(dir.c_str(), nullptr);
      Csv(dir, rows);
    }
  }
  return 0;
}
