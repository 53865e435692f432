/*
 * Runs one evidence export from a register line to a finished folder. RunEvidenceExport sets up
 * COM and a Job; Job::Run loads the day's rows, finds the span around the line, creates a
 * temporary folder and writes the receipt, and Job::Clip adds the video and picks the still. The
 * manifest comes last because it hashes the files already on disk, and then the folder is renamed.
 * Errors travel as false plus a text in the outcome, and a folder left under its temporary name is
 * removed. The helpers at the end also serve the CSV export.
 */
#include "export/EvidenceExport.h"

#include <objbase.h>
#include <stdio.h>
#include <string.h>

#include "export/ClipWriter.h"
#include "export/ExportFile.h"
#include "export/ExportText.h"
#include "export/ImageCodec.h"
#include "core/TimeOps.h"
#include "store/DayDbList.h"
#include "store/PosRecord.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "recordings/Tillscope_AVI.h"

namespace {

const char kReceipt[] = "receipt.txt";
const char kClip[] = "clip.avi";
const char kStill[] = "still.png";
const char kManifest[] = "manifest.json";
const char kManifestSum[] = "manifest.sha256";

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::string FullPath(const std::string& path) {
  char buf[MAX_PATH * 2];
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof(buf), buf, nullptr);
  // On success the count excludes the terminator; when the buffer is too small it is the size
  // required, so the upper test rejects that case. The path is then used as given.
  return n > 0 && n < sizeof(buf) ? std::string(buf, n) : path;
}

// Creates the folder and the folders above it that are missing.
bool MakeFolders(const std::string& folder, DWORD* pError) {
  const std::string full = WithSlash(FullPath(folder));
  // Starting at 3 skips the root of a drive path. For "C:\A\B\" the parts tried are "C:\A" and
  // "C:\A\B"; the trailing backslash is what brings in the last one.
  for (size_t i = full.find('\\', 3); i != std::string::npos; i = full.find('\\', i + 1)) {
    const std::string part = full.substr(0, i);
    if (Exists(part)) continue;
    // Another process may create the folder between the test and this call, which is no failure.
    if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      *pError = GetLastError();
      return false;
    }
  }
  // Exists also accepts plain files, so the last part is checked to be a folder.
  const DWORD a = GetFileAttributesA(full.substr(0, full.size() - 1).c_str());
  if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY)) {
    *pError = a == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY;
    return false;
  }
  return true;
}

std::string DayFilePath(const EvidenceRequest& req, const SYSTEMTIME& day) {
  return ResolveDayFilePath(WithSlash(req.strDbRoot), FormatDayFileName("pos%.4d%.2d%.2d.mdb", day), req.wDBMode);
}

