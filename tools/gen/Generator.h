// Sample-installation generator: each part writes one kind of recorder data into
// a stand-in installation (host folder). Deterministic from the seed.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace tsgen {

struct GenOptions {
  std::string root;      // host folder, Windows path with trailing backslash
  SYSTEMTIME from{};     // first day of generated data
  SYSTEMTIME to{};       // last day of generated data (inclusive)
  int nCameras = 4;      // cameras (and POS registers) 0..nCameras-1
  unsigned seed = 1;
  WORD wDBMode = 1;      // database mode the installation is meant for
  int nLinesPerDay = 400;  // approximate POS lines per register and day
  bool bSmall = false;   // fewer, shorter recordings (tests)
};

// One recording file written by the generator.
struct GenRecording {
  int nCamera = 0;
  int nTimeline = 0;
  std::string path;      // full Windows path as the recorder would list it
  std::string beginKey;  // 17-digit time key of the first frame
  std::string endKey;    // 17-digit time key of the last frame
  BYTE state = 1;        // index state to list (1 usable)
  bool bWritten = true;  // false: listed in the index but no file (missing)
  bool bOpen = false;    // list as still recording (end key == begin key)
};

// POS and monitor day databases (DataBase\pos*.mdb, sys*.mdb).
bool GenPosData(const GenOptions& opt, std::string* pError);
// INI files of the installation and the skin description with its bitmaps.
bool GenIniFiles(const GenOptions& opt, std::string* pError);
// AVI recordings; appends what it wrote (and what the index should list) to pOut.
bool GenRecordings(const GenOptions& opt, std::vector<GenRecording>* pOut, std::string* pError);
// Index data read by the index loader stand-in.
bool GenRecordingIndex(const GenOptions& opt, const std::vector<GenRecording>& recs, std::string* pError);
// Users and rights read by the user/rights stand-in.
bool GenUsers(const GenOptions& opt, std::string* pError);

}  // namespace tsgen
