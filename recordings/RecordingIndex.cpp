// Time keys, path resolution, span refresh and loading of the recording index.
#include "recordings/RecordingIndex.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/ModulePaths.h"
#include "recordings/RecordingFile.h"
#include "recordings/VideoTime.h"

namespace {
// Creates the lock when the module's static objects are constructed.
struct LogDataLock {
  LogDataLock() { InitializeCriticalSection(&g_csLogData); }
  ~LogDataLock() { DeleteCriticalSection(&g_csLogData); }
};
}  // namespace

CRITICAL_SECTION g_csLogData;
// Static constructors in other source files run in no fixed order relative to this one, so the
// lock can be relied on only once the module's static initialisation is over.
static LogDataLock s_logDataLock;
int g_LogDbIndex[64][100];
std::vector<RecordingIndex*> g_LogDB_AllLData;
RecordingIndex g_EmptyRecordingIndex;

HMODULE g_hLoadDBDll = nullptr;
FARPROC g_pfnLoadDB = nullptr;
FARPROC g_pfnSetDBArray = nullptr;
PFN_LoadDBNoReLoad g_pfnLoadDBNoReLoad = nullptr;
void* g_pfnGetDBArray = nullptr;

// Fixed-width, zero-padded fields with the largest unit first make plain string order the same as
// time order. 5 March 2024 07:08:09.010 becomes 20240305070809010, 17 characters.
std::string RecordingKey(const SYSTEMTIME& t) {
  char sz[40];
  snprintf(sz, sizeof(sz), "%04d%02d%02d%02d%02d%02d%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond, t.wMilliseconds);
  return sz;
}

namespace {
WORD Group(const std::string& key, size_t pos, size_t len) {
  // substr throws when pos lies past the end, so a short key has to be caught here. A group that
  // is cut off is still read: in 2024031 the day group is 1.
  if (pos >= key.size()) return 0;
  return static_cast<WORD>(atoi(key.substr(pos, len).c_str()));
}
}  // namespace

SYSTEMTIME RecordingKeyTime(const std::string& key) {
  SYSTEMTIME t{};
  t.wYear = Group(key, 0, 4);
  t.wMonth = Group(key, 4, 2);
  t.wDay = Group(key, 6, 2);
  t.wHour = Group(key, 8, 2);
  t.wMinute = Group(key, 10, 2);
  t.wSecond = Group(key, 12, 2);
  t.wMilliseconds = Group(key, 14, 3);
  return t;
}

int CompareKeyToSecond(const std::string& a, const std::string& b) {
  // Leaving out the milliseconds makes 20240305070809010 and 20240305070809990 equal. compare
  // clamps the range, so keys shorter than 14 characters are allowed.
  const int r = a.compare(0, 14, b, 0, 14);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

// ---- Probes ---------------------------------------------------------------------------

bool CFileSystemProbe::Matches(const std::string& path) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(path.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

bool CFileSystemProbe::Exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

CFileSystemProbe& CFileSystemProbe::Instance() {
  static CFileSystemProbe s_probe;
  return s_probe;
}

// Takes copies of the globals, so a context that is kept does not follow later changes of mode or
// server.
RecordingPathContext RecordingPathContext::FromModule() {
  RecordingPathContext ctx;
  ctx.wDBMode = g_wDBMode;
  ctx.bNetwork = g_bNetwork;
  ctx.strServer = g_strServer;
  ctx.strAppPath = GetAppPath();
  return ctx;
}

// ---- Resolver -------------------------------------------------------------------------

namespace {

std::string ResolveOnServer(const std::string& path, const RecordingPathContext& ctx) {
  // D:\Rec\Cam1\x.avi is tried as \\SRV\D\Rec\Cam1\x.avi, \\SRV\Rec\Cam1\x.avi, ...
  std::string rest = path;
  // Only the colon goes: D:\Rec becomes D\Rec, which makes the drive letter the first share name
  // tried.
  if (rest.size() >= 2) rest.erase(1, 1);
  for (;;) {
    const std::string formed = "\\\\" + ctx.strServer + "\\" + rest;
    const size_t pos = rest.find('\\');
    if (ctx.Probe().Matches(formed)) return formed;
    // The bare file name has been tried once no backslash is left, and that ends the loop with an
    // empty result. Longer paths come first, so the fullest match wins.
    if (pos == std::string::npos || pos == 0) return std::string();
    rest.erase(0, pos + 1);
  }
}

std::string ResolveLocalCopy(const std::string& path, const RecordingPathContext& ctx) {
  IRecordingFileProbe& probe = ctx.Probe();
  if (probe.Exists(path)) return path;
  const size_t last = path.rfind('\\');
  const std::string name = last == std::string::npos ? path : path.substr(last + 1);
  const std::string inHost = ctx.strAppPath + name;
  if (probe.Exists(inHost)) return inHost;
  // X:\a\b\c\x.avi -> <host>b\c\x.avi
  if (last == std::string::npos || last == 0) return std::string();
  // The check for last == 0 above keeps last - 1 from wrapping round to the largest size_t. For
  // X:\a\b\c\x.avi, last is 8, prev is 6 and prev2 is 4, which gives second = b and lastDir = c.
  const size_t prev = path.rfind('\\', last - 1);
  if (prev == std::string::npos || prev == 0) return std::string();
  const size_t prev2 = path.rfind('\\', prev - 1);
  const size_t from = prev2 == std::string::npos ? 0 : prev2 + 1;
  const std::string second = path.substr(from, prev - from);
  const std::string lastDir = path.substr(prev + 1, last - prev - 1);
  const std::string inFolders = ctx.strAppPath + second + "\\" + lastDir + "\\" + name;
  if (probe.Exists(inFolders)) return inFolders;
  return std::string();
}

}  // namespace

std::string ResolveRecordingPath(const std::string& path, const RecordingPathContext& ctx) {
  if (path.empty() || path.compare(0, 2, "\\\\") == 0) return path;
  // Mode 4 is tested before the network flag, so a local copy is never looked up on the server
  // even when both are set.
  if (ctx.wDBMode == 4) return ResolveLocalCopy(path, ctx);
  if (!ctx.bNetwork) return path;
  return ResolveOnServer(path, ctx);
}

// ---- Span -------------------------------------------------------------------------------

CRecordingFileTimes::CRecordingFileTimes() : m_pFile(new CRecordingFile) {}
CRecordingFileTimes::~CRecordingFileTimes() { delete m_pFile; }

int CRecordingFileTimes::Open(const std::string& path) {
  if (!m_pFile->Open(path.c_str())) return 0;
  return m_pFile->TextLength();
}

SYSTEMTIME CRecordingFileTimes::Time(int nFrame) { return m_pFile->Time(nFrame); }

void CRecordingFileTimes::Close() { m_pFile->Close(); }

// Equal keys on return mean that the file gave no usable span; callers rely on that.
bool RefreshFileSpan(IFrameTimeSource& source, const std::string& path, std::string* pBegin,
                     std::string* pEnd) {
  const int n = source.Open(path);
  if (n <= 0) {
    *pEnd = *pBegin;
  } else {
    const SYSTEMTIME begin = source.Time(0);
    SYSTEMTIME end = source.Time(n - 1);
    if (vtime::IsZero(begin)) {
      // No readable first frame: nothing to replace the index's keys with.
      *pEnd = *pBegin;
    } else if (vtime::IsZero(end)) {
      *pBegin = RecordingKey(begin);
      *pEnd = *pBegin;
    } else {
      // An end earlier than the begin is taken as the next day: 23:59:50 to 00:00:10 with the same
      // date gets 86,400,000 ms added to its end.
      if (vtime::Compare(end, begin) < 0) end = vtime::AddMs(end, 86400000);  // across midnight
      *pBegin = RecordingKey(begin);
      *pEnd = RecordingKey(end);
      // A single frame has the same begin and end, which would read as unusable, so the file is
      // given a length of one second.
      if (*pBegin == *pEnd && n == 1) *pEnd = RecordingKey(vtime::AddMs(begin, 1000));
    }
  }
  // Reached after a failed Open too, so each source must accept Close without an open file.
  source.Close();
  return *pBegin != *pEnd;
}

// ---- Loading ------------------------------------------------------------------------------

bool FetchRecordingIndex(PFN_LoadDBNoReLoad pfnLoad, PFN_GetDBArray pfnGet, int nCamera,
                         int nTimeline, RecordingIndex* pIndex) {
  if (!pfnLoad || !pfnGet || !pIndex) return false;
  if (!pfnLoad(nCamera, nTimeline, 1)) return false;
  // Cleared only after the loader has reported success, which keeps the old entries when loading
  // fails. bReload is left to the caller.
  pIndex->Clear();
  pfnGet(&pIndex->aLabel, &pIndex->aState, &pIndex->aBegin, &pIndex->aEnd, &pIndex->aValue,
         &pIndex->aPath, nCamera, nTimeline);
  return true;
}
