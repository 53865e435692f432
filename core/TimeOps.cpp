// Time operations on SYSTEMTIME: calendar arithmetic through day numbers.
#include "core/TimeOps.h"

#include <cstdio>
#include <cstring>

namespace ts {
namespace {

const long long kMsPerSecond = 1000;
const long long kMsPerMinute = 60 * kMsPerSecond;
const long long kMsPerHour = 60 * kMsPerMinute;
const long long kMsPerDay = 24 * kMsPerHour;

// Floor division and modulo (the remainder takes the sign of the divisor).
long long FloorDiv(long long a, long long b) {
  // C++ division truncates towards zero, so a negative quotient with a remainder is stepped down:
  // -1 ms over one day gives -1, the day before 1970-01-01, where plain division would give 0.
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}
long long FloorMod(long long a, long long b) { return a - FloorDiv(a, b) * b; }

// Days since 1970-01-01 of a proleptic Gregorian date (Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
  // Years run from March here, which puts the leap day at the end of the year; January and
  // February therefore count to the year before.
  y -= m <= 2;
  const long long era = FloorDiv(y, 400);
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year, 0 for 1 March and 31 for 1 April; the 153/5 step yields the month
  // lengths without a table.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
  // 135080 - 719468 is 0.
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, long long* py, unsigned* pm, unsigned* pd) {
  z += 719468;
  const long long era = FloorDiv(z, 146097);
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The leap days are taken out before dividing by 365, so that the last day of a leap year does
  // not spill into the next; the result stays within 0..399.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *pd = doy - (153 * mp + 2) / 5 + 1;
  *pm = mp < 10 ? mp + 3 : mp - 9;
  *py = static_cast<long long>(yoe) + era * 400 + (*pm <= 2);
}

// 1970-01-01 was a Thursday (4).
WORD DayOfWeek(long long days) { return static_cast<WORD>(FloorMod(days + 4, 7)); }

long long ToMs(const SYSTEMTIME& t) {
  // Nothing is validated here: an hour, minute or second beyond its range simply carries into the
  // sum.
  const long long days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
  return days * kMsPerDay + t.wHour * kMsPerHour + t.wMinute * kMsPerMinute +
         t.wSecond * kMsPerSecond + t.wMilliseconds;
}

void FromMs(long long ms, SYSTEMTIME& t) {
  // The floor keeps the rest of the day within 0..kMsPerDay - 1 for moments before 1970 as well,
  // so the fields below cannot turn negative.
  const long long days = FloorDiv(ms, kMsPerDay);
  long long rest = ms - days * kMsPerDay;
  long long y;
  unsigned m, d;
  CivilFromDays(days, &y, &m, &d);
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wDayOfWeek = DayOfWeek(days);
  t.wHour = static_cast<WORD>(rest / kMsPerHour);
  rest %= kMsPerHour;
  t.wMinute = static_cast<WORD>(rest / kMsPerMinute);
  rest %= kMsPerMinute;
  t.wSecond = static_cast<WORD>(rest / kMsPerSecond);
  t.wMilliseconds = static_cast<WORD>(rest % kMsPerSecond);
}

int Sign(long long v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int CompareFields(const SYSTEMTIME& a, const SYSTEMTIME& b, int nFields) {
  // Most significant field first, so the first difference decides and nFields picks the precision:
  // 3 for the date, 6 to the second, 7 to the millisecond. wDayOfWeek is left out because it says
  // nothing about order.
  const WORD SYSTEMTIME::*fields[] = {&SYSTEMTIME::wYear,   &SYSTEMTIME::wMonth,
                                      &SYSTEMTIME::wDay,    &SYSTEMTIME::wHour,
                                      &SYSTEMTIME::wMinute, &SYSTEMTIME::wSecond,
                                      &SYSTEMTIME::wMilliseconds};
  for (int i = 0; i < nFields; ++i) {
    if (a.*fields[i] != b.*fields[i]) return a.*fields[i] < b.*fields[i] ? -1 : 1;
  }
  return 0;
}

// Value of nLen decimal digits at p; false when one of them is not a digit.
bool ReadDigits(const char* p, int nLen, int* pValue) {
  int v = 0;
  for (int i = 0; i < nLen; ++i) {
    // A terminating zero fails this test too.
    if (p[i] < '0' || p[i] > '9') return false;
    v = v * 10 + (p[i] - '0');
  }
  *pValue = v;
  return true;
}

}  // namespace

bool IsLeapYear(int nYear) {
  return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int DaysInMonth(int nYear, int nMonth) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (nMonth < 1 || nMonth > 12) return 0;
  if (nMonth == 2 && IsLeapYear(nYear)) return 29;
  return kDays[nMonth - 1];
}

bool IsValidTime(const SYSTEMTIME& t) {
  // The month is tested before DaysInMonth is asked, and the year must be at least 1; wDayOfWeek
  // is not looked at.
  return t.wYear >= 1 && t.wMonth >= 1 && t.wMonth <= 12 && t.wDay >= 1 &&
         t.wDay <= DaysInMonth(t.wYear, t.wMonth) && t.wHour < 24 && t.wMinute < 60 &&
         t.wSecond < 60 && t.wMilliseconds < 1000;
}

int CompareTime(const SYSTEMTIME& a, const SYSTEMTIME& b) { return CompareFields(a, b, 7); }
int CompareToSecond(const SYSTEMTIME& a, const SYSTEMTIME& b) { return CompareFields(a, b, 6); }
int CompareDate(const SYSTEMTIME& a, const SYSTEMTIME& b) { return CompareFields(a, b, 3); }

// The other fixed-length steps all come through here, which renews each field, wDayOfWeek
// included.
void AddMilliseconds(SYSTEMTIME& t, long long n) { FromMs(ToMs(t) + n, t); }
void AddSeconds(SYSTEMTIME& t, long long n) { AddMilliseconds(t, n * kMsPerSecond); }
void AddMinutes(SYSTEMTIME& t, long long n) { AddMilliseconds(t, n * kMsPerMinute); }
void AddHours(SYSTEMTIME& t, long long n) { AddMilliseconds(t, n * kMsPerHour); }
void AddDays(SYSTEMTIME& t, long long n) { AddMilliseconds(t, n * kMsPerDay); }

void AddMonths(SYSTEMTIME& t, int n) {
  // Months are counted from year 0 with January as 0: January 2024 minus one month is 24287, which
  // splits into year 2023 and remainder 11, December.
  const long long months = static_cast<long long>(t.wYear) * 12 + (t.wMonth - 1) + n;
  const int y = static_cast<int>(FloorDiv(months, 12));
  const int m = static_cast<int>(FloorMod(months, 12)) + 1;
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  const int dim = DaysInMonth(y, m);
  // 31 January 2024 plus one month becomes 29 February, so adding and then subtracting a month
  // need not return to the starting day.
  if (t.wDay > dim) t.wDay = static_cast<WORD>(dim);
  t.wDayOfWeek = DayOfWeek(DaysFromCivil(y, m, t.wDay));
}

long long DiffMilliseconds(const SYSTEMTIME& a, const SYSTEMTIME& b) { return ToMs(a) - ToMs(b); }

SYSTEMTIME MakeTime(int y, int mo, int d, int h, int mi, int s, int ms) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(mo);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(s);
  t.wMilliseconds = static_cast<WORD>(ms);
  // The day formula holds for months 1 to 12 only; with another month wDayOfWeek stays 0.
  // ParseTimeKey relies on this, as it builds the time before checking it.
  if (mo >= 1 && mo <= 12) t.wDayOfWeek = DayOfWeek(DaysFromCivil(y, mo, d));
  return t;
}

