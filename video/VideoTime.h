// Small SYSTEMTIME helpers of the video code: field-wise comparison and
// calendar arithmetic through a linear millisecond count (works for any
// field values, so times read from damaged files never fail to convert).
#pragma once
#include <windows.h>

namespace vtime {

// Days from 0000-03-01 style civil algorithm (proleptic Gregorian).
inline long long DaysFromCivil(long long y, long long m, long long d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

inline void CivilFromDays(long long z, int* py, int* pm, int* pd) {
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const long long doe = z - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp + (mp < 10 ? 3 : -9);
  *py = static_cast<int>(yoe + era * 400 + (m <= 2));
  *pm = static_cast<int>(m);
  *pd = static_cast<int>(d);
}

inline long long ToMs(const SYSTEMTIME& t) {
  const long long days = DaysFromCivil(t.wYear, t.wMonth, t.wDay);
  return (((days * 24 + t.wHour) * 60 + t.wMinute) * 60 + t.wSecond) * 1000 + t.wMilliseconds;
}

inline SYSTEMTIME FromMs(long long ms) {
  long long days = ms / 86400000;
  long long rest = ms % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  SYSTEMTIME t{};
  int y, m, d;
  CivilFromDays(days, &y, &m, &d);
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(m);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(rest / 3600000);
  t.wMinute = static_cast<WORD>(rest / 60000 % 60);
  t.wSecond = static_cast<WORD>(rest / 1000 % 60);
  t.wMilliseconds = static_cast<WORD>(rest % 1000);
  return t;
}

// Year, month, day, hour, minute, second, millisecond; day of week ignored.
inline int Compare(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  const WORD av[] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond, a.wMilliseconds};
  const WORD bv[] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond, b.wMilliseconds};
  for (int i = 0; i < 7; ++i) {
    if (av[i] != bv[i]) return av[i] < bv[i] ? -1 : 1;
  }
  return 0;
}

inline bool SameDate(const SYSTEMTIME& a, const SYSTEMTIME& b) {
  return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay;
}

inline bool IsZero(const SYSTEMTIME& t) {
  return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0 && t.wHour == 0 && t.wMinute == 0 &&
         t.wSecond == 0 && t.wMilliseconds == 0;
}

// Adds milliseconds on the calendar; the day of week is cleared.
inline SYSTEMTIME AddMs(const SYSTEMTIME& t, long long ms) { return FromMs(ToMs(t) + ms); }

inline long long DiffMs(const SYSTEMTIME& a, const SYSTEMTIME& b) { return ToMs(a) - ToMs(b); }

inline SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SYSTEMTIME t{};
  t.wYear = static_cast<WORD>(y);
  t.wMonth = static_cast<WORD>(mo);
  t.wDay = static_cast<WORD>(d);
  t.wHour = static_cast<WORD>(h);
  t.wMinute = static_cast<WORD>(mi);
  t.wSecond = static_cast<WORD>(s);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

}  // namespace vtime
