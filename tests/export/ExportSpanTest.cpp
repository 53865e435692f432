// The span rules of the evidence export over small day tables.
#include <gtest/gtest.h>

#include "export/ExportSpan.h"
#include "core/TimeOps.h"
#include "store/PosRecord.h"

namespace {

// A line: "hh:mm:ss" and its event (S start, X stop, V void, . item).
struct L {
  // Day() reads this with sscanf into hour, minute and second; the day of the month comes from
  // Day's own argument.
  const char* time;
  char ev;
};

// Builds one day's table in June 2024. Ids count up from firstId in the order given, so list the
// lines in time order. Two days built with the same firstId share ids, as kDay1 and kDay2 do.
ExportDay Day(int d, std::initializer_list<L> lines, int firstId = 1) {
  ExportDay day;
  day.Day = ts::MakeTime(2024, 6, d);
  int id = firstId;
  for (const L& l : lines) {
    ExportRecord r;
    r.nId = id++;
    int h = 0, m = 0, s = 0;
    sscanf(l.time, "%d:%d:%d", &h, &m, &s);
    r.Time = ts::MakeTime(2024, 6, d, h, m, s);
    // A letter other than S, X or V gets event 3, the plain item.
    r.nEvent = l.ev == 'S' ? POSEVENT_START : l.ev == 'X' ? POSEVENT_STOP : l.ev == 'V' ? POSEVENT_VOID : 3;
    // The letter plus the id, such as "S4", so that a failed comparison shows which line it was.
    r.strContent = std::string(1, l.ev) + std::to_string(r.nId);
    day.Rows.push_back(r);
  }
  return day;
}

// Writes the span as "day:id" pairs with a blank between them, such as "1:4 2:1". The day is taken
// from the record's time because ids start again at 1 in the next table, so an id alone would not
// say which table a line came from.
std::string Ids(const ExportSpan& s) {
  std::string out;
  for (const ExportRecord& r : s.Records)
    out += (out.empty() ? "" : " ") + std::to_string(ts::DateOf(r.Time).wDay) + ":" + std::to_string(r.nId);
  return out;
}

struct Case {
  const char* name;
  // Counted from 0 while ids start at 1, so row 4 is the line with id 5.
  int row;        // selected row of day 2
  // In seconds, and inclusive: a line exactly this far from the selected one belongs to the span.
  int margin;
  bool prev, next;  // whether days 1 and 3 have tables
  const char* ids;  // "day:id ..."
  // Tells whether the selected line itself lies in a transaction. It stays false for an outside
  // line even if the margin pulls transaction lines into the span.
  bool transaction;
  bool stopMissing;
};

// Day 1 ends in a transaction that runs past midnight; day 2 holds a closed transaction,
// loose lines and one that never stops; day 3 has lines but no Stop.
const ExportDay kDay1 = Day(1, {{"23:58:00", 'S'}, {"23:58:10", 'X'}, {"23:59:50", 'S'}, {"23:59:55", '.'}}, 1);
// The gaps decide the cases. Id 3 at 00:00:20 is exactly 30 s after the Start at 23:59:50, so a
// margin of 30 reaches back to 1:3. Id 8 at 10:00:30 is likewise 30 s after id 4, while id 9 is 40
// s away and stays out.
const ExportDay kDay2 = Day(2, {{"00:00:02", '.'},   // 1 in the transaction of day 1
                                {"00:00:05", 'X'},   // 2 its stop
                                {"00:00:20", '.'},   // 3 outside
                                {"10:00:00", 'S'},   // 4
                                {"10:00:01", '.'},   // 5
                                {"10:00:02", 'V'},   // 6
                                {"10:00:03", 'X'},   // 7
                                {"10:00:30", '.'},   // 8 outside, 27 s after the stop
                                {"10:01:10", '.'},   // 9 outside, 40 s later
                                {"20:00:00", 'S'},   // 10 never stopped
                                {"20:00:01", '.'}},  // 11
                            1);
// Having neither Start nor Stop, this day leaves the transaction open that began with id 10 of day
// 2, and its lines must not be added to that span.
const ExportDay kDay3 = Day(3, {{"08:00:00", '.'}, {"08:00:01", 'V'}}, 1);

TEST(ExportSpanTest, RulesAroundTheSelectedLine) {
  const Case cases[] = {
      {"inside", 4, 30, true, true, "2:4 2:5 2:6 2:7", true, false},
      {"on its start line", 3, 30, true, true, "2:4 2:5 2:6 2:7", true, false},
      {"on its stop line", 6, 30, true, true, "2:4 2:5 2:6 2:7", true, false},
      {"outside: the lines within the margin", 7, 30, true, true, "2:4 2:5 2:6 2:7 2:8", false, false},
      {"outside with a smaller margin", 7, 10, true, true, "2:8", false, false},
      {"outside, the margin reaching back over midnight", 2, 30, true, true, "1:3 1:4 2:1 2:2 2:3", false, false},
      {"across midnight, after it", 0, 30, true, true, "1:3 1:4 2:1 2:2", true, false},
      {"across midnight on its stop", 1, 30, true, true, "1:3 1:4 2:1 2:2", true, false},
      {"no day before: the first lines are outside", 0, 3, false, true, "2:1 2:2", false, false},
      {"no stop: the end of the day after the next is checked", 10, 30, true, true, "2:10 2:11", true, true},
      {"no stop and no next day", 9, 30, true, false, "2:10 2:11", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts the requests per day offset: index 0 is the day before, index 2 the day after.
    int asked[3] = {};
    ExportDayProvider other = [&](int off) -> const ExportDay* {
      ++asked[off + 1];
      // A null pointer stands for a day that has no table.
      if (off < 0) return c.prev ? &kDay1 : nullptr;
      return c.next ? &kDay3 : nullptr;
    };
    ExportSpan s;
    ASSERT_TRUE(FindExportSpan(kDay2, c.row, c.margin, other, &s));
    EXPECT_EQ(c.ids, Ids(s));
    EXPECT_EQ(c.transaction, s.bTransaction);
    EXPECT_EQ(c.stopMissing, s.bStopMissing);
    ASSERT_GE(s.nSelected, 0);
    // Guards the index into the joined records, which differs from the row once day 1 adds lines:
    // row 0 of "1:3 1:4 2:1 2:2" has to be found at index 2.
    EXPECT_EQ(kDay2.Rows[c.row].nId, s.Records[s.nSelected].nId);
    // A neighbouring day may be asked for once at most, however many lines are examined.
    EXPECT_LE(asked[0], 1);
    EXPECT_LE(asked[2], 1);
  }
}

TEST(ExportSpanTest, SourcesNameEachDayWithItsFirstAndLastId) {
  ExportSpan s;
  // Row 0 lies in the transaction that began on day 1, so both tables contribute: ids 3 to 4 of
  // the first and 1 to 2 of the second.
  ASSERT_TRUE(FindExportSpan(kDay2, 0, 30, [](int off) { return off < 0 ? &kDay1 : &kDay3; }, &s));
  ASSERT_EQ(2u, s.Sources.size());
  EXPECT_EQ(1, s.Sources[0].Day.wDay);
  EXPECT_EQ(3, s.Sources[0].nFirstId);
  EXPECT_EQ(4, s.Sources[0].nLastId);
  EXPECT_EQ(2, s.Sources[1].Day.wDay);
  EXPECT_EQ(1, s.Sources[1].nFirstId);
  EXPECT_EQ(2, s.Sources[1].nLastId);
}

TEST(ExportSpanTest, ANewStartEndsATransactionWithoutStop) {
  // The Stop with id 4 belongs to the second Start. The first transaction therefore ends before id
  // 3 and counts as having no Stop.
  const ExportDay d = Day(2, {{"10:00:00", 'S'}, {"10:00:01", '.'}, {"10:00:02", 'S'}, {"10:00:03", 'X'}});
  ExportSpan s;
  // With a null provider the search has to manage with the given day alone.
  ASSERT_TRUE(FindExportSpan(d, 1, 30, nullptr, &s));
  EXPECT_EQ("2:1 2:2", Ids(s));
  EXPECT_TRUE(s.bStopMissing);
}

TEST(ExportSpanTest, ARegisterWithoutTransactionLinesTakesTheMargin) {
  // Distances from the first line are 29, 30 and 61 s, which puts the limit of 30 between the
  // third and the fourth line.
  const ExportDay d = Day(2, {{"10:00:00", '.'}, {"10:00:29", '.'}, {"10:00:30", '.'}, {"10:01:01", '.'}});
  ExportSpan s;
  ASSERT_TRUE(FindExportSpan(d, 0, 30, nullptr, &s));
  EXPECT_EQ("2:1 2:2 2:3", Ids(s));
  EXPECT_FALSE(s.bTransaction);
  // The margin counts milliseconds: 30.001 s is outside.
  ExportDay e = d;
  e.Rows[2].Time.wMilliseconds = 1;
  // The same span object is passed again, so the call must replace the three records of the first
  // result, not add to them.
  ASSERT_TRUE(FindExportSpan(e, 0, 30, nullptr, &s));
  EXPECT_EQ("2:1 2:2", Ids(s));
}

TEST(ExportSpanTest, ARowOutsideTheTableFails) {
  ExportSpan s;
  EXPECT_FALSE(FindExportSpan(kDay2, -1, 30, nullptr, &s));
  // The row count is the first index past the end; the last valid row is one less.
  EXPECT_FALSE(FindExportSpan(kDay2, int(kDay2.Rows.size()), 30, nullptr, &s));
  EXPECT_FALSE(FindExportSpan(ExportDay(), 0, 30, nullptr, &s));
}

}  // namespace
