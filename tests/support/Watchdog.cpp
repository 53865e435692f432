#include "tests/support/TestSupport.h"

namespace tstest {

BoxWatchdog::BoxWatchdog(const std::string& caption, DWORD timeoutMs) : m_caption(caption), m_timeout(timeoutMs) {
  m_hStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  m_hThread = CreateThread(nullptr, 0, &BoxWatchdog::Run, this, 0, nullptr);
}

BoxWatchdog::~BoxWatchdog() {
  SetEvent(m_hStop);
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
  }
  CloseHandle(m_hStop);
}

bool BoxWatchdog::Wait() {
  if (m_hThread) {
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = nullptr;
  }
  return m_found;
}

static BOOL CALLBACK FindStaticText(HWND hChild, LPARAM lp) {
  char cls[32] = {};
  GetClassNameA(hChild, cls, sizeof(cls));
  if (lstrcmpiA(cls, "Static") == 0) {
    char text[1024] = {};
    GetWindowTextA(hChild, text, sizeof(text));
    if (text[0]) {
      *reinterpret_cast<std::string*>(lp) = text;
      return FALSE;
    }
  }
  return TRUE;
}

DWORD WINAPI BoxWatchdog::Run(void* p) {
  auto* self = static_cast<BoxWatchdog*>(p);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < self->m_timeout) {
    HWND hBox = FindWindowA("#32770", self->m_caption.c_str());
    if (hBox && IsWindowVisible(hBox)) {
      EnumChildWindows(hBox, FindStaticText, reinterpret_cast<LPARAM>(&self->m_text));
      self->m_found = true;
      // Press the box's default button (OK for MB_OK boxes).
      PostMessageA(hBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      PostMessageA(hBox, WM_CLOSE, 0, 0);
      return 0;
    }
    if (WaitForSingleObject(self->m_hStop, 20) == WAIT_OBJECT_0) return 0;
  }
  return 0;
}

}  // namespace tstest
