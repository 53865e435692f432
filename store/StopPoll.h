// A cheap test of a stop event for long loops. Asking the system whether an event is
// signalled is a server round trip under Wine (about 25 us); a loop that asks for every
// record spends most of its time there. StopPoll asks at most once per millisecond while
// the event is not signalled, so a stop is seen within about a millisecond; a signalled
// answer is never reused (the event may be reset for the next run). Even reading the
// performance counter costs a call into the system under Wine (about 0.3 us, a third of a
// seek step), so the time is first judged by the processor's time stamp counter, and the
// counter is read when that says a millisecond has passed, when it runs backwards, or
// every kCallsPerClock tests.
#pragma once
#include <windows.h>
#include <intrin.h>

class StopPoll {
 public:
  enum { kIntervalMs = 1, kCallsPerClock = 64 };
  explicit StopPoll(HANDLE h = nullptr) : m_h(h) {}
  // Follows the event to test; another handle is asked at the next test.
  void Bind(HANDLE h) {
    if (h != m_h) {
      m_h = h;
      m_next = 0;
      m_calls = kCallsPerClock;
    }
  }

  bool Stopped() {
    if (!m_h) return false;
    if (++m_calls < kCallsPerClock && __rdtsc() - m_tsc < TscInterval()) return false;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    if (now.QuadPart < m_next) return false;
    return Ask(now.QuadPart);
  }
  // Asks the system now.
  bool StoppedNow() {
    if (!m_h) return false;
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return Ask(now.QuadPart);
  }

 private:
  bool Ask(LONGLONG now) {
    m_calls = 0;
    m_tsc = __rdtsc();
    if (WaitForSingleObject(m_h, 0) == WAIT_OBJECT_0) {
      m_next = 0;
      m_calls = kCallsPerClock;  // the next test asks again
      return true;
    }
    m_next = now + Interval();
    return false;
  }
  // Time stamp counter ticks in a millisecond (0, every test reads the clock, when the
  // counter does not advance), measured once against the performance counter.
  static unsigned long long TscInterval() {
    static const unsigned long long kTicks = [] {
      LARGE_INTEGER f, a, b;
      QueryPerformanceFrequency(&f);
      QueryPerformanceCounter(&a);
      const unsigned long long t0 = __rdtsc();
      do QueryPerformanceCounter(&b);
      while (b.QuadPart - a.QuadPart < f.QuadPart / 5000);  // 0.2 ms
      const unsigned long long t1 = __rdtsc();
      if (t1 <= t0) return 0ULL;
      const double perMs = static_cast<double>(t1 - t0) * f.QuadPart / 1000.0 / (b.QuadPart - a.QuadPart);
      return static_cast<unsigned long long>(perMs * kIntervalMs);
    }();
    return kTicks;
  }
  static LONGLONG Interval() {
    static const LONGLONG kTicks = [] {
      LARGE_INTEGER f;
      QueryPerformanceFrequency(&f);
      return f.QuadPart * kIntervalMs / 1000;
    }();
    return kTicks;
  }
  HANDLE m_h;
  LONGLONG m_next = 0;
  unsigned long long m_tsc = 0;
  int m_calls = kCallsPerClock;
};
