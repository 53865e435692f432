// Searches across the days of a day list: where a search starts, what it matches, and
// how it passes from day to day (and on to the host's table of today in live mode).
#include <gtest/gtest.h>

#include <windows.h>

#include "module/Globals.h"
#include "store/DayDbList.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TestSupport.h"

using namespace storetest;

namespace {

SYSTEMTIME Day(int d) { return ts::MakeTime(2024, 5, d); }
SYSTEMTIME At(int d, int h, int m, int s, int ms = 0) { return ts::MakeTime(2024, 5, d, h, m, s, ms); }

// Days 1 and 3 have files, day 2 none; today (5) is the host's table in live mode.
class SearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tstest::FreshDir("store_search_" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    const std::string db = dir + "DataBase\\";
    CreateDirectoryA(db.c_str(), nullptr);
    std::string err;
    ASSERT_TRUE(WriteDayFile(db + PosName(Day(1)), {"DATA_REGISTER01"},
                             {storetest::At(Day(1), 10, 0, 0, 100, "START A1", 0),
                              storetest::At(Day(1), 10, 0, 5, 0, "item apple", 9),
                              storetest::At(Day(1), 10, 0, 10, 0, "STOP A1", 1),
                              storetest::At(Day(1), 11, 0, 0, 0, "START A2", 0),
                              storetest::At(Day(1), 11, 0, 3, 250, "xABCy", 9),
                              storetest::At(Day(1), 11, 0, 5, 0, "VOID A2", 2)},
                             &err))
        << err;
    ASSERT_TRUE(WriteDayFile(db + PosName(Day(3)), {"DATA_REGISTER01"},
                             {storetest::At(Day(3), 9, 0, 0, 0, "START C1", 0),
                              storetest::At(Day(3), 9, 0, 2, 0, "50% off_item abc", 9),
                              storetest::At(Day(3), 9, 0, 4, 0, "STOP C1", 1),
                              storetest::At(Day(3), 9, 30, 0, 0, "VOID C1", 2),
                              storetest::At(Day(3), 9, 40, 0, 0, "late line", 9)},
                             &err))
        << err;
    g_strDBRoot = dir;
    g_wDBMode = 2;
    access.SetToday(Day(5));
    access.SetCamera(0);
    BuildRegisterDayList(list, Day(1), Day(4), 0, &access);
    ASSERT_EQ(2, list.Count());
    access.SetDayList(&list);
  }
  // CONTENT of the cursor's record ("" off a record).
  std::string Current() { return ContentOf(access.Cursor().GetDb()); }
  static Matcher Text(const char* t) {
    Matcher m;
    m.bText = true;
    m.strText = t;
    return m;
  }
  static Matcher Event(int e) {
    Matcher m;
    m.bEvent = true;
    m.nEvent = e;
    return m;
  }
  static Matcher Both(const char* t, int e) {
    Matcher m = Text(t);
    m.bEvent = true;
    m.nEvent = e;
    return m;
  }
  std::string dir;
  DayDbList list;
  RecordAccess access;
};

TEST_F(SearchTest, PositionSearchAtFindsTheFirstOrLastRecordAcrossDays) {
  struct Case {
    SYSTEMTIME t;
    bool forward;
    const char* at;  // null: no table left
  } cases[] = {
      {At(1, 9, 0, 0), true, "START A1"},
      {At(1, 10, 0, 0, 100), true, "START A1"},  // milliseconds count, equal included
      {At(1, 10, 0, 0, 101), true, "item apple"},
      {At(1, 12, 0, 0), true, "START C1"},  // nothing later on day 1: day 3 from its start
      {At(2, 12, 0, 0), true, "START C1"},  // a day without a file: the next listed day
      {At(3, 10, 0, 0), true, nullptr},
      {At(3, 10, 0, 0), false, "late line"},
      {At(1, 11, 0, 3, 250), false, "xABCy"},
      {At(1, 11, 0, 3, 249), false, "START A2"},
      {At(3, 8, 0, 0), false, "VOID A2"},  // nothing earlier on day 3: day 1 from its end
      {At(1, 9, 0, 0), false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ts::TimeKey(c.t) + (c.forward ? " forward" : " backward"));
    access.ResetCursor();
    bool ok = access.PositionSearchAt(c.t, c.forward);
    EXPECT_EQ(c.at != nullptr, ok);
    if (c.at && ok) {
      EXPECT_EQ(c.at, Current());
    }
  }
}

