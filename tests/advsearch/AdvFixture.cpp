/*
 * Builds the data and the window that the advanced search tests run on, and gives them a second
 * way to get the expected rows. Day files are written from line lists, then read both by the
 * window under test and by the sqlite3 tool, so the two results can be compared. Slow days and a
 * gate on the query hooks keep a search running long enough to be stopped at a known point. The
 * fixture points the global database root at a directory of the test's own before it creates a
 * window. Waits that go through the window pump messages, because the window works on the test's
 * own thread.
 */
#include "tests/advsearch/AdvFixture.h"

#include <cstdio>
#include <cstring>

#include "advsearch/AdvResultStore.h"
#include "module/Globals.h"
#include "res/advsearch_resource.h"
#include "core/Config.h"
#include "skin/Skin.h"
#include "core/TimeOps.h"
#include "taldb/Internal.h"
#include "tests/support/DayFile.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

namespace advtest {

namespace {

// DATA_REGISTER01..16, empty.
tstest::DayFileContent Registers(bool bNameTables) {
  tstest::DayFileContent c;
  for (int r = 1; r <= 16; ++r) {
    char name[32];
    snprintf(name, sizeof name, "DATA_REGISTER%02d", r);
    c.tables.push_back({name, {}});
  }
  c.bNameTables = bNameTables;
  // Without the name tables the keyword list stays empty as well.
  if (bNameTables) c.keywords = {{1, 1, "VOID", 255, 1}, {2, 2, "TOTAL", 65280, 2}};
  return c;
}

}  // namespace

std::string SqlTime(const SYSTEMTIME& t) { return tstest::SqlTime(t); }

// Lines may name the registers in any order; a register outside 1..16 ends the call with an error
// before the file is written.
bool WriteDay(const std::string& path, const SYSTEMTIME& day, const std::vector<Line>& lines, std::string* pErr,
              bool bNameTables) {
  tstest::DayFileContent c = Registers(bNameTables);
  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.nRegister < 1 || l.nRegister > 16) {
      if (pErr) *pErr = "no register " + std::to_string(l.nRegister);
      return false;
    }
    tstest::DayLine d;
    // IDs count through the whole list, not per register: lines for registers 1, 2, 1 get IDs 1,
    // 2, 3, so table 1 holds IDs 1 and 3.
    d.id = static_cast<int>(i + 1);
    d.time = ts::MakeTime(day.wYear, day.wMonth, day.wDay, l.h, l.m, l.s, l.ms);
    d.dst = l.dst;
    d.event = l.event;
    d.device = l.device ? l.device : l.nRegister;
    d.camera = l.nRegister;
    d.content = l.content;
    // Value 1 is bit 0, which stands for key number 1, the VOID keyword of Registers. A line with
    // TOTAL gets no bit.
    d.colorKey = l.content.find("VOID") != std::string::npos ? 1 : 0;
    c.tables[l.nRegister - 1].lines.push_back(d);
  }
  return tstest::WriteDayFile(path, c, pErr);
}

// Row i starts at its share of the day, cut to the whole second: with 7 rows, row 1 lies at
// 12342857 ms, so 03:25:42. The product is taken in 64 bits because 32 bits would overflow from
// row 25 on. With more than 86400 rows, neighbours share a second.
SYSTEMTIME EvenRowTime(const SYSTEMTIME& day, int i, int nRows) {
  SYSTEMTIME t = ts::DateOf(day);
  ts::AddMilliseconds(t, static_cast<long long>(i) * 86400000LL / nRows);
  t.wMilliseconds = 0;
  return t;
}

// Takes its times from EvenRowTime, so a test can compute the time of a row it expects instead of
// reading it back.
bool WriteEvenDay(const std::string& path, const SYSTEMTIME& day, int nRows, std::string* pErr) {
  tstest::DayFileContent c = Registers(true);
  std::vector<tstest::DayLine>& lines = c.tables[0].lines;
  lines.resize(nRows);
  for (int i = 0; i < nRows; ++i) {
    lines[i].time = EvenRowTime(day, i, nRows);
    lines[i].event = 3;
    lines[i].content = "line " + std::to_string(i + 1);
  }
  return tstest::WriteDayFile(path, c, pErr);
}

// Worst case for a plain substring test: against a line of 2000 times "a", each of the 1750
// possible starts matches 250 characters and fails only at the final "b".
std::string SlowText() { return std::string(250, 'a') + "b"; }

