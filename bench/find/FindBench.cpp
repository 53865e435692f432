// Find and day loading benchmark at 10,000, 100,000 and 1,000,000 register lines a day
// (written by the generator), each figure a ratio against a baseline of the same run, the
// best of three rounds (two at a million):
//   30-day find        ScanDays over a day list of 30 days from the first record, the text on
//                      no day, and (", hit") in the middle line of the last day; consecutive
//                      finds on one record access whose list was built once, as the window
//                      repeats them (the days read ahead on worker threads)  vs  the sqlite3
//                      tool: SELECT ... WHERE CONTENT LIKE '%x%' on the same 30 files in one
//                      process (the statements' own times, the better of two runs); "after a
//                      reload": the find on a day list built anew, as after the window's load
//   one day            OpenTable + the find over the day  vs  sqlite3 LIKE on that file
//   day list           BuildRegisterDayList over the 30 days  vs  plain ODBC: connect and read one
//                      row of each file
//   open and show      OpenTable, seek to a time and read the 20 records from there  vs  plain
//                      ODBC: connect, SELECT * WHERE TIME >= t ORDER BY TIME, ID LIMIT 20
//   time seek          SeekFirstAtOrAfter with the window's stop event (a real event) on an open
//                      day vs the same seek without a stop event
// From the second round on the record store knows the tables' counts (the files did not
// change) and may find a file's connection idle, as for days used before in a session; the
// "first" lines forget both before each find, list build or open, "new connection" only the
// idle connections.
// The 30 days are copies of one generated day, each a file of its own as a recorder's days are
// (SQLite keeps its lock state per file; links of one file would share it), the last one holding
// the needle.
// --year: 365 days of 20,000 lines (generated, about one day in ten without a file), the
// finds as above, the time from a stop to the end of the find (workers ended), the working
// set over three consecutive finds, and the advanced search worker's text search over the
// year against the sqlite3 tool running its hourly counts. Run by hand under Wine:
//   wine build/bin/find_bench.exe [--workers N] [--steps] [--year] [lines ...]
// --workers: read-ahead threads of the find (0: none); --steps: what an open and show costs
// step by step with plain ODBC and with the record store, and one-row reads direct, prepared
// and bound.
#include <windows.h>
#include <psapi.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "module/Globals.h"
#include "core/TimeOps.h"
#include "store/DayDbList.h"
#include "store/PosRecord.h"
#include "store/RecordAccess.h"
#include "taldb/JetDialect.h"
#include "taldb/TalDB.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

#include "bench/support/BenchSupport.h"
#include "bench/support/PlainOdbc.h"
#include "bench/support/PosDays.h"