TEST_F(SearchTest, ScanDaysMatchesTextEventOrBothAcrossDays) {
  struct Case {
    SYSTEMTIME from;
    bool forward;
    Matcher m;
    bool skipStart;
    const char* found;  // null: not found
  } cases[] = {
      {At(1, 9, 0, 0), true, Text("abc"), false, "xABCy"},
      {At(1, 11, 30, 0), true, Text("abc"), false, "50% off_item abc"},
      {At(3, 12, 0, 0), false, Text("ABC"), false, "50% off_item abc"},
      {At(3, 9, 0, 1), false, Text("abc"), false, "xABCy"},
      {At(1, 9, 0, 0), true, Text("50% off_"), false, "50% off_item abc"},
      {At(1, 9, 0, 0), true, Text("0%_o"), false, nullptr},  // no wildcards
      {At(1, 9, 0, 0), true, Text("zzz"), false, nullptr},
      {At(1, 9, 0, 0), true, Both("STOP", 0), false, nullptr},
      {At(1, 9, 0, 0), true, Both("C1", 2), false, "VOID C1"},
      {At(3, 12, 0, 0), false, Event(1), false, "STOP C1"},
      {At(1, 11, 0, 5), false, Event(2), false, "VOID A2"},  // the start record counts
      {At(1, 11, 0, 5), false, Event(2), true, nullptr},     // unless it is passed over
      {At(1, 10, 0, 0, 100), true, Event(0), true, "START A2"},
      {At(1, 10, 0, 5), true, Event(0), true, "START A2"},  // no hit on the start: nothing passed over
      {At(1, 10, 0, 5), true, Matcher(), false, "item apple"},  // any record: the start itself
      {At(1, 10, 0, 5), true, Matcher(), true, "STOP A1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ts::TimeKey(c.from) + (c.forward ? " forward " : " backward ") + c.m.strText + " " +
                 std::to_string(c.m.bEvent ? c.m.nEvent : -1) + (c.skipStart ? " skip" : ""));
    access.ResetCursor();
    ASSERT_TRUE(access.PositionSearchAt(c.from, c.forward));
    bool ok = access.ScanDays(c.forward, c.m, c.skipStart);
    EXPECT_EQ(c.found != nullptr, ok);
    if (c.found && ok) {
      EXPECT_EQ(c.found, Current());
    }
  }
}

TEST_F(SearchTest, RepeatedSearchesStartFromTheMarkOfTheRecordFound) {
  // As Find next does: start at the mark (the record shown last) and pass over it.
  const SYSTEMTIME now = At(1, 9, 0, 0);
  const char* forward[] = {"START A1", "item apple", "STOP A1", "START A2", "xABCy", "VOID A2", "START C1"};
  for (const char* e : forward) {
    bool fromMark = false;
    ASSERT_TRUE(access.PositionAtMarkOrTime(now, true, &fromMark));
    ASSERT_TRUE(access.ScanDays(true, Text("a"), fromMark)) << e;
    EXPECT_EQ(e, Current());
    ASSERT_TRUE(access.MarkCurrent());
  }
  bool fromMark = false;
  ASSERT_TRUE(access.PositionAtMarkOrTime(now, false, &fromMark));
  EXPECT_TRUE(fromMark);
  ASSERT_TRUE(access.ScanDays(false, Text("a"), fromMark));
  EXPECT_EQ("VOID A2", Current());

  // A mark of another table is dropped: the search starts at the time given.
  access.MarkCurrent();
  ASSERT_TRUE(access.OpenDayExact(Day(3), 0));
  ASSERT_TRUE(access.PositionAtMarkOrTime(At(3, 9, 0, 3), true, &fromMark));
  EXPECT_FALSE(fromMark);
  EXPECT_FALSE(access.Mark().IsSet());
  EXPECT_EQ("STOP C1", Current());

  // The ends of the list.
  ASSERT_TRUE(access.PositionAtListEnd(true));
  EXPECT_EQ("START A1", Current());
  ASSERT_TRUE(access.PositionAtListEnd(false));
  EXPECT_EQ("late line", Current());
}

