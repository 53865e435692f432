// Record scans for a text or a value, over day tables and host tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "module/Globals.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/SqliteFile.h"

using namespace storetest;

namespace {

const SYSTEMTIME kDate = ts::MakeTime(2024, 3, 1);

std::unique_ptr<CTalDB> Table(const std::string& tag, const std::vector<std::string>& contents,
                              const std::vector<int>& events = {}) {
  std::vector<Line> lines;
  for (size_t i = 0; i < contents.size(); ++i)
    lines.push_back(At(kDate, 10, 0, static_cast<int>(i), 0, contents[i].c_str(),
                       i < events.size() ? events[i] : 9));
  std::string path = tstest::FreshDir("store_scan_" + tag) + "t.mdb";
  std::string err;
  EXPECT_TRUE(WriteDayFile(path, {"DATA_REGISTER01"}, lines, &err)) << err;
  std::unique_ptr<CTalDB> db(OpenTable(path, "DATA_REGISTER01", true));
  EXPECT_TRUE(db);
  return db;
}

TEST(Scan, TextIsPlainCaseInsensitiveSubstring) {
  auto db = Table("text", {"xABCy", "50% off", "5 off", "a_b", "axb", "ab", "Ab%"});
  ASSERT_TRUE(db);
  struct Case {
    const char* text;
    std::vector<int> found;  // positions, scanning forwards from the first record
  } cases[] = {
      {"abc", {1}}, {"ABC", {1}}, {"%", {2, 7}}, {"_", {4}}, {"a_b", {4}}, {"0%", {2}},
      {"b%", {7}},  {"ab", {1, 6, 7}}, {"off", {2, 3}}, {"zzz", {}}, {"'", {}},
  };
  RecordAccess access;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    db->MoveFirst();
    std::vector<int> found;
    for (bool ok = access.FindText("CONTENT", c.text, db.get(), nullptr, true); ok; ok = access.FindAgain())
      found.push_back(db->GetAbsolutePosition());
    EXPECT_EQ(c.found, found);
    EXPECT_FALSE(access.m_Find.bFound);
  }
}

TEST(Scan, BackwardsAndFromTheCurrentRecord) {
  auto db = Table("back", {"abc", "x", "abc", "x", "abc"});
  ASSERT_TRUE(db);
  RecordAccess access;
  db->SetAbsolutePosition(4);
  std::vector<int> found;
  for (bool ok = access.FindText("CONTENT", "ABC", db.get(), nullptr, false); ok; ok = access.FindAgain())
    found.push_back(db->GetAbsolutePosition());
  EXPECT_EQ((std::vector<int>{3, 1}), found);

  db->SetAbsolutePosition(3);  // the current record counts
  ASSERT_TRUE(access.FindText("CONTENT", "abc", db.get(), nullptr, true));
  EXPECT_EQ(3, db->GetAbsolutePosition());
  db->MoveFirst();  // moved elsewhere since: continues after the record found
  ASSERT_TRUE(access.FindAgain());
  EXPECT_EQ(5, db->GetAbsolutePosition());
  EXPECT_EQ(5, access.m_Find.Position);
  EXPECT_FALSE(access.FindAgain());
  EXPECT_EQ(5, db->GetAbsolutePosition()) << "back on the last record";
}

TEST(Scan, ValueScanAndNothingToDo) {
  auto db = Table("value", {"a", "b", "c", "d"}, {0, 2, 1, 2});
  ASSERT_TRUE(db);
  RecordAccess access;
  db->MoveFirst();
  ASSERT_TRUE(access.FindValue("EVENT", 2, db.get(), nullptr, true));
  EXPECT_EQ(2, db->GetAbsolutePosition());
  ASSERT_TRUE(access.FindAgain());
  EXPECT_EQ(4, db->GetAbsolutePosition());
  EXPECT_FALSE(access.FindAgain());
  db->MoveFirst();
  EXPECT_FALSE(access.FindValue("EVENT", 7, db.get(), nullptr, true));
  EXPECT_FALSE(access.FindAgain()) << "needs a successful scan";

  EXPECT_FALSE(access.FindText("CONTENT", "", db.get(), nullptr, true));
  EXPECT_FALSE(access.FindText("", "a", db.get(), nullptr, true));
  EXPECT_FALSE(access.FindText("CONTENT", "a", nullptr, nullptr, true));
  EXPECT_FALSE(access.FindValue("NOSUCHFIELD", 2, db.get(), nullptr, true));
}

