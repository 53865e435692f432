// Selecting and stepping days over day lists and the host's tables of today; marks;
// record set selection.
#include <gtest/gtest.h>

#include "module/Globals.h"
#include "store/DayDbList.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TestSupport.h"
#include "recordings/RecordingIndex.h"

using namespace storetest;

namespace {

// Day offsets count from this date, so Day(5), the tests' today, is 15 March 2024 and the offsets
// used here up to Day(10) stay within one month.
const SYSTEMTIME kBase = ts::MakeTime(2024, 3, 10);

SYSTEMTIME Day(int n) {
  SYSTEMTIME d = kBase;
  ts::AddDays(d, n);
  return d;
}

class DayNavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tstest::FreshDir("store_nav_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    db = dir + "DataBase\\";
    CreateDirectoryA(db.c_str(), nullptr);
    g_strDBRoot = dir;
    g_wDBMode = DBMODE_LIVE;
    access.SetToday(Day(5));
    access.SetCamera(0);
  }
  // The three records take positions 1 to 3 in time order, which the mark tests count on. A failed
  // ASSERT here leaves only this helper; the test itself runs on.
  void PosFile(int n) {
    std::string err;
    ASSERT_TRUE(WriteDayFile(db + PosName(Day(n)), {"DATA_REGISTER01"},
                             {At(Day(n), 8, 0, 0, 0, "a"), At(Day(n), 9, 0, 0, 0, "b"), At(Day(n), 10, 0, 0, 0, "c")},
                             &err))
        << err;
  }
  void SysFile(int n) {
    std::string err;
    ASSERT_TRUE(WriteDayFile(db + SysName(Day(n)), {"DATA_MONITOR"}, {At(Day(n), 8, 0, 0)}, &err)) << err;
  }
  // Host tables of today for camera 0 (lines given) and for the monitor table.
  void HostTables(const std::vector<Line>& lines) {
    // Both host files lie in the root folder beside DataBase\, not among the day files, so today
    // is reachable only through the globals set below.
    std::string err;
    ASSERT_TRUE(WriteDayFile(dir + "host_pos.mdb", {"DATA_REGISTER01"}, lines, &err)) << err;
    ASSERT_TRUE(WriteDayFile(dir + "host_sys.mdb", {"DATA_MONITOR"}, {At(Day(5), 7, 0, 0)}, &err)) << err;
    ASSERT_TRUE(hostPos.Open(dir + "host_pos.mdb", "DATA_REGISTER01"));
    ASSERT_TRUE(hostSys.Open(dir + "host_sys.mdb", "DATA_MONITOR"));
    // The array's only entry is camera 0, and it holds the address of the fixture's own pair. A
    // test that wants today's tables therefore has to call HostTables itself.
    g_PosDBArray = {&hostPos.pair};
    g_MonitorDB = hostSys.pair;
  }
  // Days 1, 2 and 4 before today (5) with files; the host's tables for today.
  void LiveSetup() {
    // Day 3 is left out on purpose as the gap. List index and day differ: register entries 0, 1, 2
    // are days 1, 2, 4, and monitor entries 0, 1 are days 2, 4.
    for (int n : {1, 2, 4}) PosFile(n);
    for (int n : {2, 4}) SysFile(n);
    HostTables({At(Day(5), 6, 0, 0)});
    BuildRegisterDayList(list, Day(0), Day(5), 0, &access);
    BuildMonitorDayList(monitor, Day(0), Day(5), &access);
    ASSERT_EQ(3, list.Count());
    ASSERT_EQ(2, monitor.Count());
    access.SetDayList(&list);
  }
  // Being on a listed day means the cursor owns the entry's table, may reopen it and needs no
  // mutex. The list passed must be the one access currently uses, since the table is compared by
  // pointer.
  void ExpectOnEntry(int k, const DayDbList& l) {
    const RecordCursor& c = access.Cursor();
    EXPECT_EQ(k, c.GetDayIndex());
    EXPECT_EQ(l.Days[k].pDb, c.GetDb());
    EXPECT_TRUE(c.OwnsDb());
    EXPECT_TRUE(c.IsReopenable());
    EXPECT_EQ(nullptr, c.GetMutex());
    EXPECT_TRUE(c.GetDb()->IsOpen());
  }
  // The opposite contract to ExpectOnEntry: the host's table is borrowed, guarded by the host's
  // mutex and not reopened by the cursor. Index -1 stands for this state, and -2 for no day at
  // all.
  void ExpectOnHost(const HostTable& h) {
    const RecordCursor& c = access.Cursor();
    EXPECT_EQ(-1, c.GetDayIndex());
    EXPECT_EQ(h.pDb, c.GetDb());
    EXPECT_EQ(h.hMutex, c.GetMutex());
    EXPECT_FALSE(c.OwnsDb());
    EXPECT_FALSE(c.IsReopenable());
    EXPECT_EQ(0, ts::CompareDate(Day(5), c.GetDay()));
  }
  std::string dir, db;
  HostTable hostPos, hostSys;
  DayDbList list, monitor;
  // Declared last so that it is destroyed first, while the lists and host tables its cursor may
  // point at still exist.
  RecordAccess access;
};

