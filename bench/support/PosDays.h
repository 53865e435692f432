// Generated register days of the find benchmarks (register 1, database mode 2, from
// 1 March 2024) and their baselines: the sqlite3 tool running the same statements on the
// same files in one process.
#pragma once
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "advsearch/AdvQuery.h"
#include "core/TimeOps.h"
#include "store/DayDbList.h"
#include "taldb/JetDialect.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

#include "bench/support/BenchSupport.h"

namespace bench {

const char kPosTable[] = "DATA_REGISTER01";

inline SYSTEMTIME PosDay(int n) {
  SYSTEMTIME d = ts::MakeTime(2024, 3, 1);
  ts::AddDays(d, n);
  return d;
}

inline std::string PosDayPath(const std::string& root, int n) {
  return root + "DataBase\\" + FormatDayFileName(kPosFilePattern, PosDay(n));
}

inline bool FileThere(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The last moment of the period of days 0 .. days - 1.
inline SYSTEMTIME PosPeriodEnd(int days) {
  SYSTEMTIME to = PosDay(days - 1);
  to.wHour = 23;
  to.wMinute = to.wSecond = 59;
  return to;
}

// The needle into the middle line of a day file (once: a marker beside it says so).
inline bool PutNeedle(const std::string& path, const char* needle, std::string& err) {
  const std::string marker = path + ".ready";
  if (FileThere(marker)) return true;
  tsgen::SqliteFile f;
  if (!f.Create(path, false) ||
      !f.Exec(std::string("UPDATE ") + kPosTable + " SET CONTENT = CONTENT || ' " + needle + "' WHERE ID = (SELECT (MIN(ID) + MAX(ID)) / 2 FROM " +
              kPosTable + ")"))
    return err = "cannot write the needle: " + f.Error(), false;
  FILE* m = fopen(marker.c_str(), "wb");
  if (m) fclose(m);
  return true;
}

// Days 0 .. days - 1 generated (the generator leaves about one day in ten without files),
// the needle in the middle line of the last day that has a file. Written once per folder.
inline bool MakeYear(const std::string& root, int lines, int days, const char* needle, std::string& err) {
  tsgen::GenOptions o;
  o.root = root;
  o.nCameras = 1;
  o.nLinesPerDay = lines;
  o.wDBMode = 2;
  o.from = PosDay(0);
  o.to = PosDay(days - 1);
  const std::string marker = root + "year.ready";
  if (!FileThere(marker)) {
    if (!tsgen::GenPosData(o, &err)) return false;
    FILE* m = fopen(marker.c_str(), "wb");
    if (m) fclose(m);
  }
  for (int n = days - 1; n >= 0; --n)
    if (FileThere(PosDayPath(root, n))) return PutNeedle(PosDayPath(root, n), needle, err);
  return err = "no day written", false;
}

// One run of the sqlite3 tool on a script (its files named after tag beside the program):
// the sum of the statements' "Run Time: real" seconds, -1 when fewer than *pStatements
// reported (*pStatements: how many did).
inline double SqliteToolOnce(const std::string& script, int* pStatements, const std::string& tag) {
  const std::string dir = ExeDir();
  const std::string in = dir + tag + ".sql", out = dir + tag + ".out";
  std::ofstream(in) << ".timer on\n" << script;
  DeleteFileA(out.c_str());
  if (!tsgen::StartUnixShell("sqlite3 -batch < '" + tsgen::DriverPath(in) + "' > '" + tsgen::DriverPath(out) + "'"))
    return -1;
  // The report is complete when every statement has given its time.
  double total = 0;
  int n = 0;
  for (int tries = 0; tries < 30000; ++tries) {
    std::ifstream f(out);
    std::string line;
    total = 0;
    n = 0;
    while (std::getline(f, line)) {
      size_t at = line.find("Run Time: real ");
      if (at != std::string::npos) total += atof(line.c_str() + at + 15), ++n;
    }
    if (n >= *pStatements) break;
    Sleep(10);
  }
  const bool complete = n >= *pStatements;
  *pStatements = n;
  return complete ? total : -1;
}

// Twice (the first run may meet files the system has not cached yet); the smaller sum.
inline double SqliteTool(const std::string& script, int* pStatements, const std::string& tag) {
  const int n = *pStatements;
  const double a = SqliteToolOnce(script, pStatements, tag);
  *pStatements = n;
  const double b = SqliteToolOnce(script, pStatements, tag);
  return a < 0 ? b : b < 0 ? a : std::min(a, b);
}

// SELECT ... WHERE CONTENT LIKE '%needle%' on each day file that exists; *pFiles: how many.
inline std::string LikeStatements(const std::string& root, int days, const char* needle, int* pFiles = nullptr) {
  std::string s;
  int files = 0;
  for (int n = 0; n < days; ++n)
    if (FileThere(PosDayPath(root, n))) {
      s += ".open '" + tsgen::DriverPath(PosDayPath(root, n)) + "'\nSELECT ID FROM " + kPosTable + " WHERE CONTENT LIKE '%" +
           needle + "%';\n";
      ++files;
    }
  if (pFiles) *pFiles = files;
  return s;
}

// The hourly counts of the advanced text search over days 0 .. days - 1 on register 1, day
// file after day file; *pStatements: how many.
inline std::string AdvancedStatements(const std::string& root, int days, const char* text, int* pStatements) {
  std::vector<DWORD> mask(1, 1u);
  const std::string extra = BuildExtraConditions("", BuildTextClause(text));
  std::string s;
  *pStatements = 0;
  for (int n = 0; n < days; ++n) {
    if (!FileThere(PosDayPath(root, n))) continue;  // .open would create it
    s += ".open '" + tsgen::DriverPath(PosDayPath(root, n)) + "'\n";
    for (const AdvSlot& slot : DaySlots(PosDay(n), PosDay(0), PosPeriodEnd(days))) {
      s += taldb::RewriteJetDates(BuildSlotCountSql(mask, slot, extra)) + ";\n";
      ++*pStatements;
    }
  }
  return s;
}

inline double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

inline void PrintRatio(const char* what, double ours, double base, const char* unit, double scale) {
  printf("  %-22s %10.3f %s   baseline %10.3f %s   ratio %6.2f\n", what, ours * scale, unit, base * scale, unit,
         base > 0 ? ours / base : 0.0);
}

}  // namespace bench
