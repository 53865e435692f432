// Day lists built from real SQLite day files through CTalDB.
#include <gtest/gtest.h>

#include <map>

#include "module/Globals.h"
#include "store/DayDbList.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WriterLock.h"

using namespace storetest;

namespace {

// Day numbers in these tests are offsets from this date, so the periods around it cross a leap
// day: Day(3) is 29 February and Day(4) is 1 March.
const SYSTEMTIME kBase = ts::MakeTime(2024, 2, 26);  // day 0; day 3 is 29 February

// Works on a copy of kBase and takes negative offsets too; Day(-5) is 21 February.
SYSTEMTIME Day(int n) {
  SYSTEMTIME d = kBase;
  ts::AddDays(d, n);
  return d;
}

// Turns the list back into offsets from kBase in list order, so comparing with a vector checks the
// order of the days as well as their presence.
std::vector<int> DaysOf(const DayDbList& l) {
  std::vector<int> v;
  for (const DayDbEntry& e : l.Days) v.push_back(static_cast<int>(ts::DayNumber(e.Day) - ts::DayNumber(kBase)));
  return v;
}

class DayListTest : public ::testing::Test {
 protected:
  // Runs before each test, so a test may change g_wDBMode freely without affecting the next one.
  // The folder is named after the running test, which keeps the day files of different tests
  // apart.
  void SetUp() override {
    dir = tstest::FreshDir("store_daylist_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    db = dir + "DataBase\\";
    CreateDirectoryA(db.c_str(), nullptr);
    g_strDBRoot = dir;
    g_wDBMode = 2;
  }
  // A POS day file in DataBase\ with one line in each table given.
  void PosFile(int n, std::vector<std::string> tables = {"DATA_REGISTER01"}, const std::string& folder = "") {
    // An ASSERT failure here leaves only this helper; the calling test carries on, though it is
    // marked as failed.
    std::string err;
    ASSERT_TRUE(WriteDayFile((folder.empty() ? db : folder) + PosName(Day(n)), tables, {At(Day(n), 12, 0, 0)}, &err))
        << err;
  }
  // Builds a set, so a comparison with the probed names ignores the order of the probes and would
  // not show a day probed twice.
  std::set<std::string> Names(std::initializer_list<int> days) {
    std::set<std::string> s;
    for (int n : days) s.insert(PosName(Day(n)));
    return s;
  }
  std::string dir, db;
  DayDbList list;
};

// The missing file is still probed once. With no day found, From stays zeroed and bRebuild stays
// set, so the list does not pass for one already built.
TEST_F(DayListTest, OneDayWithoutFileStaysEmptyAndToBeRebuilt) {
  ProbeLog probes;
  BuildRegisterDayList(list, Day(0), Day(0), 0);
  EXPECT_TRUE(list.Days.empty());
  EXPECT_TRUE(list.bRebuild);
  EXPECT_EQ(0, list.From.wYear);
  EXPECT_EQ(Names({0}), probes.Names());
}

// A zeroed SYSTEMTIME at either end counts as no period. Day 0 has a file here, so the empty list
// comes from the period check and not from a lack of data.
TEST_F(DayListTest, UnsetPeriodProbesNothing) {
  PosFile(0);
  ProbeLog probes;
  BuildRegisterDayList(list, SYSTEMTIME{}, Day(0), 0);  // search period never set
  BuildRegisterDayList(list, Day(0), SYSTEMTIME{}, 0);
  EXPECT_EQ(0, probes.Count());
  EXPECT_TRUE(list.Days.empty());
  EXPECT_TRUE(list.bRebuild);
}

TEST_F(DayListTest, MissingEmptyAndForeignTablesAreAbsent) {
  PosFile(0);
  std::string err;
  ASSERT_TRUE(WriteDayFile(db + PosName(Day(1)), {"DATA_REGISTER01"}, {}, &err)) << err;  // empty table
  PosFile(2, {"DATA_REGISTER02"});                                                     // other register only
  ASSERT_TRUE(tstest::WriteTextFile(db + PosName(Day(3)), "not a database"));          // corrupt file
  PosFile(4);
  BuildRegisterDayList(list, Day(0), Day(5), 0);
  EXPECT_EQ((std::vector<int>{0, 4}), DaysOf(list));
  EXPECT_FALSE(list.bRebuild);
  // From and To hold the first and last day found, not the period asked for: 0 to 5 was requested,
  // but To ends at day 4 because day 5 has no file.
  EXPECT_EQ(0, ts::CompareDate(Day(0), list.From));
  EXPECT_EQ(0, ts::CompareDate(Day(4), list.To));
  // Finding a day leaves its table object closed; whoever uses an entry must open it first.
  for (const DayDbEntry& e : list.Days) EXPECT_FALSE(e.pDb->IsOpen());
}

// The table number is the zero-based camera index plus one, padded to two digits: 0 gives 01, 9
// gives 10 and 63 gives 64. Each file holds just one of these tables, so each list can find only
// its own day.
TEST_F(DayListTest, CameraIndexSelectsRegisterTable) {
  PosFile(0, {"DATA_REGISTER01"});
  PosFile(1, {"DATA_REGISTER64"});
  PosFile(2, {"DATA_REGISTER10"});
  DayDbList last, tenth;
  BuildRegisterDayList(list, Day(0), Day(2), 0);
  BuildRegisterDayList(last, Day(0), Day(2), 63);
  BuildRegisterDayList(tenth, Day(0), Day(2), 9);
  EXPECT_EQ(std::vector<int>{0}, DaysOf(list));
  EXPECT_EQ(std::vector<int>{1}, DaysOf(last));
  EXPECT_EQ(std::vector<int>{2}, DaysOf(tenth));
  EXPECT_EQ("DATA_REGISTER01", RegisterTableName(0));
  EXPECT_EQ("DATA_REGISTER64", RegisterTableName(63));
}

TEST_F(DayListTest, LiveModeNeverProbesToday) {
  g_wDBMode = DBMODE_LIVE;
  for (int n = 0; n <= 3; ++n) PosFile(n);  // today's file exists, but the host owns today
  RecordAccess access;
  access.SetToday(Day(3));
  ProbeLog probes;
  BuildRegisterDayList(list, Day(0), Day(3), 0, &access);
  EXPECT_EQ((std::vector<int>{0, 1, 2}), DaysOf(list));
  EXPECT_EQ(0u, probes.Names().count(PosName(Day(3))));
  // Widening past today still skips it.
  probes.Clear();
  // The list already covers days 0 to 2, which leaves days -1 and 3 as new. Day 3 is today and is
  // skipped, so day -1 is the only probe, even though it has no file.
  BuildRegisterDayList(list, Day(-1), Day(3), 0, &access);
  EXPECT_EQ(Names({-1}), probes.Names());
}

// A sequence of periods over files on days -5..12 except 9 and 11: each step shows the
// days probed and the list that results; reused entries keep their table objects.
TEST_F(DayListTest, PeriodChangesProbeOnlyNewDays) {
  for (int n = -5; n <= 12; ++n)
    if (n != 9 && n != 11) PosFile(n);
  struct Step {
    const char* what;
    int from, to;
    std::set<int> probed;
    std::vector<int> days;
  };
  // Each step starts from the list the previous one left, so their order matters. Narrowing drops
  // days for good: after 1 to 3, the period 2 to 6 must probe day 4 again although the first build
  // had found it. In the period 8 to 12, days 9 and 11 are probed but have no file, which leaves
  // 8, 10 and 12.
  const Step steps[] = {
      {"first build", 0, 4, {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4}},
      {"unchanged", 0, 4, {}, {0, 1, 2, 3, 4}},
      {"widened by one day at each end", -1, 5, {-1, 5}, {-1, 0, 1, 2, 3, 4, 5}},
      {"narrowed", 1, 3, {}, {1, 2, 3}},
      {"shifted later", 2, 6, {4, 5, 6}, {2, 3, 4, 5, 6}},
      {"shifted earlier", -2, 3, {-2, -1, 0, 1}, {-2, -1, 0, 1, 2, 3}},
      {"disjoint", 8, 12, {8, 9, 10, 11, 12}, {8, 10, 12}},
      {"disjoint, shorter", -5, -4, {-5, -4}, {-5, -4}},
  };
  ProbeLog probes;
  // Table object of each day as the previous step left it, used to tell a reused entry from one
  // created anew.
  std::map<int, CTalDB*> tables;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    probes.Clear();
    // Must be read before the build, which changes the flag. It is false only for the first step,
    // where the list has never been filled.
    bool reuse = !list.bRebuild;
    BuildRegisterDayList(list, Day(s.from), Day(s.to), 0);
    std::set<std::string> names;
    for (int n : s.probed) names.insert(PosName(Day(n)));
    EXPECT_EQ(names, probes.Names());
    EXPECT_EQ(s.days, DaysOf(list));
    if (reuse) {
      EXPECT_FALSE(list.bChanged);
    }
    EXPECT_EQ(0, ts::CompareDate(Day(s.days.front()), list.From));
    EXPECT_EQ(0, ts::CompareDate(Day(s.days.back()), list.To));
    // Taken from the start of the label, so rewording a step's text can switch the pointer check
    // below on or off.
    bool disjoint = std::string(s.what).find("disjoint") == 0;
    if (reuse && !disjoint) {
      for (const DayDbEntry& e : list.Days) {
        int n = static_cast<int>(ts::DayNumber(e.Day) - ts::DayNumber(kBase));
        // Days new in this step have no earlier pointer to compare with.
        if (tables.count(n)) {
          EXPECT_EQ(tables[n], e.pDb) << "day " << n;
        }
      }
    }
    tables.clear();
    for (size_t i = 0; i < list.Days.size(); ++i) tables[s.days[i]] = list.Days[i].pDb;
  }
}

// A built list loses its old days even when the new period has none to replace them, and returns
// to the state of a list never built.
TEST_F(DayListTest, DisjointPeriodWithoutFilesEmptiesTheList) {
  PosFile(0);
  PosFile(1);
  BuildRegisterDayList(list, Day(0), Day(1), 0);
  ASSERT_EQ(2, list.Count());
  BuildRegisterDayList(list, Day(20), Day(21), 0);
  EXPECT_TRUE(list.Days.empty());
  EXPECT_TRUE(list.bRebuild);
  EXPECT_EQ(0, list.From.wYear);
  EXPECT_EQ(0, list.To.wYear);
}

// The record count shows which copy of day 0 was chosen: one line beside the root, two in
// DataBase. Day 1 exists only in DataBase, so its presence in local mode shows the fallback.
TEST_F(DayListTest, LocalModePrefersFileBesideRoot) {
  std::string err;
  // Day 0: beside the root (one line) and in DataBase\ (two lines); day 1: DataBase\ only.
  ASSERT_TRUE(WriteDayFile(dir + PosName(Day(0)), {"DATA_REGISTER01"}, {At(Day(0), 1, 0, 0)}, &err)) << err;
  ASSERT_TRUE(WriteDayFile(db + PosName(Day(0)), {"DATA_REGISTER01"}, {At(Day(0), 1, 0, 0), At(Day(0), 2, 0, 0)}, &err))
      << err;
  PosFile(1);
  struct Case {
    WORD mode;
    long day0Records;
  } cases[] = {{DBMODE_LOCAL, 1}, {2, 2}, {DBMODE_LIVE, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    g_wDBMode = c.mode;
    RecordAccess access;
    // Keeps today well outside the period, since live mode would otherwise leave that day out.
    access.SetToday(Day(30));
    DayDbList l;
    BuildRegisterDayList(l, Day(0), Day(1), 0, &access);
    ASSERT_EQ((std::vector<int>{0, 1}), DaysOf(l));
    ASSERT_TRUE(l.Days[0].pDb->OpenEx(nullptr, 1, 1));
    EXPECT_EQ(c.day0Records, l.Days[0].pDb->GetRecordCount());
    l.Days[0].pDb->Close();
  }
}

// Both the file name and the table must match: day 1 has a sys file without DATA_MONITOR, and day
// 2 has the table in a pos file.
TEST_F(DayListTest, MonitorListReadsSysFiles) {
  std::string err;
  ASSERT_TRUE(WriteDayFile(db + SysName(Day(0)), {"DATA_MONITOR"}, {At(Day(0), 1, 0, 0)}, &err)) << err;
  ASSERT_TRUE(WriteDayFile(db + SysName(Day(1)), {"DATA_REGISTER01"}, {At(Day(1), 1, 0, 0)}, &err)) << err;
  PosFile(2, {"DATA_MONITOR"});  // a pos file does not count
  BuildMonitorDayList(list, Day(0), Day(2));
  EXPECT_EQ(std::vector<int>{0}, DaysOf(list));
}

// A changed period closes the window's table when it belongs to the list being changed.
TEST_F(DayListTest, ChangeResetsCursorOnThatList) {
  for (int n = 0; n <= 3; ++n) PosFile(n);
  DayDbList other;
  BuildRegisterDayList(list, Day(0), Day(2), 0);
  // Camera index 1 reads DATA_REGISTER02, which none of these files has, so this list stays empty
  // and owns no table the cursor could be on.
  BuildRegisterDayList(other, Day(0), Day(2), 1);
  RecordAccess access;
  access.SetToday(Day(30));
  access.SetCamera(0);
  access.SetDayList(&list);
  ASSERT_TRUE(access.OpenDayExact(Day(1), 0));
  ASSERT_TRUE(access.MarkCurrent());
  CTalDB* onDay1 = access.Cursor().GetDb();

  BuildRegisterDayList(other, Day(0), Day(3), 1, &access);  // another register: cursor kept
  EXPECT_EQ(onDay1, access.Cursor().GetDb());
  EXPECT_TRUE(access.Mark().IsSet());

  BuildRegisterDayList(list, Day(0), Day(2), 0, &access);  // unchanged: kept
  EXPECT_EQ(onDay1, access.Cursor().GetDb());

  // Day 1 lies in both the old and the new period, yet the cursor and mark are still reset: any
  // change of period to the cursor's list is enough.
  BuildRegisterDayList(list, Day(1), Day(3), 0, &access);
  EXPECT_EQ(nullptr, access.Cursor().GetDb());
  EXPECT_EQ(-1, access.Cursor().GetCamera());
  EXPECT_EQ(-2, access.Cursor().GetDayIndex());
  EXPECT_EQ(0, access.Cursor().GetDay().wYear);
  EXPECT_FALSE(access.Cursor().OwnsDb());
  EXPECT_FALSE(access.Mark().IsSet());
  // The pointer may still be used here because day 1 stays in the list and a reused entry keeps
  // its table object.
  EXPECT_FALSE(onDay1->IsOpen());
}

TEST_F(DayListTest, ReleaseDestroysEntriesAndResets) {
  PosFile(0);
  BuildRegisterDayList(list, Day(0), Day(0), 0);
  ASSERT_EQ(1, list.Count());
  list.Release();
  EXPECT_TRUE(list.Days.empty());
  EXPECT_TRUE(list.bRebuild);
  EXPECT_TRUE(list.bChanged);
  EXPECT_EQ(0, list.From.wYear);
}

TEST(DayFiles, NamesAndPlaces) {
  EXPECT_EQ("pos20080129.mdb", FormatDayFileName(kPosFilePattern, ts::MakeTime(2008, 1, 29)));
  EXPECT_EQ("sys20100305.mdb", FormatDayFileName(kMonitorFilePattern, ts::MakeTime(2010, 3, 5)));
  ProbeLog probes;  // nothing exists under this root
  // Local mode probes for a file beside the root first and falls back to DataBase, hence one
  // probe. The other mode builds the DataBase path without looking at the disk.
  EXPECT_EQ("C:\\r\\DataBase\\pos.mdb", ResolveDayFilePath("C:\\r\\", "pos.mdb", DBMODE_LOCAL));
  EXPECT_EQ(1, probes.Count());
  probes.Clear();
  EXPECT_EQ("C:\\r\\DataBase\\pos.mdb", ResolveDayFilePath("C:\\r\\", "pos.mdb", 2));
  EXPECT_EQ(0, probes.Count());
}

}  // namespace

namespace {

// Counts the days a build probes and holds the first until the stop event is set.
struct StoppedBuild {
  // The state is static because the probe hook is a plain function that receives only the day,
  // with no way to pass an object along.
  static inline HANDLE s_stop = nullptr;
  static inline tstest::Gate* s_gate = nullptr;
  static inline volatile LONG s_probes = 0, s_afterStop = 0;
  // Runs on the build thread. The zero timeout only polls the stop event, and as that event is
  // manual-reset, polling does not clear it.
  static void Probe(const SYSTEMTIME&) {
    if (WaitForSingleObject(s_stop, 0) == WAIT_OBJECT_0) {
      InterlockedIncrement(&s_afterStop);
      return;
    }
    if (InterlockedIncrement(&s_probes) == 1) s_gate->Hold();
  }
  struct Args {
    DayDbList* list;
    SYSTEMTIME from, to;
    DayListBuild how;
    // Starts as true so that a false seen by the test can only have come from the build.
    bool result = true;
  };
  static DWORD WINAPI Run(void* p) {
    Args* a = static_cast<Args*>(p);
    a->result = BuildRegisterDayList(*a->list, a->from, a->to, 0, a->how);
    return 0;
  }
};

}  // namespace

// A build of a long period stopped on its first day probes no further day and leaves the
// list to be built again, for a fresh list and for one being refilled alike.
TEST_F(DayListTest, StopEndsABuildOfALongPeriodAtTheNextDay) {
  PosFile(0);
  for (bool refill : {false, true}) {
    SCOPED_TRACE(refill ? "refill" : "first build");
    if (refill) {
      BuildRegisterDayList(list, Day(0), Day(0), 0);
      ASSERT_EQ(1, list.Count());
    }
    // Manual-reset, so one SetEvent stays visible to the build, the gate and the probe alike.
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    tstest::Gate gate;
    // Setting the stop event also frees the held probe, so the build cannot resume before the stop
    // is in place.
    gate.AlsoOpenedBy(stop);
    StoppedBuild::s_stop = stop;
    StoppedBuild::s_gate = &gate;
    StoppedBuild::s_probes = StoppedBuild::s_afterStop = 0;
    GetStoreHooks().dayProbe = &StoppedBuild::Probe;
    // A hundred years, about 36,500 days, so a build that ignored the stop would go on to probe
    // many more days.
    StoppedBuild::Args a{&list, ts::MakeTime(1990, 1, 1), ts::MakeTime(2089, 12, 31)};
    a.how.Today = Day(100);
    a.how.hStop = stop;
    HANDLE t = CreateThread(nullptr, 0, &StoppedBuild::Run, &a, 0, nullptr);
    // The build must be inside its first probe before the stop is set; otherwise it might end
    // without having probed a day.
    ASSERT_TRUE(gate.WaitReached());
    SetEvent(stop);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(t, 60000));
    CloseHandle(t);
    // The hook uses the event and the gate, so it is removed only after the thread has been waited
    // for and before the event is closed.
    ResetStoreHooks();
    CloseHandle(stop);
    EXPECT_FALSE(a.result);
    EXPECT_EQ(0, StoppedBuild::s_afterStop) << "days probed after the stop";
    // In the refill pass this also shows that the day 0 entry from the earlier build is gone.
    EXPECT_TRUE(list.Days.empty());
    EXPECT_TRUE(list.bRebuild);
    EXPECT_TRUE(list.bChanged);
  }
}

