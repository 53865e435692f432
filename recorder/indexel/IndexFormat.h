// Index files of the recording-index loader: one text file per camera and time
// line, one line per recording "state|begin|end|value|label|path". Shared by the
// loader and the sample-installation generator.
#pragma once
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace indexel {

// Log mode 2 (local copies) reads the backup index, any other mode the camera index.
inline std::string IndexFileName(int nLogMode, int nCamera, int nTimeline) {
  char sz[64];
  snprintf(sz, sizeof(sz), "Index\\%s%02d_T%02d.idx", nLogMode == 2 ? "Backup" : "Cam", nCamera, nTimeline);
  return sz;
}

struct IndexLine {
  BYTE state = 1;
  std::string begin, end;
  DWORD value = 0;
  std::string label, path;
};

inline std::string FormatIndexLine(const IndexLine& l) {
  return std::to_string(l.state) + "|" + l.begin + "|" + l.end + "|" + std::to_string(l.value) + "|" +
         l.label + "|" + l.path;
}

// False for comments ('#'), blank lines and lines with fewer than six fields. The path is
// the rest of the line after the fifth separator.
inline bool ParseIndexLine(std::string text, IndexLine* pOut) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  if (text.empty() || text[0] == '#') return false;
  std::string f[6];
  size_t from = 0;
  for (int i = 0; i < 5; ++i) {
    const size_t bar = text.find('|', from);
    if (bar == std::string::npos) return false;
    f[i] = text.substr(from, bar - from);
    from = bar + 1;
  }
  f[5] = text.substr(from);
  pOut->state = static_cast<BYTE>(strtoul(f[0].c_str(), nullptr, 10));
  pOut->begin = f[1];
  pOut->end = f[2];
  pOut->value = static_cast<DWORD>(strtoul(f[3].c_str(), nullptr, 10));
  pOut->label = f[4];
  pOut->path = f[5];
  return true;
}

}  // namespace indexel
