// POS and monitor day databases of the generator, read back through the record store.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>

#include "core/TimeOps.h"
#include "taldb/TalDB.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/Generator.h"

namespace {

using tsgen::GenOptions;
using tsgen::GenPosLine;

// The common form in which lines from the generator and rows from a file are compared. A column
// that is to be checked has to be added here, in operator==, in ReadRows and in ToRows.
struct Row {
  int id = 0;
  SYSTEMTIME time{};  // TIME with TIME_MS
  int dst = 0, event = 0, device = 0, camera = 0, colorKey = 0;
  std::string content, note;
  bool operator==(const Row& o) const {
    return id == o.id && ts::CompareTime(time, o.time) == 0 && dst == o.dst && event == o.event &&
           device == o.device && camera == o.camera && colorKey == o.colorKey && content == o.content &&
           note == o.note;
  }
};

// Converts to the system's ANSI code page (CP_ACP). The length of -1 makes the call convert up to
// and including the terminating zero.
std::string Utf8(const BSTR b) {
  char buf[1024] = {};
  WideCharToMultiByte(CP_ACP, 0, b, -1, buf, sizeof buf, nullptr, nullptr);
  return buf;
}

// All rows of a table in ID order; fails the test when a field has the wrong variant type.
std::vector<Row> ReadRows(const std::string& path, const char* table) {
  std::vector<Row> rows;
  CTalDB db;
  EXPECT_TRUE(db.SetAccessProvider(path.c_str(), table, ""));
  // Rows are compared by position with the generator's list, so they have to come back in ID
  // order.
  db.SetSort("ID");
  if (!db.OpenEx(nullptr, 1, 1)) {
    ADD_FAILURE() << path << " " << table << ": " << db.GetLastError();
    // A table that cannot be opened is reported as a failure and gives no rows, so callers go on
    // without checking.
    return rows;
  }
  // One VARIANT serves all fields. A text field leaves a BSTR in it that has to be freed, which
  // textField does; the numbers and the date own no memory.
  VARIANT v;
  VariantInit(&v);
  auto intField = [&](const char* f) {
    EXPECT_TRUE(db.GetFieldValue(f, &v)) << f;
    EXPECT_EQ(VT_I4, v.vt) << f;
    // The SMALLINT columns, TIME_MS and DST, are also expected as VT_I4. Another type fails the
    // test and yields -1, so the union is not read as the wrong member.
    return v.vt == VT_I4 ? static_cast<int>(v.lVal) : -1;
  };
  auto textField = [&](const char* f) {
    EXPECT_TRUE(db.GetFieldValue(f, &v)) << f;
    EXPECT_EQ(VT_BSTR, v.vt) << f;
    // The text is copied out before VariantClear frees the BSTR it comes from.
    std::string s = v.vt == VT_BSTR ? Utf8(v.bstrVal) : std::string();
    VariantClear(&v);
    return s;
  };
  for (db.MoveFirst(); !db.IsEof(); db.MoveNext()) {
    Row r;
    r.id = intField("ID");
    EXPECT_TRUE(db.GetFieldValue("TIME", &v));
    EXPECT_EQ(VT_DATE, v.vt);
    if (v.vt == VT_DATE) VariantTimeToSystemTime(v.date, &r.time);
    // The weekday follows from the date and is set to 0 both here and in ToRows, so that it plays
    // no part in a comparison.
    r.time.wDayOfWeek = 0;
    // VariantTimeToSystemTime works to the second, so the milliseconds come from their own column.
    // This line must stay after the conversion, which overwrites the whole time.
    r.time.wMilliseconds = static_cast<WORD>(intField("TIME_MS"));
    r.dst = intField("DST");
    r.event = intField("EVENT");
    r.device = intField("DEVICE");
    r.camera = intField("CAMERA");
    r.content = textField("CONTENT");
    r.note = textField("NOTE");
    r.colorKey = intField("COLORKEY01_32");
    rows.push_back(r);
  }
  db.Close();
  return rows;
}

// Brings the generator's lines into the form ReadRows returns. Their time already carries its
// milliseconds, so only the weekday has to be cleared.
std::vector<Row> ToRows(const std::vector<GenPosLine>& lines) {
  std::vector<Row> rows;
  for (const GenPosLine& l : lines) {
    Row r;
    r.id = l.nId;
    r.time = l.time;
    r.time.wDayOfWeek = 0;
    r.dst = l.nTimeline;
    r.event = l.nEvent;
    r.device = l.nDevice;
    r.camera = l.nCamera;
    r.content = l.content;
    r.note = l.note;
    r.colorKey = l.nColorKey;
    rows.push_back(r);
  }
  return rows;
}

// Result of an SQL query as text cells.
std::vector<std::vector<std::string>> Query(const std::string& path, const std::string& sql) {
  // The query must name its result columns c1 and c2, because only these are read. A column that
  // is absent or cannot be turned into text adds no cell, so a query with c1 alone gives rows of
  // one cell.
  std::vector<std::vector<std::string>> out;
  CTalDB_V81 db;
  EXPECT_TRUE(db.SetAccessProvider(path.c_str(), "", ""));
  if (!db.Open(nullptr, sql.c_str(), 0, 1)) {
    ADD_FAILURE() << sql << ": " << db.GetLastError();
    return out;
  }
  for (db.MoveFirst(); !db.IsEof(); db.MoveNext()) {
    std::vector<std::string> cells;
    for (const char* f : {"c1", "c2"}) {
      VARIANT v;
      VariantInit(&v);
      // Numbers become text as well, so expected values are written as strings, such as "19" for a
      // length.
      if (db.GetFieldValue(f, &v) && VariantChangeType(&v, &v, 0, VT_BSTR) == S_OK) cells.push_back(Utf8(v.bstrVal));
      VariantClear(&v);
    }
    out.push_back(cells);
  }
  return out;
}

// Camera indexes count from 0 and table names from 1 with two digits: 0 gives DATA_REGISTER01 and
// 63 gives DATA_REGISTER64.
std::string Table(int camera) {
  char sz[32];
  snprintf(sz, sizeof sz, "DATA_REGISTER%.2d", camera + 1);
  return sz;
}

std::vector<SYSTEMTIME> DaysOf(const GenOptions& opt) {
  std::vector<SYSTEMTIME> days;
  // Both ends are included, so equal dates give one day and a reversed period gives none.
  for (SYSTEMTIME d = opt.from; ts::CompareDate(d, opt.to) <= 0; ts::AddDays(d, 1)) days.push_back(d);
  return days;
}

// Small settings shared by the tests: three registers and 60 lines a day keep the files quick to
// write. Tests that need a denser day raise nLinesPerDay themselves.
GenOptions Options(const std::string& root, SYSTEMTIME from, SYSTEMTIME to, unsigned seed = 7) {
  GenOptions o;
  o.root = root;
  o.from = from;
  o.to = to;
  o.nCameras = 3;
  o.seed = seed;
  o.nLinesPerDay = 60;
  return o;
}

// Twenty days around the October clock change (Sunday 27 October 2024), generated once.
class GenPosTest : public ::testing::Test {
 protected:
  // Writing the files is the slow part, so it is done once and the tests only read them. A test
  // that needs other data generates it in a folder of its own.
  static void SetUpTestSuite() {
    s_opt = Options(tstest::FreshDir("genpos_period"), ts::MakeTime(2024, 10, 20), ts::MakeTime(2024, 11, 8));
    std::string err;
    s_ok = tsgen::GenPosData(s_opt, &err);
    s_err = err;
  }
  // The result of the one generation is checked before each test, so if it failed, each test
  // reports the generator's message instead of a missing file.
  void SetUp() override { ASSERT_TRUE(s_ok) << s_err; }

