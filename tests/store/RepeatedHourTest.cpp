// The day the recorder's clock went back, as the generator writes it: TIME falls back an
// hour in ID order. Seeks and the start of searches on each time line against the answers
// read from the same table record by record.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "module/Globals.h"
#include "store/DayDbList.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/Generator.h"

using namespace storetest;

namespace {

const SYSTEMTIME kBack = ts::MakeTime(2024, 10, 27);     // the clock goes back 03:00 -> 02:00
const SYSTEMTIME kOrdinary = ts::MakeTime(2024, 10, 26);

SYSTEMTIME T(const SYSTEMTIME& d, int h, int mi, int s, int ms = 0) {
  return ts::MakeTime(d.wYear, d.wMonth, d.wDay, h, mi, s, ms);
}

struct Rec {
  SYSTEMTIME time;
  int dst;
  int event;
};

class RepeatedHourTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tstest::FreshDir("store_repeated_hour");
    tsgen::GenOptions opt;
    opt.root = dir;
    opt.from = kOrdinary;
    opt.to = kBack;
    opt.nCameras = 1;
    opt.wDBMode = 2;
    opt.nLinesPerDay = 3000;
    std::string err;
    ASSERT_TRUE(tsgen::GenPosData(opt, &err)) << err;
    g_strDBRoot = dir;
    g_wDBMode = 2;
    back.reset(OpenTable(tsgen::GenDayFilePath(opt, kBack, false), "DATA_REGISTER01", true));
    ordinary.reset(OpenTable(tsgen::GenDayFilePath(opt, kOrdinary, false), "DATA_REGISTER01", true));
    ASSERT_TRUE(back && ordinary);
    recs = ReadAll(back.get());
    int repeat = 0;
    for (const Rec& r : recs) repeat += r.dst == 1;
    ASSERT_GT(repeat, 20) << "the generated day has a repeated hour";
    bool fallsBack = false;
    for (size_t i = 1; i < recs.size(); ++i) fallsBack |= ts::CompareTime(recs[i].time, recs[i - 1].time) < 0;
    ASSERT_TRUE(fallsBack) << "TIME goes back in ID order";
  }

  static std::vector<Rec> ReadAll(CTalDB* db) {
    std::vector<Rec> v;
    for (db->MoveFirst(); !db->IsEof(); db->MoveNext()) {
      Rec r{};
      int e = 0;
      EXPECT_TRUE(ReadRecordTime(db, &r.time));
      r.dst = ReadTimelineField(db);
      ReadIntField(db, "EVENT", &e);
      r.event = e;
      v.push_back(r);
    }
    return v;
  }

  // 1-based positions of the records of time line L, in ID order.
  std::vector<int> Of(int L) const {
    std::vector<int> p;
    for (size_t i = 0; i < recs.size(); ++i)
      if (recs[i].dst == L) p.push_back(static_cast<int>(i) + 1);
    return p;
  }
  const SYSTEMTIME& At(int pos) const { return recs[pos - 1].time; }
  // The time line a seek for t on L keeps to: L, or 0 outside the seconds L's records span.
  int Effective(const SYSTEMTIME& t, int L) const {
    const std::vector<int> p = Of(L);
    if (L == 0) return 0;
    if (p.empty() || ts::CompareToSecond(t, At(p.front())) < 0 || ts::CompareToSecond(t, At(p.back())) > 0) return 0;
    return L;
  }

  // First record of the time line at or after t (milliseconds included, or only seconds);
  // 0 when none. With bLast the last at or before t.
  int Linear(const SYSTEMTIME& t, int L, bool bLast, bool bMs) const {
    const std::vector<int> p = Of(Effective(t, L));
    int found = 0;
    for (int q : p) {
      const int c = bMs ? ts::CompareTime(At(q), t) : ts::CompareToSecond(At(q), t);
      if (!bLast && c >= 0) return q;
      if (bLast && c <= 0) found = q;
    }
    return found;
  }

  std::vector<SYSTEMTIME> Times() const {
    std::vector<SYSTEMTIME> v;
    for (int m = 0; m < 6 * 60; m += 7) v.push_back(T(kBack, m / 60, m % 60, 13, 500));
    for (SYSTEMTIME t : {T(kBack, 2, 0, 0), T(kBack, 2, 15, 0), T(kBack, 2, 59, 59), T(kBack, 2, 59, 59, 999),
                         T(kBack, 3, 0, 0), T(kBack, 1, 59, 59), T(kBack, 0, 0, 0), T(kBack, 23, 59, 59, 999)})
      v.push_back(t);
    // Every record of the repeated hour and of the hour before it, and a millisecond off.
    for (const Rec& r : recs) {
      if (r.time.wHour != 2) continue;
      SYSTEMTIME a = r.time, b = r.time;
      ts::AddMilliseconds(a, -1);
      ts::AddMilliseconds(b, 1);
      for (const SYSTEMTIME& t : {r.time, a, b}) v.push_back(t);
    }
    return v;
  }

  std::string dir;
  std::unique_ptr<CTalDB> back, ordinary;
  std::vector<Rec> recs;
};

