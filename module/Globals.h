// Module-wide state of Tillscope.dll: paths, database root, host record stores,
// search period, locks and the recorder's auxiliary libraries.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "core/HostTypes.h"

class CTalDB;
struct RecordingIndex;
class Tillscope_Dlg;
class COverlappedDlg;

// Database modes (g_wDBMode).
enum : WORD { DBMODE_LIVE = 1, DBMODE_LOCAL = 4 };

// ---- Host interface globals ---------------------------------------------------
extern Tillscope_Dlg* g_pSearchDlg;
extern COverlappedDlg* g_pOverlappedDlg;
extern HWND g_hSearchWnd;
extern HWND g_hHostWnd;
extern WORD g_wForceGoFlags;
extern ForceGoRequest g_ForceGoRequest;
extern JumpNotifyProc g_pfnJumpNotify;
extern SYSTEMTIME g_LimitBegin;
extern SYSTEMTIME g_LimitEnd;
extern WORD g_wDBMode;
extern HostDBPair g_MonitorDB;
extern std::vector<HostDBPair*> g_PosDBArray;

// ---- Locks ------------------------------------------------------------------
extern HANDLE g_hShareMutex;   // "SEARCH_DLG_DATA_RW", guards g_nInstanceCount
extern HANDLE g_mtxMessageBox; // one error box at a time
extern CRITICAL_SECTION g_csLoader;
extern CRITICAL_SECTION g_csLogData;
extern volatile LONG g_nInstanceCount;  // in the shared section ".MySareD"

// ---- Paths and network client ---------------------------------------------------
extern std::string g_strAppPath;
extern bool g_bNetwork;
extern std::string g_strServer;
extern std::string g_strDBRoot;
extern bool g_bForceReplex600;
extern bool g_bForceEzReplex600;

// ---- Recording indexes ----------------------------------------------------------
extern int g_LogDbIndex[64][100];                   // index into g_LogDB_AllLData, -1 = none
extern std::vector<RecordingIndex*> g_LogDB_AllLData;
extern RecordingIndex g_EmptyRecordingIndex;         // the module's empty record

// ---- Auxiliary libraries ------------------------------------------------------------
// User record filled by GetCurUser.
#pragma pack(push, 1)
struct UserRecord {
  char szName[33];
  char szText[33];
  WORD wCameraMask;  // bit c: camera c may be viewed
};
#pragma pack(pop)

typedef int(__cdecl* PFN_GetTalPWVersion)(DWORD* a, DWORD* b);
typedef int(__cdecl* PFN_GetCurUser)(int nApp, int nCode, UserRecord* pUser, int r1, int r2);
typedef int(__stdcall* PFN_SeLogMode)(int nMode);
typedef BYTE(__stdcall* PFN_LoadDBNoReLoad)(int nCamera, int nTimeline, int nFlag);

extern HMODULE g_hSentrelDll;
extern HMODULE g_hLoadDBDll;
extern PFN_GetCurUser g_pfnGetCurUser;
extern PFN_GetTalPWVersion g_pfnGetTalPWVersion;
extern FARPROC g_pfnGetPrivilege;
extern FARPROC g_pfnLoadDB;
extern FARPROC g_pfnSetDBArray;
extern PFN_LoadDBNoReLoad g_pfnLoadDBNoReLoad;
extern PFN_SeLogMode g_pfnSeLogMode;
extern void* g_pfnGetDBArray;  // PFN_GetDBArray (video/RecordingIndex.h)

// ---- Module functions ---------------------------------------------------------------
const std::string& GetAppPath();
std::string GetDBRoot();
int ShowErrorBox(HWND hWnd, const char* pszText, const char* pszCaption, UINT uStyle);
bool WaitHostMutex(HANDLE hMutex, DWORD dwTimeout = INFINITE);
bool LoadAuxLibraries();

// Camera mask and codec extra-data block of the logged-in user.
struct UserRefresh {
  bool bOk = false;
  bool bHasExtraData = false;
  BYTE aExtraData[70] = {};
};
UserRefresh RefreshUserRecord(UserRecord& user);
bool RefreshCurrentUser(Tillscope_Dlg* pDlg);

void ReleaseRecordLists();

// Application number for GetCurUser by database mode.
int UserAppNumber(WORD wMode);
// "%.3d%.2d%.2d%.2d" of the halves of a and b.
std::string FormatPasswordVersion(DWORD a, DWORD b);