TEST_F(DayNavigationTest, LiveForwardReachesTodayAndBackAgain) {
  LiveSetup();
  ASSERT_TRUE(access.OpenDayExact(Day(4), 0));
  ExpectOnEntry(2, list);
  // Kept so the entry's table can still be checked once the cursor has moved on to the host's.
  CTalDB* day4 = access.Cursor().GetDb();
  ASSERT_TRUE(access.MoveToNextDay());
  ExpectOnHost(hostPos);
  EXPECT_FALSE(day4->IsOpen()) << "the listed day's table is closed";
  EXPECT_FALSE(access.MoveToNextDay()) << "nothing after today";
  ExpectOnHost(hostPos);
  // Walks back over entries 2, 1, 0, that is days 4, 2, 1; the first step leaves the host table
  // and re-enters the list at its end.
  for (int k = 2; k >= 0; --k) {
    ASSERT_TRUE(access.MoveToPreviousDay()) << k;
    ExpectOnEntry(k, list);
  }
  EXPECT_FALSE(access.MoveToPreviousDay());
  ExpectOnEntry(0, list);
}

TEST_F(DayNavigationTest, LiveMonitorTableUsesHostMonitorStore) {
  LiveSetup();
  // Mode and list are changed together: the mode picks which host table stands for today, the list
  // which files stand for the days before.
  access.SetSourceMode(1);
  access.SetDayList(&monitor);
  ASSERT_TRUE(access.OpenDayExact(Day(2), 0));
  ExpectOnEntry(0, monitor);
  ASSERT_TRUE(access.MoveToNextDay());
  ExpectOnEntry(1, monitor);
  ASSERT_TRUE(access.MoveToNextDay());
  ExpectOnHost(hostSys);
}

