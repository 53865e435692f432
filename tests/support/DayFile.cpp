#include "tests/support/DayFile.h"

#include <cstdio>

#include "tests/support/TestSupport.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"

namespace tstest {

namespace {

const size_t kInsertBytes = 100000;  // lines of one table go into INSERTs of about this size

std::string Number(int n, bool bNull) { return bNull ? "NULL" : std::to_string(n); }

bool WriteTable(tsgen::SqliteFile& f, const DayTable& t) {
  if (!f.Exec("CREATE TABLE [" + t.name + "] " + tsgen::kLineColumns) ||
      !f.Exec("CREATE INDEX [IX_" + t.name + "_TIME] ON [" + t.name + "] (TIME)"))
    return false;
  const std::string head = "INSERT INTO [" + t.name + "] VALUES ";
  std::string sql;
  int id = 0;
  for (size_t i = 0; i < t.lines.size(); ++i) {
    const DayLine& l = t.lines[i];
    id = l.id ? l.id : id + 1;
    sql += sql.empty() ? head : ",";
    sql += "(" + std::to_string(id) + ",'" + SqlTime(l.time) + "'," + Number(l.time.wMilliseconds, l.nulls & kNullTimeMs) +
           "," + std::to_string(l.dst) + "," + Number(l.event, l.nulls & kNullEvent) + "," + std::to_string(l.device) +
           "," + Number(l.camera, l.nulls & kNullCamera) + "," +
           (l.nulls & kNullContent ? "NULL" : tsgen::SqlQuote(l.content)) + "," + tsgen::SqlQuote(l.note) + "," +
           Number(l.colorKey, l.nulls & kNullColorKey) + ")";
    if (sql.size() > kInsertBytes || i + 1 == t.lines.size()) {
      if (!f.Exec(sql)) return false;
      sql.clear();
    }
  }
  return true;
}

bool WriteNameTables(tsgen::SqliteFile& f) {
  return f.Exec("CREATE TABLE TABLE_EVENT (EVENT INTEGER, EVENT_TYPE VARCHAR(50))") &&
         f.Exec("INSERT INTO TABLE_EVENT VALUES (0,'Transaction Start'),(1,'Transaction Stop'),"
                "(2,'Transaction Void'),(3,'Item')") &&
         f.Exec("CREATE TABLE TABLE_DEVICE (DEVICE INTEGER, DEVICE_TYPE VARCHAR(50))") &&
         f.Exec("INSERT INTO TABLE_DEVICE VALUES (1,'Front till'),(2,'Back till'),(3,'Kiosk')");
}

bool WriteKeywords(tsgen::SqliteFile& f, const std::vector<DayKeyword>& keywords) {
  if (!f.Exec("CREATE TABLE TABLE_KEYWORD (KEYNO INTEGER, KEYORDER INTEGER, KEYWORD TEXT, COLOR INTEGER, "
              "DEVICE INTEGER)"))
    return false;
  if (keywords.empty()) return true;
  std::string sql = "INSERT INTO TABLE_KEYWORD VALUES ";
  for (size_t i = 0; i < keywords.size(); ++i) {
    const DayKeyword& k = keywords[i];
    sql += (i ? ",(" : "(") + std::to_string(k.key) + "," + std::to_string(k.order) + "," + tsgen::SqlQuote(k.text) +
           "," + std::to_string(static_cast<long>(k.colour)) + "," + std::to_string(k.device) + ")";
  }
  return f.Exec(sql);
}

}  // namespace

std::string SqlTime(const SYSTEMTIME& t) {
  char buf[32];
  snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

bool WriteDayFile(const std::string& path, const DayFileContent& content, std::string* pErr) {
  const size_t slash = path.find_last_of('\\');
  if (slash != std::string::npos) MakeDirs(path.substr(0, slash));
  tsgen::SqliteFile f;
  bool ok = f.Create(path) && f.Begin();
  for (const DayTable& t : content.tables) ok = ok && WriteTable(f, t);
  ok = ok && (!content.bNameTables || WriteNameTables(f));
  ok = ok && (!(content.bKeywordTable || !content.keywords.empty()) || WriteKeywords(f, content.keywords));
  ok = ok && f.Commit();
  if (!ok && pErr) *pErr = path + ": " + f.Error();
  f.Close();
  return ok;
}

}  // namespace tstest
