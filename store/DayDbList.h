// Day lists: per camera register and for the monitor table, the days of the
// search period that have a database with a non-empty table.
#pragma once
#include <windows.h>
#include <vector>

class CTalDB;

struct DayDbEntry {
  SYSTEMTIME Day{};       // date of the day (time of day zero)
  CTalDB* pDb = nullptr;  // the day's table, opened once to prove it exists, then closed; owned
};

struct DayDbList {
  bool bRebuild = true;  // build from scratch
  bool bChanged = true;  // the search period may have changed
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