TEST_F(DayNavigationTest, LiveDaySelection) {
  LiveSetup();
  // The day is ignored by ops 3 and 4, and the camera is used by op 0 alone. A dayIndex of -2 is
  // expected where nothing could be selected.
  struct Case {
    const char* what;
    int op;  // 0 exact, 1 at-or-after, 2 at-or-before, 3 first, 4 last
    int day;
    int camera;
    bool ok;
    int dayIndex;  // -1 host table
  } cases[] = {
      {"exact today", 0, 5, 0, true, -1},
      {"exact today, no camera", 0, 5, -1, false, -2},
      {"exact listed", 0, 2, 0, true, 1},
      {"exact unlisted", 0, 3, 0, false, -2},
      {"exact before the list", 0, 0, 0, false, -2},
      {"at or after a gap", 1, 3, 0, true, 2},
      {"at or after the first", 1, 0, 0, true, 0},
      {"at or after today", 1, 5, 0, true, -1},
      {"at or before a gap", 2, 3, 0, true, 1},
      {"at or before today", 2, 5, 0, true, -1},
      {"at or before the list", 2, 0, 0, false, -2},
      {"first", 3, 0, 0, true, 0},
      {"last: today follows the list", 4, 0, 0, true, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset, a case that must fail could still show the day opened by the case before
    // it instead of -2.
    access.ResetCursor();
    bool ok = false;
    switch (c.op) {
      case 0: ok = access.OpenDayExact(Day(c.day), c.camera); break;
      case 1: ok = access.OpenDayAtOrAfter(Day(c.day)); break;
      case 2: ok = access.OpenDayAtOrBefore(Day(c.day)); break;
      case 3: ok = access.OpenFirstDay(); break;
      case 4: ok = access.OpenLastDay(); break;
    }
    EXPECT_EQ(c.ok, ok);
    EXPECT_EQ(c.dayIndex, access.Cursor().GetDayIndex());
    if (c.dayIndex >= 0) ExpectOnEntry(c.dayIndex, list);
    if (c.dayIndex == -1) ExpectOnHost(hostPos);
    // The cursor reports the day asked for, not the day it landed on: a request at or after day 3
    // opens entry 2 (day 4) yet GetDay still gives day 3. This holds even when nothing was found,
    // as for day 0 at or before.
    if (c.op == 1 || c.op == 2) {
      EXPECT_EQ(0, ts::CompareDate(Day(c.day), access.Cursor().GetDay())) << "requested day kept";
    }
  }
}

TEST_F(DayNavigationTest, RepeatedRequestForTheSameDayKeepsTheTable) {
  LiveSetup();
  ASSERT_TRUE(access.OpenDayAtOrAfter(Day(3)));
  CTalDB* t = access.Cursor().GetDb();
  // The mark serves as a witness. Closing a table drops its mark, so a mark that survives the
  // second request shows the table stayed open, which equal pointers alone would not.
  ASSERT_TRUE(access.MarkCurrent());
  ASSERT_TRUE(access.OpenDayAtOrAfter(Day(3)));
  EXPECT_EQ(t, access.Cursor().GetDb());
  EXPECT_TRUE(access.Mark().IsSet()) << "table not closed in between";
  ASSERT_TRUE(access.OpenDayExact(Day(4), 0));
  // Marked afresh because the request just made was for another day, so only the repeat of day 4
  // is under test.
  ASSERT_TRUE(access.MarkCurrent());
  ASSERT_TRUE(access.OpenDayExact(Day(4), 0));
  EXPECT_TRUE(access.Mark().IsSet());
}

TEST_F(DayNavigationTest, EmptyHostTableOfTodayIsNotUsed) {
  for (int n : {3, 4}) PosFile(n);
  HostTables({});
  BuildRegisterDayList(list, Day(0), Day(5), 0, &access);
  access.SetDayList(&list);
  ASSERT_TRUE(access.OpenDayExact(Day(4), 0));
  // Having no records counts as having no table. The request still gives up the day it came from:
  // entry 1 (day 4) is closed and the cursor is left with nothing.
  EXPECT_FALSE(access.OpenDayExact(Day(5), 0));
  EXPECT_EQ(nullptr, access.Cursor().GetDb());
  EXPECT_EQ(-2, access.Cursor().GetDayIndex());
  EXPECT_FALSE(list.Days[1].pDb->IsOpen());
}

TEST_F(DayNavigationTest, DaysWhoseTableNoLongerOpensAreSkipped) {
  LiveSetup();
  // Deleted after the list was built, so entry 1 remains listed and the failure only appears when
  // the day is opened.
  ASSERT_TRUE(DeleteFileA((db + PosName(Day(2))).c_str()));
  ASSERT_TRUE(access.OpenDayExact(Day(4), 0));
  ASSERT_TRUE(access.MoveToPreviousDay());
  ExpectOnEntry(0, list);
  ASSERT_TRUE(access.MoveToNextDay());
  ExpectOnEntry(2, list);
  // Stepping passes over a broken day, but an exact request for it fails, and the cursor keeps
  // entry 2 open as before.
  EXPECT_FALSE(access.OpenDayExact(Day(2), 0));
  ExpectOnEntry(2, list);
}

TEST_F(DayNavigationTest, OutsideLiveModeTodayIsAListedDay) {
  // Set before the list is built and used. Entry 2 is then today's own file, and ExpectOnEntry
  // would fail on the host table because of its index, ownership and mutex.
  g_wDBMode = 2;
  for (int n : {3, 4, 5}) PosFile(n);
  HostTables({At(Day(5), 6, 0, 0)});  // present, but not used outside live mode
  BuildRegisterDayList(list, Day(0), Day(5), 0, &access);
  ASSERT_EQ(3, list.Count());
  access.SetDayList(&list);
  ASSERT_TRUE(access.OpenLastDay());
  ExpectOnEntry(2, list);
  ASSERT_TRUE(access.MoveToPreviousDay());
  ExpectOnEntry(1, list);
  ASSERT_TRUE(access.MoveToNextDay());
  ExpectOnEntry(2, list);
  EXPECT_FALSE(access.MoveToNextDay());
  ExpectOnEntry(2, list);
  ASSERT_TRUE(access.OpenDayExact(Day(5), 0));
  ExpectOnEntry(2, list);

  DayDbList empty;
  // No file exists for day 10, so this list is built but has no entries, unlike the unbuilt one in
  // ListBeingRebuiltIsNotUsed.
  BuildRegisterDayList(empty, Day(10), Day(10), 0, &access);
  access.SetDayList(&empty);
  EXPECT_FALSE(access.OpenFirstDay());
  EXPECT_FALSE(access.OpenLastDay());
  EXPECT_FALSE(access.OpenDayAtOrAfter(Day(10)));
}

TEST_F(DayNavigationTest, ListBeingRebuiltIsNotUsed) {
  LiveSetup();
  DayDbList pending;  // bRebuild set, never built
  access.SetDayList(&pending);
  // Day 4 has a file and the fixture's own list knows it, so the refusal can only come from the
  // pending list.
  EXPECT_FALSE(access.OpenDayExact(Day(4), 0));
  EXPECT_FALSE(access.MoveToPreviousDay());
  ASSERT_TRUE(access.OpenDayExact(Day(5), 0));  // today's host table needs no list
  EXPECT_FALSE(access.MoveToPreviousDay());
}

TEST_F(DayNavigationTest, MarksFollowTheCursorTable) {
  LiveSetup();
  ASSERT_TRUE(access.OpenDayExact(Day(4), 0));
  CTalDB* t = access.Cursor().GetDb();
  t->SetAbsolutePosition(3);
  ASSERT_TRUE(access.MarkCurrent());
  // Moves off the marked record, so that RestoreMark has to bring the cursor back from 1 to 3.
  t->MoveFirst();
  ASSERT_TRUE(access.RestoreMark());
  EXPECT_EQ(3, t->GetAbsolutePosition());

  // Steps back and marks in one call: from 3 the cursor goes to 2, and 2 replaces the earlier
  // mark.
  ASSERT_TRUE(access.MarkPrevious());
  EXPECT_EQ(2, t->GetAbsolutePosition());
  t->MoveLast();
  ASSERT_TRUE(access.RestoreMark());
  EXPECT_EQ(2, t->GetAbsolutePosition());

  t->MoveFirst();
  // There is no record before the first. The cursor stays at 1, and the mark set earlier on 2 is
  // cleared rather than kept.
  EXPECT_FALSE(access.MarkPrevious());
  EXPECT_EQ(1, t->GetAbsolutePosition());
  EXPECT_FALSE(access.Mark().IsSet());

  // A closed day-list table is reopened first.
  t->MoveLast();
  t->MoveNext();  // EOF: marked as the last record
  ASSERT_TRUE(access.MarkCurrent());
  EXPECT_EQ(3, t->GetAbsolutePosition());
  t->Close();
  ASSERT_TRUE(access.MarkCurrent());
  EXPECT_TRUE(t->IsOpen());

  // Another day closes this table: the mark goes with it.
  ASSERT_TRUE(access.MoveToPreviousDay());
  EXPECT_FALSE(access.Mark().IsSet());
  // This mark is on day 2. Moving on to day 4 closes that table, so RestoreMark has nothing to
  // return to and fails instead of jumping back a day.
  ASSERT_TRUE(access.MarkCurrent());
  ASSERT_TRUE(access.MoveToNextDay());
  EXPECT_FALSE(access.RestoreMark());
  EXPECT_FALSE(access.Mark().IsSet());
}

TEST_F(DayNavigationTest, MarksOnHostTableReleaseItsMutex) {
  LiveSetup();
  ASSERT_TRUE(access.OpenDayExact(Day(5), 0));
  ASSERT_TRUE(access.MarkCurrent());
  EXPECT_EQ(hostPos.hMutex, access.Mark().Mutex);
  // Another thread can take the mutex at once.
  struct Probe {
    // The check needs a second thread because a Windows mutex can be taken again by the thread
    // that owns it. The zero timeout gives WAIT_TIMEOUT at once if it is still held, and a
    // successful wait is released so the mutex is not abandoned when the thread ends.
    static DWORD WINAPI Run(void* h) {
      DWORD r = WaitForSingleObject(static_cast<HANDLE>(h), 0);
      if (r == WAIT_OBJECT_0) ReleaseMutex(static_cast<HANDLE>(h));
      return r;
    }
  };
  HANDLE th = CreateThread(nullptr, 0, &Probe::Run, hostPos.hMutex, 0, nullptr);
  WaitForSingleObject(th, 5000);
  // Starts at a value other than WAIT_OBJECT_0, which is 0, so a failed GetExitCodeThread cannot
  // pass for success. A thread still running after five seconds gives STILL_ACTIVE and fails as
  // well.
  DWORD code = 1;
  GetExitCodeThread(th, &code);
  CloseHandle(th);
  EXPECT_EQ(WAIT_OBJECT_0, code);
  EXPECT_TRUE(access.RestoreMark());
}

class RecordSetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests below dereference entries of g_RegisterDayLists, so the lists have to exist first.
    EnsureRegisterDayLists();
  }
};

