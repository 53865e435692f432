// Hand-off of the current camera and moment to the recorder's playback program: the
// request goes into "ReplexService.ini"; a running program is woken through its events,
// otherwise the program is started from the host folder with "/AdvMDB".
//
// The decisions (program, request values, mutex result, texts, paths) are pure functions;
// everything that touches processes, kernel objects and windows goes through
// ReplexPlatform so that the order of the steps can be observed.
#pragma once
#include <windows.h>

#include <string>

namespace ts {

// ---- Names ----------------------------------------------------------------------------

extern const char kEzReplexMutex[];      // "TalmoorDatabaseEZReplexExFromRilo"
extern const char kReplexMutex[];        // "TalmoorDatabaseReplexExFromNessa"
extern const char kClickReplexEvent[];   // "TalClickReplex"
extern const char kReplexRequestEvent[]; // "TillscopeToReplexEx"
extern const char kReplexParameters[];   // "/AdvMDB"

// Database mode in which a started playback program takes over the screen.
const WORD kReplexTakeoverMode = 8;
// Length of the requested range.
const int kReplexRangeMinutes = 5;

// ---- Pure rules -------------------------------------------------------------------------

struct ReplexProgram {
  const char* pszExe;    // file name in the host folder
  const char* pszMutex;  // mutex the running program holds
};
// Database mode 4: "EzReplex600.exe" / "EzReplex500.exe" by the Ez flag; any other mode:
// "Replex600.exe" / "Replex500.exe" by the standard flag.
ReplexProgram ChooseReplexProgram(WORD wDBMode, bool bForceReplex600, bool bForceEzReplex600);

struct ReplexRequest {
  int nCamera;       // POS register index; written as the one-bit mask 1 << index
  SYSTEMTIME start;  // the current time
  SYSTEMTIME end;    // start plus 5 minutes, carried through the calendar
  int nDst;          // time line, 0 when negative
};
ReplexRequest MakeReplexRequest(int nPos, const SYSTEMTIME& curTime, int nTimeline);

// What a zero-time wait on the program's mutex says.
enum class ReplexMutexState {
  Free,       // acquired: the program is not running
  Abandoned,  // acquired after the program ended without releasing it
  Held,       // time-out or failure: treated as running
};
ReplexMutexState ClassifyMutexWait(DWORD dwWaitResult);

// The question of a failed request write: every "%s" of the format replaced by the
// program's file name (the format is never handed to printf).
std::string ReplexQuestion(const std::string& format, const char* pszExe);

// Full path of the program in the host folder. Empty unless the folder is an absolute
// path (drive or UNC) ending in a backslash, so that a bare name is never resolved
// through the search path.
std::string ReplexLaunchPath(const std::string& hostFolder, const char* pszExe);

// ---- Seam to processes, kernel objects and windows ----------------------------------------

class ReplexPlatform {
 public:
  virtual ~ReplexPlatform() = default;
  // Creates or opens the named auto-reset event, not signalled.
  virtual HANDLE OpenRequestEvent(const char* pszName) = 0;
  virtual void CloseRequestEvent(HANDLE hEvent) = 0;
  // WaitForSingleObject with time-out 0.
  virtual DWORD TestMutex(HANDLE hMutex) = 0;
  virtual void ReleaseMutexOnce(HANDLE hMutex) = 0;
  virtual void SignalEvent(HANDLE hEvent) = 0;
  // ShellExecuteA (no verb, no working folder, SW_SHOWNORMAL); the result is not examined.
  virtual void Launch(const std::string& path, const char* pszParameters) = 0;
  // Yes/No box without a caption of its own, owned by the window; true = Yes.
  virtual bool AskYesNo(HWND hOwner, const std::string& text) = 0;
  virtual bool IsWindowHandle(HWND hWnd) = 0;
  virtual void HideWindow(HWND hWnd) = 0;
  virtual void MinimizeWindow(HWND hWnd) = 0;
};

// The real platform: Win32 kernel objects, ShellExecuteA, ShowErrorBox, ShowWindow.
ReplexPlatform& Win32ReplexPlatform();

// ---- Module objects -------------------------------------------------------------------------

// The two mutexes (not owned) and the click event (auto-reset, not signalled), made once
// when the module loads. Null when they could not be made.
struct ReplexModuleObjects {
  HANDLE hEzMutex;
  HANDLE hMutex;
  HANDLE hClickEvent;
};
const ReplexModuleObjects& GetReplexModuleObjects();

// ---- The hand-off -------------------------------------------------------------------------

struct ReplexHandOffArgs {
  HWND hWnd = nullptr;      // the quick search window (owner of the question, hidden in mode 8)
  int nPos = -1;            // selected POS register index
  SYSTEMTIME curTime{};     // the window's current time
  int nTimeline = -1;       // selected time line
  WORD wDBMode = 1;
  bool bNetwork = false;
  bool bForceReplex600 = false;
  bool bForceEzReplex600 = false;
  HWND hHostWnd = nullptr;  // minimised in mode 8 after a start
  std::string hostFolder;   // folder of the program, with trailing backslash
  ReplexModuleObjects objects{};
};

// Arguments from the module state: database mode, network mode, force flags, host window,
// host folder (the configuration catalogue's) and the module objects.
ReplexHandOffArgs ReplexArgsFromModule(HWND hWnd, int nPos, const SYSTEMTIME& curTime,
                                       int nTimeline);

enum class ReplexResult {
  Cancelled,      // request not written and the operator answered No
  Launched,       // the program was started
  LaunchRefused,  // the program should start but its path is not absolute
  Signalled,      // the running program was woken through its events
};

struct ReplexOutcome {
  ReplexResult result = ReplexResult::Cancelled;
  const char* pszExe = nullptr;
  std::string requestPath;
  bool bRequestWritten = false;
};

ReplexOutcome ReplexHandOff(const ReplexHandOffArgs& args, ReplexPlatform& platform);

// What the quick search window calls (button 4101, message 0x8026).
ReplexOutcome HandOffToReplex(HWND hWnd, int nPos, const SYSTEMTIME& curTime, int nTimeline);

}  // namespace ts
