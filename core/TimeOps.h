// Time operations on SYSTEMTIME shared by the whole library (pure, no windows).
// Calendar: proleptic Gregorian. wDayOfWeek is ignored on input and kept
// consistent on output by the arithmetic helpers.
#pragma once
#include <windows.h>
#include <string>

namespace ts {

bool IsLeapYear(int nYear);
int DaysInMonth(int nYear, int nMonth);
bool IsValidTime(const SYSTEMTIME& t);

// Three-way comparisons (-1, 0, 1).
int CompareTime(const SYSTEMTIME& a, const SYSTEMTIME& b);      // to the millisecond
int CompareToSecond(const SYSTEMTIME& a, const SYSTEMTIME& b);  // milliseconds ignored
int CompareDate(const SYSTEMTIME& a, const SYSTEMTIME& b);      // year, month, day

// Arithmetic with carries through the calendar; negative amounts subtract.
void AddMilliseconds(SYSTEMTIME& t, long long n);
void AddSeconds(SYSTEMTIME& t, long long n);
void AddMinutes(SYSTEMTIME& t, long long n);
void AddHours(SYSTEMTIME& t, long long n);
void AddDays(SYSTEMTIME& t, long long n);
void AddMonths(SYSTEMTIME& t, int n);  // day clamped to the length of the target month

// a - b in milliseconds.
long long DiffMilliseconds(const SYSTEMTIME& a, const SYSTEMTIME& b);

SYSTEMTIME MakeTime(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);
SYSTEMTIME DateOf(const SYSTEMTIME& t);  // time of day cleared

// Time keys "%04d%02d%02d%02d%02d%02d%03d" (17 digits).
std::string TimeKey(const SYSTEMTIME& t);
void FormatTimeKey(const SYSTEMTIME& t, char szOut[18]);
bool ParseTimeKey(const char* pszKey, SYSTEMTIME* pOut);  // exactly 17 digits, valid time
// Keys compared to the second: their first 14 characters (-1, 0, 1).
int CompareKeysToSecond(const char* a, const char* b);

// Days since 1970-01-01 of the date of t (negative before).
long long DayNumber(const SYSTEMTIME& t);

// A window left open past midnight. *pLastSeen is the local time seen at the last call.
// When now lies on a later date than it and *pToday lay on that date (the window was on the
// current day), *pToday and each of the ends that lay on the same date take now's date (their
// times of day stay) and the result is true; otherwise they stay. *pLastSeen becomes now.
bool FollowNewDay(const SYSTEMTIME& now, SYSTEMTIME* pLastSeen, SYSTEMTIME* pToday, SYSTEMTIME* const* pEnds,
                  int nEnds);

}  // namespace ts
