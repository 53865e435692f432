// The advanced search's result as CSV, against the sqlite3 tool's reading of the same rows.
#include <gtest/gtest.h>

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "advsearch/CsvExport.h"
#include "export/ExportText.h"
#include "core/TimeOps.h"
#include "tests/export/ExportFixture.h"
#include "tests/support/TestSupport.h"

namespace exptest {
namespace {

// Records of an RFC 4180 text (CRLF or LF line ends between records).
std::vector<std::vector<std::string>> ParseCsv(const std::string& s) {
  // One pass over the text with a single state, inside or outside quotes. Inside quotes only the
  // quote character is special, so commas, tabs and line breaks there become part of the field.
  std::vector<std::vector<std::string>> rows;
  std::vector<std::string> row;
  std::string field;
  // any records that the current record has begun even when its text is still empty, so a final ""
  // without a line end still gives a row.
  bool quoted = false, any = false;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quoted) {
      // A doubled quote stands for one: the field "a""b" yields a"b. The extra ++i skips the
      // second quote, which would otherwise close the field.
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        field += c;
      }
      continue;
    }
    if (c == '"') {
      quoted = any = true;
    } else if (c == ',') {
      row.push_back(field);
      field.clear();
    } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      continue;
    } else if (c == '\n') {
      row.push_back(field);
      rows.push_back(row);
      row.clear();
      field.clear();
      any = false;
    } else {
      field += c;
      any = true;
    }
  }
  // Takes a last record that has no line end. A text that ends in LF leaves all three empty here,
  // so no spurious empty row is added.
  if (any || !field.empty() || !row.empty()) {
    row.push_back(field);
    rows.push_back(row);
  }
  return rows;
}

class NoStop : public IAdvSearchProgress {
 public:
  bool StopRequested() override { return false; }
  void StopHandled() override {}
  void RowsAdded(int) override {}
};

// A CsvRequest carries no rows: the export takes them from the result of the last search. SetUp
// therefore writes two day files and runs a search over both before a test exports anything.
class CsvExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = tstest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    CreateDirectoryA((m_dir + "DataBase").c_str(), nullptr);
    // Register, hour, minute, second, millisecond, event and text. The texts hold what CSV must
    // quote or keep: commas, quotes, a tab, CRLF and, on the second day, a bare LF.
    const std::vector<advtest::Line> day1 = {
        {1, 8, 0, 0, 5, 0, "START"},
        {3, 8, 0, 1, 0, 3, "Milk, \"2%\", 1.20"},
        {1, 8, 0, 2, 0, 3, "tab\there"},
        {2, 8, 0, 3, 0, 3, "register two is not searched"},
        {3, 9, 30, 0, 999, 3, "two\r\nlines"},
        {1, 23, 59, 59, 0, 1, "STOP"},
    };
    const std::vector<advtest::Line> day2 = {
        {3, 0, 0, 0, 0, 3, "lf\nonly"},
        {1, 12, 0, 0, 0, 3, "plain"},
    };
    std::string err;
    ASSERT_TRUE(advtest::WriteDay(AdvDayFilePath(m_dir, ts::MakeTime(2024, 6, 1), 2), ts::MakeTime(2024, 6, 1), day1, &err)) << err;
    ASSERT_TRUE(advtest::WriteDay(AdvDayFilePath(m_dir, ts::MakeTime(2024, 6, 2), 2), ts::MakeTime(2024, 6, 2), day2, &err)) << err;
    AdvSearchParams params;
    params.PeriodStart = ts::MakeTime(2024, 6, 1);
    params.PeriodEnd = ts::MakeTime(2024, 6, 2, 23, 59, 59, 999);
    // Bit n selects register n + 1, so bits 0 and 2 search registers 1 and 3 and leave out the
    // line of register 2.
    params.RegisterMask.assign(1, (1u << 0) | (1u << 2));
    NoStop p;
    ASSERT_FALSE(RunAdvSearchWorker(params, m_dir, 2, p, 1));
  }
  CsvRequest Request() const {
    CsvRequest q;
    q.strFolder = m_dir + "out\\";
    // A fixed clock makes the file name predictable: 3 June 2024 09:10:11 gives
    // search_20240603_091011.csv.
    q.Now = ts::MakeTime(2024, 6, 3, 9, 10, 11);
    q.ProtectedFolders = {m_dir + "DataBase"};
    return q;
  }
  std::string m_dir;
};

