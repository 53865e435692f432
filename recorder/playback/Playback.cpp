// Stand-in of the recorder's playback program (Replex500.exe; the same program is also
// installed as Replex600.exe, EzReplex500.exe and EzReplex600.exe). It does no playback:
// it records what a hand-off gave it in "<name>.log" beside itself (for example
// Replex500.log), one line per fact, appended and flushed at once:
//
//   start pid=<process id> exe=<full path>
//   cmdline=<GetCommandLineA as received>
//   arg=<each argument after the program name, parsed like the C runtime does>
//   mutex <name> existed=<0|1> state=<acquired|abandoned|busy>
//   event <name> existed=<0|1>                       (TalClickReplex, TillscopeToReplexEx)
//   request <host|windows> <path> Camera=.. AutoPlay=.. Start_Year=.. .. End_Millisecond=.. DST=..
//   ready
//   signal TalClickReplex | signal TillscopeToReplexEx  (each wake-up of a running instance)
//   exit <reason>
//
// Running instance: the program creates or opens its mutex ("TalmoorDatabaseEZReplexExFromRilo"
// when its file name begins with "Ez", else "TalmoorDatabaseReplexExFromNessa") and holds it
// while it runs. A second instance that finds the mutex taken logs "exit busy" and ends.
// It then waits on the auto-reset events "TalClickReplex" and "TillscopeToReplexEx"; on the
// request event it reads the request again. The request file "ReplexService.ini" (section
// "AdvanceDlg") is read from beside the program ("host") and from the Windows folder
// ("windows"), whichever exist, at start and on each request event.
//
// It ends by itself after 60 seconds without a signal ("exit idle"), releasing its mutex, so
// a stand-in left behind by a broken test run does not stay around.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

const char kEzMutex[] = "TalmoorDatabaseEZReplexExFromRilo";
const char kMutex[] = "TalmoorDatabaseReplexExFromNessa";
const char kClickEvent[] = "TalClickReplex";
const char kRequestEvent[] = "TillscopeToReplexEx";
const DWORD kIdleMs = 60000;

std::string g_logPath;

void Log(const std::string& line) {
  FILE* f = fopen(g_logPath.c_str(), "ab");
  if (!f) return;
  fprintf(f, "%s\r\n", line.c_str());
  fclose(f);
}

std::string Narrow(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_ACP, 0, w, -1, nullptr, 0, nullptr, nullptr);
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_ACP, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

void LogRequestFile(const char* where, const std::string& path) {
  if (!FileExists(path)) return;
  static const char* const keys[] = {
      "Camera",       "AutoPlay",         "Start_Year",  "Start_Month", "Start_Day",
      "Start_Hour",   "Start_Minute",     "Start_Second", "Start_Millisecond",
      "End_Year",     "End_Month",        "End_Day",     "End_Hour",    "End_Minute",
      "End_Second",   "End_Millisecond",  "DST"};
  std::string line = std::string("request ") + where + " " + path;
  for (const char* key : keys) {
    char value[260] = {};
    GetPrivateProfileStringA("AdvanceDlg", key, "<missing>", value, sizeof(value), path.c_str());
    line += std::string(" ") + key + "=" + value;
  }
  Log(line);
}

void LogRequests(const std::string& folder) {
  LogRequestFile("host", folder + "ReplexService.ini");
  char win[MAX_PATH + 1] = {};
  UINT n = GetWindowsDirectoryA(win, sizeof(win));
  if (n > 0 && n < sizeof(win)) LogRequestFile("windows", std::string(win) + "\\ReplexService.ini");
}

HANDLE OpenEventLogged(const char* name) {
  HANDLE h = CreateEventA(nullptr, FALSE, FALSE, name);
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  Log(std::string("event ") + name + " existed=" + (existed ? "1" : "0"));
  return h;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  const std::string exePath = exe;
  const size_t slash = exePath.find_last_of('\\');
  const std::string folder = exePath.substr(0, slash + 1);
  std::string name = exePath.substr(slash + 1);
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.erase(dot);
  g_logPath = folder + name + ".log";

  Log("start pid=" + std::to_string(GetCurrentProcessId()) + " exe=" + exePath);
  Log(std::string("cmdline=") + GetCommandLineA());
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; argv && i < argc; ++i) Log("arg=" + Narrow(argv[i]));
  if (argv) LocalFree(argv);

  const bool ez = name.size() >= 2 && (name[0] == 'E' || name[0] == 'e') &&
                  (name[1] == 'Z' || name[1] == 'z');
  const char* mutexName = ez ? kEzMutex : kMutex;
  HANDLE hMutex = CreateMutexA(nullptr, FALSE, mutexName);
  const bool mutexExisted = GetLastError() == ERROR_ALREADY_EXISTS;
  const DWORD wait = hMutex ? WaitForSingleObject(hMutex, 0) : WAIT_FAILED;
  const char* state = wait == WAIT_OBJECT_0 ? "acquired" : wait == WAIT_ABANDONED ? "abandoned" : "busy";
  Log(std::string("mutex ") + mutexName + " existed=" + (mutexExisted ? "1" : "0") + " state=" + state);
  if (wait != WAIT_OBJECT_0 && wait != WAIT_ABANDONED) {
    Log("exit busy");
    return 2;
  }

  HANDLE events[2] = {OpenEventLogged(kClickEvent), OpenEventLogged(kRequestEvent)};
  LogRequests(folder);
  Log("ready");

  for (;;) {
    DWORD r = WaitForMultipleObjects(2, events, FALSE, kIdleMs);
    if (r == WAIT_OBJECT_0) {
      Log(std::string("signal ") + kClickEvent);
    } else if (r == WAIT_OBJECT_0 + 1) {
      Log(std::string("signal ") + kRequestEvent);
      LogRequests(folder);
    } else {
      Log(r == WAIT_TIMEOUT ? "exit idle" : "exit wait failed");
      break;
    }
  }
  ReleaseMutex(hMutex);
  CloseHandle(hMutex);
  for (HANDLE h : events)
    if (h) CloseHandle(h);
  return 0;
}
