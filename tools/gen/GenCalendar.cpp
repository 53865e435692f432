// Calendar of the generated installation: clock changes, timelines, days the recorder was off.
#include "core/TimeOps.h"
#include "tools/gen/GenRandom.h"
#include "tools/gen/Generator.h"

namespace tsgen {

namespace {

const long long kHourMs = 3600LL * 1000;

// Rounds down where plain division would round toward zero: FloorDiv(-1, 7) is -1, not 0. This
// keeps remainders non-negative for day numbers before 1970; b must not be 0.
long long FloorDiv(long long a, long long b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int LastSundayOf(int year, int month) {
  int d = ts::DaysInMonth(year, month);
  while (WeekdayOf(ts::MakeTime(year, month, d)) != 0) --d;
  return d;
}

}  // namespace

int WeekdayOf(const SYSTEMTIME& day) {
  const long long n = ts::DayNumber(day);  // 1970-01-01 was a Thursday
  // The result runs from 0 for Sunday to 6 for Saturday. Day 0 gives 4; day -5 gives -1 + 7 = 6.
  return static_cast<int>(n + 4 - FloorDiv(n + 4, 7) * 7);
}

ClockChange ClockChangeOn(const SYSTEMTIME& day) {
  if (day.wMonth == 3 && day.wDay == LastSundayOf(day.wYear, 3)) return kClockForward;
  if (day.wMonth == 10 && day.wDay == LastSundayOf(day.wYear, 10)) return kClockBack;
  return kClockNone;
}

namespace {

long long LengthOf(ClockChange cc) {
  switch (cc) {
    case kClockForward: return 23 * kHourMs;
    case kClockBack: return 25 * kHourMs;
    default: return 24 * kHourMs;
  }
}

// elapsedMs is real time since midnight, so it can reach 25 hours. On a clock-back day 2:30
// elapsed is 02:30 on timeline 0, 3:30 is 02:30 again but on timeline 1, and 4:30 is 03:30 back on
// timeline 0. Either output pointer may be null.
void LocalOf(ClockChange cc, const SYSTEMTIME& day, long long elapsedMs, SYSTEMTIME* pLocal, int* pTimeline) {
  int timeline = 0;
  long long local = elapsedMs;
  switch (cc) {
    case kClockForward:
      if (elapsedMs >= 2 * kHourMs) local += kHourMs;  // 02:00 became 03:00
      break;
    case kClockBack:
      if (elapsedMs >= 3 * kHourMs) local -= kHourMs;  // 03:00 became 02:00 again
      if (elapsedMs >= 3 * kHourMs && elapsedMs < 4 * kHourMs) timeline = 1;
      break;
    default:
      break;
  }
  SYSTEMTIME t = ts::DateOf(day);
  ts::AddMilliseconds(t, local);
  if (pLocal) *pLocal = t;
  if (pTimeline) *pTimeline = timeline;
}

}  // namespace

long long DayLengthMs(const SYSTEMTIME& day) { return LengthOf(ClockChangeOn(day)); }

void LocalTimeOf(const SYSTEMTIME& day, long long elapsedMs, SYSTEMTIME* pLocal, int* pTimeline) {
  LocalOf(ClockChangeOn(day), day, elapsedMs, pLocal, pTimeline);
}

ClockChange ClockChangeOn(const GenOptions& opt, const SYSTEMTIME& day) {
  // A zero year means no extra change day is set. A set date is tested first, so it wins over the
  // calendar rule, even on the last Sunday of March.
  if (opt.clockBack.wYear && ts::CompareDate(opt.clockBack, day) == 0) return kClockBack;
  return ClockChangeOn(day);
}

long long DayLengthMs(const GenOptions& opt, const SYSTEMTIME& day) { return LengthOf(ClockChangeOn(opt, day)); }

void LocalTimeOf(const GenOptions& opt, const SYSTEMTIME& day, long long elapsedMs, SYSTEMTIME* pLocal,
                 int* pTimeline) {
  LocalOf(ClockChangeOn(opt, day), day, elapsedMs, pLocal, pTimeline);
}

bool GenDayHasData(const GenOptions& opt, const SYSTEMTIME& day) {
  // Clock-change days keep their data even when the draw below would pick them.
  if (ClockChangeOn(opt, day) != kClockNone) return true;
  const long long n = ts::DayNumber(day);
  const long long block = FloorDiv(n, 10);
  const long long off = static_cast<long long>(GenStreamSeed(opt.seed, block, 7) % 10);
  // Compares the day's position in its ten-day block, 0 to 9, with the drawn one: day 25 is
  // position 5 of block 2, day -3 position 7 of block -1.
  return n - block * 10 != off;
}

}  // namespace tsgen