TEST_F(CsvExportTest, EveryRowOfTheResultInListOrderWithQuotedTexts) {
  const ExportOutcome o = RunResultCsvExport(Request(), nullptr);
  ASSERT_TRUE(o.bOk) << o.strError;
  EXPECT_EQ(m_dir + "out\\search_20240603_091011.csv", o.strPath);
  EXPECT_EQ(std::vector<std::string>({"search_20240603_091011.csv"}), FolderEntries(m_dir + "out"));
  const std::string csv = ReadAll(o.strPath);
  ASSERT_EQ(0u, csv.find(std::string("\xEF\xBB\xBF") + "ID,Time,Content,Event,Device,Note,Register,Camera\r\n"));
  // Skips the three bytes of the UTF-8 mark, which would otherwise stick to the first column name.
  const auto rows = ParseCsv(csv.substr(3));

  // The same rows read by the sqlite3 tool, day by day, as the search orders them.
  std::vector<std::vector<std::string>> want;
  // Each day is a database of its own, so the days are read one after the other and appended.
  // Sorting is needed only within a day.
  for (int d : {1, 2}) {
    const std::string db = AdvDayFilePath(m_dir, ts::MakeTime(2024, 6, d), 2);
    std::string out;
    // Seconds and milliseconds are separate columns. Joined with three digits, 5 ms becomes .005,
    // which matches the exported time and also sorts correctly as text.
    const std::string cols = "ID, TIME || printf('.%03d', TIME_MS) AS T, CONTENT, DEVICE, CAMERA";
    ASSERT_TRUE(advtest::RunSqlite(db,
                                   ".mode csv\nSELECT " + cols + " FROM DATA_REGISTER01 UNION ALL SELECT " + cols +
                                       " FROM DATA_REGISTER03 ORDER BY T, ID;\n",
                                   &out));
    for (const auto& r : ParseCsv(out)) want.push_back(r);
  }
  // Five lines of the first day, without register 2, and two of the second. The fixed number keeps
  // two equally empty results from passing as equal.
  ASSERT_EQ(7u, want.size());
  ASSERT_EQ(want.size() + 1, rows.size());
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& r = rows[i + 1];
    ASSERT_EQ(8u, r.size());
    EXPECT_EQ(want[i][0], r[0]);  // ID
    EXPECT_EQ(want[i][1], r[1]);  // Time
    EXPECT_EQ(want[i][2], r[2]);  // Content, quotes, commas, tabs and line breaks kept
    // The sqlite3 columns are fewer than the exported ones: the event, device and note at 3 to 5
    // have no counterpart in want, so DEVICE is compared with column 6 and CAMERA with column 7.
    EXPECT_EQ(want[i][3], r[6]);  // Register
    EXPECT_EQ(want[i][4], r[7]);  // Camera
  }
  // The event and device names from the day's tables.
  EXPECT_EQ("Transaction Start", rows[1][3]);
  EXPECT_FALSE(rows[1][4].empty());
}