TEST(Scan, StopEventEndsTheScan) {
  auto db = Table("stop", {"x", "x", "abc"});
  ASSERT_TRUE(db);
  HANDLE stop = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  RecordAccess access;
  access.SetStopEvent(stop);
  db->MoveFirst();
  EXPECT_FALSE(access.FindText("CONTENT", "abc", db.get(), nullptr, true));
  EXPECT_EQ(1, db->GetAbsolutePosition());
  ResetEvent(stop);
  EXPECT_TRUE(access.FindText("CONTENT", "abc", db.get(), nullptr, true));
  CloseHandle(stop);
}

// A second thread that waits for the host mutex and measures, each time the scan lets
// go, how long it can keep taking it before the scan has it back.
struct MutexWatcher {
  HANDLE mutex = nullptr;
  HANDLE stopOnFirst = nullptr;  // signalled at the first release when set
  std::atomic<bool> done{false};
  std::vector<double> spans;  // releases that ended with the scan taking the mutex back
  std::atomic<size_t> nSpans{0};
  std::atomic<int> releases{0};
  HANDLE thread = nullptr;

  void Start() {
    thread = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
    SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST);
  }
  void Join() {
    WaitForSingleObject(thread, 20000);
    CloseHandle(thread);
  }
  static DWORD WINAPI Run(void* p) {
    auto* w = static_cast<MutexWatcher*>(p);
    for (;;) {
      WaitForSingleObject(w->mutex, INFINITE);
      if (w->done) {
        ReleaseMutex(w->mutex);
        return 0;
      }
      double t0 = NowMs();
      ++w->releases;
      if (w->stopOnFirst) SetEvent(w->stopOnFirst);
      ReleaseMutex(w->mutex);
      // Poll without sleeping: the scan holds the mutex only briefly between two yields,
      // and a sleeping watcher could miss that and take two releases for one.
      for (;;) {
        SwitchToThread();
        if (WaitForSingleObject(w->mutex, 0) != WAIT_OBJECT_0) break;
        bool end = w->done;
        ReleaseMutex(w->mutex);
        if (end) return 0;
      }
      w->spans.push_back(NowMs() - t0);
      ++w->nSpans;
    }
  }
};

class HostScanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string dir = tstest::FreshDir("store_scan_host");
    std::string err;
    ASSERT_TRUE(WriteManyLines(dir + "host.mdb", "DATA_REGISTER01", ts::MakeTime(2024, 3, 1, 6), kRows, &err)) << err;
    ASSERT_TRUE(host.Open(dir + "host.mdb", "DATA_REGISTER01"));
    ASSERT_EQ(static_cast<long>(kRows), host.pDb->GetRecordCount());
  }
  static constexpr int kRows = 12000;
  HostTable host;
};

TEST_F(HostScanTest, LongScanGivesUpTheHostMutexEvery5000Records) {
  RecordAccess access;
  // The watcher starts timing when it wakes, a little after the release, and on a loaded
  // machine later: the scan is run again until both spans of one run show the yield.
  double best = 0;
  std::string all;
  for (int attempt = 0; attempt < 5 && best < 9.0; ++attempt) {
    MutexWatcher watcher;
    watcher.mutex = host.hMutex;
    ASSERT_TRUE(WaitHostMutex(host.hMutex));  // the caller locks the table
    watcher.Start();
    host.pDb->MoveFirst();
    EXPECT_FALSE(access.FindText("CONTENT", "no such text", host.pDb, host.hMutex, true));
    EXPECT_FALSE(access.m_Find.bMutexReleased);
    // The scan holds the mutex again: let the watcher see that before it may end.
    for (int i = 0; i < 400 && watcher.nSpans.load() < static_cast<size_t>(watcher.releases.load()); ++i) Sleep(5);
    watcher.done = true;
    EXPECT_TRUE(ReleaseMutex(host.hMutex)) << "the scan returns with the mutex held";
    watcher.Join();
    EXPECT_EQ(2, watcher.releases.load());
    ASSERT_EQ(2u, watcher.spans.size());
    best = std::max(best, std::min(watcher.spans[0], watcher.spans[1]));
    all += " " + std::to_string(watcher.spans[0]) + " " + std::to_string(watcher.spans[1]);
  }
  EXPECT_GE(best, 9.0) << "milliseconds the host could take the mutex:" << all;

  // A match after the first yield: found at its own position despite the yield.
  ASSERT_TRUE(WaitHostMutex(host.hMutex));
  host.pDb->MoveFirst();
  EXPECT_TRUE(access.FindText("CONTENT", "line 7001", host.pDb, host.hMutex, true));
  EXPECT_EQ(7001, host.pDb->GetAbsolutePosition());
  host.pDb->MoveLast();
  EXPECT_TRUE(access.FindText("CONTENT", "LINE 4999", host.pDb, host.hMutex, false));
  EXPECT_EQ(4999, host.pDb->GetAbsolutePosition());
  ReleaseMutex(host.hMutex);
}

