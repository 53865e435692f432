// Helpers shared by the test programs (run under Wine).
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace tstest {

// Folder of the running test program, with trailing backslash.
std::string ExeDir();
// A fresh empty folder under <build>\tmp\ named after the given tag (trailing backslash).
std::string FreshDir(const std::string& tag);
// Creates the folder and the folders above it.
void MakeDirs(const std::string& dir);
// Writes a text file (creating folders as needed).
bool WriteTextFile(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);

// Pixels of a window's whole window rectangle (BitBlt from its window DC).
struct WindowPicture {
  int nWidth = 0, nHeight = 0, nStride = 0;
  std::vector<BYTE> bits;  // 24-bit bottom-up rows
  COLORREF At(int x, int y) const;  // CLR_INVALID outside
};
bool CaptureWindow(HWND hWnd, WindowPicture* pOut);
std::string SavePicturePng(const WindowPicture& pic, const std::string& name);
// Saves a picture of the window (its whole window rectangle) as <build>\captures\name.png.
// Returns the path written, empty on failure.
std::string CaptureWindowPng(HWND hWnd, const std::string& name);
// Encodes 24-bit bottom-up BGR rows (stride padded to 4) as PNG.
bool WritePng(const std::string& path, const BYTE* pBits, int nWidth, int nHeight, int nStride);

// Finds a dialog box of this process with the given caption within the timeout and presses
// the button (by default closes it like a user pressing its default button; a dialog of
// another kind gets just the button, bClose false); remembers the text of its static control.
class BoxWatchdog {
 public:
  explicit BoxWatchdog(const std::string& caption, DWORD timeoutMs = 10000, int button = IDOK, bool bClose = true);
  ~BoxWatchdog();
  // Waits for the watchdog to finish; true when a box was found and closed.
  bool Wait();
  const std::string& Text() const { return m_text; }

 private:
  static DWORD WINAPI Run(void* p);
  std::string m_caption;
  DWORD m_timeout;
  int m_button;
  bool m_bClose;
  HANDLE m_hThread = nullptr;
  HANDLE m_hStop = nullptr;
  bool m_found = false;
  std::string m_text;
};

// Pumps messages of this thread for the given time.
void PumpMessages(DWORD ms);
// Pumps messages of this thread until done() holds; false when it still does not after
// limitMs (the limit only ends a broken test).
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs = 60000);

}  // namespace tstest
