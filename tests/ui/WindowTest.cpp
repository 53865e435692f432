// The window layer: message-map dispatch, base maps, reflection to child objects,
// modal results and keyboard navigation of modeless dialogs in a foreign message loop.
#include <gtest/gtest.h>

#include "res/resource.h"
#include "tests/support/TestSupport.h"
#include "ui/Dialog.h"

namespace {

// The numbers start just above WM_APP, the range Windows leaves to applications, so no message the
// system sends to a dialog can be mistaken for one of them.
enum : UINT { kAppBase = WM_APP + 1, kAppDerived = WM_APP + 2, kAppEnd = WM_APP + 3 };
// The range covers 6000, 6001 and 6002. The dispatch test also sends the neighbours 5999 and 6003,
// so new ids should stay clear of those two.
enum : UINT { kButton = 5000, kRangeFirst = 6000, kRangeLast = 6002, kNotifier = 7000 };

class BaseDlg : public ui::Dialog {
 public:
  BaseDlg() : ui::Dialog(IDD_OVERLAPPED, nullptr) {}
  int nBase = 0;
  // Returning wParam + 1 shows that the parameter reached the handler and that the result came
  // back to the sender: 41 goes in and 42 comes out.
  LRESULT OnAppBase(WPARAM w, LPARAM) {
    ++nBase;
    return static_cast<LRESULT>(w) + 1;
  }
  UI_DECLARE_MESSAGE_MAP()
};

UI_BEGIN_MESSAGE_MAP(BaseDlg, ui::Dialog)
UI_MESSAGE(kAppBase, OnAppBase)
UI_END_MESSAGE_MAP(ui::Dialog)

class TestDlg : public BaseDlg {
 public:
  int nDerived = 0, nButton = 0, nCancel = 0, nOk = 0;
  UINT lastRange = 0;
  UINT lastNotify = 0;
  bool bEndFromInit = false;

  // The message is posted, not sent, so it waits in the queue until this function has returned.
  // EndDialog(77) then runs from the dialog's own message loop, not in the middle of its creation.
  BOOL OnInitDialog() override {
    if (bEndFromInit) PostMessageA(m_hWnd, kAppEnd, 0, 0);
    return TRUE;
  }
  // EndDialog is for modal dialogs. A modeless one just counts the call and keeps its window,
  // which the test destroys itself.
  void OnCancel() override {
    ++nCancel;
    if (IsModal()) EndDialog(IDCANCEL);
  }
  void OnOK() override { ++nOk; }
  LRESULT OnAppDerived(WPARAM, LPARAM) {
    ++nDerived;
    return 7;
  }
  // Takes the base's message too: the derived map is searched first.
  LRESULT OnAppEnd(WPARAM, LPARAM) {
    EndDialog(77);
    return 0;
  }
  void OnButton() { ++nButton; }
  void OnRange(UINT id) { lastRange = id; }
  LRESULT OnNotifyClick(NMHDR* nm) {
    lastNotify = nm->code;
    return 99;
  }
  UI_DECLARE_MESSAGE_MAP()
};

// Naming BaseDlg as the base chains its map behind this one, so kAppBase, which has no entry here,
// still arrives at OnAppBase.
UI_BEGIN_MESSAGE_MAP(TestDlg, BaseDlg)
UI_MESSAGE(kAppDerived, OnAppDerived)
UI_MESSAGE(kAppEnd, OnAppEnd)
UI_BN_CLICKED(kButton, OnButton)
UI_COMMAND_RANGE(BN_CLICKED, kRangeFirst, kRangeLast, OnRange)
UI_NOTIFY(NM_CLICK, kNotifier, OnNotifyClick)
UI_END_MESSAGE_MAP(BaseDlg)

// A child control with an object of its own that handles its notifications itself.
class SelfDrawingButton : public ui::Window {
 public:
  int nReflected = 0;

 protected:
  // Returning true claims the notification, with *pResult as its answer, and the parent's map
  // entry is then not run. Returning false leaves the message to normal handling.
  bool OnReflect(UINT msg, WPARAM, LPARAM, LRESULT* pResult) override {
    if (msg != WM_COMMAND) return false;
    ++nReflected;
    *pResult = 0;
    return true;
  }
};

}  // namespace

