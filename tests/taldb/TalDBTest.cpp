// CTalDB through the real component on SQLite day files written through ODBC.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "taldb/Internal.h"
#include "taldb/TalDB.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/SqliteFile.h"

namespace {

// Exercises the CTalDB record sets end to end: SQLite files are written with tsgen::SqliteFile,
// opened through the component, and checked for moves, values, queries and errors. OpenTable keeps
// the call order of provider, sort, then open, and Field, Id and Ids read the results back. The
// asynchronous tests share one big file that they only read; QueryWatch holds a worker at a known
// point, and Bounded turns a hang into a failure. The settings test runs this same program again
// as a child process in a folder with its own INI file.
const char kRegister[] =
    "CREATE TABLE DATA_REGISTER01 (ID INTEGER, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, EVENT INTEGER, "
    "DEVICE INTEGER, CAMERA INTEGER, CONTENT TEXT, NOTE TEXT, COLORKEY01_32 INTEGER)";

// A day file with DATA_REGISTER01 of n records: ID i at 2024-03-05 10:00:0i, written in
// descending ID order so that only a sort by ID gives ascending IDs.
std::string RegisterFile(const std::string& tag, int n, std::string extraSql = std::string()) {
  std::string path = tstest::FreshDir(tag) + "pos20240305.mdb";
  tsgen::SqliteFile f;
  EXPECT_TRUE(f.Create(path)) << f.Error();
  EXPECT_TRUE(f.Exec(kRegister)) << f.Error();
  EXPECT_TRUE(f.Begin());
  for (int i = n; i >= 1; --i) {
    char sql[256];
    // The record number gives the time of day, starting at 10:00:00: record 5 is at 10:00:05 with
    // TIME_MS 5, record 3661 at 11:01:01 with TIME_MS 661. Each record thus has its own second,
    // and sorting by TIME gives the same order as sorting by ID. The hour stays valid up to n =
    // 50399 (23:59:59).
    snprintf(sql, sizeof sql,
             "INSERT INTO DATA_REGISTER01 VALUES (%d, '2024-03-05 %02d:%02d:%02d', %d, 0, 5, 1, 1, 'LINE %d', NULL, 0)",
             i, 10 + i / 3600, i / 60 % 60, i % 60, i % 1000, i);
    EXPECT_TRUE(f.Exec(sql)) << f.Error();
  }
  EXPECT_TRUE(f.Commit());
  // Runs after the commit, so extraSql sees the finished table and stands outside its transaction.
  // It may hold several statements separated by semicolons, as the keyword tests use it.
  if (!extraSql.empty()) {
    EXPECT_TRUE(f.Exec(extraSql)) << f.Error();
  }
  return path;
}

// Returns false when either the provider or the open is refused. The result of SetSort is not
// looked at, so a bad sort list shows up only as a failing OpenEx. The object may already be open
// on another file; several tests switch it that way.
bool OpenTable(CTalDB& db, const std::string& path, const char* table = "DATA_REGISTER01", const char* sort = "ID") {
  if (!db.SetAccessProvider(path.c_str(), table, "")) return false;
  db.SetSort(sort);
  return db.OpenEx(nullptr, 1, 1) != 0;
}

// Field as a VARIANT; VT_EMPTY when the read fails.
struct Field {
  // Owned by this object: the constructor initialises it, the read fills it and the destructor
  // frees it.
  VARIANT v;
  // Result of GetFieldValue, kept apart from v because a NULL column is a successful read (ok set,
  // VT_NULL) while a missing column is a failed one (VT_EMPTY).
  int ok;
  Field(CTalDB& db, const char* name) {
    // Must come before the read: a failed read then leaves a defined VT_EMPTY, and VariantClear in
    // the destructor has a valid variant to work on.
    VariantInit(&v);
    ok = db.GetFieldValue(name, &v);
  }
  ~Field() { VariantClear(&v); }
  // LONG_MIN stands for any type other than VT_I4, so a NULL or unread field cannot pass for one
  // of the positive IDs in these files.
  long Int() const { return v.vt == VT_I4 ? v.lVal : LONG_MIN; }
  std::wstring Text() const { return v.vt == VT_BSTR ? std::wstring(v.bstrVal, SysStringLen(v.bstrVal)) : L"<none>"; }
};

long Id(CTalDB& db) { return Field(db, "ID").Int(); }

// Always starts from the first record and leaves the object at EOF, so callers must position it
// again before reading fields. With no records IsEof holds at once and the list stays empty.
std::vector<long> Ids(CTalDB& db) {
  std::vector<long> ids;
  for (db.MoveFirst(); !db.IsEof(); db.MoveNext()) ids.push_back(Id(db));
  return ids;
}


// ---- Moves, BOF/EOF and positions -------------------------------------------------------

enum OpKind { kFirst, kLast, kNext, kPrev, kMove };
// One step of a navigation case. The field n counts only for kMove; the other kinds carry 0 there.
struct Op {
  OpKind kind;
  long n;
};
// One navigation case: the steps in ops are applied to a freshly opened table of the given size,
// then the end state is compared.
struct NavCase {
  // Also the index into the files array of the test, so only 0, 1 and 5 have a file behind them.
  int rows;
  std::vector<Op> ops;
  bool bof, eof;
  int pos;  // expected absolute position (0: none); the record there has ID == pos
};

std::string Describe(const NavCase& c) {
  // Indexed by OpKind, so the names must stay in the order of the enumerators.
  static const char* const names[] = {"First", "Last", "Next", "Prev", "Move"};
  std::string s = std::to_string(c.rows) + " rows:";
  for (const Op& o : c.ops) {
    s += std::string(" ") + names[o.kind];
    if (o.kind == kMove) s += "(" + std::to_string(o.n) + ")";
  }
  return s;
}

// The rules behind the rows: an empty table is at BOF and EOF together, and a move past either end
// stops one step outside the records. So with 5 rows, Move(100) rests at EOF and Move(-1) from
// there lands on 5, while Move(-100) rests at BOF and Move(2) from there lands on 2. The LONG_MAX
// rows cover overflow: 1 + LONG_MAX does not fit a 32-bit long, and must still end at EOF instead
// of wrapping round to BOF.
const NavCase kNavCases[] = {
    {0, {}, true, true, 0},
    {0, {{kFirst, 0}}, true, true, 0},
    {0, {{kLast, 0}}, true, true, 0},
    {0, {{kNext, 0}}, true, true, 0},
    {0, {{kPrev, 0}}, true, true, 0},
    {0, {{kMove, 3}}, true, true, 0},
    {1, {}, false, false, 1},
    {1, {{kNext, 0}}, false, true, 0},
    {1, {{kNext, 0}, {kNext, 0}}, false, true, 0},
    {1, {{kNext, 0}, {kPrev, 0}}, false, false, 1},
    {1, {{kPrev, 0}}, true, false, 0},
    {1, {{kPrev, 0}, {kPrev, 0}, {kNext, 0}}, false, false, 1},
    {1, {{kLast, 0}}, false, false, 1},
    {1, {{kMove, 1}}, false, true, 0},
    {1, {{kMove, -1}}, true, false, 0},
    {1, {{kMove, 0}}, false, false, 1},
    {1, {{kNext, 0}, {kFirst, 0}}, false, false, 1},
    {5, {}, false, false, 1},
    {5, {{kLast, 0}}, false, false, 5},
    {5, {{kLast, 0}, {kNext, 0}}, false, true, 0},
    {5, {{kLast, 0}, {kNext, 0}, {kPrev, 0}}, false, false, 5},
    {5, {{kNext, 0}, {kNext, 0}}, false, false, 3},
    {5, {{kMove, 3}}, false, false, 4},
    {5, {{kMove, 4}}, false, false, 5},
    {5, {{kMove, 5}}, false, true, 0},
    {5, {{kMove, 100}, {kMove, -1}}, false, false, 5},
    {5, {{kPrev, 0}, {kMove, 1}}, false, false, 1},
    {5, {{kMove, -100}}, true, false, 0},
    {5, {{kMove, -100}, {kMove, 2}}, false, false, 2},
    {5, {{kLast, 0}, {kMove, -2}}, false, false, 3},
    {5, {{kMove, LONG_MAX}}, false, true, 0},
    {5, {{kLast, 0}, {kMove, LONG_MIN}}, true, false, 0},
    {5, {{kMove, LONG_MIN}, {kMove, LONG_MAX}}, false, true, 0},
};

TEST(TalDBNavigation, MovesBofEofAndPositions) {
  // Indexed by the record count, so slots 2 to 4 stay empty and unused.
  std::string files[6];
  for (int n : {0, 1, 5}) files[n] = RegisterFile("taldb_nav" + std::to_string(n), n);
  for (const NavCase& c : kNavCases) {
    // A new object for each case, so that each one starts on the first record whatever the case
    // before did.
    CTalDB db;
    ASSERT_TRUE(OpenTable(db, files[c.rows])) << db.GetLastError();
    EXPECT_EQ(c.rows, db.GetRecordCount());
    for (const Op& o : c.ops) {
      switch (o.kind) {
        case kFirst: db.MoveFirst(); break;
        case kLast: db.MoveLast(); break;
        case kNext: db.MoveNext(); break;
        case kPrev: db.MovePrevious(); break;
        case kMove: db.Move(o.n); break;
      }
    }
    EXPECT_EQ(c.bof, db.IsBof() != 0) << Describe(c);
    EXPECT_EQ(c.eof, db.IsEof() != 0) << Describe(c);
    // Off the records, at BOF, at EOF or in an empty table, the position is 0; records count from
    // 1.
    EXPECT_EQ(c.pos, db.GetAbsolutePosition()) << Describe(c);
    if (c.pos) {
      EXPECT_EQ(c.pos, Id(db)) << Describe(c);
    } else {
      // A field read at BOF or EOF must fail rather than give the value of the record last
      // visited.
      EXPECT_FALSE(Field(db, "ID").ok) << Describe(c);
    }
  }
}

TEST(TalDBNavigation, SetAbsolutePositionAcceptsOnlyRecords) {
  std::string path = RegisterFile("taldb_abspos", 5);
  CTalDB db;
  ASSERT_TRUE(OpenTable(db, path)) << db.GetLastError();
  // The cases run in order on one object and depend on it: after the accepted 5, each refused
  // value must leave the position at 5.
  struct {
    int set;
    bool ok;
    int after;
  } cases[] = {{3, true, 3}, {1, true, 1}, {5, true, 5}, {0, false, 5}, {6, false, 5}, {-1, false, 5}, {INT_MIN, false, 5}};
  for (auto& c : cases) {
    EXPECT_EQ(c.ok, db.SetAbsolutePosition(c.set) != 0) << c.set;
    EXPECT_EQ(c.after, db.GetAbsolutePosition()) << c.set;
    EXPECT_EQ(c.after, Id(db)) << c.set;
  }
  // From BOF and EOF as well.
  db.MoveFirst();
  // Now at BOF with no current record; an accepted position has to clear the BOF state as well as
  // set the record. The same is done from EOF below.
  db.MovePrevious();
  EXPECT_TRUE(db.SetAbsolutePosition(2));
  EXPECT_FALSE(db.IsBof());
  db.MoveLast();
  db.MoveNext();
  EXPECT_TRUE(db.SetAbsolutePosition(4));
  EXPECT_FALSE(db.IsEof());
  EXPECT_EQ(4, Id(db));
}

TEST(TalDBNavigation, ClosedObjectIsEmptyAndReopens) {
  std::string path = RegisterFile("taldb_reopen", 3);
  CTalDB db;
  // Before any open the object reports itself like an empty table, with both ends true, so a loop
  // that runs until IsEof ends at once.
  EXPECT_TRUE(db.IsBof() && db.IsEof());
  EXPECT_EQ(0, db.GetRecordCount());
  db.MoveNext();  // no effect, no crash
  ASSERT_TRUE(OpenTable(db, path));
  // Leaves the first record on purpose: the check for position 1 after reopening would prove
  // nothing if the position had been 1 all along.
  db.MoveLast();
  db.Close();
  EXPECT_FALSE(db.IsOpen());
  EXPECT_EQ(0, db.GetRecordCount());
  EXPECT_TRUE(db.IsBof() && db.IsEof());
  EXPECT_EQ(0, db.GetAbsolutePosition());
  EXPECT_FALSE(Field(db, "ID").ok);
  // No SetAccessProvider here: Close has to keep the file and table, so that OpenEx alone brings
  // the same three records back, starting at the first.
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1)) << db.GetLastError();
  EXPECT_EQ(3, db.GetRecordCount());
  EXPECT_EQ(1, db.GetAbsolutePosition());
}

