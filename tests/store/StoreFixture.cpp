/*
 * Builds what the store tests run on and reads results back. Lines go through WriteDayFile into
 * the shared day file writer, which gets its own copy of them for each table, while HostTable
 * opens such a file with a mutex beside it, as the host would. ProbeLog replaces the store's
 * file-exists hook with one that notes paths in a single static list, so one log should be alive
 * at a time.
 */
#include "tests/store/StoreFixture.h"

#include <gtest/gtest.h>
#include <oleauto.h>

#include <cstdio>

#include "module/Globals.h"
#include "store/DayDbList.h"
#include "taldb/TalDB.h"
#include "tests/support/DayFile.h"

namespace storetest {

namespace {

std::vector<std::string>& Probes() {
  static std::vector<std::string> v;
  return v;
}

// Notes the path before looking, so probes for missing files are logged too. A folder of that name
// counts as no file.
bool LoggedExists(const std::string& path) {
  Probes().push_back(path);
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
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
  tstest::DayFileContent c;
  for (const std::string& t : tables) {
    c.tables.push_back({t, {}});
    for (const Line& l : lines) {
      tstest::DayLine d;
      d.time = l.Time;
      d.event = l.Event;
      d.content = l.Content;
      c.tables.back().lines.push_back(d);
    }
  }
  return tstest::WriteDayFile(path, c, pErr);
}

bool WriteManyLines(const std::string& path, const std::string& table, const SYSTEMTIME& first, int n,
                    std::string* pErr) {
  tstest::DayFileContent c;
  c.tables.push_back({table, std::vector<tstest::DayLine>(n)});
  for (int i = 0; i < n; ++i) {
    tstest::DayLine& d = c.tables[0].lines[i];
    d.time = first;
    d.time.wMilliseconds = 0;
    ts::AddSeconds(d.time, i);
    d.content = "line " + std::to_string(i + 1);
  }
  return tstest::WriteDayFile(path, c, pErr);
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
  // A path without a backslash is kept whole, since npos + 1 wraps to 0.
  for (const std::string& p : Probes()) s.insert(p.substr(p.find_last_of('\\') + 1));
  return s;
}
int ProbeLog::Count() const { return static_cast<int>(Probes().size()); }

// Copes with an Open that failed or was not called. pair holds copies of the same pointers and
// must not be used afterwards.
HostTable::~HostTable() {
  if (pDb) {
    pDb->Close();
    delete pDb;
  }
  if (hMutex) CloseHandle(hMutex);
}

// The members are set before OpenEx, so the destructor cleans up after a failed open as well. Call
// it once per object.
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

// Counts times 1000 over counts per second: 25000000 counts at 10 MHz give 2500 ms. Use
// differences, as the starting point is arbitrary.
double NowMs() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) * 1000.0 / static_cast<double>(f.QuadPart);
}

}  // namespace storetest
