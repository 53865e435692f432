#include "ui/Window.h"

namespace ui {

namespace {
HINSTANCE g_hResModule = nullptr;
const char kWindowProp[] = "Tillscope.ui.Window";
HANDLE g_hActCtx = INVALID_HANDLE_VALUE;
HINSTANCE g_hActCtxModule = nullptr;
}  // namespace

// Until a module is set, resources come from the host executable.
HINSTANCE ResourceModule() { return g_hResModule ? g_hResModule : GetModuleHandleA(nullptr); }
void SetResourceModule(HINSTANCE hInst) { g_hResModule = hInst; }

std::string LoadResString(UINT id) {
  char buf[1024] = {};
  // Text beyond 1023 characters is cut off; an unknown id returns 0 and gives an empty string.
  int n = LoadStringA(ResourceModule(), id, buf, sizeof(buf));
  return std::string(buf, n > 0 ? n : 0);
}

void WaitServingSent(HANDLE hThread) { WaitServingSent(hThread, INFINITE); }

bool WaitServingSent(HANDLE h, DWORD timeoutMs) {
  const ULONGLONG start = GetTickCount64();
  for (;;) {
    DWORD left = INFINITE;
    if (timeoutMs != INFINITE) {
      const ULONGLONG spent = GetTickCount64() - start;
      left = spent >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - spent);
    }
    const DWORD r = MsgWaitForMultipleObjects(1, &h, FALSE, left, QS_SENDMESSAGE);
    if (r != WAIT_OBJECT_0 + 1) return r == WAIT_OBJECT_0;
    MSG msg;
    PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

ActivationScope::ActivationScope() {
  HINSTANCE mod = ResourceModule();
  // The context is cached for one module. A failed creation is remembered as well, so later scopes
  // do not try again until the module changes.
  if (g_hActCtxModule != mod) {
    if (g_hActCtx != INVALID_HANDLE_VALUE) ReleaseActCtx(g_hActCtx);
    ACTCTXW ctx{};
    ctx.cbSize = sizeof(ctx);
    ctx.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ctx.hModule = mod;
    // 2 is the resource ID Windows uses for the manifest of an isolation-aware DLL.
    ctx.lpResourceName = MAKEINTRESOURCEW(2);
    g_hActCtx = CreateActCtxW(&ctx);
    g_hActCtxModule = mod;
  }
  if (g_hActCtx != INVALID_HANDLE_VALUE) m_active = ActivateActCtx(g_hActCtx, &m_cookie) != FALSE;
  if (m_active) {
    // Registration happens once, in the first scope whose context became active; a scope without a
    // context skips it.
    static bool registered = false;
    if (!registered) {
      INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_DATE_CLASSES | ICC_STANDARD_CLASSES};
      InitCommonControlsEx(&icc);
      registered = true;
    }
  }
}

ActivationScope::~ActivationScope() {
  // Activations form a stack per thread, so scopes must end in reverse order on the thread that
  // opened them.
  if (m_active) DeactivateActCtx(0, m_cookie);
}

Window::~Window() {
  ModalScope::EndLoopsOf(this);
  ModalScope::Forget(this);
  for (WindowGuard* g = m_pGuards; g; g = g->m_pNext) g->m_pWindow = nullptr;
  m_pGuards = nullptr;
  Detach();
}

Window* Window::FromHandle(HWND hWnd) {
  return hWnd ? static_cast<Window*>(GetPropA(hWnd, kWindowProp)) : nullptr;
}

bool Window::Attach(HWND hWnd) {
  if (!hWnd || m_hWnd) return false;
  ModalScope::Forget(this);
  m_hWnd = hWnd;
  SetPropA(hWnd, kWindowProp, this);
  m_pfnSuper = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StaticWndProc)));
  return true;
}

void Window::Detach() {
  if (!m_hWnd) return;
  if (IsWindow(m_hWnd)) {
    // If someone subclassed the window later, putting the old procedure back would cut them out of
    // the chain, so the procedure is then left alone.
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtrA(m_hWnd, GWLP_WNDPROC)) == &StaticWndProc && m_pfnSuper)
      SetWindowLongPtrA(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    RemovePropA(m_hWnd, kWindowProp);
  }
  m_hWnd = nullptr;
  m_pfnSuper = nullptr;
}

std::string Window::GetItemText(int id) const {
  HWND h = Item(id);
  int n = h ? GetWindowTextLengthA(h) : 0;
  // One extra character gives GetWindowTextA room for the terminator, which resize drops again. A
  // missing control yields an empty string.
  std::string s(n + 1, '\0');
  if (h) GetWindowTextA(h, &s[0], n + 1);
  s.resize(n);
  return s;
}

void Window::EnableItem(int id, bool enable) const {
  if (HWND h = Item(id)) EnableWindow(h, enable ? TRUE : FALSE);
}