// A day file held by its writer costs the build a bounded wait; the day is left out, the
// list marked to be read again, and the next build of the same period takes it in.
TEST_F(DayListTest, DayLockedByItsWriterIsReadAgainNextTime) {
  PosFile(0);
  PosFile(1);
  PosFile(2);
  // Both calls come before the lock so that the build does not start from connections or table
  // facts kept from earlier work.
  CTalDB::CloseIdleConnections();
  CTalDB::ForgetTableFacts();
  tstest::WriterLock writer;
  ASSERT_TRUE(writer.Lock(db + PosName(Day(1))));
  const ULONGLONG t0 = GetTickCount64();
  DayListBuild how;
  how.Today = Day(100);
  // A day that could not be read is not a failure of the build; the stopped build above is the
  // case that returns false.
  EXPECT_TRUE(BuildRegisterDayList(list, Day(0), Day(2), 0, how));
  EXPECT_LT(GetTickCount64() - t0, 20000u) << "the locked day held the build";
  EXPECT_EQ((std::vector<int>{0, 2}), DaysOf(list));
  EXPECT_TRUE(list.bUnread);
  EXPECT_TRUE(list.bChanged);
  ASSERT_TRUE(writer.Release());
  CTalDB::CloseIdleConnections();
  // The period is the same as before, which normally probes nothing; the unread mark is what makes
  // the build go back for day 1.
  EXPECT_TRUE(BuildRegisterDayList(list, Day(0), Day(2), 0, how));
  EXPECT_EQ((std::vector<int>{0, 1, 2}), DaysOf(list));
  EXPECT_FALSE(list.bUnread);
}

