// Indexel.dll: the recorder's recording-index loader (stand-in). Reads the index
// files of the installation (IndexFormat.h) into a per camera and time line cache
// and hands them out as the six arrays of a recording index.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "IndexFormat.h"
#include "core/CsLock.h"

namespace {

const int kCameras = 64;
const int kTimelines = 100;

struct CachedIndex {
  bool bLoaded = false;
  FILETIME ftWrite{};
  DWORD dwSize = 0;
  std::vector<indexel::IndexLine> lines;
};

HMODULE g_hSelf = nullptr;
CRITICAL_SECTION g_cs;
int g_nLogMode = 1;
std::string g_strRoot;  // installation folder, trailing backslash
CachedIndex* g_pCache = nullptr;  // kCameras x kTimelines

std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '\\' && s.back() != '/') s += '\\';
  return s;
}

// The folder of this library, unless "Indexel.ini" beside it names another root.
std::string DefaultRoot() {
  char sz[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(g_hSelf, sz, MAX_PATH);
  std::string dir(sz, n);
  const size_t slash = dir.find_last_of("\\/");
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  char root[MAX_PATH] = {};
  GetPrivateProfileStringA("Index", "Root", "", root, MAX_PATH, (dir + "Indexel.ini").c_str());
  return root[0] ? WithSlash(root) : dir;
}

bool InRange(int nCamera, int nTimeline) {
  return nCamera >= 0 && nCamera < kCameras && nTimeline >= 0 && nTimeline < kTimelines;
}

CachedIndex& Slot(int nCamera, int nTimeline) { return g_pCache[nCamera * kTimelines + nTimeline]; }

std::string IndexPath(int nCamera, int nTimeline) {
  return g_strRoot + indexel::IndexFileName(g_nLogMode, nCamera, nTimeline);
}

bool ValidKey(const std::string& key) {
  return key.size() == 17 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the index file into the slot. A missing file is an empty index; a file
// that cannot be read leaves the slot as it was and fails. With bOnlyChanged the
// file is read only when its size or write time differs from the cached one.
bool ReadIndex(int nCamera, int nTimeline, bool bOnlyChanged) {
  CachedIndex& slot = Slot(nCamera, nTimeline);
  const std::string path = IndexPath(nCamera, nTimeline);
  WIN32_FILE_ATTRIBUTE_DATA fa;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &fa)) {
    const DWORD err = GetLastError();
    if (err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND) return false;
    slot.lines.clear();
    slot.bLoaded = true;
    slot.dwSize = 0;
    slot.ftWrite = FILETIME{};
    return true;
  }
  if (bOnlyChanged && slot.bLoaded && slot.dwSize == fa.nFileSizeLow &&
      CompareFileTime(&slot.ftWrite, &fa.ftLastWriteTime) == 0) {
    return true;
  }
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::string text;
  char buf[4096];
  size_t got;
  while ((got = fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, got);
  std::vector<indexel::IndexLine> lines;
  for (size_t from = 0; from < text.size();) {
    size_t eol = text.find('\n', from);
    if (eol == std::string::npos) eol = text.size();
    const std::string one = text.substr(from, eol - from);
    from = eol + 1;
    indexel::IndexLine line;
    if (!indexel::ParseIndexLine(one, &line)) continue;
    if (!ValidKey(line.begin)) continue;
    if (!ValidKey(line.end) || line.end < line.begin) line.end = line.begin;  // unknown end: still open
    lines.push_back(line);
  }
  fclose(f);
  // The index lists recordings in time order; keep it so even if lines were appended late.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const indexel::IndexLine& a, const indexel::IndexLine& b) { return a.begin < b.begin; });
  slot.lines.swap(lines);
  slot.bLoaded = true;
  slot.dwSize = fa.nFileSizeLow;
  slot.ftWrite = fa.ftLastWriteTime;
  return true;
}

bool WriteIndex(int nCamera, int nTimeline, const std::vector<indexel::IndexLine>& lines) {
  const std::string path = IndexPath(nCamera, nTimeline);
  CreateDirectoryA((g_strRoot + "Index").c_str(), nullptr);
  const std::string tmp = path + ".tmp";
  FILE* f = fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = true;
  for (const indexel::IndexLine& l : lines) {
    const std::string text = indexel::FormatIndexLine(l) + "\r\n";
    ok = ok && fwrite(text.data(), 1, text.size(), f) == text.size();
  }
  ok = fclose(f) == 0 && ok;
  if (!ok || !MoveFileExA(tmp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    DeleteFileA(tmp.c_str());
    return false;
  }
  return true;
}

void EnsureRoot() {
  if (g_strRoot.empty()) g_strRoot = DefaultRoot();
}

}  // namespace

extern "C" {

// Log mode 2 reads the local-copy ("Backup") index files, any other the camera files.
int __stdcall SeLogMode(int nMode) {
  CsLock lock(g_cs);
  if (nMode != g_nLogMode) {
    g_nLogMode = nMode;
    for (int i = 0; i < kCameras * kTimelines; ++i) g_pCache[i] = CachedIndex();
  }
  return 1;
}

// Reads the index of a camera and time line again. Non-zero: the index is ready.
BYTE __stdcall LoadDB(int nCamera, int nTimeline) {
  if (!InRange(nCamera, nTimeline)) return 0;
  CsLock lock(g_cs);
  EnsureRoot();
  const bool ok = ReadIndex(nCamera, nTimeline, false);
  return ok ? 1 : 0;
}

// Makes the index ready, reading the file only when it changed since the last read.
// With nFlag 0 nothing is read: the result tells whether an index is cached.
BYTE __stdcall LoadDBNoReLoad(int nCamera, int nTimeline, int nFlag) {
  if (!InRange(nCamera, nTimeline)) return 0;
  CsLock lock(g_cs);
  EnsureRoot();
  bool ok;
  if (nFlag == 0)
    ok = Slot(nCamera, nTimeline).bLoaded;
  else
    ok = ReadIndex(nCamera, nTimeline, true);
  return ok ? 1 : 0;
}

// Fills the six arrays with the cached index (read first if it is not cached yet).
void __stdcall GetDBArray(std::vector<std::string>* aLabel, std::vector<BYTE>* aState,
                                                std::vector<std::string>* aBegin, std::vector<std::string>* aEnd,
                                                std::vector<DWORD>* aValue, std::vector<std::string>* aPath,
                                                int nCamera, int nTimeline) {
  if (!aLabel || !aState || !aBegin || !aEnd || !aValue || !aPath) return;
  aLabel->clear();
  aState->clear();
  aBegin->clear();
  aEnd->clear();
  aValue->clear();
  aPath->clear();
  if (!InRange(nCamera, nTimeline)) return;
  CsLock lock(g_cs);
  EnsureRoot();
  CachedIndex& slot = Slot(nCamera, nTimeline);
  if (!slot.bLoaded) ReadIndex(nCamera, nTimeline, false);
  for (const indexel::IndexLine& l : slot.lines) {
    aLabel->push_back(l.label);
    aState->push_back(l.state);
    aBegin->push_back(l.begin);
    aEnd->push_back(l.end);
    aValue->push_back(l.value);
    aPath->push_back(l.path);
  }
}

// Writes the six arrays as the index of a camera and time line (the shortest array
// decides the entry count). Non-zero on success.
BYTE __stdcall SetDBArray(std::vector<std::string>* aLabel, std::vector<BYTE>* aState,
                                                std::vector<std::string>* aBegin, std::vector<std::string>* aEnd,
                                                std::vector<DWORD>* aValue, std::vector<std::string>* aPath,
                                                int nCamera, int nTimeline) {
  if (!aLabel || !aState || !aBegin || !aEnd || !aValue || !aPath || !InRange(nCamera, nTimeline)) return 0;
  const size_t n = std::min({aLabel->size(), aState->size(), aBegin->size(), aEnd->size(), aValue->size(),
                             aPath->size()});
  std::vector<indexel::IndexLine> lines(n);
  for (size_t i = 0; i < n; ++i) {
    lines[i].label = (*aLabel)[i];
    lines[i].state = (*aState)[i];
    lines[i].begin = (*aBegin)[i];
    lines[i].end = (*aEnd)[i];
    lines[i].value = (*aValue)[i];
    lines[i].path = (*aPath)[i];
    // Separators and line ends would break the line format.
    for (std::string* s : {&lines[i].label, &lines[i].begin, &lines[i].end})
      std::replace_if(s->begin(), s->end(), [](char c) { return c == '|' || c == '\r' || c == '\n'; }, '_');
    std::replace_if(lines[i].path.begin(), lines[i].path.end(), [](char c) { return c == '\r' || c == '\n'; }, '_');
  }
  CsLock lock(g_cs);
  EnsureRoot();
  const bool ok = WriteIndex(nCamera, nTimeline, lines) && ReadIndex(nCamera, nTimeline, false);
  return ok ? 1 : 0;
}

// Not one of the recorder's entry points: lets a test or the demo host point the
// loader at an installation folder (empty: back to the default).
void __stdcall IndexelSetRoot(const char* pszRoot) {
  CsLock lock(g_cs);
  g_strRoot = pszRoot && *pszRoot ? WithSlash(pszRoot) : std::string();
  for (int i = 0; i < kCameras * kTimelines; ++i) g_pCache[i] = CachedIndex();
}

BOOL WINAPI DllMain(HINSTANCE hInst, DWORD dwReason, LPVOID) {
  if (dwReason == DLL_PROCESS_ATTACH) {
    g_hSelf = hInst;
    InitializeCriticalSection(&g_cs);
    g_pCache = new CachedIndex[kCameras * kTimelines];
  } else if (dwReason == DLL_PROCESS_DETACH) {
    delete[] g_pCache;
    g_pCache = nullptr;
    DeleteCriticalSection(&g_cs);
  }
  return TRUE;
}

}  // extern "C"
