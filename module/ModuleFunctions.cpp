// Small module functions: auxiliary libraries, current user, day-list release.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "module/Globals.h"
#include "core/ModuleHooks.h"
#include "store/DayDbList.h"
#include "recordings/RecordingIndex.h"

static void ReportLoadFailure(const std::string& what) {
  // Read first, because later calls can overwrite the thread's error code.
  DWORD err = GetLastError();
  char* sys = nullptr;
  FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                 err, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<char*>(&sys), 0, nullptr);
  std::string text = sys ? sys : "";
  // FormatMessageA allocated this buffer; it stays null when the system has no text, and the
  // message is then just the name.
  if (sys) LocalFree(sys);
  text += what;
  ShowErrorBox(nullptr, text.c_str(), LoadResourceText(174).c_str(), MB_OK | MB_ICONERROR);
}

// A pointer that is already set is kept, so repeated calls look up only what is still absent.
// Failure shows an error box and returns false.
template <typename T>
static bool Lookup(HMODULE h, const char* name, T* out) {
  if (*out) return true;
  *out = reinterpret_cast<T>(GetProcAddress(h, name));
  if (*out) return true;
  ReportLoadFailure(name);
  return false;
}

// Can be called before each opening: whatever loaded earlier is kept, and after a failure the next
// call resumes at the step that failed.
bool LoadAuxLibraries() {
  const std::string sentrelPath = GetAppPath() + "Sentrel.Dll";
  const std::string indexelPath = GetAppPath() + "Indexel.dll";
  // The rights library is needed only on a local machine outside local mode; RefreshUserRecord
  // grants all cameras in the other cases.
  const bool needSentrel = !g_bNetwork && g_wDBMode != DBMODE_LOCAL;
  if (needSentrel && !g_hSentrelDll) {
    g_hSentrelDll = LoadLibraryA(sentrelPath.c_str());
    if (!g_hSentrelDll) {
      ReportLoadFailure(sentrelPath);
      return false;
    }
  }
  if (!g_hLoadDBDll) {
    g_hLoadDBDll = LoadLibraryA(indexelPath.c_str());
    if (!g_hLoadDBDll) {
      ReportLoadFailure(indexelPath);
      return false;
    }
  }
  if (needSentrel) {
    if (!Lookup(g_hSentrelDll, "GetCurUser", &g_pfnGetCurUser)) return false;
    if (!Lookup(g_hSentrelDll, "GetTalPWVersion", &g_pfnGetTalPWVersion)) return false;
    if (!Lookup(g_hSentrelDll, "GetPrivilege", &g_pfnGetPrivilege)) return false;
  }
  if (!Lookup(g_hLoadDBDll, "LoadDB", &g_pfnLoadDB)) return false;
  if (!Lookup(g_hLoadDBDll, "GetDBArray", &g_pfnGetDBArray)) return false;
  if (!Lookup(g_hLoadDBDll, "SetDBArray", &g_pfnSetDBArray)) return false;
  if (!Lookup(g_hLoadDBDll, "LoadDBNoReLoad", &g_pfnLoadDBNoReLoad)) return false;
  if (!Lookup(g_hLoadDBDll, "SeLogMode", &g_pfnSeLogMode)) return false;
  // Repeated on every call, as the host may have changed the mode since the last one.
  g_pfnSeLogMode(g_wDBMode == DBMODE_LOCAL ? 2 : 1);
  return true;
}

int UserAppNumber(WORD wMode) {
  if (wMode == 2) return 1002;
  if (wMode == 8) return 1000;
  return 1001;
}

// The padding gives nine digits for ordinary versions, so text order matches numeric order: halves
// 5, 1, 0 and 0 become 005010000.
std::string FormatPasswordVersion(DWORD a, DWORD b) {
  char buf[64];
  snprintf(buf, sizeof(buf), "%.3d%.2d%.2d%.2d", static_cast<int>(HIWORD(a)), static_cast<int>(LOWORD(a)),
           static_cast<int>(HIWORD(b)), static_cast<int>(LOWORD(b)));
  return buf;
}

// Sets the camera mask in user and returns the name and text as extra data when a user was found;
// bOk is false only when no user is logged in.
UserRefresh RefreshUserRecord(UserRecord& user) {
  UserRefresh r;
  if (g_wDBMode == DBMODE_LOCAL || g_bNetwork || !g_pfnGetTalPWVersion || !g_pfnGetCurUser) {
    // Without the rights library (local mode, network client) every camera may be viewed.
    user.wCameraMask = 0xFFFF;
    r.bOk = true;
    return r;
  }
  DWORD a = 0, b = 0;
  g_pfnGetTalPWVersion(&a, &b);
  // Versions up to and including 5, 1, 0, 0 get every camera without a user query; 005010001 is
  // the first to go on.
  if (FormatPasswordVersion(a, b).compare("005010000") <= 0) {
    user.wCameraMask = 0xFFFF;
    r.bOk = true;
    return r;
  }
  // Emptied beforehand, so a call that fills in nothing is recognised below as no user.
  user.szName[0] = '\0';
  g_pfnGetCurUser(UserAppNumber(g_wDBMode), 2015, &user, 0, 0);
  // The fields come from another library, so both are terminated here before being used as
  // strings.
  user.szName[sizeof(user.szName) - 1] = '\0';
  user.szText[sizeof(user.szText) - 1] = '\0';
  if (user.szName[0] == '\0') {
    user.wCameraMask = 0;
    return r;
  }
  // At most 32 + 1 + 32 characters and the terminator, 66 bytes, which fits the 70-byte block.
  snprintf(reinterpret_cast<char*>(r.aExtraData), sizeof(r.aExtraData), "%s:%s", user.szName, user.szText);
  r.bHasExtraData = true;
  r.bOk = true;
  return r;
}

void ReleaseRecordLists() {
  for (DayDbList* p : g_RegisterDayLists) {
    if (p) p->Release();
  }
  g_MonitorDayList.Release();
  if (GetModuleHooks().recordListsReleased) GetModuleHooks().recordListsReleased();
}