// ---- Bookmarks ---------------------------------------------------------------------------

TEST(TalDBBookmark, ReturnsToTheSameRecord) {
  std::string path = RegisterFile("taldb_bookmark", 6);
  CTalDB db;
  ASSERT_TRUE(OpenTable(db, path));
  // Filled while the table is open and used again after it was closed, so the marks must not
  // depend on the state of one open.
  std::vector<VARIANT> marks(6);
  for (int i = 0; i < 6; ++i) {
    VariantInit(&marks[i]);
    // marks[i] belongs to record i + 1, since the vector counts from 0 and positions from 1.
    ASSERT_TRUE(db.SetAbsolutePosition(i + 1));
    ASSERT_TRUE(db.GetBookmark(&marks[i]));
  }
  // A mixed order, so that marks are followed both forwards and backwards: marks[3] leads to ID 4,
  // marks[0] to ID 1, marks[5] to ID 6.
  for (int i : {3, 0, 5, 2, 4, 1}) {
    db.MoveFirst();
    db.MovePrevious();  // from BOF
    ASSERT_TRUE(db.SetBookmark(marks[i]));
    EXPECT_EQ(i + 1, Id(db));
  }
  // Still valid after the table is closed and opened again.
  db.Close();
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1));
  // Starts the next SetBookmark from EOF, as the loop above did from BOF.
  db.MoveLast();
  db.MoveNext();
  ASSERT_TRUE(db.SetBookmark(marks[2]));
  EXPECT_EQ(3, Id(db));
  for (VARIANT& v : marks) VariantClear(&v);
}

TEST(TalDBBookmark, NoBookmarkOffRecordsAndForeignValuesRefused) {
  std::string path = RegisterFile("taldb_bookmark_bad", 3);
  CTalDB db;
  ASSERT_TRUE(OpenTable(db, path));
  VARIANT v;
  // Needed for the checks below: a refused GetBookmark must leave the variant as it was, so it has
  // to start as VT_EMPTY.
  VariantInit(&v);
  db.MoveLast();
  db.MoveNext();
  EXPECT_FALSE(db.GetBookmark(&v));
  EXPECT_EQ(VT_EMPTY, v.vt);
  db.MoveFirst();
  db.MovePrevious();
  EXPECT_FALSE(db.GetBookmark(&v));
  EXPECT_FALSE(db.GetBookmark(nullptr));

  // A known record to compare with after the refused bookmarks; position 1 would not show a jump
  // back to the start.
  db.SetAbsolutePosition(2);
  VARIANT bad;
  VariantInit(&bad);
  EXPECT_FALSE(db.SetBookmark(bad));  // VT_EMPTY: no mark
  bad.vt = VT_BSTR;
  // The text reads as a valid record number, but its type is wrong. It must be refused and not
  // converted.
  bad.bstrVal = SysAllocString(L"2");
  EXPECT_FALSE(db.SetBookmark(bad));
  // Frees the string and resets the type before lVal is written, because bstrVal and lVal share
  // the same storage in the union.
  VariantClear(&bad);
  bad.vt = VT_I4;
  bad.lVal = 4;  // beyond the last record
  EXPECT_FALSE(db.SetBookmark(bad));
  EXPECT_EQ(2, Id(db));  // unchanged by the refused bookmarks

  // A bookmark of a larger table does not land on this one.
  std::string big = RegisterFile("taldb_bookmark_big", 9);
  CTalDB other;
  ASSERT_TRUE(OpenTable(other, big));
  // Record 8 exists in the table of nine but not in the table of three, so its mark has nothing to
  // land on there.
  other.SetAbsolutePosition(8);
  ASSERT_TRUE(other.GetBookmark(&v));
  EXPECT_FALSE(db.SetBookmark(v));
  VariantClear(&v);
}

// ---- Field values ------------------------------------------------------------------------

std::string FieldFile() {
  std::string path = tstest::FreshDir("taldb_fields") + "pos20240229.mdb";
  tsgen::SqliteFile f;
  EXPECT_TRUE(f.Create(path)) << f.Error();
  EXPECT_TRUE(f.Exec(kRegister)) << f.Error();
  // 5,000 characters and an end marker, 5,003 in all. The marker shows that the tail was read and
  // not just the right number of characters.
  std::string longText(5000, 'x');
  longText += "END";
  // Record 1 holds high but valid values and a text in UTF-8 with characters of two and three
  // bytes. Record 2 is NULL wherever it can show the difference between NULL and an empty text.
  // Record 3 holds the long text, a quote inside a text, a negative EVENT and the largest 32-bit
  // integer.
  EXPECT_TRUE(f.Exec(
      "INSERT INTO DATA_REGISTER01 VALUES "
      "(1, '2024-02-29 23:59:58', 999, 1, 2, 64, 64, 'K\xC3\xA4se 3,50 \xE2\x82\xAC \xE6\x97\xA5\xE6\x9C\xAC', NULL, "
      "4294967295),"
      "(2, NULL, NULL, NULL, NULL, NULL, NULL, '', 'note', -2147483648),"
      "(3, '1999-12-31 00:00:00', 0, 0, -1, 1, 1, " +
      tsgen::SqlQuote(longText) + ", " + tsgen::SqlQuote("it's") + ", 2147483647)"))
      << f.Error();
  return path;
}

