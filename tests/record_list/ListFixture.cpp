/*
 * Builds test rows from a date and a time of day, then copies rows and keyword definitions into a
 * DayFileContent that WriteDayFile stores.
 */
#include "tests/record_list/ListFixture.h"

#include "core/TimeOps.h"
#include "tests/support/DayFile.h"

namespace listtest {

Row At(const SYSTEMTIME& date, int h, int mi, int s, int ms, const char* content, int dst, int colorKey) {
  Row r;
  r.Time = ts::MakeTime(date.wYear, date.wMonth, date.wDay, h, mi, s, ms);
  // Only the pointer is kept, so the text must outlive the row; string literals do.
  r.Content = content;
  r.Dst = dst;
  r.ColorKey = colorKey;
  return r;
}

bool WriteRegisterFile(const std::string& path, const std::vector<Row>& rows, const std::vector<Keyword>& keywords,
                       std::string* pErr) {
  tstest::DayFileContent c;
  c.tables.push_back({"DATA_REGISTER01", {}});
  for (const Row& r : rows) {
    tstest::DayLine d;
    d.time = r.Time;
    d.dst = r.Dst;
    d.event = r.Event;
    // A null pointer becomes an empty string here. A NULL field in the file is requested
    // separately, through NullContent.
    d.content = r.Content ? r.Content : "";
    d.colorKey = r.ColorKey;
    d.nulls = (r.NullEvent ? tstest::kNullEvent : 0) | (r.NullContent ? tstest::kNullContent : 0) |
              (r.NullColorKey ? tstest::kNullColorKey : 0);
    c.tables[0].lines.push_back(d);
  }
  c.bKeywordTable = true;
  for (const Keyword& k : keywords) c.keywords.push_back({k.Key, k.Order, k.Text, k.Colour});
  return tstest::WriteDayFile(path, c, pErr);
}

}  // namespace listtest
