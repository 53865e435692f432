// The quick search window on the generator's day whose clock goes back: each operation on
// both time lines against the records of the day file.
#include "tests/host/HostFixture.h"

#include <string>
#include <vector>

#include "quicksearch/Tillscope_Dlg.h"
#include "res/resource.h"
#include "skin/TimeOps.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tools/gen/Generator.h"

namespace {

const SYSTEMTIME kBack = ts::MakeTime(2024, 10, 27);

SYSTEMTIME At(int h, int m, int s, int ms = 0) { return ts::MakeTime(2024, 10, 27, h, m, s, ms); }

struct Rec {
  SYSTEMTIME time;
  int dst;
  int event;
  std::string content;
};

class RepeatedHourWindowTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    tsgen::GenOptions opt;
    opt.root = m_dir;
    opt.from = opt.to = kBack;
    opt.nCameras = 1;
    opt.wDBMode = 2;
    opt.nLinesPerDay = m_nLines;
    std::string err;
    ASSERT_TRUE(tsgen::GenPosData(opt, &err)) << err;
    // Camera 1 has a second time line.
    ASSERT_TRUE(tstest::WriteTextFile(m_dir + "Cam1.dst01", "x"));
    {
      std::unique_ptr<CTalDB> db(OpenTable(tsgen::GenDayFilePath(opt, kBack, false), "DATA_REGISTER01", true));
      ASSERT_TRUE(db);
      for (db->MoveFirst(); !db->IsEof(); db->MoveNext()) {
        Rec r{};
        ReadRecordTime(db.get(), &r.time);
        ReadIntField(db.get(), "DST", &r.dst);
        ReadIntField(db.get(), "EVENT", &r.event);
        r.content = ReadTextField(db.get(), "CONTENT");
        recs.push_back(r);
      }
    }
    g_strDBRoot = m_dir;
    g_wDBMode = 2;
    SearchDlg_SetMDBLimit(ts::MakeTime(2024, 10, 20), At(23, 59, 59), 2);
    Request(At(1, 0, 0), 0);
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
    dlg = g_pSearchDlg;
    ASSERT_EQ(2, dlg->TimelineCount());
  }

  // A host request (or the advanced search's jump, which sends the same) for a time on a
  // time line.
  void Request(const SYSTEMTIME& t, int timeline) {
    ForceGoRequest r = hosttest::Request(0, 0);
    r.Time = t;
    r.Time.wDayOfWeek = static_cast<WORD>(timeline << 8);
    Go(r, SF_MODELESS, m_host);
    WaitIdle();
  }
  std::vector<std::string> Listed() const {
    std::vector<std::string> v;
    const CPosRecordList& list = dlg->Lists().m_RecordLists[0];
    for (int i = 0; i < list.RowCount(); ++i)
      if (const PosListItem* p = list.ItemAt(i)) v.push_back(p->strText);
    return v;
  }
  // Indexes of the records of the time line stamped after t - 1 s up to t.
  std::vector<int> Window(const SYSTEMTIME& t, int timeline) const {
    SYSTEMTIME s = t;
    ts::AddSeconds(s, -1);
    std::vector<int> v;
    for (size_t i = 0; i < recs.size(); ++i) {
      const Rec& r = recs[i];
      if (r.dst == timeline && ts::CompareTime(r.time, s) > 0 && ts::CompareTime(r.time, t) <= 0)
        v.push_back(static_cast<int>(i));
    }
    return v;
  }
  std::vector<std::string> Texts(const std::vector<int>& idx) const {
    std::vector<std::string> v;
    for (int i : idx) v.push_back(recs[i].content);
    return v;
  }
  // Whole seconds just after records of the time line in the hour (the list's window then
  // holds them), spread over the hour.
  std::vector<SYSTEMTIME> SecondsWithRecords(int timeline, int hour, size_t most) const {
    std::vector<SYSTEMTIME> v;
    for (const Rec& r : recs) {
      if (r.dst != timeline || r.time.wHour != hour) continue;
      SYSTEMTIME t = r.time;
      t.wMilliseconds = 0;
      ts::AddSeconds(t, 1);
      if (v.empty() || ts::CompareTime(v.back(), t) != 0) v.push_back(t);
    }
    std::vector<SYSTEMTIME> out;
    for (size_t i = 0; i < v.size() && out.size() < most; i += std::max<size_t>(1, v.size() / most)) out.push_back(v[i]);
    return out;
  }

  Tillscope_Dlg* dlg = nullptr;
  std::vector<Rec> recs;
  int m_nLines = 3000;
};

