// Recording index of one camera and time line: the recorder's AVI files with
// their begin/end time keys, paths and states, as the index loader delivers them.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

typedef BYTE(__stdcall* PFN_LoadDBNoReLoad)(int nCamera, int nTimeline, int nFlag);

struct RecordingIndex {
  std::vector<std::string> aLabel;
  std::vector<BYTE> aState;         // 0 = no usable frames, 2 = missing, else usable
  std::vector<std::string> aBegin;  // time key of the first frame
  std::vector<std::string> aEnd;    // time key of the last frame (== aBegin while open)
  std::vector<DWORD> aValue;
  std::vector<std::string> aPath;   // full path as recorded; its length is the file count
  BYTE bReload = 1;                 // fetch again before use

  int FileCount() const { return static_cast<int>(aPath.size()); }
  void Clear() {
    aLabel.clear(); aState.clear(); aBegin.clear(); aEnd.clear(); aValue.clear(); aPath.clear();
  }
};

// Signature of the index loader's GetDBArray: fills the six arrays in the order above.
typedef void(__stdcall* PFN_GetDBArray)(std::vector<std::string>* aLabel, std::vector<BYTE>* aState,
                                        std::vector<std::string>* aBegin, std::vector<std::string>* aEnd,
                                        std::vector<DWORD>* aValue, std::vector<std::string>* aPath,
                                        int nCamera, int nTimeline);

// ---- The module's recording indexes, one per camera and time line ----------------------
extern CRITICAL_SECTION g_csLogData;                // guards the two tables below
extern int g_LogDbIndex[64][100];                   // index into g_LogDB_AllLData, -1 = none
extern std::vector<RecordingIndex*> g_LogDB_AllLData;
extern RecordingIndex g_EmptyRecordingIndex;         // the module's empty record

// ---- The recorder's index loader library (Indexel.dll) ---------------------------------
extern HMODULE g_hLoadDBDll;
extern FARPROC g_pfnLoadDB;
extern FARPROC g_pfnSetDBArray;
extern PFN_LoadDBNoReLoad g_pfnLoadDBNoReLoad;
extern void* g_pfnGetDBArray;  // PFN_GetDBArray

// ---- Time keys ------------------------------------------------------------------
// "%04d%02d%02d%02d%02d%02d%03d" of year, month, day, hour, minute, second, millisecond.
std::string RecordingKey(const SYSTEMTIME& t);
// Digit groups at 0 (4), 4, 6, 8, 10, 12 (2 each) and 14 (3), each read with atoi;
// a short key gives zero for the missing groups.
SYSTEMTIME RecordingKeyTime(const std::string& key);
// Text comparison of keys to the second (first 14 characters).
int CompareKeyToSecond(const std::string& a, const std::string& b);

// ---- Path resolution -----------------------------------------------------------
// File tests used by the resolver and the lookups (replaceable in tests).
class IRecordingFileProbe {
 public:
  virtual ~IRecordingFileProbe() = default;
  // A file matches the path (FindFirstFile).
  virtual bool Matches(const std::string& path) = 0;
  // The file's status can be read.
  virtual bool Exists(const std::string& path) = 0;
};

// Probes the file system.
class CFileSystemProbe : public IRecordingFileProbe {
 public:
  bool Matches(const std::string& path) override;
  bool Exists(const std::string& path) override;
  static CFileSystemProbe& Instance();
};

// Inputs of the resolver: the module state it reads (see FromModule) and the probe.
struct RecordingPathContext {
  WORD wDBMode = 1;
  bool bNetwork = false;
  std::string strServer;
  std::string strAppPath;  // host folder, trailing backslash
  IRecordingFileProbe* pProbe = nullptr;  // null: the file system

  // g_wDBMode, g_bNetwork, g_strServer and GetAppPath() of the module.
  static RecordingPathContext FromModule();
  IRecordingFileProbe& Probe() const { return pProbe ? *pProbe : CFileSystemProbe::Instance(); }
  // Paths are resolved (and may change) in network-client or local-copy mode.
  bool Resolves() const { return bNetwork || wDBMode == 4; }
};

// The path under which a recorded file is reachable from this machine, or empty.
std::string ResolveRecordingPath(const std::string& path, const RecordingPathContext& ctx);

// ---- Span of an open entry ------------------------------------------------------------
// Frame-time reader of a recording file (the recording file reader behind it).
class IFrameTimeSource {
 public:
  virtual ~IFrameTimeSource() = default;
  // Opens the file; returns its frame count, 0 when it cannot be opened.
  virtual int Open(const std::string& path) = 0;
  // Time of a frame of the open file; all zero when unreadable.
  virtual SYSTEMTIME Time(int nFrame) = 0;
  virtual void Close() = 0;
};

// Frame times of a recording file through the recording reader; the frame count is the
// length of the file's time text stream.
class CRecordingFileTimes : public IFrameTimeSource {
 public:
  CRecordingFileTimes();
  ~CRecordingFileTimes() override;
  int Open(const std::string& path) override;
  SYSTEMTIME Time(int nFrame) override;
  void Close() override;

 private:
  class CRecordingFile* m_pFile;
};

// Replaces the two keys by the file's own; true when they then differ.
bool RefreshFileSpan(IFrameTimeSource& source, const std::string& path, std::string* pBegin,
                     std::string* pEnd);

// ---- Loading through the index loader ------------------------------------------------------
// LoadDBNoReLoad(camera, timeline, 1) and, when it reports the index ready, GetDBArray into
// the record. Returns false (record unchanged) when a function is missing or the index is not
// ready. The record is emptied before it is filled.
bool FetchRecordingIndex(PFN_LoadDBNoReLoad pfnLoad, PFN_GetDBArray pfnGet, int nCamera,
                         int nTimeline, RecordingIndex* pIndex);
