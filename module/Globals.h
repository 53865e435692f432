// Host-interface state of Tillscope.dll: the windows, the host's request and period, the
// module's locks and the user library. What lower layers own comes with their headers
// (paths and database mode: core/ModulePaths.h; host record stores and database root:
// store/HostStores.h; recording indexes and their loader: recordings/RecordingIndex.h).
#pragma once
#include <windows.h>
#include <string>
#include <vector>

#include "core/HostTypes.h"
#include "core/ModulePaths.h"
#include "recordings/RecordingIndex.h"
#include "store/HostStores.h"

class CTalDB;
class Tillscope_Dlg;
class COverlappedDlg;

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

// ---- Locks ------------------------------------------------------------------
extern HANDLE g_hShareMutex;   // "SEARCH_DLG_DATA_RW", guards g_nInstanceCount
extern CRITICAL_SECTION g_csLoader;
extern volatile LONG g_nInstanceCount;  // in the shared section ".MySareD"

// ---- Playback program -----------------------------------------------------------
extern bool g_bForceReplex600;
extern bool g_bForceEzReplex600;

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

extern HMODULE g_hSentrelDll;
extern PFN_GetCurUser g_pfnGetCurUser;
extern PFN_GetTalPWVersion g_pfnGetTalPWVersion;
extern FARPROC g_pfnGetPrivilege;
extern PFN_SeLogMode g_pfnSeLogMode;

// ---- Module functions ---------------------------------------------------------------
bool LoadAuxLibraries();
// Text of a string resource of the library.
std::string LoadResourceText(unsigned id);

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
