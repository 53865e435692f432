// Day tables opened sorted by ID are read when their records are needed; they must look
// exactly like a result read as a whole. Finds through the database find what a look at
// every record finds.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "taldb/TalDB.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/SqliteFile.h"

namespace {

const char kColumns[] =
    " (ID INTEGER, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, EVENT INTEGER, DEVICE INTEGER, CAMERA INTEGER, "
    "CONTENT TEXT, NOTE TEXT, COLORKEY01_32 INTEGER)";

// A table whose rows carry the IDs given (in the order given) and the texts (UTF-8).
std::string WriteTable(const std::string& tag, const std::vector<int>& ids, const std::vector<std::string>& texts) {
  const std::string path = tstest::FreshDir("taldb_keyed_" + tag) + "pos.mdb";
  tsgen::SqliteFile f;
  EXPECT_TRUE(f.Create(path) && f.Exec(std::string("CREATE TABLE DATA_REGISTER01") + kColumns) && f.Begin())
      << f.Error();
  for (size_t i = 0; i < ids.size(); ++i) {
    char row[200];
    // Equal times: every second record shares its second with the one before.
    snprintf(row, sizeof row, "INSERT INTO DATA_REGISTER01 VALUES (%d, '2024-03-05 10:%02d:%02d', %d, 0, %d, 1, 1, ",
             ids[i], static_cast<int>(i / 120) % 60, static_cast<int>(i / 2) % 60, static_cast<int>(i % 1000),
             static_cast<int>(i % 3));
    const std::string text = texts.empty() ? "line " + std::to_string(ids[i]) : texts[i % texts.size()];
    EXPECT_TRUE(f.Exec(row + tsgen::SqlQuote(text) + ", NULL, 0)")) << f.Error();
  }
  EXPECT_TRUE(f.Commit());
  f.Close();
  return path;
}

std::string Row(CTalDB& db) {
  std::string s;
  for (const char* name : {"ID", "TIME", "TIME_MS", "EVENT", "CONTENT", "NOTE"}) {
    VARIANT v;
    VariantInit(&v);
    if (!db.GetFieldValue(name, &v)) {
      s += "<none>|";
      continue;
    }
    if (v.vt == VT_NULL) s += "NULL";
    else if (SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR))) {
      char buf[256] = {};
      WideCharToMultiByte(CP_UTF8, 0, v.bstrVal, -1, buf, sizeof buf, nullptr, nullptr);
      s += buf;
    }
    s += "|";
    VariantClear(&v);
  }
  return s;
}

// Every record in position order, walking forwards.
std::vector<std::string> Walk(CTalDB& db) {
  std::vector<std::string> rows;
  for (db.MoveFirst(); !db.IsEof(); db.MoveNext()) rows.push_back(std::to_string(db.GetAbsolutePosition()) + ":" + Row(db));
  return rows;
}

