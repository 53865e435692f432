// Record store benchmark over a 100,000-row register table. Every figure is a ratio
// against plain ODBC measured in the same run:
//   open + fetch      CTalDB::OpenEx            vs  SQLExecDirect + SQLFetch/SQLGetData of every column
//   field reads       GetFieldValue of every field of every record  vs  the same plain fetch
//   position jumps    SetAbsolutePosition + one field, random order  vs  SQLFetchScroll(SQL_FETCH_ABSOLUTE)
//                     on a static cursor (or, when the driver has none, the plain fetch cost of one row)
//   time seek         bisection over absolute positions vs a linear scan
// Run by hand under Wine: wine build/bin/taldb_bench.exe
#include <windows.h>
#include <oleauto.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <string>
#include <vector>

#include "taldb/TalDB.h"
#include "tools/gen/SqliteFile.h"

#include "bench/support/BenchSupport.h"
#include "bench/support/PlainOdbc.h"

namespace {

using bench::ExeDir;
using bench::Now;
using bench::PlainOdbc;
using bench::Wide;

// Writes one table and drives it through CTalDB and through plain ODBC, keeping the shortest time
// of each over the rounds. The opens, field reads and jumps come first; the seeks then reuse the
// CTalDB object opened for the jumps. Functions that can fail to open return -1 in place of
// seconds, so their results must be tested before they reach Min. Differing row counts, jump sums
// or seek positions are counted as failures and decide the exit code.
const int kRows = 100000;
const int kRounds = 3;  // best of three, alternating
// Same names and order as the columns in WriteTable, so StoreReads asks for the ten fields that
// ReadPlainRow fetches by number.
const char* const kFields[] = {"ID", "TIME", "TIME_MS", "DST", "EVENT", "DEVICE", "CAMERA", "CONTENT", "NOTE",
                               "COLORKEY01_32"};
const char kTable[] = "DATA_REGISTER01";

// 86400 s spread over the rows: TIME runs through one day in order of ID.
void RowTime(int i, int& sec, int& ms) {
  // Needs 64 bits: the last row, 99999, gives 86399136 ms after a product of about 8.6 * 10^12.
  // That splits into second 86399 and 136 ms.
  long long t = static_cast<long long>(i) * 86400000LL / kRows;
  sec = static_cast<int>(t / 1000);
  ms = static_cast<int>(t % 1000);
}

// IDs run from 1 without gaps and TIME never falls as ID rises. In ID order a record's position
// therefore equals its ID, and the bisection has sorted times to work on; changes to the rows must
// keep both.
bool WriteTable(const std::string& path, std::string& err) {
  tsgen::SqliteFile f;
  if (!f.Create(path)) return err = f.Error(), false;
  if (!f.Exec("CREATE TABLE DATA_REGISTER01 (ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, "
              "DST SMALLINT, EVENT INTEGER, DEVICE INTEGER, CAMERA INTEGER, CONTENT TEXT, NOTE TEXT, "
              "COLORKEY01_32 INTEGER)") ||
      !f.Exec("CREATE INDEX IX_TIME ON DATA_REGISTER01 (TIME)") || !f.Begin())
    return err = f.Error(), false;
  std::string sql;
  char row[256];
  for (int i = 0; i < kRows; ++i) {
    if (sql.empty()) sql = "INSERT INTO DATA_REGISTER01 VALUES ";
    else sql += ",";
    int sec, ms;
    RowTime(i, sec, ms);
    snprintf(row, sizeof row, "(%d,'2024-03-05 %02d:%02d:%02d',%d,0,%d,1,1,'ITEM %06d  QTY %d  PRICE %d.%02d',%s,%d)",
             i + 1, sec / 3600, sec / 60 % 60, sec % 60, ms, i % 7 == 0 ? 0 : 5, i, i % 9 + 1, i % 300, i % 100,
             i % 5 == 0 ? "'void'" : "NULL", i % 3 == 0 ? 5 : 0);
    sql += row;
    // Every 500 rows make one INSERT; the second test flushes a shorter last batch should kRows
    // stop being a multiple of 500.
    if ((i + 1) % 500 == 0 || i + 1 == kRows) {
      if (!f.Exec(sql)) return err = f.Error(), false;
      sql.clear();
    }
  }
  if (!f.Commit()) return err = f.Error(), false;
  return true;
}

const char kSelect[] = "SELECT * FROM [DATA_REGISTER01] ORDER BY [ID]";

// Reads every column of the current row once with SQLGetData.
void ReadPlainRow(SQLHSTMT st, long long& check) {
  SQLLEN ind;
  long long v;
  SQL_TIMESTAMP_STRUCT ts;
  wchar_t text[512];
  // Columns are read in rising order, since ODBC drivers need not support SQLGetData in any other.
  // The numbers follow the CREATE TABLE order: 2 is TIME, 8 and 9 are the texts, the rest
  // integers.
  for (SQLUSMALLINT col = 1; col <= 10; ++col) {
    if (col == 2) {
      SQLGetData(st, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
      check += ts.second;
    } else if (col == 8 || col == 9) {
      SQLGetData(st, col, SQL_C_WCHAR, text, sizeof text, &ind);
      // The indicator is a length in bytes, or the negative SQL_NULL_DATA for the four NOTEs in
      // five that are NULL.
      if (ind > 0) check += ind;
    } else {
      SQLGetData(st, col, SQL_C_SBIGINT, &v, sizeof v, &ind);
      if (ind != SQL_NULL_DATA) check += v;
    }
  }
}

// Plain ODBC: connect, execute, every column of every row read once.
double PlainFetch(const std::string& path, long& rows, long long& check) {
  double t0 = Now();
  PlainOdbc db;
  if (!db.Open(path)) return -1;
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_STMT, db.dbc, &st);
  std::vector<SQLWCHAR> q = Wide(kSelect);
  if (!SQL_SUCCEEDED(SQLExecDirectW(st, q.data(), SQL_NTS))) return -1;
  rows = 0;
  check = 0;
  while (SQL_SUCCEEDED(SQLFetch(st))) {
    ReadPlainRow(st, check);
    ++rows;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  // The time is taken before db's destructor runs, so the connect is counted but the disconnect is
  // not.
  return Now() - t0;
}

double StoreOpen(CTalDB& db, const std::string& path) {
  double t0 = Now();
  db.SetAccessProvider(path.c_str(), kTable, "");
  // Gives the order that kSelect asks for, so positions mean the same rows on both sides.
  db.SetSort("ID");
  if (!db.OpenEx(nullptr, 1, 1)) return -1;
  return Now() - t0;
}

// Every field of every record as a VARIANT, on an open object.
double StoreReads(CTalDB& db, long& rows, long long& check) {
  double t0 = Now();
  rows = 0;
  check = 0;
  VARIANT v;
  VariantInit(&v);
  for (db.MoveFirst(); !db.IsEof(); db.MoveNext()) {
    for (const char* f : kFields) {
      db.GetFieldValue(f, &v);
      // The sum follows ReadPlainRow: SysStringLen counts characters, so it is doubled to bytes. A
      // date is rounded to whole seconds before % 60, because days held as a double can land just
      // under the second. Other types add nothing.
      if (v.vt == VT_I4) check += v.lVal;
      else if (v.vt == VT_BSTR) check += SysStringLen(v.bstrVal) * 2;
      else if (v.vt == VT_DATE) check += static_cast<long long>(v.date * 86400.0 + 0.5) % 60;
    }
    ++rows;
  }
  VariantClear(&v);
  return Now() - t0;
}

// Positions 1..kRows in a fixed pseudo-random order.
std::vector<int> JumpTargets() {
  std::vector<int> t(kRows);
  unsigned x = 12345;
  for (int i = 0; i < kRows; ++i) {
    // Unsigned arithmetic wraps at 2^32 by definition. The low bits of such a generator repeat
    // after short periods, so 8 are shifted out. The first x is 3554416254, which gives 13884438,
    // then 84438 and position 84439. Positions may repeat.
    x = x * 1103515245u + 12345u;
    t[i] = static_cast<int>((x >> 8) % kRows) + 1;
  }
  return t;
}

double StoreJumps(CTalDB& db, const std::vector<int>& targets, long long& check) {
  double t0 = Now();
  check = 0;
  VARIANT v;
  VariantInit(&v);
  for (int pos : targets) {
    db.SetAbsolutePosition(pos);
    db.GetFieldValue("ID", &v);
    check += v.lVal;
  }
  VariantClear(&v);
  return Now() - t0;
}

// The same jumps through a static ODBC cursor (the result already executed). -1: no such cursor.
double PlainJumps(const std::string& path, const std::vector<int>& targets, long long& check) {
  PlainOdbc db;
  if (!db.Open(path)) return -1;
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_STMT, db.dbc, &st);
  // Only plain SQL_SUCCESS will do: a driver that puts another cursor type in place of the static
  // one answers SQL_SUCCESS_WITH_INFO.
  if (SQLSetStmtAttrW(st, SQL_ATTR_CURSOR_TYPE, reinterpret_cast<SQLPOINTER>(SQL_CURSOR_STATIC), 0) != SQL_SUCCESS) {
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return -1;
  }
  std::vector<SQLWCHAR> q = Wide(kSelect);
  if (!SQL_SUCCEEDED(SQLExecDirectW(st, q.data(), SQL_NTS))) return -1;
  check = 0;
  // Started after the execute, as StoreJumps also works on a result already open.
  double t0 = Now();
  for (int pos : targets) {
    if (!SQL_SUCCEEDED(SQLFetchScroll(st, SQL_FETCH_ABSOLUTE, pos))) {
      SQLFreeHandle(SQL_HANDLE_STMT, st);
      return -1;
    }
    long long v = 0;
    SQLLEN ind;
    SQLGetData(st, 1, SQL_C_SBIGINT, &v, sizeof v, &ind);
    check += v;
  }
  double t = Now() - t0;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return t;
}

long g_nReads = 0;

double TimeAt(CTalDB& db, int pos) {
  ++g_nReads;
  db.SetAbsolutePosition(pos);
  VARIANT v;
  VariantInit(&v);
  db.GetFieldValue("TIME", &v);
  // A value that is not a date counts as 0, which sorts before any 2024 target.
  double d = v.vt == VT_DATE ? v.date : 0;
  VariantClear(&v);
  return d;
}

// First position whose TIME is not before the target, by bisection.
int SeekBisect(CTalDB& db, double target) {
  // The answer stays within lo..hi, and hi starts one past the last record to stand for no match.
  // Equal times move hi down, so the first of several is found. With 100000 records the first
  // probe is 50001 and a seek takes at most 17 reads.
  int lo = 1, hi = db.GetRecordCount() + 1;
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (TimeAt(db, mid) < target) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

int SeekLinear(CTalDB& db, double target) {
  int n = db.GetRecordCount();
  for (int pos = 1; pos <= n; ++pos) {
    if (TimeAt(db, pos) >= target) return pos;
  }
  // The same no-match value as SeekBisect, so the two results can be compared directly.
  return n + 1;
}

double Min(double a, double b) { return a < b ? a : b; }

}  // namespace

int main() {
  std::string path = ExeDir() + "taldb_bench.mdb";
  std::string err;
  double t0 = Now();
  if (!WriteTable(path, err)) {
    fprintf(stderr, "cannot write the table: %s\n", err.c_str());
    return 1;
  }
  printf("table of %d rows written in %.2f s\n", kRows, Now() - t0);
  int failures = 0;

  // Open + fetch, and field reads.
  long plainRows = 0, storeRows = 0;
  long long plainCheck = 0, storeCheck = 0;
  double plain = 1e9, open = 1e9, reads = 1e9;
  for (int round = 0; round < kRounds; ++round) {
    double p = PlainFetch(path, plainRows, plainCheck);
    CTalDB db;
    double o = StoreOpen(db, path);
    if (p < 0 || o < 0) {
      fprintf(stderr, "open failed: %s\n", db.GetLastError());
      return 1;
    }
    double r = StoreReads(db, storeRows, storeCheck);
    plain = Min(plain, p);
    open = Min(open, o);
    reads = Min(reads, r);
  }
  if (plainRows != storeRows) ++failures;
  printf("\nbaseline plain ODBC open + fetch of every column: %ld rows in %.3f s\n", plainRows, plain);
  printf("CTalDB OpenEx (open + fetch into the row cache) : %.3f s   ratio %.2f\n", open, open / plain);
  printf("CTalDB every field of every record as VARIANT   : %.3f s   ratio %.2f  (%.0f ns per field)%s\n", reads,
         reads / plain, reads * 1e9 / (static_cast<double>(storeRows) * 10),
         plainRows == storeRows ? "" : "  ROW COUNTS DIFFER");
  printf("CTalDB open + read everything                   : %.3f s   ratio %.2f\n", open + reads,
         (open + reads) / plain);

  // Absolute-position jumps.
  std::vector<int> targets = JumpTargets();
  CTalDB db;
  if (StoreOpen(db, path) < 0) return 1;
  double storeJ = 1e9, plainJ = 1e9;
  long long storeJC = 0, plainJC = 0;
  for (int round = 0; round < kRounds; ++round) {
    storeJ = Min(storeJ, StoreJumps(db, targets, storeJC));
    double pj = PlainJumps(path, targets, plainJC);
    // Once -1, this stays -1, because Min keeps it against later times. The ODBC comparison is
    // thus printed only if every round worked.
    plainJ = pj < 0 ? -1 : Min(plainJ, pj);
  }
  printf("\n%d absolute-position jumps + one field, CTalDB: %.3f s (%.0f ns per jump)\n", kRows, storeJ,
         storeJ * 1e9 / kRows);
  if (plainJ > 0) {
    printf("same jumps, ODBC static cursor SQLFetchScroll  : %.3f s   ratio CTalDB / ODBC = %.3f%s\n", plainJ,
           storeJ / plainJ, storeJC == plainJC ? "" : "  RESULTS DIFFER");
    if (storeJC != plainJC) ++failures;
  } else {
    printf("the driver has no static cursor; against the plain fetch of one row: ratio %.3f\n",
           (storeJ / kRows) / (plain / plainRows));
  }

  // Time seek over absolute positions.
  const int kSeeks = 50;
  std::vector<double> seekTimes;
  for (int k = 0; k < kSeeks; ++k) {
    int sec, ms;
    RowTime((k * 7919) % kRows, sec, ms);
    // The third member is the day of the week, which the conversion ignores. Milliseconds are
    // dropped because TIME holds whole seconds. For k = 1, row 7919 lies at second 6842, or
    // 01:54:02; row 7918 is in second 6841, so the first match is position 7920.
    SYSTEMTIME st{2024, 3, 0, 5, static_cast<WORD>(sec / 3600), static_cast<WORD>(sec / 60 % 60),
                  static_cast<WORD>(sec % 60), 0};
    DATE d;
    SystemTimeToVariantTime(&st, &d);
    seekTimes.push_back(d);
  }
  g_nReads = 0;
  double b0 = Now();
  std::vector<int> found;
  for (double t : seekTimes) found.push_back(SeekBisect(db, t));
  double bisect = Now() - b0;
  long bisectReads = g_nReads;
  // The counter is shared by both seeks through TimeAt, so it is saved and cleared between them.
  g_nReads = 0;
  double l0 = Now();
  int mismatches = 0;
  for (size_t k = 0; k < seekTimes.size(); ++k) {
    if (SeekLinear(db, seekTimes[k]) != found[k]) ++mismatches;
  }
  double linear = Now() - l0;
  long linearReads = g_nReads;
  printf("\ntime seek by bisection: %.1f record reads per seek, %.1f us per seek\n",
         static_cast<double>(bisectReads) / kSeeks, bisect * 1e6 / kSeeks);
  printf("linear scan           : %.0f record reads per seek, %.1f us per seek\n",
         static_cast<double>(linearReads) / kSeeks, linear * 1e6 / kSeeks);
  printf("ratio linear / bisection = %.0f (time), %.0f (reads)%s\n", linear / bisect,
         static_cast<double>(linearReads) / bisectReads, mismatches ? "  RESULTS DIFFER" : "");
  failures += mismatches;
  db.Close();
  DeleteFileA(path.c_str());
  return failures ? 1 : 0;
}