// Bit n of the mask stands for camera n, and higher cameras share bit 15: camera 40 is viewable
// with 0xFFFF but not with 0x7FFF. It is not taken modulo 16, as bit 8 is set in both. In
// DBMODE_LOCAL camera 1 is viewable even with an empty mask.
TEST_F(RecordSetTest, CameraMaskDecidesWhatMayBeViewed) {
  struct Case {
    WORD mode;
    WORD mask;
    int camera;
    bool viewable;
  } cases[] = {
      {DBMODE_LIVE, 0x0001, 0, true},   {DBMODE_LIVE, 0x0001, 1, false}, {DBMODE_LIVE, 0x8000, 15, true},
      {DBMODE_LIVE, 0x0000, 0, false},  {DBMODE_LOCAL, 0x0000, 1, true}, {DBMODE_LIVE, 0xFFFF, 40, true},
      {DBMODE_LIVE, 0x7FFF, 40, false}, {2, 0x0004, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " mask " << c.mask << " camera " << c.camera);
    g_wDBMode = c.mode;
    RecordAccess access;
    access.SetCameraMask(c.mask);
    // The result means that a load is needed. It matches viewable here because nothing in this
    // test loads the selected sets, while a barred camera has nothing to load.
    bool load = access.SelectRecordSet(c.camera, 0);
    EXPECT_EQ(c.viewable, load);
    if (c.viewable) {
      EXPECT_NE(&g_EmptyRecordingIndex, access.CurrentRecordingIndex());
      // The index is found in two steps: camera and second argument give a slot number, and the
      // slot gives the index.
      EXPECT_EQ(access.CurrentRecordingIndex(), g_LogDB_AllLData[g_LogDbIndex[c.camera][0]]);
    } else {
      EXPECT_EQ(&g_EmptyRecordingIndex, access.CurrentRecordingIndex());
      EXPECT_TRUE(access.OnEmptyDayList());
      EXPECT_TRUE(access.CurrentDayList()->bRebuild);
    }
  }
}

