// Finding records by time in real day tables: bisection seeks and their refinements.
#include <gtest/gtest.h>

#include <memory>

#include "store/PosRecord.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/store/StoreFixture.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/SqliteFile.h"

using namespace storetest;

namespace {

// T() repeats this date, so records made with At(kDate, ...) and targets made with T() differ in
// time of day alone.
const SYSTEMTIME kDate = ts::MakeTime(2024, 3, 1);

SYSTEMTIME T(int h, int mi, int s, int ms = 0) { return ts::MakeTime(2024, 3, 1, h, mi, s, ms); }

// Writes the lines to a day file in a folder of its own and opens it; the i-th line gets ID and
// position i, counted from 1. The tag must differ between tables open at the same time, as
// FreshDir empties the folder it returns. Failures are reported with EXPECT, because ASSERT can't
// be used in a function that returns a value, so callers check for null.
std::unique_ptr<CTalDB> Table(const std::string& tag, const std::vector<Line>& lines) {
  std::string path = tstest::FreshDir("store_seek_" + tag) + "t.mdb";
  std::string err;
  EXPECT_TRUE(WriteDayFile(path, {"DATA_REGISTER01"}, lines, &err)) << err;
  std::unique_ptr<CTalDB> db(OpenTable(path, "DATA_REGISTER01", true));
  EXPECT_TRUE(db) << path;
  return db;
}

// The failure trace prints these as numbers, so 0 is kFirst and 9 is kLastBeforeMs.
enum Seek { kFirst, kLast, kFirstMs, kLastMs, kFirstMsIncl, kLastMsIncl, kFirstAfter, kLastBefore, kFirstAfterMs,
            kLastBeforeMs };

// Lets one list of cases drive differently shaped seek calls. The Incl variants differ from their
// plain ones in the fourth argument alone, which decides whether a record equal to the target to
// the millisecond is accepted. The last four differ in the flag before stop, which makes
// milliseconds count.
bool RunSeek(Seek s, CTalDB* db, const SYSTEMTIME& t, HANDLE stop = nullptr) {
  switch (s) {
    case kFirst: return SeekFirstAtOrAfter(db, t, stop);
    case kLast: return SeekLastAtOrBefore(db, t, stop);
    case kFirstMs: return SeekFirstAtOrAfterMs(db, t, true, false, stop);
    case kLastMs: return SeekLastAtOrBeforeMs(db, t, true, false, stop);
    case kFirstMsIncl: return SeekFirstAtOrAfterMs(db, t, true, true, stop);
    case kLastMsIncl: return SeekLastAtOrBeforeMs(db, t, true, true, stop);
    case kFirstAfter: return SeekFirstAfterMs(db, t, false, stop);
    case kLastBefore: return SeekLastBeforeMs(db, t, false, stop);
    case kFirstAfterMs: return SeekFirstAfterMs(db, t, true, stop);
    case kLastBeforeMs: return SeekLastBeforeMs(db, t, true, stop);
  }
  return false;
}

// Records at 10:00:00.100, 10:00:00.600 and 10:00:05.000.
TEST(Seek, PairAndFollowerTable) {
  // Positions 1 and 2 share a second, which separates the seeks: after 10:00:00 by whole seconds
  // the next record is 3, while after 10:00:00.100 by milliseconds it is 2.
  auto db = Table("pair", {At(kDate, 10, 0, 0, 100), At(kDate, 10, 0, 0, 600), At(kDate, 10, 0, 5, 0)});
  ASSERT_TRUE(db);
  struct Case {
    Seek seek;
    SYSTEMTIME t;
    bool ok;
    int pos;  // position afterwards (checked also on failure when not 0)
  } cases[] = {
      {kFirst, T(10, 0, 0), true, 1},          // first of the equal pair
      {kFirst, T(10, 0, 0, 900), true, 1},     // milliseconds ignored
      {kFirst, T(9, 0, 0), true, 1},
      {kFirst, T(10, 0, 3), true, 3},
      {kFirst, T(10, 0, 5), true, 3},
      {kFirst, T(10, 0, 6), false, 0},
      {kLast, T(10, 0, 3), true, 2},           // second of the pair
      {kLast, T(10, 0, 0), true, 2},
      {kLast, T(10, 0, 5), true, 3},
      {kLast, T(11, 0, 0), true, 3},
      {kLast, T(9, 59, 59), false, 0},
      {kFirstMs, T(10, 0, 0, 300), true, 2},
      {kFirstMs, T(10, 0, 0, 50), true, 1},
      {kFirstMs, T(10, 0, 0, 600), true, 3},   // equal passed over without inclusive
      {kFirstMsIncl, T(10, 0, 0, 600), true, 2},
      {kFirstMs, T(10, 0, 5, 500), true, 3},   // end of table: the last record
      {kFirstMs, T(10, 0, 3, 500), true, 3},   // other second: no refinement
      {kLastMs, T(10, 0, 0, 300), true, 1},
      {kLastMs, T(10, 0, 0, 100), true, 1},    // start of table: the first record
      {kLastMsIncl, T(10, 0, 0, 600), true, 2},
      {kLastMs, T(10, 0, 0, 700), true, 2},
      {kFirstAfter, T(10, 0, 0), true, 3},     // passes both records of the second
      {kFirstAfter, T(9, 59, 59), true, 1},
      {kFirstAfter, T(10, 0, 5), false, 3},    // runs off: back on the last record
      {kLastBefore, T(10, 0, 5), true, 2},
      {kLastBefore, T(10, 0, 0), false, 1},
      {kFirstAfterMs, T(10, 0, 0, 100), true, 2},
      {kFirstAfterMs, T(10, 0, 0, 600), true, 3},
      {kFirstAfterMs, T(10, 0, 5, 0), false, 3},
      {kLastBeforeMs, T(10, 0, 0, 600), true, 1},
      {kLastBeforeMs, T(10, 0, 5, 0), true, 2},
      {kLastBeforeMs, T(10, 0, 0, 100), false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "seek " << c.seek << " at " << ts::TimeKey(c.t));
    // Puts each case on record 2, so that it doesn't inherit the position where the previous seek
    // ended.
    db->MoveFirst();
    db->MoveNext();  // start elsewhere than the answer
    EXPECT_EQ(c.ok, RunSeek(c.seek, db.get(), c.t));
    if (c.pos) {
      EXPECT_EQ(c.pos, db->GetAbsolutePosition());
    }
  }
}

// The first and the last record are the same here; each seek is tried once with an answer and once
// without.
TEST(Seek, OneRecordTable) {
  auto db = Table("one", {At(kDate, 9, 59, 59)});
  ASSERT_TRUE(db);
  EXPECT_FALSE(SeekFirstAtOrAfter(db.get(), T(10, 0, 0), nullptr));
  EXPECT_TRUE(SeekLastAtOrBefore(db.get(), T(10, 0, 0), nullptr));
  EXPECT_EQ(1, db->GetAbsolutePosition());
  EXPECT_TRUE(SeekFirstAtOrAfter(db.get(), T(9, 59, 59), nullptr));
  EXPECT_FALSE(SeekLastAtOrBefore(db.get(), T(9, 59, 58), nullptr));
}

// Runs of equal seconds of every length 1..5 around many bisection midpoints, against
// the answer found by looking at every record.
TEST(Seek, MatchesLinearAnswerWithRunsOfEqualSeconds) {
  std::vector<Line> lines;
  // Runs parallel to lines: secs[i] is the second, counted from 10:00:00, of the record at
  // position i + 1.
  std::vector<int> secs;
  int s = 0;
  for (int run = 0; run < 40; ++run) {
    // The gap cycle of 3 and the length cycle of 5 share no factor, so 40 runs cover all 15
    // pairings. The first runs are second 1 once, second 3 twice, second 6 three times and second
    // 7 four times; the last is second 79, for 120 records in all.
    s += 1 + run % 3;  // gaps of 0..2 empty seconds
    for (int k = 0; k <= run % 5; ++k) {
      lines.push_back(At(kDate, 10, s / 60, s % 60));
      secs.push_back(s);
    }
  }
  auto db = Table("runs", lines);
  ASSERT_TRUE(db);
  const int n = static_cast<int>(secs.size());
  // Goes from 0, before the first record, to 80, after the last, so both seeks also meet a target
  // without an answer.
  for (int t = 0; t <= s + 1; ++t) {
    SYSTEMTIME target = T(10, t / 60, t % 60);
    // Positions count from 1, which leaves 0 to mean no answer and to keep the scans going. With
    // the records starting at seconds 1, 3, 3, t = 2 gives first = 2 and last = 1.
    int first = 0, last = 0;
    for (int i = 0; i < n && !first; ++i)
      if (secs[i] >= t) first = i + 1;
    for (int i = n - 1; i >= 0 && !last; --i)
      if (secs[i] <= t) last = i + 1;
    SCOPED_TRACE(t);
    EXPECT_EQ(first != 0, SeekFirstAtOrAfter(db.get(), target, nullptr));
    if (first) {
      EXPECT_EQ(first, db->GetAbsolutePosition());
    }
    // This seek starts wherever the one before left the table, so its result must not depend on
    // the current record.
    EXPECT_EQ(last != 0, SeekLastAtOrBefore(db.get(), target, nullptr));
    if (last) {
      EXPECT_EQ(last, db->GetAbsolutePosition());
    }
  }
}

TEST(Seek, StopEventEndsEverySeek) {
  auto db = Table("stop", {At(kDate, 10, 0, 0, 100), At(kDate, 10, 0, 0, 600), At(kDate, 10, 0, 5, 0)});
  auto one = Table("stop1", {At(kDate, 10, 0, 0)});
  ASSERT_TRUE(db && one);
  // Manual-reset and set from the start: a wait doesn't clear it, so each seek below finds it set.
  HANDLE stop = CreateEventA(nullptr, TRUE, TRUE, nullptr);
  for (Seek s : {kFirst, kLast, kFirstMs, kLastMs, kFirstAfter, kLastBefore, kFirstAfterMs, kLastBeforeMs}) {
    SCOPED_TRACE(s);
    // Without the stop, this target has an answer for each of these seeks, so the false on the
    // next line comes from the event.
    EXPECT_TRUE(RunSeek(s, db.get(), T(10, 0, 3))) << "not stopped";
    EXPECT_FALSE(RunSeek(s, db.get(), T(10, 0, 3), stop));
    // One record leaves nothing to halve, yet the event must still be noticed: kFirst and kLast
    // would match this record exactly.
    EXPECT_FALSE(RunSeek(s, one.get(), T(10, 0, 0), stop));
  }
  RecordAccess access;
  // The member seek takes no handle, so it has to use the one stored here.
  access.SetStopEvent(stop);
  EXPECT_FALSE(access.SeekFirstAtOrAfter(db.get(), T(10, 0, 0)));
  CloseHandle(stop);
}

TEST(Seek, RecordWithoutTimeFailsTheSeek) {
  std::string path = tstest::FreshDir("store_seek_null") + "t.mdb";
  std::string err;
  ASSERT_TRUE(WriteDayFile(path, {"DATA_REGISTER01"}, {At(kDate, 10, 0, 0), At(kDate, 10, 0, 1), At(kDate, 10, 0, 2)},
                           &err))
      << err;
  {
    // Works on the file just written, whose row 2 the UPDATE needs; the block ends f before
    // OpenTable opens the same path.
    tsgen::SqliteFile f;
    ASSERT_TRUE(f.Create(path, false));
    ASSERT_TRUE(f.Exec("UPDATE DATA_REGISTER01 SET TIME = NULL WHERE ID = 2")) << f.Error();
  }
  std::unique_ptr<CTalDB> db(OpenTable(path, "DATA_REGISTER01", true));
  ASSERT_TRUE(db);
  SYSTEMTIME rt;
  db->SetAbsolutePosition(2);
  EXPECT_FALSE(ReadRecordTime(db.get(), &rt));
  // Record 3 would answer this seek and record 1 the next one, so false shows that an unreadable
  // time ends the search instead of being stepped over.
  EXPECT_FALSE(SeekFirstAtOrAfter(db.get(), T(10, 0, 1), nullptr));  // first midpoint is record 2
  EXPECT_FALSE(SeekLastAtOrBefore(db.get(), T(10, 0, 1), nullptr));
}

// OpenTable gives null for an empty table just as for a missing one, so a table it returns has at
// least one record.
TEST(Seek, EmptyOrMissingTable) {
  std::string dir = tstest::FreshDir("store_seek_empty");
  std::string err;
  ASSERT_TRUE(WriteDayFile(dir + "e.mdb", {"DATA_REGISTER01"}, {}, &err)) << err;
  EXPECT_EQ(nullptr, OpenTable(dir + "e.mdb", "DATA_REGISTER01", true));   // no record
  EXPECT_EQ(nullptr, OpenTable(dir + "e.mdb", "DATA_REGISTER02", true));   // no table
  EXPECT_EQ(nullptr, OpenTable(dir + "none.mdb", "DATA_REGISTER01", true)); // no file
  EXPECT_FALSE(SeekFirstAtOrAfter(nullptr, T(10, 0, 0), nullptr));
}

TEST(Seek, RecordTimeCarriesMilliseconds) {
  auto db = Table("ms", {At(kDate, 23, 59, 59, 999)});
  ASSERT_TRUE(db);
  SYSTEMTIME rt;
  ASSERT_TRUE(ReadRecordTime(db.get(), &rt));
  EXPECT_EQ(0, ts::CompareTime(T(23, 59, 59, 999), rt));
  // 1 March 2024 was a Friday, which would be 5; the 0 shows that the weekday is not filled in.
  EXPECT_EQ(0, rt.wDayOfWeek);
  // rt still holds 999 from the first read, so 0 shows that this call clears the field.
  ASSERT_TRUE(ReadRecordTime(db.get(), &rt, false));
  EXPECT_EQ(0, rt.wMilliseconds);
}

TEST(Seek, PosRecordReadsEveryField) {
  std::string path = tstest::FreshDir("store_posrecord") + "t.mdb";
  std::string err;
  ASSERT_TRUE(WriteDayFile(path, {"DATA_REGISTER01"},
                           {At(kDate, 10, 0, 0, 250, "TOTAL 5.00", POSEVENT_VOID), At(kDate, 10, 0, 1)}, &err))
      << err;
  {
    tsgen::SqliteFile f;
    ASSERT_TRUE(f.Create(path, false));
    // WriteDayFile gives these columns fixed values, so others are set here to reveal a mixed-up
    // column. 2147483649 is 0x80000001, too large for a signed 32-bit int; ColorKey must keep the
    // bits and come out negative.
    ASSERT_TRUE(f.Exec("UPDATE DATA_REGISTER01 SET DST = 1, DEVICE = 7, CAMERA = 3, NOTE = 'n', "
                       "COLORKEY01_32 = 2147483649 WHERE ID = 1"))
        << f.Error();
    ASSERT_TRUE(f.Exec("UPDATE DATA_REGISTER01 SET EVENT = NULL, CONTENT = NULL WHERE ID = 2")) << f.Error();
  }
  std::unique_ptr<CTalDB> db(OpenTable(path, "DATA_REGISTER01", true));
  ASSERT_TRUE(db);
  db->MoveFirst();
  PosRecord r;
  ASSERT_TRUE(ReadPosRecord(db.get(), &r));
  EXPECT_EQ(0, ts::CompareTime(T(10, 0, 0, 250), r.Time));
  EXPECT_EQ(1, r.Timeline);
  EXPECT_EQ(POSEVENT_VOID, r.Event);
  EXPECT_EQ(7, r.Device);
  EXPECT_EQ(3, r.Camera);
  EXPECT_EQ("TOTAL 5.00", r.Content);
  EXPECT_EQ("n", r.Note);
  EXPECT_EQ(static_cast<int>(0x80000001u), r.ColorKey);
  EXPECT_EQ(1, r.AbsolutePosition);
  db->MoveNext();
  // r still holds record 1, so the 0 and the empty text show that NULL columns overwrite old
  // values.
  ASSERT_TRUE(ReadPosRecord(db.get(), &r));
  EXPECT_EQ(0, r.Event);
  EXPECT_EQ("", r.Content);
  EXPECT_EQ(2, r.Bookmark);
  db->MoveNext();
  EXPECT_FALSE(ReadPosRecord(db.get(), &r)) << "EOF";
}

}  // namespace