bool WriteSlowDays(const std::string& root, std::string* pErr) {
  const std::string text = SlowText();
  auto addSlowHour = [](std::vector<Line>* lines) {
    const std::string content(2000, 'a');  // no match, each line long to test
    for (int i = 0; i < 4000; ++i) lines->push_back({1 + i % 4, 10, (i / 60) % 60, i % 60, 0, 3, content});
  };
  for (int d = 1; d <= 5; ++d) {
    std::vector<Line> lines;
    // The text stands at the end, at the start and as the whole of a line, in three registers.
    // These lines come before the slow ones, which gives them IDs 1 to 3.
    if (d == 1) lines = {{1, 1, 0, 0, 0, 3, "x" + text}, {2, 1, 5, 0, 0, 3, text + "!"}, {3, 2, 0, 0, 0, 3, text}};
    // The else belongs to this test alone, so day 1 gets the slow hour in addition to its three
    // matches.
    if (d == 3) lines = {{1, 4, 0, 0, 0, 3, text}};
    else addSlowHour(&lines);
    const SYSTEMTIME day = ts::MakeTime(2024, 6, d);
    if (!WriteDay(AdvDayFilePath(root, day, 2), day, lines, pErr)) return false;
  }
  return true;
}

namespace {
// The hooks capture nothing and reach the gate and the texts through these two variables, which is
// why only one SlowHourGate may exist at a time.
tstest::Gate* g_slowHourGate = nullptr;
std::vector<std::string> g_slowHours;  // "#2024-6-d 10:0:0#" of the days held
}

SlowHourGate::SlowHourGate(std::vector<int> days) {
  g_slowHourGate = &m_gate;
  g_slowHours.clear();
  // A statement is held only if it contains this text exactly, with month, day and time unpadded,
  // as in "#2024-6-1 10:0:0#". If the search writes its hour bounds differently, nothing is held
  // and WaitHeld times out.
  for (int d : days) g_slowHours.push_back("#2024-6-" + std::to_string(d) + " 10:0:0#");
  taldb::QueryHooks& h = taldb::GetQueryHooks();
  h.statementStarted = [](const char* sql) {
    for (const std::string& slowHour : g_slowHours)
      if (strstr(sql, slowHour.c_str())) g_slowHourGate->Hold();
  };
  // One cancel opens the gate for all statements waiting at it, whichever query the cancel was
  // meant for.
  h.cancelRequested = [] { g_slowHourGate->Open(); };
}

// The hooks go first so that no further statement is sent to the gate; opening it then releases
// those still held when a test ends without a cancel. The pointer is cleared last because the
// hooks use it without a check.
SlowHourGate::~SlowHourGate() {
  taldb::ResetQueryHooks();
  m_gate.Open();
  g_slowHourGate = nullptr;
}

// Polls every 5 ms without pumping messages, so the window handles nothing posted to it meanwhile.
// The unsigned difference stays right when the tick count wraps.
bool SlowHourGate::WaitHeld(long n, DWORD limitMs) const {
  for (DWORD start = GetTickCount(); m_gate.Holds() < n; Sleep(5))
    if (GetTickCount() - start > limitMs) return false;
  return true;
}

bool IsDatabase(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[16] = {};
  // The comparison takes in the zero byte after the 15 characters. A missing, empty or shorter
  // file is no database here.
  const bool ok = fread(head, 1, sizeof head, f) == sizeof head && memcmp(head, "SQLite format 3", 16) == 0;
  fclose(f);
  return ok;
}

