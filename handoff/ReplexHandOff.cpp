// Hand-off to the recorder's playback program.
#include "handoff/ReplexHandOff.h"

#include <shellapi.h>

#include "module/Globals.h"
#include "core/ModuleHooks.h"
#include "res/resource.h"
#include "core/Config.h"
#include "core/TimeOps.h"

namespace ts {

// Kernel objects are found by their exact, case-sensitive name, so a changed letter here would
// create a separate object instead of opening the shared one.
const char kEzReplexMutex[] = "TalmoorDatabaseEZReplexExFromRilo";
const char kReplexMutex[] = "TalmoorDatabaseReplexExFromNessa";
const char kClickReplexEvent[] = "TalClickReplex";
const char kReplexRequestEvent[] = "TillscopeToReplexEx";
const char kReplexParameters[] = "/AdvMDB";

// ---- Pure rules -------------------------------------------------------------------------

ReplexProgram ChooseReplexProgram(WORD wDBMode, bool bForceReplex600, bool bForceEzReplex600) {
  // The file name and the mutex name are chosen as a pair; ReplexHandOff picks the mutex handle by
  // the same mode test, and the two must stay in step.
  if (wDBMode == DBMODE_LOCAL)
    return {bForceEzReplex600 ? "EzReplex600.exe" : "EzReplex500.exe", kEzReplexMutex};
  return {bForceReplex600 ? "Replex600.exe" : "Replex500.exe", kReplexMutex};
}

ReplexRequest MakeReplexRequest(int nPos, const SYSTEMTIME& curTime, int nTimeline) {
  ReplexRequest r;
  r.nCamera = nPos;
  r.start = curTime;
  r.end = curTime;
  // The end starts as a copy of the start and is moved on from there: 23:58 gives 00:03 on the
  // next day.
  AddMinutes(r.end, kReplexRangeMinutes);
  r.nDst = nTimeline < 0 ? 0 : nTimeline;
  return r;
}

// A time-out and a failed wait, such as one on a null handle, both land in the default. Neither
// acquired the mutex, so the caller must not release it.
ReplexMutexState ClassifyMutexWait(DWORD dwWaitResult) {
  switch (dwWaitResult) {
    case WAIT_OBJECT_0:
      return ReplexMutexState::Free;
    case WAIT_ABANDONED:
      return ReplexMutexState::Abandoned;
    default:
      return ReplexMutexState::Held;
  }
}

std::string ReplexQuestion(const std::string& format, const char* pszExe) {
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    // One pass from left to right, so inserted text is not scanned again. Other percent signs are
    // copied as they are: "%d" stays, and "%%s" gives one "%" followed by the program name.
    if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 's') {
      out += pszExe;
      ++i;
    } else {
      out += format[i];
    }
  }
  return out;
}

std::string ReplexLaunchPath(const std::string& hostFolder, const char* pszExe) {
  if (hostFolder.empty() || hostFolder.back() != '\\') return std::string();
  // "C:\Till\" passes as a drive path and "\\server\share\" as a UNC path, while "Till\" and
  // "\Till\" are refused. The cast is needed because isalpha is undefined for negative char
  // values.
  const bool drive = hostFolder.size() >= 3 && isalpha(static_cast<unsigned char>(hostFolder[0])) &&
                     hostFolder[1] == ':' && hostFolder[2] == '\\';
  const bool unc = hostFolder.size() >= 3 && hostFolder[0] == '\\' && hostFolder[1] == '\\' &&
                   hostFolder[2] != '\\';
  if (!drive && !unc) return std::string();
  // The folder comes from the process path; a quote would end the file name early in
  // any command line built from it.
  if (hostFolder.find('"') != std::string::npos) return std::string();
  return hostFolder + pszExe;
}

// ---- Real platform ----------------------------------------------------------------------

