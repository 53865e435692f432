#include "host/SearchDlgApp.h"

#include <vfw.h>

#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchDlg.h"
#include "dialogs/SearchWords.h"
#include "host/OverlappedDlg.h"
#include "module/Globals.h"
#include "core/ModuleHooks.h"
#include "quicksearch/Tillscope_Dlg.h"
#include "core/Config.h"
#include "skin/Skin.h"
#include "store/DayDbList.h"
#include "recordings/RecordingIndex.h"

CSearchDlgApp theApp;

BOOL CSearchDlgApp::InitInstance() {
  ts::LoadSkin();  // the table keeps its defaults when the installation has no skin file
  AVIFileInit();

  g_bForceReplex600 = ts::ReadForceReplex600();
  g_bForceEzReplex600 = ts::ReadForceEzReplex600();

  ApplyNetworkPath(GetAppPath());

  for (auto& cam : g_LogDbIndex)
    for (int& i : cam) i = -1;

  WaitForSingleObject(g_hShareMutex, INFINITE);
  InterlockedIncrement(&g_nInstanceCount);
  ReleaseMutex(g_hShareMutex);

  EnsureRegisterDayLists();
  g_MonitorDayList.bRebuild = true;
  g_MonitorDayList.bChanged = true;
  g_MonitorDayList.From = SYSTEMTIME{};
  g_MonitorDayList.To = SYSTEMTIME{};
  LoadSearchWords();
  SetAdvSearchPanelFactory(&CreateAdvSearchDlg);

  GetLocalTime(&g_LimitBegin);
  g_LimitEnd = g_LimitBegin;
  return TRUE;
}

int CSearchDlgApp::ExitInstance(bool bProcessExit) {
  OutputDebugStringA("AdvSearch ExitInstance in\n");
  // Under the loader lock no callback can hold the library any more: the windows destroyed
  // below free their results here.
  FreeAdvResultsHereFromNow();
  WaitForSingleObject(g_hShareMutex, INFINITE);
  OutputDebugStringA("AdvSearch ExitInstance Lock Share_Data_Mutex\n");
  InterlockedDecrement(&g_nInstanceCount);
  ReleaseMutex(g_hShareMutex);
  OutputDebugStringA("AdvSearch ExitInstance Unlock Share_Data_Mutex\n");
  CloseHandle(g_hShareMutex);
  g_hShareMutex = nullptr;
  OutputDebugStringA("AdvSearch ExitInstance Close Share_Data_Mutex Handle\n");

  // The skin table is static and holds no handles: nothing to free.
  OutputDebugStringA("AdvSearch ExitInstance ReleaseUIData\n");

  // The window goes first: its threads use the day lists and host pairs freed below. Under
  // the loader lock nothing waits for a thread; each thread of the window holds the library
  // loaded until it has ended, so none runs here. At process exit the windows are already
  // gone with their thread.
  if (!bProcessExit) {
    // The last thread of the window unloads the library (the host let it go while the
    // thread worked): the windows belong to the host's thread, which destroys them.
    if (g_hSearchWnd && IsWindow(g_hSearchWnd) && GetWindowThreadProcessId(g_hSearchWnd, nullptr) != GetCurrentThreadId())
      SendMessageTimeoutA(g_hSearchWnd, WM_SD_ENDWINDOWS, 0, 0, SMTO_NORMAL, 5000, nullptr);
    if (g_pSearchDlg) {
      OutputDebugStringA("AdvSearch ExitInstance delete Tillscope_Dlg\n");
      Tillscope_Dlg::Dispose(g_pSearchDlg, 0);
      g_pSearchDlg = nullptr;
    }
    if (g_pOverlappedDlg) {
      OutputDebugStringA("AdvSearch ExitInstance delete Overlapped_Dlg\n");
      delete g_pOverlappedDlg;
      g_pOverlappedDlg = nullptr;
    }
  }
  OutputDebugStringA("AdvSearch ExitInstance delete Tillscope_Dlg&Overlapped_Dlg\n");

  for (HostDBPair* p : g_PosDBArray) delete p;
  g_PosDBArray.clear();
  DeleteRegisterDayLists();
  OutputDebugStringA("AdvSearch ExitInstance ReleaseTalDB_Section\n");

  if (g_hSentrelDll && !bProcessExit) FreeLibrary(g_hSentrelDll);
  g_hSentrelDll = nullptr;
  OutputDebugStringA("AdvSearch ExitInstance FreeLibrary SentrelDLL\n");
  if (g_hLoadDBDll && !bProcessExit) FreeLibrary(g_hLoadDBDll);
  g_hLoadDBDll = nullptr;
  g_pfnGetCurUser = nullptr;
  g_pfnGetTalPWVersion = nullptr;
  g_pfnGetPrivilege = nullptr;
  g_pfnLoadDB = nullptr;
  g_pfnGetDBArray = nullptr;
  g_pfnSetDBArray = nullptr;
  g_pfnLoadDBNoReLoad = nullptr;
  g_pfnSeLogMode = nullptr;
  OutputDebugStringA("AdvSearch ExitInstance FreeLibrary DBDLL\n");

  for (RecordingIndex* p : g_LogDB_AllLData) delete p;
  g_LogDB_AllLData.clear();
  OutputDebugStringA("AdvSearch ExitInstance Free g_LogDB_AllLData\n");

  AVIFileExit();
  OutputDebugStringA("AdvSearch ExitInstance AVIFileExit\n");
  OutputDebugStringA("AdvSearch ExitInstance out\n");
  return 0;
}
