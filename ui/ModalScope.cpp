#include "ui/Window.h"

#include <vector>

namespace ui {

namespace {

// Every scope of the process; the loops of one window may run on more than one thread
// (a search thread's message box owned by the window).
SRWLOCK g_scopesLock = SRWLOCK_INIT;
ModalScope* g_pScopes = nullptr;
std::vector<const Window*>* g_pDying = nullptr;  // windows being destroyed; under g_scopesLock

bool Dying(const Window* w) {
  if (!g_pDying) return false;
  for (const Window* d : *g_pDying)
    if (d == w) return true;
  return false;
}

thread_local ModalScope* t_pInner = nullptr;
thread_local HHOOK t_hHook = nullptr;
thread_local int t_nHookUsers = 0;

bool IsLoopClass(HWND h, bool* pMenu) {
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof cls);
  *pMenu = lstrcmpA(cls, "#32768") == 0;
  return *pMenu || lstrcmpA(cls, "#32770") == 0;
}

}  // namespace

WindowGuard::WindowGuard(Window* pWindow) : m_pWindow(pWindow), m_pNext(nullptr) {
  if (!m_pWindow) return;
  m_pNext = m_pWindow->m_pGuards;
  m_pWindow->m_pGuards = this;
}

WindowGuard::~WindowGuard() {
  if (!m_pWindow) return;
  for (WindowGuard** pp = &m_pWindow->m_pGuards; *pp; pp = &(*pp)->m_pNext) {
    if (*pp == this) {
      *pp = m_pNext;
      break;
    }
  }
}

ModalScope::ModalScope(Window* pOwner) : m_pOwner(pOwner), m_nThread(GetCurrentThreadId()) {
  // A worker waiting in SendMessage for this thread would wait for the whole loop.
  if (InSendMessage()) ReplyMessage(0);
  {
    AcquireSRWLockExclusive(&g_scopesLock);
    m_pNext = g_pScopes;
    g_pScopes = this;
    // A loop asked for while its window is being destroyed never opens.
    if (Dying(m_pOwner)) m_lAlive = 0;
    ReleaseSRWLockExclusive(&g_scopesLock);
  }
  m_pOuter = t_pInner;
  t_pInner = this;
  if (t_nHookUsers++ == 0) t_hHook = SetWindowsHookExA(WH_CBT, &CbtHook, nullptr, m_nThread);
}

ModalScope::~ModalScope() {
  if (--t_nHookUsers == 0 && t_hHook) {
    UnhookWindowsHookEx(t_hHook);
    t_hHook = nullptr;
  }
  t_pInner = m_pOuter;
  AcquireSRWLockExclusive(&g_scopesLock);
  for (ModalScope** pp = &g_pScopes; *pp; pp = &(*pp)->m_pNext) {
    if (*pp == this) {
      *pp = m_pNext;
      break;
    }
  }
  ReleaseSRWLockExclusive(&g_scopesLock);
}

LRESULT CALLBACK ModalScope::CbtHook(int nCode, WPARAM wParam, LPARAM lParam) {
  if (nCode == HCBT_CREATEWND) {
    HWND h = reinterpret_cast<HWND>(wParam);
    ModalScope* s = t_pInner;
    bool menu = false;
    if (s && !s->m_hLoop && !(GetWindowLongA(h, GWL_STYLE) & WS_CHILD) && IsLoopClass(h, &menu)) {
      AcquireSRWLockExclusive(&g_scopesLock);
      const bool alive = s->m_lAlive != 0;
      if (alive) {
        s->m_hLoop = h;
        s->m_bMenu = menu;
      }
      ReleaseSRWLockExclusive(&g_scopesLock);
      // The window was destroyed before its loop began: the loop's window is not created.
      if (!alive) return 1;
    }
  }
  return CallNextHookEx(t_hHook, nCode, wParam, lParam);
}

void ModalScope::EndLoopsOf(const Window* pOwner) {
  struct Loop {
    HWND hWnd;
    bool bMenu;
    DWORD nThread;
  };
  std::vector<Loop> loops;
  AcquireSRWLockExclusive(&g_scopesLock);
  if (!g_pDying) g_pDying = new std::vector<const Window*>;
  if (!Dying(pOwner)) g_pDying->push_back(pOwner);
  for (ModalScope* s = g_pScopes; s; s = s->m_pNext) {
    if (s->m_pOwner != pOwner || !s->m_lAlive) continue;
    InterlockedExchange(&s->m_lAlive, 0);
    if (s->m_hLoop) loops.push_back({s->m_hLoop, s->m_bMenu, s->m_nThread});
  }
  ReleaseSRWLockExclusive(&g_scopesLock);
  // Outside the lock: ending a loop sends messages.
  const DWORD self = GetCurrentThreadId();
  for (const Loop& l : loops) {
    if (l.bMenu) {
      if (l.nThread == self) EndMenu();
      else PostMessageA(l.hWnd, WM_CANCELMODE, 0, 0);
    } else if (IsWindow(l.hWnd)) {
      EndDialog(l.hWnd, IDCANCEL);
    }
  }
}

void ModalScope::Forget(const Window* pOwner) {
  AcquireSRWLockExclusive(&g_scopesLock);
  if (g_pDying) {
    for (size_t i = 0; i < g_pDying->size(); ++i) {
      if ((*g_pDying)[i] == pOwner) {
        g_pDying->erase(g_pDying->begin() + i);
        break;
      }
    }
  }
  ReleaseSRWLockExclusive(&g_scopesLock);
}

int ModalScope::Running() {
  int n = 0;
  AcquireSRWLockShared(&g_scopesLock);
  for (ModalScope* s = g_pScopes; s; s = s->m_pNext) ++n;
  ReleaseSRWLockShared(&g_scopesLock);
  return n;
}

}  // namespace ui