TEST_F(RepeatedHourWindowTest, ListAroundATimeShowsTheTimeLineSelected) {
  enum Op { kGo, kRequest, kNextMinute, kPrevMinute, kNextSecond };
  int checked = 0;
  for (int L : {0, 1}) {
    for (int hour : {1, 2, 3}) {
      if (L == 1 && hour != 2) continue;
      for (const SYSTEMTIME& t : SecondsWithRecords(L, hour, 4)) {
        for (Op op : {kGo, kRequest, kNextMinute, kPrevMinute, kNextSecond}) {
          SCOPED_TRACE(testing::Message() << "time line " << L << " op " << op << " at " << ts::TimeKey(t));
          Request(At(0, 30, 0), L);
          ASSERT_EQ(L, dlg->Timeline());
          SYSTEMTIME from = t;
          switch (op) {
            case kGo: GoTo(t); break;
            case kRequest: Request(t, L); break;
            case kNextMinute:
              ts::AddMinutes(from, -1);
              GoTo(from);
              Click(IDC_NEXT_MIN);
              break;
            case kPrevMinute:
              ts::AddMinutes(from, 1);
              GoTo(from);
              Click(IDC_PREV_MIN);
              break;
            case kNextSecond:
              ts::AddSeconds(from, -1);
              GoTo(from);
              Click(IDC_NEXT_SEC);
              break;
          }
          EXPECT_EQ(ts::TimeKey(t), ts::TimeKey(dlg->CurTime()));
          EXPECT_EQ(L, dlg->Timeline());
          const std::vector<std::string> want = Texts(Window(t, L));
          ASSERT_FALSE(want.empty());
          if (op == kPrevMinute || op == kNextSecond) {
            // A step keeps rows the list already spans; the window's rows come last.
            const std::vector<std::string> got = Listed();
            ASSERT_GE(got.size(), want.size());
            EXPECT_EQ(want, std::vector<std::string>(got.end() - want.size(), got.end()));
          } else {
            EXPECT_EQ(want, Listed());
          }
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 40);
}

// The hand-off passes the time line the window is on.
TEST_F(RepeatedHourWindowTest, HandOffCarriesTheTimeLine) {
  for (int L : {1, 0}) {
    SCOPED_TRACE(L);
    Request(At(2, 30, 0), L);
    ASSERT_EQ(L, dlg->Timeline());
    Click(IDC_REPLEX);
    char dst[16] = {}, minute[16] = {};
    const std::string file = m_dir + "ReplexService.ini";
    GetPrivateProfileStringA("AdvanceDlg", "DST", "", dst, sizeof dst, file.c_str());
    GetPrivateProfileStringA("AdvanceDlg", "Start_Minute", "", minute, sizeof minute, file.c_str());
    EXPECT_EQ(std::to_string(L), dst);
    EXPECT_STREQ("30", minute);
  }
}

// Transaction and text searches from a time on either time line go on in the order the
// records were written, into the other time line when that comes first, and select the hit's
// time line.
TEST_F(RepeatedHourWindowTest, SearchesStartInTheCopyOfTheHourSelected) {
  SearchCondition cond;
  cond.bFindText = true;
  cond.strText = "total";
  GetLocalTime(&cond.stStart);
  dlg->SetFindCondition(cond);
  struct Button {
    int id;
    bool forward;
    bool text;  // "total" in CONTENT, else EVENT 0
  } buttons[] = {{IDC_NEXT_TRAN, true, false},
                 {IDC_PREV_TRAN, false, false},
                 {IDC_FIND_NEXT, true, true},
                 {IDC_FIND_PREV, false, true}};
  int checked = 0;
  for (int L : {0, 1}) {
    for (const SYSTEMTIME& t : SecondsWithRecords(L, 2, 4)) {
      for (const Button& b : buttons) {
        SCOPED_TRACE(testing::Message() << "time line " << L << " button " << b.id << " from " << ts::TimeKey(t));
        Request(At(0, 30, 0), L);
        GoTo(t);
        // The list's last row is where the search starts; it passes over that record.
        const std::vector<int> listed = Window(t, L);
        ASSERT_FALSE(listed.empty());
        ASSERT_EQ(Texts(listed), Listed());
        const int start = listed.back();
        int hit = -1;
        for (int i = start + (b.forward ? 1 : -1); i >= 0 && i < static_cast<int>(recs.size()) && hit < 0;
             i += b.forward ? 1 : -1) {
          if (b.text ? recs[i].content.find("TOTAL") != std::string::npos : recs[i].event == 0) hit = i;
        }
        ASSERT_GE(hit, 0);
        Search(b.id);
        if (recs[hit].dst == L) {
          EXPECT_EQ(std::vector<std::string>{recs[hit].content}, Listed());
        } else {  // the other time line is loaded and its records up to the hit listed
          ASSERT_FALSE(Listed().empty());
          EXPECT_EQ(recs[hit].content, Listed().back());
        }
        EXPECT_EQ(ts::TimeKey(recs[hit].time), ts::TimeKey(dlg->CurTime()));
        EXPECT_EQ(recs[hit].dst, dlg->Timeline());
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 20);
}

// A busier day: a line every few seconds on each time line.
class DenseRepeatedHourWindowTest : public RepeatedHourWindowTest {
 protected:
  DenseRepeatedHourWindowTest() { m_nLines = 30000; }
};

// Playback passes on from the list of a jump: each tick (the player's timer) appends the
// records of the selected time line it has passed, over the repeat on time line 0 and up
// to the end of it on time line 1.
TEST_F(DenseRepeatedHourWindowTest, PlaybackAppendsTheRecordsOfTheTimeLinePassed) {
  // The last records of the hour on each time line: where the first copy and the repeat end.
  SYSTEMTIME lastOf[2] = {};
  for (const Rec& r : recs)
    if (r.time.wHour == 2) lastOf[r.dst == 1] = r.time;
  auto before = [](SYSTEMTIME t, int seconds) {
    t.wMilliseconds = 0;
    ts::AddSeconds(t, -seconds);
    return t;
  };
  struct Case {
    int timeline;
    SYSTEMTIME from;
    int seconds;
  } cases[] = {{0, At(2, 20, 0), 30},
               {1, At(2, 20, 0), 30},
               {0, before(lastOf[0], 15), 40},  // on into 03:00, past the repeat's records
               {1, before(lastOf[1], 15), 40},  // to the end of the repeat
               {0, At(1, 59, 50), 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "time line " << c.timeline << " from " << ts::TimeKey(c.from));
    Request(At(0, 30, 0), c.timeline);
    GoTo(c.from);
    SYSTEMTIME end = c.from;
    ts::AddSeconds(end, c.seconds);
    for (int k = 0; k <= c.seconds; ++k) {
      SYSTEMTIME shown = c.from;
      ts::AddSeconds(shown, k);
      dlg->AppendPlaybackRecords(shown, shown);
    }
    // Everything of the time line after the jump's window began, up to the last tick.
    SYSTEMTIME s = c.from;
    ts::AddSeconds(s, -1);
    std::vector<std::string> want;
    for (const Rec& r : recs)
      if (r.dst == c.timeline && ts::CompareTime(r.time, s) > 0 && ts::CompareTime(r.time, end) <= 0)
        want.push_back(r.content);
    ASSERT_GT(want.size(), 3u);
    EXPECT_EQ(want, Listed());
  }
}

}  // namespace
