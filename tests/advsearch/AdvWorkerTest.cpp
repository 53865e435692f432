// The search worker without the window: several day files at once give exactly the chunks
// and rows of a search of one day after another (and of the sqlite3 tool), and a stop ends
// every running query and keeps the rows before them. The publication order as a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "advsearch/AdvDayOrder.h"
#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "core/TimeOps.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/advsearch/AdvFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

namespace {

using ts::MakeTime;

TEST(AdvDayOrderTest, ResultsComeOutInDayOrderWhateverOrderTheDaysEndIn) {
  // Each step: a day adds a result ("a") or finishes ("f"); then what may be published.
  struct Step {
    int day;
    char what;
    const char* ready;  // results published after the step, "" when none
    int firstOpen;
  } steps[] = {
      {1, 'a', "", 0},      {2, 'a', "", 0},   {0, 'a', "0", 0},  {1, 'a', "", 0},  {1, 'f', "", 0},
      {0, 'a', "0", 0},     {0, 'f', "112", 2}, {3, 'f', "", 2},   {2, 'a', "2", 2}, {2, 'f', "", 4},
      {4, 'f', "", 5},
  };
  AdvDayOrder<int> order(5);
  std::string all;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(s.day) + s.what);
    if (s.what == 'a') order.Add(s.day, s.day);
    else order.Finish(s.day);
    std::string got;
    for (int d : order.TakeReady()) got += std::to_string(d);
    EXPECT_EQ(s.ready, got);
    EXPECT_EQ(s.firstOpen, order.FirstOpenDay());
    all += got;
  }
  EXPECT_EQ("001122", all);
  EXPECT_EQ(0u, order.Held());
  // Days start only a bounded number of days ahead of the first open one.
  AdvDayOrder<int> bound(10);
  bound.Finish(0);
  bound.TakeReady();
  EXPECT_TRUE(bound.MayStart(4, 4));
  EXPECT_FALSE(bound.MayStart(5, 4));
  // A stop takes what is held back, in order.
  bound.Add(3, 30);
  bound.Add(2, 20);
  bound.Add(3, 31);
  EXPECT_EQ(std::vector<int>({20, 30, 31}), bound.TakeAll());
  EXPECT_EQ(0u, bound.Held());
  // Lanes: the processors, one to four.
  EXPECT_EQ(1, AdvSearchLanes(0));
  EXPECT_EQ(2, AdvSearchLanes(2));
  EXPECT_EQ(4, AdvSearchLanes(15));
}

AdvSearchParams g_request;  // what the tests' searches ask

// Progress of a worker run on its own thread; the test asks for the stop.
class TestProgress : public IAdvSearchProgress {
 public:
  bool StopRequested() override { return InterlockedCompareExchange(&m_lStop, 0, 0) != 0; }
  void StopHandled() override {
    InterlockedIncrement(&m_lHandled);
    InterlockedExchange(&m_lStop, 0);
  }
  void RowsAdded(int n) override { InterlockedExchange(&m_lRows, n); }
  void RequestStop() { InterlockedExchange(&m_lStop, 1); }
  LONG Rows() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&m_lRows), 0, 0); }
  LONG Handled() const { return m_lHandled; }

 private:
  volatile LONG m_lStop = 0, m_lHandled = 0, m_lRows = 0;
};

struct WorkerRun {
  std::string root;
  int nLanes = 1;
  TestProgress progress;
  bool cancelled = false;
  static DWORD WINAPI Proc(void* p) {
    WorkerRun* r = static_cast<WorkerRun*>(p);
    r->cancelled = RunAdvSearchWorker(g_request, r->root, 2, r->progress, r->nLanes);
    return 0;
  }
};

// The store after a search: per chunk its rows and query, every row as "time|id" read by
// reopening the chunk as the list does.
struct StoreShape {
  std::vector<std::string> chunks;  // "first-last query"
  std::vector<std::string> rows;
};

StoreShape ReadStore() {
  StoreShape s;
  CsLock lock(g_mtxResultStore);
  for (AdvResultChunk* c : g_AdvResultStore.Chunks()) {
    s.chunks.push_back(std::to_string(c->nFirstRow) + "-" + std::to_string(c->nLastRow) + " " + c->strQuery);
    EXPECT_TRUE(c->pConnectionOwner != nullptr) << c->strQuery;
    CTalDB_V81* db = c->pRecordset;
    if (!c->bOpen) c->bOpen = db->Open(c->pConnectionOwner, c->strQuery.c_str(), 17, 1) != 0;
    EXPECT_TRUE(c->bOpen);
    EXPECT_EQ(c->nRowCount, db->GetRecordCount()) << c->strQuery;
    db->MoveFirst();
    for (int i = 0; i < c->nRowCount && !db->IsEof(); ++i, db->MoveNext()) {
      SYSTEMTIME t{};
      int id = 0;
      ReadRecordTime(db, &t, false);
      ReadIntField(db, "ID", &id);
      s.rows.push_back(advtest::SqlTime(t) + "|" + std::to_string(id));
    }
    db->Close();
    c->bOpen = false;
  }
  return s;
}