TEST_F(RecordSetTest, LoadNeededUntilIndexAndListAreCurrent) {
  RecordAccess access;
  ASSERT_TRUE(access.SelectRecordSet(3, 2));  // new index
  RecordingIndex* idx = access.CurrentRecordingIndex();
  EXPECT_TRUE(access.NeedsVideoIndexLoad());
  // Clearing bReload stands in for a finished index load. With bChanged set, the day list alone is
  // what still makes SelectRecordSet return true.
  idx->bReload = 0;
  g_RegisterDayLists[3]->bChanged = true;
  EXPECT_TRUE(access.SelectRecordSet(3, 2));
  EXPECT_EQ(idx, access.CurrentRecordingIndex()) << "index reused";
  EXPECT_FALSE(access.NeedsVideoIndexLoad());
  EXPECT_TRUE(access.NeedsDayListsLoad());
  g_RegisterDayLists[3]->bChanged = false;
  EXPECT_FALSE(access.SelectRecordSet(3, 2));
  // The monitor table reads the monitor list's flag.
  access.SetSourceMode(1);
  // The monitor list is a global shared with other tests, so its flag is put back after the check.
  bool saved = g_MonitorDayList.bChanged;
  g_MonitorDayList.bChanged = true;
  EXPECT_TRUE(access.SelectRecordSet(3, 2));
  g_MonitorDayList.bChanged = saved;
  // Camera 64 and a second argument of 100 give false, the same result as a set that is up to
  // date, so false alone does not tell the caller that a set was selected.
  EXPECT_FALSE(access.SelectRecordSet(64, 0));
  EXPECT_FALSE(access.SelectRecordSet(0, 100));
}

}  // namespace
