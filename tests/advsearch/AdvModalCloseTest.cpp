// Windows destroyed while one of their modal loops runs (a box, a dialog, a menu): the
// loop ends, the handler under it touches nothing of the freed object, nothing is left
// open. The destruction happens inside the loop, from a timer the loop runs, as the host's
// close or the module's unload would come.
#include "tests/advsearch/AdvFixture.h"
#include "tests/host/HostFixture.h"

#include "advsearch/AdvQuery.h"
#include "host/Exports.h"
#include "module/Globals.h"
#include "searchlink/AdvSearchPanel.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "core/Config.h"
#include "skin/Skin.h"
#include "core/TimeOps.h"
#include "tests/support/TestAllocator.h"
#include "tests/video_leak/ResourceCount.h"
#include "ui/Window.h"

namespace {

using advtest::AdvWindowTest;
using advtest::WhenShown;
using advtest::WindowOfClass;
using ts::MakeTime;

// Visible dialog, box or menu windows of this thread.
BOOL CALLBACK CountLoopWindow(HWND h, LPARAM lp) {
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof cls);
  if (IsWindowVisible(h) && (lstrcmpA(cls, "#32770") == 0 || lstrcmpA(cls, "#32768") == 0)) ++*reinterpret_cast<int*>(lp);
  return TRUE;
}
int OpenLoopWindows() {
  int n = 0;
  EnumThreadWindows(GetCurrentThreadId(), &CountLoopWindow, reinterpret_cast<LPARAM>(&n));
  return n;
}

class AdvModalCloseTest : public AdvWindowTest {};

TEST_F(AdvModalCloseTest, DestroyingTheWindowUnderItsBoxesDialogAndMenuEndsThemAndTouchesNothingFreed) {
  const std::string ini = g_strAppPath + "Windows\\Tillscope.ini";
  struct Case {
    const char* name;
    const char* cls;
    std::function<void()> open;
  } cases[] = {
      {"period box", "#32770",
       [this] {
         SetPeriod(MakeTime(2024, 5, 2), MakeTime(2024, 5, 1));
         Click(IDC_AS_SEARCH);
       }},
      {"text box", "#32770",
       [this] {
         UseText("");
         SendMessageA(m_pDlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
       }},
      {"preferences", "#32770", [this] { Click(IDC_AS_SETTING); }},
      {"reload menu", "#32768", [this] { SendMessageA(m_pDlg->m_hWnd, WM_RBUTTONUP, 0, MAKELPARAM(5, 5)); }},
  };
  ts::WriteIniInt(ini, "Debug", "LoadUI", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tstest::FreedMemoryWatch watch(sizeof(CAdvSearchDlg));
    CreateWindowFor(m_hQuick);
    ASSERT_EQ(1, watch.Allocated());
    CheckAllPos();
    SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59));
    WhenShown loop(WindowOfClass(c.cls), [&](HWND) {
      delete m_pDlg;
      m_pDlg = nullptr;
    });
    c.open();
    EXPECT_TRUE(loop.Shown());
    EXPECT_EQ(1, watch.Freed());
    EXPECT_FALSE(watch.Touched()) << "the handler ran on in the freed window object";
    EXPECT_EQ(0, ui::ModalScope::Running());
    EXPECT_EQ(0, OpenLoopWindows());
    EXPECT_TRUE(IsWindowEnabled(m_hQuick));
  }
  ts::WriteIniInt(ini, "Debug", "LoadUI", 0);
}

// The real quick search window through the exports, with its advanced search window.
class QuickModalCloseTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    hosttest::HostTest::SetUp();
    SetAdvSearchPanelFactory(&CreateAdvSearchDlg);
  }
  void TearDown() override {
    hosttest::HostTest::TearDown();
    SetAdvSearchPanelFactory(nullptr);
  }
  void Open() {
    ForceGoRequest r = hosttest::Request(0, 0);
    ASSERT_EQ(0, Go(r, SF_MODELESS | SF_EXPANDED, m_host));
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
  }
  static void Close() { SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr); }
};

