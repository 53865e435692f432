// Entry point of Tillscope.dll: static set-up has run by now; start and end the module.
#include <windows.h>

#include "host/Exports.h"
#include "host/SearchDlgApp.h"
#include "ui/Window.h"

BOOL WINAPI DllMain(HINSTANCE hInst, DWORD dwReason, LPVOID pReserved) {
  switch (dwReason) {
    case DLL_PROCESS_ATTACH:
      DisableThreadLibraryCalls(hInst);
      g_hTillscopeModule = hInst;
      ui::SetResourceModule(hInst);
      return theApp.InitInstance();
    case DLL_PROCESS_DETACH:
      theApp.ExitInstance(pReserved != nullptr);
      break;
  }
  return TRUE;
}