TEST(KeyedTable, LooksLikeTheWholeResultWhateverTheKeys) {
  struct Case {
    const char* tag;
    std::vector<int> ids;
  } cases[] = {
      {"dense", {5, 3, 1, 2, 4, 6, 7, 8, 9, 10}},  // written out of order: only the sort orders it
      {"gap", {1, 2, 3, 5, 6, 7}},
      {"repeated", {1, 1, 3, 4, 5}},  // as many keys as a gapless run: read as a whole
      {"one", {42}},
      {"empty", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string path = WriteTable(c.tag, c.ids, {});
    CTalDB keyed;
    ASSERT_TRUE(keyed.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
    keyed.SetSort("ID");
    ASSERT_TRUE(keyed.OpenEx(nullptr, 1, 1)) << keyed.GetLastError();
    CTalDB_V81 whole;
    ASSERT_TRUE(whole.SetAccessProvider(path.c_str(), "", ""));
    ASSERT_TRUE(whole.Open(nullptr, "SELECT * FROM DATA_REGISTER01 ORDER BY ID", 17, 1)) << whole.GetLastError();
    ASSERT_EQ(whole.GetRecordCount(), keyed.GetRecordCount());
    EXPECT_EQ(static_cast<long>(c.ids.size()), keyed.GetRecordCount());
    if (std::string(c.tag) != "repeated") {
      // Random jumps first (rows read one at a time), then the walk.
      for (int k = 0; k < 3 * keyed.GetRecordCount(); ++k) {
        int pos = 1 + (k * 7) % keyed.GetRecordCount();
        ASSERT_TRUE(keyed.SetAbsolutePosition(pos));
        ASSERT_TRUE(whole.SetAbsolutePosition(pos));
        EXPECT_EQ(Row(whole), Row(keyed)) << pos;
      }
    }
    EXPECT_EQ(Walk(whole), Walk(keyed));
    // Backwards from the end, bookmarks on the way.
    std::vector<std::string> back, backWhole;
    for (keyed.MoveLast(), whole.MoveLast(); !keyed.IsBof(); keyed.MovePrevious(), whole.MovePrevious()) {
      back.push_back(Row(keyed));
      backWhole.push_back(Row(whole));
    }
    EXPECT_EQ(backWhole, back);
    if (keyed.GetRecordCount() > 1) {
      keyed.SetAbsolutePosition(2);
      VARIANT b;
      VariantInit(&b);
      ASSERT_TRUE(keyed.GetBookmark(&b));
      const std::string second = Row(keyed);
      keyed.Close();
      ASSERT_TRUE(keyed.OpenEx(nullptr, 1, 1));
      ASSERT_TRUE(keyed.SetBookmark(b));
      EXPECT_EQ(second, Row(keyed)) << "a bookmark returns to the record after a reopen";
      VariantClear(&b);
    }
  }
}

// The seek's hints: where the TIME index places a time, and some fields of some records read
// in one statement; the records read afterwards are those of the whole result.
TEST(KeyedTable, SeekHintsGiveWhatTheWholeResultHolds) {
  struct Case {
    const char* tag;
    std::vector<int> ids;
    bool bKeyed;
  } cases[] = {
      {"dense", {5, 3, 1, 2, 4, 6, 7, 8, 9, 10, 11, 12}, true},  // times not in key order
      {"gap", {1, 2, 3, 5, 6, 7}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    const std::string path = WriteTable("hints_" + std::string(c.tag), c.ids, {});
    CTalDB keyed;
    ASSERT_TRUE(keyed.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
    keyed.SetSort("ID");
    ASSERT_TRUE(keyed.OpenEx(nullptr, 1, 1)) << keyed.GetLastError();
    CTalDB_V81 whole;
    ASSERT_TRUE(whole.SetAccessProvider(path.c_str(), "", ""));
    ASSERT_TRUE(whole.Open(nullptr, "SELECT * FROM DATA_REGISTER01 ORDER BY ID", 17, 1)) << whole.GetLastError();
    const long n = whole.GetRecordCount();
    auto text = [](CTalDB& db, const char* field) {
      VARIANT v;
      VariantInit(&v);
      std::string s = "<none>";
      if (db.GetFieldValue(field, &v) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR))) {
        char buf[64] = {};
        WideCharToMultiByte(CP_UTF8, 0, v.bstrVal, -1, buf, sizeof buf, nullptr, nullptr);
        s = buf;
      }
      VariantClear(&v);
      return s;
    };
    // Records by (TIME, ID): the first one not before each time.
    for (const char* t : {"2024-03-05 00:00:00", "2024-03-05 10:00:02", "2024-03-05 10:00:03", "2024-03-05 10:00:05",
                          "2024-03-05 11:00:00"}) {
      int expected = 0;
      std::string best;
      for (long pos = 1; pos <= n; ++pos) {
        whole.SetAbsolutePosition(pos);
        // Compared as the table stores its times (one format), then by ID.
        VARIANT v;
        VariantInit(&v);
        ASSERT_TRUE(whole.GetFieldValue("TIME", &v));
        SYSTEMTIME st{};
        VariantTimeToSystemTime(v.date, &st);
        char stored[32];
        snprintf(stored, sizeof stored, "%04u-%02u-%02u %02u:%02u:%02u", st.wYear, st.wMonth, st.wDay, st.wHour,
                 st.wMinute, st.wSecond);
        char key[48];
        snprintf(key, sizeof key, "%s|%08d", stored, atoi(text(whole, "ID").c_str()));
        if (std::string(stored) >= t && (best.empty() || key < best)) {
          best = key;
          expected = static_cast<int>(pos);
        }
      }
      EXPECT_EQ(c.bKeyed ? expected : 0, keyed.FirstPositionAtOrAfter("TIME", t)) << t;
    }
    EXPECT_EQ(0, keyed.FirstPositionAtOrAfter("TIME]; DROP TABLE X; --", "x"));

    keyed.SetAbsolutePosition(2);  // read with its whole record: its fields come from there
    const int positions[] = {9, 2, 0, 4, 9, 12, 13, -1, 1};
    EXPECT_EQ(c.bKeyed ? 1 : 0, keyed.ReadFieldsAt(positions, 9, "TIME,DST"));
    EXPECT_EQ(0, keyed.ReadFieldsAt(positions, 9, "TIME,NO_SUCH_FIELD"));
    EXPECT_EQ(c.bKeyed ? 1 : 0, keyed.ReadFieldsAt(positions, 9, "TIME,DST"));
    if (c.bKeyed) {
      for (int pos = 1; pos <= n; ++pos) {
        const bool read = pos == 1 || pos == 2 || pos == 4 || pos == 9 || pos == 12;
        EXPECT_EQ(read ? 1 : 0, keyed.IsRecordRead(pos)) << pos;
      }
    }
    for (long pos : {9L, 2L, 4L, 12L, 1L, 3L}) {
      if (pos > n) continue;
      ASSERT_TRUE(keyed.SetAbsolutePosition(pos));
      ASSERT_TRUE(whole.SetAbsolutePosition(pos));
      EXPECT_EQ(text(whole, "TIME"), text(keyed, "TIME")) << pos;
      EXPECT_EQ(text(whole, "DST"), text(keyed, "DST")) << pos;
      EXPECT_EQ(Row(whole), Row(keyed)) << pos << ": the fields not read come from the table";
    }
    EXPECT_EQ(Walk(whole), Walk(keyed));
  }
}

TEST(KeyedTable, HasRecordsAsksForOneRow) {
  const std::string full = WriteTable("probe_full", {1, 2, 3}, {});
  const std::string empty = WriteTable("probe_empty", {}, {});
  struct Case {
    const std::string* path;
    const char* table;
    const char* sort;
    int expected;
  } cases[] = {
      {&full, "DATA_REGISTER01", "ID", 1},
      {&full, "DATA_REGISTER01", "", 1},
      {&empty, "DATA_REGISTER01", "ID", 0},
      {&full, "DATA_REGISTER02", "ID", 0},   // no such table
      {&full, "DATA_REGISTER01", "NOSUCHCOLUMN", 0},  // the sort column must exist
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.sort);
    CTalDB db;
    ASSERT_TRUE(db.SetAccessProvider(c.path->c_str(), c.table, ""));
    db.SetSort(c.sort);
    EXPECT_EQ(c.expected, db.HasRecords());
    EXPECT_FALSE(db.IsOpen());
    EXPECT_EQ(0, db.GetRecordCount());
  }
  CTalDB missing;
  ASSERT_TRUE(missing.SetAccessProvider((full + ".gone").c_str(), "DATA_REGISTER01", ""));
  EXPECT_EQ(0, missing.HasRecords());
  EXPECT_NE(std::string::npos, std::string(missing.GetLastError()).find("not found"));

  // An open object answers for the table named and keeps its result and position: keyed,
  // read as a whole, a query that selects no row, and open on another file than now named.
  struct Open {
    const char* what;
    const char* sort;
    const char* sql;  // Open instead of OpenEx
    const std::string* probed;
    int expected;
    long rows;
  } opens[] = {
      {"keyed", "ID", nullptr, &full, 1, 3},
      {"read as a whole", "", nullptr, &full, 1, 3},
      {"query without rows", "", "SELECT * FROM DATA_REGISTER01 WHERE ID > 100", &full, 1, 0},
      {"another file named since", "ID", nullptr, &empty, 0, 3},
  };
  for (const Open& o : opens) {
    SCOPED_TRACE(o.what);
    CTalDB_V81 db;
    ASSERT_TRUE(db.SetAccessProvider(full.c_str(), "DATA_REGISTER01", ""));
    db.SetSort(o.sort);
    ASSERT_TRUE(o.sql ? db.Open(nullptr, o.sql, 1, 1) : db.OpenEx(nullptr, 1, 1)) << db.GetLastError();
    if (o.rows) db.SetAbsolutePosition(2);
    const std::string before = o.rows ? Row(db) : "";
    ASSERT_TRUE(db.SetAccessProvider(o.probed->c_str(), "DATA_REGISTER01", ""));
    CTalDB::ForgetTableFacts();  // asked of the database, not answered from a count
    EXPECT_EQ(o.expected, db.HasRecords());
    EXPECT_TRUE(db.IsOpen());
    EXPECT_EQ(o.rows, db.GetRecordCount());
    if (o.rows) {
      EXPECT_EQ(2, db.GetAbsolutePosition());
      EXPECT_EQ(before, Row(db));
      db.MoveLast();
      EXPECT_EQ(3, db.GetAbsolutePosition());
    }
  }
}

// UTF-8 text of the test source to the ANSI code page the finds take.
std::string Ansi(const char* utf8) {
  wchar_t w[256] = {};
  MultiByteToWideChar(CP_UTF8, 0, utf8, -1, w, 256);
  char a[256] = {};
  WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a, nullptr, nullptr);
  return a;
}