void SetRequest(const SYSTEMTIME& from, const SYSTEMTIME& to, const std::vector<int>& regs, const char* text,
                int event) {
  g_request.PeriodStart = from;
  g_request.PeriodEnd = to;
  g_request.PeriodEnd.wMilliseconds = 999;
  g_request.strTextClause = text ? BuildTextClause(text) : std::string();
  g_request.strEventClause = event >= 0 ? BuildEventClause(event) : std::string();
  g_request.RegisterMask.assign(1, 0);
  for (int r : regs) g_request.RegisterMask[0] |= 1u << (r - 1);
}

class AdvWorkerTest : public ::testing::Test {
 protected:
  void SetUp() override { m_dir = tstest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name()); }
  std::string Day(int d) const { return AdvDayFilePath(m_dir, MakeTime(2024, 6, d), 2); }
  std::string m_dir;
};

TEST_F(AdvWorkerTest, SeveralDaysAtOnceGiveTheChunksAndRowsOfOneDayAfterAnother) {
  // A week of generated days; the first is much larger (it ends last), one day is missing,
  // one is not a database and one has no name tables.
  tsgen::GenOptions o;
  o.root = m_dir;
  o.from = MakeTime(2024, 6, 2);
  o.to = MakeTime(2024, 6, 8);
  o.nCameras = 4;
  o.nLinesPerDay = 300;
  o.seed = 3;
  std::string err;
  ASSERT_TRUE(tsgen::GenPosData(o, &err)) << err;
  std::vector<advtest::Line> big;
  for (int i = 0; i < 24000; ++i)
    big.push_back({1 + i % 4, i % 24, (i / 24) % 60, i % 60, 0, i % 3, (i % 7 ? "ITEM " : "VOID ") + std::to_string(i)});
  ASSERT_TRUE(advtest::WriteDay(Day(1), MakeTime(2024, 6, 1), big, &err)) << err;
  ASSERT_TRUE(DeleteFileA(Day(4).c_str()));
  ASSERT_TRUE(tstest::WriteTextFile(Day(5), std::string(2048, 'x')));
  ASSERT_TRUE(advtest::WriteDay(Day(6), MakeTime(2024, 6, 6), {{2, 12, 0, 0, 0, 2, "VOID 6"}, {3, 12, 0, 0, 0, 1, "STOP"}},
                                &err, false))
      << err;

  struct Case {
    const char* text;
    int event;
    std::vector<int> regs;
    const char* where;  // the same condition for the sqlite3 tool
  } cases[] = {
      {"VOID", -1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, " AND CONTENT LIKE '%VOID%'"},
      {nullptr, 2, {1, 3}, " AND EVENT=2"},
  };
  const SYSTEMTIME from = MakeTime(2024, 6, 1, 6, 30, 0), to = MakeTime(2024, 6, 8, 20, 15, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    SetRequest(from, to, c.regs, c.text, c.event);
    std::vector<StoreShape> shapes;
    for (int lanes : {1, 4, 3}) {
      TestProgress progress;
      EXPECT_FALSE(RunAdvSearchWorker(g_request, m_dir, 2, progress, lanes));
      shapes.push_back(ReadStore());
      CsLock lock(g_mtxResultStore);
      EXPECT_EQ(g_AdvResultStore.NextRow(), progress.Rows());
      g_AdvResultStore.Clear();
    }
    EXPECT_EQ(shapes[0].chunks, shapes[1].chunks);
    EXPECT_EQ(shapes[0].rows, shapes[1].rows);
    EXPECT_EQ(shapes[0].chunks, shapes[2].chunks);
    EXPECT_EQ(shapes[0].rows, shapes[2].rows);
    // The tool, per day in day order: one query over the period, ordered by time and ID.
    const std::vector<std::string> expected = advtest::SqliteRows(m_dir, from, to, c.regs, c.where);
    EXPECT_GT(expected.size(), 1000u);
    EXPECT_EQ(expected, shapes[1].rows);
  }
}

