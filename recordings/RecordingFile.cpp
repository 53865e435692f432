#include "recordings/RecordingFile.h"

#include <stdlib.h>
#include <string.h>

#include <objbase.h>

#include "recordings/AviCheck.h"

namespace {

// atoi of n characters starting at p.
int FieldAt(const char* p, int n) {
  char buf[8] = {};
  memcpy(buf, p, n);
  return atoi(buf);
}

bool KeyToTime(const char* key, SYSTEMTIME* pOut) {
  if (strnlen(key, 18) != 17) return false;
  SYSTEMTIME t{};
  t.wYear = WORD(FieldAt(key, 4));
  t.wMonth = WORD(FieldAt(key + 4, 2));
  t.wDay = WORD(FieldAt(key + 6, 2));
  t.wHour = WORD(FieldAt(key + 8, 2));
  t.wMinute = WORD(FieldAt(key + 10, 2));
  t.wSecond = WORD(FieldAt(key + 12, 2));
  t.wMilliseconds = WORD(FieldAt(key + 14, 3));
  *pOut = t;
  return true;
}

// Walks a text field by field: each field is the text up to a delimiter (or the end).
class FieldCursor {
 public:
  explicit FieldCursor(const char* p) : m_p(p) {}
  // The field's text; the cursor moves past the delimiter.
  std::string Next(char delim) {
    const char* e = strchr(m_p, delim);
    std::string s = e ? std::string(m_p, e) : std::string(m_p);
    m_p = e ? e + 1 : m_p + strlen(m_p);
    return s;
  }
  int NextInt(char delim) { return atoi(Next(delim).c_str()); }

 private:
  const char* m_p;
};

// Seconds field "ss.fff": whole part and milliseconds, truncated. Read from the
// digits themselves so that e.g. "09.100" is 100 ms, not 99.
void ParseSeconds(const std::string& s, int* pSec, int* pMs) {
  *pSec = atoi(s.c_str());
  int ms = 0;
  const char* dot = strchr(s.c_str(), '.');
  if (dot) {
    const char* q = dot + 1;
    for (int i = 0; i < 3; ++i) {
      ms *= 10;
      if (*q >= '0' && *q <= '9') ms += *q++ - '0';
    }
  }
  *pMs = ms % 1000;
}

}  // namespace

TimeChunkTimes ParseTimeChunk(const char buf[kTimeChunkSize]) {
  TimeChunkTimes r;
  r.bStart = KeyToTime(buf, &r.start);
  r.bEnd = KeyToTime(buf + 18, &r.end);
  return r;
}

FrameTextForm ParseFrameTimeText(const char* text, const SYSTEMTIME& lastFull, bool bFirstFrame, SYSTEMTIME* pOut) {
  *pOut = SYSTEMTIME{};
  if (!text) return FRAMETEXT_NONE;
  const bool full = strncmp(text, "Event#", 6) == 0;
  const bool shortForm = text[0] == '#';
  if (bFirstFrame ? strncmp(text, "Event#1-", 8) != 0 : !(full || shortForm)) return FRAMETEXT_NONE;
  const char* dash = strchr(text, '-');
  FieldCursor c(dash ? dash + 1 : text + strlen(text));
  SYSTEMTIME t{};
  if (full) {
    t.wHour = WORD(c.NextInt(':'));
    t.wMinute = WORD(c.NextInt(':'));
    t.wSecond = WORD(c.NextInt('('));
    t.wYear = WORD(c.NextInt('/'));
    t.wMonth = WORD(c.NextInt('/'));
    t.wDay = WORD(c.NextInt(')'));
    *pOut = t;
    return FRAMETEXT_FULL;
  }
  t.wYear = lastFull.wYear;
  t.wMonth = lastFull.wMonth;
  t.wDay = lastFull.wDay;
  t.wHour = WORD(c.NextInt(':'));
  t.wMinute = WORD(c.NextInt(':'));
  int sec = 0, ms = 0;
  ParseSeconds(c.Next('('), &sec, &ms);
  t.wSecond = WORD(sec);
  t.wMilliseconds = WORD(ms);
  *pOut = t;
  return FRAMETEXT_SHORT;
}

int TimeLineCountFromNames(const std::vector<std::string>& names) {
  int n = 0;
  for (const std::string& name : names) {
    if (name.size() < 6) continue;
    const std::string tail = name.substr(name.size() - 6);
    if (_strnicmp(tail.c_str(), ".dst", 4) != 0) continue;
    const int v = atoi(tail.c_str() + 4);
    if (v > n) n = v;
  }
  return n;
}

bool StreamHasSample(PAVISTREAM ps, LONG n) {
  return ps && n >= 0 && AVIStreamFindSample(ps, n, FIND_ANY | FIND_PREV) == n;
}

TimeChunkTimes ReadTimeChunk(PAVIFILE pFile) {
  char buf[kTimeChunkSize] = {};
  if (pFile) {
    // Whatever the call copied counts; the value checks below reject the rest.
    LONG size = kTimeChunkSize;
    AVIFileReadData(pFile, mmioFOURCC('T', 'I', 'M', 'E'), buf, &size);
  }
  return ParseTimeChunk(buf);
}