TEST_F(HostScanTest, StopDuringYieldLeavesMutexReleased) {
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  RecordAccess access;
  access.SetStopEvent(stop);
  MutexWatcher watcher;
  watcher.mutex = host.hMutex;
  watcher.stopOnFirst = stop;
  ASSERT_TRUE(WaitHostMutex(host.hMutex));
  watcher.Start();
  host.pDb->MoveFirst();
  EXPECT_FALSE(access.FindText("CONTENT", "no such text", host.pDb, host.hMutex, true));
  EXPECT_TRUE(access.m_Find.bMutexReleased);
  EXPECT_EQ(5001, access.m_Find.Position);
  watcher.done = true;
  EXPECT_FALSE(ReleaseMutex(host.hMutex)) << "not held after giving up";
  watcher.Join();
  EXPECT_EQ(1, watcher.releases.load());
  EXPECT_TRUE(watcher.spans.empty()) << "the scan did not take the mutex back";
  CloseHandle(stop);
}

// A day of a million records, written by the database itself.
class MillionScanTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_path = tstest::FreshDir("store_scan_million") + "million.mdb";
    tsgen::SqliteFile f;
    s_ok = f.Create(s_path) &&
           f.Exec("CREATE TABLE DATA_REGISTER01 (ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, "
                  "EVENT INTEGER, DEVICE INTEGER, CAMERA INTEGER, CONTENT TEXT, NOTE TEXT, COLORKEY01_32 INTEGER)") &&
           f.Exec("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 1000000) "
                  "INSERT INTO DATA_REGISTER01 SELECT i, datetime('2024-03-01', '+' || (i * 86400 / 1000000) || "
                  "' seconds'), i % 1000, 0, 9, 1, 1, 'ITEM ' || i, '', 0 FROM c");
    s_err = f.Error();
  }
  void SetUp() override { ASSERT_TRUE(s_ok) << s_err; }

  struct Run {
    RecordAccess* access;
    CTalDB* db;
    HANDLE mutex;
    bool result = true;
    double endMs = 0;
  };
  static DWORD WINAPI Scan(void* p) {
    Run* r = static_cast<Run*>(p);
    if (r->mutex) WaitHostMutex(r->mutex);
    r->result = r->access->FindText("CONTENT", "no such text", r->db, r->mutex, true);
    r->endMs = NowMs();
    if (r->mutex && !r->access->m_Find.bMutexReleased) ReleaseMutex(r->mutex);
    return 0;
  }
  // Milliseconds from the stop to the end of a scan stopped while it is under way: the scan
  // is held after its first chunk until the stop is set.
  static double StopLatency(CTalDB* db, HANDLE mutex) {
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    tstest::Gate gate;
    gate.Install();
    gate.AlsoOpenedBy(stop);
    GetStoreHooks().scanChunk = &tstest::Gate::HoldCurrent;
    RecordAccess access;
    access.SetStopEvent(stop);
    db->MoveFirst();
    Run r{&access, db, mutex};
    HANDLE t = CreateThread(nullptr, 0, &Scan, &r, 0, nullptr);
    EXPECT_TRUE(gate.WaitReached()) << "the scan never got under way";
    const double stopMs = NowMs();
    SetEvent(stop);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 30000));
    CloseHandle(t);
    ResetStoreHooks();
    CloseHandle(stop);
    EXPECT_FALSE(r.result);
    EXPECT_GT(access.m_Find.Position, 1);
    EXPECT_LT(access.m_Find.Position, 500000) << "the scan went on after the stop";
    return r.endMs - stopMs;
  }
  static std::string s_path;
  static bool s_ok;
  static std::string s_err;
};
std::string MillionScanTest::s_path;
bool MillionScanTest::s_ok = false;
std::string MillionScanTest::s_err;

// A stop ends a scan at its next chunk (a millisecond or two); the bound is far above that.
TEST_F(MillionScanTest, StopEndsTheScanOfADayTableAtItsNextChunk) {
  std::unique_ptr<CTalDB> db(OpenTable(s_path, "DATA_REGISTER01", true));
  ASSERT_TRUE(db);
  ASSERT_EQ(1000000, db->GetRecordCount());
  EXPECT_LE(StopLatency(db.get(), nullptr), 500.0) << "milliseconds from the stop to the end of the scan";
}

TEST_F(MillionScanTest, StopEndsTheScanOfAHostTableAtItsNextChunk) {
  HostTable host;
  ASSERT_TRUE(host.Open(s_path, "DATA_REGISTER01"));
  EXPECT_LE(StopLatency(host.pDb, host.hMutex), 500.0) << "milliseconds from the stop to the end of the scan";
}

}  // namespace
