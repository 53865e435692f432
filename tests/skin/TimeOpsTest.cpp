/*
 * Checks SYSTEMTIME arithmetic, comparison, differences, text keys and the follow-midnight step
 * against literal dates, and day arithmetic also against the system's FILETIME conversions. Start
 * times are built with MakeTime, the operation runs on a copy, and results are compared as
 * 17-digit keys, so a failure prints a readable time. Because so many checks lean on the key
 * format, a round trip test pins that format to a literal of its own. The tests share no changing
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include "core/TimeOps.h"

using ts::MakeTime;

namespace {

// The key is year (4), month, day, hour, minute, second (2 each) and milliseconds (3), zero
// padded. It leaves the day of week out, so tests that care about wDayOfWeek compare it
// separately.
std::string K(const SYSTEMTIME& t) { return ts::TimeKey(t); }

struct AddCase {
  const char* name;
  SYSTEMTIME start;
  void (*op)(SYSTEMTIME&, long long);
  long long amount;
  // Compared with a std::string by EXPECT_EQ, so the characters count and not the pointers.
  const char* expect;  // time key
};

// Gives AddMonths the signature that op needs. The narrowing loses nothing here, as the month
// counts in the table run from -1 to 15.
void AddMonthsLL(SYSTEMTIME& t, long long n) { ts::AddMonths(t, static_cast<int>(n)); }

// Rows aim at one carry or clamp each. 146097 is 400 * 365 + 97 leap days, a full Gregorian cycle,
// so the date returns to 1 January. 1700000000 seconds are 19675 days and 80000 seconds, which is
// 22:13:20. 30 November plus 15 months lands in February 2025 and clamps to 28.
const AddCase kAddCases[] = {
    {"day into leap day 2004", MakeTime(2004, 2, 28), ts::AddDays, 1, "20040229000000000"},
    {"day over leap day 2004", MakeTime(2004, 2, 29), ts::AddDays, 1, "20040301000000000"},
    {"no leap day in 2100", MakeTime(2100, 2, 28), ts::AddDays, 1, "21000301000000000"},
    {"leap day in 2000", MakeTime(2000, 2, 28), ts::AddDays, 1, "20000229000000000"},
    {"no leap day in 2023", MakeTime(2023, 2, 28), ts::AddDays, 1, "20230301000000000"},
    {"back over 2100 March", MakeTime(2100, 3, 1), ts::AddDays, -1, "21000228000000000"},
    {"second back over midnight", MakeTime(2024, 5, 1), ts::AddSeconds, -1, "20240430235959000"},
    {"second back over new year", MakeTime(2024, 1, 1), ts::AddSeconds, -1, "20231231235959000"},
    {"ms forward over new year", MakeTime(2023, 12, 31, 23, 59, 59, 999), ts::AddMilliseconds, 1,
     "20240101000000000"},
    {"ms backward keeps ms", MakeTime(2024, 3, 1, 0, 0, 0, 5), ts::AddMilliseconds, -10,
     "20240229235959995"},
    {"minutes over an hour", MakeTime(2024, 6, 30, 23, 50, 10, 7), ts::AddMinutes, 15,
     "20240701000510007"},
    {"hours back over a month", MakeTime(2024, 3, 1, 2), ts::AddHours, -3, "20240229230000000"},
    {"a year of days", MakeTime(2023, 1, 1), ts::AddDays, 365, "20240101000000000"},
    {"a leap year of days", MakeTime(2024, 1, 1), ts::AddDays, 366, "20250101000000000"},
    {"400 years of days", MakeTime(2000, 1, 1), ts::AddDays, 146097, "24000101000000000"},
    {"many seconds", MakeTime(1970, 1, 1), ts::AddSeconds, 1700000000LL, "20231114221320000"},
    {"month clamps to 29 Feb", MakeTime(2024, 1, 31), AddMonthsLL, 1, "20240229000000000"},
    {"month clamps to 28 Feb", MakeTime(2100, 1, 31), AddMonthsLL, 1, "21000228000000000"},
    {"month back over year", MakeTime(2024, 1, 15, 8), AddMonthsLL, -1, "20231215080000000"},
    {"months forward over years", MakeTime(2023, 11, 30), AddMonthsLL, 15, "20250228000000000"},
    {"month clamps to 30 Apr", MakeTime(2024, 3, 31), AddMonthsLL, 1, "20240430000000000"},
};

class AddTest : public ::testing::TestWithParam<AddCase> {};

TEST_P(AddTest, CarriesThroughTheCalendar) {
  const AddCase& c = GetParam();
  // The operations change their argument in place and the parameter is const, so each case works
  // on a copy.
  SYSTEMTIME t = c.start;
  c.op(t, c.amount);
  EXPECT_EQ(c.expect, K(t)) << c.name;
  EXPECT_TRUE(ts::IsValidTime(t)) << c.name;
  // Day of week agrees with a fresh construction of the same date.
  EXPECT_EQ(MakeTime(t.wYear, t.wMonth, t.wDay).wDayOfWeek, t.wDayOfWeek) << c.name;
}

// Turns each row into a test of its own, so one failing row does not hide the rest. Generated test
// names carry just an index, which is why the checks print c.name.
INSTANTIATE_TEST_SUITE_P(Cases, AddTest, ::testing::ValuesIn(kAddCases));

TEST(TimeOps, DayOfWeekMatchesKnownDates) {
  struct {
    SYSTEMTIME t;
    // Counted as in SYSTEMTIME, from 0 for Sunday to 6 for Saturday: 1 January 1970 was a
    // Thursday, hence 4.
    WORD dow;
  } cases[] = {
      {MakeTime(1970, 1, 1), 4}, {MakeTime(2000, 1, 1), 6}, {MakeTime(2024, 2, 29), 4},
      {MakeTime(2100, 3, 1), 1}, {MakeTime(1601, 1, 1), 1},
  };
  for (auto& c : cases) EXPECT_EQ(c.dow, c.t.wDayOfWeek) << K(c.t);
}

TEST(TimeOps, AddDaysMatchesFileTimeArithmetic) {
  // Independent check through the system's own conversions.
  SYSTEMTIME base = MakeTime(1999, 12, 30, 13, 14, 15, 16);
  // The offsets cross the missing leap day of 1900 (-40000), the leap day of 2000 (1000 and 36525)
  // and the year end, and 0 must change nothing. All results stay after 1601, where FILETIME
  // begins.
  for (long long n : {-40000LL, -367LL, -1LL, 0LL, 59LL, 1000LL, 36525LL}) {
    FILETIME ft;
    ASSERT_TRUE(SystemTimeToFileTime(&base, &ft));
    // FILETIME holds two 32-bit halves; going through the union lets the addition carry from the
    // low half into the high one.
    ULARGE_INTEGER u;
    u.LowPart = ft.dwLowDateTime;
    u.HighPart = ft.dwHighDateTime;
    // A day is 86400 seconds of 10000000 ticks of 100 ns. A negative product becomes a huge
    // unsigned value, and the addition wraps modulo 2^64 to the correct earlier time.
    u.QuadPart += static_cast<ULONGLONG>(n * 864000000000LL);
    ft.dwLowDateTime = u.LowPart;
    ft.dwHighDateTime = u.HighPart;
    SYSTEMTIME expect;
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &expect));
    SYSTEMTIME t = base;
    ts::AddDays(t, n);
    EXPECT_EQ(K(expect), K(t)) << n;
    EXPECT_EQ(expect.wDayOfWeek, t.wDayOfWeek) << n;
  }
}

TEST(TimeOps, Comparisons) {
  struct {
    SYSTEMTIME a, b;
    // Expected results with the whole time, the time down to the second, and the date alone. They
    // are matched exactly, so the functions must return -1, 0 or 1 and not just a value of the
    // right sign.
    int full, second, date;
  } cases[] = {
      {MakeTime(2024, 1, 1, 10, 0, 0, 1), MakeTime(2024, 1, 1, 10, 0, 0, 2), -1, 0, 0},
      {MakeTime(2024, 1, 1, 10, 0, 1, 0), MakeTime(2024, 1, 1, 10, 0, 0, 999), 1, 1, 0},
      {MakeTime(2024, 1, 2), MakeTime(2024, 1, 1, 23, 59, 59, 999), 1, 1, 1},
      {MakeTime(2023, 12, 31, 23), MakeTime(2024, 1, 1), -1, -1, -1},
      {MakeTime(2024, 2, 1), MakeTime(2024, 1, 31), 1, 1, 1},
      {MakeTime(2024, 5, 5, 5, 5, 5, 5), MakeTime(2024, 5, 5, 5, 5, 5, 5), 0, 0, 0},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.full, ts::CompareTime(c.a, c.b)) << K(c.a) << " " << K(c.b);
    // Swapping the arguments must flip the sign, or sorting with this comparison would be
    // inconsistent.
    EXPECT_EQ(-c.full, ts::CompareTime(c.b, c.a)) << K(c.a) << " " << K(c.b);
    EXPECT_EQ(c.second, ts::CompareToSecond(c.a, c.b)) << K(c.a) << " " << K(c.b);
    EXPECT_EQ(c.date, ts::CompareDate(c.a, c.b)) << K(c.a) << " " << K(c.b);
  }
}

TEST(TimeOps, ComparisonIgnoresDayOfWeek) {
  SYSTEMTIME a = MakeTime(2024, 1, 1, 1, 2, 3, 4), b = a;
  // 1 January 2024 is a Monday (1), so 6 contradicts the date while all other fields stay equal.
  b.wDayOfWeek = 6;
  EXPECT_EQ(0, ts::CompareTime(a, b));
}

TEST(TimeOps, Difference) {
  struct {
    SYSTEMTIME a, b;
    // The result is a minus b, negative when a is earlier. 28 February to 1 March is two days in
    // 2024 but one in 2100.
    long long ms;
  } cases[] = {
      {MakeTime(2024, 3, 1), MakeTime(2024, 2, 28), 2 * 86400000LL},
      {MakeTime(2100, 3, 1), MakeTime(2100, 2, 28), 86400000LL},
      {MakeTime(2024, 1, 1, 0, 0, 0, 0), MakeTime(2023, 12, 31, 23, 59, 59, 999), 1},
      {MakeTime(2023, 12, 31, 23, 59, 59, 999), MakeTime(2024, 1, 1), -1},
      {MakeTime(2025, 1, 1), MakeTime(2024, 1, 1), 366 * 86400000LL},
  };
  for (auto& c : cases) EXPECT_EQ(c.ms, ts::DiffMilliseconds(c.a, c.b)) << K(c.a);
}

TEST(TimeOps, LeapYearsAndMonthLengths) {
  struct {
    // Months outside 1 to 12 give 0 days, so a day check of the form day <= DaysInMonth fails for
    // them without a separate month test.
    int y, m, days;
  } cases[] = {{2004, 2, 29}, {2100, 2, 28}, {2000, 2, 29}, {1900, 2, 28}, {2023, 2, 28},
               {2023, 4, 30}, {2023, 12, 31}, {2023, 13, 0}, {2023, 0, 0}};
  for (auto& c : cases) EXPECT_EQ(c.days, ts::DaysInMonth(c.y, c.m)) << c.y << "-" << c.m;
}

TEST(TimeOps, TimeKeysRoundTrip) {
  SYSTEMTIME t = MakeTime(2024, 7, 9, 8, 7, 6, 54);
  EXPECT_EQ("20240709080706054", K(t));
  // Seventeen digits and the terminating zero.
  char sz[18];
  ts::FormatTimeKey(t, sz);
  EXPECT_STREQ("20240709080706054", sz);
  SYSTEMTIME back{};
  ASSERT_TRUE(ts::ParseTimeKey(sz, &back));
  EXPECT_EQ(0, ts::CompareTime(t, back));
  // CompareTime ignores the day of week, and the key does not contain it, so this shows that
  // parsing works it out from the date.
  EXPECT_EQ(t.wDayOfWeek, back.wDayOfWeek);
}

TEST(TimeOps, TimeKeyParsingRejectsBadKeys) {
  const char* bad[] = {
      "",                    // empty
      "2024070908070605",    // 16 digits
      "202407090807060541",  // 18 digits
      "2024-7090807060540",  // not a digit
      "20240230000000000",   // 30 February
      "21000229000000000",   // 29 February 2100
      "20241301000000000",   // month 13
      "20240101240000000",   // hour 24
      "20240101006000000",   // minute 60
      "00000101000000000",   // year 0
  };
  for (const char* k : bad) {
    // No bad key carries the year 1999, so a changed year reveals that a rejected key was written
    // to the output.
    SYSTEMTIME t = MakeTime(1999, 1, 1);
    EXPECT_FALSE(ts::ParseTimeKey(k, &t)) << k;
    EXPECT_EQ(1999, t.wYear) << "output untouched for " << k;
  }
  SYSTEMTIME t;
  EXPECT_FALSE(ts::ParseTimeKey(nullptr, &t));
  ASSERT_TRUE(ts::ParseTimeKey("20240229235959999", &t));
  EXPECT_EQ("20240229235959999", K(t));
}

TEST(TimeOps, KeysOrderAsTimes) {
  // The last three digits are milliseconds and do not count: both keys reduce to 20240101120000.
  EXPECT_EQ(0, ts::CompareKeysToSecond("20240101120000001", "20240101120000999"));
  EXPECT_EQ(-1, ts::CompareKeysToSecond("20240101115959999", "20240101120000000"));
  EXPECT_EQ(1, ts::CompareKeysToSecond("20240102000000000", "20240101235959000"));
}

TEST(TimeOps, DateOfClearsTimeOfDay) {
  SYSTEMTIME d = ts::DateOf(MakeTime(2024, 2, 29, 23, 59, 59, 999));
  EXPECT_EQ("20240229000000000", K(d));
  EXPECT_EQ(0, ts::DayNumber(MakeTime(1970, 1, 1)));
  EXPECT_EQ(-1, ts::DayNumber(MakeTime(1969, 12, 31)));
  // 54 years of 365 days make 19710, the 13 leap days from 1972 to 2020 bring 1 January 2024 to
  // 19723, and 29 February is 59 days later.
  EXPECT_EQ(19782, ts::DayNumber(MakeTime(2024, 2, 29)));
}

}  // namespace

TEST(TimeOps, FollowNewDayMovesTodayAndTheEndsOnIt) {
  using ts::MakeTime;
  struct Case {
    SYSTEMTIME today, seen, now;  // seen: the local time at the last look
    SYSTEMTIME end;               // an end of the search period
    // True just when the date of now is later than that of seen and today was still on the seen
    // date.
    bool moved;
    SYSTEMTIME todayAfter, endAfter;
  } cases[] = {
      // Same day: nothing.
      {MakeTime(2024, 5, 6, 9), MakeTime(2024, 5, 6, 23), MakeTime(2024, 5, 6, 23, 59, 59, 999),
       MakeTime(2024, 5, 6, 9), false, MakeTime(2024, 5, 6, 9), MakeTime(2024, 5, 6, 9)},
      // Past midnight: today and the end on it take the new date, times of day stay.
      {MakeTime(2024, 5, 6, 9, 30), MakeTime(2024, 5, 6, 23, 59, 59), MakeTime(2024, 5, 7, 0, 0, 1),
       MakeTime(2024, 5, 6, 18, 5, 7), true, MakeTime(2024, 5, 7, 9, 30), MakeTime(2024, 5, 7, 18, 5, 7)},
      // Days later (a machine asleep), across the year.
      {MakeTime(2024, 12, 30), MakeTime(2024, 12, 30, 22), MakeTime(2025, 1, 2, 8), MakeTime(2024, 12, 30, 23, 59, 59),
       true, MakeTime(2025, 1, 2), MakeTime(2025, 1, 2, 23, 59, 59)},
      // An end on another day stays where it is.
      {MakeTime(2024, 5, 6), MakeTime(2024, 5, 6, 23), MakeTime(2024, 5, 7, 1), MakeTime(2024, 5, 5, 12), true,
       MakeTime(2024, 5, 7), MakeTime(2024, 5, 5, 12)},
      {MakeTime(2024, 5, 6), MakeTime(2024, 5, 6, 23), MakeTime(2024, 5, 7, 1), MakeTime(2024, 5, 9), true,
       MakeTime(2024, 5, 7), MakeTime(2024, 5, 9)},
      // A window on a past period (today is its end) does not jump at midnight.
      {MakeTime(2024, 5, 6), MakeTime(2027, 1, 1, 23), MakeTime(2027, 1, 2, 0, 0, 1), MakeTime(2024, 5, 6), false,
       MakeTime(2024, 5, 6), MakeTime(2024, 5, 6)},
      // A clock set back to an earlier day: nothing.
      {MakeTime(2024, 5, 6), MakeTime(2024, 5, 6, 10), MakeTime(2024, 5, 5, 23), MakeTime(2024, 5, 6), false,
       MakeTime(2024, 5, 6), MakeTime(2024, 5, 6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ts::TimeKey(c.today) + " at " + ts::TimeKey(c.now));
    // FollowNewDay updates these through pointers, so the table row stays intact for the
    // comparisons.
    SYSTEMTIME today = c.today, end = c.end, seen = c.seen;
    // The second slot is null although the count says 2: a null entry has to be skipped.
    SYSTEMTIME* ends[] = {&end, nullptr};
    EXPECT_EQ(c.moved, ts::FollowNewDay(c.now, &seen, &today, ends, 2));
    EXPECT_EQ(ts::TimeKey(c.todayAfter), ts::TimeKey(today));
    EXPECT_EQ(ts::TimeKey(c.endAfter), ts::TimeKey(end));
    // The last look advances to now even when nothing moved, including after a clock set back, so
    // the next call compares with the latest reading.
    EXPECT_EQ(ts::TimeKey(c.now), ts::TimeKey(seen));
  }
}