SYSTEMTIME DateOf(const SYSTEMTIME& t) {
  SYSTEMTIME r = t;
  r.wHour = r.wMinute = r.wSecond = r.wMilliseconds = 0;
  return r;
}

bool FollowNewDay(const SYSTEMTIME& now, SYSTEMTIME* pLastSeen, SYSTEMTIME* pToday, SYSTEMTIME* const* pEnds,
                  int nEnds) {
  if (!pLastSeen || !pToday) return false;
  // The previous time is copied first because *pLastSeen moves on at every call, even when the
  // result is false; a change of day is thus noticed once.
  const SYSTEMTIME seen = *pLastSeen;
  *pLastSeen = now;
  // A clock set back moves nothing, nor does a window that was showing another day.
  if (CompareDate(now, seen) <= 0 || CompareDate(*pToday, seen) != 0) return false;
  // The ends are compared with this copy of the old date. With 31 December as the old date and now
  // on 1 January, an end at 31 December 23:59:59 becomes 1 January 23:59:59.
  const SYSTEMTIME old = *pToday;
  auto move = [&now](SYSTEMTIME* p) {
    const long long days = DayNumber(now) - DayNumber(*p);
    AddDays(*p, days);
  };
  for (int i = 0; i < nEnds; ++i)
    if (pEnds && pEnds[i] && CompareDate(*pEnds[i], old) == 0) move(pEnds[i]);
  move(pToday);
  return true;
}

std::string TimeKey(const SYSTEMTIME& t) {
  char sz[18];
  FormatTimeKey(t, sz);
  return sz;
}

void FormatTimeKey(const SYSTEMTIME& t, char szOut[18]) {
  // Fields are clamped to their widths so that the key never exceeds 17 digits.
  snprintf(szOut, 18, "%04d%02d%02d%02d%02d%02d%03d", t.wYear % 10000, t.wMonth % 100,
           t.wDay % 100, t.wHour % 100, t.wMinute % 100, t.wSecond % 100,
           t.wMilliseconds % 1000);
}

bool ParseTimeKey(const char* pszKey, SYSTEMTIME* pOut) {
  // The length is checked first, so the fixed offsets below stay inside the string.
  if (!pszKey || !pOut || strlen(pszKey) != 17) return false;
  static const int kPos[7] = {0, 4, 6, 8, 10, 12, 14};
  static const int kLen[7] = {4, 2, 2, 2, 2, 2, 3};
  int v[7];
  for (int i = 0; i < 7; ++i) {
    if (!ReadDigits(pszKey + kPos[i], kLen[i], &v[i])) return false;
  }
  SYSTEMTIME t = MakeTime(v[0], v[1], v[2], v[3], v[4], v[5], v[6]);
  // Digits alone are not enough: a key for 29 February 2023 is refused here, and *pOut is left
  // untouched on every failure.
  if (!IsValidTime(t)) return false;
  *pOut = t;
  return true;
}

int CompareKeysToSecond(const char* a, const char* b) {
  // Fixed-width digits sort as text in the same order as in time, so no parsing is needed; the 14
  // characters end with the seconds.
  const int r = strncmp(a, b, 14);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

long long DayNumber(const SYSTEMTIME& t) { return DaysFromCivil(t.wYear, t.wMonth, t.wDay); }

}  // namespace ts
