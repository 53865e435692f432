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

// Writes a one-table day file from the strings and opens it. String i becomes the record at
// position i + 1, stamped 10:00:i, so expected positions below count from 1. Where events is
// shorter than contents, the remaining records get event 9. The tag keeps the tests' folders
// apart.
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

// The characters %, _ and ' have a meaning in SQL patterns and literals, so these cases pin that
// they are compared as plain text: "%" matches "50% off" (2) and "Ab%" (7), and "_" matches just
// "a_b" (4).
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
    // A scan starts at the current record, and the previous case left the cursor wherever its last
    // step ended.
    db->MoveFirst();
    std::vector<int> found;
    // FindText starts the scan and FindAgain repeats it with the same field, text and direction,
    // so the loop collects the hits in scan order until the first miss.
    for (bool ok = access.FindText("CONTENT", c.text, db.get(), nullptr, true); ok; ok = access.FindAgain())
      found.push_back(db->GetAbsolutePosition());
    EXPECT_EQ(c.found, found);
    EXPECT_FALSE(access.LastScan().bFound);
  }
}

TEST(Scan, BackwardsAndFromTheCurrentRecord) {
  auto db = Table("back", {"abc", "x", "abc", "x", "abc"});
  ASSERT_TRUE(db);
  RecordAccess access;
  // Record 4 is "x". Going backwards from there meets 3 and then 1; the match at 5 lies behind the
  // start and must not appear.
  db->SetAbsolutePosition(4);
  std::vector<int> found;
  for (bool ok = access.FindText("CONTENT", "ABC", db.get(), nullptr, false); ok; ok = access.FindAgain())
    found.push_back(db->GetAbsolutePosition());
  EXPECT_EQ((std::vector<int>{3, 1}), found);

  db->SetAbsolutePosition(3);  // the current record counts
  ASSERT_TRUE(access.FindText("CONTENT", "abc", db.get(), nullptr, true));
  EXPECT_EQ(3, db->GetAbsolutePosition());
  // Had FindAgain started from the cursor, now on record 1, it would have reported 1 or 3 again.
  // Getting 5 shows that it goes on from the position remembered from the last hit.
  db->MoveFirst();  // moved elsewhere since: continues after the record found
  ASSERT_TRUE(access.FindAgain());
  EXPECT_EQ(5, db->GetAbsolutePosition());
  EXPECT_EQ(5, access.LastScan().Position);
  EXPECT_FALSE(access.FindAgain());
  EXPECT_EQ(5, db->GetAbsolutePosition()) << "back on the last record";
}

TEST(Scan, ValueScanAndNothingToDo) {
  // Event 2 stands at positions 2 and 4, and no record has event 7.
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
  // The failed scan for 7 replaces the earlier successful one for 2, so there is nothing left to
  // repeat.
  EXPECT_FALSE(access.FindAgain()) << "needs a successful scan";

  // Input that cannot be scanned gives a plain false: empty text, empty field name, no table,
  // unknown field. The last case looks for 2, a value that EVENT does hold, so the miss comes from
  // the field name.
  EXPECT_FALSE(access.FindText("CONTENT", "", db.get(), nullptr, true));
  EXPECT_FALSE(access.FindText("", "a", db.get(), nullptr, true));
  EXPECT_FALSE(access.FindText("CONTENT", "a", nullptr, nullptr, true));
  EXPECT_FALSE(access.FindValue("NOSUCHFIELD", 2, db.get(), nullptr, true));
}