namespace {

// First visible top-level window of the calling thread that has no owner.
BOOL CALLBACK FindMainWindow(HWND hWnd, LPARAM lParam) {
  // Returning FALSE ends the enumeration, so the first match is the one kept in the caller's
  // variable.
  if (IsWindowVisible(hWnd) && !GetWindow(hWnd, GW_OWNER)) {
    *reinterpret_cast<HWND*>(lParam) = hWnd;
    return FALSE;
  }
  return TRUE;
}

// Returns null when the calling thread has no such window; the launch then simply runs without an
// owner window.
HWND ThreadMainWindow() {
  HWND hMain = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), FindMainWindow, reinterpret_cast<LPARAM>(&hMain));
  return hMain;
}

class Win32Platform : public ReplexPlatform {
 public:
  HANDLE OpenRequestEvent(const char* pszName) override {
    // If the event already exists, this opens it and both FALSE arguments are ignored, so its
    // current state is kept.
    return CreateEventA(nullptr, FALSE, FALSE, pszName);
  }
  void CloseRequestEvent(HANDLE hEvent) override {
    if (hEvent) CloseHandle(hEvent);
  }
  // The time-out of 0 keeps the caller from blocking, but a successful test also acquires the
  // mutex and has to be paired with ReleaseMutexOnce.
  DWORD TestMutex(HANDLE hMutex) override { return WaitForSingleObject(hMutex, 0); }
  void ReleaseMutexOnce(HANDLE hMutex) override { ReleaseMutex(hMutex); }
  void SignalEvent(HANDLE hEvent) override { SetEvent(hEvent); }
  void Launch(const std::string& path, const char* pszParameters) override {
    ShellExecuteA(ThreadMainWindow(), nullptr, path.c_str(), pszParameters, nullptr, SW_SHOWNORMAL);
  }
  bool AskYesNo(HWND hOwner, const std::string& text) override {
    return ShowErrorBox(hOwner, text.c_str(), nullptr, MB_YESNO) == IDYES;
  }
  bool IsWindowHandle(HWND hWnd) override { return hWnd && IsWindow(hWnd); }
  void HideWindow(HWND hWnd) override { ShowWindow(hWnd, SW_HIDE); }
  void MinimizeWindow(HWND hWnd) override { ShowWindow(hWnd, SW_MINIMIZE); }
};

// Holding these handles keeps the mutexes in existence after the playback program ends, which is
// what lets a later wait report an abandoned mutex.
struct ModuleObjects {
  ReplexModuleObjects objects;
  ModuleObjects() {
    objects.hEzMutex = CreateMutexA(nullptr, FALSE, kEzReplexMutex);
    objects.hMutex = CreateMutexA(nullptr, FALSE, kReplexMutex);
    objects.hClickEvent = CreateEventA(nullptr, FALSE, FALSE, kClickReplexEvent);
  }
  ~ModuleObjects() {
    for (HANDLE h : {objects.hEzMutex, objects.hMutex, objects.hClickEvent})
      if (h) CloseHandle(h);
  }
};

// Built by static initialisation when the library is loaded and closed again when its static
// objects are destroyed.
ModuleObjects s_moduleObjects;

}  // namespace

ReplexPlatform& Win32ReplexPlatform() {
  static Win32Platform platform;
  return platform;
}

const ReplexModuleObjects& GetReplexModuleObjects() { return s_moduleObjects.objects; }

// ---- The hand-off -------------------------------------------------------------------------

ReplexHandOffArgs ReplexArgsFromModule(HWND hWnd, int nPos, const SYSTEMTIME& curTime,
                                       int nTimeline) {
  // Takes a snapshot of the module globals, so ReplexHandOff itself depends only on its arguments
  // and the platform. The kernel handles are copied but still belong to s_moduleObjects and must
  // not be closed through the arguments.
  ReplexHandOffArgs a;
  a.hWnd = hWnd;
  a.nPos = nPos;
  a.curTime = curTime;
  a.nTimeline = nTimeline;
  a.wDBMode = g_wDBMode;
  a.bNetwork = g_bNetwork;
  a.bForceReplex600 = g_bForceReplex600;
  a.bForceEzReplex600 = g_bForceEzReplex600;
  a.hHostWnd = g_hHostWnd;
  a.hostFolder = HostFolder();
  a.objects = GetReplexModuleObjects();
  return a;
}