// The frames of an open recording whose times lie in [from, to]: [*pFirst, *pLast].
bool FramesWithin(CTillscope_AVI& avi, int nFrames, const SYSTEMTIME& from, const SYSTEMTIME& to, int* pFirst,
                  int* pLast) {
  // Both binary searches need frame times that never go backwards. With frames at 0, 1, 2 and 3 s
  // and a window of 1 to 2 s, the first search ends at 1 and the second at 3, giving [1, 2]. If no
  // frame lies inside, the last is one below the first and the result is false.
  int lo = 0, hi = nFrames;  // first frame at or after from
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (ts::CompareTime(avi.FrameTime(mid), from) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  const int first = lo;
  lo = first;
  hi = nFrames;  // first frame after to
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (ts::CompareTime(avi.FrameTime(mid), to) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  *pFirst = first;
  *pLast = lo - 1;
  return *pLast >= first;
}

// Keeps COM and the AVIFile library up for the length of an export and releases them in reverse
// order. CoUninitialize runs only if the initialisation succeeded, while AVIFileExit always
// matches AVIFileInit.
class CComScope {
 public:
  CComScope() : m_bInit(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) { AVIFileInit(); }
  ~CComScope() {
    AVIFileExit();
    if (m_bInit) CoUninitialize();
  }

 private:
  bool m_bInit;
};

// The state of one export, shared by its steps. The request is held by reference and must outlive
// the job. A non-empty temp means a partial folder exists on disk that has to go if the export
// fails.
struct Job {
  const EvidenceRequest& req;
  IExportProgress* progress;
  ExportOutcome out;
  std::string temp;  // the folder being written, with a backslash
  ManifestInfo manifest;
  std::vector<std::string> notes;

  bool Cancelled() {
    if (progress && progress->Cancelled()) {
      out.bCancelled = true;
      out.strError = "The export was cancelled.";
      return true;
    }
    return false;
  }
  void Progress(int n) {
    if (progress) progress->Progress(n < 0 ? 0 : n > 100 ? 100 : n);
  }
  // Returns false so that a step can record its reason and leave in one statement.
  bool Fail(const std::string& why) {
    out.strError = why;
    return false;
  }
  bool WriteFile(const char* name, const std::string& bytes) {
    DWORD err = 0;
    if (!WriteNewFile(temp + name, bytes.data(), bytes.size(), &err)) return Fail(FileErrorText(err, temp + name));
    return true;
  }
  bool Clip(const ExportSpan& span, std::vector<uint8_t>* pStill);
  bool Run();
};

// Joins the matching frames of all overlapping recordings into one clip and encodes the still into
// *pStill. Having no usable video is not a failure: the reason goes into the manifest and the
// result is true. False means cancelled or a real error, and ends the export.
bool Job::Clip(const ExportSpan& span, std::vector<uint8_t>* pStill) {
  SYSTEMTIME from = span.First(), to = span.Last();
  ts::AddSeconds(from, -req.Settings.nVideoMarginSec);
  ts::AddSeconds(to, req.Settings.nVideoMarginSec);
  const SYSTEMTIME line = span.Records[span.nSelected].Time;
  const std::string fromKey = ts::TimeKey(from), toKey = ts::TimeKey(to);
  const RecordingIndex& ix = req.Recordings;
  const size_t n = ix.aPath.size();
  // At least 1, because the progress calculation divides by it.
  const long long spanMs = ts::DiffMilliseconds(to, from) > 0 ? ts::DiffMilliseconds(to, from) : 1;

  CImageCodec codec;
  CTillscope_AVI avi;
  avi.LoadCodecs(req.strHostFolder);
  CClipWriter clip;
  bool created = false, listed = false;
  int width = 0, height = 0, skipped = 0;
  BgrPicture pic, still;
  bool haveStill = false, stillAfter = false;
  std::vector<uint8_t> jpeg;
  for (size_t k = 0; k < n; ++k) {
    // The index keeps its fields in parallel arrays, so the walk ends at the shortest.
    if (k >= ix.aBegin.size() || k >= ix.aEnd.size() || k >= ix.aState.size()) break;
    const std::string& begin = ix.aBegin[k];
    const std::string& end = ix.aEnd[k];
    const bool open = end == begin;
    // Times are compared as text on the first 17 characters, which skips recordings outside the
    // window without opening them. When end equals begin the end is taken as unknown, and only the
    // begin can rule the recording out.
    if (begin.compare(0, 17, toKey) > 0 || (!open && end.compare(0, 17, fromKey) < 0)) continue;
    const std::string path = ResolveRecordingPath(ix.aPath[k], req.PathContext);
    // Entries in state 0 are passed over before listed is set, so they leave no note and do not
    // change the wording of the video note. State 2 counts as listed but is noted as missing.
    if (ix.aState[k] == 0) continue;
    listed = true;
    if (ix.aState[k] == 2 || path.empty() || !Exists(path)) {
      notes.push_back("recording missing: " + ix.aPath[k]);
      continue;
    }
    const int frames = avi.Open(path.c_str(), RECT{}, nullptr, 0);
    if (frames <= 0) {
      notes.push_back("recording refused (damaged or unreadable): " + path);
      continue;
    }
    int a = 0, b = -1;
    if (!FramesWithin(avi, frames, from, to, &a, &b)) {
      avi.Close();
      continue;
    }
    if (!codec.Usable()) return Fail("The imaging component of the system is not available.");
    // Starts as an empty range, for example 40 to 39, and grows with each frame added. A recording
    // that yields no frame stays empty and is kept out of the manifest.
    ManifestRecording used{path, a, a - 1};
    for (int f = a; f <= b; ++f) {
      if (Cancelled()) return false;
      const SYSTEMTIME t = avi.FrameTime(f);
      AviDib dib{};
      const BYTE* bits = nullptr;
      if (!avi.DecodeFrame(f, f > a, &dib, &bits) || !DibToBgr(&dib.hdr, bits, &pic)) {
        ++skipped;
        continue;
      }
      // The first decoded picture fixes the clip's size and rate. The stream header holds one
      // width and height, so later pictures of another size are left out and counted.
      if (!created) {
        width = pic.nWidth;
        height = pic.nHeight;
        const int rate = avi.m_Rate > 0 ? avi.m_Rate : 1;
        if (!clip.Create(temp + kClip, width, height, uint32_t(rate), 1))
          return Fail(FileErrorText(clip.LastError(), temp + kClip));
        created = true;
      }
      if (pic.nWidth != width || pic.nHeight != height) {
        ++skipped;
        continue;
      }
      // Encoding has to come before the still is chosen, since the swap below takes the picture
      // out of pic.
      if (!codec.EncodeJpeg(pic, req.Settings.nJpegQuality, &jpeg)) return Fail("A frame could not be encoded as JPEG.");
      if (!clip.AddFrame(jpeg.data(), jpeg.size(), t)) return Fail(FileErrorText(clip.LastError(), temp + kClip));
      used.nLastFrame = f;
      // The still: the frame shown for the line (the last at or before it, else the first after).
      if (ts::CompareTime(t, line) <= 0 || !haveStill) {
        if (!haveStill || !stillAfter) std::swap(still, pic);
        stillAfter = ts::CompareTime(t, line) > 0;
        haveStill = true;
      }
      // The clip covers 10 to 90 percent: a frame 15 s into a 60 s window reports 10 + 20 = 30.
      // Progress clamps values outside 0 to 100.
      Progress(10 + int(80 * ts::DiffMilliseconds(t, from) / spanMs));
    }
    avi.Close();
    if (used.nLastFrame >= used.nFirstFrame) manifest.Recordings.push_back(used);
  }
  if (skipped) notes.push_back(std::to_string(skipped) + " frames could not be decoded and were left out");
  if (clip.FrameCount() == 0) {
    manifest.strVideoNote = listed ? "no readable recorded video during the " : "no recorded video during the ";
    manifest.strVideoNote += span.bTransaction ? "transaction" : "exported lines";
    return true;
  }
  if (!clip.Finish()) return Fail(FileErrorText(clip.LastError(), temp + kClip));
  out.nFrames = clip.FrameCount();
  if (haveStill && !codec.EncodePng(still, pStill)) return Fail("The still could not be encoded as PNG.");
  return true;
}

// Does the steps in an order that touches the disk as late as possible: settings, rows and span
// are checked before any folder is made. Returns true only once the folder has its final name.
bool Job::Run() {
  const ExportSettings& s = req.Settings;
  if (s.strFolder.empty()) return Fail("No export folder is set.");
  const std::string folder = WithSlash(FullPath(s.strFolder));
  if (PathInside(folder, req.ProtectedFolders))
    return Fail("The export folder " + folder + " lies in the recorder's folders; choose another folder.");

  // The lines.
  ExportDay day;
  std::string err;
  const std::string dayPath = DayFilePath(req, req.Day);
  if (!LoadExportDay(dayPath, req.nRegister, req.nTimeline, req.Day, &day, &err)) return Fail(err);
  int row = -1;
  // The loop stops at the first match. A record ID of 0 or more decides alone; otherwise the first
  // row with exactly the line's time is taken.
  for (size_t i = 0; i < day.Rows.size() && row < 0; ++i)
    if (req.nRecordId >= 0 ? day.Rows[i].nId == req.nRecordId : ts::CompareTime(day.Rows[i].Time, req.LineTime) == 0)
      row = int(i);
  if (row < 0) return Fail("The selected line is not in the day's database " + dayPath + ".");
  // Slot 0 holds a day before the selected one, slot 1 a day after. They live outside the lambda
  // because it hands out pointers to them, and the paths are needed again for the manifest.
  ExportDay others[2];
  std::string paths[2];
  auto provider = [&](int offset) -> const ExportDay* {
    SYSTEMTIME d = req.Day;
    ts::AddDays(d, offset);
    const int k = offset < 0 ? 0 : 1;
    paths[k] = DayFilePath(req, d);
    std::string e;
    // A neighbouring day that cannot be loaded gives null instead of ending the export; its error
    // text is dropped.
    return LoadExportDay(paths[k], req.nRegister, req.nTimeline, d, &others[k], &e) ? &others[k] : nullptr;
  };
  ExportSpan span;
  if (!FindExportSpan(day, row, s.nMarginSec, provider, &span)) return Fail("The selected line could not be read.");
  if (Cancelled()) return false;
  Progress(5);

  // The folder, under a temporary name until it is complete.
  DWORD e = 0;
  if (!MakeFolders(folder, &e)) return Fail(FileErrorText(e, folder));
  // Register and camera are zero-based indices inside the program and numbers from 1 in names and
  // the manifest, so index 0 appears as 1.
  const std::string name = EvidenceFolderName(span.First(), req.nRegister + 1, req.nCamera + 1);
  const std::string tempName =
      UniqueName("~" + name, ".partial", [&](const std::string& n) { return Exists(folder + n); });
  // An empty name means that no free one was found, and is reported as a name in the way because
  // no system call has failed.
  if (tempName.empty() || !CreateDirectoryA((folder + tempName).c_str(), nullptr))
    return Fail(FileErrorText(tempName.empty() ? ERROR_ALREADY_EXISTS : GetLastError(), folder + tempName));
  // Set only after the folder exists; from here on a failure makes RunEvidenceExport delete it.
  temp = folder + tempName + "\\";

  ReceiptHeader h{req.strRegisterName, req.strCameraName, req.nTimeline};
  if (!WriteFile(kReceipt, ReceiptText(h, span))) return false;
  std::vector<uint8_t> still;
  if (!Clip(span, &still)) return false;
  // Without video the still is empty and no picture file is made.
  if (!still.empty() && !WriteFile(kStill, std::string(still.begin(), still.end()))) return false;
  Progress(92);

  // The manifest, written last.
  manifest.strVersion = req.strVersion;
  GetSystemTime(&manifest.ExportedUtc);
  manifest.nRegister = req.nRegister + 1;
  manifest.strRegister = req.strRegisterName;
  manifest.nCamera = req.nCamera + 1;
  manifest.strCamera = req.strCameraName;
  manifest.nTimeline = req.nTimeline;
  manifest.bTransaction = span.bTransaction;
  manifest.bStopMissing = span.bStopMissing;
  manifest.SpanFirst = span.First();
  manifest.SpanLast = span.Last();
  manifest.Selected = span.Records[span.nSelected].Time;
  manifest.nRecords = int(span.Records.size());
  manifest.strTable = RegisterTableName(req.nRegister);
  for (const ExportSpanSource& src : span.Sources) {
    // Picks the file the rows came from: the selected day's own, or the path the provider stored
    // for the earlier or later day.
    const int off = ts::CompareDate(src.Day, req.Day);
    manifest.DayFiles.push_back({off == 0 ? dayPath : paths[off < 0 ? 0 : 1], src.nFirstId, src.nLastId});
  }
  // The clip and still may be absent, so only files present are listed. Hashing reads them back
  // from disk, so the sums describe what was stored rather than what was in memory.
  for (const char* f : {kReceipt, kClip, kStill}) {
    if (!Exists(temp + f)) continue;
    ManifestFile mf;
    mf.strName = f;
    unsigned long long size = 0;
    if (!HashFile(temp + f, &mf.strSha256, &size)) return Fail("The file " + temp + f + " could not be read back.");
    mf.nSize = size;
    manifest.Files.push_back(mf);
  }
  const std::string json = ManifestJson(manifest);
  // A manifest cannot contain its own hash, so that goes into a separate file, written after it.
  if (!WriteFile(kManifest, json) || !WriteFile(kManifestSum, Sha256SumLine(Sha256Hex(json), kManifest))) return false;
  // The last point where a cancel takes effect; after the rename the export counts as done.
  if (Cancelled()) return false;

  // Complete: the final name (the next free one when another export took it meanwhile).
  for (int tries = 0; tries < 100; ++tries) {
    const std::string final = UniqueName(name, "", [&](const std::string& n) { return Exists(folder + n); });
    if (final.empty()) break;
    if (MoveFileA((folder + tempName).c_str(), (folder + final).c_str())) {
      out.strPath = folder + final;
      // The folder is no longer temporary, so nothing is left for the failure cleanup to remove.
      temp.clear();
      break;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
      return Fail(FileErrorText(GetLastError(), folder + final));
  }
  if (out.strPath.empty()) return Fail("No free folder name for " + folder + name + ".");
  // Notes are joined with "; ", recordings first and the video note last.
  for (const std::string& n : notes) out.strNote += (out.strNote.empty() ? "" : "; ") + n;
  if (!manifest.strVideoNote.empty()) out.strNote += (out.strNote.empty() ? "" : "; ") + manifest.strVideoNote;
  Progress(100);
  return true;
}

}  // namespace

std::string WithSlash(const std::string& folder) {
  // An empty folder stays empty, since a lone backslash would mean the root of the current drive.
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder;
  return folder + "\\";
}

std::string FileErrorText(DWORD dwError, const std::string& path) {
  switch (dwError) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "The disk is full: " + path + " could not be written.";
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_SHARING_VIOLATION:
      return "The folder cannot be written to: " + path + ".";
    case ERROR_DIRECTORY:
      return "This is a file, not a folder: " + path + ".";
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_READY:
    case ERROR_BAD_NETPATH:
      return "The folder does not exist or cannot be reached: " + path + ".";
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return "A file of that name is in the way: " + path + ".";
    // CClipWriter sets this code itself when a write would pass its size limit.
    case ERROR_FILE_TOO_LARGE:
      return "The clip would be larger than 2 GB: " + path + ".";
    default: {
      char n[32];
      snprintf(n, sizeof(n), "%lu", static_cast<unsigned long>(dwError));
      return path + " could not be written (system error " + n + ").";
    }
  }
}

bool PathInside(const std::string& path, const std::vector<std::string>& folders) {
  const std::string p = WithSlash(FullPath(path));
  for (const std::string& f : folders) {
    // An empty entry would be a prefix of every path and so protect the whole disk.
    if (f.empty()) continue;
    const std::string q = WithSlash(FullPath(f));
    // Both sides end in a slash, so "C:\Rec" does not cover "C:\Recorder", yet a folder counts as
    // inside itself.
    if (p.size() >= q.size() && _strnicmp(p.c_str(), q.c_str(), q.size()) == 0) return true;
  }
  return false;
}

bool WriteNewFile(const std::string& path, const void* data, size_t size, DWORD* pError) {
  CExportFile f;
  if (f.Create(path) && f.Write(data, size) && f.Finish()) return true;
  *pError = f.Error();
  return false;
}

bool HashFile(const std::string& path, std::string* pHex, unsigned long long* pSize) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  Sha256 sha;
  // Reading in 1 MB blocks keeps memory use the same however large the clip is.
  std::vector<uint8_t> buf(1 << 20);
  unsigned long long total = 0;
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(h, buf.data(), DWORD(buf.size()), &got, nullptr)) {
      ok = false;
      break;
    }
    // A successful read of zero bytes marks the end of the file.
    if (got == 0) break;
    sha.Add(buf.data(), got);
    total += got;
  }
  CloseHandle(h);
  // The outputs are left untouched after a read error, so no hash of a partial file gets out.
  if (!ok) return false;
  *pHex = sha.Hex();
  *pSize = total;
  return true;
}

