// Text finds across days read the following days ahead on worker threads. They must end
// exactly where a find day by day ends (record, day, what FindAgain continues from), and a
// stop must end them, workers included, as fast as a find on one day.
#include <gtest/gtest.h>

#include <windows.h>

#include "module/Globals.h"
#include "store/DayDbList.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/SqliteFile.h"

using namespace storetest;

namespace {

SYSTEMTIME Day(int d) { return ts::MakeTime(2024, 5, d); }
SYSTEMTIME At(int d, int h, int m, int s) { return ts::MakeTime(2024, 5, d, h, m, s); }

// Days 1..7 but 4; day 5 long. Hits: "apple" twice on day 2 and once on day 6, "pear" on day 7
// (events 9 and 2) and day 1 (event 9), "50%_x" literally on day 3 only.
class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tstest::FreshDir("store_readahead");
    const std::string db = dir + "DataBase\\";
    CreateDirectoryA(db.c_str(), nullptr);
    struct Hit {
      int day, index;
      const char* text;
      int event;
    };
    const Hit hits[] = {{1, 3, "one PEAR", 9},   {2, 10, "apple pie", 9}, {2, 40, "APPLE JUICE", 2},
                        {3, 5, "50%_x off", 9},  {3, 6, "50%x off", 9},   {5, 1500, "500 x", 9},
                        {6, 0, "Apple", 9},      {7, 20, "pear A", 9},    {7, 25, "pear B", 2}};
    for (int d : {1, 2, 3, 5, 6, 7}) {
      const int n = d == 5 ? 3000 : 50;
      std::vector<Line> lines;
      for (int i = 0; i < n; ++i) {
        std::string text = "item " + std::to_string(i);
        int event = 9;
        for (const Hit& h : hits)
          if (h.day == d && h.index == i) text = h.text, event = h.event;
        lines.push_back(storetest::At(Day(d), 8 + i / 3600, i / 60 % 60, i % 60, 0, text.c_str(), event));
      }
      std::string err;
      ASSERT_TRUE(WriteDayFile(db + PosName(Day(d)), {"DATA_REGISTER01"}, lines, &err)) << err;
    }
    g_strDBRoot = dir;
    g_wDBMode = 2;
  }

  struct End {
    bool found;
    int day, position, findPosition;
    std::string content;
    bool operator==(const End& o) const {
      return found == o.found && day == o.day && position == o.position && findPosition == o.findPosition &&
             content == o.content;
    }
  };
  // A find from a time, and the find after it from the record found (as the window repeats).
  std::vector<End> Run(int workers, const SYSTEMTIME& from, bool forward, const Matcher& m) {
    // Nothing known of the files: every probe of the day list connects and leaves its
    // connection waiting for the day's open, whatever the cases before read.
    CTalDB::ForgetTableFacts();
    DayDbList list;
    RecordAccess access;
    access.SetToday(Day(20));
    access.SetCamera(0);
    access.SetReadAheadWorkers(workers);
    BuildRegisterDayList(list, listFrom, listTo, 0, &access);
    access.SetDayList(&list);
    std::vector<End> ends;
    if (!access.PositionSearchAt(from, forward)) return ends;
    for (int round = 0; round < 2; ++round) {
      End e{};
      e.found = access.ScanDays(forward, m, round > 0);
      CTalDB* db = access.Cursor().GetDb();
      e.day = access.Cursor().GetDay().wDay;
      e.position = db ? db->GetAbsolutePosition() : -1;
      e.findPosition = access.LastScan().Position;
      e.content = ContentOf(db);
      // The connections of the days a find read wait idle for the next find: at most one
      // per day of the list (the cursor holds its own).
      EXPECT_LE(CTalDB::GetIdleConnectionCount(), list.Count()) << "connections left idle after a find";
      ends.push_back(e);
      if (!e.found) break;
    }
    return ends;
  }
  static Matcher Text(const char* t, int event = -1) {
    Matcher m;
    m.bText = true;
    m.strText = t;
    m.bEvent = event >= 0;
    m.nEvent = event;
    return m;
  }
  // Compares a find day by day with finds reading ahead, the second of them right after
  // the first (the days' connections and counts known from it).
  void ExpectSameEnds(const SYSTEMTIME& from, bool forward, const Matcher& m, const char* first) {
    const std::vector<End> dayByDay = Run(0, from, forward, m);
    ASSERT_FALSE(dayByDay.empty());
    EXPECT_EQ(first[0] != 0, dayByDay[0].found);
    if (first[0]) {
      EXPECT_EQ(first, dayByDay[0].content);
    }
    for (int again = 0; again < 2; ++again) {
      const std::vector<End> ahead = Run(3, from, forward, m);
      ASSERT_EQ(dayByDay.size(), ahead.size());
      for (size_t i = 0; i < ahead.size(); ++i) {
        SCOPED_TRACE("find " + std::to_string(i + 1) + (again ? ", read ahead again" : ""));
        EXPECT_TRUE(dayByDay[i] == ahead[i]) << "day by day: " << dayByDay[i].day << " " << dayByDay[i].position
                                             << " " << dayByDay[i].content << "; read ahead: " << ahead[i].day << " "
                                             << ahead[i].position << " " << ahead[i].content;
      }
    }
  }
  std::string dir;
  SYSTEMTIME listFrom = Day(1), listTo = Day(7);
};

