// The year's finds measured through the real quick search window, opened through the
// library's exports on a test host window (as the host tests do), over 365 days of 20,000
// register lines a day (the days of find_bench --year, written once and reused):
//   find next text     the text on no day ("Not Found!") and in the middle line of the last
//                      day, from the first day's midnight: the press of Find next to the end
//                      (the box shown, or the window idle again after the hit)  vs  the sqlite3
//                      tool running the same LIKE over the same files in one process
//   responsive         while each find runs, a probe thread posts a message to a window of
//                      the window thread, waits for it to be handled and posts the next one
//                      (1 ms apart): the largest delay from post to handling, and the median;
//                      for the finds also the pump's longest message after the press (sent
//                      messages, such as a search thread's, are handled inside the peek)
//   stop               Esc pressed during the find (the quick window has no Stop button: Esc
//                      and close signal its stop event) at several points: the press to the
//                      search thread's end (taken by a thread waiting for it) and to the
//                      window idle again (search flag clear, search thread ended); the
//                      buttons come back with the next request, timed from that request
//   advanced search    the advanced window's Search over the year for the text, to the worker's
//                      end and to the window idle again (Search enabled, Stop disabled)  vs
//                      the sqlite3 tool running the worker's hourly counts; Stop pressed during
//                      the search: the press to the worker's end and to the window idle
// The boxes are dismissed by the box watchdog of the tests. Run by hand under Wine:
//   wine build/bin/window_bench.exe [--stops N] [lines]
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "advsearch/AdvSearchDlg.h"
#include "host/Exports.h"
#include "module/Globals.h"
#include "quicksearch/Tillscope_Dlg.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "searchlink/AdvSearchPanel.h"
#include "tests/host/HostFixture.h"
#include "tests/support/TestSupport.h"

#include "bench/support/BenchSupport.h"
#include "bench/support/PosDays.h"

