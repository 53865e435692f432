#include "tests/record_list/ListFixture.h"

#include <cstdio>

#include "core/TimeOps.h"
#include "tools/gen/SqliteFile.h"

namespace listtest {

Row At(const SYSTEMTIME& date, int h, int mi, int s, int ms, const char* content, int dst, int colorKey) {
  Row r;
  r.Time = ts::MakeTime(date.wYear, date.wMonth, date.wDay, h, mi, s, ms);
  r.Content = content;
  r.Dst = dst;
  r.ColorKey = colorKey;
  return r;
}

bool WriteRegisterFile(const std::string& path, const std::vector<Row>& rows, const std::vector<Keyword>& keywords,
                       std::string* pErr) {
  tsgen::SqliteFile f;
  bool ok = f.Create(path) &&
            f.Exec("CREATE TABLE DATA_REGISTER01 (ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, "
                   "DST SMALLINT, EVENT INTEGER, DEVICE INTEGER, CAMERA INTEGER, CONTENT TEXT, NOTE TEXT, "
                   "COLORKEY01_32 INTEGER)") &&
            f.Exec("CREATE INDEX IX_TIME ON DATA_REGISTER01 (TIME)") &&
            f.Exec("CREATE TABLE TABLE_KEYWORD (KEYNO INTEGER, KEYORDER INTEGER, KEYWORD TEXT, COLOR INTEGER, "
                   "DEVICE INTEGER)");
  for (size_t i = 0; ok && i < rows.size(); ++i) {
    const Row& r = rows[i];
    char head[160];
    snprintf(head, sizeof head, "INSERT INTO DATA_REGISTER01 VALUES (%d, '%04d-%02d-%02d %02d:%02d:%02d', %d, %d, ",
             static_cast<int>(i + 1), r.Time.wYear, r.Time.wMonth, r.Time.wDay, r.Time.wHour, r.Time.wMinute,
             r.Time.wSecond, r.Time.wMilliseconds, r.Dst);
    std::string sql = head;
    sql += r.NullEvent ? "NULL" : std::to_string(r.Event);
    sql += ", 1, 1, ";
    sql += r.NullContent ? "NULL" : tsgen::SqlQuote(r.Content);
    sql += ", '', ";
    sql += r.NullColorKey ? "NULL" : std::to_string(r.ColorKey);
    sql += ")";
    ok = f.Exec(sql);
  }
  for (size_t i = 0; ok && i < keywords.size(); ++i) {
    const Keyword& k = keywords[i];
    char row[64];
    snprintf(row, sizeof row, "INSERT INTO TABLE_KEYWORD VALUES (%d, %d, ", k.Key, k.Order);
    ok = f.Exec(row + tsgen::SqlQuote(k.Text) + ", " + std::to_string(static_cast<long>(k.Colour)) + ", 1)");
  }
  if (!ok && pErr) *pErr = f.Error();
  f.Close();
  return ok;
}

}  // namespace listtest