TEST_F(RepeatedHourTest, SeeksKeepToTheTimeLineAskedFor) {
  CTalDB* db = back.get();
  int checked = 0;
  for (int L : {0, 1}) {
    for (const SYSTEMTIME& t : Times()) {
      SCOPED_TRACE(testing::Message() << "time line " << L << " at " << ts::TimeKey(t));
      const int first = Linear(t, L, false, false), last = Linear(t, L, true, false);
      EXPECT_EQ(first != 0, SeekFirstAtOrAfter(db, t, nullptr, L));
      if (first) {
        EXPECT_EQ(first, db->GetAbsolutePosition());
      }
      EXPECT_EQ(last != 0, SeekLastAtOrBefore(db, t, nullptr, L));
      if (last) {
        EXPECT_EQ(last, db->GetAbsolutePosition());
      }

      // Milliseconds included; the time line's last (first) record when its records of t's
      // second all lie before (after) t.
      const std::vector<int> p = Of(Effective(t, L));
      const int firstMs = Linear(t, L, false, true), lastMs = Linear(t, L, true, true);
      const int wantFirst = firstMs && first && ts::CompareToSecond(At(first), t) == 0 ? firstMs
                            : first && ts::CompareToSecond(At(first), t) == 0        ? p.back()
                                                                                      : first;
      EXPECT_EQ(wantFirst != 0, SeekFirstAtOrAfterMs(db, t, true, true, nullptr, L));
      if (wantFirst) {
        EXPECT_EQ(wantFirst, db->GetAbsolutePosition());
      }
      const int wantLast = lastMs && last && ts::CompareToSecond(At(last), t) == 0 ? lastMs
                           : last && ts::CompareToSecond(At(last), t) == 0        ? p.front()
                                                                                  : last;
      EXPECT_EQ(wantLast != 0, SeekLastAtOrBeforeMs(db, t, true, true, nullptr, L));
      if (wantLast) {
        EXPECT_EQ(wantLast, db->GetAbsolutePosition());
      }

      // Strictly past t, to the millisecond.
      int after = 0, before = 0;
      for (int q : p) {
        if (!after && ts::CompareTime(At(q), t) > 0) after = q;
        if (ts::CompareTime(At(q), t) < 0) before = q;
      }
      if (first) {
        EXPECT_EQ(after != 0, SeekFirstAfterMs(db, t, true, nullptr, L));
        if (after) {
        EXPECT_EQ(after, db->GetAbsolutePosition());
      }
      }
      if (last) {
        EXPECT_EQ(before != 0, SeekLastBeforeMs(db, t, true, nullptr, L));
        if (before) {
        EXPECT_EQ(before, db->GetAbsolutePosition());
      }
      }
      ++checked;
    }
  }
  EXPECT_GT(checked, 100);
}

TEST_F(RepeatedHourTest, MovingOnATimeLinePassesOverTheOtherOne) {
  CTalDB* db = back.get();
  for (int L : {0, 1}) {
    for (bool forward : {true, false}) {
      SCOPED_TRACE(testing::Message() << "time line " << L << (forward ? " forward" : " backward"));
      std::vector<int> want = Of(L), got;
      if (!forward) std::reverse(want.begin(), want.end());
      ASSERT_TRUE(db->SetAbsolutePosition(want.front()));
      StopPoll never;
      do got.push_back(db->GetAbsolutePosition());
      while (MoveOnTimeline(db, L, forward, never));
      EXPECT_EQ(want, got);
      EXPECT_EQ(want.back(), db->GetAbsolutePosition()) << "stays on the last one";
    }
  }
}

