// Day lists: per camera register and for the monitor table, the days of the
// search period that have a database with a non-empty table.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

class CTalDB;

struct DayDbEntry {
  SYSTEMTIME Day{};       // date of the day (time of day zero)
  CTalDB* pDb = nullptr;  // the day's table, closed (ProbeTable found a record in it); owned
  std::string Path;       // the day's file and table (what pDb opens)
  std::string Table;
};

struct DayDbList {
  bool bRebuild = true;  // build from scratch
  bool bChanged = true;  // the search period may have changed
  bool bUnread = false;  // a day of the period could not be read (locked): probed again next time
  SYSTEMTIME From{};     // date of the first entry; wYear 0 when none
  SYSTEMTIME To{};       // date of the last entry; wYear 0 when none
  std::vector<DayDbEntry> Days;

  DayDbList() = default;
  ~DayDbList() { Release(); }
  DayDbList(const DayDbList&) = delete;
  DayDbList& operator=(const DayDbList&) = delete;

  // Destroys every entry and its table; bRebuild and bChanged set, From/To cleared.
  void Release();
  int Count() const { return static_cast<int>(Days.size()); }
};

enum { kRegisterDayListCount = 64 };

extern std::vector<DayDbList*> g_RegisterDayLists;  // one per camera index 0..63
extern DayDbList g_MonitorDayList;

// Creates the missing register lists up to 64 (InitInstance).
void EnsureRegisterDayLists();
// Deletes every register list and empties the array (ExitInstance).
void DeleteRegisterDayLists();

// ---- Daily database files ----------------------------------------------------------
extern const char kPosFilePattern[];      // "pos%.4d%.2d%.2d.mdb"
extern const char kMonitorFilePattern[];  // "sys%.4d%.2d%.2d.mdb"
extern const char kMonitorTable[];        // "DATA_MONITOR"

// Seams for tests: the file-exists probe behind the day files (tests count and redirect
// probes), and points where a test holds the work at a gate it opens: before each day a list
// build probes, after each chunk of a scan and of a read-ahead worker, before a read-ahead
// worker opens a day, and while a scan of the host's table has given up the host's mutex
// (scanYield); readAheadLeft tells that a worker a stop did not wait for has closed its day.
struct StoreHooks {
  bool (*fileExists)(const std::string& path);
  void (*dayProbe)(const SYSTEMTIME& day);
  void (*scanChunk)();
  void (*readAheadChunk)();
  void (*readAheadOpen)();
  void (*readAheadLeft)();
  void (*scanYield)();
};
StoreHooks& GetStoreHooks();
void ResetStoreHooks();
// The probe in use (the hook, else the file system).
bool StoreFileExists(const std::string& path);

// "DATA_REGISTER%.2d" of camera index + 1 (camera 0 -> DATA_REGISTER01).
std::string RegisterTableName(int nCamera);
// The file name pattern formatted with the day's year, month and day.
std::string FormatDayFileName(const char* pszPattern, const SYSTEMTIME& day);
// Where a day's file lies: mode 4 (DBMODE_LOCAL) root + name when that file exists,
// else (and in every other mode) root + "DataBase\" + name.
std::string ResolveDayFilePath(const std::string& root, const std::string& fileName, WORD wMode);
// Opens a table of a database file: null when the file does not exist, the table does
// not open, or it holds no record. Sorted by ID when bSortById.
CTalDB* OpenTable(const std::string& path, const char* pszTable, bool bSortById);
// The same answer without opening the table: asks the database for one record. Returns the
// object, closed, ready for OpenEx; null when the file or a record is missing.
// *pUnreadable: the file could not be read now (locked by a writer past the busy timeout).
CTalDB* ProbeTable(const std::string& path, const char* pszTable, bool bSortById, bool* pUnreadable = nullptr);

// Opens the table of a day's file (OpenTable: null unless it opens and holds a record).
CTalDB* OpenDayTable(const std::string& root, const char* pszPattern, const SYSTEMTIME& day, WORD wMode,
                     const char* pszTable, bool bSortById);

// Brings a list up to date for the dates [from, to]: rebuilt from scratch when bRebuild is
// set, otherwise trimmed and extended at both ends or, for a disjoint period, refilled
// reusing the existing entries. Days are probed with ProbeTable under GetDBRoot() (or
// GetAppPath() when the root is empty); in live mode today is never probed.
// Today is the local date; the forms with the window's record access (store/RecordAccess.h)
// take its date of today and reset its cursor first when it is on the list being changed.
void BuildRegisterDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, int nCamera);
void BuildMonitorDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to);
// Whether a build of [from, to] changes the list's entries (a cursor on them is reset first).
bool DayListBuildChanges(const DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to);

// The same for a worker: today given, no cursor touched (its owner resets it first when it is
// on the list), and the stop event tested before every day. A build ended by the stop leaves
// the list to be rebuilt (bRebuild, bChanged set); returns false then.
struct DayListBuild {
  SYSTEMTIME Today{};
  HANDLE hStop = nullptr;
};
bool BuildRegisterDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, int nCamera,
                          const DayListBuild& how);
bool BuildMonitorDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, const DayListBuild& how);
