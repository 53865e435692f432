// The functions Tillscope.dll exports to the recorder host.
#pragma once
#include <windows.h>

#include "core/HostTypes.h"

extern "C" {
// Declares the C-linkage interface through which a host supplies its record stores and drives one
// search window. Opening functions return 0 on failure, whereas the ForceGo pair returns 0 on
// success, so the two kinds of result must not be mixed up.
int WINAPI SearchDlg_DoModal(HWND hParent, const ShortGoRequest* pRequest, DWORD dwFlags);
int WINAPI SearchDlg_DoModalEx(HWND hParent, const ForceGoRequest* pRequest, DWORD wFlags);
int WINAPI SearchDlg_Modeless(HWND hParent, const ShortGoRequest* pRequest, DWORD dwFlags);
int WINAPI SearchDlg_ModelessEx(HWND hParent, const ForceGoRequest* pRequest, DWORD wFlags);
// Takes the time by value and always selects by time; ForceGoEx can also carry an absolute
// position.
WORD WINAPI SearchDlg_ForceGo(INT32 nTable, INT32 nCam, SYSTEMTIME time, DWORD wFlags, HWND hHost);
WORD WINAPI SearchDlg_ForceGoEx(ForceGoRequest request, DWORD wFlags, HWND hHost);
WORD WINAPI SearchDlg_SetMDB(CTalDB* pMonitorDb, DWORD wMode, HANDLE hMutex);
// ppDbs and phMutexes run in parallel with nCount entries each; a null array stores null in that
// half of each pair.
WORD WINAPI SearchDlg_SetMDB_POS(CTalDB** ppDbs, DWORD wMode, const HANDLE* phMutexes, int nCount);
WORD WINAPI SearchDlg_SetMDBLimit(SYSTEMTIME begin, SYSTEMTIME end, DWORD wMode);
WORD WINAPI SearchDlg_UpdateDB(DWORD dwCamera, LONG lExtra);
DWORD WINAPI SearchDlg_SetInfo(DWORD dwKind, DWORD dwValue, DWORD dwUnused);
BYTE WINAPI SearchDlg_SetIDnPAssWD(DWORD a, DWORD b);
void WINAPI SearchDlg_ImportDBArray(DWORD a1, DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7, DWORD a8);
void WINAPI SearchDlg_ExportDBArray(DWORD a1, DWORD a2, DWORD a3, DWORD a4, DWORD a5, DWORD a6, DWORD a7, DWORD a8,
                                    DWORD a9);
}

// Module handle of the library (resources); set by DllMain, the process module elsewhere.
extern HINSTANCE g_hTillscopeModule;
