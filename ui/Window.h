// The small window layer that stands in for a class library: a window object bound
// to an HWND by subclassing, a per-class message map, reflected notifications.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>

namespace ui {

// Module whose resources (templates, strings, bitmaps) the windows use.
HINSTANCE ResourceModule();
void SetResourceModule(HINSTANCE hInst);
std::string LoadResString(UINT id);

// Waits for a thread to end while serving messages sent to this thread, so that a thread
// blocked in SendMessage to one of its windows cannot deadlock the wait.
void WaitServingSent(HANDLE hThread);
// The same for at most timeoutMs; true when the object was signalled.
bool WaitServingSent(HANDLE h, DWORD timeoutMs);

// Activates the comctl32 v6 context of the resource module's manifest (id 2) for its lifetime.
class ActivationScope {
 public:
  ActivationScope();
  ~ActivationScope();
  ActivationScope(const ActivationScope&) = delete;
  ActivationScope& operator=(const ActivationScope&) = delete;

 private:
  ULONG_PTR m_cookie = 0;
  bool m_active = false;
};

class Window;

// Learns when a window object is destroyed. Code that may reach a handler closing the window
// (a SendMessage to the parent, a nested message loop) asks it before touching the object
// again. Window thread only.
class WindowGuard {
 public:
  explicit WindowGuard(Window* pWindow);
  ~WindowGuard();
  WindowGuard(const WindowGuard&) = delete;
  WindowGuard& operator=(const WindowGuard&) = delete;
  bool Alive() const { return m_pWindow != nullptr; }

 private:
  friend class Window;
  Window* m_pWindow;
  WindowGuard* m_pNext;
};

// A modal loop (message box, modal dialog, pop-up menu) that a handler of a window runs,
// registered for its length. When the window is destroyed while the loop runs (the host
// closes it, the module unloads), the loop is ended and Alive() turns false: the handler
// then returns at once without touching its object. The scope takes the first dialog, box
// or menu window its thread creates as the loop's window. A worker blocked in SendMessage to
// the window thread is released first: no worker waits for a modal loop.
class ModalScope {
 public:
  explicit ModalScope(Window* pOwner);
  ~ModalScope();
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;
  bool Alive() const { return m_lAlive != 0; }
  HWND LoopWindow() const { return m_hLoop; }

  // Ends the loops registered for the window and marks them gone (its destruction). Scopes
  // opened for the window after this start gone: their loop windows are not created.
  static void EndLoopsOf(const Window* pOwner);
  // The object has a window again (Attach) or is gone (its destructor).
  static void Forget(const Window* pOwner);
  // Loops registered now (tests).
  static int Running();

 private:
  static LRESULT CALLBACK CbtHook(int nCode, WPARAM wParam, LPARAM lParam);
  const Window* m_pOwner;
  DWORD m_nThread;
  HWND m_hLoop = nullptr;
  bool m_bMenu = false;
  volatile LONG m_lAlive = 1;
  ModalScope* m_pNext = nullptr;   // process-wide list
  ModalScope* m_pOuter = nullptr;  // enclosing scope of the thread
  HHOOK m_hHook = nullptr;
};

enum class EntryKind { End, Message, Command, CommandRange, Notify };

struct MapEntry {
  typedef void (Window::*Fn)();
  EntryKind kind;
  UINT msg;      // message (Message)
  UINT code;     // notification code (Command, CommandRange, Notify)
  UINT idFirst;  // control id (Command, Notify) or first of range
  UINT idLast;   // last of range
  Fn pfn;
};

struct MessageMap {
  const MessageMap* (*base)();
  const MapEntry* entries;
};

class Window {
 public:
  typedef LRESULT (Window::*MsgFn)(WPARAM, LPARAM);
  typedef void (Window::*CmdFn)();
  typedef void (Window::*CmdRangeFn)(UINT);
  typedef LRESULT (Window::*NotifyFn)(NMHDR*);

  Window() = default;
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  HWND GetSafeHwnd() const { return m_hWnd; }
  HWND m_hWnd = nullptr;

