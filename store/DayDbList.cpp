#include "store/DayDbList.h"

#include <cstdio>

#include "core/ModulePaths.h"
#include "store/HostStores.h"
#include "core/TimeOps.h"
#include "store/StopPoll.h"
#include "taldb/TalDB.h"

std::vector<DayDbList*> g_RegisterDayLists;
DayDbList g_MonitorDayList;

const char kPosFilePattern[] = "pos%.4d%.2d%.2d.mdb";
const char kMonitorFilePattern[] = "sys%.4d%.2d%.2d.mdb";
const char kMonitorTable[] = "DATA_MONITOR";

namespace {

// Takes the pointer by reference and nulls it, so a second call on the same entry does nothing.
void DestroyTable(CTalDB*& p) {
  if (p) {
    p->Close();
    delete p;
    p = nullptr;
  }
}

// A directory of that name does not count as a file.
bool FileSystemExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

StoreHooks& Hooks() {
  static StoreHooks h = {};
  return h;
}

}  // namespace

void DayDbList::Release() {
  for (DayDbEntry& e : Days) DestroyTable(e.pDb);
  Days.clear();
  bRebuild = true;
  bChanged = true;
  bUnread = false;
  From = SYSTEMTIME{};
  To = SYSTEMTIME{};
}

// Only appends what is missing, so existing lists and pointers to them survive a repeated call.
void EnsureRegisterDayLists() {
  while (g_RegisterDayLists.size() < kRegisterDayListCount) g_RegisterDayLists.push_back(new DayDbList);
}

void DeleteRegisterDayLists() {
  for (DayDbList* p : g_RegisterDayLists) delete p;
  g_RegisterDayLists.clear();
}

StoreHooks& GetStoreHooks() { return Hooks(); }
void ResetStoreHooks() { Hooks() = StoreHooks{}; }

bool StoreFileExists(const std::string& path) {
  return Hooks().fileExists ? Hooks().fileExists(path) : FileSystemExists(path);
}

CTalDB* OpenTable(const std::string& path, const char* pszTable, bool bSortById) {
  if (!StoreFileExists(path)) return nullptr;
  CTalDB* p = new CTalDB;
  if (p->SetAccessProvider(path.c_str(), pszTable, "")) {
    if (bSortById) p->SetSort("ID");
    if (p->OpenEx(nullptr, 1, 1) && p->GetRecordCount() != 0) return p;
  }
  if (p->IsOpen()) p->Close();
  delete p;
  return nullptr;
}

CTalDB* ProbeTable(const std::string& path, const char* pszTable, bool bSortById, bool* pUnreadable) {
  if (pUnreadable) *pUnreadable = false;
  if (!StoreFileExists(path)) return nullptr;
  CTalDB* p = new CTalDB;
  if (p->SetAccessProvider(path.c_str(), pszTable, "")) {
    if (bSortById) p->SetSort("ID");
    if (p->HasRecords()) return p;
    // An empty table answers without an error; a file locked by its writer with one.
    const char* err = p->GetLastError();
    if (pUnreadable && err && *err) *pUnreadable = true;
  }
  delete p;
  return nullptr;
}

std::string RegisterTableName(int nCamera) {
  char buf[32];
  snprintf(buf, sizeof(buf), "DATA_REGISTER%.2d", nCamera + 1);
  return buf;
}

// The pattern must take exactly three integers: 5 March 2024 with the register pattern gives
// pos20240305.mdb.
std::string FormatDayFileName(const char* pszPattern, const SYSTEMTIME& day) {
  char buf[MAX_PATH];
  snprintf(buf, sizeof(buf), pszPattern, day.wYear, day.wMonth, day.wDay);
  return buf;
}

// The root must end with a backslash, as the name is appended directly. The DataBase path is
// returned without checking that the file exists.
std::string ResolveDayFilePath(const std::string& root, const std::string& fileName, WORD wMode) {
  if (wMode == DBMODE_LOCAL) {
    std::string beside = root + fileName;
    if (StoreFileExists(beside)) return beside;
  }
  return root + "DataBase\\" + fileName;
}

CTalDB* OpenDayTable(const std::string& root, const char* pszPattern, const SYSTEMTIME& day, WORD wMode,
                     const char* pszTable, bool bSortById) {
  std::string path = ResolveDayFilePath(root, FormatDayFileName(pszPattern, day), wMode);
  return OpenTable(path, pszTable, bSortById);
}