// A find over span records from the cursor, called again from the next record while a call
// looks at fewer (one reads at most one block of records from the table).
int FindOver(CTalDB& db, const std::string& needle, bool forward, long span, int bQuery) {
  long left = span;
  for (;;) {
    const int from = db.GetAbsolutePosition();
    const int r = db.SearchText("CONTENT", needle.c_str(), forward, left, bQuery);
    if (r != 0) return r;
    const int at = db.GetAbsolutePosition();
    left -= std::abs(at - from) + 1;
    if (left <= 0 || at == (forward ? db.GetRecordCount() : 1)) return 0;
    if (forward) db.MoveNext();
    else db.MovePrevious();
  }
}

TEST(KeyedTable, FindThroughTheDatabaseFindsWhatTheRecordByRecordFindFinds) {
  const std::vector<std::string> texts = {
      "xABCy",          "50% off",        "5 off",      "a_b",           "axb",       "O'BRIEN",
      "KID'S JUICE",    "Caf\xc3\xa9 au lait", "CAF\xc3\x89", "Stra\xc3\x9f" "e 1", "\xc3\xa4pfel", "\xc3\x84PFEL",
      "plain line",     "back\\slash",    "[bracket]",  "mi\xc4\xb1k",   "STAR*?#",   "",
  };
  std::vector<int> ids;
  for (int i = 1; i <= 90; ++i) ids.push_back(i);
  const std::string path = WriteTable("find", ids, texts);
  CTalDB db;
  ASSERT_TRUE(db.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  db.SetSort("ID");
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1));
  const char* needles[] = {"abc", "ABC", "%", "_", "a_b", "0%", "'", "o'b", "kid's", "caf\xc3\xa9", "CAF\xc3\x89",
                           "\xc3\xa9", "stra\xc3\x9f", "\xc3\x84pf", "\xc3\xa4PF", "\\", "[b", "*?#", "ilk", "milk",
                           "I", "line", "zzz", " "};
  int found = 0;
  for (const char* n : needles) {
    const std::string needle = Ansi(n);
    for (int forward = 0; forward < 2; ++forward) {
      for (int start : {1, 2, 17, 45, 89, 90}) {
        for (long span : {1L, 5L, 200L}) {
          SCOPED_TRACE(std::string(n) + (forward ? " forward from " : " backward from ") + std::to_string(start) +
                       " over " + std::to_string(span));
          ASSERT_TRUE(db.SetAbsolutePosition(start));
          const int byQuery = FindOver(db, needle, forward, span, 1);
          const int atQuery = db.GetAbsolutePosition();
          ASSERT_TRUE(db.SetAbsolutePosition(start));
          const int byRecord = FindOver(db, needle, forward, span, 0);
          const int atRecord = db.GetAbsolutePosition();
          EXPECT_EQ(byRecord, byQuery);
          EXPECT_EQ(atRecord, atQuery);
          found += byRecord == 1;
        }
      }
    }
  }
  EXPECT_GT(found, 100) << "the cases find something";
  // The rule itself: case-insensitive for ASCII and other letters, no wildcards.
  struct Case {
    const char* needle;
    int first;  // position found forwards from record 1; 0: none
  } rule[] = {{"abc", 1}, {"%", 2}, {"_", 4}, {"a_b", 4}, {"0%_", 0}, {"o'b", 6}, {"caf\xc3\xa9", 8},
              {"\xc3\xa4pfel", 11}, {"STRASSE", 0}, {"[", 15}, {"?", 17}, {"zzz", 0}};
  for (const Case& c : rule) {
    SCOPED_TRACE(c.needle);
    db.MoveFirst();
    int r = db.SearchText("CONTENT", Ansi(c.needle).c_str(), 1, 1000, 1);
    EXPECT_EQ(c.first != 0, r == 1);
    if (c.first) {
      EXPECT_EQ(c.first, db.GetAbsolutePosition());
    }
  }
  // Values.
  db.MoveFirst();
  ASSERT_EQ(1, db.SearchValue("EVENT", 2, 1, 1000));
  EXPECT_EQ(3, db.GetAbsolutePosition());
  EXPECT_EQ(-1, db.SearchValue("NOSUCHFIELD", 2, 1, 1000));
  db.MoveLast();
  EXPECT_EQ(0, db.SearchValue("EVENT", 7, 0, 1000));
  EXPECT_EQ(1, db.GetAbsolutePosition()) << "on the last record looked at";
}

