// Host folder, network path, clock and file-match seams of the module.
#include "core/ModulePaths.h"

#include "core/ModuleHooks.h"

WORD g_wDBMode = DBMODE_LIVE;
std::string g_strAppPath;
bool g_bNetwork = false;
std::string g_strServer;
// Unnamed, so it serialises error boxes among the threads of this process only.
HANDLE g_mtxMessageBox = CreateMutexA(nullptr, FALSE, nullptr);

namespace {

bool DefaultFileMatches(const std::string& pattern) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

std::string DefaultProcessPath() {
  char buf[MAX_PATH + 1] = {};
  DWORD n = GetModuleFileNameA(nullptr, buf, MAX_PATH);
  // A return of MAX_PATH means the path was cut, and an empty string keeps GetAppPath from taking
  // a wrong folder out of it.
  if (n == 0 || n >= MAX_PATH) return std::string();
  return std::string(buf, n);
}

void DefaultLocalTime(SYSTEMTIME* pNow) { GetLocalTime(pNow); }

ModuleHooks g_hooks = {&DefaultFileMatches, &DefaultProcessPath, &DefaultLocalTime};

}  // namespace

ModuleHooks& GetModuleHooks() { return g_hooks; }
void ResetModuleHooks() { g_hooks = {&DefaultFileMatches, &DefaultProcessPath, &DefaultLocalTime, nullptr}; }
void LocalNow(SYSTEMTIME* pNow) { (g_hooks.localTime ? g_hooks.localTime : &DefaultLocalTime)(pNow); }

const std::string& GetAppPath() {
  // A failed lookup stays empty and is tried again at the next call; once found, the folder is
  // kept even if the hook changes. "C:\Host\app.exe" gives "C:\Host\".
  if (g_strAppPath.empty()) {
    std::string path = g_hooks.processPath ? g_hooks.processPath() : std::string();
    size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos) g_strAppPath = path.substr(0, slash + 1);
  }
  return g_strAppPath;
}

void ApplyNetworkPath(const std::string& appPath) {
  // A local path leaves both globals as they were; it does not reset them.
  if (appPath.size() < 2 || appPath[0] != '\\' || appPath[1] != '\\') return;
  g_bNetwork = true;
  std::string rest = appPath.substr(2);
  size_t slash = rest.find('\\');
  // "\\srv\share\app\" gives "srv".
  g_strServer = slash == std::string::npos ? rest : rest.substr(0, slash);
}

int ShowErrorBox(HWND hWnd, const char* pszText, const char* pszCaption, UINT uStyle) {
  // Held while the box is open, so another thread's box waits until this one is answered.
  WaitForSingleObject(g_mtxMessageBox, INFINITE);
  int result = MessageBoxA(IsWindow(hWnd) ? hWnd : nullptr, pszText, pszCaption, uStyle);
  ReleaseMutex(g_mtxMessageBox);
  return result;
}
