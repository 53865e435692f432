#include "tests/support/ModuleState.h"

#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "module/Globals.h"
#include "core/ModuleHooks.h"
#include "store/DayDbList.h"
#include "recordings/RecordingIndex.h"
#include "taldb/Internal.h"

namespace tstest {

void ForgetAuxLibraries() {
  g_hLoadDBDll = g_hSentrelDll = nullptr;
  g_pfnLoadDB = g_pfnSetDBArray = g_pfnGetPrivilege = nullptr;
  g_pfnGetDBArray = nullptr;
  g_pfnLoadDBNoReLoad = nullptr;
  g_pfnSeLogMode = nullptr;
  g_pfnGetCurUser = nullptr;
  g_pfnGetTalPWVersion = nullptr;
}

void ResetModuleState() {
  ResetModuleHooks();
  ResetStoreHooks();
  taldb::ResetQueryHooks();
  ResetAdvWorkerHooks();
  {
    CsLock lock(g_mtxResultStore);
    g_AdvResultStore.Clear();
    ClearDayNameTables();
  }
  // Results of windows destroyed by the test are freed on the thread pool: gone before the next.
  for (DWORD start = GetTickCount(); AdvResultsBeingFreed() > 0 && GetTickCount() - start < 60000;) Sleep(1);
  ForgetAuxLibraries();
  g_hHostWnd = nullptr;
  g_strAppPath.clear();
  g_strDBRoot.clear();
  g_strServer.clear();
  g_bNetwork = false;
  g_wDBMode = DBMODE_LIVE;
  g_PosDBArray.clear();
  g_MonitorDB = HostDBPair();
  g_LimitBegin = g_LimitEnd = SYSTEMTIME{};
  g_pfnJumpNotify = nullptr;
  // No recording index read yet, as module start-up leaves it.
  for (RecordingIndex* p : g_LogDB_AllLData) delete p;
  g_LogDB_AllLData.clear();
  for (auto& cam : g_LogDbIndex)
    for (int& i : cam) i = -1;
}

}  // namespace tstest