namespace {

using bench::ExeDir;
using bench::Median;
using bench::Now;
using bench::PlainOdbc;

// Days of the period (30; 365 with --year).
int kDays = 30;
const char kTable[] = "DATA_REGISTER01";
const char kAbsent[] = "zzq";
// Put into one line in the middle of the last day (a copy of the generated day, not a link).
const char kPresent[] = "qxj";
// Read-ahead workers of the multi-day find (-1: the machine's default).
int g_nWorkers = -1;

SYSTEMTIME DayN(int n) { return bench::PosDay(n); }

// Names of a file (1 for a file of its own; 0 when it cannot be opened).
DWORD FileLinks(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  BY_HANDLE_FILE_INFORMATION info;
  const DWORD n = GetFileInformationByHandle(h, &info) ? info.nNumberOfLinks : 0;
  CloseHandle(h);
  return n;
}

// One generated day for register 1, copied under the names of 30 days (written once; a day
// left as a link of the generated one by an older run is copied anew).
bool MakeDays(const std::string& root, int lines, std::string& err) {
  tsgen::GenOptions o;
  o.root = root;
  o.nCameras = 1;
  o.nLinesPerDay = lines;
  o.wDBMode = 2;
  // A day with data (the generator leaves one day in ten without files).
  SYSTEMTIME day = DayN(-20);
  while (!tsgen::GenDayHasData(o, day)) ts::AddDays(day, 1);
  o.from = o.to = day;
  const std::string source = tsgen::GenDayFilePath(o, day, false);
  if (GetFileAttributesA(source.c_str()) == INVALID_FILE_ATTRIBUTES && !tsgen::GenPosData(o, &err)) return false;
  for (int n = 0; n < kDays - 1; ++n) {
    const std::string name = root + "DataBase\\" + FormatDayFileName(kPosFilePattern, DayN(n));
    if (GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES) {
      if (FileLinks(name) == 1) continue;
      DeleteFileA(name.c_str());
    }
    if (!CopyFileA(source.c_str(), name.c_str(), TRUE)) {
      err = "cannot copy " + name;
      return false;
    }
  }
  // The last day: a copy whose middle line holds the needle of the finds that hit.
  const std::string last = root + "DataBase\\" + FormatDayFileName(kPosFilePattern, DayN(kDays - 1));
  if (GetFileAttributesA((last + ".ready").c_str()) == INVALID_FILE_ATTRIBUTES) {
    DeleteFileA(last.c_str());
    if (!CopyFileA(source.c_str(), last.c_str(), FALSE)) return err = "cannot copy " + last, false;
  }
  return bench::PutNeedle(last, kPresent, err);
}

std::string DayPath(const std::string& root, int n) { return bench::PosDayPath(root, n); }

double SqliteTool(const std::string& script, int* pStatements) {
  return bench::SqliteTool(script, pStatements, "find_bench");
}

std::string LikeStatements(const std::string& root, int days, const char* needle = kAbsent) {
  return bench::LikeStatements(root, days, needle);
}

int ExistingDays(const std::string& root) {
  int n = 0;
  for (int d = 0; d < kDays; ++d) n += GetFileAttributesA(DayPath(root, d).c_str()) != INVALID_FILE_ATTRIBUTES;
  return n;
}

double Best(int rounds, double (*run)(void*), void* arg) {
  double best = 1e9;
  for (int i = 0; i < rounds; ++i) {
    double t = run(arg);
    if (t < best) best = t;
  }
  return best;
}

struct Ctx {
  std::string root;
  int lines = 0;
  long rows = 0;
  HANDLE stop = nullptr;
  bool ok = true;
  // The multi-day find: its text, and whether it hits (the middle line of the last day).
  const char* needle = kAbsent;
  bool bHit = false;
};

RecordAccess* NewAccess(Ctx& c, DayDbList& list) {
  auto* a = new RecordAccess;
  a->SetToday(DayN(kDays + 5));
  a->SetCamera(0);
  a->SetStopEvent(c.stop);
  if (g_nWorkers >= 0) a->SetReadAheadWorkers(g_nWorkers);
  BuildRegisterDayList(list, DayN(0), DayN(kDays - 1), 0, a);
  a->SetDayList(&list);
  return a;
}

double RunDayList(void* p) {
  Ctx& c = *static_cast<Ctx*>(p);
  DayDbList list;
  RecordAccess a;
  a.SetToday(DayN(kDays + 5));
  double t0 = Now();
  BuildRegisterDayList(list, DayN(0), DayN(kDays - 1), 0, &a);
  double t = Now() - t0;
  if (list.Count() != kDays) c.ok = false;
  return t;
}

// The find of the search buttons over the whole list: from the first record of the first day.
bool FindOverList(Ctx& c, RecordAccess* a) {
  Matcher m;
  m.bText = true;
  m.strText = c.needle;
  return a->PositionAtListEnd(true) && a->ScanDays(true, m, false);
}

// Whether a find ended where it must: on the needle's line of the last day, or (no hit) on the last day.
bool FindEndedRight(Ctx& c, RecordAccess* a, bool found) {
  bool right = found == c.bHit && a->CurrentDayList() && a->Cursor().GetDayIndex() == a->CurrentDayList()->Count() - 1;
  if (right && found) right = ReadTextField(a->Cursor().GetDb(), "CONTENT").find(c.needle) != std::string::npos;
  if (!right) fprintf(stderr, "%d-day find: found %d, ended on day %d\n", kDays, found ? 1 : 0, a->Cursor().GetDayIndex());
  return right;
}

// Consecutive finds over the period, as the window repeats them: one record access whose
// day list was built once.
double RunFind30(void* p) {
  Ctx& c = *static_cast<Ctx*>(p);
  static DayDbList* s_list = nullptr;
  static RecordAccess* s_access = nullptr;
  static std::string s_root;
  if (s_root != c.root) {
    delete s_access;
    delete s_list;
    s_list = new DayDbList;
    s_access = NewAccess(c, *s_list);
    s_root = c.root;
  }
  double t0 = Now();
  bool found = FindOverList(c, s_access);
  double t = Now() - t0;
  if (getenv("FIND_BENCH_ROUNDS")) fprintf(stderr, "    round %.3f s\n", t);
  if (!FindEndedRight(c, s_access, found)) c.ok = false;
  return t;
}

// A find with nothing known of the files and no idle connection.
double RunFind30First(void* p) {
  Ctx& c = *static_cast<Ctx*>(p);
  DayDbList list;
  RecordAccess* a = NewAccess(c, list);
  CTalDB::CloseIdleConnections();
  CTalDB::ForgetTableFacts();
  double t0 = Now();
  bool found = FindOverList(c, a);
  double t = Now() - t0;
  if (!FindEndedRight(c, a, found)) c.ok = false;
  delete a;
  return t;
}

// A find after the period was loaded again (a new day list and record access, as the window's
// load builds them), with what the finds before left: known tables, idle connections.
double RunFind30Reload(void* p) {
  Ctx& c = *static_cast<Ctx*>(p);
  DayDbList list;
  RecordAccess* a = NewAccess(c, list);
  double t0 = Now();
  bool found = FindOverList(c, a);
  double t = Now() - t0;
  if (!FindEndedRight(c, a, found)) c.ok = false;
  delete a;
  return t;
}

double RunDayListFirst(void* p) {
  CTalDB::CloseIdleConnections();
  CTalDB::ForgetTableFacts();
  return RunDayList(p);
}

double RunFindDay(void* p) {
  Ctx& c = *static_cast<Ctx*>(p);
  RecordAccess a;
  a.SetStopEvent(c.stop);
  double t0 = Now();
  CTalDB* db = OpenTable(DayPath(c.root, 0), kTable, true);
  bool found = db && a.FindText("CONTENT", kAbsent, db, nullptr, true);
  double t = Now() - t0;
  if (!db || found) c.ok = false;
  if (db) c.rows = db->GetRecordCount();
  delete db;
  return t;
}

double RunPlainDayList(void* p) {
  Ctx& c = *static_cast<Ctx*>(p);
  double t0 = Now();
  for (int n = 0; n < kDays; ++n) {
    PlainOdbc db(DayPath(c.root, n));
    if (db.Rows(std::string("SELECT ID FROM ") + kTable + " LIMIT 1") != 1) c.ok = false;
  }
  return Now() - t0;
}

// The generated day's date (all 30 names hold it).
SYSTEMTIME g_DataDay{};

// The k-th time an "open and show" seeks to on the generated day.
SYSTEMTIME ShowTarget(int k) {
  return ts::MakeTime(g_DataDay.wYear, g_DataDay.wMonth, g_DataDay.wDay, (k * 7) % 24, (k * 13) % 60, (k * 29) % 60);
}

// OpenTable, seek to the k-th target and read the 20 records from there.
void OpenAndShow(Ctx& c, int k) {
  CTalDB* db = OpenTable(DayPath(c.root, k % kDays), kTable, true);
  StopPoll stop(c.stop);
  int n = 0;
  if (db && SeekFirstAtOrAfterMs(db, ShowTarget(k), true, true, stop)) {
    PosRecord r;
    for (; n < 20 && !db->IsEof() && ReadPosRecord(db, &r); db->MoveNext()) ++n;
  }
  if (n == 0) c.ok = false;
  delete db;
}

double RunShow(void* p) {
  Ctx& c = *static_cast<Ctx*>(p);
  const int kTargets = 20;
  double t0 = Now();
  for (int k = 0; k < kTargets; ++k) OpenAndShow(c, k);
  return (Now() - t0) / kTargets;
}

// The same without an idle connection (bForget: nor anything known of the table).
double ShowWithout(Ctx& c, bool bForget) {
  const int kTargets = 20;
  double total = 0;
  for (int k = 0; k < kTargets; ++k) {
    CTalDB::CloseIdleConnections();
    if (bForget) CTalDB::ForgetTableFacts();
    double t0 = Now();
    OpenAndShow(c, k);
    total += Now() - t0;
  }
  return total / kTargets;
}
double RunShowConnect(void* p) { return ShowWithout(*static_cast<Ctx*>(p), false); }
double RunShowFirst(void* p) { return ShowWithout(*static_cast<Ctx*>(p), true); }

double RunPlainShow(void* p) {
  Ctx& c = *static_cast<Ctx*>(p);
  const int kTargets = 20;
  double t0 = Now();
  for (int k = 0; k < kTargets; ++k) {
    SYSTEMTIME t = ShowTarget(k);
    char when[40];
    snprintf(when, sizeof when, "'%04d-%02d-%02d %02d:%02d:%02d'", g_DataDay.wYear, g_DataDay.wMonth, g_DataDay.wDay,
             t.wHour, t.wMinute, t.wSecond);
    PlainOdbc db(DayPath(c.root, k % kDays));
    if (db.Rows(std::string("SELECT * FROM ") + kTable + " WHERE TIME >= " + when + " ORDER BY TIME, ID LIMIT 20") < 1)
      c.ok = false;
  }
  return (Now() - t0) / kTargets;
}

struct SeekCtx {
  CTalDB* db;
  HANDLE stop;
  int seeks;
};

double RunSeeks(void* p) {
  SeekCtx& s = *static_cast<SeekCtx*>(p);
  StopPoll stop(s.stop);
  double t0 = Now();
  for (int k = 0; k < s.seeks; ++k) {
    int sec = (k * 7919) % 86400;
    SYSTEMTIME t = ts::MakeTime(g_DataDay.wYear, g_DataDay.wMonth, g_DataDay.wDay, sec / 3600, sec / 60 % 60, sec % 60);
    SeekFirstAtOrAfter(s.db, t, stop);
  }
  return (Now() - t0) / s.seeks;
}

// Steps of "open and show" with plain ODBC, to see where the time goes.
struct StepTimes {
  double connect = 0, shape = 0, count = 0, minmax = 0, keywords = 0, rows17 = 0, rows20 = 0, disconnect = 0;
  double open = 0, seek = 0, read = 0, close = 0;
};

// Seconds to run the query and read every row.
double Exec(SQLHDBC dbc, const std::string& sql) {
  double t0 = Now();
  bench::ReadAllRows(dbc, sql);
  return Now() - t0;
}

// Our open and show step by step (bNewConnection: no idle connection for any open).
void OurSteps(Ctx& c, int rounds, bool bNewConnection, StepTimes& s) {
  for (int k = 0; k < rounds; ++k) {
    if (bNewConnection) CTalDB::CloseIdleConnections();
    SYSTEMTIME t = ShowTarget(k);
    double t0 = Now();
    CTalDB* db = OpenTable(DayPath(c.root, k % kDays), kTable, true);
    double t1 = Now();
    StopPoll stop(c.stop);
    SeekFirstAtOrAfterMs(db, t, true, true, stop);
    double t2 = Now();
    PosRecord r;
    for (int n = 0; n < 20 && !db->IsEof() && ReadPosRecord(db, &r); db->MoveNext()) ++n;
    double t3 = Now();
    delete db;
    double t4 = Now();
    s.open += t1 - t0, s.seek += t2 - t1, s.read += t3 - t2, s.close += t4 - t3;
  }
}

void Steps(Ctx& c) {
  const int kRounds = 20;
  StepTimes s;
  const std::string T = kTable;
  for (int k = 0; k < kRounds; ++k) {
    const std::string path = DayPath(c.root, k % kDays);
    double t0 = Now();
    PlainOdbc db;
    db.Open(path);
    s.connect += Now() - t0;
    const SQLHDBC dbc = db.dbc;
    s.shape += Exec(dbc, "SELECT * FROM [" + T + "] WHERE 1=0");
    s.count += Exec(dbc, "SELECT COUNT(*) FROM [" + T + "]");
    s.minmax += Exec(dbc, "SELECT MIN([ID]) FROM [" + T + "]");
    s.minmax += Exec(dbc, "SELECT MAX([ID]) FROM [" + T + "]");
    s.keywords += Exec(dbc, "SELECT [KEYNO], [KEYORDER], [KEYWORD], [COLOR], [DEVICE] FROM [TABLE_KEYWORD] ORDER BY [KEYNO], [KEYORDER]");
    for (int j = 0; j < 17; ++j) {
      long id = 1 + (c.rows >> (j + 1)) + k;
      s.rows17 += Exec(dbc, "SELECT * FROM [" + T + "] WHERE [ID] >= " + std::to_string(id) + " AND [ID] <= " +
                               std::to_string(id) + " ORDER BY [ID]");
    }
    s.rows20 += Exec(dbc, "SELECT * FROM [" + T + "] WHERE [ID] >= 5000 AND [ID] <= 5019 ORDER BY [ID]");
    t0 = Now();
    db.Close();
    s.disconnect += Now() - t0;
  }
  OurSteps(c, kRounds, false, s);
  const double f = 1e3 / kRounds;
  printf("  plain ODBC steps (ms): connect %.3f  shape %.3f  count %.3f  min+max %.3f  keywords %.3f  17 single rows %.3f  20 rows %.3f  disconnect %.3f\n",
         s.connect * f, s.shape * f, s.count * f, s.minmax * f, s.keywords * f, s.rows17 * f, s.rows20 * f, s.disconnect * f);
  printf("  ours, first open (ms): OpenTable %.3f  seek %.3f  read 20 %.3f  close %.3f\n", s.open * f, s.seek * f,
         s.read * f, s.close * f);
  StepTimes n;
  OurSteps(c, kRounds, true, n);
  printf("  ours, new connection (ms): OpenTable %.3f  seek %.3f  read 20 %.3f  close %.3f\n", n.open * f,
         n.seek * f, n.read * f, n.close * f);
  // A probe on a new connection (the table's count known): the connect and one row.
  double probe = 0;
  for (int k = 0; k < kRounds; ++k) {
    CTalDB::CloseIdleConnections();
    CTalDB db;
    db.SetAccessProvider(DayPath(c.root, k % kDays).c_str(), kTable, "");
    double t0 = Now();
    db.HasRecords();
    probe += Now() - t0;
  }
  printf("  ours (ms): connect and one row %.3f\n", probe * f);
  {
    const std::string path = DayPath(c.root, 0);
    WIN32_FILE_ATTRIBUTE_DATA a;
    double t0 = Now();
    for (int k = 0; k < 1000; ++k) GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &a);
    double t1 = Now();
    for (int k = 0; k < 1000; ++k) GetFileAttributesExA((path + "-wal").c_str(), GetFileExInfoStandard, &a);
    double t2 = Now();
    char full[MAX_PATH];
    for (int k = 0; k < 1000; ++k) GetFullPathNameA(path.c_str(), MAX_PATH, full, nullptr);
    double t3 = Now();
    printf("  file attributes (us): present %.1f  missing %.1f  full path %.1f\n", (t1 - t0) * 1e3, (t2 - t1) * 1e3,
           (t3 - t2) * 1e3);
  }
}

