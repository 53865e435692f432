#include <windows.h>
#include <shlwapi.h>

#include <cstdio>

#include "tests/support/TestSupport.h"

namespace tstest {

std::string ExeDir() {
  char buf[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string s(buf);
  return s.substr(0, s.find_last_of('\\') + 1);
}

void MakeDirs(const std::string& dir) {
  for (size_t i = 3; i < dir.size(); ++i) {
    if (dir[i] == '\\') CreateDirectoryA(dir.substr(0, i).c_str(), nullptr);
  }
  CreateDirectoryA(dir.c_str(), nullptr);
}

static void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string n = fd.cFileName;
      if (n == "." || n == "..") continue;
      std::string p = dir + n;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(p + "\\");
      } else {
        // DeleteFile refuses read-only files, so the attribute is cleared first.
        SetFileAttributesA(p.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(p.c_str());
      }
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  RemoveDirectoryA(dir.c_str());
}

std::string FreshDir(const std::string& tag) {
  std::string dir = ExeDir() + "..\\tmp\\" + tag + "\\";
  char full[MAX_PATH];
  GetFullPathNameA(dir.c_str(), MAX_PATH, full, nullptr);
  dir = full;
  RemoveTree(dir);
  MakeDirs(dir);
  return dir;
}

bool WriteTextFile(const std::string& path, const std::string& text) {
  size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos) MakeDirs(path.substr(0, slash + 1));
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
  return true;
}

bool FileExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool PumpUntil(const std::function<bool()>& done, DWORD limitMs) {
  for (const ULONGLONG start = GetTickCount64(); !done();) {
    if (GetTickCount64() - start > limitMs) return done();
    PumpMessages(10);
  }
  return true;
}

void PumpMessages(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  for (;;) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    // The signed difference stays right when the tick count wraps.
    LONG left = static_cast<LONG>(end - GetTickCount());
    if (left <= 0) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
  }
}

}  // namespace tstest