TEST_F(ReadAheadTest, FindsWhatAFindDayByDayFinds) {
  struct Case {
    SYSTEMTIME from;
    bool forward;
    Matcher m;
    const char* first;  // the record the first find finds ("" when none)
  } cases[] = {
      {At(1, 8, 0, 10), true, Text("apple"), "apple pie"},
      {At(2, 8, 0, 20), true, Text("apple"), "APPLE JUICE"},
      {At(2, 9, 0, 0), true, Text("APPLE"), "Apple"},  // days 3 and 5 have none
      {At(1, 8, 0, 0), true, Text("apple", 2), "APPLE JUICE"},
      {At(1, 8, 0, 0), true, Text("pear", 2), "pear B"},
      {At(1, 8, 0, 10), true, Text("50%_x"), "50%_x off"},  // wildcards typed are literal
      {At(1, 8, 0, 0), true, Text("500 X"), "500 x"},        // the long day, far in
      {At(1, 8, 0, 0), true, Text("no such text"), ""},
      {At(7, 9, 0, 0), false, Text("apple"), "Apple"},
      {At(6, 7, 0, 0), false, Text("apple"), "APPLE JUICE"},
      {At(7, 8, 0, 0), false, Text("pear"), "one PEAR"},
      {At(7, 8, 0, 0), false, Text("apple", 9), "Apple"},
      {At(6, 7, 0, 0), false, Text("apple", 9), "apple pie"},
      {At(7, 9, 0, 0), false, Text("zzz"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ts::TimeKey(c.from) + (c.forward ? " forward " : " backward ") + c.m.strText + " " +
                 std::to_string(c.m.bEvent ? c.m.nEvent : -1));
    ExpectSameEnds(c.from, c.forward, c.m, c.first);
  }
}

// A year of small days, every other day with a file: more days than the record store keeps
// idle connections for, so consecutive finds reuse some and connect again for others.
// "kiwi" on 11 January and on the last day, "plum" on the last day only (events 9, 2).
class ReadAheadYearTest : public ReadAheadTest {
 protected:
  static SYSTEMTIME YearDay(int n) {
    SYSTEMTIME d = ts::MakeTime(2024, 1, 1);
    ts::AddDays(d, n);
    return d;
  }
  void SetUp() override {
    dir = tstest::FreshDir("store_readahead_year");
    const std::string db = dir + "DataBase\\";
    CreateDirectoryA(db.c_str(), nullptr);
    for (int n = 0; n < 366; n += 2) {
      std::vector<Line> lines;
      for (int i = 0; i < 20; ++i) {
        const char* text = "item";
        int event = 9;
        if (n == 10 && i == 5) text = "KIWI one";
        if (n == 364 && i == 15) text = "kiwi two", event = 2;
        if (n == 364 && i == 3) text = "a plum";
        lines.push_back(storetest::At(YearDay(n), 9, i, 0, 0, text, event));
      }
      std::string err;
      ASSERT_TRUE(WriteDayFile(db + PosName(YearDay(n)), {"DATA_REGISTER01"}, lines, &err)) << err;
    }
    g_strDBRoot = dir;
    g_wDBMode = 2;
    listFrom = YearDay(0);
    listTo = YearDay(365);
  }
};

TEST_F(ReadAheadYearTest, FindsWhatAFindDayByDayFinds) {
  struct Case {
    SYSTEMTIME from;
    bool forward;
    Matcher m;
    const char* first;
  } cases[] = {
      {YearDay(0), true, Text("kiwi"), "KIWI one"},
      {YearDay(12), true, Text("kiwi"), "kiwi two"},
      {YearDay(0), true, Text("kiwi", 2), "kiwi two"},
      {YearDay(0), true, Text("plum"), "a plum"},
      {YearDay(0), true, Text("no such text"), ""},
      {YearDay(365), false, Text("kiwi"), "kiwi two"},
      {YearDay(300), false, Text("kiwi"), "KIWI one"},
      {YearDay(365), false, Text("no such text"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ts::TimeKey(c.from) + (c.forward ? " forward " : " backward ") + c.m.strText);
    ExpectSameEnds(c.from, c.forward, c.m, c.first);
  }
}

// Six days of 200,000 records each, none matching, each opened once before (the first open
// of a day counts its table, which a stop waits for).
class ReadAheadStopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = tstest::FreshDir("store_readahead_stop");
    const std::string db = s_dir + "DataBase\\";
    CreateDirectoryA(db.c_str(), nullptr);
    s_ok = true;
    for (int d = 1; d <= 6 && s_ok; ++d) {
      tsgen::SqliteFile f;
      char sql[400];
      snprintf(sql, sizeof sql,
               "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 200000) "
               "INSERT INTO DATA_REGISTER01 SELECT i, datetime('2024-05-%02d', '+' || (i * 86400 / 200000) || "
               "' seconds'), 0, 0, 9, 1, 1, 'ITEM ' || i, '', 0 FROM c",
               d);
      s_ok = f.Create(db + PosName(Day(d))) &&
             f.Exec("CREATE TABLE DATA_REGISTER01 (ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, DST "
                    "SMALLINT, EVENT INTEGER, DEVICE INTEGER, CAMERA INTEGER, CONTENT TEXT, NOTE TEXT, COLORKEY01_32 "
                    "INTEGER)") &&
             f.Exec(sql);
      s_err = f.Error();
      f.Close();
      CTalDB* t = s_ok ? OpenTable(db + PosName(Day(d)), "DATA_REGISTER01", true) : nullptr;
      if (s_ok && !t) s_err = "day " + std::to_string(d) + " does not open";
      s_ok = s_ok && t;
      delete t;
    }
  }
  void SetUp() override { ASSERT_TRUE(s_ok) << s_err; }

  struct Run {
    RecordAccess* access;
    bool result = true;
    double endMs = 0;
  };
  static DWORD WINAPI Find(void* p) {
    Run* r = static_cast<Run*>(p);
    Matcher m;
    m.bText = true;
    m.strText = "no such text";
    r->result = r->access->PositionAtListEnd(true) && r->access->ScanDays(true, m, false);
    r->endMs = NowMs();
    return 0;
  }
  static std::string s_dir, s_err;
  static bool s_ok;
};
std::string ReadAheadStopTest::s_dir, ReadAheadStopTest::s_err;
bool ReadAheadStopTest::s_ok = false;