// A record-by-record find over records not read yet ends its call after one block read from
// the table (a stop between calls is then seen soon); over records read before it looks at
// all it was asked to. Continued call after call it finds what one look at every record finds.
TEST(KeyedTable, RecordByRecordFindReadsOneBlockOfRecordsACall) {
  std::vector<int> ids;
  for (int i = 1; i <= 3000; ++i) ids.push_back(i);
  const std::string path = WriteTable("blocks", ids, {});
  CTalDB db;
  ASSERT_TRUE(db.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  db.SetSort("ID");
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1));
  ASSERT_EQ(3000, db.GetRecordCount());
  for (int forward = 0; forward < 2; ++forward) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    ASSERT_TRUE(db.OpenEx(nullptr, 1, 1));  // nothing read
    if (forward) db.MoveFirst();
    else db.MoveLast();
    int calls = 0;
    long looked = 0;
    for (;;) {
      const int from = db.GetAbsolutePosition();
      ASSERT_EQ(0, db.SearchText("CONTENT", "no such text", forward, 3000, 0));
      ++calls;
      const int at = db.GetAbsolutePosition();
      looked += std::abs(at - from) + 1;
      if (at == (forward ? 3000 : 1)) break;
      ASSERT_LT(calls, 3000);
      if (forward) db.MoveNext();
      else db.MovePrevious();
    }
    EXPECT_EQ(3000, looked) << "every record looked at once";
    EXPECT_GT(calls, 3) << "not all in one call";
    // Read now: one call looks at all.
    if (forward) db.MoveFirst();
    else db.MoveLast();
    EXPECT_EQ(0, db.SearchText("CONTENT", "no such text", forward, 3000, 0));
    EXPECT_EQ(forward ? 3000 : 1, db.GetAbsolutePosition());
    EXPECT_EQ(0, db.SearchValue("EVENT", 7, forward, 3000));
    EXPECT_EQ(forward ? 3000 : 1, db.GetAbsolutePosition());
  }
  // Hits past many blocks, by text and by value, from nothing read.
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1));
  EXPECT_EQ(1, FindOver(db, "LINE 2718", true, 3000, 0));
  EXPECT_EQ(2718, db.GetAbsolutePosition());
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1));
  db.MoveLast();
  EXPECT_EQ(1, FindOver(db, "line 281", false, 3000, 0));
  EXPECT_EQ(2819, db.GetAbsolutePosition());
}

}  // namespace