TEST_F(AdvWorkerTest, StopEndsEveryRunningQueryAndKeepsTheRowsBeforeThem) {
  // Four day files at once: day 1 finds its lines, then it and days 2, 4 and 5 meet their slow
  // hours; day 3 ends while day 2 still runs.
  std::string err;
  ASSERT_TRUE(advtest::WriteSlowDays(m_dir, &err)) << err;
  SetRequest(MakeTime(2024, 6, 1), MakeTime(2024, 6, 5, 23, 59, 59), {1, 2, 3, 4}, advtest::SlowText().c_str(), -1);
  advtest::SlowHourGate slow;
  WorkerRun run;
  run.root = m_dir;
  run.nLanes = 4;
  HANDLE h = CreateThread(nullptr, 0, &WorkerRun::Proc, &run, 0, nullptr);
  ASSERT_TRUE(h);
  // Days 1, 2, 4 and 5 reach their slow hours; the stop meets them running.
  EXPECT_TRUE(slow.WaitHeld(4));
  for (int i = 0; i < 6000 && run.progress.Rows() < 3; ++i) Sleep(5);
  EXPECT_EQ(3, run.progress.Rows());
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(h, 0)) << "the search ended before the stop";
  const DWORD stop = GetTickCount();
  run.progress.RequestStop();
  const DWORD wait = WaitForSingleObject(h, 20000);
  const DWORD took = GetTickCount() - stop;
  CloseHandle(h);
  ASSERT_EQ(WAIT_OBJECT_0, wait);
  EXPECT_LT(took, 1500u);
  EXPECT_TRUE(run.cancelled);
  EXPECT_EQ(1, run.progress.Handled());
  // Nothing reads the day files any more: a writer gets them without waiting for a reader
  // (a slow query runs for seconds).
  for (int d : {1, 2, 4, 5}) {
    tsgen::SqliteFile f;
    ASSERT_TRUE(f.Create(Day(d), false));
    const DWORD t0 = GetTickCount();
    EXPECT_TRUE(f.Exec("BEGIN EXCLUSIVE")) << d << ": " << f.Error();
    EXPECT_LT(GetTickCount() - t0, 500u) << "day " << d << " was still read";
    f.Exec("ROLLBACK");
  }
  // Kept: day 1's rows before its slow hour; day 3's rows would leave a gap and are dropped.
  const StoreShape s = ReadStore();
  const std::vector<std::string> expected{"2024-06-01 01:00:00|1", "2024-06-01 01:05:00|2", "2024-06-01 02:00:00|3"};
  EXPECT_EQ(expected, s.rows);
  EXPECT_EQ(2u, s.chunks.size());
}

HANDLE g_hWorkerWaits = nullptr;

// A worker that waits for the store to publish when the stop comes (a copy of the list's
// loader holds the store) asks for it, so that the copy gives way at its next row; a worker
// that is not stopped waits without asking.
TEST_F(AdvWorkerTest, AStoppedWorkerWaitingForTheStoreAsksItsHolderToGiveWay) {
  std::string err;
  ASSERT_TRUE(advtest::WriteDay(Day(1), MakeTime(2024, 6, 1), {{1, 9, 0, 0, 0, 0, "ONE"}}, &err)) << err;
  SetRequest(MakeTime(2024, 6, 1), MakeTime(2024, 6, 1, 23, 59, 59), {1}, nullptr, -1);
  g_hWorkerWaits = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  GetAdvWorkerHooks().waitingForStore = [] { SetEvent(g_hWorkerWaits); };
  WorkerRun run;
  run.root = m_dir;
  HANDLE h = nullptr;
  {
    CsLock held(g_mtxResultStore);  // as a copy of the list's loader holds it
    h = CreateThread(nullptr, 0, &WorkerRun::Proc, &run, 0, nullptr);
    ASSERT_TRUE(h);
    // The day's connection owner goes to the store first.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_hWorkerWaits, 30000)) << "the worker did not wait for the store";
    EXPECT_FALSE(ResultStoreWanted::Any()) << "a running search cut the list's copies short";
    run.progress.RequestStop();
    bool asked = false;
    for (DWORD start = GetTickCount(); !(asked = ResultStoreWanted::Any()) && GetTickCount() - start < 30000;) Sleep(1);
    EXPECT_TRUE(asked) << "the stopped worker waited for the holder's own end";
  }
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(h, 30000));
  CloseHandle(h);
  EXPECT_TRUE(run.cancelled);
  EXPECT_FALSE(ResultStoreWanted::Any());
  ResetAdvWorkerHooks();
  CloseHandle(g_hWorkerWaits);
}

}  // namespace