TEST(UiWindow, MessageMapDispatchesEveryEntryKind) {
  TestDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_OVERLAPPED, nullptr));
  HWND h = dlg.m_hWnd;
  EXPECT_EQ(42, SendMessageA(h, kAppBase, 41, 0));  // from the base class's map
  EXPECT_EQ(1, dlg.nBase);
  EXPECT_EQ(7, SendMessageA(h, kAppDerived, 0, 0));
  SendMessageA(h, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), 0);
  SendMessageA(h, WM_COMMAND, MAKEWPARAM(kButton, BN_DOUBLECLICKED), 0);  // other code: not mapped
  EXPECT_EQ(1, dlg.nButton);
  // Both ends of the range belong to it. An expected 0 means the handler must not run, which is
  // why lastRange is cleared before each send.
  struct RangeCase { UINT id; UINT expect; } ranges[] = {{6000, 6000}, {6002, 6002}, {6003, 0}, {5999, 0}};
  for (const RangeCase& c : ranges) {
    dlg.lastRange = 0;
    SendMessageA(h, WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), 0);
    EXPECT_EQ(c.expect, dlg.lastRange) << c.id;
  }
  NMHDR nm{nullptr, kNotifier, static_cast<UINT>(NM_CLICK)};
  EXPECT_EQ(99, SendMessageA(h, WM_NOTIFY, kNotifier, reinterpret_cast<LPARAM>(&nm)));
  EXPECT_EQ(static_cast<UINT>(NM_CLICK), dlg.lastNotify);
  // Unmapped messages get the window's default processing.
  char caption[32] = {};
  GetWindowTextA(h, caption, sizeof(caption));
  EXPECT_STREQ("Dialog", caption);
  // OK and Cancel go to the virtual handlers.
  SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  SendMessageA(h, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_EQ(1, dlg.nOk);
  EXPECT_EQ(1, dlg.nCancel);
  EXPECT_EQ(&dlg, ui::Window::FromHandle(h));
  EXPECT_TRUE(dlg.DestroyWindow());
  EXPECT_EQ(nullptr, dlg.m_hWnd);
}

TEST(UiWindow, ChildObjectsHandleTheirOwnNotificationsFirst) {
  TestDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_OVERLAPPED, nullptr));
  HWND hButton = CreateWindowA("BUTTON", "x", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, dlg.m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kButton)), nullptr, nullptr);
  SelfDrawingButton child;
  ASSERT_TRUE(child.Attach(hButton));
  // Here lParam carries the button's handle, as in a real click. The dispatch test passes 0 there,
  // so no child object could be involved in it.
  SendMessageA(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(hButton));
  EXPECT_EQ(1, child.nReflected);
  EXPECT_EQ(0, dlg.nButton);
  // Once detached, the object no longer takes part, and the same message now reaches the dialog's
  // OnButton.
  child.Detach();
  SendMessageA(dlg.m_hWnd, WM_COMMAND, MAKEWPARAM(kButton, BN_CLICKED), reinterpret_cast<LPARAM>(hButton));
  EXPECT_EQ(1, dlg.nButton);
  dlg.DestroyWindow();
}

TEST(UiDialog, ModalReturnsTheEndDialogResult) {
  TestDlg dlg;
  dlg.bEndFromInit = true;
  EXPECT_EQ(77, dlg.DoModal());
  EXPECT_EQ(nullptr, dlg.m_hWnd);
  // A template that does not exist cannot run.
  struct Missing : ui::Dialog {
    Missing() : ui::Dialog(31999, nullptr) {}
  } missing;
  EXPECT_EQ(-1, missing.DoModal());
}

TEST(UiDialog, ModelessDialogGetsKeyboardNavigationInAForeignLoop) {
  TestDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_OVERLAPPED, nullptr));
  ShowWindow(dlg.m_hWnd, SW_SHOW);
  HWND hOk = GetDlgItem(dlg.m_hWnd, IDOK);
  ASSERT_NE(nullptr, hOk);
  // Escape is posted to the button, not to the dialog. It counts as a cancel only if keyboard
  // handling turns it into IDCANCEL on the way through the loop.
  SetFocus(hOk);
  // The host's loop: no IsDialogMessage of its own.
  PostMessageA(hOk, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageA(hOk, WM_KEYUP, VK_ESCAPE, 0);
  tstest::PumpMessages(100);
  EXPECT_EQ(1, dlg.nCancel);
  dlg.DestroyWindow();
}

TEST(UiResources, StringsOfTheLibrary) {
  struct Case { UINT id; const char* text; } cases[] = {
      {174, "Search Dialog"}, {177, "POS"}, {178, "Monitor"}, {179, "Transaction Start"},
      {186, "Search period is not valid!"}, {187, "No condition is selected!"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, ui::LoadResString(c.id)) << c.id;
  // An id without a string gives an empty string, not an error.
  EXPECT_EQ("", ui::LoadResString(31999));
}
