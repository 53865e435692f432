// Loads Tillscope.dll, signals the named "ready" event given as first argument and
// keeps the library loaded until the "quit" event (second argument) is set.
#include <windows.h>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  HMODULE h = LoadLibraryA("Tillscope.dll");
  if (!h) return 3;
  HANDLE ready = OpenEventA(EVENT_MODIFY_STATE, FALSE, argv[1]);
  HANDLE quit = OpenEventA(SYNCHRONIZE, FALSE, argv[2]);
  if (!ready || !quit) return 4;
  SetEvent(ready);
  WaitForSingleObject(quit, 30000);
  FreeLibrary(h);
  return 0;
}
