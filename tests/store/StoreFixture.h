// Day files, host tables and module state for the record store tests.
#pragma once
#include <windows.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/HostTypes.h"
#include "core/TimeOps.h"

class CTalDB;

namespace storetest {

// One register or monitor line.
struct Line {
  SYSTEMTIME Time;  // TIME (seconds) and TIME_MS (milliseconds)
  int Event = 9;
  std::string Content;
};

// Lines at h:m:s.ms of a date.
Line At(const SYSTEMTIME& date, int h, int mi, int s, int ms = 0, const char* content = "", int event = 9);

// Writes a day file with the tables given (each with the same lines, sorted by ID as
// listed) and an index on TIME. An empty line list makes an empty table.
bool WriteDayFile(const std::string& path, const std::vector<std::string>& tables, const std::vector<Line>& lines,
                  std::string* pErr = nullptr);
// n lines of one table, one per second from the time given, CONTENT "line <i>".
bool WriteManyLines(const std::string& path, const std::string& table, const SYSTEMTIME& first, int n,
                    std::string* pErr = nullptr);

std::string PosName(const SYSTEMTIME& d);
std::string SysName(const SYSTEMTIME& d);

// Records every file-exists probe of the store (and answers from the file system).
struct ProbeLog {
  ProbeLog();
  ~ProbeLog();
  void Clear();
  // File names (without folder) probed, distinct.
  std::set<std::string> Names() const;
  int Count() const;
};

// A table the host opened on "today", with its mutex.
struct HostTable {
  HostTable() = default;
  ~HostTable();
  bool Open(const std::string& path, const char* table);
  CTalDB* pDb = nullptr;
  HANDLE hMutex = nullptr;
  HostDBPair pair;
};

// CONTENT of the table's current record ("" off a record, without a table or a text).
std::string ContentOf(CTalDB* db);

// Milliseconds on the performance counter: one clock for every thread of the process.
double NowMs();


}  // namespace storetest