TEST_F(CsvExportTest, ASecondExportOfTheSameSecondGetsASuffixAndACancelLeavesNoFile) {
  ASSERT_TRUE(RunResultCsvExport(Request(), nullptr).bOk);
  const ExportOutcome o = RunResultCsvExport(Request(), nullptr);
  ASSERT_TRUE(o.bOk) << o.strError;
  EXPECT_EQ(m_dir + "out\\search_20240603_091011_2.csv", o.strPath);
  // Asks for a cancel from the very first question on.
  struct Cancel : IExportProgress {
    bool Cancelled() override { return true; }
    void Progress(int) override {}
  } c;
  const ExportOutcome x = RunResultCsvExport(Request(), &c);
  EXPECT_TRUE(x.bCancelled);
  // The two files are those of the earlier exports; the cancelled one added neither a third file
  // nor a temporary one.
  EXPECT_EQ(2u, FolderEntries(m_dir + "out").size());
  CsvRequest q = Request();
  q.strFolder = m_dir + "DataBase";
  EXPECT_NE(std::string::npos, RunResultCsvExport(q, nullptr).strError.find("lies in the recorder's folders"));
}


TEST(CsvSliceQueryTest, OnlyTheSearchsRangesAreNarrowed) {
  AdvSlot slot{ts::MakeTime(2024, 6, 1, 8, 0, 0), ts::MakeTime(2024, 6, 1, 8, 59, 59)};
  // A text that looks like a range stays as it is.
  const std::string extra = BuildExtraConditions("EVENT=3", BuildTextClause("it's TIME BETWEEN #2024-6-1 8:0:0# AND #x#"));
  // Gives one SELECT arm per register, here 1 and 3, with the same time range and the same extra
  // conditions in both.
  const std::string sql = BuildSlotSql(std::vector<DWORD>(1, (1u << 0) | (1u << 2)), slot, extra);
  CSlicedQuery q;
  ASSERT_TRUE(q.Parse(sql)) << sql;
  EXPECT_EQ(0, ts::CompareTime(slot.From, q.From()));
  EXPECT_EQ(0, ts::CompareTime(slot.To, q.To()));
  const std::string arm = " AND EVENT=3 AND CONTENT LIKE '%it''s TIME BETWEEN #2024-6-1 8:0:0# AND #x#%'";
  const SYSTEMTIME a = ts::MakeTime(2024, 6, 1, 8, 20, 0), b = ts::MakeTime(2024, 6, 1, 8, 40, 0);
  // A slice with an end is half-open: TIME >= 8:20:00 and TIME < 8:40:00. A row at exactly 8:40:00
  // belongs to the next slice, so neighbouring slices neither repeat nor lose it. The apostrophe
  // in the text is doubled and the range inside the quotes is untouched.
  EXPECT_EQ("SELECT * FROM DATA_REGISTER01 WHERE TIME >= #2024-6-1 8:20:0# AND TIME < #2024-6-1 8:40:0#" + arm +
                " UNION ALL SELECT * FROM DATA_REGISTER03 WHERE TIME >= #2024-6-1 8:20:0# AND TIME < #2024-6-1 8:40:0#" +
                arm + " ORDER BY TIME,ID",
            q.Slice(a, &b));
  // Without an end the slice is the last one and runs up to and including the slot's own end, or
  // the rows of 8:59:59 would be lost.
  EXPECT_NE(std::string::npos, q.Slice(b, nullptr).find("TIME >= #2024-6-1 8:40:0# AND TIME <= #2024-6-1 8:59:59# AND"));

  // Queries of another form are read whole.
  const char* others[] = {
      "SELECT * FROM DATA_REGISTER01 ORDER BY TIME,ID",
      "SELECT * FROM DATA_REGISTER01 WHERE TIME BETWEEN #6/1/2024 8:00:00# AND #2024-6-1 8:59:59#",
      "SELECT * FROM A WHERE TIME BETWEEN #2024-6-1 8:0:0# AND #2024-6-1 8:59:59# UNION ALL "
      "SELECT * FROM B WHERE TIME BETWEEN #2024-6-1 9:0:0# AND #2024-6-1 9:59:59#",
      "SELECT * FROM A WHERE TIME BETWEEN #2024-6-1 9:0:0# AND #2024-6-1 8:59:59#",
      "SELECT * FROM A WHERE TIME BETWEEN #2024-6-1 8:0:0# AND #2024-6-1 8:59:59# AND CONTENT LIKE '%x",
  };
  // In turn: no range at all, a date in another form, two arms with different ranges, a range that
  // ends before it starts, and a text literal that is never closed.
  for (const char* o : others) EXPECT_FALSE(CSlicedQuery().Parse(o)) << o;
}