namespace {

struct Builder {
  DayDbList& list;
  const char* pattern;
  std::string table;
  int camera;  // -1: monitor table
  std::string root;
  SYSTEMTIME today;
  bool live;
  StopPoll stop;
  bool stopped = false;
  bool unread = false;

  // Asked before every day (a probe costs far more than the ask): a stopped build probes
  // nothing more.
  bool Stopped() {
    if (!stopped && stop.StoppedNow()) stopped = true;
    return stopped;
  }

  // The day's entry with its table, closed; pDb null when the day has none (today in live
  // mode is skipped). The database is asked for one record; the table is opened when used.
  DayDbEntry Probe(const SYSTEMTIME& d) {
    DayDbEntry e;
    e.Day = d;
    if (Stopped()) return e;
    if (GetStoreHooks().dayProbe) GetStoreHooks().dayProbe(d);
    if (live && ts::CompareDate(d, today) == 0) return e;
    e.Path = ResolveDayFilePath(root, FormatDayFileName(pattern, d), g_wDBMode);
    e.Table = table;
    bool locked = false;
    e.pDb = ProbeTable(e.Path, table.c_str(), true, &locked);
    if (locked) unread = true;
    return e;
  }

  void ClearEntries() {
    for (DayDbEntry& e : list.Days) DestroyTable(e.pDb);
    list.Days.clear();
  }

  void Rebuild(const SYSTEMTIME& from, const SYSTEMTIME& to) {
    if (!list.Days.empty()) ClearEntries();
    list.From = SYSTEMTIME{};
    list.To = SYSTEMTIME{};
    bool hit = false;
    for (SYSTEMTIME d = from; ts::CompareDate(d, to) <= 0 && !Stopped(); ts::AddDays(d, 1)) {
      DayDbEntry e = Probe(d);
      if (!e.pDb) continue;
      list.Days.push_back(std::move(e));
      if (!hit) list.From = d;
      list.To = d;
      hit = true;
    }
    list.bRebuild = !hit;
  }

  void Refill(const SYSTEMTIME& from, const SYSTEMTIME& to) {
    size_t used = 0;
    list.From = SYSTEMTIME{};
    list.To = SYSTEMTIME{};
    for (SYSTEMTIME d = from; ts::CompareDate(d, to) <= 0 && !Stopped(); ts::AddDays(d, 1)) {
      DayDbEntry e = Probe(d);
      if (!e.pDb) continue;
      if (used < list.Days.size()) {
        DestroyTable(list.Days[used].pDb);
        list.Days[used] = std::move(e);
      } else {
        list.Days.push_back(std::move(e));
      }
      if (used == 0) list.From = d;
      list.To = d;
      ++used;
    }
    for (size_t i = used; i < list.Days.size(); ++i) DestroyTable(list.Days[i].pDb);
    list.Days.resize(used);
    list.bRebuild = used == 0;
  }

  void Adjust(const SYSTEMTIME& from, const SYSTEMTIME& to) {
    // Front.
    if (ts::CompareDate(list.From, from) < 0) {
      size_t n = 0;
      while (n < list.Days.size() && ts::CompareDate(list.Days[n].Day, from) < 0) DestroyTable(list.Days[n++].pDb);
      list.Days.erase(list.Days.begin(), list.Days.begin() + n);
      if (!list.Days.empty()) list.From = list.Days.front().Day;
    } else if (ts::CompareDate(list.From, from) > 0) {
      SYSTEMTIME d = list.From;
      for (ts::AddDays(d, -1); ts::CompareDate(d, from) >= 0 && !Stopped(); ts::AddDays(d, -1)) {
        DayDbEntry e = Probe(d);
        if (!e.pDb) continue;
        list.Days.insert(list.Days.begin(), std::move(e));
        list.From = d;
      }
    }
    // Back.
    if (ts::CompareDate(list.To, to) < 0) {
      SYSTEMTIME d = list.To;
      for (ts::AddDays(d, 1); ts::CompareDate(d, to) <= 0 && !Stopped(); ts::AddDays(d, 1)) {
        DayDbEntry e = Probe(d);
        if (!e.pDb) continue;
        list.Days.push_back(std::move(e));
        list.To = d;
      }
    } else if (ts::CompareDate(list.To, to) > 0) {
      while (!list.Days.empty() && ts::CompareDate(list.Days.back().Day, to) > 0) {
        DestroyTable(list.Days.back().pDb);
        list.Days.pop_back();
      }
      if (!list.Days.empty()) list.To = list.Days.back().Day;
    }
    if (list.Days.empty()) {
      list.From = SYSTEMTIME{};
      list.To = SYSTEMTIME{};
      list.bRebuild = false;
      list.bChanged = false;
    }
  }