TEST_F(SearchTest, LiveSearchPassesFromTheLastListedDayToTheHostTable) {
  g_wDBMode = DBMODE_LIVE;
  std::string err;
  HostTable host;
  ASSERT_TRUE(WriteDayFile(dir + "host.mdb", {"DATA_REGISTER01"},
                           {storetest::At(Day(5), 8, 0, 0, 0, "START T1", 0),
                            storetest::At(Day(5), 8, 0, 1, 0, "today abc", 9)},
                           &err))
      << err;
  ASSERT_TRUE(host.Open(dir + "host.mdb", "DATA_REGISTER01"));
  g_PosDBArray = {&host.pair};
  ASSERT_TRUE(access.PositionSearchAt(At(3, 9, 35, 0), true));
  ASSERT_TRUE(access.ScanDays(true, Text("abc"), false));
  EXPECT_EQ("today abc", Current());
  EXPECT_EQ(host.pDb, access.Cursor().GetDb());
  EXPECT_EQ(host.hMutex, access.Cursor().GetMutex());
  // Back from today into the listed days.
  ASSERT_TRUE(access.ScanDays(false, Event(2), true));
  EXPECT_EQ("VOID C1", Current());
  EXPECT_EQ(list.Days[1].pDb, access.Cursor().GetDb());
  // The search left the host mutex free.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(host.hMutex, 0));
  ReleaseMutex(host.hMutex);
}

TEST_F(SearchTest, StopEventEndsASearchBeforeItMoves) {
  HANDLE stop = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  access.SetStopEvent(stop);
  EXPECT_FALSE(access.PositionSearchAt(At(1, 12, 0, 0), true)) << "stopped before passing to day 3";
  ResetEvent(stop);
  ASSERT_TRUE(access.PositionSearchAt(At(1, 9, 0, 0), true));
  SetEvent(stop);
  EXPECT_FALSE(access.ScanDays(true, Text("abc"), false));
  access.SetStopEvent(nullptr);
  CloseHandle(stop);
}

TEST_F(SearchTest, FoundRecordFieldsAndIntegerReads) {
  ASSERT_TRUE(access.PositionSearchAt(At(1, 11, 0, 3, 250), true));
  SYSTEMTIME t{};
  int dst = -1;
  ASSERT_TRUE(ReadFoundRecord(access.Cursor().GetDb(), &t, &dst));
  EXPECT_EQ(ts::TimeKey(At(1, 11, 0, 3, 250)), ts::TimeKey(t));
  EXPECT_EQ(0, dst);
  struct Case {
    const char* field;
    bool ok;
    int value;
  } cases[] = {{"EVENT", true, 9}, {"TIME_MS", true, 250}, {"NOTE", false, 0},  // empty text
               {"CONTENT", false, 0},                                          // not a number
               {"NOSUCHFIELD", false, 0}};
  for (const Case& c : cases) {
    int v = -7;
    EXPECT_EQ(c.ok, ReadIntField(access.Cursor().GetDb(), c.field, &v)) << c.field;
    EXPECT_EQ(c.ok ? c.value : -7, v) << c.field;
  }
  EXPECT_FALSE(ReadFoundRecord(nullptr, &t, &dst));
}

}  // namespace
