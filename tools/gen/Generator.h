// Sample-installation generator: each part writes one kind of recorder data into
// a stand-in installation (host folder). Deterministic from the seed.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

namespace tsgen {

enum { kMaxLinesPerDay = 1000000 };

struct GenOptions {
  std::string root;      // host folder, Windows path with trailing backslash
  SYSTEMTIME from{};     // first day of generated data
  SYSTEMTIME to{};       // last day of generated data (inclusive)
  int nCameras = 4;      // cameras (and POS registers) 0..nCameras-1
  unsigned seed = 1;
  WORD wDBMode = 1;      // database mode the installation is meant for
  int nLinesPerDay = 400;  // approximate POS lines per register and day (1..kMaxLinesPerDay)
  bool bSmall = false;   // fewer, shorter recordings (tests)
  // Regular recordings: 08:00 to 20:00 of every day of the period, or, when recFrom is
  // set (wYear non-zero), one continuous run from recFrom to recTo.
  SYSTEMTIME recFrom{};
  SYSTEMTIME recTo{};
  // A day on which the clock also goes back 03:00 -> 02:00 (wYear 0: only the rule below).
  SYSTEMTIME clockBack{};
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
// The library's built-in bitmaps (res/builtin): the four state pictures of every bitmap
// button of the quick search window ("<NAME>U.bmp", "D", "F", "X") and its two panels.
bool GenBuiltInBitmaps(const std::string& folder, std::string* pError);
// Users and rights read by the user/rights stand-in.
bool GenUsers(const GenOptions& opt, std::string* pError);

// Writes the bytes as the whole file; false when it cannot be written completely.
bool WriteFileBytes(const std::string& path, const void* data, size_t size);

// ---- Calendar of the generated installation (shared by every part) -------------------

// The installation's clock follows the European rule: forward 02:00 -> 03:00 on the last
// Sunday of March (local 02:00..02:59 does not exist), back 03:00 -> 02:00 on the last
// Sunday of October (local 02:00..02:59 happens twice; the second pass is timeline 1).
enum ClockChange { kClockNone = 0, kClockForward = 1, kClockBack = 2 };
ClockChange ClockChangeOn(const SYSTEMTIME& day);
// Local time and timeline of a moment given as milliseconds since the day's midnight
// counted on a clock that never changes (0 .. DayLengthMs(day) - 1).
void LocalTimeOf(const SYSTEMTIME& day, long long elapsedMs, SYSTEMTIME* pLocal, int* pTimeline);
long long DayLengthMs(const SYSTEMTIME& day);  // 23, 24 or 25 hours
// The same for the installation of the options: its clockBack day goes back as well.
ClockChange ClockChangeOn(const GenOptions& opt, const SYSTEMTIME& day);
void LocalTimeOf(const GenOptions& opt, const SYSTEMTIME& day, long long elapsedMs, SYSTEMTIME* pLocal, int* pTimeline);
long long DayLengthMs(const GenOptions& opt, const SYSTEMTIME& day);
// 0 = Sunday .. 6 = Saturday.
int WeekdayOf(const SYSTEMTIME& day);
// Days on which the recorder was off: no POS or monitor file, no recording. One day in
// every block of ten day numbers (chosen by the seed), never a clock-change day.
bool GenDayHasData(const GenOptions& opt, const SYSTEMTIME& day);

// ---- POS data shapes -------------------------------------------------------------------

// EVENT codes written (0..2 are the codes the search looks for; the rest are ordinary lines).
enum GenEvent {
  kEvStart = 0, kEvStop = 1, kEvVoid = 2, kEvItem = 3, kEvTotal = 4, kEvPayment = 5,
  kEvDrawer = 6, kEvClerk = 7, kEvMotion = 8, kEvAlarm = 9, kEvSystem = 10
};

// Column definitions of a register or monitor table ("(ID INTEGER PRIMARY KEY, TIME ...)").
extern const char kLineColumns[];

struct GenPosLine {
  int nId = 0;
  SYSTEMTIME time{};  // local time including milliseconds (TIME + TIME_MS)
  int nTimeline = 0;  // DST
  int nEvent = 0;
  int nDevice = 0;
  int nCamera = 0;
  std::string content;
  std::string note;
  int nColorKey = 0;  // COLORKEY01_32
};

struct GenKeyword {
  int nKey;        // KEYNO 1..32
  int nOrder;      // KEYORDER
  std::string keyword;
  COLORREF colour;
  int nDevice;     // 1-based POS device
};

// Lines of register `camera` (DATA_REGISTERnn, nn = camera + 1) on a day, in ID order.
// Empty when the register was closed that day or the recorder was off.
std::vector<GenPosLine> GenRegisterLines(const GenOptions& opt, const SYSTEMTIME& day, int camera);
// Lines of DATA_MONITOR on a day, in ID order.
std::vector<GenPosLine> GenMonitorLines(const GenOptions& opt, const SYSTEMTIME& day);
// TABLE_KEYWORD of every POS file of the installation.
std::vector<GenKeyword> GenKeywords(const GenOptions& opt);
// Where the day's POS (or monitor) file is written for the options' database mode.
std::string GenDayFilePath(const GenOptions& opt, const SYSTEMTIME& day, bool bMonitor);

}  // namespace tsgen
