// SYSTEMTIME helpers of the video code in the form it uses them (values returned, the
// day of week cleared), on top of the library's time operations.
#pragma once
#include <windows.h>

#include "core/TimeOps.h"

namespace vtime {

// Year, month, day, hour, minute, second, millisecond; day of week ignored.
inline int Compare(const SYSTEMTIME& a, const SYSTEMTIME& b) { return ts::CompareTime(a, b); }

inline bool SameDate(const SYSTEMTIME& a, const SYSTEMTIME& b) { return ts::CompareDate(a, b) == 0; }

inline bool IsZero(const SYSTEMTIME& t) {
  return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0 && t.wHour == 0 && t.wMinute == 0 &&
         t.wSecond == 0 && t.wMilliseconds == 0;
}

// Adds milliseconds on the calendar (any field values: times read from damaged files
// never fail to convert); the day of week is cleared.
inline SYSTEMTIME AddMs(const SYSTEMTIME& t, long long ms) {
  SYSTEMTIME r = t;
  ts::AddMilliseconds(r, ms);
  r.wDayOfWeek = 0;
  return r;
}

inline long long DiffMs(const SYSTEMTIME& a, const SYSTEMTIME& b) { return ts::DiffMilliseconds(a, b); }

inline SYSTEMTIME Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0) {
  SYSTEMTIME t = ts::MakeTime(y, mo, d, h, mi, s, ms);
  t.wDayOfWeek = 0;
  return t;
}

}  // namespace vtime
