// Per-file caches of the record store: idle connections and what opens learnt of tables.
//
// Connections: the last user of a connection gives it back here instead of disconnecting;
// the next open of the same file (same file state, same setting) takes it instead of
// connecting anew (about 1.3 ms under Wine). Idle connections are closed by a thread that
// lives only while some wait: after kIdleMs, or kClosedIdleMs for a file nobody has
// written for kClosedAgeMs (a past day: consecutive finds over a period reuse its
// connections); also by CloseIdleConnections, by CloseIdleConnectionsExcept (every day-list
// build: all but one to each of the list's files) and when more than kMaxIdle wait, so an
// old day file is held at most half a minute after its last use and the recorder can
// delete it.
#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "core/ThreadBody.h"
#include "taldb/Internal.h"

namespace taldb {

std::wstring FileKey(const std::wstring& path) {
  wchar_t full[MAX_PATH] = {};
  DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  std::wstring k = (n && n < MAX_PATH) ? std::wstring(full, n) : path;
  if (!k.empty()) CharLowerBuffW(&k[0], static_cast<DWORD>(k.size()));
  return k;
}

bool FileStamp::operator==(const FileStamp& o) const {
  return bValid && o.bValid && size == o.size && walSize == o.walSize &&
         CompareFileTime(&write, &o.write) == 0 && CompareFileTime(&created, &o.created) == 0 &&
         CompareFileTime(&walWrite, &o.walWrite) == 0;
}

namespace {

ULONGLONG Ticks(const FILETIME& f) { return (static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

// Folders and the names seen absent in them while the folder's last-write time was the one
// kept: creating or deleting a file in a folder changes that time, so an unchanged folder
// still lacks them. A look-up of an absent file costs about five times one of a present
// file under Wine (it searches the folder for the name in another case), more in a folder
// of many day files. Only a folder last written kSettledMs before the look-up that found
// the name absent is kept: a file created later in the same tick of the file system's clock
// would leave the folder's time as it was.
struct AbsentIn {
  FILETIME folderWrite{};
  std::set<std::wstring> names;
};
const ULONGLONG kSettledMs = 2000;

CRITICAL_SECTION& AbsentLock() {
  static CRITICAL_SECTION* cs = [] {
    auto* c = new CRITICAL_SECTION;  // never destroyed: used until the process ends
    InitializeCriticalSection(c);
    return c;
  }();
  return *cs;
}

std::map<std::wstring, AbsentIn>& Absent() {
  static auto* m = new std::map<std::wstring, AbsentIn>;
  return *m;
}

}  // namespace

bool GetAttributesUnlessKnownAbsent(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA* pOut) {
  // Named by the full path in lower case; asked for by the path as given (a name in another
  // case than on disk is itself a slow look-up under Wine).
  const std::wstring key = FileKey(path);
  const size_t slash = path.find_last_of(L"\\/"), keySlash = key.find_last_of(L"\\/");
  WIN32_FILE_ATTRIBUTE_DATA folder{};
  if (slash == std::wstring::npos || slash == 0 || keySlash == std::wstring::npos ||
      !GetFileAttributesExW(path.substr(0, slash).c_str(), GetFileExInfoStandard, &folder))
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, pOut) != 0;
  const std::wstring dir = key.substr(0, keySlash), name = key.substr(keySlash + 1);
  {
    CsLock l(AbsentLock());
    auto it = Absent().find(dir);
    if (it != Absent().end() && CompareFileTime(&it->second.folderWrite, &folder.ftLastWriteTime) == 0 &&
        it->second.names.count(name))
      return false;
  }
  if (GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, pOut)) return true;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG written = Ticks(folder.ftLastWriteTime);
  if (GetLastError() != ERROR_FILE_NOT_FOUND || written > Ticks(now) || Ticks(now) - written < kSettledMs * 10000)
    return false;
  CsLock l(AbsentLock());
  if (Absent().size() >= 1024) Absent().clear();
  AbsentIn& e = Absent()[dir];
  if (CompareFileTime(&e.folderWrite, &folder.ftLastWriteTime) != 0) {
    e.folderWrite = folder.ftLastWriteTime;
    e.names.clear();
  }
  if (e.names.size() < 64) e.names.insert(name);
  return false;
}

FileStamp StampOf(const std::wstring& path) {
  FileStamp s;
  WIN32_FILE_ATTRIBUTE_DATA a{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &a) || (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return s;
  s.bValid = true;
  s.size = (static_cast<ULONGLONG>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
  s.write = a.ftLastWriteTime;
  s.created = a.ftCreationTime;
  // SQLite in WAL mode writes beside the file; its log counts as part of the file's state.
  WIN32_FILE_ATTRIBUTE_DATA w{};
  if (GetAttributesUnlessKnownAbsent(path + L"-wal", &w)) {
    s.walSize = (static_cast<ULONGLONG>(w.nFileSizeHigh) << 32) | w.nFileSizeLow;
    s.walWrite = w.ftLastWriteTime;
  }
  return s;
}

namespace {

CRITICAL_SECTION& Lock() {
  static CRITICAL_SECTION* cs = [] {
    auto* c = new CRITICAL_SECTION;  // never destroyed: used until the process ends
    InitializeCriticalSection(c);
    return c;
  }();
  return *cs;
}

// ---- Idle connections ---------------------------------------------------------------

struct Idle {
  Connection* conn;
  FileStamp stamp;   // of the file when it was given back
  ULONGLONG since;   // GetTickCount64 then
  ULONGLONG limit;   // milliseconds it may wait
};

// How long a connection to the file may wait idle: longer when the file is closed (its
// last write, and its log's, lie kClosedAgeMs back).
ULONGLONG IdleLimit(const FileStamp& s) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  auto ms = [](const FILETIME& f) { return ((static_cast<ULONGLONG>(f.dwHighDateTime) << 32) | f.dwLowDateTime) / 10000; };
  const ULONGLONG t = ms(now), last = std::max(ms(s.write), ms(s.walWrite));
  return last <= t && t - last >= kClosedAgeMs ? kClosedIdleMs : kIdleMs;
}

// Under Lock(). Heap objects, never destroyed: at process exit the system closes the files.
std::vector<Idle>& IdleList() {
  static auto* v = new std::vector<Idle>;
  return *v;
}
// Under Lock(): taken from the idle list, for the closing thread to disconnect.
std::vector<Connection*>& Doomed() {
  static auto* v = new std::vector<Connection*>;
  return *v;
}
HANDLE g_hWake = nullptr;      // wakes the closing thread
bool g_bCloserRunning = false;

void Disconnect(std::vector<Connection*>& v) {
  for (Connection* c : v) delete c;
  v.clear();
}

void CloseIdleConnections();

DWORD WINAPI CloserMain(void* module) {
  // A failed allocation ends the closing; the next connection put aside starts it again.
  if (RunThreadBody([] { CloseIdleConnections(); }) != 0) {
    CsLock l(Lock());
    g_bCloserRunning = false;
  }
  // The thread held the module loaded while connections waited.
  FreeLibraryAndExitThread(static_cast<HMODULE>(module), 0);
  return 0;
}

void CloseIdleConnections() {
  for (;;) {
    std::vector<Connection*> expired;
    DWORD wait = INFINITE;
    {
      CsLock l(Lock());
      const ULONGLONG now = GetTickCount64();
      std::vector<Idle>& list = IdleList();
      expired.swap(Doomed());
      for (size_t i = 0; i < list.size();) {
        if (now - list[i].since >= list[i].limit) {
          expired.push_back(list[i].conn);
          list.erase(list.begin() + i);
        } else {
          wait = std::min<DWORD>(wait, static_cast<DWORD>(list[i].limit - (now - list[i].since)) + 1);
          ++i;
        }
      }
      if (list.empty() && expired.empty()) {
        g_bCloserRunning = false;
        break;
      }
    }
    Disconnect(expired);
    if (wait != INFINITE) WaitForSingleObject(g_hWake, wait);
  }
}

// Under Lock(): makes sure the closing thread runs; false when it cannot be started.
// bSooner: the new entry may expire before those that wait already.
bool EnsureCloser(bool bSooner) {
  if (g_bCloserRunning) {
    if (bSooner) SetEvent(g_hWake);  // it waits for a later expiry: let it count again
    return true;
  }
  if (!g_hWake) g_hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  HMODULE self = nullptr;
  if (!g_hWake || !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&CloserMain),
                                      &self))
    return false;
  HANDLE t = CreateThread(nullptr, 0, CloserMain, self, 0, nullptr);
  if (!t) {
    FreeLibrary(self);
    return false;
  }
  CloseHandle(t);
  g_bCloserRunning = true;
  return true;
}

// Deleter of pooled shared pointers: the last user gives the connection back.
void GiveBack(Connection* c) {
  if (!c) return;
  if (!c->Reusable() || c->PoolKey().empty()) {
    delete c;
    return;
  }
  if (!c->IsAccess() && c->TakeGrown()) {
    // The pages SQLite cached for the last users go back to the heap: the memory of a find
    // over many days stays that of the days being read, not that of every day kept idle.
    // A connection that read a few rows since (an open and a show, the walk of a find over a
    // day read ahead) keeps them: the statement would cost more than they hold.
    std::string err;
    if (GetQueryHooks().pageCacheGivenBack) GetQueryHooks().pageCacheGivenBack();
    RunStatement(*c, "PRAGMA shrink_memory", nullptr, nullptr, err);
  }
  // The stamp it was acquired with, when it has one: a write since then shows as a change at
  // the next acquire, which then takes a new connection.
  Idle e{c, c->AcquireStamp().bValid ? c->AcquireStamp() : StampOf(c->PoolKey()), GetTickCount64(), kIdleMs};
  e.limit = IdleLimit(e.stamp);
  std::vector<Connection*> drop;
  {
    CsLock l(Lock());
    std::vector<Idle>& list = IdleList();
    const bool sooner = e.limit < kClosedIdleMs &&
                        std::any_of(list.begin(), list.end(), [](const Idle& i) { return i.limit >= kClosedIdleMs; });
    if (e.stamp.bValid && EnsureCloser(sooner)) {
      list.push_back(e);
      while (list.size() > kMaxIdle) {
        drop.push_back(list.front().conn);
        list.erase(list.begin());
      }
      c = nullptr;
    }
  }
  if (c) drop.push_back(c);
  Disconnect(drop);
}

}  // namespace

