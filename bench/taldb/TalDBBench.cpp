// Record store benchmark: reading a 100,000-row register table through CTalDB against a
// plain ODBC fetch of the same table, and a time seek by bisection against a linear scan.
#include <windows.h>
#include <oleauto.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <string>
#include <vector>

#include "taldb/TalDB.h"
#include "tools/gen/SqliteFile.h"

namespace {

const int kRows = 100000;
const char* const kFields[] = {"ID", "TIME", "TIME_MS", "DST", "EVENT", "DEVICE", "CAMERA", "CONTENT", "NOTE",
                               "COLORKEY01_32"};

double Now() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER x;
    QueryPerformanceFrequency(&x);
    return x;
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

std::string ExeDir() {
  char buf[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string s(buf);
  return s.substr(0, s.find_last_of('\\') + 1);
}

// 86400 s spread over the rows: TIME runs through one day in order of ID.
void RowTime(int i, int& sec, int& ms) {
  long long t = static_cast<long long>(i) * 86400000LL / kRows;
  sec = static_cast<int>(t / 1000);
  ms = static_cast<int>(t % 1000);
}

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
    if ((i + 1) % 500 == 0 || i + 1 == kRows) {
      if (!f.Exec(sql)) return err = f.Error(), false;
      sql.clear();
    }
  }
  if (!f.Commit()) return err = f.Error(), false;
  return true;
}

// Plain ODBC: every column of every row read once with SQLGetData into locals.
double PlainFetch(const std::string& path, long& rows, long long& check) {
  double t0 = Now();
  SQLHENV env;
  SQLHDBC dbc;
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::string c = "Driver={SQLite3};Database=" + tsgen::DriverPath(path) + ";NoCreat=1;";
  std::wstring w(c.begin(), c.end());
  std::vector<SQLWCHAR> cs(w.begin(), w.end());
  cs.push_back(0);
  SQLWCHAR out[1024];
  SQLSMALLINT outLen;
  if (!SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, cs.data(), SQL_NTS, out, 1024, &outLen, SQL_DRIVER_NOPROMPT)))
    return -1;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
  std::wstring q = L"SELECT * FROM [DATA_REGISTER01] ORDER BY [ID]";
  std::vector<SQLWCHAR> qs(q.begin(), q.end());
  qs.push_back(0);
  SQLExecDirectW(st, qs.data(), SQL_NTS);
  rows = 0;
  check = 0;
  while (SQL_SUCCEEDED(SQLFetch(st))) {
    SQLLEN ind;
    long long v;
    SQL_TIMESTAMP_STRUCT ts;
    wchar_t text[512];
    for (SQLUSMALLINT col = 1; col <= 10; ++col) {
      if (col == 2) {
        SQLGetData(st, col, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
        check += ts.second;
      } else if (col == 8 || col == 9) {
        SQLGetData(st, col, SQL_C_WCHAR, text, sizeof text, &ind);
        if (ind > 0) check += ind;
      } else {
        SQLGetData(st, col, SQL_C_SBIGINT, &v, sizeof v, &ind);
        if (ind != SQL_NULL_DATA) check += v;
      }
    }
    ++rows;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  SQLDisconnect(dbc);
  SQLFreeHandle(SQL_HANDLE_DBC, dbc);
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return Now() - t0;
}

// CTalDB: open, then every field of every record as a VARIANT.
double StoreFetch(const std::string& path, long& rows, long long& check) {
  double t0 = Now();
  CTalDB db;
  db.SetAccessProvider(path.c_str(), "DATA_REGISTER01", "");
  db.SetSort("ID");
  if (!db.OpenEx(nullptr, 1, 1)) return -1;
  rows = 0;
  check = 0;
  VARIANT v;
  VariantInit(&v);
  SYSTEMTIME st;
  for (db.MoveFirst(); !db.IsEof(); db.MoveNext()) {
    for (const char* f : kFields) {
      db.GetFieldValue(f, &v);
      if (v.vt == VT_I4) check += v.lVal;
      else if (v.vt == VT_BSTR) check += SysStringLen(v.bstrVal) * 2;
      else if (v.vt == VT_DATE && VariantTimeToSystemTime(v.date, &st)) check += st.wSecond;
    }
    ++rows;
  }
  VariantClear(&v);
  return Now() - t0;
}

long g_nReads = 0;

double TimeAt(CTalDB& db, int pos) {
  ++g_nReads;
  db.SetAbsolutePosition(pos);
  VARIANT v;
  VariantInit(&v);
  db.GetFieldValue("TIME", &v);
  double d = v.vt == VT_DATE ? v.date : 0;
  VariantClear(&v);
  return d;
}

// First position whose TIME is not before the target, by bisection.
int SeekBisect(CTalDB& db, double target) {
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
  return n + 1;
}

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

  long plainRows = 0, storeRows = 0;
  long long plainCheck = 0, storeCheck = 0;
  double plain = 1e9, store = 1e9;
  for (int round = 0; round < 3; ++round) {  // best of three, alternating
    double p = PlainFetch(path, plainRows, plainCheck);
    double s = StoreFetch(path, storeRows, storeCheck);
    if (p < 0 || s < 0) {
      fprintf(stderr, "open failed\n");
      return 1;
    }
    plain = p < plain ? p : plain;
    store = s < store ? s : store;
  }
  printf("plain ODBC fetch : %ld rows in %.3f s\n", plainRows, plain);
  printf("CTalDB read      : %ld rows in %.3f s (open + every field as VARIANT)\n", storeRows, store);
  printf("ratio CTalDB / plain = %.2f (goal <= 1.5)%s\n", store / plain,
         plainRows == storeRows ? "" : "  ROW COUNTS DIFFER");

  CTalDB db;
  db.SetAccessProvider(path.c_str(), "DATA_REGISTER01", "");
  db.SetSort("ID");
  if (!db.OpenEx(nullptr, 1, 1)) return 1;
  const int kSeeks = 50;
  std::vector<double> targets;
  for (int k = 0; k < kSeeks; ++k) {
    int sec, ms;
    RowTime((k * 7919) % kRows, sec, ms);
    SYSTEMTIME st{2024, 3, 0, 5, static_cast<WORD>(sec / 3600), static_cast<WORD>(sec / 60 % 60),
                  static_cast<WORD>(sec % 60), 0};
    DATE d;
    SystemTimeToVariantTime(&st, &d);
    targets.push_back(d);
  }
  g_nReads = 0;
  double b0 = Now();
  std::vector<int> found;
  for (double t : targets) found.push_back(SeekBisect(db, t));
  double bisect = Now() - b0;
  long bisectReads = g_nReads;
  g_nReads = 0;
  double l0 = Now();
  int mismatches = 0;
  for (size_t k = 0; k < targets.size(); ++k) {
    if (SeekLinear(db, targets[k]) != found[k]) ++mismatches;
  }
  double linear = Now() - l0;
  long linearReads = g_nReads;
  printf("time seek by bisection: %.1f record reads per seek (log2 n = %.1f), %.1f us per seek\n",
         static_cast<double>(bisectReads) / kSeeks, 16.6, bisect * 1e6 / kSeeks);
  printf("linear scan           : %.0f record reads per seek, %.1f us per seek\n",
         static_cast<double>(linearReads) / kSeeks, linear * 1e6 / kSeeks);
  printf("ratio linear / bisection = %.0f (time), %.0f (reads)%s\n", linear / bisect,
         static_cast<double>(linearReads) / bisectReads, mismatches ? "  RESULTS DIFFER" : "");
  db.Close();
  DeleteFileA(path.c_str());
  return mismatches ? 1 : 0;
}