// Single-row reads three ways on one connection: direct text, prepared once, block-bound.
void RowReads(Ctx& c) {
  PlainOdbc db(DayPath(c.root, 0));
  const SQLHDBC dbc = db.dbc;
  const int kN = 500;
  const std::string T = kTable;
  double t0 = Now();
  for (int k = 0; k < kN; ++k) {
    long id = 1 + (k * 7919) % c.rows;
    Exec(dbc, "SELECT * FROM [" + T + "] WHERE [ID] >= " + std::to_string(id) + " AND [ID] <= " + std::to_string(id) + " ORDER BY [ID]");
  }
  double direct = (Now() - t0) / kN;
  SQLHSTMT st;
  SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st);
  std::string q = "SELECT * FROM [" + T + "] WHERE [ID] >= ? AND [ID] <= ? ORDER BY [ID]";
  std::vector<SQLWCHAR> qw = bench::Wide(q);
  SQLPrepareW(st, qw.data(), SQL_NTS);
  SQLBIGINT lo = 0, hi = 0;
  SQLLEN li = 0, hi2 = 0;
  SQLBindParameter(st, 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &lo, 0, &li);
  SQLBindParameter(st, 2, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &hi, 0, &hi2);
  t0 = Now();
  for (int k = 0; k < kN; ++k) {
    lo = hi = 1 + (k * 7919) % c.rows;
    SQLExecute(st);
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    while (SQL_SUCCEEDED(SQLFetch(st))) {
      wchar_t buf[512];
      SQLLEN ind;
      for (SQLUSMALLINT j = 1; j <= cols; ++j) SQLGetData(st, j, SQL_C_WCHAR, buf, sizeof buf, &ind);
    }
    SQLFreeStmt(st, SQL_CLOSE);
  }
  double prepared = (Now() - t0) / kN;
  // Prepared, columns bound once in blocks of 256.
  SQLSetStmtAttrW(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0);
  SQLSetStmtAttrW(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(256), 0);
  SQLULEN fetched = 0;
  SQLSetStmtAttrW(st, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
  static wchar_t bufs[10][256][257];
  static SQLLEN inds[10][256];
  for (int j = 0; j < 10; ++j) SQLBindCol(st, j + 1, SQL_C_WCHAR, bufs[j], sizeof bufs[j][0], inds[j]);
  t0 = Now();
  for (int k = 0; k < kN; ++k) {
    lo = hi = 1 + (k * 7919) % c.rows;
    SQLExecute(st);
    while (SQL_SUCCEEDED(SQLFetch(st))) {
    }
    SQLFreeStmt(st, SQL_CLOSE);
  }
  double bound = (Now() - t0) / kN;
  t0 = Now();
  for (int k = 0; k < kN; ++k) {
    lo = 1 + (k * 7919) % (c.rows - 300);
    hi = lo + 255;
    SQLExecute(st);
    while (SQL_SUCCEEDED(SQLFetch(st))) {
    }
    SQLFreeStmt(st, SQL_CLOSE);
  }
  double bound256 = (Now() - t0) / kN;
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  printf("  one row (us): direct %.1f  prepared %.1f  prepared+bound %.1f; 256 rows prepared+bound %.1f\n", direct * 1e6,
         prepared * 1e6, bound * 1e6, bound256 * 1e6);
}

