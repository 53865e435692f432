// Host record stores, database root and the host-mutex wait.
#include "store/HostStores.h"

#include <cstdio>

#include "core/Config.h"
#include "core/ModuleHooks.h"
#include "core/ModulePaths.h"

HostDBPair g_MonitorDB;
std::vector<HostDBPair*> g_PosDBArray;
std::string g_strDBRoot;

std::string GetDBRoot() {
  if (!g_strDBRoot.empty()) return g_strDBRoot;
  if (!g_bNetwork) {
    if (g_wDBMode == DBMODE_LOCAL) return std::string();
    g_strDBRoot = ts::ReadTalMultiLocation();
    return g_strDBRoot;
  }
  std::string location = ts::ReadTalLanLocation();
  char buf[600];
  if (location.empty()) {
    snprintf(buf, sizeof(buf), "//%s\\", g_strServer.c_str());
    g_strDBRoot = buf;
    return g_strDBRoot;
  }
  if (location.size() >= 2) location.erase(1, 1);  // drive colon: D:\Rec\ -> D\Rec\ (as stored)
  for (;;) {
    snprintf(buf, sizeof(buf), "\\\\%s\\%s%s*.*", g_strServer.c_str(), location.c_str(), "DataBase\\");
    if (GetModuleHooks().fileMatches && GetModuleHooks().fileMatches(buf)) {
      snprintf(buf, sizeof(buf), "\\\\%s\\%s", g_strServer.c_str(), location.c_str());
      break;
    }
    size_t slash = location.find('\\');
    if (slash != std::string::npos && slash >= 1) {
      location.erase(0, slash + 1);
      continue;
    }
    snprintf(buf, sizeof(buf), "\\\\%s\\", g_strServer.c_str());
    break;
  }
  g_strDBRoot = buf;
  return g_strDBRoot;
}

bool WaitHostMutex(HANDLE hMutex, DWORD dwTimeout) {
  DWORD r = WaitForSingleObject(hMutex, dwTimeout);
  if (r == WAIT_OBJECT_0) return true;
  if (r == WAIT_ABANDONED) {
    // The abandoned wait already made us the owner; take it once more and give
    // one ownership back, so that exactly one release pairs with this call.
    if (WaitForSingleObject(hMutex, dwTimeout) == WAIT_OBJECT_0) ReleaseMutex(hMutex);
    return true;
  }
  return false;
}