std::shared_ptr<Connection> AcquireConnection(const std::wstring& path, std::string& err) {
  if (!path.empty()) {
    const std::wstring key = FileKey(path);
    const FileStamp now = StampOf(path);
    const ConnectionSettings cs = ReadConnectionSettings();
    Connection* found = nullptr;
    std::vector<Connection*> stale;
    {
      CsLock l(Lock());
      std::vector<Idle>& list = IdleList();
      for (size_t i = list.size(); i-- > 0;) {  // the newest first
        const Idle& e = list[i];
        if (e.conn->PoolKey() != key) continue;
        if (e.stamp != now || e.conn->Template() != cs.templ || e.conn->UnixPath() != cs.bUnixPath) {
          stale.push_back(e.conn);  // the file was written or replaced, or the setting changed
          list.erase(list.begin() + i);
        } else if (!found) {
          found = e.conn;
          list.erase(list.begin() + i);
        }
      }
    }
    Disconnect(stale);
    if (found) {
      found->SetAcquireStamp(now);
      return std::shared_ptr<Connection>(found, GiveBack);
    }
    std::unique_ptr<Connection> c(new Connection);
    if (!c->Open(path, err, &cs, now.bValid)) return nullptr;  // a valid stamp: a file, not a folder
    c->SetAcquireStamp(now);
    return std::shared_ptr<Connection>(c.release(), GiveBack);
  }
  std::unique_ptr<Connection> c(new Connection);
  if (!c->Open(path, err)) return nullptr;
  return std::shared_ptr<Connection>(c.release(), GiveBack);
}