// Starts the tool through a Unix shell and waits up to 30 seconds (600 times 50 ms) for its output
// file. Error messages of the tool land in the output too, so true means that it ended, not that
// the SQL succeeded.
bool RunSqlite(const std::string& dbPath, const std::string& sql, std::string* pOut) {
  static int n = 0;
  const std::string base = dbPath + ".q" + std::to_string(++n);
  if (!tstest::WriteTextFile(base + ".sql", sql)) return false;
  // The counter restarts with each test program, so a file of an earlier run may have this name
  // and would be taken for the result.
  DeleteFileA((base + ".txt").c_str());
  const std::string db = tsgen::DriverPath(dbPath), script = tsgen::DriverPath(base + ".sql"),
                    tmp = tsgen::DriverPath(base + ".tmp"), out = tsgen::DriverPath(base + ".txt");
  // The output is written under another name and renamed at the end, so the awaited file is
  // complete as soon as it exists. The semicolon lets the rename happen after a failed script as
  // well.
  if (!tsgen::StartUnixShell("/usr/bin/sqlite3 -batch '" + db + "' < '" + script + "' > '" + tmp + "' 2>&1; mv '" +
                             tmp + "' '" + out + "'"))
    return false;
  // Its output file appears when it ends.
  for (int i = 0; i < 600; ++i) {
    FILE* f = fopen((base + ".txt").c_str(), "rb");
    if (f) {
      std::string s;
      char buf[65536];
      size_t k;
      while ((k = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, k);
      fclose(f);
      *pOut = s;
      return true;
    }
    Sleep(50);
  }
  return false;
}

// The same statement runs on each day file, bounded by the whole period with both ends included.
// The list regs must not be empty, or the inner query has no SELECT.
std::vector<std::string> SqliteRows(const std::string& root, const SYSTEMTIME& from, const SYSTEMTIME& to,
                                    const std::vector<int>& regs, const std::string& where) {
  std::string sql = "SELECT TIME, ID FROM (";
  for (size_t i = 0; i < regs.size(); ++i) {
    char part[200];
    snprintf(part, sizeof part, "%sSELECT TIME, ID FROM DATA_REGISTER%02d WHERE TIME BETWEEN '%s' AND '%s'",
             i ? " UNION ALL " : "", regs[i], SqlTime(from).c_str(), SqlTime(to).c_str());
    // The condition is added to each register's own WHERE, outside the fixed buffer, so its length
    // is not limited.
    sql += part + where;
  }
  sql += ") ORDER BY TIME, ID;\n";
  std::vector<std::string> rows;
  for (SYSTEMTIME d = ts::DateOf(from); ts::CompareDate(d, to) <= 0; ts::AddDays(d, 1)) {
    const std::string path = AdvDayFilePath(root, d, 2);
    // Days without a file are skipped; otherwise the tool's error text would be counted as rows.
    if (!IsDatabase(path)) continue;
    std::string out;
    EXPECT_TRUE(RunSqlite(path, sql, &out)) << path;
    size_t at = 0;
    while (at < out.size()) {
      size_t nl = out.find('\n', at);
      // A last line without a line end still counts; carriage returns and empty lines are dropped.
      if (nl == std::string::npos) nl = out.size();
      std::string l = out.substr(at, nl - at);
      if (!l.empty() && l.back() == '\r') l.pop_back();
      if (!l.empty()) rows.push_back(l);
      at = nl + 1;
    }
  }
  return rows;
}

WhenShown* WhenShown::s_pSelf = nullptr;

WhenShown::WhenShown(std::function<bool(HWND)> pass, std::function<void(HWND)> act)
    : m_pass(std::move(pass)), m_act(std::move(act)) {
  // A timer callback gets no pointer to an object, so Tick and Find go through this one; a second
  // object alive at the same time would take its place.
  s_pSelf = this;
  m_timer = SetTimer(nullptr, 0, 10, &Tick);
}

WhenShown::~WhenShown() {
  KillTimer(nullptr, m_timer);
  s_pSelf = nullptr;
}

// Sees top-level windows of the thread, not child controls. FALSE ends the enumeration at the
// first match, whose handle goes back through lp.
BOOL CALLBACK WhenShown::Find(HWND h, LPARAM lp) {
  WhenShown* self = s_pSelf;
  if (self && IsWindowVisible(h) && self->m_pass(h)) {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK WhenShown::Tick(HWND, UINT, UINT_PTR, DWORD) {
  WhenShown* self = s_pSelf;
  if (!self || self->m_bShown) return;
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &Find, reinterpret_cast<LPARAM>(&found));
  if (!found) return;
  // Set before the action runs: the action may pump messages itself, and the next tick would
  // otherwise run it again.
  self->m_bShown = true;
  self->m_act(found);
}

// The class name is copied into the returned function, so cls need not outlive the call. Names
// over 31 characters are cut and never match.
std::function<bool(HWND)> WindowOfClass(const char* cls, HWND hOwner) {
  const std::string want = cls;
  return [want, hOwner](HWND h) {
    char name[32] = {};
    GetClassNameA(h, name, sizeof name);
    return want == name && (!hOwner || GetWindow(h, GW_OWNER) == hOwner);
  };
}

// ---- The window -------------------------------------------------------------------------

namespace {

LRESULT CALLBACK QuickStandInProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// The generated skin of a sample installation, written once per test program.
void LoadGeneratedSkin() {
  static std::string root;
  // Only the files are made once; the paths and the skin are set again for each test.
  if (root.empty()) {
    root = tstest::FreshDir("advsearch_skin");
    tsgen::GenOptions o;
    o.root = root;
    o.from = o.to = ts::MakeTime(2024, 5, 1);
    o.nCameras = 4;
    std::string err;
    ASSERT_TRUE(tsgen::GenIniFiles(o, &err)) << err;
  }
  ts::ConfigPaths paths;
  paths.windowsDir = root + "Windows\\";
  paths.hostDir = root;
  ts::SetConfigPaths(paths);
  g_strAppPath = root;
  ts::ResetPanelResClass();
  ASSERT_TRUE(ts::LoadSkin());
}

}  // namespace

void AdvWindowTest::SetUp() {
  LoadGeneratedSkin();
  m_dir = tstest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
  g_strDBRoot = m_dir;
  // Must agree with the mode 2 that the day file writers pass to AdvDayFilePath, or the window
  // looks for other files.
  g_wDBMode = 2;
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = QuickStandInProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AdvQuickStandIn";
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    RegisterClassA(&wc);
    registered = true;
  }
  m_hQuick = CreateWindowA("AdvQuickStandIn", "Quick", WS_POPUP | WS_VISIBLE, 10, 10, 800, 380, nullptr, nullptr,
                           GetModuleHandleA(nullptr), nullptr);
}

void AdvWindowTest::TearDown() {
  // The dialog goes while the window it was created for still exists. Tests that never created one
  // delete a null pointer, which does nothing.
  delete m_pDlg;
  m_pDlg = nullptr;
  if (m_hQuick) DestroyWindow(m_hQuick);
}

void AdvWindowTest::CreateWindowFor(HWND hQuick) {
  m_pDlg = new CAdvSearchDlg;
  ASSERT_TRUE(m_pDlg->CreateFor(hQuick));
  m_pDlg->ShowFor(0);
  tstest::PumpMessages(50);
}

void AdvWindowTest::SetPeriod(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  SYSTEMTIME a = from, b = to;
  a.wDayOfWeek = b.wDayOfWeek = 0;
  // Date and time controls both get the full value, so neither keeps an old part.
  for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
    SendMessageA(m_pDlg->Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&a));
  for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
    SendMessageA(m_pDlg->Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&b));
}

