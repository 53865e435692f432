#include "tests/store/StoreFixture.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstdio>

#include "module/Globals.h"
#include "store/DayDbList.h"
#include "taldb/TalDB.h"
#include "tools/gen/SqliteFile.h"

namespace storetest {

namespace {

std::vector<std::string>& Probes() {
  static std::vector<std::string> v;
  return v;
}

bool LoggedExists(const std::string& path) {
  Probes().push_back(path);
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string Stamp(const SYSTEMTIME& t) {
  char buf[32];
  snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond);
  return buf;
}

const char kColumns[] =
    " (ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, EVENT INTEGER, DEVICE INTEGER, "
    "CAMERA INTEGER, CONTENT TEXT, NOTE TEXT, COLORKEY01_32 INTEGER)";

bool CreateTable(tsgen::SqliteFile& f, const std::string& table) {
  return f.Exec("CREATE TABLE " + table + kColumns) &&
         f.Exec("CREATE INDEX IX_" + table + "_TIME ON " + table + " (TIME)");
}

}  // namespace

Line At(const SYSTEMTIME& date, int h, int mi, int s, int ms, const char* content, int event) {
  Line l;
  l.Time = ts::MakeTime(date.wYear, date.wMonth, date.wDay, h, mi, s, ms);
  l.Event = event;
  l.Content = content;
  return l;
}

bool WriteDayFile(const std::string& path, const std::vector<std::string>& tables, const std::vector<Line>& lines,
                  std::string* pErr) {
  tsgen::SqliteFile f;
  bool ok = f.Create(path);
  for (const std::string& t : tables) {
    ok = ok && CreateTable(f, t);
    for (size_t i = 0; ok && i < lines.size(); ++i) {
      const Line& l = lines[i];
      char row[160];
      snprintf(row, sizeof(row), " VALUES (%d, '%s', %d, 0, %d, 1, 1, ", static_cast<int>(i + 1),
               Stamp(l.Time).c_str(), l.Time.wMilliseconds, l.Event);
      ok = f.Exec("INSERT INTO " + t + row + tsgen::SqlQuote(l.Content) + ", '', 0)");
    }
  }
  if (!ok && pErr) *pErr = f.Error();
  f.Close();
  return ok;
}

bool WriteManyLines(const std::string& path, const std::string& table, const SYSTEMTIME& first, int n,
                    std::string* pErr) {
  tsgen::SqliteFile f;
  bool ok = f.Create(path) && CreateTable(f, table) && f.Begin();
  std::string sql;
  for (int i = 0; ok && i < n; ++i) {
    SYSTEMTIME t = first;
    ts::AddSeconds(t, i);
    char row[160];
    snprintf(row, sizeof(row), "(%d, '%s', 0, 0, 9, 1, 1, 'line %d', '', 0)", i + 1, Stamp(t).c_str(), i + 1);
    sql += sql.empty() ? "INSERT INTO " + table + " VALUES " : ",";
    sql += row;
    if (sql.size() > 60000 || i == n - 1) {
      ok = f.Exec(sql);
      sql.clear();
    }
  }
  ok = ok && f.Commit();
  if (!ok && pErr) *pErr = f.Error();
  f.Close();
  return ok;
}

std::string PosName(const SYSTEMTIME& d) { return FormatDayFileName(kPosFilePattern, d); }
std::string SysName(const SYSTEMTIME& d) { return FormatDayFileName(kMonitorFilePattern, d); }

ProbeLog::ProbeLog() {
  Probes().clear();
  GetStoreHooks().fileExists = &LoggedExists;
}
ProbeLog::~ProbeLog() {
  ResetStoreHooks();
  Probes().clear();
}
void ProbeLog::Clear() { Probes().clear(); }
std::set<std::string> ProbeLog::Names() const {
  std::set<std::string> s;
  for (const std::string& p : Probes()) s.insert(p.substr(p.find_last_of('\\') + 1));
  return s;
}
int ProbeLog::Count() const { return static_cast<int>(Probes().size()); }

ModuleState::ModuleState() : wMode(g_wDBMode), root(g_strDBRoot), pos(g_PosDBArray), monitor(g_MonitorDB) {}
ModuleState::~ModuleState() {
  g_wDBMode = wMode;
  g_strDBRoot = root;
  g_PosDBArray = pos;
  g_MonitorDB = monitor;
}

HostTable::~HostTable() {
  if (pDb) {
    pDb->Close();
    delete pDb;
  }
  if (hMutex) CloseHandle(hMutex);
}

bool HostTable::Open(const std::string& path, const char* table) {
  pDb = new CTalDB;
  hMutex = CreateMutexA(nullptr, FALSE, nullptr);
  pDb->SetAccessProvider(path.c_str(), table, "");
  pDb->SetSort("ID");
  pair.pDb = pDb;
  pair.hMutex = hMutex;
  return pDb->OpenEx(nullptr, 1, 1) != 0;
}

std::string ContentOf(CTalDB* db) {
  VARIANT v;
  VariantInit(&v);
  std::string s;
  if (db && db->GetFieldValue("CONTENT", &v) && v.vt == VT_BSTR) {
    char buf[256] = {};
    WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, buf, sizeof buf, nullptr, nullptr);
    s = buf;
  }
  VariantClear(&v);
  return s;
}

double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

}  // namespace storetest