namespace {

using bench::Median;
using bench::Now;

const int kDays = 365;
const char kAbsent[] = "zzq";
const char kPresent[] = "qxj";  // in the middle line of the last day with a file
const UINT WM_PROBE = WM_APP + 0x177;

// ---- Probes of the window thread ----------------------------------------------------------

// A probe thread posts one message at a time to a window of the window thread and waits for
// its handling; the delays from post to handling while a measurement runs.
class Probe {
 public:
  Probe() {
    WNDCLASSA wc{};
    wc.lpfnWndProc = &Proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "WindowBenchProbe";
    RegisterClassA(&wc);
    s_self = this;
    m_hWnd = CreateWindowA("WindowBenchProbe", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleA(nullptr), nullptr);
    m_hHandled = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_hQuit = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  }
  ~Probe() {
    Stop();
    DestroyWindow(m_hWnd);
    CloseHandle(m_hHandled);
    CloseHandle(m_hQuit);
  }
  void Start() {
    m_delays.clear();
    m_posted.clear();
    ResetEvent(m_hQuit);
    m_hThread = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
  }
  void Stop() {
    if (!m_hThread) return;
    SetEvent(m_hQuit);
    // The last probe may still be queued: handle it while waiting.
    while (MsgWaitForMultipleObjects(1, &m_hThread, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
      MSG msg;
      while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  const std::vector<double>& Delays() const { return m_delays; }
  // The largest delay of the probes posted from `from` on, and when its probe was posted.
  double Largest(double* pPosted, double from = 0) const {
    double worst = 0;
    *pPosted = 0;
    for (size_t i = 0; i < m_delays.size(); ++i)
      if (m_posted[i] >= from && m_delays[i] > worst) worst = m_delays[i], *pPosted = m_posted[i];
    return worst;
  }

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_PROBE && s_self) {
      const double posted = s_self->m_tPosted;
      s_self->m_delays.push_back(Now() - posted);
      s_self->m_posted.push_back(posted);
      SetEvent(s_self->m_hHandled);
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  }
  static DWORD WINAPI Run(void* p) {
    Probe& s = *static_cast<Probe*>(p);
    HANDLE both[2] = {s.m_hQuit, s.m_hHandled};
    for (;;) {
      s.m_tPosted = Now();
      PostMessageA(s.m_hWnd, WM_PROBE, 0, 0);
      if (WaitForMultipleObjects(2, both, FALSE, INFINITE) == WAIT_OBJECT_0) return 0;
      if (WaitForSingleObject(s.m_hQuit, 1) == WAIT_OBJECT_0) return 0;
    }
  }
  static inline Probe* s_self = nullptr;
  HWND m_hWnd = nullptr;
  HANDLE m_hHandled = nullptr, m_hQuit = nullptr, m_hThread = nullptr;
  volatile double m_tPosted = 0;
  std::vector<double> m_delays, m_posted;
};

// The longest handling of one message by the pump (sent messages are handled inside the
// peek, so a long peek without a message is one or more sent messages).
struct SlowestMessage {
  double seconds = 0, at = 0;  // how long, and when it began
  UINT msg = 0;                // 0: sent messages during a peek
  char cls[32] = {};
  void Clear() { *this = SlowestMessage(); }
  void Note(double t0, double t1, const MSG* m) {
    if (t1 - t0 <= seconds) return;
    seconds = t1 - t0;
    at = t0;
    msg = m ? m->message : 0;
    cls[0] = 0;
    if (m && m->hwnd) GetClassNameA(m->hwnd, cls, sizeof cls);
  }
};
SlowestMessage g_slowest;

// Handles the window thread's messages until done() or the limit (seconds); false on the limit.
template <class F>
bool PumpUntil(F done, double limit = 600) {
  const double t0 = Now();
  while (!done()) {
    if (Now() - t0 > limit) return false;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    // One message at a time: done() sees the state between two of them.
    MSG msg;
    const double p0 = Now();
    const bool got = PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != FALSE;
    const double p1 = Now();
    g_slowest.Note(p0, p1, nullptr);
    if (got) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
      g_slowest.Note(p1, Now(), &msg);
    }
  }
  return true;
}

// ---- The quick search window --------------------------------------------------------------

Tillscope_Dlg* Dlg() { return g_hSearchWnd ? g_pSearchDlg : nullptr; }
HWND Item(int id) { return GetDlgItem(g_hSearchWnd, id); }
void Click(int id) {
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
}

bool SearchThreadEnded() {
  HANDLE h = Dlg() ? Dlg()->SearchThread(Tillscope_Dlg::kFindNext) : nullptr;
  return !h || WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
}
bool QuickIdle() { return Dlg() && !Dlg()->IsBusy() && SearchThreadEnded(); }

// Takes the time a thread ends, on a thread of its own that waits for it.
class EndWatch {
 public:
  explicit EndWatch(HANDLE hThread) {
    if (hThread && DuplicateHandle(GetCurrentProcess(), hThread, GetCurrentProcess(), &m_hTarget, SYNCHRONIZE, FALSE, 0))
      m_hWatch = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
  }
  ~EndWatch() {
    if (m_hWatch) WaitForSingleObject(m_hWatch, INFINITE), CloseHandle(m_hWatch);
    if (m_hTarget) CloseHandle(m_hTarget);
  }
  // When the thread ended (waits for the watch); -1 without a thread to watch.
  double Ended() {
    if (!m_hWatch) return -1;
    WaitForSingleObject(m_hWatch, INFINITE);
    return m_tEnd;
  }

