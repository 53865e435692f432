// Advanced search benchmark on 30 days x 16 registers x 20,000 lines a day of generated
// data (about 9.6 million register rows; written once into build/bench-data/advsearch):
//   1. time from pressing Search to the first rows countable by the list (and shown);
//   2. the whole search against the sqlite3 command-line tool running the search's SQL over
//      the same files (ratio; several runs): the hourly SELECTs the list reads, and the
//      hourly counts the worker runs;
//   3. where the time of a search goes: the record store alone on the same statements, the
//      handoff of the asynchronous open, one day file at a time against several at once;
//   4. the working set while scrolling a result of more than 1,000,000 rows from top to
//      bottom (start, middle, end and peak).
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "advsearch/AdvDayOrder.h"
#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchDlg.h"
#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "module/Globals.h"
#include "res/advsearch_resource.h"
#include "core/TimeOps.h"
#include "store/RecordAccess.h"
#include "taldb/JetDialect.h"
#include "taldb/TalDB.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

#include "bench/support/BenchSupport.h"

namespace {

using bench::Now;
using bench::WorkingSet;

const int kDays = 30, kRegisters = 16, kLinesPerDay = 20000;
const SYSTEMTIME kFrom = ts::MakeTime(2024, 3, 1);

void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  MSG msg;
  do {
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (ms) Sleep(1);
  } while (GetTickCount() - start < ms);
}

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs a shell command line; waits until the marker file appears (a Unix child is not
// waited for through its handle). Seconds taken, negative on failure.
double RunShell(const std::string& line, const std::string& marker) {
  DeleteFileA(marker.c_str());
  const double t0 = Now();
  if (!tsgen::StartUnixShell(line + "; touch '" + tsgen::DriverPath(marker) + "'")) return -1;
  while (!Exists(marker)) {
    if (Now() - t0 > 3600) return -1;
    Sleep(2);
  }
  return Now() - t0;
}

LRESULT CALLBACK StandInProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

struct Bench {
  std::string root;
  HWND hQuick = nullptr;
  CAdvSearchDlg* dlg = nullptr;

  void SetPeriod(const SYSTEMTIME& from, const SYSTEMTIME& to) {
    SYSTEMTIME a = from, b = to;
    a.wDayOfWeek = b.wDayOfWeek = 0;
    for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
      SendMessageA(dlg->Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&a));
    for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
      SendMessageA(dlg->Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&b));
  }
  void UseText(const char* text) {
    if ((text != nullptr) != dlg->TextCondition()) {
      HWND h = dlg->Item(IDC_AS_TEXT_CHECK);
      SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
      SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
    }
    if (text) SetWindowTextA(dlg->Item(IDC_AS_TEXT), text);
  }
  int Count() { return static_cast<int>(SendMessageA(dlg->ResultList().m_hWnd, LVM_GETITEMCOUNT, 0, 0)); }
  bool FirstShown() {
    std::string cell;
    return dlg->ResultList().CachedCell(0, 0, &cell);
  }
  // Presses Search; returns the seconds to the first rows countable by the list, to the first
  // row shown (copied into the list's cache) and to the end of the worker.
  void Search(double* pFirst, double* pShown, double* pWhole) {
    const double t0 = Now();
    SendMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
    *pFirst = *pShown = *pWhole = -1;
    // The window thread idles between messages as in a host's message loop.
    while (dlg->IsSearchRunning() || dlg->SearchActive() || (*pShown < 0 && Count() > 0 && Now() - t0 < 30)) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      Pump(0);
      if (*pFirst < 0 && Count() > 0) *pFirst = Now() - t0;
      if (*pShown < 0 && FirstShown()) *pShown = Now() - t0;
      if (!dlg->IsSearchRunning() && *pWhole < 0) *pWhole = Now() - t0;
    }
    if (*pWhole < 0) *pWhole = Now() - t0;
  }
};

// The hourly statements of a search for a period and condition, per day file, in SQLite
// form: the SELECTs that the list reads (bCount false) or the counts that the worker runs.
std::vector<std::pair<std::string, std::string>> Statements(const std::string& root, const SYSTEMTIME& from,
                                                            const SYSTEMTIME& to, const std::string& text,
                                                            bool bCount) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<DWORD> mask(1, 0);
  RegisterMaskFromIds(true, "All POS", &mask);
  const std::string extra = BuildExtraConditions("", BuildTextClause(text));
  for (const SYSTEMTIME& d : PeriodDays(from, to)) {
    const std::string path = AdvDayFilePath(root, d, 2);
    if (!Exists(path)) continue;
    std::string script;
    for (const AdvSlot& s : DaySlots(d, from, to))
      script += taldb::RewriteJetDates(bCount ? BuildSlotCountSql(mask, s, extra) : BuildSlotSql(mask, s, extra)) + ";\n";
    out.push_back({path, script});
  }
  return out;
}