void AdvWindowTest::CheckAllPos() {
  m_pDlg->PosCombo().SetCheck(-1, true);
  m_pDlg->UpdateSearchButton();
}

void AdvWindowTest::Click(int id) {
  HWND h = m_pDlg->Item(id);
  // Skinned buttons act on the mouse; the press and release inside the button.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

void AdvWindowTest::UseText(const char* pszText) {
  // A click toggles the box, so it is sent only when the state differs from the wanted one. Null
  // leaves the old text in the field.
  if ((pszText != nullptr) != m_pDlg->TextCondition()) Click(IDC_AS_TEXT_CHECK);
  if (pszText) SetWindowTextA(m_pDlg->Item(IDC_AS_TEXT), pszText);
  m_pDlg->UpdateSearchButton();
}

bool AdvWindowTest::WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  return tstest::PumpUntil(done, timeoutMs);
}

void AdvWindowTest::SearchAndWait(DWORD timeoutMs) {
  // The command goes straight to the window, so it arrives whatever state the button is in. The
  // short pump at the end handles messages still queued when the search ends.
  SendMessageA(m_pDlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED),
               reinterpret_cast<LPARAM>(m_pDlg->Item(IDC_AS_SEARCH)));
  ASSERT_TRUE(WaitFor([&] { return !m_pDlg->SearchActive(); }, timeoutMs));
  tstest::PumpMessages(30);
}

int AdvWindowTest::ItemCount() {
  return static_cast<int>(SendMessageA(m_pDlg->ResultList().m_hWnd, LVM_GETITEMCOUNT, 0, 0));
}

bool AdvWindowTest::ShowRow(int nRow, DWORD timeoutMs) {
  HWND h = m_pDlg->ResultList().m_hWnd;
  SendMessageA(h, LVM_ENSUREVISIBLE, nRow, FALSE);
  // A row already in view causes no scrolling and so no painting; this forces a paint. Column 0 in
  // the cache counts as the row being there.
  InvalidateRect(h, nullptr, FALSE);
  std::string s;
  return WaitFor([&] { return m_pDlg->ResultList().CachedCell(nRow, 0, &s); }, timeoutMs);
}

std::string AdvWindowTest::Cell(int nRow, int nColumn) {
  std::string s;
  // The marker sets a cell that was never loaded apart from an empty one; call ShowRow for the row
  // first.
  if (!m_pDlg->ResultList().CachedCell(nRow, nColumn, &s)) return "<not cached>";
  return s;
}

}  // namespace advtest
