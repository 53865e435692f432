// Small helpers shared by the benchmarks.
#pragma once
#include <windows.h>
#include <psapi.h>

#include <string>

namespace bench {

// Seconds on the performance counter.
inline double Now() {
  static const double kFrequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  LARGE_INTEGER c;
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / kFrequency;
}

// Folder of the benchmark program, with trailing backslash.
inline std::string ExeDir() {
  char buf[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string s(buf);
  return s.substr(0, s.find_last_of('\\') + 1);
}

// Working set of this process in bytes.
inline size_t WorkingSet() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof(pmc);
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof(pmc));
  return pmc.WorkingSetSize;
}

}  // namespace bench