double SqliteWhole(const std::string& work, const std::vector<std::pair<std::string, std::string>>& statements) {
  std::string line;
  int n = 0;
  for (const auto& s : statements) {
    const std::string sql = work + "q" + std::to_string(n++) + ".sql";
    FILE* f = fopen(sql.c_str(), "wb");
    if (!f) return -1;
    fwrite(s.second.data(), 1, s.second.size(), f);
    fclose(f);
    if (!line.empty()) line += "; ";
    line += "/usr/bin/sqlite3 -batch '" + tsgen::DriverPath(s.first) + "' < '" + tsgen::DriverPath(sql) +
            "' > /dev/null";
  }
  return RunShell(line, work + "sqlite.done");
}

// Rows of a finished statement: its records, or the sum of N of a count.
long RowsOf(CTalDB_V82& q, bool bCount) {
  if (!bCount) return q.GetRecordCount();
  long n = 0;
  q.MoveFirst();
  for (long i = q.GetRecordCount(); i > 0 && !q.IsEof(); --i, q.MoveNext()) {
    int k = 0;
    if (ReadIntField(&q, "N", &k)) n += k;
  }
  return n;
}

// The statements run through the record store alone, one after another on one connection
// per day file: what the component costs without the worker and the window.
double StoreWhole(const std::vector<std::pair<std::string, std::string>>& statements, bool bCount, long* pRows,
                  bool async) {
  const double t0 = Now();
  *pRows = 0;
  for (const auto& s : statements) {
    CTalDB owner;
    owner.SetAccessProvider(s.first.c_str(), "TABLE_EVENT", "");
    owner.OpenEx(nullptr, 0, 1);
    size_t at = 0;
    while (at < s.second.size()) {
      const size_t end = s.second.find(";\n", at);
      const std::string sql = s.second.substr(at, end - at);
      at = end + 2;
      CTalDB_V82 q;
      q.SetAccessProvider(s.first.c_str(), "DATA_REGISTER01", "");
      if (async) {
        q.OpenAsync(&owner, sql.c_str(), 0, 1);
        while (q.IsExecuting()) SwitchToThread();
        *pRows += RowsOf(q, bCount);
      } else if (q.Open(&owner, sql.c_str(), 0, 1)) {
        *pRows += RowsOf(q, bCount);
      }
    }
  }
  return Now() - t0;
}

// The worker alone on this thread, without the window.
struct QuietProgress : IAdvSearchProgress {
  bool StopRequested() override { return false; }
  void StopHandled() override {}
  void RowsAdded(int) override {}
};

double WorkerWhole(const std::string& root, const SYSTEMTIME& from, const SYSTEMTIME& to, const char* text,
                   int nLanes) {
  AdvSearchParams p;
  p.PeriodStart = from;
  p.PeriodEnd = to;
  p.strTextClause = text ? BuildTextClause(text) : std::string();
  p.RegisterMask.assign(1, 0xFFFFFFFFu);
  QuietProgress q;
  const double t0 = Now();
  RunAdvSearchWorker(p, root, 2, q, nLanes);
  const double t = Now() - t0;
  CsLock lock(g_mtxResultStore);
  g_AdvResultStore.Clear();
  return t;
}

// Per-query cost of a statement that finds nothing (preparation, run, description), in
// milliseconds: the 16-register hourly count of an hour without lines, synchronous and
// through the asynchronous open.
void EmptyQueryCost(const std::string& path, double* pSync, double* pAsync) {
  std::vector<DWORD> mask(1, 0xFFFFFFFFu);
  const AdvSlot slot{ts::MakeTime(2000, 1, 1, 10, 0, 0), ts::MakeTime(2000, 1, 1, 10, 59, 59)};
  const std::string sql = BuildSlotCountSql(mask, slot, BuildExtraConditions("", BuildTextClause("VOID")));
  CTalDB owner;
  owner.SetAccessProvider(path.c_str(), "TABLE_EVENT", "");
  owner.OpenEx(nullptr, 0, 1);
  const int n = 200;
  double t0 = Now();
  for (int i = 0; i < n; ++i) {
    CTalDB_V82 q;
    q.SetAccessProvider(path.c_str(), "DATA_REGISTER01", "");
    q.Open(&owner, sql.c_str(), 0, 1);
  }
  *pSync = (Now() - t0) * 1000 / n;
  t0 = Now();
  for (int i = 0; i < n; ++i) {
    CTalDB_V82 q;
    q.SetAccessProvider(path.c_str(), "DATA_REGISTER01", "");
    q.OpenAsync(&owner, sql.c_str(), 0, 1);
    while (q.IsExecuting()) SwitchToThread();
  }
  *pAsync = (Now() - t0) * 1000 / n;
}

