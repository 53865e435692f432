// Register day files with colour keys and keyword definitions for the record list tests.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace listtest {

// One register line; null flags write NULL into the field.
struct Row {
  SYSTEMTIME Time{};
  const char* Content = "";
  int Event = 9;
  int Dst = 0;
  int ColorKey = 0;
  bool NullEvent = false;
  bool NullContent = false;
  bool NullColorKey = false;
};

struct Keyword {
  int Key;
  int Order;
  const char* Text;
  COLORREF Colour;
};

Row At(const SYSTEMTIME& date, int h, int mi, int s, int ms, const char* content, int dst = 0, int colorKey = 0);

// Writes DATA_REGISTER01 with the rows (IDs in the order given) and TABLE_KEYWORD.
bool WriteRegisterFile(const std::string& path, const std::vector<Row>& rows, const std::vector<Keyword>& keywords,
                       std::string* pErr);

}  // namespace listtest