 private:
  static DWORD WINAPI Run(void* p) {
    EndWatch& w = *static_cast<EndWatch*>(p);
    WaitForSingleObject(w.m_hTarget, INFINITE);
    w.m_tEnd = Now();
    return 0;
  }
  HANDLE m_hTarget = nullptr, m_hWatch = nullptr;
  double m_tEnd = -1;
};

// A visible "Search Dialog" box of this process (the search thread shows "Not Found!").
BOOL CALLBACK FindBox(HWND h, LPARAM lp) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof cls);
  if (pid != GetCurrentProcessId() || strcmp(cls, "#32770") != 0 || !IsWindowVisible(h)) return TRUE;
  WCHAR title[64] = {};
  InternalGetWindowText(h, title, 64);
  if (lstrcmpW(title, L"Search Dialog") != 0) return TRUE;
  *reinterpret_cast<bool*>(lp) = true;
  return FALSE;
}
bool BoxShown() {
  bool found = false;
  EnumWindows(&FindBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Opens (or shows again) the window at midnight of the first day and waits until it is idle;
// the time from the request to the buttons back (the search buttons; Find next once a
// condition is set).
double ShowAtFirstDay(HWND host) {
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = bench::PosDay(0);
  const double t0 = Now();
  SearchDlg_ForceGoEx(r, SF_MODELESS, host);
  PumpUntil(
      [] {
        return QuickIdle() && IsWindowEnabled(Item(IDC_NEXT_TRAN)) &&
               (!Dlg()->HasFindCondition() || IsWindowEnabled(Item(IDC_FIND_NEXT)));
      },
      120);
  return Now() - t0;
}

void UseText(const char* text) {
  SearchCondition c;
  c.bFindText = true;
  c.strText = text;
  GetLocalTime(&c.stStart);
  Dlg()->SetFindCondition(c);
}

struct Run {
  double total = -1;  // press to the end; -1: not ended
  double stop = -1;   // the stop's press to idle
  double ended = -1;  // the stop's press to the search thread's end
  double click = 0, esc = -1;  // how long the window took to handle the press of Find next / Esc
  std::vector<double> delays;
  double worst = 0, worstAt = 0;  // the largest delay, its probe's post after the press
  double later = 0;               // the largest delay of the probes posted once the press was handled
  bool found = false;  // the box was shown
  SlowestMessage slowest;  // the pump's longest message after the press
};

// One find next text from the first day; stopAfter >= 0: Esc that many seconds after the press.
Run FindNext(Probe& probe, const char* text, double stopAfter) {
  Run r;
  UseText(text);
  tstest::BoxWatchdog box("Search Dialog", 600000);
  probe.Start();
  const double t0 = Now();
  Click(IDC_FIND_NEXT);
  r.click = Now() - t0;
  g_slowest.Clear();
  if (stopAfter >= 0) {
    PumpUntil([&] { return Now() - t0 >= stopAfter || QuickIdle() || BoxShown(); });
    if (!QuickIdle() && !BoxShown()) {
      EndWatch watch(Dlg()->SearchThread(Tillscope_Dlg::kFindNext));
      const double s0 = Now();
      SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // Esc
      r.esc = Now() - s0;
      if (PumpUntil(QuickIdle, 60)) r.stop = Now() - s0;
      r.ended = watch.Ended() - s0;
    }
  }
  double tBox = -1;
  PumpUntil([&] {
    if (tBox < 0 && BoxShown()) tBox = Now();
    return QuickIdle();
  });
  const double tIdle = Now();
  r.slowest = g_slowest;
  r.slowest.at -= t0;
  probe.Stop();
  r.delays = probe.Delays();
  r.found = tBox >= 0;  // the watchdog closes it
  double posted = 0;
  r.worst = probe.Largest(&posted);
  r.worstAt = posted - t0;
  r.later = probe.Largest(&posted, t0 + r.click);
  r.total = tBox >= 0 ? tBox - t0 : tIdle - t0;
  return r;
}

// ---- The advanced search window -----------------------------------------------------------

CAdvSearchDlg* Adv() { return Dlg() ? dynamic_cast<CAdvSearchDlg*>(Dlg()->AdvSearchPanel()) : nullptr; }

void PrepareAdvanced(const char* text) {
  CAdvSearchDlg* a = Adv();
  a->ShowFor(0);
  SYSTEMTIME from = bench::PosDay(0), to = bench::PosPeriodEnd(kDays);
  for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
    SendMessageA(a->Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
  for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
    SendMessageA(a->Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&to));
  a->PosCombo().SetCheck(-1, false);
  a->PosCombo().SetCheck(0, true);  // register 1
  if (!a->TextCondition()) {
    // Skinned buttons act on the mouse: the press and release inside the button.
    HWND h = a->Item(IDC_AS_TEXT_CHECK);
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  }
  SetWindowTextA(a->Item(IDC_AS_TEXT), text);
  a->UpdateSearchButton();
}

bool AdvIdle() {
  CAdvSearchDlg* a = Adv();
  return !a->SearchActive() && IsWindowEnabled(a->Item(IDC_AS_SEARCH)) && !IsWindowEnabled(a->Item(IDC_AS_STOP));
}

struct AdvRun {
  double worker = -1, idle = -1;          // Search to the worker's end / to the window idle
  double stopWorker = -1, stopIdle = -1;  // Stop to the worker's end / to the window idle
  std::vector<double> delays;
  double worst = 0, worstAt = 0;  // the largest delay, its probe's post after the press
  double press = 0, later = 0;    // the press of Search handled; the largest delay after it
  int rows = 0;
};

AdvRun Advanced(Probe& probe, double stopAfter) {
  AdvRun r;
  CAdvSearchDlg* a = Adv();
  tstest::BoxWatchdog box("Search Dialog", 600000);
  probe.Start();
  const double t0 = Now();
  SendMessageA(a->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), reinterpret_cast<LPARAM>(a->Item(IDC_AS_SEARCH)));
  r.press = Now() - t0;
  double s0 = -1;
  if (stopAfter >= 0) {
    PumpUntil([&] { return Now() - t0 >= stopAfter || !a->IsSearchRunning(); });
    if (a->IsSearchRunning()) {
      s0 = Now();
      SendMessageA(a->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_STOP, BN_CLICKED), reinterpret_cast<LPARAM>(a->Item(IDC_AS_STOP)));
    }
  }
  double tWorker = -1;
  // The worker counts itself out as it ends (no other search runs here), before it posts its
  // end: looked at just before each message too, since the handling of that message may take
  // longer than the stop did.
  auto ended = [&] {
    if (tWorker < 0 && AdvSearchJob::Alive() == 0) tWorker = Now();
  };
  while (!(ended(), tWorker >= 0 && AdvIdle())) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    MSG msg;
    if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      ended();
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
  }
  const double tIdle = Now();
  probe.Stop();
  // The window's own work after the end (the list reads its rows) before the next press, as
  // an operator leaves it.
  PumpUntil([&] { return Now() - tIdle >= 0.5; });
  r.delays = probe.Delays();
  r.worker = tWorker - t0;
  r.idle = tIdle - t0;
  if (s0 >= 0) {
    r.stopWorker = tWorker - s0;
    r.stopIdle = tIdle - s0;
  }
  r.rows = a->TotalRows();
  double posted = 0;
  r.worst = probe.Largest(&posted);
  r.worstAt = posted - t0;
  r.later = probe.Largest(&posted, t0 + r.press);
  return r;
}

