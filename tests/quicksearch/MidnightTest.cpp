// A window left open past midnight, on a clock the test sets: the new day becomes reachable
// (search period, day lists, the host's store of the new day in live mode) and the
// operator's place stays.
#include "tests/host/HostFixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "quicksearch/Tillscope_Dlg.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/support/DayFile.h"

namespace {

SYSTEMTIME g_clock;
void TestClock(SYSTEMTIME* p) { *p = g_clock; }

SYSTEMTIME At(int d, int h, int m, int s, int ms = 0) { return ts::MakeTime(2024, 5, d, h, m, s, ms); }

struct Line {
  SYSTEMTIME t;
  int event;
  const char* content;
};

bool WriteDay(const std::string& path, const std::vector<Line>& lines, std::string* err) {
  tstest::DayFileContent c;
  c.bKeywordTable = true;
  c.tables.push_back({"DATA_REGISTER01", {}});
  for (const Line& l : lines) {
    tstest::DayLine d;
    d.time = l.t;
    d.event = l.event;
    d.content = l.content;
    c.tables[0].lines.push_back(d);
  }
  return tstest::WriteDayFile(path, c, err);
}

class MidnightTest : public hosttest::HostTest, public ::testing::WithParamInterface<WORD> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    GetModuleHooks().localTime = &TestClock;
    g_clock = At(6, 23, 59, 30);
    mode = GetParam();
    const std::string db = m_dir + "DataBase\\";
    CreateDirectoryA(db.c_str(), nullptr);
    std::string err;
    ASSERT_TRUE(WriteDay(db + "pos20240505.mdb", {{At(5, 12, 0, 0), 0, "START D5"}}, &err)) << err;
    ASSERT_TRUE(WriteDay(db + "pos20240506.mdb", {{At(6, 23, 50, 0), 0, "START D6"}, {At(6, 23, 59, 0), 9, "late D6"}}, &err))
        << err;
    g_strDBRoot = m_dir;
    g_wDBMode = mode;
    if (mode == DBMODE_LIVE) HandOver(db + "pos20240506.mdb");
    SearchDlg_SetMDBLimit(At(5, 0, 0, 0), g_clock, mode);
    ForceGoRequest r = hosttest::Request(0, 0);
    r.Time = At(6, 23, 59, 0);
    ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
    dlg = g_pSearchDlg;
  }
  void TearDown() override {
    HostTest::TearDown();
    ResetModuleHooks();
    for (HostDBPair* p : g_PosDBArray) {
      if (p) *p = HostDBPair{};
    }
    for (CTalDB* p : stores) delete p;
    for (HANDLE h : mutexes) CloseHandle(h);
  }
  // The host opens today's table and hands it over with its mutex.
  void HandOver(const std::string& path) {
    CTalDB* p = OpenTable(path, "DATA_REGISTER01", true);
    ASSERT_TRUE(p) << path;
    stores.push_back(p);
    mutexes.push_back(CreateMutexA(nullptr, FALSE, nullptr));
    ASSERT_EQ(0, SearchDlg_SetMDB_POS(&stores.back(), 0, &mutexes.back(), 1));
  }
  // The window's clock tick.
  void Tick() {
    SendMessageA(g_hSearchWnd, WM_TIMER, ID_SD_DAYTIMER, 0);
    WaitIdle();
  }
  const CPosRecordList& List() const { return dlg->Lists().List(0); }
  std::string Listed() const {
    const CPosRecordList& list = List();
    if (list.RowCount() != 1 || !list.ItemAt(0)) return "";
    return list.ItemAt(0)->strText;
  }

  WORD mode = 0;
  Tillscope_Dlg* dlg = nullptr;
  std::vector<CTalDB*> stores;
  std::vector<HANDLE> mutexes;
};

TEST_P(MidnightTest, TheNewDayBecomesReachableAndThePlaceStays) {
  GoToAndWait(At(6, 23, 50, 0));
  EXPECT_EQ("START D6", Listed());
  GoToAndWait(At(6, 23, 59, 0));
  ASSERT_EQ("late D6", Listed());
  const std::string place = ts::TimeKey(dlg->CurTime());

  // Before midnight a tick changes nothing.
  Tick();
  EXPECT_EQ(6, dlg->Today().wDay);

  // The recorder starts the new day: its file (and, live, the host's store of it).
  std::string err;
  const std::string day7 = m_dir + "DataBase\\pos20240507.mdb";
  ASSERT_TRUE(WriteDay(day7, {{At(7, 0, 0, 5), 0, "START D7"}, {At(7, 0, 1, 0), 9, "early D7"}}, &err)) << err;
  if (mode == DBMODE_LIVE) HandOver(day7);
  g_clock = At(7, 0, 0, 10);
  Tick();
  EXPECT_EQ(7, dlg->Today().wDay);
  EXPECT_EQ(7, dlg->PeriodEnd().wDay);
  EXPECT_EQ(23, dlg->PeriodEnd().wHour) << "the end keeps its time of day";
  EXPECT_EQ(0, dlg->Pos());
  EXPECT_EQ(0, dlg->Timeline());
  EXPECT_EQ(place, ts::TimeKey(dlg->CurTime()));
  EXPECT_EQ("late D6", Listed()) << "the list is shown again at the same time";

  // The new day in the list and the searches; the old day (in live mode read from its file
  // now) as before.
  GoToAndWait(At(7, 0, 0, 5));
  EXPECT_EQ("START D7", Listed());
  EXPECT_EQ(LIST_NORMAL, List().State());
  GoToAndWait(At(6, 23, 59, 0));
  EXPECT_EQ("late D6", Listed());
  Search(IDC_NEXT_TRAN);
  EXPECT_EQ("START D7", Listed());
  Search(IDC_PREV_TRAN);
  EXPECT_EQ("START D6", Listed());

  // A request of the host that keeps its old limits keeps the new day.
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = At(7, 0, 1, 0);
  Go(r, SF_MODELESS, m_host);
  EXPECT_EQ("early D7", Listed());
}

INSTANTIATE_TEST_SUITE_P(Modes, MidnightTest, ::testing::Values(WORD(DBMODE_LIVE), WORD(2)),
                         [](const testing::TestParamInfo<WORD>& i) {
                           return i.param == DBMODE_LIVE ? std::string("Live") : std::string("Files");
                         });

}  // namespace
