// Keeps the desktop of the test run's Wine prefix in use until the server ends.
// The desktop process is started by the first program that makes a window and inherits
// that program's output; started here with no output, it never holds a test's output
// open after the test has ended (CTest waits for the output to close).
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  HWND h = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  if (!h) return 1;
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) DispatchMessageA(&msg);
  return 0;
}
