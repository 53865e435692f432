// The quick search window on the generator's day whose clock goes back: each operation on
// both time lines against the records of the day file.
#include "tests/quicksearch/RepeatedHourFixture.h"

namespace {

using rhtest::At;
using rhtest::Rec;
using rhtest::RepeatedHourWindowTest;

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
