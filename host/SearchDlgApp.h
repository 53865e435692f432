// The application object of the library: module start-up and shut-down.
#pragma once
#include <windows.h>

class CSearchDlgApp {
 public:
  // Runs at DLL_PROCESS_ATTACH: must not wait for any other thread (loader lock).
  BOOL InitInstance();
  // Runs at DLL_PROCESS_DETACH. bProcessExit: the process is ending; windows and
  // libraries are then left to the system.
  int ExitInstance(bool bProcessExit = false);
};

extern CSearchDlgApp theApp;