// A seek reads about log2(count) records on a day without a repeat, and a few times that on
// the day with one.
TEST_F(RepeatedHourTest, SeeksReadLogarithmicallyManyRecords) {
  struct Case {
    CTalDB* db;
    int timeline;
    double factor;  // bound: factor * (log2(count) + 2) reads
  } cases[] = {{ordinary.get(), 0, 1}, {ordinary.get(), kAnyTimeline, 1}, {back.get(), 0, 4}, {back.get(), 1, 6}};
  for (const Case& c : cases) {
    const long n = c.db->GetRecordCount();
    const double bound = c.factor * (std::log2(static_cast<double>(n)) + 2);
    SYSTEMTIME d{};
    c.db->MoveFirst();
    ReadRecordTime(c.db, &d);
    // The first seek on a repeat's time line looks for its stretch (every 1/4096 of the table).
    if (c.timeline > 0) SeekFirstAtOrAfter(c.db, d, nullptr, c.timeline);
    for (int m = 0; m < 24 * 60; m += 37) {
      const SYSTEMTIME t = T(d, m / 60, m % 60, 30);
      SCOPED_TRACE(testing::Message() << ts::TimeKey(t) << " time line " << c.timeline << " of " << n);
      const long before = SeekReadCount();
      SeekFirstAtOrAfter(c.db, t, nullptr, c.timeline);
      EXPECT_LE(SeekReadCount() - before, bound);
      const long middle = SeekReadCount();
      SeekLastAtOrBefore(c.db, t, nullptr, c.timeline);
      EXPECT_LE(SeekReadCount() - middle, bound);
    }
  }
}

// Where a search starts on the selected time line, and the transaction start it finds next
// or previous: the record order of the table, whichever time line the hit is on.
TEST_F(RepeatedHourTest, SearchesStartOnTheSelectedTimeLine) {
  DayDbList list;
  RecordAccess access;
  access.SetToday(ts::MakeTime(2024, 11, 5));
  access.SetCamera(0);
  BuildRegisterDayList(list, kBack, kBack, 0, &access);
  ASSERT_EQ(1, list.Count());
  access.SetDayList(&list);
  Matcher start;
  start.bEvent = true;
  start.nEvent = 0;
  for (int L : {0, 1}) {
    access.SetTimeline(L);
    for (bool forward : {true, false}) {
      for (const SYSTEMTIME& t : Times()) {
        SCOPED_TRACE(testing::Message() << "time line " << L << (forward ? " forward" : " backward") << " from "
                                        << ts::TimeKey(t));
        // The first record of the time line at or after t (last at or before); when t lies
        // beyond the time line's records within their last second, the record after them.
        int from = Linear(t, L, !forward, true);
        if (!from) {
          const int sec = Linear(t, L, !forward, false);
          const std::vector<int> p = Of(Effective(t, L));
          if (sec && ts::CompareToSecond(At(sec), t) == 0) from = forward ? p.back() + 1 : p.front() - 1;
          if (from < 1 || from > static_cast<int>(recs.size())) from = 0;
        }
        access.ResetCursor();
        const bool ok = access.PositionSearchAt(t, forward);
        if (!from) {
          EXPECT_FALSE(ok && access.Cursor().GetDb() == list.Days[0].pDb);
          continue;
        }
        ASSERT_TRUE(ok);
        EXPECT_EQ(from, access.Cursor().GetDb()->GetAbsolutePosition());
        int hit = 0;
        for (int q = from; q >= 1 && q <= static_cast<int>(recs.size()) && !hit; q += forward ? 1 : -1)
          if (recs[q - 1].event == 0) hit = q;
        const bool found = access.ScanDays(forward, start, false);
        EXPECT_EQ(hit != 0, found);
        if (hit && found) {
        EXPECT_EQ(hit, access.Cursor().GetDb()->GetAbsolutePosition());
      }
      }
    }
  }
  access.ResetCursor();
}

}  // namespace