// ---- A year (--year) --------------------------------------------------------------------

size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  return pmc.WorkingSetSize;
}

struct FindRun {
  Ctx* c;
  RecordAccess* a;
  bool found = false;
  double tEnd = 0;
};

DWORD WINAPI FindThread(void* p) {
  FindRun& r = *static_cast<FindRun*>(p);
  r.found = FindOverList(*r.c, r.a);
  r.tEnd = Now();
  return 0;
}

// From setting the stop event to the end of the find (its read-ahead workers ended), for
// stops at different moments of a find over the list.
void StopLatency(Ctx& c) {
  std::vector<double> ms;
  for (int k = 0; k < 9; ++k) {
    DayDbList list;
    RecordAccess* a = NewAccess(c, list);
    FindRun r{&c, a};
    ResetEvent(c.stop);
    HANDLE t = CreateThread(nullptr, 0, FindThread, &r, 0, nullptr);
    Sleep(20 + 45 * k);
    const double t0 = Now();
    SetEvent(c.stop);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    if (r.tEnd > t0 && !r.found) ms.push_back((r.tEnd - t0) * 1e3);
    ResetEvent(c.stop);
    delete a;
  }
  if (ms.empty()) {
    printf("  stop             (every find ended before its stop)\n");
    return;
  }
  printf("  stop to end      min %.2f ms  median %.2f ms  max %.2f ms  (%u stops during the find; goal 5 ms)\n",
         *std::min_element(ms.begin(), ms.end()), Median(ms), *std::max_element(ms.begin(), ms.end()),
         static_cast<unsigned>(ms.size()));
}