// ---- Report ---------------------------------------------------------------------------------

void PrintDelays(const char* what, const std::vector<double>& d) {
  if (d.empty()) {
    printf("  %-22s no probe handled\n", what);
    return;
  }
  printf("  %-22s largest gap %8.2f ms   median %6.3f ms   (%u probes)\n", what,
         *std::max_element(d.begin(), d.end()) * 1e3, Median(d) * 1e3, static_cast<unsigned>(d.size()));
}

void PrintSlowest(const SlowestMessage& m) {
  if (m.msg) printf("    longest message after the press %.2f ms at %.1f ms: 0x%04x to %s\n", m.seconds * 1e3, m.at * 1e3, m.msg, m.cls);
  else printf("    longest message after the press %.2f ms at %.1f ms: sent messages\n", m.seconds * 1e3, m.at * 1e3);
}

void PrintStops(const char* what, const std::vector<double>& s, int asked) {
  if (s.empty()) {
    printf("  %-22s (every run ended before its stop)\n", what);
    return;
  }
  printf("  %-22s min %8.2f ms   median %8.2f ms   max %8.2f ms   (%u of %d stops during the run; goal 5 ms)\n", what,
         *std::min_element(s.begin(), s.end()) * 1e3, Median(s) * 1e3, *std::max_element(s.begin(), s.end()) * 1e3,
         static_cast<unsigned>(s.size()), asked);
}

}  // namespace

