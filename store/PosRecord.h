// One line of a register or monitor table as the windows pass it around.
#pragma once
#include <windows.h>

#include <string>

class CTalDB;

// EVENT codes; other values are ordinary lines.
enum PosEvent : int { POSEVENT_START = 0, POSEVENT_STOP = 1, POSEVENT_VOID = 2 };

// TIME (whole seconds) with TIME_MS as milliseconds; day of week 0.
typedef SYSTEMTIME RecordTime;

struct PosRecord {
  RecordTime Time{};
  short Timeline = 0;  // DST
  int Event = -1;
  int Device = 0;      // 1-based POS device
  int Camera = 0;      // 1-based camera
  std::string Content;
  std::string Note;
  int ColorKey = 0;    // COLORKEY01_32
  int AbsolutePosition = 0;  // 1..GetRecordCount()
  long Bookmark = 0;         // the component's bookmark (VT_I4) of the record
};

// Reads the current record; false when there is none or it has no TIME. Missing or
// NULL numbers read as 0, missing texts as "".
bool ReadPosRecord(CTalDB* pDb, PosRecord* pOut);