SYSTEMTIME ReadFrameTime(PAVIFILE pFile, PAVISTREAM pText, int nFrame, SYSTEMTIME* pFileTime) {
  SYSTEMTIME t{};
  if (nFrame < 0) return t;
  if (nFrame == 0) {
    TimeChunkTimes tc = ReadTimeChunk(pFile);
    if (tc.bStart) {
      *pFileTime = tc.start;
      return tc.start;
    }
  }
  if (!StreamHasSample(pText, nFrame)) return t;
  char buf[kFrameTextBufSize] = {};
  LONG bytes = 0, samples = 0;
  if (AVIStreamRead(pText, nFrame, 1, buf, sizeof(buf) - 1, &bytes, &samples) != AVIERR_OK || samples < 1)
    return t;
  buf[sizeof(buf) - 1] = 0;
  if (ParseFrameTimeText(buf, *pFileTime, nFrame == 0, &t) == FRAMETEXT_FULL) *pFileTime = t;
  return t;
}

int TakeRecordingStreams(PAVIFILE pFile, PAVISTREAM streams[kMaxRecordingStreams]) {
  int n = 0;
  for (LONG i = 0;; ++i) {
    PAVISTREAM ps = nullptr;
    if (AVIFileGetStream(pFile, &ps, 0, i) != AVIERR_OK || !ps) break;
    if (n >= kMaxRecordingStreams) {
      AVIStreamRelease(ps);
      break;
    }
    streams[n++] = ps;
  }
  return n;
}

int CountTimeLines(const std::string& hostFolder, int nCamera, int nDBMode) {
  char pattern[MAX_PATH + 32];
  snprintf(pattern, sizeof(pattern), nDBMode == 4 ? "%sBackup%d.dst*" : "%sCam%d.dst*", hostFolder.c_str(),
           nCamera);
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern, &fd);
  if (h == INVALID_HANDLE_VALUE) return 0;
  do {
    if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return TimeLineCountFromNames(names);
}

bool MustLoadCodecLibraries() {
  HKEY hKey = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0, KEY_WRITE,
                    &hKey) != ERROR_SUCCESS)
    return true;
  static const char kValue[] = "Install Codec";
  const bool written =
      RegSetValueExA(hKey, "Test", 0, REG_SZ, reinterpret_cast<const BYTE*>(kValue), sizeof(kValue)) == ERROR_SUCCESS;
  if (written) RegDeleteValueA(hKey, "Test");
  RegCloseKey(hKey);
  return !written;
}

PAVIFILE OpenCheckedRecording(const char* pszPath) {
  const CCheckedRecording rec(pszPath);
  if (!rec.Ok()) {
    TraceRefusedRecording(pszPath, rec.Result());
    return nullptr;
  }
  PAVIFILE pFile = nullptr;
  if (AVIFileOpenA(&pFile, rec.ReaderPath(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) != AVIERR_OK) return nullptr;
  return pFile;
}

bool CRecordingFile::Open(const char* pszPath) {
  Close();
  if (!pszPath) return false;
  // The file handler is a COM object: worker threads (the index loader's) have no COM yet.
  const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  m_bComInit = SUCCEEDED(hrCom);
  m_pFile = OpenCheckedRecording(pszPath);
  if (!m_pFile) {
    Close();
    return false;
  }
  m_nStreams = TakeRecordingStreams(m_pFile, m_Streams);
  // Short texts before any full one take the file's start date.
  const TimeChunkTimes tc = ReadTimeChunk(m_pFile);
  if (tc.bStart) m_FileTime = tc.start;
  for (int i = 0; i < m_nStreams; ++i) {
    AVISTREAMINFOA si{};
    if (AVIStreamInfoA(m_Streams[i], &si, sizeof(si)) == AVIERR_OK && si.fccType == streamtypeTEXT) {
      m_pText = m_Streams[i];
      m_nTextLength = AVIStreamLength(m_pText);
      if (m_nTextLength < 0) m_nTextLength = 0;
      break;
    }
  }
  return true;
}

SYSTEMTIME CRecordingFile::Time(int nFrame) {
  if (!m_pFile) return SYSTEMTIME{};
  return ReadFrameTime(m_pFile, m_pText, nFrame, &m_FileTime);
}

void CRecordingFile::Close() {
  for (int i = 0; i < m_nStreams; ++i)
    if (m_Streams[i]) AVIStreamRelease(m_Streams[i]);
  memset(m_Streams, 0, sizeof(m_Streams));
  m_nStreams = 0;
  m_pText = nullptr;
  m_nTextLength = 0;
  m_FileTime = SYSTEMTIME{};
  if (m_pFile) {
    AVIFileRelease(m_pFile);
    m_pFile = nullptr;
  }
  if (m_bComInit) CoUninitialize();
  m_bComInit = false;
}