void CloseIdleConnections(bool bWait) {
  std::vector<Connection*> all;
  {
    CsLock l(Lock());
    for (const Idle& e : IdleList()) all.push_back(e.conn);
    IdleList().clear();
    if (!bWait && !all.empty() && EnsureCloser(true)) {
      Doomed().insert(Doomed().end(), all.begin(), all.end());
      all.clear();
    }
  }
  Disconnect(all);
}

void CloseIdleConnectionsExcept(const std::vector<std::wstring>& paths) {
  std::set<std::wstring> keep;
  for (const std::wstring& p : paths) keep.insert(FileKey(p));
  std::vector<Connection*> drop;
  {
    // One per file waits on, the newest (the next open takes it): several were given back
    // when days were read beside each other. A file changed since is not looked at here
    // (tens of microseconds a file under Wine): the next acquire connects anew.
    CsLock l(Lock());
    std::set<std::wstring> kept;
    std::vector<Idle>& list = IdleList();
    for (size_t i = list.size(); i-- > 0;) {
      const std::wstring& key = list[i].conn->PoolKey();
      if (keep.count(key) && kept.insert(key).second) continue;
      drop.push_back(list[i].conn);
      list.erase(list.begin() + i);
    }
  }
  Disconnect(drop);
}

int IdleConnectionCount() {
  CsLock l(Lock());
  return static_cast<int>(IdleList().size());
}

