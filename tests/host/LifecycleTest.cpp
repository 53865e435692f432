// The window's life under work: modal reuse, closing during a first load, unloading the
// library while its window works.
#include "tests/host/HostFixture.h"

#include "res/resource.h"
#include "core/TimeOps.h"
#include "tests/support/Gate.h"
#include "tests/video_leak/ResourceCount.h"

namespace {

using hosttest::HostTest;
using hosttest::Request;

// Ends a modal window from inside its loop once it is idle, like an operator pressing Exit.
UINT_PTR g_exitTimer = 0;
void CALLBACK ExitWhenIdle(HWND, UINT, UINT_PTR, DWORD) {
  if (!g_hSearchWnd || !g_pSearchDlg || g_pSearchDlg->IsBusy()) return;
  KillTimer(nullptr, g_exitTimer);
  PostMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED),
               reinterpret_cast<LPARAM>(GetDlgItem(g_hSearchWnd, IDC_EXIT)));
}
void ModalCycle(HWND host) {
  g_exitTimer = SetTimer(nullptr, 0, 10, &ExitWhenIdle);
  SearchDlg_ForceGoEx(Request(0, 0), SF_MODAL, host);
  KillTimer(nullptr, g_exitTimer);
}

// The modal window object is reused by every modal open: its skinned controls, fonts,
// threads and windows of one opening are gone when it closes.
TEST_F(HostTest, TwoHundredModalOpeningsLeaveResourcesFlat) {
  for (int i = 0; i < 10; ++i) ModalCycle(m_host);  // caches of the first openings
  ASSERT_NE(nullptr, g_pSearchDlg);
  const leak::Resources before = leak::Count();
  for (int i = 0; i < 200; ++i) ModalCycle(m_host);
  const leak::Resources after = leak::Count();
  EXPECT_LE(after.nGdi, before.nGdi + 20) << "before: " << leak::Describe(before) << "\nafter: " << leak::Describe(after);
  EXPECT_LE(after.nWindows, before.nWindows + 2) << leak::Describe(after);
  EXPECT_LE(after.Handles(), before.Handles() + 10) << "before: " << leak::Describe(before) << "\nafter: " << leak::Describe(after);
}

// Counts the days a load probes after its stop; the first day waits for the stop.
struct ProbeWatch {
  static inline tstest::Gate* s_gate = nullptr;
  static inline volatile LONG s_probes = 0, s_afterStop = 0;
  static void Probe(const SYSTEMTIME&) {
    HANDLE stop = g_pSearchDlg ? g_pSearchDlg->StopLoadEvent() : nullptr;
    if (stop && WaitForSingleObject(stop, 0) == WAIT_OBJECT_0) {
      InterlockedIncrement(&s_afterStop);
      return;
    }
    if (InterlockedIncrement(&s_probes) != 1) return;
    s_gate->AlsoOpenedBy(stop);
    s_gate->Hold();
  }
};

// Closing during the first load of a long period (a century of days) ends the load at the
// next day and returns within a second or two.
TEST_F(HostTest, ClosingDuringAFirstLoadOfALongPeriodEndsAtOnce) {
  g_wDBMode = DBMODE_LOCAL;
  SearchDlg_SetMDBLimit(ts::MakeTime(1950, 1, 1), ts::MakeTime(2049, 12, 31, 23, 59, 59), DBMODE_LOCAL);
  tstest::Gate gate;
  ProbeWatch::s_gate = &gate;
  ProbeWatch::s_probes = ProbeWatch::s_afterStop = 0;
  GetStoreHooks().dayProbe = &ProbeWatch::Probe;
  ForceGoRequest r = Request(0, 0);
  r.Time = ts::MakeTime(2000, 6, 1, 12, 0, 0);
  ASSERT_EQ(0, SearchDlg_ForceGoEx(r, SF_MODELESS, m_host));
  ASSERT_TRUE(gate.WaitReached()) << "no load";
  ASSERT_TRUE(g_pSearchDlg->IsBusy());
  HANDLE loader = nullptr;
  ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), g_pSearchDlg->LoaderThread(), GetCurrentProcess(), &loader,
                              SYNCHRONIZE, FALSE, 0));
  const ULONGLONG t0 = GetTickCount64();
  SearchDlg_ForceGoEx(Request(0, 0), SF_CLOSE, nullptr);
  const ULONGLONG spent = GetTickCount64() - t0;
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(loader, 60000));
  CloseHandle(loader);
  ResetStoreHooks();
  EXPECT_LT(spent, 2000u) << "milliseconds SF_CLOSE took";
  EXPECT_EQ(0, ProbeWatch::s_afterStop) << "days probed after the stop";
  EXPECT_EQ(nullptr, g_pSearchDlg);
}

// The host closes the window during a long first load and unloads the library at once:
// neither waits for the load, and the library goes.
TEST(ModuleUnload, CloseAndUnloadDuringALongFirstLoadReturnAtOnce) {
  HMODULE h = LoadLibraryA((tstest::ExeDir() + "Tillscope.dll").c_str());
  ASSERT_NE(nullptr, h);
  typedef WORD(WINAPI * PFN_Limit)(SYSTEMTIME, SYSTEMTIME, DWORD);
  typedef WORD(WINAPI * PFN_Go)(ForceGoRequest, DWORD, HWND);
  auto limit = reinterpret_cast<PFN_Limit>(reinterpret_cast<void*>(GetProcAddress(h, "SearchDlg_SetMDBLimit")));
  auto go = reinterpret_cast<PFN_Go>(reinterpret_cast<void*>(GetProcAddress(h, "SearchDlg_ForceGoEx")));
  ASSERT_TRUE(limit && go);
  HWND host = hosttest::MakeHostWindow();
  // Some three million days without files: the load probes for minutes.
  limit(ts::MakeTime(1700, 1, 1), ts::MakeTime(9999, 12, 31, 23, 59, 59), DBMODE_LOCAL);
  ForceGoRequest r = Request(0, 0);
  r.Time = ts::MakeTime(2000, 6, 1, 12, 0, 0);
  ASSERT_EQ(0, go(r, SF_MODELESS, host));
  const ULONGLONG t0 = GetTickCount64();
  go(Request(0, 0), SF_CLOSE, nullptr);
  FreeLibrary(h);
  EXPECT_LT(GetTickCount64() - t0, 2000u) << "milliseconds closing and unloading took";
  tstest::PumpUntil([] { return GetModuleHandleA("Tillscope.dll") == nullptr; }, 30000);
  EXPECT_EQ(nullptr, GetModuleHandleA("Tillscope.dll")) << "the library stayed loaded";
  DestroyWindow(host);
}

}  // namespace