struct Sampler {
  volatile LONG bStop = 0;
  size_t peak = 0;
};

DWORD WINAPI SampleThread(void* p) {
  Sampler& s = *static_cast<Sampler*>(p);
  while (!InterlockedCompareExchange(&s.bStop, 0, 0)) {
    s.peak = std::max(s.peak, WorkingSet());
    Sleep(5);
  }
  return 0;
}

// The working set over consecutive finds through the whole list: before, peak during and
// after each, and once the idle connections are closed.
void WorkingSetOverFinds(Ctx& c) {
  DayDbList list;
  RecordAccess* a = NewAccess(c, list);
  CTalDB::CloseIdleConnections();
  const size_t before = WorkingSet();
  printf("  working set      before %.1f MB;", before / 1048576.0);
  for (int k = 0; k < 3; ++k) {
    Sampler s;
    s.peak = WorkingSet();
    HANDLE t = CreateThread(nullptr, 0, SampleThread, &s, 0, nullptr);
    bool found = FindOverList(c, a);
    InterlockedExchange(&s.bStop, 1);
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    if (!FindEndedRight(c, a, found)) c.ok = false;
    printf(" find %d: peak %.1f, after %.1f;", k + 1, s.peak / 1048576.0, WorkingSet() / 1048576.0);
  }
  delete a;
  CTalDB::CloseIdleConnections();
  printf(" idle closed %.1f MB\n", WorkingSet() / 1048576.0);
}

