// The module's host folder, network client, database mode and error box: what every layer
// reads of where the library runs.
#pragma once
#include <windows.h>

#include <string>

// Database modes (g_wDBMode).
enum : WORD { DBMODE_LIVE = 1, DBMODE_LOCAL = 4 };

extern WORD g_wDBMode;
extern std::string g_strAppPath;
extern bool g_bNetwork;     // host folder on a network path (\\server\...)
extern std::string g_strServer;
extern HANDLE g_mtxMessageBox;  // one error box at a time

// Folder of the host program, with a trailing backslash (through ModuleHooks::processPath).
const std::string& GetAppPath();
// A message box, one at a time in the process; a window that is gone owns none.
int ShowErrorBox(HWND hWnd, const char* pszText, const char* pszCaption, UINT uStyle);