  // False when the stop ended the build.
  bool Run(const SYSTEMTIME& fromIn, const SYSTEMTIME& toIn) {
    Walk(fromIn, toIn);
    KeepListedConnections();
    if (stopped) {
      // Part of the period is unknown: nothing uses the list until it is built again.
      ClearEntries();
      list.From = SYSTEMTIME{};
      list.To = SYSTEMTIME{};
      list.bRebuild = true;
      list.bChanged = true;
      list.bUnread = false;
      return false;
    }
    list.bUnread = unread;
    if (unread) list.bChanged = true;  // the next load reads the locked days again
    return true;
  }

  // Days may have changed (the recorder purges old files): no file stays held by an idle
  // connection of the record store but the list's days, one each, for the next find (within
  // the connection's idle time; past days do not change, a changed file is connected anew).
  void KeepListedConnections() {
    std::vector<const char*> paths;
    if (!stopped)
      for (const DayDbEntry& e : list.Days) paths.push_back(e.Path.c_str());
    CTalDB::CloseIdleConnectionsExcept(paths.data(), static_cast<int>(paths.size()));
  }

  void Walk(const SYSTEMTIME& fromIn, const SYSTEMTIME& toIn) {
    SYSTEMTIME from = ts::DateOf(fromIn), to = ts::DateOf(toIn);
    if (!ts::IsValidTime(from) || !ts::IsValidTime(to)) return;  // no period to walk
    if (list.bRebuild) {
      Rebuild(from, to);
      return;
    }
    const bool same = ts::CompareDate(list.From, from) == 0 && ts::CompareDate(list.To, to) == 0;
    if (same && !list.bUnread) {
      list.bChanged = false;
      return;
    }
    if (same || ts::CompareDate(list.From, to) > 0 || ts::CompareDate(list.To, from) < 0)
      Refill(from, to);
    else
      Adjust(from, to);
    list.bChanged = false;
  }
};

SYSTEMTIME LocalToday() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  return ts::DateOf(t);
}

bool Build(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, const char* pattern, std::string table,
           int camera, const SYSTEMTIME& today, HANDLE hStop) {
  std::string root = GetDBRoot();
  if (root.empty()) root = GetAppPath();
  Builder b{list, pattern, std::move(table), camera, root, ts::DateOf(today), g_wDBMode == DBMODE_LIVE,
            StopPoll(hStop)};
  return b.Run(from, to);
}

}  // namespace

bool DayListBuildChanges(const DayDbList& list, const SYSTEMTIME& fromIn, const SYSTEMTIME& toIn) {
  SYSTEMTIME from = ts::DateOf(fromIn), to = ts::DateOf(toIn);
  if (!ts::IsValidTime(from) || !ts::IsValidTime(to)) return false;
  if (list.bRebuild) return !list.Days.empty();
  const bool same = ts::CompareDate(list.From, from) == 0 && ts::CompareDate(list.To, to) == 0;
  return !same || list.bUnread;
}

void BuildRegisterDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, int nCamera) {
  BuildRegisterDayList(list, from, to, nCamera, DayListBuild{LocalToday(), nullptr});
}

void BuildMonitorDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to) {
  BuildMonitorDayList(list, from, to, DayListBuild{LocalToday(), nullptr});
}

bool BuildRegisterDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, int nCamera,
                          const DayListBuild& how) {
  if (nCamera < 0 || nCamera >= kRegisterDayListCount) return true;
  return Build(list, from, to, kPosFilePattern, RegisterTableName(nCamera), nCamera, how.Today, how.hStop);
}

bool BuildMonitorDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, const DayListBuild& how) {
  return Build(list, from, to, kMonitorFilePattern, kMonitorTable, -1, how.Today, how.hStop);
}