// The find is stopped while a worker reads a day ahead (held there until the stop): the
// find and every worker end at their next chunk, a millisecond or two; the bound is far above.
TEST_F(ReadAheadStopTest, StopEndsTheFindAndItsWorkersAtTheirNextChunk) {
  g_strDBRoot = s_dir;
  g_wDBMode = 2;
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  tstest::Gate gate;
  gate.Install();
  gate.AlsoOpenedBy(stop);
  GetStoreHooks().readAheadChunk = &tstest::Gate::HoldCurrent;
  DayDbList list;
  RecordAccess access;
  access.SetToday(Day(20));
  access.SetCamera(0);
  access.SetStopEvent(stop);
  access.SetReadAheadWorkers(3);
  BuildRegisterDayList(list, Day(1), Day(6), 0, &access);
  EXPECT_EQ(6, list.Count());
  access.SetDayList(&list);
  Run r{&access};
  HANDLE th = CreateThread(nullptr, 0, &Find, &r, 0, nullptr);
  EXPECT_TRUE(gate.WaitReached()) << "no day was read ahead";
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(th, 0)) << "the find ended while a day was read ahead";
  const double stopMs = NowMs();
  SetEvent(stop);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(th, 30000));
  CloseHandle(th);
  ResetStoreHooks();
  EXPECT_FALSE(r.result);
  EXPECT_LT(access.Cursor().GetDayIndex(), 5) << "the find went on to the last day after the stop";
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount()) << "no connection of the workers left open";
  EXPECT_LE(r.endMs - stopMs, 500.0) << "milliseconds from the stop to the end of the find";
  access.ResetCursor();
  CloseHandle(stop);
}

// A worker whose open cannot be interrupted (held there) does not hold up a stop: the find
// ends while it is held, and once its open returns the worker disconnects the day instead of
// leaving a connection of the stopped find idle.
TEST_F(ReadAheadStopTest, StopDoesNotWaitForAWorkerInAnOpen) {
  g_strDBRoot = s_dir;
  g_wDBMode = 2;
  HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  static HANDLE s_left;
  s_left = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  tstest::Gate gate;
  gate.Install();
  GetStoreHooks().readAheadOpen = &tstest::Gate::HoldCurrent;
  GetStoreHooks().readAheadLeft = [] { SetEvent(s_left); };
  DayDbList list;
  RecordAccess access;
  access.SetToday(Day(20));
  access.SetCamera(0);
  access.SetStopEvent(stop);
  access.SetReadAheadWorkers(1);
  BuildRegisterDayList(list, Day(1), Day(6), 0, &access);
  access.SetDayList(&list);
  Run r{&access};
  HANDLE th = CreateThread(nullptr, 0, &Find, &r, 0, nullptr);
  EXPECT_TRUE(gate.WaitReached()) << "no worker came to its open";
  SetEvent(stop);
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(th, 30000)) << "the find waited for the open";
  EXPECT_FALSE(r.result);
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount());
  gate.Open();
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(s_left, 30000)) << "the worker did not close its day";
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount()) << "the worker left its connection idle";
  WaitForSingleObject(th, 30000);
  CloseHandle(th);
  ResetStoreHooks();
  access.ResetCursor();
  CloseHandle(s_left);
  CloseHandle(stop);
}

}  // namespace