void RemoveFolder(const std::string& folder) {
  const std::string f = WithSlash(folder);
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((f + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      // The entries "." and ".." are directories and are passed over by the same test.
      if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) DeleteFileA((f + fd.cFileName).c_str());
    } while (FindNextFileA(h, &fd));
    // An open search handle would keep the folder in use, so it is closed before the removal. A
    // folder that still has subfolders is not removed.
    FindClose(h);
  }
  RemoveDirectoryA(f.c_str());
}

bool LoadExportDay(const std::string& dbPath, int nRegister, int nTimeline, const SYSTEMTIME& day, ExportDay* pOut,
                   std::string* pError) {
  // Day is set and old rows are cleared before anything can fail, so a failed load leaves no rows
  // of an earlier one.
  pOut->Day = ts::DateOf(day);
  pOut->Rows.clear();
  if (!Exists(dbPath)) {
    *pError = "The day's database is missing: " + dbPath + ".";
    return false;
  }
  const std::string table = RegisterTableName(nRegister);
  const std::string where = nTimeline == 0 ? " WHERE DST=0 OR DST IS NULL" : " WHERE DST=" + std::to_string(nTimeline);
  const std::string sql = "SELECT * FROM " + table + where + " ORDER BY TIME,ID";
  CTalDB_V81 db;
  db.SetAccessProvider(dbPath.c_str(), table.c_str(), "");
  if (!db.Open(nullptr, sql.c_str(), 17, 1)) {
    *pError = "The register's table " + table + " cannot be read in " + dbPath + ".";
    return false;
  }
  // An empty table is a valid day with no rows, and MoveFirst is not called on it.
  if (db.GetRecordCount() > 0) {
    db.MoveFirst();
    for (; !db.IsEof(); db.MoveNext()) {
      PosRecord r;
      // A row that cannot be read is left out and the rest of the day still loads.
      if (!ReadPosRecord(&db, &r)) continue;
      ExportRecord e;
      ReadIntField(&db, "ID", &e.nId);
      e.Time = r.Time;
      e.nTimeline = r.Timeline;
      e.nEvent = r.Event;
      e.nDevice = r.Device;
      e.nCamera = r.Camera;
      e.strContent = r.Content;
      e.strNote = r.Note;
      pOut->Rows.push_back(std::move(e));
    }
  }
  db.Close();
  return true;
}

ExportOutcome RunEvidenceExport(const EvidenceRequest& req, IExportProgress* pProgress) {
  // Declared before the job, so COM is released only after the job has been destroyed.
  CComScope com;
  Job job{req, pProgress, ExportOutcome(), std::string(), ManifestInfo(), {}};
  job.out.bOk = job.Run();
  // Run has returned, so its local writers are gone and no longer hold files in the folder.
  if (!job.out.bOk && !job.temp.empty()) RemoveFolder(job.temp);
  return job.out;
}
