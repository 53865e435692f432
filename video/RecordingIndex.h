// Recording index of one camera and time line: the recorder's AVI files with
// their begin/end time keys, paths and states, as the index loader delivers them.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

struct RecordingIndex {
  std::vector<std::string> aLabel;
  std::vector<BYTE> aState;         // 0 = no usable frames, 2 = missing, else usable
  std::vector<std::string> aBegin;  // time key of the first frame
  std::vector<std::string> aEnd;    // time key of the last frame (== aBegin while open)
  std::vector<DWORD> aValue;
  std::vector<std::string> aPath;   // full path as recorded; its length is the file count
  BYTE bReload = 1;                 // fetch again before use

  int FileCount() const { return static_cast<int>(aPath.size()); }
  void Clear() {
    aLabel.clear(); aState.clear(); aBegin.clear(); aEnd.clear(); aValue.clear(); aPath.clear();
  }
};

// Signature of the index loader's GetDBArray: fills the six arrays in the order above.
typedef void(__stdcall* PFN_GetDBArray)(std::vector<std::string>* aLabel, std::vector<BYTE>* aState,
                                        std::vector<std::string>* aBegin, std::vector<std::string>* aEnd,
                                        std::vector<DWORD>* aValue, std::vector<std::string>* aPath,
                                        int nCamera, int nTimeline);
