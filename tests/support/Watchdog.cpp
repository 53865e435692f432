#include <cstring>

#include "tests/support/TestSupport.h"

namespace tstest {

BoxWatchdog::BoxWatchdog(const std::string& caption, DWORD timeoutMs, int button, bool bClose)
    : m_caption(caption), m_timeout(timeoutMs), m_button(button), m_bClose(bClose) {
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
    // Cleared so that a second Wait or the destructor doesn't use the closed handle.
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
    // Statics without text are passed over; the first one with text ends the search.
    if (text[0]) {
      *reinterpret_cast<std::string*>(lp) = text;
      return FALSE;
    }
  }
  return TRUE;
}

// A visible dialog box of this process with the caption. Titles are read without sending
// messages: the thread owning a window may be the one waiting for this watchdog.
struct BoxSearch {
  const std::string* caption;
  HWND found;
};

static BOOL CALLBACK FindOwnBox(HWND h, LPARAM lp) {
  auto* s = reinterpret_cast<BoxSearch*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != GetCurrentProcessId() || !IsWindowVisible(h)) return TRUE;
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof(cls));
  // #32770 is the system's window class for dialog boxes.
  if (strcmp(cls, "#32770") != 0) return TRUE;
  typedef int(WINAPI * PFN)(HWND, LPWSTR, int);
  static PFN pfn = reinterpret_cast<PFN>(GetProcAddress(GetModuleHandleA("user32.dll"), "InternalGetWindowText"));
  wchar_t title[256] = {};
  if (!pfn || pfn(h, title, 256) <= 0) return TRUE;
  char narrow[512] = {};
  WideCharToMultiByte(CP_ACP, 0, title, -1, narrow, sizeof(narrow), nullptr, nullptr);
  if (*s->caption != narrow) return TRUE;
  s->found = h;
  return FALSE;
}

DWORD WINAPI BoxWatchdog::Run(void* p) {
  auto* self = static_cast<BoxWatchdog*>(p);
  DWORD start = GetTickCount();
  while (GetTickCount() - start < self->m_timeout) {
    BoxSearch search{&self->m_caption, nullptr};
    EnumWindows(&FindOwnBox, reinterpret_cast<LPARAM>(&search));
    HWND hBox = search.found;
    if (hBox && IsWindowVisible(hBox)) {
      EnumChildWindows(hBox, FindStaticText, reinterpret_cast<LPARAM>(&self->m_text));
      self->m_found = true;
      PostMessageA(hBox, WM_COMMAND, MAKEWPARAM(self->m_button, BN_CLICKED), 0);
      if (self->m_bClose) PostMessageA(hBox, WM_CLOSE, 0, 0);
      return 0;
    }
    if (WaitForSingleObject(self->m_hStop, 20) == WAIT_OBJECT_0) return 0;
  }
  return 0;
}

}  // namespace tstest