TEST_F(QuickModalCloseTest, HostCloseUnderEachDialogBoxAndMenuOfBothWindowsEndsItAndTouchesNothingFreed) {
  struct Case {
    const char* name;
    const char* cls;
    std::function<void()> open;
  } cases[] = {
      {"display dialog", "#32770",
       [] { SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(ID_LIST_DISPLAY, 0), 0); }},
      {"search condition dialog", "#32770",
       [] { SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_FIND_COND, BN_CLICKED), 0); }},
      {"switch menu", "#32768",
       [] {
         ts::GetSkinTable().nUseAdvSearch = 1;  // the switch offers its menu
         SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_SWITCH, BN_CLICKED), 0);
         ts::GetSkinTable().nUseAdvSearch = 0;
       }},
      {"advanced window's box", "#32770",
       [] {
         HWND adv = g_pSearchDlg->AdvSearchPanel()->Hwnd();
         SYSTEMTIME a = MakeTime(2024, 5, 2), b = MakeTime(2024, 5, 1);
         for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
           SendMessageA(GetDlgItem(adv, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&a));
         for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
           SendMessageA(GetDlgItem(adv, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&b));
         SendMessageA(adv, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
       }},
      {"advanced window's preferences", "#32770",
       [] {
         HWND adv = g_pSearchDlg->AdvSearchPanel()->Hwnd();
         SendMessageA(adv, WM_COMMAND, MAKEWPARAM(IDC_AS_SETTING, BN_CLICKED), 0);
       }},
  };
  // Three rounds: after the first (objects made once, on first use), a round leaves the
  // process as the round before left it.
  leak::Resources after[3];
  for (int round = 0; round < 3; ++round) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tstest::FreedMemoryWatch watch(sizeof(Tillscope_Dlg));
    Open();
    ASSERT_EQ(1, watch.Allocated());
    ASSERT_NE(nullptr, g_pSearchDlg->AdvSearchPanel());
    DWORD closed = 0;
    WhenShown loop(WindowOfClass(c.cls), [&](HWND) {
      const DWORD start = GetTickCount();
      Close();
      closed = GetTickCount() - start;
    });
    c.open();
    EXPECT_TRUE(loop.Shown());
    EXPECT_EQ(nullptr, g_pSearchDlg);
    EXPECT_LT(closed, 2000u);
    EXPECT_EQ(1, watch.Freed());
    EXPECT_FALSE(watch.Touched()) << "a handler ran on in the freed window object";
    EXPECT_EQ(0, ui::ModalScope::Running());
    EXPECT_EQ(0, OpenLoopWindows());
    EXPECT_TRUE(IsWindowEnabled(m_host));
  }
  tstest::PumpMessages(50);
  after[round] = leak::Count();
  }
  // A few objects of the system's own caches may come and go between rounds; a leak of one
  // object per case would grow by the number of cases.
  const int kSlack = 3;
  ASSERT_LT(kSlack, static_cast<int>(std::size(cases)));
  EXPECT_LE(after[2].Handles(), after[1].Handles() + kSlack) << leak::Describe(after[1]) << " / " << leak::Describe(after[2]);
  EXPECT_LE(after[2].nGdi, after[1].nGdi + kSlack) << leak::Describe(after[1]) << " / " << leak::Describe(after[2]);
  EXPECT_EQ(after[1].nWindows, after[2].nWindows);
}

}  // namespace

namespace {

// The search thread's box ("Search Dialog", owned by the window) open when the host closes it.
TEST_F(QuickModalCloseTest, HostCloseUnderTheSearchThreadsBoxEndsTheBoxAndTheThread) {
  Open();
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_NEXT_TRAN, BN_CLICKED), 0);
  const std::string caption = ui::LoadResString(IDS_SEARCH_DIALOG);
  HWND box = nullptr;
  for (DWORD start = GetTickCount(); !box && GetTickCount() - start < 30000;) {
    tstest::PumpMessages(10);
    box = FindWindowA(nullptr, caption.c_str());
  }
  ASSERT_TRUE(box) << "no box of the search thread";
  ASSERT_NE(GetCurrentThreadId(), GetWindowThreadProcessId(box, nullptr));
  const DWORD start = GetTickCount();
  Close();
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(nullptr, g_pSearchDlg);
  EXPECT_FALSE(IsWindow(box));
  EXPECT_EQ(0, ui::ModalScope::Running());
}

}  // namespace
