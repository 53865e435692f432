// Definitions of the module globals (static set-up runs at load, before InitInstance).
#include "module/Globals.h"

#include "recordings/RecordingIndex.h"

Tillscope_Dlg* g_pSearchDlg = nullptr;
COverlappedDlg* g_pOverlappedDlg = nullptr;
HWND g_hSearchWnd = nullptr;
HWND g_hHostWnd = nullptr;
WORD g_wForceGoFlags = 0;
ForceGoRequest g_ForceGoRequest = {-1, 0, {}, -1, 0};
JumpNotifyProc g_pfnJumpNotify = nullptr;
SYSTEMTIME g_LimitBegin = {};
SYSTEMTIME g_LimitEnd = {};
WORD g_wDBMode = DBMODE_LIVE;
HostDBPair g_MonitorDB;
std::vector<HostDBPair*> g_PosDBArray;

// Shared by every process that loads the library.
volatile LONG g_nInstanceCount __attribute__((section(".MySareD"), shared)) = 0;

namespace {
// Creates the locks when the module's static objects are constructed.
struct StaticLocks {
  StaticLocks() {
    InitializeCriticalSection(&g_csLoader);
    InitializeCriticalSection(&g_csLogData);
  }
  ~StaticLocks() {
    DeleteCriticalSection(&g_csLogData);
    DeleteCriticalSection(&g_csLoader);
  }
};
}  // namespace

CRITICAL_SECTION g_csLoader;
CRITICAL_SECTION g_csLogData;
static StaticLocks s_locks;
HANDLE g_hShareMutex = CreateMutexA(nullptr, FALSE, "SEARCH_DLG_DATA_RW");
HANDLE g_mtxMessageBox = CreateMutexA(nullptr, FALSE, nullptr);

std::string g_strAppPath;
bool g_bNetwork = false;
std::string g_strServer;
std::string g_strDBRoot;
bool g_bForceReplex600 = false;
bool g_bForceEzReplex600 = false;

int g_LogDbIndex[64][100];
std::vector<RecordingIndex*> g_LogDB_AllLData;
RecordingIndex g_EmptyRecordingIndex;

HMODULE g_hSentrelDll = nullptr;
HMODULE g_hLoadDBDll = nullptr;
PFN_GetCurUser g_pfnGetCurUser = nullptr;
PFN_GetTalPWVersion g_pfnGetTalPWVersion = nullptr;
FARPROC g_pfnGetPrivilege = nullptr;
FARPROC g_pfnLoadDB = nullptr;
FARPROC g_pfnSetDBArray = nullptr;
PFN_LoadDBNoReLoad g_pfnLoadDBNoReLoad = nullptr;
PFN_SeLogMode g_pfnSeLogMode = nullptr;
void* g_pfnGetDBArray = nullptr;
