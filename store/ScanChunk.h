// How many records a find hands to the table per call (CTalDB::SearchText / SearchValue),
// sized on the time the calls take: doubled while a call takes less than the low mark,
// halved while it takes more than twice that. Calls of a millisecond or two let a stop be
// seen soon and spread the fixed cost of each call (about 0.2 ms for a query on a day
// table) over many records.
#pragma once
#include <windows.h>

class ScanChunk {
 public:
  enum { kFirst = 256, kMin = 16, kMax = 1 << 16 };
  explicit ScanChunk(double lowMs) : m_lowMs(lowMs) {}
  long Size() const { return m_n; }

  // Runs one call and sizes the next on its time; returns what the call returned.
  template <class Call>
  int Timed(Call call) {
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    const int r = call();
    QueryPerformanceCounter(&t1);
    const double ms = static_cast<double>(t1.QuadPart - t0.QuadPart) * 1000.0 / TicksPerSecond();
    if (ms < m_lowMs && m_n < kMax) m_n *= 2;
    else if (ms > 2 * m_lowMs && m_n > kMin) m_n /= 2;
    return r;
  }

 private:
  static double TicksPerSecond() {
    static const double f = [] {
      LARGE_INTEGER x;
      QueryPerformanceFrequency(&x);
      return static_cast<double>(x.QuadPart);
    }();
    return f;
  }
  double m_lowMs;
  long m_n = kFirst;
};
