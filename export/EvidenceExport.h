// One evidence export: the span around a register line, written as receipt.txt, clip.avi,
// still.png, manifest.json and manifest.sha256 into a new folder. Runs on any thread from
// a copy of its inputs; reads the recorder's files, never writes to them. The folder is
// written under a temporary name and renamed when complete.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "export/ExportSpan.h"
#include "recordings/RecordingIndex.h"

// Progress and cancel between a job and whoever runs it (called on the job's thread).
class IExportProgress {
 public:
  virtual ~IExportProgress() = default;
  virtual bool Cancelled() = 0;
  virtual void Progress(int nPercent) = 0;
};

struct ExportSettings {
  std::string strFolder;     // destination folder
  int nMarginSec = 30;       // around a line outside any transaction
  int nVideoMarginSec = 5;   // before the first and after the last record
  int nJpegQuality = 90;     // 1..100
};

struct EvidenceRequest {
  ExportSettings Settings;
  std::string strDbRoot;     // database root (GetDBRoot, else the host folder)
  WORD wDBMode = 1;
  int nRegister = 0;         // camera index of the register table (0 = DATA_REGISTER01)
  int nCamera = 0;           // camera index of the video
  int nTimeline = 0;
  SYSTEMTIME Day{};          // date of the selected line's table
  int nRecordId = -1;        // ID of the selected line; -1: the first line at LineTime
  SYSTEMTIME LineTime{};
  std::string strRegisterName, strCameraName;
  RecordingIndex Recordings;  // the camera's index for the time line (a copy)
  RecordingPathContext PathContext;
  std::string strHostFolder;  // the recorder's codec libraries
  std::vector<std::string> ProtectedFolders;  // never written into (the recorder's folders)
  std::string strVersion;
};

struct ExportOutcome {
  bool bOk = false;
  bool bCancelled = false;
  std::string strPath;     // the folder or file written
  std::string strError;    // why it failed, in plain words
  std::string strNote;     // what the operator should know of a finished export
  int nFrames = 0;         // frames in the clip
  int nRows = 0;           // rows in the CSV file
};

// The lines of the register table of a day file on one time line, in TIME, ID order.
// False with a reason when the file or table cannot be read.
bool LoadExportDay(const std::string& dbPath, int nRegister, int nTimeline, const SYSTEMTIME& day,
                   ExportDay* pOut, std::string* pError);

ExportOutcome RunEvidenceExport(const EvidenceRequest& req, IExportProgress* pProgress);

// ---- Shared by the exports ----------------------------------------------------------
// A plain-words reason of a failed file operation on path.
std::string FileErrorText(DWORD dwError, const std::string& path);
// Whether path lies in (or is) one of the folders (case-insensitive, on full paths).
bool PathInside(const std::string& path, const std::vector<std::string>& folders);
// Writes bytes as a new file (never over an existing one); false with the system error.
bool WriteNewFile(const std::string& path, const void* data, size_t size, DWORD* pError);
// SHA-256 and size of a file; false when it cannot be read.
bool HashFile(const std::string& path, std::string* pHex, unsigned long long* pSize);
// Deletes the files of a folder (not its subfolders) and the folder.
void RemoveFolder(const std::string& folder);
// The folder with a trailing backslash.
std::string WithSlash(const std::string& folder);