size_t QueryCount(const std::vector<std::pair<std::string, std::string>>& statements) {
  size_t n = 0;
  for (const auto& s : statements)
    for (size_t at = s.second.find(";\n"); at != std::string::npos; at = s.second.find(";\n", at + 2)) ++n;
  return n;
}

struct Spread {
  std::vector<double> v;
  void Add(double x) { v.push_back(x); }
  double Min() const { return *std::min_element(v.begin(), v.end()); }
  double Max() const { return *std::max_element(v.begin(), v.end()); }
  double Median() const {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.size() % 2 ? s[s.size() / 2] : (s[s.size() / 2 - 1] + s[s.size() / 2]) / 2;
  }
};

}  // namespace

int main() {
  Bench b;
  b.root = bench::ExeDir() + "..\\bench-data\\advsearch\\";
  const std::string marker = b.root + "ready-30x16x20000.txt";
  if (!Exists(marker)) {
    tsgen::GenOptions o;
    o.root = b.root;
    o.from = kFrom;
    o.to = kFrom;
    ts::AddDays(o.to, kDays - 1);
    o.nCameras = kRegisters;
    o.nLinesPerDay = kLinesPerDay;
    o.seed = 5;
    std::string err;
    const double t0 = Now();
    printf("writing %d days x %d registers x %d lines into %s ...\n", kDays, kRegisters, kLinesPerDay, b.root.c_str());
    fflush(stdout);
    if (!tsgen::GenPosData(o, &err)) {
      fprintf(stderr, "GenPosData failed: %s\n", err.c_str());
      return 1;
    }
    FILE* f = fopen(marker.c_str(), "wb");
    if (f) fclose(f);
    printf("written in %.1f s\n", Now() - t0);
  }
  g_strDBRoot = b.root;
  g_wDBMode = 2;

  WNDCLASSA wc{};
  wc.lpfnWndProc = StandInProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "AdvBenchQuick";
  RegisterClassA(&wc);
  b.hQuick = CreateWindowA("AdvBenchQuick", "Quick", WS_POPUP | WS_VISIBLE, 0, 0, 800, 380, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
  b.dlg = new CAdvSearchDlg;
  if (!b.dlg->CreateFor(b.hQuick)) {
    fprintf(stderr, "cannot create the window\n");
    return 1;
  }
  b.dlg->ShowFor(0);
  b.dlg->PosCombo().SetCheck(-1, true);
  Pump(100);

  SYSTEMTIME to = kFrom;
  ts::AddDays(to, kDays - 1);
  to.wHour = 23;
  to.wMinute = to.wSecond = 59;
  const std::string work = b.root + "work\\";
  CreateDirectoryA(work.c_str(), nullptr);

  // 1 to 3: text searches over the whole month, several runs each.
  const int kRuns = 5;
  const int lanes = AdvSearchLanes([] {
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    return static_cast<int>(si.dwNumberOfProcessors);
  }());
  printf("%d day files searched at once\n", lanes);
  for (const char* text : {"VOID", "CASH"}) {
    const auto selects = Statements(b.root, kFrom, to, text, false);
    const auto counts = Statements(b.root, kFrom, to, text, true);
    const size_t queries = QueryCount(selects);
    Spread ratio, ratioCounts, first, shown;
    printf("text \"%s\", 30 days, all POS, %u hourly queries:\n", text, static_cast<unsigned>(queries));
    for (int run = 0; run < kRuns; ++run) {
      b.SetPeriod(kFrom, to);
      b.UseText(text);
      double f = 0, sh = 0, whole = 0;
      b.Search(&f, &sh, &whole);
      const int rows = b.Count();
      const double tool = SqliteWhole(work, selects);
      const double toolCounts = SqliteWhole(work, counts);
      printf("  run %d: %d rows; first rows countable after %.3f s, shown after %.3f s; whole search %.2f s; sqlite3 "
             "tool on the SELECTs %.2f s (ratio %.2f), on the counts %.2f s (ratio %.2f)\n",
             run + 1, rows, f, sh, whole, tool, tool > 0 ? whole / tool : 0.0, toolCounts,
             toolCounts > 0 ? whole / toolCounts : 0.0);
      fflush(stdout);
      ratio.Add(tool > 0 ? whole / tool : 0.0);
      ratioCounts.Add(toolCounts > 0 ? whole / toolCounts : 0.0);
      first.Add(f);
      shown.Add(sh);
    }
    printf("  ratio to the tool on the SELECTs: min %.2f, median %.2f, max %.2f; on the counts: min %.2f, median %.2f, "
           "max %.2f (goal <= 1.5)\n",
           ratio.Min(), ratio.Median(), ratio.Max(), ratioCounts.Min(), ratioCounts.Median(), ratioCounts.Max());
    printf("  first rows countable %.3f-%.3f s (goal < 0.5 s), shown %.3f-%.3f s\n", first.Min(), first.Max(),
           shown.Min(), shown.Max());
    // Where the time goes.
    long selectRows = 0, countRows = 0;
    const double storeSelects = StoreWhole(selects, false, &selectRows, false);
    const double storeCounts = StoreWhole(counts, true, &countRows, false);
    const double storeCountsAsync = StoreWhole(counts, true, &countRows, true);
    const double worker1 = WorkerWhole(b.root, kFrom, to, text, 1);
    const double workerN = WorkerWhole(b.root, kFrom, to, text, lanes);
    printf("  record store alone, one query after another: the SELECTs %.2f s (%ld rows read), the counts %.2f s (%ld "
           "rows counted)\n",
           storeSelects, selectRows, storeCounts, countRows);
    printf("  the counts through the asynchronous open %.2f s (handoff %.2f ms a query); the worker one day at a time "
           "%.2f s (day files, name tables and chunks %.2f ms a query), %d days at once %.2f s (%.1f times faster)\n",
           storeCountsAsync, (storeCountsAsync - storeCounts) * 1000 / queries, worker1,
           (worker1 - storeCountsAsync) * 1000 / queries, lanes, workerN, workerN > 0 ? worker1 / workerN : 0.0);
    fflush(stdout);
  }
  {
    double sync = 0, async = 0;
    EmptyQueryCost(AdvDayFilePath(b.root, kFrom, 2), &sync, &async);
    printf("an hourly count that finds nothing (preparation and run): %.2f ms synchronous, %.2f ms through the "
           "asynchronous open\n",
           sync, async);
  }

  // 3: a result of more than a million rows, scrolled from top to bottom.
  {
    SYSTEMTIME end = kFrom;
    ts::AddDays(end, 6);
    end.wHour = 23;
    end.wMinute = end.wSecond = 59;
    b.SetPeriod(kFrom, end);
    b.UseText(nullptr);
    double first = 0, shown = 0, whole = 0;
    b.Search(&first, &shown, &whole);
    const int rows = b.Count();
    const double tool = SqliteWhole(work, Statements(b.root, kFrom, end, "", false));
    const double toolCounts = SqliteWhole(work, Statements(b.root, kFrom, end, "", true));
    printf("no text, 7 days, all POS: %d rows; first rows after %.3f s, shown after %.3f s; whole %.2f s; sqlite3 on "
           "the SELECTs %.2f s (ratio %.2f), on the counts %.2f s (ratio %.2f)\n",
           rows, first, shown, whole, tool, tool > 0 ? whole / tool : 0.0, toolCounts,
           toolCounts > 0 ? whole / toolCounts : 0.0);
    HWND list = b.dlg->ResultList().m_hWnd;
    const size_t start = WorkingSet();
    size_t peak = start, middle = 0;
    const double t0 = Now();
    int loads = 0;
    const int step = 2500;
    for (int k = 0; k < rows; k += step) {
      SendMessageA(list, LVM_ENSUREVISIBLE, k, FALSE);
      InvalidateRect(list, nullptr, FALSE);
      std::string s;
      const double w0 = Now();
      while (!b.dlg->ResultList().CachedCell(k, 0, &s) && Now() - w0 < 30) Pump(1);
      ++loads;
      const size_t ws = WorkingSet();
      if (ws > peak) peak = ws;
      if (!middle && k >= rows / 2) middle = ws;
    }
    const size_t endWs = WorkingSet();
    printf("scrolling %d rows in steps of %d (%d positions, %.1f s): working set start %.1f MB, middle %.1f MB, "
           "end %.1f MB, peak %.1f MB\n",
           rows, step, loads, Now() - t0, start / 1048576.0, middle / 1048576.0, endWs / 1048576.0, peak / 1048576.0);
  }
  delete b.dlg;
  DestroyWindow(b.hQuick);
  return 0;
}
