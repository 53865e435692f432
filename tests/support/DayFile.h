// Writes POS and monitor day files for tests: line tables with the recorder's columns (an
// index on TIME), and the name tables a POS file carries.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace tstest {

// Fields of a DayLine written as NULL.
enum DayNull { kNullTimeMs = 1, kNullEvent = 2, kNullContent = 4, kNullColorKey = 8, kNullCamera = 16 };

// One line of a register or monitor table.
struct DayLine {
  int id = 0;        // 0: one more than the line before it in its table
  SYSTEMTIME time{};  // TIME (seconds) and TIME_MS (milliseconds)
  int dst = 0;
  int event = 9;
  int device = 1;
  int camera = 1;
  std::string content;
  std::string note;
  int colorKey = 0;  // COLORKEY01_32
  int nulls = 0;     // DayNull bits
};

struct DayTable {
  std::string name;
  std::vector<DayLine> lines;  // empty: an empty table
};

struct DayKeyword {
  int key;    // KEYNO
  int order;  // KEYORDER
  std::string text;
  COLORREF colour;
  int device = 1;
};

struct DayFileContent {
  std::vector<DayTable> tables;
  // TABLE_EVENT and TABLE_DEVICE with the names of the events 0 to 3 and of three devices.
  bool bNameTables = false;
  // TABLE_KEYWORD (with the keywords) when set or when there are keywords.
  bool bKeywordTable = false;
  std::vector<DayKeyword> keywords;
};

// Writes the file (replacing it, creating its folders) in one transaction.
bool WriteDayFile(const std::string& path, const DayFileContent& content, std::string* pErr = nullptr);

// 'YYYY-MM-DD HH:MM:SS' of a time (the TIME column's text).
std::string SqlTime(const SYSTEMTIME& t);

}  // namespace tstest