// An hour of many rows on two registers: a burst within one second, a row every second
// for ten minutes, sparse rows, and the hour's first and last second.
class CsvSliceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = tstest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    CreateDirectoryA((m_dir + "DataBase").c_str(), nullptr);
    std::vector<advtest::Line> lines = {{1, 10, 0, 0, 0, 0, "first second"}, {3, 10, 59, 59, 999, 1, "last second"}};
    // All 300 rows share the second 10:00:05 and alternate between the registers. The slice bounds
    // are whole seconds, so no bound can split this burst, however few rows a slice should hold.
    for (int i = 0; i < 300; ++i) lines.push_back({i % 2 ? 3 : 1, 10, 0, 5, (i * 7) % 1000, 3, "burst " + std::to_string(i)});
    // Runs from 10:20:00 to 10:29:59; each third second goes to register 3. For example s = 125 is
    // 10:22:05 on register 1.
    for (int s = 0; s < 600; ++s) lines.push_back({s % 3 ? 1 : 3, 10, 20 + s / 60, s % 60, 0, 3, "\"every\", second"});
    for (int m = 31; m < 59; m += 4) lines.push_back({1, 10, m, 17, 500, 3, "sparse"});
    lines.push_back({1, 11, 0, 0, 0, 3, "next hour"});
    // 2 + 300 + 600 + 7 + 1 = 910 lines, all on the two searched registers, so the export must
    // report the same number of rows.
    m_nLines = int(lines.size());
    std::string err;
    ASSERT_TRUE(advtest::WriteDay(AdvDayFilePath(m_dir, m_day, 2), m_day, lines, &err)) << err;
    AdvSearchParams params;
    params.PeriodStart = m_day;
    params.PeriodEnd = ts::MakeTime(2024, 6, 1, 23, 59, 59, 999);
    params.RegisterMask.assign(1, (1u << 0) | (1u << 2));
    NoStop p;
    ASSERT_FALSE(RunAdvSearchWorker(params, m_dir, 2, p, 1));
  }
  std::string Export(int nSliceRows) {
    CsvRequest q;
    // A folder per slice size: with the same clock, exports into one folder would get suffixed
    // names.
    q.strFolder = m_dir + "out" + std::to_string(nSliceRows) + "\\";
    q.Now = ts::MakeTime(2024, 6, 3, 9, 10, 11);
    q.nSliceRows = nSliceRows;
    const ExportOutcome o = RunResultCsvExport(q, nullptr);
    EXPECT_TRUE(o.bOk) << o.strError;
    EXPECT_EQ(m_nLines, o.nRows);
    return ReadAll(o.strPath);
  }
  const SYSTEMTIME m_day = ts::MakeTime(2024, 6, 1);
  std::string m_dir;
  int m_nLines = 0;
};

TEST_F(CsvSliceTest, SlicesGiveTheRowsOfOneReadByteForByte) {
  const std::string whole = Export(1000000);  // the hour in one read
  const auto rows = ParseCsv(whole.substr(3));
  const std::vector<std::string> want =
      advtest::SqliteRows(m_dir, m_day, ts::MakeTime(2024, 6, 1, 23, 59, 59), {1, 3}, "");
  ASSERT_EQ(want.size() + 1, rows.size());
  // The reference lines carry the ID after their first bar. Comparing IDs in order first shows
  // that the single read is right before it serves as the measure for the slices.
  for (size_t i = 0; i < want.size(); ++i)
    ASSERT_EQ(want[i].substr(want[i].find('|') + 1), rows[i + 1][0]) << i;
  // 1, 7 and 64 are smaller than the burst of 300 rows in one second, 500 is larger.
  for (int n : {1, 7, 64, 500}) EXPECT_EQ(whole, Export(n)) << n << " rows a slice";
}

}  // namespace
}  // namespace exptest