struct QuietProgress : IAdvSearchProgress {
  bool StopRequested() override { return false; }
  void StopHandled() override {}
  void RowsAdded(int) override {}
};

SYSTEMTIME PeriodEnd() { return bench::PosPeriodEnd(kDays); }

// The advanced search worker over the period on register 1, for the text; rows found.
double AdvancedSearch(Ctx& c, const char* text, long* pRows) {
  AdvSearchParams p;
  p.PeriodStart = DayN(0);
  p.PeriodEnd = PeriodEnd();
  p.strTextClause = BuildTextClause(text);
  p.RegisterMask.assign(1, 1u);
  QuietProgress q;
  const double t0 = Now();
  RunAdvSearchWorker(p, c.root, 2, q, 0);
  const double t = Now() - t0;
  CsLock lock(g_mtxResultStore);
  *pRows = g_AdvResultStore.NextRow();
  g_AdvResultStore.Clear();
  return t;
}

void Print(const char* what, double ours, double base, const char* unit, double scale) {
  printf("  %-16s %10.3f %s   baseline %10.3f %s   ratio %6.2f\n", what, ours * scale, unit, base * scale, unit,
         base > 0 ? ours / base : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes;
  bool steps = false, year = false;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--steps") == 0) steps = true;
    else if (strcmp(argv[i], "--year") == 0) year = true;
    else if (strcmp(argv[i], "--workers") == 0 && i + 1 < argc) g_nWorkers = atoi(argv[++i]);
    else sizes.push_back(atoi(argv[i]));
  }
  if (year) kDays = 365;
  if (sizes.empty()) sizes = year ? std::vector<int>{20000} : std::vector<int>{10000, 100000, 1000000};
  g_wDBMode = 2;
  bool allOk = true;
  for (int lines : sizes) {
    Ctx c;
    c.lines = lines;
    c.root = ExeDir() + (year ? "find_bench_year_" : "find_bench_") + std::to_string(lines) + "\\";
    CreateDirectoryA(c.root.c_str(), nullptr);
    std::string err;
    double g0 = Now();
    if (!(year ? bench::MakeYear(c.root, lines, kDays, kPresent, err) : MakeDays(c.root, lines, err))) {
      fprintf(stderr, "cannot write the days: %s\n", err.c_str());
      return 1;
    }
    double gen = Now() - g0;
    g_strDBRoot = c.root;
    c.stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    {
      int d0 = 0;
      while (d0 + 1 < kDays && GetFileAttributesA(DayPath(c.root, d0).c_str()) == INVALID_FILE_ATTRIBUTES) ++d0;
      CTalDB* db = OpenTable(DayPath(c.root, d0), kTable, true);
      SYSTEMTIME t{};
      if (!db || !ReadRecordTime(db, &t)) {
        fprintf(stderr, "no records in %s\n", DayPath(c.root, d0).c_str());
        return 1;
      }
      g_DataDay = ts::DateOf(t);
      c.rows = db->GetRecordCount();
      delete db;
    }
    const int files = ExistingDays(c.root);
    printf("== %d lines asked, %ld rows a day, %d days, %d day files (written in %.1f s)\n", lines, c.rows, kDays,
           files, gen);
    const int rounds = lines >= 1000000 ? 2 : 3;
    if (steps) {
      Steps(c);
      RowReads(c);
      continue;
    }

    // The finds over the period: the text on no day, and in one line of the last day.
    double tool30 = -1, tool1 = -1;
    for (bool hit : {false, true}) {
      c.needle = hit ? kPresent : kAbsent;
      c.bHit = hit;
      int statements = files;
      const double tool = SqliteTool(LikeStatements(c.root, kDays, c.needle), &statements);
      if (!hit) tool30 = tool;
      const double find = Best(rounds, RunFind30, &c);
      const std::string what = std::to_string(kDays) + "-day find" + (hit ? ", hit" : "");
      Print(what.c_str(), find, tool, "s ", 1);
      const double first = Best(rounds, RunFind30First, &c);
      Print("  first find", first, tool, "s ", 1);
      const double reload = Best(rounds, RunFind30Reload, &c);
      Print("  after a reload", reload, tool, "s ", 1);
    }
    c.needle = kAbsent;
    c.bHit = false;
    if (year) {
      StopLatency(c);
      WorkingSetOverFinds(c);
      for (const char* text : {kPresent, "VOID"}) {
        int statements = 0;
        const std::string script = bench::AdvancedStatements(c.root, kDays, text, &statements);
        const double tool = SqliteTool(script, &statements);
        long rows = 0;
        double adv = 1e9;
        for (int r = 0; r < rounds; ++r) adv = std::min(adv, AdvancedSearch(c, text, &rows));
        const std::string what = std::string("advanced \"") + text + "\" (" + std::to_string(rows) + " rows)";
        Print(what.c_str(), adv, tool, "s ", 1);
      }
      if (!c.ok) {
        printf("  RESULTS DIFFER FROM WHAT WAS EXPECTED\n");
        allOk = false;
      }
      CloseHandle(c.stop);
      continue;
    }
    int statements = 1;
    tool1 = SqliteTool(LikeStatements(c.root, 1), &statements);
    double find1 = Best(rounds, RunFindDay, &c);
    Print("one day", find1, tool1, "ms", 1e3);
    double list = Best(rounds, RunDayList, &c);
    double plainList = Best(rounds, RunPlainDayList, &c);
    Print("day list", list, plainList, "ms", 1e3);
    double listFirst = Best(rounds, RunDayListFirst, &c);
    Print("  first build", listFirst, plainList, "ms", 1e3);
    double show = Best(rounds, RunShow, &c);
    double plainShow = Best(rounds, RunPlainShow, &c);
    Print("open and show", show, plainShow, "ms", 1e3);
    double showConnect = Best(rounds, RunShowConnect, &c);
    Print("  new connection", showConnect, plainShow, "ms", 1e3);
    double showFirst = Best(rounds, RunShowFirst, &c);
    Print("  first open", showFirst, plainShow, "ms", 1e3);
    {
      CTalDB* db = OpenTable(DayPath(c.root, 0), kTable, true);
      SYSTEMTIME rt{};
      for (db->MoveFirst(); !db->IsEof(); db->MoveNext()) ReadRecordTime(db, &rt);  // every row read once
      SeekCtx withStop{db, c.stop, 20000}, without{db, nullptr, 20000};
      RunSeeks(&withStop);
      double seek = Best(rounds, RunSeeks, &withStop);
      double bare = Best(rounds, RunSeeks, &without);
      Print("time seek", seek, bare, "us", 1e6);
      delete db;
    }
    if (tool30 < 0 || tool1 < 0) printf("  (the sqlite3 tool did not run: no baseline for the finds)\n");
    if (!c.ok) {
      printf("  RESULTS DIFFER FROM WHAT WAS EXPECTED\n");
      allOk = false;
    }
    CloseHandle(c.stop);
  }
  return allOk ? 0 : 2;
}