void Window::ShowItem(int id, bool show) const {
  if (HWND h = Item(id)) ShowWindow(h, show ? SW_SHOW : SW_HIDE);
}

const MessageMap* Window::StaticMessageMap() {
  static const MapEntry entries[] = {{EntryKind::End, 0, 0, 0, 0, nullptr}};
  // The null base ends the walk in Dispatch.
  static const MessageMap map = {nullptr, entries};
  return &map;
}

LRESULT Window::Default() {
  // Passes on the message as it arrived, not values a handler may have changed; outside a message,
  // or when detached, the result is 0.
  if (!m_pCurrent || !m_pfnSuper) return 0;
  return CallWindowProcA(m_pfnSuper, m_hWnd, m_pCurrent->msg, m_pCurrent->wParam, m_pCurrent->lParam);
}

// Declines, so the parent goes on with its own handling.
bool Window::OnReflect(UINT, WPARAM, LPARAM, LRESULT*) { return false; }

bool Window::Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  UINT code = 0, id = 0;
  // WM_COMMAND and WM_NOTIFY switch to their own kinds, so a plain Message entry never matches
  // them.
  EntryKind want = EntryKind::Message;
  if (msg == WM_COMMAND) {
    code = HIWORD(wParam);
    id = LOWORD(wParam);
    want = EntryKind::Command;
  } else if (msg == WM_NOTIFY) {
    const NMHDR* nm = reinterpret_cast<const NMHDR*>(lParam);
    code = nm->code;
    id = static_cast<UINT>(nm->idFrom);
    want = EntryKind::Notify;
  }
  // Walks from the most derived map to the base and stops at the first match, so a derived entry
  // hides a base entry for the same message.
  for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MapEntry* e = map->entries; e->kind != EntryKind::End; ++e) {
      switch (e->kind) {
        case EntryKind::Message:
          if (want == EntryKind::Message && e->msg == msg) {
            *pResult = (this->*reinterpret_cast<MsgFn>(e->pfn))(wParam, lParam);
            return true;
          }
          break;
        case EntryKind::Command:
          if (want == EntryKind::Command && e->code == code && e->idFirst == id) {
            (this->*reinterpret_cast<CmdFn>(e->pfn))();
            *pResult = 0;
            return true;
          }
          break;
        case EntryKind::CommandRange:
          // Both ends belong to the range: with 100 to 109, id 105 matches and is passed to the
          // handler.
          if (want == EntryKind::Command && e->code == code && id >= e->idFirst && id <= e->idLast) {
            (this->*reinterpret_cast<CmdRangeFn>(e->pfn))(id);
            *pResult = 0;
            return true;
          }
          break;
        case EntryKind::Notify:
          if (want == EntryKind::Notify && e->code == code && e->idFirst == id) {
            *pResult = (this->*reinterpret_cast<NotifyFn>(e->pfn))(reinterpret_cast<NMHDR*>(lParam));
            return true;
          }
          break;
        case EntryKind::End:
          break;
      }
    }
  }
  return false;
}

LRESULT Window::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  // Notifications from a child that has its own object go to that object first.
  HWND hChild = nullptr;
  if (msg == WM_NOTIFY) hChild = reinterpret_cast<NMHDR*>(lParam)->hwndFrom;
  else if (msg == WM_COMMAND && lParam) hChild = reinterpret_cast<HWND>(lParam);
  else if (msg == WM_DRAWITEM) hChild = reinterpret_cast<DRAWITEMSTRUCT*>(lParam)->hwndItem;
  else if (msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORSTATIC) hChild = reinterpret_cast<HWND>(lParam);
  // Reflection needs an attached object of this class behind the child; plain controls go straight
  // to Dispatch.
  if (hChild && hChild != m_hWnd) {
    if (Window* child = FromHandle(hChild)) {
      if (child->OnReflect(msg, wParam, lParam, &result)) return result;
    }
  }
  if (Dispatch(msg, wParam, lParam, &result)) return result;
  return Default();
}

LRESULT CALLBACK Window::StaticWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* self = FromHandle(hWnd);
  if (!self) return DefWindowProcA(hWnd, msg, wParam, lParam);
  CurrentMsg cur{msg, wParam, lParam};
  CurrentMsg* prev = self->m_pCurrent;
  self->m_pCurrent = &cur;
  LRESULT r;
  // Before the window's own handler, which may wait for a thread whose box it owns.
  if (msg == WM_DESTROY) ModalScope::EndLoopsOf(self);
  if (msg == WM_NCDESTROY) {
    r = self->Default();
    self->m_pCurrent = prev;
    self->Detach();
    self->PostNcDestroy();
    return r;
  }
  // A handler may destroy the object (a nested loop closed the window).
  WindowGuard alive(self);
  r = self->WindowProc(msg, wParam, lParam);
  if (alive.Alive()) self->m_pCurrent = prev;
  return r;
}

}  // namespace ui
