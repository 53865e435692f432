// What the process holds: kernel handles by type, GDI objects and windows. Counted from
// the handle values and the GDI handle table, since GetGuiResources and
// GetProcessHandleCount report nothing under Wine.
#pragma once
#include <windows.h>
#include <winternl.h>

#include <map>
#include <string>

namespace leak {

struct Resources {
  std::map<std::string, int> handles;  // kernel handles by object type
  int nGdi = 0;
  int nWindows = 0;
  int Handles() const {
    int n = 0;
    for (const auto& e : handles) n += e.second;
    return n;
  }
};

inline std::map<std::string, int> KernelHandles() {
  typedef NTSTATUS(NTAPI * PFN)(HANDLE, int, PVOID, ULONG, PULONG);
  static PFN query = reinterpret_cast<PFN>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryObject")));
  std::map<std::string, int> m;
  if (!query) return m;
  for (UINT_PTR v = 4; v < 0x8000; v += 4) {
    union {
      UNICODE_STRING name;  // first member of the type information
      BYTE raw[1024];
    } info;
    ULONG len = 0;
    if (query(reinterpret_cast<HANDLE>(v), 2 /* ObjectTypeInformation */, &info, sizeof(info), &len) < 0) continue;
    char sz[64] = {};
    WideCharToMultiByte(CP_ACP, 0, info.name.Buffer, info.name.Length / 2, sz, sizeof(sz) - 1, nullptr, nullptr);
    ++m[sz];
  }
  return m;
}

// Used entries of the process's GDI handle table (PEB field GdiSharedHandleTable).
inline int GdiObjects() {
#pragma pack(push, 1)
  struct Entry {
    unsigned long long object;
    ULONG owner;
    USHORT unique;
    UCHAR type;
    UCHAR flags;
    unsigned long long user;
  };
#pragma pack(pop)
  static_assert(sizeof(Entry) == 24, "GDI handle table entry");
  typedef NTSTATUS(NTAPI * PFN)(HANDLE, PROCESSINFOCLASS, PVOID, ULONG, PULONG);
  static PFN query = reinterpret_cast<PFN>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
  PROCESS_BASIC_INFORMATION pbi{};
  if (!query || query(GetCurrentProcess(), ProcessBasicInformation, &pbi, sizeof(pbi), nullptr) < 0) return -1;
  const BYTE* peb = reinterpret_cast<const BYTE*>(pbi.PebBaseAddress);
  const Entry* table = *reinterpret_cast<const Entry* const*>(peb + (sizeof(void*) == 4 ? 0x94 : 0xF8));
  if (!table) return -1;
  int n = 0;
  for (int i = 0; i < 0x10000; ++i) n += table[i].type != 0;
  return n;
}

inline BOOL CALLBACK CountChild(HWND, LPARAM p) {
  ++*reinterpret_cast<int*>(p);
  return TRUE;
}
inline BOOL CALLBACK CountTop(HWND h, LPARAM p) {
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid != GetCurrentProcessId()) return TRUE;
  ++*reinterpret_cast<int*>(p);
  EnumChildWindows(h, CountChild, p);
  return TRUE;
}

// Windows of this process: top-level ones with their children, and message-only ones.
inline int Windows() {
  int n = 0;
  EnumWindows(CountTop, reinterpret_cast<LPARAM>(&n));
  for (HWND h = FindWindowExA(HWND_MESSAGE, nullptr, nullptr, nullptr); h;
       h = FindWindowExA(HWND_MESSAGE, h, nullptr, nullptr))
    CountTop(h, reinterpret_cast<LPARAM>(&n));
  return n;
}

inline Resources Count() {
  Resources r;
  r.handles = KernelHandles();
  r.nGdi = GdiObjects();
  r.nWindows = Windows();
  return r;
}

inline std::string Describe(const Resources& r) {
  std::string s = std::to_string(r.Handles()) + " handles (";
  bool first = true;
  for (const auto& e : r.handles) {
    s += (first ? "" : ", ") + e.first + " " + std::to_string(e.second);
    first = false;
  }
  return s + "), " + std::to_string(r.nGdi) + " GDI objects, " + std::to_string(r.nWindows) + " windows";
}

// What grew from a to b; empty when nothing did.
inline std::string Growth(const Resources& a, const Resources& b) {
  std::string s;
  for (const auto& e : b.handles) {
    const auto it = a.handles.find(e.first);
    const int before = it == a.handles.end() ? 0 : it->second;
    if (e.second > before) s += e.first + " +" + std::to_string(e.second - before) + " ";
  }
  if (b.nGdi > a.nGdi) s += "GDI +" + std::to_string(b.nGdi - a.nGdi) + " ";
  if (b.nWindows > a.nWindows) s += "windows +" + std::to_string(b.nWindows - a.nWindows) + " ";
  return s;
}

}  // namespace leak
