// A cheap test of a stop event for long loops. Asking the system whether an event is
// signalled is a server round trip under Wine (about 25 us); a loop that asks for every
// record spends most of its time there. StopPoll asks at most once per millisecond while
// the event is not signalled, so a stop is seen within about a millisecond; a signalled
// answer is never reused (the event may be reset for the next run).
#pragma once
#include <windows.h>

class StopPoll {
 public:
  enum { kIntervalMs = 1 };
  explicit StopPoll(HANDLE h = nullptr) : m_h(h) {}
  // Follows the event to test; another handle is asked at the next test.
  void Bind(HANDLE h) {
    if (h != m_h) {
      m_h = h;
      m_next = 0;
    }
  }
  HANDLE Handle() const { return m_h; }

  bool Stopped() {
    if (!m_h) return false;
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
    if (WaitForSingleObject(m_h, 0) == WAIT_OBJECT_0) {
      m_next = 0;
      return true;
    }
    m_next = now + Interval();
    return false;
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
};
