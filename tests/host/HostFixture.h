// Fixture for tests of the exported host interface: fake recorder libraries, a host
// window, and a clean module state for every test.
#pragma once
#include <gtest/gtest.h>

#include "host/Exports.h"
#include "module/Globals.h"
#include "core/ModuleHooks.h"
#include "quicksearch/Tillscope_Dlg.h"
#include "store/DayDbList.h"
#include "tests/support/ModuleState.h"
#include "tests/support/TestSupport.h"
#include "ui/Window.h"

namespace hosttest {

inline int g_nLoadCalls = 0;

inline BYTE __stdcall FakeLoadDBNoReLoad(int, int, int) {
  ++g_nLoadCalls;
  return 1;
}
// Recordings the fake index loader lists, in this order, for their camera and time line.
struct FakeRecording {
  std::string label, begin, end, path;
  BYTE state = 1;
  int camera = -1;    // -1: every camera
  int timeline = -1;  // -1: every time line
};
inline std::vector<FakeRecording> g_fakeRecordings;

inline void __stdcall FakeGetDBArray(std::vector<std::string>* aLabel, std::vector<BYTE>* aState,
                                     std::vector<std::string>* aBegin, std::vector<std::string>* aEnd,
                                     std::vector<DWORD>* aValue, std::vector<std::string>* aPath, int nCam, int nTl) {
  aLabel->clear();
  aState->clear();
  aBegin->clear();
  aEnd->clear();
  aValue->clear();
  aPath->clear();
  for (const FakeRecording& r : g_fakeRecordings) {
    if ((r.camera >= 0 && r.camera != nCam) || (r.timeline >= 0 && r.timeline != nTl)) continue;
    aLabel->push_back(r.label);
    aState->push_back(r.state);
    aBegin->push_back(r.begin);
    aEnd->push_back(r.end);
    aValue->push_back(0);
    aPath->push_back(r.path);
  }
}
inline int __stdcall FakeSeLogMode(int) { return 1; }
// A rights library too old to keep users apart: every camera may be viewed.
inline int __cdecl FakeTalPWVersion(DWORD* a, DWORD* b) {
  *a = MAKELONG(0, 5);
  *b = 0;
  return 1;
}
inline int __cdecl FakeCurUser(int, int, UserRecord*, int, int) { return 0; }
inline void FakeEntry() {}

// Pretends the index loader and the rights library are loaded (LoadAuxLibraries keeps
// loaded libraries).
inline void InstallFakeIndexLoader() {
  g_hLoadDBDll = GetModuleHandleA(nullptr);
  g_pfnLoadDB = reinterpret_cast<FARPROC>(&FakeEntry);
  g_pfnSetDBArray = reinterpret_cast<FARPROC>(&FakeEntry);
  g_pfnGetDBArray = reinterpret_cast<void*>(&FakeGetDBArray);
  g_pfnLoadDBNoReLoad = &FakeLoadDBNoReLoad;
  g_pfnSeLogMode = &FakeSeLogMode;
  g_hSentrelDll = GetModuleHandleA(nullptr);
  g_pfnGetTalPWVersion = &FakeTalPWVersion;
  g_pfnGetCurUser = &FakeCurUser;
  g_pfnGetPrivilege = reinterpret_cast<FARPROC>(&FakeEntry);
}

using tstest::ForgetAuxLibraries;
using tstest::ResetModuleState;

inline LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

inline HWND MakeHostWindow() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TillscopeTestHost";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowA("TillscopeTestHost", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, nullptr,
                       nullptr, GetModuleHandleA(nullptr), nullptr);
}

// Text of a label of the time display (date, time, camera, status): children of its panel.
inline std::string TimePanelText(HWND hSearchWnd, int nId) {
  char text[256] = {};
  GetDlgItemTextA(GetDlgItem(hSearchWnd, IDC_PANEL_TIME), nId, text, sizeof(text));
  return text;
}

inline ForceGoRequest Request(int table, int cam, WORD dayOfWeek = 0) {
  ForceGoRequest r{};
  r.Table = table;
  r.Cam = cam;
  GetLocalTime(&r.Time);
  r.Time.wDayOfWeek = dayOfWeek;
  r.AbsolutePosition = -1;
  return r;
}

class HostTest : public ::testing::Test {
 protected:
  // Lets the window finish the load its last request started (a busy window ignores requests).
  // The limit only ends a broken test; loads take what the machine gives them.
  static void WaitIdle(DWORD limitMs = 60000) {
    ASSERT_TRUE(tstest::PumpUntil([] { return !(g_pSearchDlg && g_hSearchWnd && g_pSearchDlg->IsBusy()); }, limitMs));
  }
  // The quick search window's controls, driven as the operator does.
  static HWND Item(int id) { return GetDlgItem(g_hSearchWnd, id); }
  static bool Enabled(int id) { return IsWindowEnabled(Item(id)) != FALSE; }
  static void Click(int id) {
    SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
  }
  // Date and time into the pickers, then GO (without waiting for the load it starts).
  static void GoTo(const SYSTEMTIME& t) {
    SYSTEMTIME p = t;
    SendMessageA(Item(IDC_PICK_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&p));
    SendMessageA(Item(IDC_PICK_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&p));
    Click(IDC_GO);
  }
  // GO, then the load it starts.
  static void GoToAndWait(const SYSTEMTIME& t) {
    GoTo(t);
    WaitIdle();
  }
  // Presses a search button and waits for the search (and any load after it) to end; the
  // search thread ends after the window has taken the end of the search.
  static void Search(int id) {
    Click(id);
    WaitIdle();
    for (int k = 0; k < Tillscope_Dlg::kSearchKinds; ++k) {
      HANDLE h = g_pSearchDlg ? g_pSearchDlg->SearchThread(k) : nullptr;
      if (h) {
        EXPECT_TRUE(ui::WaitServingSent(h, 30000));
      }
    }
  }
  // Sends a request and waits until the window has carried it out.
  static WORD Go(const ForceGoRequest& r, WORD flags, HWND host) {
    WORD result = SearchDlg_ForceGoEx(r, flags, host);
    WaitIdle();
    return result;
  }
  void SetUp() override {
    m_dir = tstest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    g_strAppPath = m_dir;
    g_wDBMode = DBMODE_LOCAL;
    g_bNetwork = false;
    InstallFakeIndexLoader();
    EnsureRegisterDayLists();  // module start-up does this in the library
    m_host = MakeHostWindow();
  }
  void TearDown() override {
    SearchDlg_ForceGoEx(Request(0, 0), SF_CLOSE, nullptr);
    if (m_host2) DestroyWindow(m_host2);
    DestroyWindow(m_host);
    g_fakeRecordings.clear();
  }
  std::string m_dir;
  HWND m_host = nullptr;
  HWND m_host2 = nullptr;
};

}  // namespace hosttest