int main(int argc, char** argv) {
  setvbuf(stdout, nullptr, _IONBF, 0);
  int lines = 20000, stops = 7;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--stops") == 0 && i + 1 < argc) stops = atoi(argv[++i]);
    else lines = atoi(argv[i]);
  }
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_DATE_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&icc);
  // The days of find_bench --year.
  const std::string root = bench::ExeDir() + "find_bench_year_" + std::to_string(lines) + "\\";
  CreateDirectoryA(root.c_str(), nullptr);
  std::string err;
  const double g0 = Now();
  if (!bench::MakeYear(root, lines, kDays, kPresent, err)) {
    fprintf(stderr, "cannot write the days: %s\n", err.c_str());
    return 1;
  }
  int files = 0;
  bench::LikeStatements(root, kDays, kAbsent, &files);
  printf("== window over %d days, %d lines asked a day, %d day files (ready in %.1f s)\n", kDays, lines, files, Now() - g0);

  // The module as a host sets it up: the fake index loader, a host window, the period.
  const std::string app = bench::ExeDir() + "window_bench\\";
  CreateDirectoryA(app.c_str(), nullptr);
  g_strAppPath = app;
  g_strDBRoot = root;
  g_bNetwork = false;
  hosttest::InstallFakeIndexLoader();
  EnsureRegisterDayLists();
  SetAdvSearchPanelFactory(&CreateAdvSearchDlg);  // as the module's start-up
  for (auto& cam : g_LogDbIndex)
    for (int& i : cam) i = -1;
  g_wDBMode = 2;
  HWND host = hosttest::MakeHostWindow();
  SearchDlg_SetMDBLimit(bench::PosDay(0), bench::PosPeriodEnd(kDays), 2);
  const double open = ShowAtFirstDay(host);
  if (!Dlg() || !Adv()) {
    fprintf(stderr, "the window did not open (window %p, object %p, advanced %p)\n", static_cast<void*>(g_hSearchWnd),
            static_cast<void*>(g_pSearchDlg), g_pSearchDlg ? static_cast<void*>(g_pSearchDlg->AdvSearchPanel()) : nullptr);
    return 1;
  }
  printf("  window opened in %.2f s\n", open);
  Probe probe;
  bool ok = true;

  // Find next text, the text on no day and on the last day; the better of two runs each.
  for (const char* text : {kAbsent, kPresent}) {
    int n = files;
    const double tool = bench::SqliteTool(bench::LikeStatements(root, kDays, text), &n, "window_bench");
    Run best;
    std::vector<Run> runs;
    std::vector<double> delays;
    for (int k = 0; k < 2; ++k) {
      ShowAtFirstDay(host);
      Run r = FindNext(probe, text, -1);
      const bool right = r.found == (text == kAbsent);
      if (!right) {
        fprintf(stderr, "find next \"%s\": the box %s\n", text, r.found ? "was shown" : "was not shown");
        ok = false;
      }
      runs.push_back(r);
      if (best.total < 0 || r.total < best.total) best = r;
      delays.insert(delays.end(), r.delays.begin(), r.delays.end());
    }
    const std::string what = std::string("find next \"") + text + "\"";
    bench::PrintRatio(what.c_str(), best.total, tool, "s ", 1);
    PrintDelays("  responsive", delays);
    for (const Run& r : runs)
      printf("    largest gap of a run %8.2f ms, its probe posted %.1f ms after the press (the find took %.1f ms; "
             "the press itself %.1f ms; largest gap after it %.2f ms)\n",
             r.worst * 1e3, r.worstAt * 1e3, r.total * 1e3, r.click * 1e3, r.later * 1e3);
    for (const Run& r : runs) PrintSlowest(r.slowest);
  }

  // Esc during a find of the text on no day, at points spread over its length.
  {
    ShowAtFirstDay(host);
    const double length = FindNext(probe, kAbsent, -1).total;
    std::vector<double> toIdle, toEnd, escs, back, delays;
    for (int k = 0; k < stops; ++k) {
      ShowAtFirstDay(host);
      Run r = FindNext(probe, kAbsent, length * (k + 1) / (stops + 1));
      if (r.stop >= 0) toIdle.push_back(r.stop), escs.push_back(r.esc), toEnd.push_back(r.ended);
      if (r.stop >= 0 && r.found) {
        fprintf(stderr, "a stopped find showed its box\n");
        ok = false;
      }
      delays.insert(delays.end(), r.delays.begin(), r.delays.end());
      back.push_back(ShowAtFirstDay(host));
    }
    PrintStops("Esc to search end", toEnd, stops);
    PrintStops("Esc to idle", toIdle, stops);
    PrintStops("  Esc handled (hide)", escs, stops);
    printf("  %-22s median %8.2f ms   max %8.2f ms   (the next request to the buttons back)\n", "  buttons back",
           Median(back) * 1e3, *std::max_element(back.begin(), back.end()) * 1e3);
    PrintDelays("  responsive", delays);
  }

  // The advanced window's search over the year.
  for (const char* text : {kPresent, "VOID"}) {
    ShowAtFirstDay(host);
    PrepareAdvanced(text);
    int n = 0;
    const std::string script = bench::AdvancedStatements(root, kDays, text, &n);
    const double tool = bench::SqliteTool(script, &n, "window_bench");
    AdvRun best;
    std::vector<double> delays;
    for (int k = 0; k < 2; ++k) {
      AdvRun r = Advanced(probe, -1);
      printf("    largest gap of a run %8.2f ms, its probe posted %.1f ms after Search (the press itself %.1f ms; largest "
             "gap after it %.2f ms; worker end %.1f ms, idle %.1f ms)\n",
             r.worst * 1e3, r.worstAt * 1e3, r.press * 1e3, r.later * 1e3, r.worker * 1e3, r.idle * 1e3);
      if (best.worker < 0 || r.worker < best.worker) best = r;
      delays.insert(delays.end(), r.delays.begin(), r.delays.end());
    }
    const std::string what = std::string("advanced \"") + text + "\" (" + std::to_string(best.rows) + " rows)";
    bench::PrintRatio(what.c_str(), best.worker, tool, "s ", 1);
    bench::PrintRatio("  to the window idle", best.idle, tool, "s ", 1);
    PrintDelays("  responsive", delays);
    if (text == kPresent && best.rows != 1) {
      fprintf(stderr, "advanced \"%s\": %d rows, 1 expected\n", text, best.rows);
      ok = false;
    }
    if (text != kPresent) {
      std::vector<double> toWorker, toIdle, sd;
      for (int k = 0; k < stops; ++k) {
        AdvRun r = Advanced(probe, best.worker * (k + 1) / (stops + 1));
        printf("    largest gap of a run %8.2f ms, its probe posted %.1f ms after Search (the press itself %.1f ms; largest "
             "gap after it %.2f ms; worker end %.1f ms, idle %.1f ms)\n",
               r.worst * 1e3, r.worstAt * 1e3, r.press * 1e3, r.later * 1e3, r.worker * 1e3, r.idle * 1e3);
        if (r.stopWorker >= 0) toWorker.push_back(r.stopWorker), toIdle.push_back(r.stopIdle);
        sd.insert(sd.end(), r.delays.begin(), r.delays.end());
      }
      PrintStops("Stop to worker end", toWorker, stops);
      PrintStops("Stop to window idle", toIdle, stops);
      PrintDelays("  responsive", sd);
    }
  }

  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  PumpUntil([] { return !g_pSearchDlg; }, 30);
  DestroyWindow(host);
  if (!ok) printf("  RESULTS DIFFER FROM WHAT WAS EXPECTED\n");
  return ok ? 0 : 2;
}