// ---- Table facts --------------------------------------------------------------------

namespace {

const size_t kMaxFacts = 1024;

struct FactsEntry {
  FileStamp stamp;
  TableFacts facts;
};

struct KeywordsEntry {
  FileStamp stamp;
  KeywordColourTable keywords;
};

std::map<std::wstring, KeywordsEntry>& KeywordsOfFiles() {
  static auto* m = new std::map<std::wstring, KeywordsEntry>;
  return *m;
}

std::map<std::wstring, FactsEntry>& Facts() {
  static auto* m = new std::map<std::wstring, FactsEntry>;
  return *m;
}

std::wstring FactsKey(const std::wstring& fileKey, const std::string& table, const std::string& key) {
  std::string names = table + "|" + key;
  for (char& ch : names) ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
  return fileKey + L"|" + Widen(names.c_str());
}

}  // namespace

bool LookupFacts(const std::wstring& fileKey, const std::string& table, const std::string& key, const FileStamp& stamp,
                 TableFacts* pOut) {
  if (!stamp.bValid) return false;
  CsLock l(Lock());
  auto it = Facts().find(FactsKey(fileKey, table, key));
  if (it == Facts().end() || it->second.stamp != stamp) return false;
  *pOut = it->second.facts;
  return true;
}

void StoreFacts(const std::wstring& fileKey, const std::string& table, const std::string& key, const FileStamp& stamp,
                const TableFacts& facts) {
  if (!stamp.bValid) return;
  CsLock l(Lock());
  if (Facts().size() >= kMaxFacts) Facts().clear();
  FactsEntry& e = Facts()[FactsKey(fileKey, table, key)];
  e.stamp = stamp;
  e.facts = facts;
}

void ForgetFacts(const std::wstring& fileKey) {
  CsLock l(Lock());
  const std::wstring prefix = fileKey + L"|";
  auto& m = Facts();
  for (auto it = m.lower_bound(prefix); it != m.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
    it = m.erase(it);
  KeywordsOfFiles().erase(fileKey);
}

void ForgetAllFacts() {
  CsLock l(Lock());
  Facts().clear();
  KeywordsOfFiles().clear();
}

bool LookupKeywords(const std::wstring& fileKey, const FileStamp& stamp, KeywordColourTable* pOut) {
  if (!stamp.bValid) return false;
  CsLock l(Lock());
  auto it = KeywordsOfFiles().find(fileKey);
  if (it == KeywordsOfFiles().end() || it->second.stamp != stamp) return false;
  *pOut = it->second.keywords;
  return true;
}

void StoreKeywords(const std::wstring& fileKey, const FileStamp& stamp, const KeywordColourTable& k) {
  if (!stamp.bValid) return;
  CsLock l(Lock());
  if (KeywordsOfFiles().size() >= kMaxFacts) KeywordsOfFiles().clear();
  KeywordsEntry& e = KeywordsOfFiles()[fileKey];
  e.stamp = stamp;
  e.keywords = k;
}

}  // namespace taldb