  // First day of the period that has files.
  static SYSTEMTIME DayWithFiles() {
    for (const SYSTEMTIME& d : DaysOf(s_opt))
      if (tsgen::GenDayHasData(s_opt, d)) return d;
    // Reached only if the whole period had no data. The caller then fails when it tries to read
    // the file.
    return s_opt.from;
  }

  static GenOptions s_opt;
  static bool s_ok;
  static std::string s_err;
};
GenOptions GenPosTest::s_opt;
bool GenPosTest::s_ok = false;
std::string GenPosTest::s_err;

TEST_F(GenPosTest, TablesHaveTheRecorderColumnsAndAnIndexOnTime) {
  const SYSTEMTIME day = DayWithFiles();
  const std::string pos = tsgen::GenDayFilePath(s_opt, day, false), sys = tsgen::GenDayFilePath(s_opt, day, true);
  EXPECT_NE(std::string::npos, pos.find("\\DataBase\\pos"));
  const std::vector<std::vector<std::string>> lineColumns = {
      {"ID", "INTEGER"},     {"TIME", "DATETIME"},  {"TIME_MS", "SMALLINT"},     {"DST", "SMALLINT"},
      {"EVENT", "INTEGER"},  {"DEVICE", "INTEGER"}, {"CAMERA", "INTEGER"},       {"CONTENT", "VARCHAR(255)"},
      {"NOTE", "VARCHAR(255)"}, {"COLORKEY01_32", "INTEGER"}};
  struct Case {
    const std::string* file;
    std::string table;
    std::vector<std::vector<std::string>> columns;
    bool bIndexed;
  } cases[] = {
      {&pos, "DATA_REGISTER01", lineColumns, true},
      {&pos, "DATA_REGISTER64", lineColumns, true},
      {&sys, "DATA_MONITOR", lineColumns, true},
      {&pos, "TABLE_EVENT", {{"EVENT", "INTEGER"}, {"EVENT_TYPE", "VARCHAR(50)"}}, false},
      {&pos, "TABLE_DEVICE", {{"DEVICE", "INTEGER"}, {"DEVICE_TYPE", "VARCHAR(50)"}}, false},
      {&pos,
       "TABLE_KEYWORD",
       {{"KEYNO", "INTEGER"}, {"KEYORDER", "INTEGER"}, {"KEYWORD", "TEXT"}, {"COLOR", "INTEGER"}, {"DEVICE", "INTEGER"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(c.columns, Query(*c.file, "SELECT name AS c1, type AS c2 FROM pragma_table_info('" + c.table + "')"));
    // SQLite keeps no SQL text for indexes it creates by itself, so the LIKE test passes over them
    // and finds only an index whose definition ends in (TIME).
    const auto idx = Query(*c.file, "SELECT name AS c1, sql AS c2 FROM sqlite_master WHERE type = 'index' AND "
                                    "tbl_name = '" + c.table + "' AND sql LIKE '%(TIME)'");
    EXPECT_EQ(c.bIndexed ? 1u : 0u, idx.size());
  }
  // TIME is text of the form 'YYYY-MM-DD HH:MM:SS'.
  const std::vector<std::vector<std::string>> timeText = {{"text", "19"}};
  // DISTINCT folds equal answers together, so a single row means that all rows agree. An empty
  // table would give no row and fail too.
  EXPECT_EQ(timeText, Query(pos, "SELECT DISTINCT typeof(TIME) AS c1, length(TIME) AS c2 FROM DATA_REGISTER01"));
  EXPECT_EQ(timeText, Query(sys, "SELECT DISTINCT typeof(TIME) AS c1, length(TIME) AS c2 FROM DATA_MONITOR"));
  // Every register table exists in the POS file, also those of registers the installation lacks.
  EXPECT_EQ(64u, Query(pos, "SELECT name AS c1 FROM sqlite_master WHERE type = 'table' AND "
                            "name LIKE 'DATA_REGISTER__'").size());
  // Only three registers are set up, so the table of register 64 is there but holds nothing.
  EXPECT_EQ(0u, ReadRows(pos, "DATA_REGISTER64").size());
  // Event names of the codes the search looks for.
  const auto events = Query(pos, "SELECT EVENT AS c1, EVENT_TYPE AS c2 FROM TABLE_EVENT WHERE EVENT < 3 ORDER BY EVENT");
  const std::vector<std::vector<std::string>> names = {
      {"0", "Transaction Start"}, {"1", "Transaction Stop"}, {"2", "Transaction Void"}};
  EXPECT_EQ(names, events);
  EXPECT_EQ(3u, Query(pos, "SELECT DEVICE AS c1, DEVICE_TYPE AS c2 FROM TABLE_DEVICE").size());
}

TEST_F(GenPosTest, FilesHoldTheGeneratedLines) {
  int nonEmpty = 0;
  for (const SYSTEMTIME& d : DaysOf(s_opt)) {
    if (!tsgen::GenDayHasData(s_opt, d)) continue;
    const std::string pos = tsgen::GenDayFilePath(s_opt, d, false);
    for (int c = 0; c < s_opt.nCameras; ++c) {
      SCOPED_TRACE(pos + " " + Table(c));
      const std::vector<Row> rows = ReadRows(pos, Table(c).c_str());
      // The lines are generated a second time and compared with the file. This works only while
      // the generator depends on nothing but its options and the day.
      EXPECT_EQ(ToRows(tsgen::GenRegisterLines(s_opt, d, c)), rows);
      nonEmpty += !rows.empty();
    }
    EXPECT_EQ(ToRows(tsgen::GenMonitorLines(s_opt, d)), ReadRows(tsgen::GenDayFilePath(s_opt, d, true), "DATA_MONITOR"));
  }
  // Guards against a run in which both sides are empty and therefore equal.
  EXPECT_GT(nonEmpty, 20);
}

TEST_F(GenPosTest, SameSeedGivesSameRowsWhateverThePeriod) {
  // A shorter period with the same seed writes the same days; another seed writes other lines.
  const SYSTEMTIME from = ts::MakeTime(2024, 10, 26), to = ts::MakeTime(2024, 10, 28);
  // This period starts later than the shared one, so equal rows show that a day does not depend on
  // the days generated before it.
  GenOptions same = Options(tstest::FreshDir("genpos_same"), from, to, s_opt.seed);
  GenOptions other = Options(tstest::FreshDir("genpos_other"), from, to, s_opt.seed + 1);
  std::string err;
  ASSERT_TRUE(tsgen::GenPosData(same, &err)) << err;
  ASSERT_TRUE(tsgen::GenPosData(other, &err)) << err;
  int differing = 0;
  for (const SYSTEMTIME& d : DaysOf(same)) {
    // Which days have no files may differ between the seeds, so a day is compared only if both
    // runs wrote it.
    if (!tsgen::GenDayHasData(s_opt, d) || !tsgen::GenDayHasData(other, d)) continue;
    for (int c = 0; c < s_opt.nCameras; ++c) {
      const std::vector<Row> base = ReadRows(tsgen::GenDayFilePath(s_opt, d, false), Table(c).c_str());
      EXPECT_EQ(base, ReadRows(tsgen::GenDayFilePath(same, d, false), Table(c).c_str()));
      differing += base != ReadRows(tsgen::GenDayFilePath(other, d, false), Table(c).c_str());
    }
    const std::vector<Row> mon = ReadRows(tsgen::GenDayFilePath(s_opt, d, true), "DATA_MONITOR");
    EXPECT_EQ(mon, ReadRows(tsgen::GenDayFilePath(same, d, true), "DATA_MONITOR"));
    differing += mon != ReadRows(tsgen::GenDayFilePath(other, d, true), "DATA_MONITOR");
  }
  // Three days with four tables each give at most 12 comparisons. Some may be skipped or equal,
  // such as a closed register that is empty under both seeds, so the test asks for four.
  EXPECT_GT(differing, 3);
}

TEST_F(GenPosTest, ReceiptsAreWellFormed) {
  int receipts = 0, voids = 0, sharedSeconds = 0;
  for (const SYSTEMTIME& d : DaysOf(s_opt)) {
    if (!tsgen::GenDayHasData(s_opt, d)) continue;
    // The loop goes one past the last register; that extra value stands for the monitor table,
    // which has to keep the same rules.
    for (int c = 0; c <= s_opt.nCameras; ++c) {
      const bool bMonitor = c == s_opt.nCameras;
      const std::string table = bMonitor ? "DATA_MONITOR" : Table(c);
      SCOPED_TRACE(ts::TimeKey(d) + " " + table);
      const std::vector<Row> rows = ReadRows(tsgen::GenDayFilePath(s_opt, d, bMonitor), table.c_str());
      bool bOpen = false;
      for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // IDs start at 1 in each table and have no gaps.
        EXPECT_EQ(static_cast<int>(i) + 1, r.id);
        EXPECT_EQ(0, ts::CompareDate(r.time, d));
        EXPECT_LT(r.time.wMilliseconds, 1000);
        if (!bMonitor) {
          EXPECT_EQ(c + 1, r.device);
        }
        // Lines within the same second can be told apart only by their milliseconds, which must
        // therefore increase. They are counted so that the test can show the case really occurs.
        if (i > 0 && r.dst == rows[i - 1].dst && ts::CompareToSecond(r.time, rows[i - 1].time) == 0) {
          EXPECT_GT(r.time.wMilliseconds, rows[i - 1].time.wMilliseconds) << r.id;
          ++sharedSeconds;
        }
        // Times are compared only within one timeline. When the clock goes back, a line at 02:59
        // on timeline 0 may be followed by one at 02:00 on timeline 1, which is correct.
        if (i > 0 && r.dst == rows[i - 1].dst) {
          EXPECT_GT(ts::CompareTime(r.time, rows[i - 1].time), 0) << r.id;
        }
        // Follows the receipts as a two-state machine: a start is allowed only when none is open,
        // and a stop or void only when one is. Items, totals and payments need an open receipt,
        // and other events may come at any time.
        switch (r.event) {
          case tsgen::kEvStart:
            EXPECT_FALSE(bOpen) << "start inside a receipt at " << r.id;
            bOpen = true;
            ++receipts;
            break;
          case tsgen::kEvStop:
          case tsgen::kEvVoid:
            EXPECT_TRUE(bOpen) << "end outside a receipt at " << r.id;
            bOpen = false;
            voids += r.event == tsgen::kEvVoid;
            break;
          case tsgen::kEvItem:
          case tsgen::kEvTotal:
          case tsgen::kEvPayment:
            EXPECT_TRUE(bOpen) << "receipt line outside a receipt at " << r.id;
            break;
          default:
            break;
        }
      }
      EXPECT_FALSE(bOpen) << "receipt left open at the end of the day";
    }
  }
  // The three totals make sure that the rules above were tried on enough receipts, on voided ones
  // and on lines sharing a second.
  EXPECT_GT(receipts, 50);
  EXPECT_GT(voids, 0);
  EXPECT_GT(sharedSeconds, 20);
}

TEST(GenPosDensity, BusyDaysReachTheLinesAskedForWithWellFormedReceipts) {
  // One register at 10,000, 100,000 and 1,000,000 lines a day: receipts closer together,
  // still one after the other, lines in time order.
  for (int lines : {10000, 100000, static_cast<int>(tsgen::kMaxLinesPerDay)}) {
    SCOPED_TRACE(lines);
    // The root is never used, because the lines are taken straight from GenRegisterLines and no
    // file is written.
    GenOptions o = Options("C:\\unused\\", ts::MakeTime(2024, 5, 8), ts::MakeTime(2024, 5, 8));
    o.nLinesPerDay = lines;
    ASSERT_TRUE(tsgen::GenDayHasData(o, o.from));
    const std::vector<tsgen::GenPosLine> day = tsgen::GenRegisterLines(o, o.from, 0);
    // The number asked for is a target: 10,000 lines may come out as 8,001 to 12,999.
    EXPECT_GT(day.size(), static_cast<size_t>(lines) * 8 / 10);
    EXPECT_LT(day.size(), static_cast<size_t>(lines) * 13 / 10);
    bool bOpen = false;
    // Faults are counted and reported once at the end. A separate expectation for each of a
    // million lines would be slow and could flood the output.
    size_t bad = 0;
    for (size_t i = 0; i < day.size(); ++i) {
      const tsgen::GenPosLine& l = day[i];
      if (i > 0 && ts::CompareTime(l.time, day[i - 1].time) <= 0) ++bad;
      if (ts::CompareDate(l.time, o.from) != 0) ++bad;
      // The comma expression adds the old state before setting the new one, so a start inside an
      // open receipt counts as bad. The line below does the reverse for ends.
      if (l.nEvent == tsgen::kEvStart) bad += bOpen, bOpen = true;
      if (l.nEvent == tsgen::kEvStop || l.nEvent == tsgen::kEvVoid) bad += !bOpen, bOpen = false;
    }
    EXPECT_EQ(0u, bad);
    EXPECT_FALSE(bOpen);
  }
  // A counter's pace below the register's capacity: the same lines as ever for the seed,
  // every receipt's first item at least 2 s after its start, as at a counter.
  GenOptions a = Options("C:\\unused\\", ts::MakeTime(2024, 5, 8), ts::MakeTime(2024, 5, 8));
  // This pace is low enough that receipts need not be squeezed together to fit the day.
  a.nLinesPerDay = 400;
  const std::vector<tsgen::GenPosLine> quiet = tsgen::GenRegisterLines(a, a.from, 0);
  ASSERT_FALSE(quiet.empty());
  // Counts from the full hour of the first line. A first line at 08:20 and a last one at 20:10
  // give 72600 - 28800 = 43800 seconds, just over the 43200 required.
  EXPECT_GT(quiet.back().time.wHour * 3600 + quiet.back().time.wMinute * 60 - quiet.front().time.wHour * 3600, 3600 * 12)
      << "spread over the day";
  int starts = 0, hurried = 0;
  // Stops one line early because each start is compared with the line after it, the first of its
  // receipt.
  for (size_t i = 0; i + 1 < quiet.size(); ++i) {
    if (quiet[i].nEvent != tsgen::kEvStart) continue;
    ++starts;
    if (ts::DiffMilliseconds(quiet[i + 1].time, quiet[i].time) < 2000) ++hurried;
  }
  EXPECT_GT(starts, 20);
  EXPECT_EQ(0, hurried) << "receipts of a quiet day keep a counter's pace";
}

TEST_F(GenPosTest, RepeatedHourIsOnTimelineOne) {
  const SYSTEMTIME back = ts::MakeTime(2024, 10, 27);
  // Makes sure first that the generator treats this day as one on which the clock goes back;
  // otherwise the loop below would be checking an ordinary day.
  ASSERT_EQ(tsgen::kClockBack, tsgen::ClockChangeOn(back));
  for (int c = 0; c <= s_opt.nCameras; ++c) {
    const bool bMonitor = c == s_opt.nCameras;
    const std::string table = bMonitor ? "DATA_MONITOR" : Table(c);
    SCOPED_TRACE(table);
    const std::vector<Row> rows = ReadRows(tsgen::GenDayFilePath(s_opt, back, bMonitor), table.c_str());
    // In arrival order: the day up to 02:59 on timeline 0, the hour 02:00..02:59 again on timeline 1, then 03:00 on.
    int phase = 0, repeated = 0;
    for (const Row& r : rows) {
      // Gives each row its part of the day: 0 before the change, 1 in the repeated hour, 2 from
      // 03:00. The part must never fall, so a line at 02:30 on timeline 0 after one on timeline 1
      // fails with 0 against 1.
      const int p = r.dst == 1 ? 1 : (r.time.wHour >= 3 ? 2 : 0);
      EXPECT_GE(p, phase) << r.id;
      phase = p;
      if (r.dst == 1) {
        EXPECT_EQ(2, r.time.wHour) << r.id;
        ++repeated;
      }
    }
    // The 24-hour register and the monitor table always have lines in the repeated hour.
    if (c == 0 || bMonitor) {
      EXPECT_GT(repeated, 0);
    }
  }
  // Other days have no second timeline.
  for (const SYSTEMTIME& d : {ts::MakeTime(2024, 10, 26), ts::MakeTime(2024, 10, 28)}) {
    // The neighbouring days may be among those without files, and then there is nothing to read.
    if (!tsgen::GenDayHasData(s_opt, d)) continue;
    for (const Row& r : ReadRows(tsgen::GenDayFilePath(s_opt, d, false), "DATA_REGISTER01")) EXPECT_EQ(0, r.dst);
  }
}

TEST(GenPosCalendar, ClockChangesFollowTheEuropeanRule) {
  struct Case {
    SYSTEMTIME day;
    tsgen::ClockChange change;
    long long hours;
  } cases[] = {
      {ts::MakeTime(2024, 3, 31), tsgen::kClockForward, 23}, {ts::MakeTime(2024, 10, 27), tsgen::kClockBack, 25},
      {ts::MakeTime(2025, 3, 30), tsgen::kClockForward, 23}, {ts::MakeTime(2025, 10, 26), tsgen::kClockBack, 25},
      {ts::MakeTime(2025, 10, 19), tsgen::kClockNone, 24},   {ts::MakeTime(2024, 3, 24), tsgen::kClockNone, 24},
  };
  // The two ordinary days in the list are Sundays one week before a change, so a rule that picked
  // the wrong Sunday of the month would be caught.
  for (const Case& c : cases) {
    SCOPED_TRACE(ts::TimeKey(c.day));
    EXPECT_EQ(c.change, tsgen::ClockChangeOn(c.day));
    EXPECT_EQ(c.hours * 3600 * 1000, tsgen::DayLengthMs(c.day));
  }
}

// A day named by the options goes back like the calendar's own, without touching its
// neighbours or the calendar.
TEST(GenPosCalendar, OptionsNameAnotherDayOnWhichTheClockGoesBack) {
  tsgen::GenOptions opt;
  opt.nCameras = 1;
  opt.clockBack = ts::MakeTime(2026, 12, 30);
  struct Case {
    SYSTEMTIME day;
    tsgen::ClockChange change;
  } cases[] = {{opt.clockBack, tsgen::kClockBack},
               {ts::MakeTime(2026, 12, 29), tsgen::kClockNone},
               {ts::MakeTime(2026, 10, 25), tsgen::kClockBack}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ts::TimeKey(c.day));
    // The form that takes the options knows the extra day as well as the calendar's own, which the
    // third case shows is still in force.
    EXPECT_EQ(c.change, tsgen::ClockChangeOn(opt, c.day));
    EXPECT_EQ(c.change == tsgen::kClockBack ? 25 * 3600000LL : 24 * 3600000LL, tsgen::DayLengthMs(opt, c.day));
    const std::vector<tsgen::GenPosLine> lines = tsgen::GenRegisterLines(opt, c.day, 0);
    if (lines.empty()) {  // a day the recorder was off; never a day whose clock changes
      EXPECT_EQ(tsgen::kClockNone, c.change);
      continue;
    }
    int repeated = 0;
    for (const tsgen::GenPosLine& l : lines) repeated += l.nTimeline == 1;
    // Must hold in both directions: lines on timeline 1 when the clock goes back, and none on an
    // ordinary day.
    EXPECT_EQ(c.change == tsgen::kClockBack, repeated > 0) << repeated;
  }
  // Asked without the options, the same day is an ordinary one, so the extra day reaches only
  // callers that pass them.
  EXPECT_EQ(tsgen::kClockNone, tsgen::ClockChangeOn(opt.clockBack)) << "the calendar's rule stays as it is";
}

TEST(GenPosCalendar, SpringDayHasNoLinesInTheSkippedHour) {
  const SYSTEMTIME day = ts::MakeTime(2025, 3, 30);
  GenOptions opt = Options(tstest::FreshDir("genpos_spring"), day, day);
  opt.nCameras = 1;
  // A denser day than usual, so that the hours on either side of the gap can be expected to hold
  // lines.
  opt.nLinesPerDay = 400;
  std::string err;
  ASSERT_TRUE(tsgen::GenPosData(opt, &err)) << err;
  std::set<int> hours;
  for (bool bMonitor : {false, true}) {
    for (const Row& r : ReadRows(tsgen::GenDayFilePath(opt, day, bMonitor), bMonitor ? "DATA_MONITOR" : "DATA_REGISTER01")) {
      EXPECT_EQ(0, r.dst);
      hours.insert(r.time.wHour);
    }
  }
  EXPECT_EQ(0u, hours.count(2));
  // Lines at 1 and 3 show that the empty hour 2 is the skipped one and not part of a night without
  // any lines.
  EXPECT_EQ(1u, hours.count(1));
  EXPECT_EQ(1u, hours.count(3));
}

TEST_F(GenPosTest, SomeDaysHaveNoFiles) {
  int off = 0;
  std::map<long long, int> offPerBlock;
  for (const SYSTEMTIME& d : DaysOf(s_opt)) {
    const bool bData = tsgen::GenDayHasData(s_opt, d);
    SCOPED_TRACE(ts::TimeKey(d));
    // GenDayHasData and the files on disk have to agree in both directions, for the POS file and
    // the monitor file alike.
    EXPECT_EQ(bData, tstest::FileExists(tsgen::GenDayFilePath(s_opt, d, false)));
    EXPECT_EQ(bData, tstest::FileExists(tsgen::GenDayFilePath(s_opt, d, true)));
    if (!bData) {
      ++off;
      // Days are grouped in tens by their day number, so 120 to 129 form block 12. Days 129 and
      // 130 are neighbours but lie in different blocks.
      ++offPerBlock[ts::DayNumber(d) / 10];
    }
  }
  EXPECT_GE(off, 1);
  // The map has entries only for blocks with at least one day off, so this checks that none has
  // two. A block without any is not noticed here.
  for (const auto& b : offPerBlock) EXPECT_EQ(1, b.second);
  // Registers with odd index are closed on Sundays: the file has their table, without rows.
  const SYSTEMTIME sunday = ts::MakeTime(2024, 10, 27);
  // The expectations below rest on this being a Sunday, which counts as 0.
  ASSERT_EQ(0, tsgen::WeekdayOf(sunday));
  EXPECT_TRUE(ReadRows(tsgen::GenDayFilePath(s_opt, sunday, false), "DATA_REGISTER02").empty());
  // Register 03 has index 2, an even one, and stays open. It shows that the empty table above
  // comes from the closing rule and not from a day without data.
  EXPECT_FALSE(ReadRows(tsgen::GenDayFilePath(s_opt, sunday, false), "DATA_REGISTER03").empty());
}

TEST_F(GenPosTest, KeywordTableMatchesTheColourKeys) {
  const SYSTEMTIME day = DayWithFiles();
  const std::string pos = tsgen::GenDayFilePath(s_opt, day, false);
  CTalDB db;
  ASSERT_TRUE(db.SetAccessProvider(pos.c_str(), "DATA_REGISTER01", ""));
  ASSERT_TRUE(db.OpenEx(nullptr, 1, 1)) << db.GetLastError();
  const KeywordColourTable kt = db.GetKeywordColourTable();  // copy: the table goes with Close
  ASSERT_GT(kt.nCount, 0);
  std::set<int> keys, devices;
  for (int i = 0; i < kt.nCount; ++i) {
    keys.insert(kt.aEntries[i].nKey);
    devices.insert(kt.aEntries[i].nDevice);
    EXPECT_NE('\0', kt.aEntries[i].szKeyword[0]);
  }
  // A repeated key number would appear once in the set and make it smaller than the count. Two
  // keywords with the same number would share one bit in the masks below.
  EXPECT_EQ(static_cast<size_t>(kt.nCount), keys.size()) << "key numbers are unique";
  // Devices are numbered like the register tables, from 1, so each of the three registers has
  // keywords of its own.
  EXPECT_EQ((std::set<int>{1, 2, 3}), devices);
  db.Close();
  // A line's mask names exactly the keywords of its device that occur in its text.
  int highlighted = 0;
  for (int c = 0; c < s_opt.nCameras; ++c) {
    for (const Row& r : ReadRows(pos, Table(c).c_str())) {
      unsigned expected = 0;
      for (int i = 0; i < kt.nCount; ++i) {
        const KeywordColour& k = kt.aEntries[i];
        // Key n sets bit n - 1: a line containing the keywords with keys 1 and 3 gets 1 + 4 = 5.
        // The comparison is case sensitive and passes over keywords of other devices.
        if (k.nDevice == r.device && r.content.find(k.szKeyword) != std::string::npos) expected |= 1u << (k.nKey - 1);
      }
      // Compared as unsigned because key 32 would set the top bit, which makes the stored integer
      // negative.
      EXPECT_EQ(expected, static_cast<unsigned>(r.colorKey)) << r.content;
      highlighted += expected != 0;
    }
  }
  // Without this, lines in which no keyword occurs would satisfy the comparison with a mask of 0.
  EXPECT_GT(highlighted, 10);
}

TEST(GenPosOptions, LocalModeWritesBesideTheRoot) {
  const SYSTEMTIME day = ts::MakeTime(2024, 5, 14);
  GenOptions opt = Options(tstest::FreshDir("genpos_local"), day, day);
  opt.wDBMode = 4;
  // A day without data would get no files, so the day has to be one that has some before the paths
  // below can be checked.
  ASSERT_TRUE(tsgen::GenDayHasData(opt, day));
  std::string err;
  ASSERT_TRUE(tsgen::GenPosData(opt, &err)) << err;
  EXPECT_EQ(opt.root + "pos20240514.mdb", tsgen::GenDayFilePath(opt, day, false));
  EXPECT_TRUE(tstest::FileExists(opt.root + "pos20240514.mdb"));
  EXPECT_TRUE(tstest::FileExists(opt.root + "sys20240514.mdb"));
  // The subfolder of the other layout must stay unused, so a file written to both places fails.
  EXPECT_FALSE(tstest::FileExists(opt.root + "DataBase\\pos20240514.mdb"));
}

TEST(GenPosOptions, BadOptionsAreRefusedWithAMessage) {
  const std::string root = tstest::FreshDir("genpos_bad");
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing.
    void (*change)(GenOptions&);
  } cases[] = {
      {"no root", [](GenOptions& o) { o.root.clear(); }},
      {"no camera", [](GenOptions& o) { o.nCameras = 0; }},
      {"65 cameras", [](GenOptions& o) { o.nCameras = 65; }},
      {"no lines", [](GenOptions& o) { o.nLinesPerDay = 0; }},
      {"too many lines", [](GenOptions& o) { o.nLinesPerDay = tsgen::kMaxLinesPerDay + 1; }},
      {"reversed period", [](GenOptions& o) { std::swap(o.from, o.to); }},
      {"invalid date", [](GenOptions& o) { o.from.wMonth = 13; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh valid options and spoils a single one, so the refusal can be put
    // down to that option.
    GenOptions o = Options(root, ts::MakeTime(2024, 5, 1), ts::MakeTime(2024, 5, 3));
    c.change(o);
    std::string err;
    EXPECT_FALSE(tsgen::GenPosData(o, &err));
    EXPECT_FALSE(err.empty());
  }
  // Checked after all the cases: a refused run must not have written the first day's file before
  // it found the bad option.
  EXPECT_FALSE(tstest::FileExists(root + "DataBase\\pos20240501.mdb"));
}

TEST(GenPosOptions, OffDaysRemoveFilesOfAnEarlierRun) {
  // Regenerating with another seed must not leave the earlier run's files on days now off.
  const SYSTEMTIME from = ts::MakeTime(2024, 6, 1), to = ts::MakeTime(2024, 6, 20);
  const std::string root = tstest::FreshDir("genpos_rerun");
  std::string err;
  // Both runs share a root and differ only in their seed, so the second meets the files of the
  // first.
  GenOptions a = Options(root, from, to, 1), b = Options(root, from, to, 2);
  ASSERT_TRUE(tsgen::GenPosData(a, &err)) << err;
  ASSERT_TRUE(tsgen::GenPosData(b, &err)) << err;
  // Days with data must have their file and days off must have none, even where the first run had
  // written one.
  for (const SYSTEMTIME& d : DaysOf(b))
    EXPECT_EQ(tsgen::GenDayHasData(b, d), tstest::FileExists(tsgen::GenDayFilePath(b, d, false))) << ts::TimeKey(d);
}

}  // namespace
