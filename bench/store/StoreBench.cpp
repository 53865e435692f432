// Time seek benchmark: SeekFirstAtOrAfter (bisection over absolute positions) against a
// linear scan from the first record, on the same 100,000-row register day.
#include <windows.h>

#include <cstdio>
#include <string>

#include "core/TimeOps.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tools/gen/SqliteFile.h"

#include "bench/support/BenchSupport.h"

namespace {

using bench::ExeDir;
using bench::Now;

// At 100,000 rows the spacing is 86,400,000 ms / 100,000 = 864 ms; other counts change the spacing
// and the reach of the last row.
const int kRows = 100000;



// One row every 0.864 s through the day, a few seconds holding two rows.
bool WriteDay(const std::string& path, std::string& err) {
  tsgen::SqliteFile f;
  if (!f.Create(path) ||
      !f.Exec("CREATE TABLE DATA_REGISTER01 (ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, "
              "EVENT INTEGER, DEVICE INTEGER, CAMERA INTEGER, CONTENT TEXT, NOTE TEXT, COLORKEY01_32 INTEGER)") ||
      !f.Exec("CREATE INDEX IX_TIME ON DATA_REGISTER01 (TIME)") || !f.Begin())
    return err = f.Error(), false;
  std::string sql;
  char row[200];
  for (int i = 0; i < kRows; ++i) {
    // The product needs 64 bits: the last row gives 99,999 * 86,400,000 / 100,000 = 86,399,136 ms,
    // stored as 23:59:59 with TIME_MS 136.
    long long ms = static_cast<long long>(i) * 86400000LL / kRows;
    int s = static_cast<int>(ms / 1000);
    snprintf(row, sizeof(row), "(%d,'2024-03-01 %02d:%02d:%02d',%d,0,9,1,1,'line %d','',0)", i + 1, s / 3600,
             s / 60 % 60, s % 60, static_cast<int>(ms % 1000), i + 1);
    sql += sql.empty() ? "INSERT INTO DATA_REGISTER01 VALUES " : ",";
    sql += row;
    // Rows are gathered into multi-row INSERTs of about 60,000 characters. The test for the last
    // row flushes the remainder, and the cleared string makes the next row start a new statement.
    if (sql.size() > 60000 || i == kRows - 1) {
      if (!f.Exec(sql)) return err = f.Error(), false;
      sql.clear();
    }
  }
  if (!f.Commit()) return err = f.Error(), false;
  return true;
}

// Baseline: the first record whose second is not before t, walking from the first record.
bool LinearFirstAtOrAfter(CTalDB* db, const SYSTEMTIME& t) {
  SYSTEMTIME rt;
  for (db->MoveFirst(); !db->IsEof(); db->MoveNext()) {
    // An unreadable time ends the walk with the same result as no match. On success the cursor
    // stays on the record found, which main relies on to compare positions.
    if (!ReadRecordTime(db, &rt, false)) return false;
    if (ts::CompareToSecond(rt, t) >= 0) return true;
  }
  return false;
}

SYSTEMTIME Target(int k, int n) {
  // 7919 shares no factor with 40 or 4000, so the targets of a run are all different and jump
  // about the day. For k = 1, n = 40: 7919 % 40 = 39, and 39 * 86399 / 40 = 84239 s, which is
  // 23:23:59.
  int s = static_cast<int>((static_cast<long long>(k) * 7919 % n) * 86399LL / n);
  return ts::MakeTime(2024, 3, 1, s / 3600, s / 60 % 60, s % 60);
}

}  // namespace

int main() {
  std::string path = ExeDir() + "store_bench_day.mdb";
  std::string err;
  if (!WriteDay(path, err)) {
    fprintf(stderr, "cannot write %s: %s\n", path.c_str(), err.c_str());
    return 1;
  }
  CTalDB* db = OpenTable(path, "DATA_REGISTER01", true);
  if (!db) {
    fprintf(stderr, "cannot open %s\n", path.c_str());
    return 1;
  }
  const int kLinear = 40, kBisect = 4000;
  int mismatches = 0;
  for (int k = 0; k < kLinear; ++k) {  // same answers
    SYSTEMTIME t = Target(k, kLinear);
    bool a = LinearFirstAtOrAfter(db, t);
    // Both searches move the same cursor, so the linear position is saved before the bisection
    // runs. Positions count only when a record was found.
    int pa = db->GetAbsolutePosition();
    bool b = SeekFirstAtOrAfter(db, t, nullptr);
    if (a != b || (a && pa != db->GetAbsolutePosition())) ++mismatches;
  }
  double t0 = Now();
  for (int k = 0; k < kLinear; ++k) LinearFirstAtOrAfter(db, Target(k, kLinear));
  double linear = (Now() - t0) / kLinear;
  t0 = Now();
  for (int k = 0; k < kBisect; ++k) SeekFirstAtOrAfter(db, Target(k, kBisect), nullptr);
  double bisect = (Now() - t0) / kBisect;
  printf("rows %d\n", kRows);
  printf("linear scan       %10.3f ms per seek (%d seeks)\n", linear * 1e3, kLinear);
  printf("bisection seek    %10.3f ms per seek (%d seeks)\n", bisect * 1e3, kBisect);
  printf("ratio linear/bisection: %.1f\n", bisect > 0 ? linear / bisect : 0.0);
  printf("answers differing: %d\n", mismatches);
  // The table is closed before its file is deleted, since Windows normally refuses to delete a
  // file that is still open.
  db->Close();
  delete db;
  DeleteFileA(path.c_str());
  return mismatches ? 2 : 0;
}