TEST(Scan, StopEventEndsTheScan) {
  auto db = Table("stop", {"x", "x", "abc"});
  ASSERT_TRUE(db);
  // Manual-reset and already signalled: it stays set however often the scan looks at it, until
  // ResetEvent. The same search then succeeds, which proves that the stop caused the first miss
  // and not the data.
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

// The host's other thread: asked during a yield of the scan, it tries to take the host mutex
// at once and gives it back.
struct HostProbe {
  HANDLE mutex = nullptr;
  // Both events reset themselves, so one ask lets the thread make one try and one answer ends one
  // Take.
  HANDLE ask = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE answer = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  HANDLE thread = nullptr;
  volatile bool done = false;
  // Changed on the probe's thread and read or reset on the test's thread, hence atomic.
  std::atomic<int> tries{0}, taken{0};

  // The thread starts in the constructor body, after the member initializers have created the
  // events that Run waits on.
  explicit HostProbe(HANDLE m) : mutex(m) { thread = CreateThread(nullptr, 0, &Run, this, 0, nullptr); }
  // The flag is set before the wake-up, so the thread returns instead of making another try. The
  // handles are closed after waiting for the thread, because it uses them. The mutex belongs to
  // the caller and stays open.
  ~HostProbe() {
    done = true;
    SetEvent(ask);
    WaitForSingleObject(thread, 20000);
    CloseHandle(thread);
    CloseHandle(ask);
    CloseHandle(answer);
  }
  // True when the host thread took the mutex at once.
  bool Take() {
    // Run raises the count before it signals the answer, so comparing the count around the wait
    // tells how this one try went.
    const int before = taken;
    SetEvent(ask);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(answer, 30000)) << "the host thread did not answer";
    return taken > before;
  }
  // Needs a thread of its own because a Windows mutex is recursive: the thread that owns it would
  // get it again at once, and the probe would report it free while it is held.
  static DWORD WINAPI Run(void* p) {
    auto* h = static_cast<HostProbe*>(p);
    for (;;) {
      WaitForSingleObject(h->ask, INFINITE);
      if (h->done) return 0;
      ++h->tries;
      // A zero timeout tests the mutex without queueing for it, so the answer comes promptly even
      // while the scan holds it.
      if (WaitForSingleObject(h->mutex, 0) == WAIT_OBJECT_0) {
        ++h->taken;
        ReleaseMutex(h->mutex);
      }
      SetEvent(h->answer);
    }
  }
  // The probe the scanYield hook runs.
  static inline HostProbe* s_current = nullptr;
  // The hook passes no argument, so the probe is reached through s_current, which must be set
  // before the hook is installed.
  static void TakeInYield() { s_current->Take(); }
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
  // The probe was a local of the test body and is gone by now, so the hook and the pointer to it
  // must not survive into the next test.
  void TearDown() override {
    ResetStoreHooks();
    HostProbe::s_current = nullptr;
  }
  // Two full stretches of 5000 and a rest of 2000, which gives two yields in a complete scan.
  static constexpr int kRows = 12000;
  HostTable host;
};

TEST_F(HostScanTest, LongScanGivesUpTheHostMutexEvery5000Records) {
  RecordAccess access;
  HostProbe probe(host.hMutex);
  HostProbe::s_current = &probe;
  ASSERT_TRUE(WaitHostMutex(host.hMutex));  // the caller locks the table
  EXPECT_FALSE(probe.Take()) << "held by the caller";
  // The check above counted as a try. It did not get the mutex, so taken is still 0 and needs no
  // reset.
  probe.tries = 0;
  GetStoreHooks().scanYield = &HostProbe::TakeInYield;
  host.pDb->MoveFirst();
  EXPECT_FALSE(access.FindText("CONTENT", "no such text", host.pDb, host.hMutex, true));
  EXPECT_FALSE(access.LastScan().bMutexReleased);
  // Two yields (after records 5000 and 10000), the host thread taking the mutex in each.
  EXPECT_EQ(2, probe.tries.load());
  EXPECT_EQ(2, probe.taken.load()) << "the mutex was not free during the yield";
  GetStoreHooks().scanYield = nullptr;
  // Two checks for one state: the probe failing shows that somebody holds the mutex, and
  // ReleaseMutex succeeding shows that it is this thread.
  EXPECT_FALSE(probe.Take()) << "the scan returns with the mutex held";
  EXPECT_TRUE(ReleaseMutex(host.hMutex)) << "the scan returns with the mutex held";

  // A match after the first yield: found at its own position despite the yield.
  ASSERT_TRUE(WaitHostMutex(host.hMutex));
  host.pDb->MoveFirst();
  EXPECT_TRUE(access.FindText("CONTENT", "line 7001", host.pDb, host.hMutex, true));
  EXPECT_EQ(7001, host.pDb->GetAbsolutePosition());
  // From record 12000 back to 4999 the scan passes 7001 records, so the backward search crosses a
  // yield as well.
  host.pDb->MoveLast();
  EXPECT_TRUE(access.FindText("CONTENT", "LINE 4999", host.pDb, host.hMutex, false));
  EXPECT_EQ(4999, host.pDb->GetAbsolutePosition());
  ReleaseMutex(host.hMutex);
}

// What the scanYield hook of the next test does: sets the stop and counts the yields.
HANDLE g_stopInYield = nullptr;
int g_yields = 0;