  // Binds the object to an existing window by subclassing it.
  bool Attach(HWND hWnd);
  void Detach();
  static Window* FromHandle(HWND hWnd);

  // Default processing of the message being handled.
  LRESULT Default();

  static const MessageMap* StaticMessageMap();
  virtual const MessageMap* GetMessageMap() const { return StaticMessageMap(); }

  // Control helpers addressed by template id.
  HWND Item(int id) const { return GetDlgItem(m_hWnd, id); }
  void SetItemText(int id, const std::string& text) const { SetDlgItemTextA(m_hWnd, id, text.c_str()); }
  std::string GetItemText(int id) const;
  void EnableItem(int id, bool enable) const;
  void ShowItem(int id, bool show) const;
  bool IsItemEnabled(int id) const { return IsWindowEnabled(Item(id)) != FALSE; }

 protected:
  // Dispatches through the message map; unmapped messages get default processing.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // A child control's own handling of a notification its parent received.
  virtual bool OnReflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  // Called after the window is gone (WM_NCDESTROY).
  virtual void PostNcDestroy() {}

  static LRESULT CALLBACK StaticWndProc(HWND hWnd, UINT msg, WPARAM wParam, LPARAM lParam);
  bool Dispatch(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult);

  WNDPROC m_pfnSuper = nullptr;

 private:
  struct CurrentMsg {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  CurrentMsg* m_pCurrent = nullptr;
  friend class WindowGuard;
  WindowGuard* m_pGuards = nullptr;
};

}  // namespace ui

// Message map macros: one entry per message, command or notification.
#define UI_DECLARE_MESSAGE_MAP()                       \
 public:                                               \
  static const ui::MessageMap* StaticMessageMap();     \
  const ui::MessageMap* GetMessageMap() const override { return StaticMessageMap(); }

#define UI_BEGIN_MESSAGE_MAP(Class, Base)              \
  const ui::MessageMap* Class::StaticMessageMap() {    \
    typedef Class ThisClass;                           \
    static const ui::MapEntry entries[] = {

#define UI_END_MESSAGE_MAP(Base)                               \
  {ui::EntryKind::End, 0, 0, 0, 0, nullptr}};                  \
  static const ui::MessageMap map = {&Base::StaticMessageMap, entries}; \
  return &map;                                                 \
  }

// LRESULT OnX(WPARAM, LPARAM)
#define UI_MESSAGE(msg, fn)                                                                        \
  {ui::EntryKind::Message, (msg), 0, 0, 0,                                                         \
   reinterpret_cast<ui::MapEntry::Fn>(static_cast<ui::Window::MsgFn>(                              \
       static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(&ThisClass::fn)))},
// void OnX()
#define UI_COMMAND(code, id, fn)                                                                   \
  {ui::EntryKind::Command, 0, (code), (id), (id),                                                  \
   reinterpret_cast<ui::MapEntry::Fn>(static_cast<ui::Window::CmdFn>(                              \
       static_cast<void (ThisClass::*)()>(&ThisClass::fn)))},
#define UI_BN_CLICKED(id, fn) UI_COMMAND(BN_CLICKED, id, fn)
// void OnX(UINT id)
#define UI_COMMAND_RANGE(code, first, last, fn)                                                    \
  {ui::EntryKind::CommandRange, 0, (code), (first), (last),                                        \
   reinterpret_cast<ui::MapEntry::Fn>(static_cast<ui::Window::CmdRangeFn>(                         \
       static_cast<void (ThisClass::*)(UINT)>(&ThisClass::fn)))},
// LRESULT OnX(NMHDR*)
#define UI_NOTIFY(code, id, fn)                                                                    \
  {ui::EntryKind::Notify, 0, static_cast<UINT>(code), (id), (id),                                  \
   reinterpret_cast<ui::MapEntry::Fn>(static_cast<ui::Window::NotifyFn>(                           \
       static_cast<LRESULT (ThisClass::*)(NMHDR*)>(&ThisClass::fn)))},