TEST(TalDBFields, TypesNullsAndTexts) {
  CTalDB db;
  ASSERT_TRUE(OpenTable(db, FieldFile())) << db.GetLastError();
  ASSERT_EQ(3, db.GetRecordCount());

  ASSERT_TRUE(db.SetAbsolutePosition(1));
  {
    // TIME holds whole seconds only; the 999 milliseconds of this record are in TIME_MS, which is
    // read as a field of its own below.
    Field t(db, "TIME");
    ASSERT_TRUE(t.ok);
    ASSERT_EQ(VT_DATE, t.v.vt);
    SYSTEMTIME st{};
    ASSERT_TRUE(VariantTimeToSystemTime(t.v.date, &st));
    EXPECT_EQ(2024, st.wYear);
    EXPECT_EQ(2, st.wMonth);
    EXPECT_EQ(29, st.wDay);
    EXPECT_EQ(23, st.wHour);
    EXPECT_EQ(59, st.wMinute);
    EXPECT_EQ(58, st.wSecond);
  }
  // Each integer column must arrive as VT_I4, whatever type the table declares: TIME_MS and DST
  // are SMALLINT, the others INTEGER. The colour 4294967295 does not fit a signed 32-bit value and
  // becomes 4294967295 - 4294967296 = -1.
  struct {
    const char* name;
    long value;
  } ints[] = {{"ID", 1}, {"TIME_MS", 999}, {"DST", 1}, {"EVENT", 2}, {"DEVICE", 64}, {"CAMERA", 64},
              {"COLORKEY01_32", -1} /* 0xFFFFFFFF: the low 32 bits */};
  for (auto& i : ints) {
    Field f(db, i.name);
    EXPECT_TRUE(f.ok) << i.name;
    EXPECT_EQ(VT_I4, f.v.vt) << i.name;
    EXPECT_EQ(i.value, f.Int()) << i.name;
  }
  // The file holds UTF-8 and the BSTR UTF-16, so this compares characters and not bytes: C3 A4 in
  // the file is the single unit 00E4 here.
  EXPECT_EQ(L"K\u00e4se 3,50 \u20ac \u65e5\u672c", Field(db, "CONTENT").Text());
  {
    Field note(db, "NOTE");
    EXPECT_TRUE(note.ok);
    // NULL is a value of its own: the read succeeds and gives VT_NULL. The missing column below
    // fails and leaves VT_EMPTY.
    EXPECT_EQ(VT_NULL, note.v.vt);
  }
  EXPECT_EQ(999, Field(db, "time_ms").Int()) << "field names are case-insensitive";
  {
    Field none(db, "NO_SUCH_FIELD");
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(VT_EMPTY, none.v.vt);
    // Null arguments are refused with a failure result, both for the target and for the name.
    EXPECT_FALSE(db.GetFieldValue("ID", nullptr));
    EXPECT_FALSE(db.GetFieldValue(nullptr, &none.v));
  }

  ASSERT_TRUE(db.SetAbsolutePosition(2));
  for (const char* name : {"TIME", "TIME_MS", "DST", "EVENT", "DEVICE", "CAMERA"}) {
    Field f(db, name);
    EXPECT_TRUE(f.ok) << name;
    EXPECT_EQ(VT_NULL, f.v.vt) << name;
  }
  {
    Field empty(db, "CONTENT");
    EXPECT_EQ(VT_BSTR, empty.v.vt) << "an empty text is not NULL";
    EXPECT_EQ(L"", empty.Text());
  }
  EXPECT_EQ(L"note", Field(db, "NOTE").Text());
  EXPECT_EQ(LONG_MIN, Field(db, "COLORKEY01_32").Int());

  ASSERT_TRUE(db.SetAbsolutePosition(3));
  {
    Field t(db, "TIME");
    ASSERT_EQ(VT_DATE, t.v.vt);
    DATE expect;
    // The fields of SYSTEMTIME run year, month, day of week, day, so the 0 between 12 and 31 is
    // the unused day of week.
    SYSTEMTIME st{1999, 12, 0, 31, 0, 0, 0, 0};
    SystemTimeToVariantTime(&st, &expect);
    // DATE is a double that counts days, with the time as the fraction; the comparison allows for
    // rounding in the last digits.
    EXPECT_DOUBLE_EQ(expect, t.v.date);
  }
  EXPECT_EQ(-1, Field(db, "EVENT").Int());
  EXPECT_EQ(2147483647, Field(db, "COLORKEY01_32").Int());
  std::wstring text = Field(db, "CONTENT").Text();
  EXPECT_EQ(5003u, text.size()) << "a text longer than the block buffers is read whole";
  EXPECT_EQ(L"END", text.substr(text.size() - 3));
  EXPECT_EQ(L"it's", Field(db, "NOTE").Text());
}

TEST(TalDBFields, LookupTablesOnOneReusedObject) {
  std::string path = tstest::FreshDir("taldb_lookup") + "pos20240305.mdb";
  {
    // Limited to the inner block, so the writer is gone before the component opens the file.
    tsgen::SqliteFile f;
    ASSERT_TRUE(f.Create(path)) << f.Error();
    ASSERT_TRUE(f.Exec("CREATE TABLE TABLE_EVENT (EVENT INTEGER, EVENT_TYPE TEXT)"));
    ASSERT_TRUE(f.Exec("INSERT INTO TABLE_EVENT VALUES (0, 'Transaction Start'), (1, 'Transaction Stop'), (2, NULL)"));
    ASSERT_TRUE(f.Exec("CREATE TABLE TABLE_DEVICE (DEVICE INTEGER, DEVICE_TYPE TEXT)"));
    ASSERT_TRUE(f.Exec("INSERT INTO TABLE_DEVICE VALUES (1, 'Till 1'), (2, 'Till 2')"));
  }
  CTalDB db;
  ASSERT_TRUE(db.SetAccessProvider(path.c_str(), "TABLE_EVENT", ""));
  ASSERT_TRUE(db.OpenEx(nullptr, 0, 1)) << db.GetLastError();
  ASSERT_EQ(3, db.GetRecordCount());
  db.MoveFirst();
  EXPECT_EQ(0, Field(db, "EVENT").Int());
  EXPECT_EQ(L"Transaction Start", Field(db, "EVENT_TYPE").Text());
  // No sort is set, so the records come in the order they were inserted and the last one is event
  // 2, whose type is NULL.
  db.MoveLast();
  EXPECT_EQ(VT_NULL, Field(db, "EVENT_TYPE").v.vt);
  db.Close();
  // The same object is pointed at another table of the file after a Close. Its column list must be
  // built anew, which the check on EVENT at the end proves.
  ASSERT_TRUE(db.SetAccessProvider(path.c_str(), "TABLE_DEVICE", ""));
  ASSERT_TRUE(db.OpenEx(nullptr, 0, 1)) << db.GetLastError();
  ASSERT_EQ(2, db.GetRecordCount());
  db.MoveLast();
  EXPECT_EQ(2, Field(db, "DEVICE").Int());
  EXPECT_EQ(L"Till 2", Field(db, "DEVICE_TYPE").Text());
  EXPECT_FALSE(Field(db, "EVENT").ok) << "no column of the previous table";
}

// ---- Sorting -----------------------------------------------------------------------------

TEST(TalDBSort, SortListOrdersTheRecords) {
  std::string path = RegisterFile("taldb_sort", 4);  // written as IDs 4, 3, 2, 1
  struct {
    const char* sort;
    std::vector<long> ids;
  } cases[] = {
      {"", {4, 3, 2, 1}},
      {"ID", {1, 2, 3, 4}},
      {"ID DESC", {4, 3, 2, 1}},
      {"TIME, ID", {1, 2, 3, 4}},
  };
  for (auto& c : cases) {
    CTalDB db;
    // A new object for each sort, so that no sort list carries over from the case before.
    ASSERT_TRUE(OpenTable(db, path, "DATA_REGISTER01", c.sort)) << c.sort << ": " << db.GetLastError();
    EXPECT_EQ(c.ids, Ids(db)) << c.sort;
  }
}

TEST(TalDBSort, SortThatIsNotAFieldListIsRefused) {
  std::string path = RegisterFile("taldb_sort_bad", 2);
  CTalDB db;
  // The sort list ends up in a statement, so text that is more than field names must stop the
  // open. The last open of this test shows that no DROP TABLE ran.
  EXPECT_FALSE(OpenTable(db, path, "DATA_REGISTER01", "ID; DROP TABLE DATA_REGISTER01"));
  EXPECT_STRNE("", db.GetLastError());
  EXPECT_FALSE(OpenTable(db, path, "DATA_REGISTER01", "NO_SUCH_FIELD"));
  EXPECT_STRNE("", db.GetLastError());
  // The object that refused two sort lists is used again: a failed open must not keep it from
  // opening with a valid one.
  ASSERT_TRUE(OpenTable(db, path, "DATA_REGISTER01", "ID")) << "the table is untouched";
  EXPECT_EQ(2, db.GetRecordCount());
}

// ---- Queries in Jet form -----------------------------------------------------------------

