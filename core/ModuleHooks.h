// Seams of the module functions: the file-exists probe behind the network rules, the
// process path behind GetAppPath (tests replace them; these machines have no UNC shares)
// and the clock by which an open window notices a new day.
#pragma once
#include <windows.h>

#include <string>

struct ModuleHooks {
  bool (*fileMatches)(const std::string& pattern);  // a file matches the wildcard pattern
  std::string (*processPath)();                     // full path of the host executable
  void (*localTime)(SYSTEMTIME* pNow);              // the local time (GetLocalTime)
  void (*recordListsReleased)();                    // after ReleaseRecordLists (null: nothing)
};

ModuleHooks& GetModuleHooks();
void ResetModuleHooks();
// The local time through the hook.
void LocalNow(SYSTEMTIME* pNow);

// Sets g_bNetwork and g_strServer when the host folder is a network path (\\server\...).
void ApplyNetworkPath(const std::string& appPath);
