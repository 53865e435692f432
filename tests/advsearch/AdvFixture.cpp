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
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

namespace advtest {

namespace {

const char kLineColumns[] =
    "(ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, EVENT INTEGER, DEVICE INTEGER, "
    "CAMERA INTEGER, CONTENT VARCHAR(255), NOTE VARCHAR(255), COLORKEY01_32 INTEGER)";

bool CreateTables(tsgen::SqliteFile& f, bool bNameTables) {
  for (int r = 1; r <= 16; ++r) {
    char sql[300];
    snprintf(sql, sizeof sql, "CREATE TABLE DATA_REGISTER%02d %s", r, kLineColumns);
    if (!f.Exec(sql)) return false;
    snprintf(sql, sizeof sql, "CREATE INDEX IX_R%02d_TIME ON DATA_REGISTER%02d (TIME)", r, r);
    if (!f.Exec(sql)) return false;
  }
  if (!bNameTables) return true;
  return f.Exec("CREATE TABLE TABLE_EVENT (EVENT INTEGER, EVENT_TYPE VARCHAR(50))") &&
         f.Exec("INSERT INTO TABLE_EVENT VALUES (0,'Transaction Start'),(1,'Transaction Stop'),"
                "(2,'Transaction Void'),(3,'Item')") &&
         f.Exec("CREATE TABLE TABLE_DEVICE (DEVICE INTEGER, DEVICE_TYPE VARCHAR(50))") &&
         f.Exec("INSERT INTO TABLE_DEVICE VALUES (1,'Front till'),(2,'Back till'),(3,'Kiosk')") &&
         f.Exec("CREATE TABLE TABLE_KEYWORD (KEYNO INTEGER, KEYORDER INTEGER, KEYWORD TEXT, COLOR INTEGER, "
                "DEVICE INTEGER)") &&
         f.Exec("INSERT INTO TABLE_KEYWORD VALUES (1,1,'VOID',255,1),(2,2,'TOTAL',65280,2)");
}

}  // namespace

std::string SqlTime(const SYSTEMTIME& t) {
  char buf[32];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

bool WriteDay(const std::string& path, const SYSTEMTIME& day, const std::vector<Line>& lines, std::string* pErr,
              bool bNameTables) {
  tstest::WriteTextFile(path + ".keep", "");
  DeleteFileA((path + ".keep").c_str());
  tsgen::SqliteFile f;
  bool ok = f.Create(path) && CreateTables(f, bNameTables) && f.Begin();
  // The lines of a register go into INSERTs of many rows each.
  std::vector<std::string> sql(17);
  for (size_t i = 0; ok && i < lines.size(); ++i) {
    const Line& l = lines[i];
    if (l.nRegister < 1 || l.nRegister > 16) {
      ok = false;
      break;
    }
    std::string& q = sql[l.nRegister];
    char head[48], row[200];
    snprintf(head, sizeof head, "INSERT INTO DATA_REGISTER%02d VALUES ", l.nRegister);
    SYSTEMTIME t = ts::MakeTime(day.wYear, day.wMonth, day.wDay, l.h, l.m, l.s);
    snprintf(row, sizeof row, "(%d, '%s', %d, %d, %d, %d, %d, ", static_cast<int>(i + 1), SqlTime(t).c_str(), l.ms, l.dst,
             l.event, l.device ? l.device : l.nRegister, l.nRegister);
    q += q.empty() ? head : ",";
    q += row + tsgen::SqlQuote(l.content) + ", '', " + (l.content.find("VOID") != std::string::npos ? "1" : "0") + ")";
    if (q.size() > 100000) {
      ok = f.Exec(q);
      q.clear();
    }
  }
  for (const std::string& q : sql)
    if (ok && !q.empty()) ok = f.Exec(q);
  ok = ok && f.Commit();
  if (!ok && pErr) *pErr = f.Error();
  f.Close();
  return ok;
}

SYSTEMTIME EvenRowTime(const SYSTEMTIME& day, int i, int nRows) {
  SYSTEMTIME t = ts::DateOf(day);
  ts::AddMilliseconds(t, static_cast<long long>(i) * 86400000LL / nRows);
  t.wMilliseconds = 0;
  return t;
}

bool WriteEvenDay(const std::string& path, const SYSTEMTIME& day, int nRows, std::string* pErr) {
  tstest::WriteTextFile(path + ".keep", "");
  DeleteFileA((path + ".keep").c_str());
  tsgen::SqliteFile f;
  bool ok = f.Create(path) && CreateTables(f, true) && f.Begin();
  std::string sql;
  for (int i = 0; ok && i < nRows; ++i) {
    char row[160];
    snprintf(row, sizeof row, "(%d,'%s',0,0,3,1,1,'line %d','',0)", i + 1, SqlTime(EvenRowTime(day, i, nRows)).c_str(),
             i + 1);
    sql += sql.empty() ? "INSERT INTO DATA_REGISTER01 VALUES " : ",";
    sql += row;
    if (sql.size() > 100000 || i == nRows - 1) {
      ok = f.Exec(sql);
      sql.clear();
    }
  }
  ok = ok && f.Commit();
  if (!ok && pErr) *pErr = f.Error();
  f.Close();
  return ok;
}

std::string SlowText() { return std::string(250, 'a') + "b"; }

bool WriteSlowDays(const std::string& root, std::string* pErr) {
  const std::string text = SlowText();
  auto addSlowHour = [](std::vector<Line>* lines) {
    const std::string content(2000, 'a');  // no match, each line long to test
    for (int i = 0; i < 4000; ++i) lines->push_back({1 + i % 4, 10, (i / 60) % 60, i % 60, 0, 3, content});
  };
  for (int d = 1; d <= 5; ++d) {
    std::vector<Line> lines;
    if (d == 1) lines = {{1, 1, 0, 0, 0, 3, "x" + text}, {2, 1, 5, 0, 0, 3, text + "!"}, {3, 2, 0, 0, 0, 3, text}};
    if (d == 3) lines = {{1, 4, 0, 0, 0, 3, text}};
    else addSlowHour(&lines);
    const SYSTEMTIME day = ts::MakeTime(2024, 6, d);
    if (!WriteDay(AdvDayFilePath(root, day, 2), day, lines, pErr)) return false;
  }
  return true;
}

namespace {
tstest::Gate* g_slowHourGate = nullptr;
}

SlowHourGate::SlowHourGate() {
  g_slowHourGate = &m_gate;
  taldb::QueryHooks& h = taldb::GetQueryHooks();
  h.statementStarted = [](const char* sql) {
    for (const char* slowHour : {"#2024-6-1 10:0:0#", "#2024-6-2 10:0:0#", "#2024-6-4 10:0:0#", "#2024-6-5 10:0:0#"})
      if (strstr(sql, slowHour)) g_slowHourGate->Hold();
  };
  h.cancelRequested = [] { g_slowHourGate->Open(); };
}

SlowHourGate::~SlowHourGate() {
  taldb::ResetQueryHooks();
  m_gate.Open();
  g_slowHourGate = nullptr;
}

bool SlowHourGate::WaitHeld(long n, DWORD limitMs) const {
  for (DWORD start = GetTickCount(); m_gate.Holds() < n; Sleep(5))
    if (GetTickCount() - start > limitMs) return false;
  return true;
}

bool IsDatabase(const std::string& path) {
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[16] = {};
  const bool ok = fread(head, 1, sizeof head, f) == sizeof head && memcmp(head, "SQLite format 3", 16) == 0;
  fclose(f);
  return ok;
}

bool RunSqlite(const std::string& dbPath, const std::string& sql, std::string* pOut) {
  static int n = 0;
  const std::string base = dbPath + ".q" + std::to_string(++n);
  if (!tstest::WriteTextFile(base + ".sql", sql)) return false;
  DeleteFileA((base + ".txt").c_str());
  const std::string db = tsgen::DriverPath(dbPath), script = tsgen::DriverPath(base + ".sql"),
                    tmp = tsgen::DriverPath(base + ".tmp"), out = tsgen::DriverPath(base + ".txt");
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

std::vector<std::string> SqliteRows(const std::string& root, const SYSTEMTIME& from, const SYSTEMTIME& to,
                                    const std::vector<int>& regs, const std::string& where) {
  std::string sql = "SELECT TIME, ID FROM (";
  for (size_t i = 0; i < regs.size(); ++i) {
    char part[200];
    snprintf(part, sizeof part, "%sSELECT TIME, ID FROM DATA_REGISTER%02d WHERE TIME BETWEEN '%s' AND '%s'",
             i ? " UNION ALL " : "", regs[i], SqlTime(from).c_str(), SqlTime(to).c_str());
    sql += part + where;
  }
  sql += ") ORDER BY TIME, ID;\n";
  std::vector<std::string> rows;
  for (SYSTEMTIME d = ts::DateOf(from); ts::CompareDate(d, to) <= 0; ts::AddDays(d, 1)) {
    const std::string path = AdvDayFilePath(root, d, 2);
    if (!IsDatabase(path)) continue;
    std::string out;
    EXPECT_TRUE(RunSqlite(path, sql, &out)) << path;
    size_t at = 0;
    while (at < out.size()) {
      size_t nl = out.find('\n', at);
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
  s_pSelf = this;
  m_timer = SetTimer(nullptr, 0, 10, &Tick);
}

WhenShown::~WhenShown() {
  KillTimer(nullptr, m_timer);
  s_pSelf = nullptr;
}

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
  self->m_bShown = true;
  self->m_act(found);
}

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
  g_wDBMode = 2;
  g_pfnJumpNotify = nullptr;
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
  delete m_pDlg;
  m_pDlg = nullptr;
  if (m_hQuick) DestroyWindow(m_hQuick);
  g_strDBRoot.clear();
  g_wDBMode = DBMODE_LIVE;
  g_pfnJumpNotify = nullptr;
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
  if ((pszText != nullptr) != m_pDlg->TextCondition()) Click(IDC_AS_TEXT_CHECK);
  if (pszText) SetWindowTextA(m_pDlg->Item(IDC_AS_TEXT), pszText);
  m_pDlg->UpdateSearchButton();
}

bool AdvWindowTest::WaitFor(const std::function<bool()>& done, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > timeoutMs) return false;
    tstest::PumpMessages(10);
  }
  return true;
}

void AdvWindowTest::SearchAndWait(DWORD timeoutMs) {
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
  InvalidateRect(h, nullptr, FALSE);
  std::string s;
  return WaitFor([&] { return m_pDlg->ResultList().CachedCell(nRow, 0, &s); }, timeoutMs);
}

std::string AdvWindowTest::Cell(int nRow, int nColumn) {
  std::string s;
  if (!m_pDlg->ResultList().CachedCell(nRow, nColumn, &s)) return "<not cached>";
  return s;
}

}  // namespace advtest