// A list built again (the window's load) keeps the unchanged days' connections waiting; a
// find over it reads a day file replaced in between as it is now, the others as before.
TEST_F(DayListTest, FindAfterTheListIsBuiltAgainReadsADayReplacedMeanwhile) {
  // Writes 40 lines from 09:00 to 09:39, with the hit at the zero-based index given; -1 matches no
  // line and leaves the day without a hit.
  auto write = [&](int n, const char* hit, int at) {
    std::vector<Line> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(At(Day(n), 9, i, 0, 0, i == at ? hit : "item"));
    std::string err;
    EXPECT_TRUE(WriteDayFile(db + PosName(Day(n)), {"DATA_REGISTER01"}, lines, &err)) << err;
  };
  write(0, "item", -1);
  write(1, "apple one", 30);
  write(2, "apple three", 5);
  CTalDB::CloseIdleConnections();
  // Positions count from one, so a hit written at index 30 is found at 31. In the last step the
  // search passes day 1 and stops on day 2, where index 5 gives position 6.
  struct Step {
    const char* replaced;  // day 1's hit after the rebuild (null: day 1 unchanged)
    int at;
    const char* found;
    int position;
  } steps[] = {
      {nullptr, 0, "apple one", 31},
      {nullptr, 0, "apple one", 31},
      {"apple two", 7, "apple two", 8},
      {"", 0, "apple three", 6},  // day 1 without a hit
  };
  Matcher m;
  m.bText = true;
  m.strText = "apple";
  for (const Step& s : steps) {
    SCOPED_TRACE(s.found);
    // The file is replaced before this step's list is built, after the previous step has already
    // read the old one.
    if (s.replaced) write(1, s.replaced, s.replaced[0] ? s.at : -1);
    // Declared before the access object, which is given a pointer to it, so that the list is
    // destroyed last.
    DayDbList days;
    RecordAccess access;
    access.SetToday(Day(20));
    access.SetCamera(0);
    BuildRegisterDayList(days, Day(0), Day(2), 0, &access);
    access.SetDayList(&days);
    ASSERT_EQ(3, days.Count());
    // Starts at day 0, which has no hit, so the scan has to move on to a later day file.
    ASSERT_TRUE(access.PositionSearchAt(Day(0), true));
    EXPECT_TRUE(access.ScanDays(true, m, false));
    EXPECT_EQ(s.found, ContentOf(access.Cursor().GetDb()));
    // A search that finds nothing may leave no table under the cursor; the zero then fails the
    // check instead of crashing the test.
    EXPECT_EQ(s.position, access.Cursor().GetDb() ? access.Cursor().GetDb()->GetAbsolutePosition() : 0);
    // Lets go of the day's table while the list that holds it still exists.
    access.ResetCursor();
  }
  CTalDB::CloseIdleConnections();
}
