// Advanced search benchmark on 30 days x 16 registers x 20,000 lines a day of generated
// data (about 9.6 million register rows; written once into build/bench-data/advsearch):
//   1. time from pressing Search to the first rows countable by the list;
//   2. the whole search against the sqlite3 command-line tool running the same SQL over
//      the same files (ratio);
//   3. the working set while scrolling a result of more than 1,000,000 rows from top to
//      bottom (start, middle, end and peak).
#include <windows.h>
#include <psapi.h>

#include <cstdio>
#include <string>
#include <vector>

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchDlg.h"
#include "advsearch/AdvSearchWorker.h"
#include "base/CsLock.h"
#include "module/Globals.h"
#include "res/advsearch_resource.h"
#include "skin/TimeOps.h"
#include "taldb/JetDialect.h"
#include "taldb/TalDB.h"
#include "tools/gen/Generator.h"

#include "bench/support/BenchSupport.h"

namespace {

using bench::Now;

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

std::string UnixPath(const std::string& winPath) {
  typedef char*(__cdecl * PFN)(const WCHAR*);
  PFN toUnix = reinterpret_cast<PFN>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
  if (!toUnix) return std::string();
  char full[MAX_PATH];
  GetFullPathNameA(winPath.c_str(), MAX_PATH, full, nullptr);
  WCHAR w[MAX_PATH];
  MultiByteToWideChar(CP_ACP, 0, full, -1, w, MAX_PATH);
  char* u = toUnix(w);
  if (!u) return std::string();
  std::string s = u;
  HeapFree(GetProcessHeap(), 0, u);
  return s;
}

bool Exists(const std::string& p) { return GetFileAttributesA(p.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Runs a shell command line; waits until the marker file appears (a Unix child is not
// waited for through its handle). Seconds taken, negative on failure.
double RunShell(const std::string& line, const std::string& marker) {
  DeleteFileA(marker.c_str());
  std::string cmd = "Z:\\bin\\sh -c \"" + line + "; touch '" + UnixPath(marker) + "'\"";
  STARTUPINFOA si{sizeof(si)};
  PROCESS_INFORMATION pi{};
  const double t0 = Now();
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  while (!Exists(marker)) {
    if (Now() - t0 > 3600) return -1;
    Sleep(2);
  }
  return Now() - t0;
}

size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof(pmc);
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
  return pmc.WorkingSetSize;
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
  // Presses Search; returns (first rows countable by the list, whole search) in seconds.
  void Search(double* pFirst, double* pWhole) {
    const double t0 = Now();
    SendMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
    *pFirst = -1;
    // The window thread idles between messages as in a host's message loop.
    while (dlg->IsSearchRunning() || dlg->SearchActive()) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
      Pump(0);
      if (*pFirst < 0 && Count() > 0) *pFirst = Now() - t0;
      if (!dlg->IsSearchRunning() && *pWhole <= 0) *pWhole = Now() - t0;
    }
    if (*pWhole <= 0) *pWhole = Now() - t0;
    if (*pFirst < 0 && Count() > 0) *pFirst = Now() - t0;
  }
};

// The statements the worker runs for a period and condition, per day file, in SQLite form.
std::vector<std::pair<std::string, std::string>> Statements(const std::string& root, const SYSTEMTIME& from,
                                                            const SYSTEMTIME& to, const std::string& text) {
  std::vector<std::pair<std::string, std::string>> out;
  std::vector<DWORD> mask(1, 0);
  RegisterMaskFromIds(true, "All POS", &mask);
  const std::string extra = BuildExtraConditions("", BuildTextClause(text));
  for (const SYSTEMTIME& d : PeriodDays(from, to)) {
    const std::string path = AdvDayFilePath(root, d, 2);
    if (!Exists(path)) continue;
    std::string script;
    for (const AdvSlot& s : DaySlots(d, from, to)) script += taldb::RewriteJetDates(BuildSlotSql(mask, s, extra)) + ";\n";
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
    line += "/usr/bin/sqlite3 -batch '" + UnixPath(s.first) + "' < '" + UnixPath(sql) + "' > /dev/null";
  }
  return RunShell(line, work + "sqlite.done");
}

// The same statements run through the record store alone, one after another on one
// connection per day file: what the component costs without the worker and the window.
double StoreWhole(const std::vector<std::pair<std::string, std::string>>& statements, long* pRows, bool async) {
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
        *pRows += q.GetRecordCount();
      } else if (q.Open(&owner, sql.c_str(), 0, 1)) {
        *pRows += q.GetRecordCount();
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

double WorkerWhole(const std::string& root, const SYSTEMTIME& from, const SYSTEMTIME& to, const char* text) {
  {
    CsLock lock(g_mtxSearchParams);
    g_AdvSearchParams.PeriodStart = from;
    g_AdvSearchParams.PeriodEnd = to;
    g_AdvSearchParams.strTextClause = text ? BuildTextClause(text) : std::string();
    g_AdvSearchParams.strEventClause.clear();
    g_AdvSearchParams.RegisterMask.assign(1, 0xFFFFFFFFu);
  }
  QuietProgress q;
  const double t0 = Now();
  RunAdvSearchWorker(root, 2, q);
  const double t = Now() - t0;
  CsLock lock(g_mtxResultStore);
  g_AdvResultStore.Clear();
  return t;
}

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

  // 1 and 2: text searches over the whole month.
  for (const char* text : {"VOID", "CASH"}) {
    b.SetPeriod(kFrom, to);
    b.UseText(text);
    double first = 0, whole = 0;
    b.Search(&first, &whole);
    const int rows = b.Count();
    const auto statements = Statements(b.root, kFrom, to, text);
    const double tool = SqliteWhole(work, statements);
    long storeRows = 0;
    const double store = StoreWhole(statements, &storeRows, false);
    const double storeAsync = StoreWhole(statements, &storeRows, true);
    printf("  asynchronous opens alone: %.2f s\n", storeAsync);
    printf("text \"%s\", 30 days, all POS: %d rows\n", text, rows);
    printf("  record store alone on the same SQL: %.2f s (%ld rows); the worker without the window: %.2f s\n", store,
           storeRows, WorkerWhole(b.root, kFrom, to, text));
    printf("  first rows countable after %.3f s (goal < 0.5 s)\n", first);
    printf("  whole search %.2f s, sqlite3 tool on the same SQL %.2f s, ratio %.2f (goal <= 1.5)\n", whole, tool,
           tool > 0 ? whole / tool : 0.0);
    fflush(stdout);
  }

  // 3: a result of more than a million rows, scrolled from top to bottom.
  {
    SYSTEMTIME end = kFrom;
    ts::AddDays(end, 6);
    end.wHour = 23;
    end.wMinute = end.wSecond = 59;
    b.SetPeriod(kFrom, end);
    b.UseText(nullptr);
    double first = 0, whole = 0;
    b.Search(&first, &whole);
    const int rows = b.Count();
    const double tool = SqliteWhole(work, Statements(b.root, kFrom, end, ""));
    printf("no text, 7 days, all POS: %d rows; first rows after %.3f s; whole %.2f s, sqlite3 %.2f s, ratio %.2f\n",
           rows, first, whole, tool, tool > 0 ? whole / tool : 0.0);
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