TEST_F(HostScanTest, StopDuringYieldLeavesMutexReleased) {
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  RecordAccess access;
  access.SetStopEvent(stop);
  HostProbe probe(host.hMutex);
  g_stopInYield = stop;
  g_yields = 0;
  // The lambda captures nothing and reaches the event and the counter through the globals, which
  // are set just before.
  GetStoreHooks().scanYield = [] {
    ++g_yields;
    SetEvent(g_stopInYield);  // the stop arrives while the host has the table
  };
  ASSERT_TRUE(WaitHostMutex(host.hMutex));
  host.pDb->MoveFirst();
  EXPECT_FALSE(access.FindText("CONTENT", "no such text", host.pDb, host.hMutex, true));
  EXPECT_EQ(1, g_yields);
  EXPECT_TRUE(access.LastScan().bMutexReleased);
  // The first 5000 records were examined before the yield, and the scan gave up standing on the
  // next one.
  EXPECT_EQ(5001, access.LastScan().Position);
  // ReleaseMutex fails for a thread that does not own the mutex. A caller therefore has to look at
  // bMutexReleased before releasing, as MillionScanTest::Scan does.
  EXPECT_FALSE(ReleaseMutex(host.hMutex)) << "not held after giving up";
  EXPECT_TRUE(probe.Take()) << "the host's thread gets the mutex";
  CloseHandle(stop);
}

// A day of a million records, written by the database itself.
class MillionScanTest : public ::testing::Test {
 protected:
  // Runs once for the suite, since the file is large and both tests can share it. A failure is
  // kept in s_ok and s_err and reported by SetUp.
  static void SetUpTestSuite() {
    s_path = tstest::FreshDir("store_scan_million") + "million.mdb";
    tsgen::SqliteFile f;
    // The recursive query counts i from 1 to 1000000 and uses it as ID. Times spread over the day
    // by integer division, about 11 or 12 records to a second: i = 12 gives 12 * 86400 / 1000000 =
    // 1 second.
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
    // Starts as true so that the later check for false can pass only if the scan really returned.
    bool result = true;
    double endMs = 0;
  };
  // Locks on the scanning thread because mutex ownership belongs to a thread and the scan expects
  // its caller to hold it. The end time is taken before the release, so that step is not measured.
  static DWORD WINAPI Scan(void* p) {
    Run* r = static_cast<Run*>(p);
    if (r->mutex) WaitHostMutex(r->mutex);
    r->result = r->access->FindText("CONTENT", "no such text", r->db, r->mutex, true);
    r->endMs = NowMs();
    if (r->mutex && !r->access->LastScan().bMutexReleased) ReleaseMutex(r->mutex);
    return 0;
  }
  // Milliseconds from the stop to the end of a scan stopped while it is under way: the scan
  // is held after its first chunk until the stop is set.
  static double StopLatency(CTalDB* db, HANDLE mutex) {
    // Manual-reset because both the gate and the scan watch it; an event that reset itself could
    // be used up by the gate and stay unseen by the scan.
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    tstest::Gate gate;
    gate.Install();
    gate.AlsoOpenedBy(stop);
    GetStoreHooks().scanChunk = &tstest::Gate::HoldCurrent;
    RecordAccess access;
    access.SetStopEvent(stop);
    // Done before the thread exists, so the two threads do not move the cursor at the same time.
    db->MoveFirst();
    Run r{&access, db, mutex};
    HANDLE t = CreateThread(nullptr, 0, &Scan, &r, 0, nullptr);
    EXPECT_TRUE(gate.WaitReached()) << "the scan never got under way";
    const double stopMs = NowMs();
    SetEvent(stop);
    // The thread works on r, access and gate, all locals here, so it has to end before they are
    // read or destroyed.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 30000));
    CloseHandle(t);
    ResetStoreHooks();
    CloseHandle(stop);
    EXPECT_FALSE(r.result);
    // Above 1 shows that the scan had moved on; below half the table shows that the stop ended it,
    // not the end of the data.
    EXPECT_GT(access.LastScan().Position, 1);
    EXPECT_LT(access.LastScan().Position, 500000) << "the scan went on after the stop";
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

// Same measurement with a mutex in play: Scan takes it first and releases it unless the stopped
// scan already did.
TEST_F(MillionScanTest, StopEndsTheScanOfAHostTableAtItsNextChunk) {
  HostTable host;
  ASSERT_TRUE(host.Open(s_path, "DATA_REGISTER01"));
  EXPECT_LE(StopLatency(host.pDb, host.hMutex), 500.0) << "milliseconds from the stop to the end of the scan";
}

}  // namespace