// Writes the request first, then tests the mutex to decide between waking the running program and
// starting it. The request has to be in place before either step, because neither the events nor
// the launch parameters carry the camera or time.
ReplexOutcome ReplexHandOff(const ReplexHandOffArgs& args, ReplexPlatform& platform) {
  ReplexOutcome out;
  out.requestPath = ReplexServicePath(args.bNetwork, args.wDBMode);
  const ReplexProgram program =
      ChooseReplexProgram(args.wDBMode, args.bForceReplex600, args.bForceEzReplex600);
  out.pszExe = program.pszExe;
  const HANDLE hMutex = args.wDBMode == DBMODE_LOCAL ? args.objects.hEzMutex : args.objects.hMutex;

  // Kept open until the events have been signalled; both return paths close it.
  HANDLE hRequestEvent = platform.OpenRequestEvent(kReplexRequestEvent);

  // All keys are written in order; only the first write's result counts.
  const ReplexRequest req = MakeReplexRequest(args.nPos, args.curTime, args.nTimeline);
  // An empty path skips the write and counts as a failed one, so it leads to the same question.
  out.bRequestWritten =
      !out.requestPath.empty() &&
      WriteReplexRequest(out.requestPath, req.nCamera, req.start, req.end, req.nDst);
  if (!out.bRequestWritten) {
    const std::string text = ReplexQuestion(LoadResourceText(IDS_PASSING_FALSE), program.pszExe);
    // A Yes goes on without a written request; the result can then be Launched or Signalled while
    // bRequestWritten stays false.
    if (!platform.AskYesNo(args.hWnd, text)) {
      platform.CloseRequestEvent(hRequestEvent);
      out.result = ReplexResult::Cancelled;
      return out;
    }
  }

  bool bStart = false;
  switch (ClassifyMutexWait(platform.TestMutex(hMutex))) {
    case ReplexMutexState::Free:
      // The test itself took the mutex. It is given back before the launch, or the new program
      // would find it held by this thread.
      platform.ReleaseMutexOnce(hMutex);
      bStart = true;
      break;
    case ReplexMutexState::Abandoned:
      // The abandoned wait made us the owner; a second acquisition adds one more. Give
      // every one back so the program can take the mutex when it starts.
      platform.ReleaseMutexOnce(hMutex);
      // After the first release the ownership count is back to 0; if this test raises it to 1
      // again, the next line returns it to 0.
      if (ClassifyMutexWait(platform.TestMutex(hMutex)) != ReplexMutexState::Held)
        platform.ReleaseMutexOnce(hMutex);
      bStart = true;
      break;
    case ReplexMutexState::Held:
      platform.SignalEvent(args.objects.hClickEvent);
      platform.SignalEvent(hRequestEvent);
      out.result = ReplexResult::Signalled;
      break;
  }

  if (bStart) {
    const std::string path = ReplexLaunchPath(args.hostFolder, program.pszExe);
    if (path.empty()) {
      out.result = ReplexResult::LaunchRefused;
    } else {
      platform.Launch(path, kReplexParameters);
      // Launch reports nothing back, so this result means that the start was requested, not that
      // the program is known to be running.
      out.result = ReplexResult::Launched;
      // The windows give way only after a launch request; a refused path leaves them on the
      // screen.
      if (args.wDBMode == kReplexTakeoverMode) {
        platform.HideWindow(args.hWnd);
        if (platform.IsWindowHandle(args.hHostWnd)) platform.MinimizeWindow(args.hHostWnd);
      }
    }
  }

  platform.CloseRequestEvent(hRequestEvent);
  return out;
}

// Joins the module state and the real platform; ReplexHandOff can be run with other arguments and
// another platform object.
ReplexOutcome HandOffToReplex(HWND hWnd, int nPos, const SYSTEMTIME& curTime, int nTimeline) {
  return ReplexHandOff(ReplexArgsFromModule(hWnd, nPos, curTime, nTimeline), Win32ReplexPlatform());
}

}  // namespace ts
