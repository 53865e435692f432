// A point where work waits until the test lets it go. A hook of the code under test calls
// Hold() (through a plain function that reaches the installed gate); the test waits until
// the work has arrived, does what must happen at that moment, and opens the gate. The work
// may also be let go by an event of its own (a stop event), so that a fault that never opens
// the gate shows as a failed check rather than a hang.
#pragma once
#include <windows.h>

namespace tstest {

class Gate {
 public:
  Gate() : m_reached(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_open(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~Gate() {
    Open();
    if (s_current == this) s_current = nullptr;
    CloseHandle(m_reached);
    CloseHandle(m_open);
  }
  Gate(const Gate&) = delete;
  Gate& operator=(const Gate&) = delete;

  // Makes this the gate that HoldCurrent() uses.
  void Install() { s_current = this; }
  // Also lets the work go when this event is signalled (null: only Open()).
  void AlsoOpenedBy(HANDLE h) { m_also = h; }

  // Called by the work: marks the gate reached and waits until it is opened (at most
  // limitMs, so that a broken test ends).
  void Hold(DWORD limitMs = 60000) {
    InterlockedIncrement(&m_nHolds);
    SetEvent(m_reached);
    HANDLE h[2] = {m_open, m_also};
    WaitForMultipleObjects(m_also ? 2 : 1, h, FALSE, limitMs);
  }
  // True once the work has arrived (within the limit).
  bool WaitReached(DWORD limitMs = 30000) const { return WaitForSingleObject(m_reached, limitMs) == WAIT_OBJECT_0; }
  bool Reached() const { return WaitReached(0); }
  void Open() { SetEvent(m_open); }
  long Holds() const { return m_nHolds; }

  static Gate* Current() { return s_current; }
  static void HoldCurrent() {
    if (Gate* g = s_current) g->Hold();
  }

 private:
  HANDLE m_reached, m_open;
  HANDLE m_also = nullptr;
  volatile LONG m_nHolds = 0;
  static inline Gate* s_current = nullptr;
};

}  // namespace tstest