TEST(TalDBQuery, JetDateLiteralsRewrittenQuotedTextKept) {
  std::string path =
      RegisterFile("taldb_jet", 6, "INSERT INTO DATA_REGISTER01 (ID, TIME, CONTENT) VALUES (7, '2024-03-05 10:00:09', "
                                   "'#3/5/2024 10:00:02#')");
  CTalDB_V81 db;
  ASSERT_TRUE(db.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  // Records 1 to 6 lie at 10:00:01 to 10:00:06 and record 7 at 10:00:09. The first case asks for
  // 10:00:02 up to but not including 10:00:04, which gives 2 and 3. The second, after 10:00:05,
  // gives 6 and 7 and shows that 10:0:5 without leading zeros is accepted. The two on CONTENT find
  // or exclude record 7 only if the quoted date stays untouched. A date without a time means
  // midnight, so no record is late enough.
  struct {
    const char* sql;
    std::vector<long> ids;
  } cases[] = {
      {"SELECT ID FROM DATA_REGISTER01 WHERE TIME >= #2024-03-05 10:00:02# AND TIME < #3/5/2024 10:00:04 AM# "
       "ORDER BY ID",
       {2, 3}},
      {"SELECT ID FROM DATA_REGISTER01 WHERE TIME > #2024-3-5 10:0:5# ORDER BY ID", {6, 7}},
      {"SELECT ID FROM DATA_REGISTER01 WHERE CONTENT = '#3/5/2024 10:00:02#'", {7}},
      {"SELECT ID FROM DATA_REGISTER01 WHERE CONTENT <> '#3/5/2024 10:00:02#' AND TIME <= #2024-03-05 10:00:01#",
       {1}},
      {"SELECT ID FROM DATA_REGISTER01 WHERE TIME >= #2024-03-06#", {}},
  };
  for (auto& c : cases) {
    // The object is opened again for each statement without a Close in between; each open must
    // replace the previous result.
    ASSERT_TRUE(db.Open(nullptr, c.sql, 17, 1)) << c.sql << ": " << db.GetLastError();
    EXPECT_EQ(static_cast<long>(c.ids.size()), db.GetRecordCount()) << c.sql;
    EXPECT_EQ(c.ids, Ids(db)) << c.sql;
  }
  // A malformed literal reaches the driver as written and fails there.
  EXPECT_FALSE(db.Open(nullptr, "SELECT ID FROM DATA_REGISTER01 WHERE TIME > #2024-02-30#", 17, 1));
  EXPECT_STRNE("", db.GetLastError());
}

TEST(TalDBQuery, StatementWithoutResultRunsOnce) {
  std::string path = RegisterFile("taldb_noresult", 1);
  CTalDB_V81 db;
  ASSERT_TRUE(db.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  // An INSERT gives no result set, yet Open succeeds and leaves an empty record set. Had the
  // statement been run a second time, to count its rows for example, the SELECT below would find
  // two records with ID 50.
  ASSERT_TRUE(db.Open(nullptr, "INSERT INTO DATA_REGISTER01 (ID, CONTENT) VALUES (50, 'once')", 17, 1))
      << db.GetLastError();
  EXPECT_EQ(0, db.GetRecordCount());
  EXPECT_TRUE(db.IsBof() && db.IsEof());
  ASSERT_TRUE(db.Open(nullptr, "SELECT ID FROM DATA_REGISTER01 WHERE ID = 50", 17, 1));
  EXPECT_EQ(1, db.GetRecordCount());
}

// ---- Asynchronous queries ----------------------------------------------------------------

const int kBigRows = 100000;

// One 100,000-record day file for the tests below (written once per run).
const std::string& BigFile() {
  // A static local, so the file is written on first use and its path is shared by all callers.
  // Tests must therefore only read from it; a change would reach every test that runs later.
  static const std::string path = [] {
    std::string p = tstest::FreshDir("taldb_big") + "pos20240305.mdb";
    tsgen::SqliteFile f;
    EXPECT_TRUE(f.Create(p)) << f.Error();
    EXPECT_TRUE(f.Exec(kRegister));
    // One transaction around all batches; without it SQLite would commit to disk after each
    // INSERT.
    EXPECT_TRUE(f.Begin());
    std::string sql;
    for (int i = 1; i <= kBigRows; ++i) {
      char row[160];
      // The first row of a batch brings the INSERT text, the others a comma. CONTENT is a
      // permutation: 7919 has no factor in common with 100,000, so each number from 0 to 99,999
      // appears once. ID 1 gets ITEM 007919 and ID 100,000 gets ITEM 000000. The largest product,
      // 791,900,000, still fits an int. Sorting by CONTENT thus has a known first and last record
      // and differs from the ID order.
      snprintf(row, sizeof row, "%s(%d,'2024-03-05 %02d:%02d:%02d',0,0,5,1,1,'ITEM %06d',NULL,0)",
               sql.empty() ? "INSERT INTO DATA_REGISTER01 VALUES " : ",", i, i / 3600 % 24, i / 60 % 60, i % 60,
               (i * 7919) % kBigRows);
      sql += row;
      // Sends 500 rows per statement. Nothing is flushed after the loop, so kBigRows must remain a
      // multiple of 500 or the last rows would be lost.
      if (i % 500 == 0) {
        EXPECT_TRUE(f.Exec(sql)) << f.Error();
        sql.clear();
      }
    }
    EXPECT_TRUE(f.Commit());
    return p;
  }();
  return path;
}

// Quadratic in the table size: runs far longer than any test unless cancelled.
const char kEndlessQuery[] =
    "SELECT a.ID FROM DATA_REGISTER01 a WHERE (SELECT COUNT(*) FROM DATA_REGISTER01 b WHERE b.CONTENT < a.CONTENT) < 0";

// Thread entry for Bounded. The argument points at the function object in the caller's frame and
// is not freed here.
DWORD WINAPI RunFunction(void* p) {
  (*static_cast<std::function<void()>*>(p))();
  return 0;
}

// Runs fn on a thread; a call that does not return within the bound fails the test and ends
// the program, which would otherwise hang.
void Bounded(const char* what, std::function<void()> fn, DWORD ms = 60000) {
  // The thread gets the address of the local fn. That holds because Bounded leaves only after the
  // thread has ended, or ends the whole process.
  HANDLE h = CreateThread(nullptr, 0, RunFunction, &fn, 0, nullptr);
  ASSERT_TRUE(h);
  if (WaitForSingleObject(h, ms) != WAIT_OBJECT_0) {
    ADD_FAILURE() << what << " did not return";
    // ExitProcess does not go through the normal exit of the C runtime, so the failure text is
    // flushed first. The exit code 3 makes the run count as failed.
    fflush(stdout);
    ExitProcess(3);
  }
  CloseHandle(h);
}

// Polls from the helper thread while the test thread waits in Bounded, so the test itself uses db
// from one thread at a time. It returns when the query has ended in any way, success, error or
// cancel; the caller checks which.
void WaitDone(CTalDB_V82& db) {
  Bounded("the query", [&] {
    while (db.IsExecuting()) Sleep(5);
  });
}

// Watches the points of cancellable queries through taldb's hooks, and may hold the query at
// one of them until a cancel is requested. Arm() installs the hooks; declared before the
// record sets, it outlives their workers and resets the hooks when it ends.
class QueryWatch {
 public:
  // kNowhere only watches and holds nothing, kStatement holds as the statement starts, kFetch
  // holds between blocks of rows.
  enum Point { kNowhere, kStatement, kFetch };
  // Both events are manual-reset and start unset, so a signal given before the test begins to wait
  // is not lost.
  QueryWatch() : m_started(CreateEventA(nullptr, TRUE, FALSE, nullptr)), m_waiting(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  ~QueryWatch() {
    // The order matters: the hooks go first so that no new call arrives, then the gate is opened
    // to free a query still held, and only then are s_this and the events given up, which the
    // hooks use.
    taldb::ResetQueryHooks();
    m_gate.Open();
    s_this = nullptr;
    CloseHandle(m_started);
    CloseHandle(m_waiting);
  }
  QueryWatch(const QueryWatch&) = delete;
  QueryWatch& operator=(const QueryWatch&) = delete;

  // hold: where the query waits for the cancel; at kFetch, before its third block of rows
  // (two are read by then).
  void Arm(Point hold = kNowhere) {
    // Set before the hooks are installed, because each of them reaches the watch through this
    // pointer.
    s_this = this;
    m_hold = hold;
    taldb::QueryHooks& h = taldb::GetQueryHooks();
    // Signals the start before holding, so WaitStarted returns even when the query is then held at
    // the statement.
    h.statementStarted = [](const char*) {
      SetEvent(s_this->m_started);
      if (s_this->m_hold == kStatement) s_this->m_gate.Hold();
    };
    h.fetchBlock = [] {
      // The first two blocks pass and the third call holds, so the cancel meets a fetch that
      // already has rows. Only kFetch advances the counter, and as nothing resets it a watch holds
      // once. The increment is interlocked because the hook is called from query threads.
      if (s_this->m_hold == kFetch && InterlockedIncrement(&s_this->m_nBlocks) == 3) s_this->m_gate.Hold();
    };
    h.waitingForConnection = [] { SetEvent(s_this->m_waiting); };
    // Frees the held query as soon as a cancel is requested. Without it the worker would stay at
    // the gate and the Cancel call waiting for its end would run into the time limit.
    h.cancelRequested = [] { s_this->m_gate.Open(); };
  }
  // A statement has started since Arm() or the last call.
  bool WaitStarted() {
    const bool ok = WaitForSingleObject(m_started, 30000) == WAIT_OBJECT_0;
    // Makes the next call wait for a new start instead of reporting this one again.
    ResetEvent(m_started);
    return ok;
  }
  // A query waits for the connection another statement holds.
  bool WaitWaiting() { return WaitForSingleObject(m_waiting, 30000) == WAIT_OBJECT_0; }
  // The query has arrived at the point it is held at.
  bool WaitHeld() { return m_gate.WaitReached(); }

 private:
  HANDLE m_started, m_waiting;
  // Closed until a cancel or the destructor opens it.
  tstest::Gate m_gate;
  Point m_hold = kNowhere;
  volatile LONG m_nBlocks = 0;
  // The hooks are lambdas without captures and find their watch here, so only one watch can be
  // armed at a time.
  static inline QueryWatch* s_this = nullptr;
};

TEST(TalDBAsync, OpenAsyncReturnsAtOnceAndFinishes) {
  CTalDB_V82 db;
  ASSERT_TRUE(db.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  db.OpenAsync(nullptr, "SELECT * FROM DATA_REGISTER01 ORDER BY CONTENT", 0, 1);
  EXPECT_TRUE(db.IsExecuting());
  // While it runs the object is not open and reads nothing.
  EXPECT_EQ(0, db.GetRecordCount());
  EXPECT_TRUE(db.IsBof() && db.IsEof());
  EXPECT_FALSE(Field(db, "ID").ok);
  // A position that would be valid after the query must be refused while it runs, and the refusal
  // leaves an error text. The check after WaitDone shows that the successful end replaces that
  // text.
  EXPECT_FALSE(db.SetAbsolutePosition(1));
  EXPECT_STRNE("", db.GetLastError());
  WaitDone(db);
  EXPECT_STREQ("", db.GetLastError());
  ASSERT_EQ(kBigRows, db.GetRecordCount());
  db.MoveFirst();
  // Known from the way BigFile numbers CONTENT: each value from 0 to 99,999 is there once, so the
  // sort must put these two at the ends.
  EXPECT_EQ(L"ITEM 000000", Field(db, "CONTENT").Text());
  db.MoveLast();
  EXPECT_EQ(L"ITEM 099999", Field(db, "CONTENT").Text());
}

TEST(TalDBAsync, CancelStopsARunningQuery) {
  // Declared before the record set, so that it is destroyed after it and the hooks stay valid for
  // as long as a worker can call them.
  QueryWatch watch;
  CTalDB_V82 db;
  ASSERT_TRUE(db.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  watch.Arm();
  db.OpenAsync(nullptr, kEndlessQuery, 0, 1);
  ASSERT_TRUE(watch.WaitStarted());  // the cancel meets the running statement
  ASSERT_TRUE(db.IsExecuting());
  Bounded("Cancel", [&] { db.Cancel(); });
  // Checked without a wait: when Cancel returns, the query has ended and the object is at rest.
  EXPECT_FALSE(db.IsExecuting());
  // Accepts 0 or a negative count; what matters is that no rows are left over.
  EXPECT_LT(db.GetRecordCount(), 1);
  EXPECT_STRNE("", db.GetLastError());
  db.Cancel();  // nothing running: no effect

  // The object runs the next query normally.
  db.OpenAsync(nullptr, "SELECT ID FROM DATA_REGISTER01 WHERE ID <= 10", 0, 1);
  WaitDone(db);
  EXPECT_EQ(10, db.GetRecordCount()) << db.GetLastError();
}

TEST(TalDBAsync, CloseOrDestroyWhileRunning) {
  CTalDB_V82 db;
  ASSERT_TRUE(db.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  // No watch here, so Close may meet the query before, at or after the start of its statement. It
  // has to end the query in each case.
  db.OpenAsync(nullptr, kEndlessQuery, 0, 1);
  Bounded("Close", [&] { db.Close(); });
  EXPECT_FALSE(db.IsExecuting());
  // The cancelled query must not spoil the object: a plain open of the whole table follows on the
  // same provider setting.
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1)) << db.GetLastError();
  EXPECT_EQ(kBigRows, db.GetRecordCount());

  // On the heap, so that the destructor can run inside Bounded. It too must cancel the running
  // query instead of waiting for it.
  CTalDB_V82* p = new CTalDB_V82;
  ASSERT_TRUE(p->SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  p->OpenAsync(nullptr, kEndlessQuery, 0, 1);
  Bounded("delete", [&] { delete p; });
}

TEST(TalDBAsync, HasRecordsLeavesARunningQueryRunning) {
  CTalDB_V82 db;
  ASSERT_TRUE(db.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  db.OpenAsync(nullptr, kEndlessQuery, 0, 1);
  // Neither of the usual answers, so an assignment that never happened would be noticed.
  int has = -1;
  Bounded("HasRecords", [&] { has = db.HasRecords(); });
  EXPECT_EQ(1, has);
  EXPECT_TRUE(db.IsExecuting()) << "not cancelled";
  // The answer is 1 although no record can be read yet; the error text is what tells the caller
  // why.
  EXPECT_STREQ("a query is running", db.GetLastError());
  Bounded("Cancel", [&] { db.Cancel(); });
  EXPECT_STREQ("cancelled", db.GetLastError());
}

TEST(TalDBAsync, CancelAtAnyPointGivesAllRowsOrNone) {
  // The cancel lands before the statement runs, between blocks of the fetch, or after the end.
  struct Case {
    const char* where;
    QueryWatch::Point hold;
    bool bDone;  // the query ends before the cancel
  } cases[] = {
      {"at the statement", QueryWatch::kStatement, false},
      {"in the fetch", QueryWatch::kFetch, false},
      {"after the end", QueryWatch::kNowhere, true},
  };
  for (const Case& c : cases) {
    // A new watch for each case: the block counter and the opened gate of one cannot be used
    // again. It is destroyed after db, which is declared below it.
    QueryWatch watch;
    CTalDB_V82 db;
    ASSERT_TRUE(db.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
    watch.Arm(c.hold);
    // Selects two of every three IDs. The 99,999 first IDs give 33,333 groups with two hits each,
    // and ID 100,000 leaves remainder 1 and drops out. That makes 66,666, the same as kBigRows / 3
    // * 2.
    db.OpenAsync(nullptr, "SELECT * FROM DATA_REGISTER01 WHERE ID % 3 <> 1", 0, 1);
    if (c.bDone) {
      WaitDone(db);
    } else {
      ASSERT_TRUE(watch.WaitHeld()) << c.where;
    }
    Bounded("Cancel", [&] { db.Cancel(); });
    EXPECT_FALSE(db.IsExecuting()) << c.where;
    const long n = db.GetRecordCount();
    // In the fetch case two blocks of rows were already read; they must be thrown away, so that a
    // cancelled query never looks like a short but complete result.
    EXPECT_EQ(c.bDone ? kBigRows / 3 * 2 : 0, n) << c.where;
    // The two ends agree with the count: both true without records, not both true with records.
    EXPECT_EQ(n == 0, db.IsBof() && db.IsEof()) << c.where;
    EXPECT_STREQ(c.bDone ? "" : "cancelled", db.GetLastError()) << c.where;
  }
}

TEST(TalDBAsync, FailingQueryEndsWithAnError) {
  CTalDB_V82 db;
  ASSERT_TRUE(db.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  db.OpenAsync(nullptr, "SELECT * FROM NO_SUCH_TABLE", 0, 1);
  WaitDone(db);
  EXPECT_LT(db.GetRecordCount(), 1);
  // The text must come from the failing statement itself, which is shown by the table name in it.
  EXPECT_NE(nullptr, strstr(db.GetLastError(), "NO_SUCH_TABLE")) << db.GetLastError();
  db.OpenAsync(nullptr, "", 0, 1);
  EXPECT_FALSE(db.IsExecuting());
  EXPECT_STRNE("", db.GetLastError());
}

// ---- Shared connections ------------------------------------------------------------------

TEST(TalDBShared, ObjectsOfOneOwnerUseItsConnection) {
  std::string path = RegisterFile("taldb_shared", 3);
  CTalDB_V81 owner;
  ASSERT_TRUE(owner.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  // Gives the owner an open connection that the objects below can borrow.
  ASSERT_TRUE(owner.Open(nullptr, "SELECT * FROM DATA_REGISTER01", 17, 1)) << owner.GetLastError();
  // A temporary table exists only on the connection that made it.
  ASSERT_TRUE(owner.Execute("CREATE TEMP TABLE ONLY_HERE AS SELECT 7 AS V")) << owner.GetLastError();

  CTalDB_V81 borrower;  // no file of its own
  // The borrower has no provider set. It can open only because the owner's connection is passed
  // in, and only that connection knows ONLY_HERE.
  ASSERT_TRUE(borrower.Open(&owner, "SELECT V FROM ONLY_HERE", 17, 1)) << borrower.GetLastError();
  EXPECT_EQ(7, Field(borrower, "V").Int());

  CTalDB_V82 async;
  ASSERT_TRUE(async.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  // This object has a file of its own, but the owner passed in takes precedence: on a separate
  // connection the temporary table would be missing.
  async.OpenAsync(&owner, "SELECT V FROM ONLY_HERE", 0, 1);
  WaitDone(async);
  EXPECT_EQ(1, async.GetRecordCount()) << async.GetLastError();

  CTalDB_V81 stranger;  // a connection of its own
  ASSERT_TRUE(stranger.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  // Same file, but no owner given, so a new connection is made and the temporary table is unknown
  // there.
  EXPECT_FALSE(stranger.Open(nullptr, "SELECT V FROM ONLY_HERE", 17, 1));
  EXPECT_NE(nullptr, strstr(stranger.GetLastError(), "ONLY_HERE")) << stranger.GetLastError();

  // Reopening a borrower (a result chunk shown again) keeps to the owner's connection, and
  // the connection outlives the owner's own result.
  borrower.Close();
  ASSERT_TRUE(borrower.Open(&owner, "SELECT V FROM ONLY_HERE", 17, 1)) << borrower.GetLastError();
  owner.Close();
  // Runs after the owner closed its result, and still on the connection with the temporary table.
  ASSERT_TRUE(borrower.Execute("INSERT INTO ONLY_HERE VALUES (8)")) << borrower.GetLastError();
  // Passes itself as the owner, so the connection must survive the replacement of the borrower's
  // own result. The rows are now 7 and 8.
  ASSERT_TRUE(borrower.Open(&borrower, "SELECT V FROM ONLY_HERE ORDER BY V", 17, 1)) << borrower.GetLastError();
  EXPECT_EQ(2, borrower.GetRecordCount());
}

TEST(TalDBShared, QueriesOfOneOwnerRunOneAtATime) {
  CTalDB_V81 owner;
  ASSERT_TRUE(owner.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  ASSERT_TRUE(owner.Open(nullptr, "SELECT ID FROM DATA_REGISTER01 WHERE ID = 1", 17, 1)) << owner.GetLastError();
  const int kQueries = 4;
  CTalDB_V82 q[kQueries];
  for (int i = 0; i < kQueries; ++i) {
    ASSERT_TRUE(q[i].SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
    char sql[128];
    // The doubled percent sign puts a single one into the SQL. The divisors 1 to 4 give 100,000,
    // 50,000, 33,333 and 25,000 records, so results mixed up between queries would show in the
    // counts.
    snprintf(sql, sizeof sql, "SELECT * FROM DATA_REGISTER01 WHERE ID %% %d = 0 ORDER BY CONTENT", i + 1);
    q[i].OpenAsync(&owner, sql, 0, 1);
  }
  for (int i = 0; i < kQueries; ++i) {
    WaitDone(q[i]);
    EXPECT_EQ(kBigRows / (i + 1), q[i].GetRecordCount()) << i << ": " << q[i].GetLastError();
  }
}

TEST(TalDBShared, CancelOnASharedConnectionLeavesItUsable) {
  CTalDB_V81 owner;
  ASSERT_TRUE(owner.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  ASSERT_TRUE(owner.Open(nullptr, "SELECT ID FROM DATA_REGISTER01 WHERE ID <= 3", 17, 1)) << owner.GetLastError();
  QueryWatch watch;
  CTalDB_V82 endless, queued;
  // Armed after the owner's own query, so the start waited for below can only be that of the
  // endless statement.
  watch.Arm();
  endless.OpenAsync(&owner, kEndlessQuery, 0, 1);
  // The endless query has to hold the connection before the second one is started; in the other
  // order the second would simply run.
  ASSERT_TRUE(watch.WaitStarted());
  queued.OpenAsync(&owner, "SELECT ID FROM DATA_REGISTER01 WHERE ID <= 20", 0, 1);
  ASSERT_TRUE(watch.WaitWaiting());  // behind the endless statement
  ASSERT_TRUE(endless.IsExecuting());
  Bounded("Cancel", [&] { endless.Cancel(); });
  // The queued query gets the connection once the endless one is cancelled, and must then run to
  // its end with all 20 records.
  WaitDone(queued);
  EXPECT_EQ(20, queued.GetRecordCount()) << "the cancel reached only the running statement: "
                                         << queued.GetLastError();
  // The owner's result was read before and is not touched by what happens on its connection.
  EXPECT_EQ(3, owner.GetRecordCount());
  CTalDB_V81 after;
  ASSERT_TRUE(after.Open(&owner, "SELECT COUNT(*) AS N FROM DATA_REGISTER01", 17, 1)) << after.GetLastError();
  EXPECT_EQ(kBigRows, Field(after, "N").Int());
}

TEST(TalDBShared, CancelOfAQueryWaitingForTheConnection) {
  CTalDB_V81 owner;
  ASSERT_TRUE(owner.SetAccessProvider(BigFile().c_str(), "DATA_REGISTER01", ""));
  ASSERT_TRUE(owner.Open(nullptr, "SELECT ID FROM DATA_REGISTER01 WHERE ID = 1", 17, 1)) << owner.GetLastError();
  QueryWatch watch;
  CTalDB_V82 endless, queued;
  watch.Arm();
  endless.OpenAsync(&owner, kEndlessQuery, 0, 1);
  ASSERT_TRUE(watch.WaitStarted());
  queued.OpenAsync(&owner, "SELECT ID FROM DATA_REGISTER01", 0, 1);
  ASSERT_TRUE(watch.WaitWaiting());
  ASSERT_TRUE(endless.IsExecuting());
  ASSERT_TRUE(queued.IsExecuting());
  // The endless query still holds the connection, so this returns only if the waiting query can be
  // ended without first getting it. The limit of 20 seconds is shorter than usual.
  Bounded("Cancel of the waiting query", [&] { queued.Cancel(); }, 20000);
  EXPECT_STREQ("cancelled", queued.GetLastError());
  EXPECT_TRUE(endless.IsExecuting()) << "the running statement is not disturbed";
  // Ends the remaining statement within a time limit, before the destructors run.
  Bounded("Cancel", [&] { endless.Cancel(); });
}

// ---- Failures ----------------------------------------------------------------------------

TEST(TalDBErrors, BadFilesTablesAndStatementsFailWithAText) {
  std::string dir = tstest::FreshDir("taldb_errors");
  std::string good = RegisterFile("taldb_errors_good", 2);
  ASSERT_TRUE(tstest::WriteTextFile(dir + "text.mdb", "this is not a database file, just some text\n"));
  struct Case {
    const char* what;
    std::string path;
    const char* table;
    const char* sql;  // null: OpenEx of the table
    const char* expect;
  } cases[] = {
      {"missing file", dir + "pos19990101.mdb", "DATA_REGISTER01", nullptr, "not found"},
      {"folder instead of a file", dir, "DATA_REGISTER01", nullptr, "not found"},
      {"not a database", dir + "text.mdb", "DATA_REGISTER01", nullptr, ""},
      {"missing table", good, "DATA_REGISTER02", nullptr, "DATA_REGISTER02"},
      {"bad SQL", good, "DATA_REGISTER01", "SELEC ID FRM DATA_REGISTER01", ""},
      {"unknown column", good, "DATA_REGISTER01", "SELECT NO_SUCH_FIELD FROM DATA_REGISTER01", "NO_SUCH_FIELD"},
      {"empty SQL", good, "DATA_REGISTER01", "", ""},
      {"missing file, query", dir + "pos19990101.mdb", "DATA_REGISTER01", "SELECT 1", "not found"},
  };
  for (const Case& c : cases) {
    CTalDB_V81 db;
    // Accepted for each case, even for a path without a file: the path and table are looked up
    // only by the open that follows.
    ASSERT_TRUE(db.SetAccessProvider(c.path.c_str(), c.table, "")) << c.what;
    // A case without SQL opens the table itself, the others run their statement, so both ways of
    // opening are covered by the same checks.
    int ok = c.sql ? db.Open(nullptr, c.sql, 17, 1) : db.OpenEx(nullptr, 1, 1);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_STRNE("", db.GetLastError()) << c.what;
    EXPECT_NE(nullptr, strstr(db.GetLastError(), c.expect)) << c.what << ": " << db.GetLastError();
    EXPECT_FALSE(db.IsOpen()) << c.what;
    EXPECT_LT(db.GetRecordCount(), 1) << c.what;
    EXPECT_TRUE(db.IsBof() && db.IsEof()) << c.what;
    EXPECT_FALSE(Field(db, "ID").ok) << c.what;
  }
  // SQLite by default creates a missing file when it is opened, so this makes sure that the failed
  // opens above left nothing behind.
  EXPECT_FALSE(tstest::FileExists(dir + "pos19990101.mdb")) << "a wrong path must not create a database";
}

TEST(TalDBErrors, ProviderArgumentsChecked) {
  CTalDB db;
  EXPECT_FALSE(db.SetAccessProvider("", "DATA_REGISTER01", ""));
  EXPECT_FALSE(db.SetAccessProvider(nullptr, "DATA_REGISTER01", ""));
  EXPECT_STRNE("", db.GetLastError());
  // The table name becomes part of a statement, so names with more than plain name characters, or
  // with brackets, are refused here already.
  EXPECT_FALSE(db.SetAccessProvider("C:\\x.mdb", "DATA_REGISTER01; DROP TABLE X", ""));
  EXPECT_FALSE(db.SetAccessProvider("C:\\x.mdb", "[DATA]", ""));
  // All settings so far were refused, so there is nothing to open and the object must say so.
  EXPECT_FALSE(db.OpenEx(nullptr, 1, 1));
  EXPECT_STRNE("", db.GetLastError());
  EXPECT_FALSE(db.Execute(nullptr));
  EXPECT_FALSE(db.Execute(""));
  // A path that would add attributes to the connection string is refused.
  std::string dir = tstest::FreshDir("taldb_badpath");
  std::string odd = dir + "a;Driver={x}.mdb";
  // The file really exists, so the open cannot fail just because it is not found.
  ASSERT_TRUE(tstest::WriteTextFile(odd, "x"));
  // The path is taken here and refused by OpenEx, where the connection string is built. The
  // semicolon separates attributes there, so the rest of this name would be read as a second
  // Driver entry.
  ASSERT_TRUE(db.SetAccessProvider(odd.c_str(), "DATA_REGISTER01", ""));
  EXPECT_FALSE(db.OpenEx(nullptr, 1, 1));
  EXPECT_NE(nullptr, strstr(db.GetLastError(), "connection string")) << db.GetLastError();
}

// ---- Keyword colours ---------------------------------------------------------------------

TEST(TalDBKeywords, NoKeywordTableGivesAnEmptyTable) {
  CTalDB db;
  ASSERT_TRUE(OpenTable(db, RegisterFile("taldb_nokeywords", 2)));
  EXPECT_EQ(0, db.GetKeywordColourTable().nCount);
}

TEST(TalDBKeywords, ReadFromTheFileAndCappedAt32) {
  std::string sql = "CREATE TABLE TABLE_KEYWORD (KEYNO INTEGER, KEYORDER INTEGER, KEYWORD TEXT, COLOR INTEGER, DEVICE "
                    "INTEGER); INSERT INTO TABLE_KEYWORD VALUES ";
  // 40 definitions written in reverse key order, plus two the store passes over.
  for (int k = 40; k >= 1; --k) {
    char row[160];
    std::string word = k == 3 ? std::string(80, 'W') : k == 5 ? "K\xC3\xA4se" : "WORD" + std::to_string(k);
    // Each value follows from the key, so the loop below can work it out again: key 40 has order
    // 60, colour 0x285078 and device 0. No colour part passes 255, as the largest is 3 * 40 = 120.
    snprintf(row, sizeof row, "(%d, %d, '%s', %d, %d),", k, 100 - k, word.c_str(), 0x010203 * k, k % 4);
    sql += row;
  }
  // Key 0 and a NULL keyword do not count as definitions. If they did, they would stand first and
  // next to key 7, and shift the entries checked below.
  sql += "(0, 1, 'KEY ZERO', 255, 1), (7, 0, NULL, 255, 1)";
  std::string path = RegisterFile("taldb_keywords", 2, sql);

  CTalDB db;
  ASSERT_TRUE(OpenTable(db, path)) << db.GetLastError();
  const KeywordColourTable& t = db.GetKeywordColourTable();
  ASSERT_EQ(32, t.nCount);
  // The 32 lowest keys are kept, in key order. That is neither the order in the file nor that of
  // KEYORDER, which here runs the other way, from 99 for key 1 down to 68 for key 32.
  for (int i = 0; i < 32; ++i) {
    const KeywordColour& e = t.aEntries[i];
    EXPECT_EQ(i + 1, e.nKey);
    EXPECT_EQ(100 - (i + 1), e.nOrder);
    EXPECT_EQ(static_cast<COLORREF>(0x010203 * (i + 1)), e.crColour);
    EXPECT_EQ((i + 1) % 4, e.nDevice);
  }
  EXPECT_STREQ("WORD1", t.aEntries[0].szKeyword);
  EXPECT_STREQ("WORD32", t.aEntries[31].szKeyword);
  // Key 3 was written with 80 letters.
  EXPECT_EQ(std::string(63, 'W'), t.aEntries[2].szKeyword) << "keywords are cut at 63 characters";
  EXPECT_STREQ("K\xE4se", t.aEntries[4].szKeyword) << "keywords come in the ANSI code page";

  // Rows read before a close keep pointing at the table: it stays as it was.
  KeywordColourTable copy;
  // A copy of all bytes, unused entries included, so the comparisons below notice any change to
  // the table.
  memcpy(&copy, &t, sizeof copy);
  db.Close();
  // The address matters as well as the content, because pointers to entries handed out earlier
  // must stay valid.
  EXPECT_EQ(&t, &db.GetKeywordColourTable());
  EXPECT_EQ(0, memcmp(&copy, &t, sizeof copy));
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1));
  EXPECT_EQ(0, memcmp(&copy, &db.GetKeywordColourTable(), sizeof copy));

  // An object on the owner's connection has the same definitions.
  CTalDB_V81 chunk;
  ASSERT_TRUE(chunk.Open(&db, "SELECT * FROM DATA_REGISTER01", 17, 1)) << chunk.GetLastError();
  EXPECT_EQ(0, memcmp(&copy, &chunk.GetKeywordColourTable(), sizeof copy));

  // Opening a database without definitions empties the table.
  ASSERT_TRUE(OpenTable(db, RegisterFile("taldb_keywords_none", 1)));
  EXPECT_EQ(0, db.GetKeywordColourTable().nCount);
}

// Connections after the first take the keywords it read while the file is unchanged; a file
// whose keyword table was written since, or that gained one, is read anew.
TEST(TalDBKeywords, LaterConnectionsSeeTheFileAsItIsNow) {
  const std::string create =
      "CREATE TABLE TABLE_KEYWORD (KEYNO INTEGER, KEYORDER INTEGER, KEYWORD TEXT, COLOR INTEGER, DEVICE INTEGER)";
  struct Case {
    const char* what;
    bool bTableFirst;    // the file has a keyword table before the change
    std::vector<const char*> change;  // statements run on the file in between
    const char* first;   // first keyword before and after the change ("" : none)
    const char* after;
  } cases[] = {
      {"keywords rewritten", true,
       {"UPDATE TABLE_KEYWORD SET KEYWORD = 'CHANGED' || substr(hex(randomblob(2000)), 1, 20)",
        "INSERT INTO TABLE_KEYWORD SELECT 2, 0, hex(randomblob(3000)), 0, 0"},
       "VOID", "CHANGED"},
      {"keyword table added", false,
       {"CREATE TABLE TABLE_KEYWORD (KEYNO INTEGER, KEYORDER INTEGER, KEYWORD TEXT, COLOR INTEGER, DEVICE INTEGER)",
        "INSERT INTO TABLE_KEYWORD VALUES (1, 0, 'ADDED', 255, 0)", "CREATE TABLE PAD (X TEXT)",
        "INSERT INTO PAD SELECT hex(randomblob(3000))"},
       "", "ADDED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = RegisterFile("taldb_keywords_later", 3, c.bTableFirst ? create : std::string());
    if (c.bTableFirst) {
      tsgen::SqliteFile f;
      // With false as second argument the file written by RegisterFile is kept and the keyword is
      // added to it.
      ASSERT_TRUE(f.Create(path, false) && f.Exec("INSERT INTO TABLE_KEYWORD VALUES (1, 0, 'VOID', 255, 0)")) << f.Error();
    }
    auto firstKeyword = [&path]() -> std::string {
      // Otherwise an open could reuse a connection kept from before, and the test would not show
      // what a new one reads.
      CTalDB::CloseIdleConnections();  // a new connection for each open
      CTalDB db;
      EXPECT_TRUE(OpenTable(db, path)) << db.GetLastError();
      const KeywordColourTable& t = db.GetKeywordColourTable();
      // Cut to 7 characters, the length of "CHANGED", because random digits follow that word in
      // the rewritten keyword. "VOID" and "ADDED" are shorter and come through whole.
      return t.nCount > 0 ? std::string(t.aEntries[0].szKeyword, 0, 7) : std::string();
    };
    EXPECT_EQ(c.first, firstKeyword());
    EXPECT_EQ(c.first, firstKeyword()) << "the unchanged file";
    {
      // In a block of its own, so that the writer is gone before the file is opened again.
      tsgen::SqliteFile f;
      ASSERT_TRUE(f.Create(path, false)) << f.Error();
      for (const char* sql : c.change) ASSERT_TRUE(f.Exec(sql)) << f.Error();
    }
    EXPECT_EQ(c.after, firstKeyword());
    EXPECT_EQ(c.after, firstKeyword()) << "the changed file, unchanged since";
  }
}

// ---- Host scenario -----------------------------------------------------------------------

TEST(TalDBHost, RecordsAddedByTheHostAreSeenInItsStoreAndByLaterOpens) {
  std::string path = RegisterFile("taldb_host", 3);
  CTalDB host;  // today's table, kept open by the host
  ASSERT_TRUE(OpenTable(host, path)) << host.GetLastError();
  CTalDB idleReader;
  ASSERT_TRUE(OpenTable(idleReader, path)) << idleReader.GetLastError();
  ASSERT_EQ(3, host.GetRecordCount());
  // Not at either end, so the check after the inserts would notice a reset to the first record or
  // a jump to a new one.
  host.SetAbsolutePosition(2);
  // Holds two look-alikes: the date for TIME must be rewritten, while the one inside the quoted
  // text must be stored as it stands. The ä is given as a single ANSI byte and is expected back as
  // the proper character.
  ASSERT_TRUE(host.Execute("INSERT INTO DATA_REGISTER01 (ID, TIME, TIME_MS, DST, EVENT, DEVICE, CAMERA, CONTENT) "
                           "VALUES (4, #2024-03-05 11:00:00#, 250, 0, 0, 1, 1, 'Sale #1/2/2024# K\xE4se')"))
      << host.GetLastError();
  ASSERT_TRUE(host.Execute("INSERT INTO DATA_REGISTER01 (ID, TIME, TIME_MS, CONTENT) VALUES "
                           "(5, #3/5/2024 11:00:01 AM#, 0, 'second')"))
      << host.GetLastError();
  EXPECT_STREQ("", host.GetLastError());
  // A failing statement in between must report its error and leave the open store as it is; the
  // counts below include only the two successful inserts.
  EXPECT_FALSE(host.Execute("INSERT INTO NO_SUCH_TABLE VALUES (1)"));
  EXPECT_NE(nullptr, strstr(host.GetLastError(), "NO_SUCH_TABLE")) << host.GetLastError();
  // The host's own open store shows what it added (the library reads today's records
  // from it) and keeps its position.
  EXPECT_EQ(5, host.GetRecordCount());
  EXPECT_EQ(2, host.GetAbsolutePosition());
  host.MoveLast();
  EXPECT_EQ(5, Id(host));

  CTalDB reader;  // opened afterwards
  ASSERT_TRUE(OpenTable(reader, path)) << reader.GetLastError();
  ASSERT_EQ(5, reader.GetRecordCount());
  reader.SetAbsolutePosition(4);
  EXPECT_EQ(4, Id(reader));
  EXPECT_EQ(L"Sale #1/2/2024# K\u00e4se", Field(reader, "CONTENT").Text());
  EXPECT_EQ(250, Field(reader, "TIME_MS").Int());
  {
    Field t(reader, "TIME");
    ASSERT_EQ(VT_DATE, t.v.vt);
    SYSTEMTIME st{};
    VariantTimeToSystemTime(t.v.date, &st);
    EXPECT_EQ(11, st.wHour);
    EXPECT_EQ(0, st.wMinute);
  }
  reader.MoveLast();
  EXPECT_EQ(5, Id(reader));

  // A store opened before is a snapshot until it is opened again.
  ASSERT_TRUE(idleReader.IsOpen());
  EXPECT_EQ(3, idleReader.GetRecordCount());
  ASSERT_TRUE(idleReader.OpenEx(nullptr, 1, 1));
  EXPECT_EQ(5, idleReader.GetRecordCount());

  // Execute on an object that is not open uses a connection of its own for the statement.
  CTalDB idle;
  // Sets the provider but does not open the table.
  ASSERT_TRUE(idle.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  ASSERT_TRUE(idle.Execute("DELETE FROM DATA_REGISTER01 WHERE ID = 1")) << idle.GetLastError();
  // The reader is still open and is opened again to see the deletion: 3 records, plus 2 inserted,
  // less 1.
  ASSERT_TRUE(OpenTable(reader, path));
  EXPECT_EQ(4, reader.GetRecordCount());
}

}  // namespace

// ---- Connection setting ------------------------------------------------------------------
// "TalDBPlus.ini" is read beside the component. Each case copies this program and the
// component into a folder with its own INI file and runs the child test below there.

namespace {

TEST(TalDBSettingChild, OpensAsExpected) {
  char db[MAX_PATH] = {}, expect[256] = {};
  // Both variables are set only by the parent test below. In a normal run of all tests they are
  // absent, the calls return 0 and this test is skipped.
  if (!GetEnvironmentVariableA("TALDB_CHILD_DB", db, MAX_PATH) ||
      !GetEnvironmentVariableA("TALDB_CHILD_EXPECT", expect, sizeof expect))
    GTEST_SKIP() << "run by TalDBSetting.ConnectionStringComesFromTheIniBesideTheComponent";
  CTalDB t;
  ASSERT_TRUE(t.SetAccessProvider(db, "DATA_REGISTER01", ""));
  int ok = t.OpenEx(nullptr, 1, 1);
  if (strcmp(expect, "open") == 0) {
    EXPECT_TRUE(ok) << t.GetLastError();
    // The parent writes a file with 2 records.
    EXPECT_EQ(2, t.GetRecordCount());
  } else {
    ASSERT_EQ(0, strncmp(expect, "fail:", 5)) << expect;
    EXPECT_FALSE(ok);
    EXPECT_STRNE("", t.GetLastError());
    // Skips the 5 characters of "fail:"; what follows must appear in the error text. "river"
    // matches the word with a capital or a small first letter. With nothing after the colon, any
    // error text will do.
    EXPECT_NE(nullptr, strstr(t.GetLastError(), expect + 5)) << t.GetLastError();
  }
}

// Expects dir to end with a separator. An existing copy is overwritten.
bool CopyBeside(const std::string& dir, const char* name) {
  return CopyFileA((tstest::ExeDir() + name).c_str(), (dir + name).c_str(), FALSE) != 0;
}

TEST(TalDBSetting, ConnectionStringComesFromTheIniBesideTheComponent) {
  std::string path = RegisterFile("taldb_setting_db", 2);
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  // The file name after the last backslash. If there is none, npos + 1 is 0 and the whole string
  // is kept.
  std::string exeName = std::string(exe).substr(std::string(exe).find_last_of('\\') + 1);
  struct {
    const char* what;
    const char* ini;  // null: no INI file
    const char* expect;
  } cases[] = {
      {"no INI: the SQLite default", nullptr, "open"},
      {"explicit template", "[Connection]\r\nConnectionString=Driver={SQLite3};Database={path};NoCreat=1;\r\n", "open"},
      {"template of another driver", "[Connection]\r\nConnectionString=Driver={No Such Driver 42};Dbq={path};\r\n",
       "fail:river"},
      {"Windows path forced for a Unix driver",
       "[Connection]\r\nConnectionString=Driver={SQLite3};Database={path};NoCreat=1;\r\nUnixPath=0\r\n", "fail:"},
      {"malformed UnixPath: automatic",
       "[Connection]\r\nConnectionString=Driver={SQLite3};Database={path};NoCreat=1;\r\nUnixPath=yes\r\n", "open"},
  };
  int n = 0;
  for (auto& c : cases) {
    std::string dir = tstest::FreshDir("taldb_setting" + std::to_string(n++));
    // Windows looks for a DLL first in the folder of the program, so the copied program loads the
    // copied component, which then finds the INI file beside itself.
    ASSERT_TRUE(CopyBeside(dir, exeName.c_str()) && CopyBeside(dir, "TalDBPlus.dll")) << c.what;
    if (c.ini) {
      ASSERT_TRUE(tstest::WriteTextFile(dir + "TalDBPlus.ini", c.ini)) << c.what;
    }
    // The child inherits the environment of this process, as CreateProcessA is given none of its
    // own, so the values must be set before it starts.
    SetEnvironmentVariableA("TALDB_CHILD_DB", path.c_str());
    SetEnvironmentVariableA("TALDB_CHILD_EXPECT", c.expect);
    // The filter runs only the child test, so the copy does not start further copies. The quotes
    // keep a path with spaces together.
    std::string cmd = "\"" + dir + exeName + "\" --gtest_filter=TalDBSettingChild.*";
    STARTUPINFOA si{sizeof si};
    PROCESS_INFORMATION pi{};
    BOOL started = CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, dir.c_str(), &si, &pi);
    // Removed as soon as the child has its copy, and before the ASSERT below could leave the test,
    // so that TalDBSettingChild still skips itself in this process.
    SetEnvironmentVariableA("TALDB_CHILD_DB", nullptr);
    SetEnvironmentVariableA("TALDB_CHILD_EXPECT", nullptr);
    ASSERT_TRUE(started) << c.what;
    // Starts as a failure value, and a child that runs too long is ended with 98, so neither case
    // can pass for the 0 of a successful run.
    DWORD code = 99;
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 98);
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(0u, code) << c.what;
  }
}

}  // namespace
