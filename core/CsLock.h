// Holds a critical section for the length of a scope; Unlock gives it up early.
// Header only, so that every component of the project (the library, the record store,
// the recorder stand-ins) uses the same type.
#pragma once
#include <windows.h>

class CsLock {
 public:
  explicit CsLock(CRITICAL_SECTION& cs) : m_pcs(&cs) { EnterCriticalSection(m_pcs); }
  ~CsLock() { Unlock(); }
  void Unlock() {
    if (m_pcs) LeaveCriticalSection(m_pcs);
    m_pcs = nullptr;
  }
  CsLock(const CsLock&) = delete;
  CsLock& operator=(const CsLock&) = delete;

 private:
  CRITICAL_SECTION* m_pcs;
};
