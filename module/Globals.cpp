// Definitions of the module globals (static set-up runs at load, before InitInstance).
#include "module/Globals.h"

Tillscope_Dlg* g_pSearchDlg = nullptr;
COverlappedDlg* g_pOverlappedDlg = nullptr;
HWND g_hSearchWnd = nullptr;
HWND g_hHostWnd = nullptr;
WORD g_wForceGoFlags = 0;
ForceGoRequest g_ForceGoRequest = {-1, 0, {}, -1, 0};
JumpNotifyProc g_pfnJumpNotify = nullptr;
SYSTEMTIME g_LimitBegin = {};
SYSTEMTIME g_LimitEnd = {};

// Shared by every process that loads the library.
volatile LONG g_nInstanceCount __attribute__((section(".MySareD"), shared)) = 0;

namespace {
// Creates the locks when the module's static objects are constructed.
struct StaticLocks {
  StaticLocks() {
    InitializeCriticalSection(&g_csLoader);
  }
  ~StaticLocks() {
    DeleteCriticalSection(&g_csLoader);
  }
};
}  // namespace

CRITICAL_SECTION g_csLoader;
static StaticLocks s_locks;
HANDLE g_hShareMutex = CreateMutexA(nullptr, FALSE, "SEARCH_DLG_DATA_RW");

bool g_bForceReplex600 = false;
bool g_bForceEzReplex600 = false;

HMODULE g_hSentrelDll = nullptr;
PFN_GetCurUser g_pfnGetCurUser = nullptr;
PFN_GetTalPWVersion g_pfnGetTalPWVersion = nullptr;
FARPROC g_pfnGetPrivilege = nullptr;
PFN_SeLogMode g_pfnSeLogMode = nullptr;
