// Jet SQL helpers and connection string templates (pure functions).
#include <gtest/gtest.h>

#include "taldb/ConnectionString.h"
#include "taldb/JetDialect.h"

namespace {

// Checks the taldb helpers that turn Jet-style SQL into text for the driver and fill in connection
// string templates. Nothing here opens a database: text goes in, and the returned text, or a flag
// with its output arguments, is compared. The larger input sets are tables of cases, and the loop
// over a table prints something from its case when a check fails.
struct RewriteCase {
  const char* what;
  const char* in;
  const char* out;
};

// Input that must stay as it is has the same text in both columns, so a refused literal is
// expected back unchanged, hashes included. An accepted one becomes a quoted, zero-padded
// year-month-day with a 24-hour time, where a missing time counts as midnight. In #3/5/2024
// 1:02:03 PM# the month comes first and the hour is 1 + 12 = 13, which gives '2024-03-05
// 13:02:03'.
const RewriteCase kRewrites[] = {
    {"ISO date and time, padded", "TIME >= #2024-1-2 3:4:5#", "TIME >= '2024-01-02 03:04:05'"},
    {"date only", "TIME < #2024-03-05#", "TIME < '2024-03-05 00:00:00'"},
    {"slashes, year first", "#2024/3/5 10:00#", "'2024-03-05 10:00:00'"},
    {"US month/day/year", "#3/5/2024 10:20:30#", "'2024-03-05 10:20:30'"},
    {"US with PM", "#3/5/2024 1:02:03 PM#", "'2024-03-05 13:02:03'"},
    {"12 AM is midnight", "#3/5/2024 12:00 AM#", "'2024-03-05 00:00:00'"},
    {"12 PM is noon", "#3/5/2024 12:00 pm#", "'2024-03-05 12:00:00'"},
    {"two-digit year 29 is 2029", "#1/2/29#", "'2029-01-02 00:00:00'"},
    {"two-digit year 30 is 1930", "#1/2/30#", "'1930-01-02 00:00:00'"},
    {"spaces inside the hashes", "# 2024-01-02 #", "'2024-01-02 00:00:00'"},
    {"several literals", "TIME >= #2024-03-05 10:00:00# AND TIME < #2024-03-05 11:00:00# OR TIME = #1/1/2020#",
     "TIME >= '2024-03-05 10:00:00' AND TIME < '2024-03-05 11:00:00' OR TIME = '2020-01-01 00:00:00'"},
    {"literal in a single-quoted string untouched", "CONTENT = '#2024-01-02#' AND TIME > #2024-01-02#",
     "CONTENT = '#2024-01-02#' AND TIME > '2024-01-02 00:00:00'"},
    {"doubled quote keeps the string open", "CONTENT = 'it''s #2024-01-02#' OR TIME = #2024-01-02#",
     "CONTENT = 'it''s #2024-01-02#' OR TIME = '2024-01-02 00:00:00'"},
    {"double-quoted string untouched", "CONTENT = \"#1/2/2024#\"", "CONTENT = \"#1/2/2024#\""},
    {"bracketed name untouched", "SELECT [#2024-01-02#] FROM T", "SELECT [#2024-01-02#] FROM T"},
    {"unterminated string: rest untouched", "CONTENT = '#2024-01-02#", "CONTENT = '#2024-01-02#"},
    {"lone hash", "CONTENT LIKE 'A' # 5", "CONTENT LIKE 'A' # 5"},
    {"hash without a closing one", "TIME > #2024-01-02", "TIME > #2024-01-02"},
    {"not a date between hashes, literal after it", "A # B # C AND TIME = #2024-01-02#",
     "A # B # C AND TIME = '2024-01-02 00:00:00'"},
    {"day out of range", "#2023-02-29#", "#2023-02-29#"},
    {"leap day accepted", "#2024-02-29#", "'2024-02-29 00:00:00'"},
    {"month 13", "#2024-13-01#", "#2024-13-01#"},
    {"hour 24", "#2024-01-02 24:00:00#", "#2024-01-02 24:00:00#"},
    {"minute 60", "#2024-01-02 10:60#", "#2024-01-02 10:60#"},
    {"PM with hour 13", "#1/2/2024 13:00 PM#", "#1/2/2024 13:00 PM#"},
    {"mixed separators", "#2024-01/02#", "#2024-01/02#"},
    {"five-digit year", "#20240-01-02#", "#20240-01-02#"},
    {"three-digit year after month and day", "#1/2/202#", "#1/2/202#"},
    {"date glued to time", "#2024-01-0210:00#", "#2024-01-0210:00#"},
    {"trailing garbage", "#2024-01-02 10:00 xyz#", "#2024-01-02 10:00 xyz#"},
    {"time only is not rewritten", "#10:00:00#", "#10:00:00#"},
    {"empty hashes", "##", "##"},
    {"no literal at all", "SELECT * FROM [DATA_REGISTER01] ORDER BY [ID]",
     "SELECT * FROM [DATA_REGISTER01] ORDER BY [ID]"},
};

TEST(JetDialect, RewritesDateLiteralsOutsideQuotes) {
  for (const RewriteCase& c : kRewrites) {
    EXPECT_EQ(c.out, taldb::RewriteJetDates(c.in)) << c.what;
  }
}

// The text in orderBy is compared only when ok is true, so it means nothing in the refused rows.
struct OrderCase {
  const char* sort;
  bool ok;
  const char* orderBy;
};

// Accepted lists get names in brackets, directions in upper case and one space after a comma: " ID
// desc " becomes [ID] DESC. One bad entry refuses the whole list, as the trailing comma in "ID,"
// shows, and a name that already has brackets is refused too.
const OrderCase kOrders[] = {
    {"ID", true, "[ID]"},
    {"TIME, ID", true, "[TIME], [ID]"},
    {" ID desc ", true, "[ID] DESC"},
    {"TIME ASC,ID DESC", true, "[TIME] ASC, [ID] DESC"},
    {"", false, ""},
    {"ID,", false, ""},
    {"ID; DROP TABLE X", false, ""},
    {"ID SIDEWAYS", false, ""},
    {"[ID]", false, ""},
    {"1ID", false, ""},
};

TEST(JetDialect, SortListBecomesBracketedOrderBy) {
  for (const OrderCase& c : kOrders) {
    std::string out;
    EXPECT_EQ(c.ok, taldb::BuildOrderBy(c.sort, out)) << c.sort;
    if (c.ok) {
      EXPECT_EQ(c.orderBy, out) << c.sort;
    }
  }
}

TEST(ConnectionString, TemplateExpandsEveryPathToken) {
  EXPECT_EQ(L"Driver={SQLite3};Database=/tmp/a.mdb;NoCreat=1;Timeout=300;",
            taldb::ExpandConnectionTemplate(taldb::DefaultConnectionTemplate(), L"/tmp/a.mdb"));
  EXPECT_EQ(L"A=x;B=x;", taldb::ExpandConnectionTemplate(L"A={path};B={path};", L"x"));
  EXPECT_EQ(L"DSN=pos;", taldb::ExpandConnectionTemplate(L"DSN=pos;", L"x"));
}

// A file locked by its writer costs a statement at most the busy timeout, whatever the
// template of the settings says, unless it sets a timeout itself.
TEST(ConnectionString, SqliteTemplatesGetABoundedBusyTimeout) {
  const struct {
    const wchar_t* templ;
    const wchar_t* expected;
  } cases[] = {
      {L"Driver={SQLite3};Database={path};NoCreat=1;", L"Driver={SQLite3};Database={path};NoCreat=1;Timeout=300;"},
      {L"Driver={SQLite3};Database={path}", L"Driver={SQLite3};Database={path};Timeout=300;"},
      {L"Driver={SQLite3};Database={path};timeout = 50;", L"Driver={SQLite3};Database={path};timeout = 50;"},
      {L"Driver={SQLite3};Database={path};LockTimeoutX=1;", L"Driver={SQLite3};Database={path};LockTimeoutX=1;Timeout=300;"},
      {L"Driver={Microsoft Access Driver (*.mdb)};Dbq={path};", L"Driver={Microsoft Access Driver (*.mdb)};Dbq={path};"},
      {taldb::DefaultConnectionTemplate(), taldb::DefaultConnectionTemplate()},
  };
  for (const auto& c : cases) EXPECT_EQ(std::wstring(c.expected), taldb::WithBusyTimeout(c.templ)) << c.templ;
}

TEST(ConnectionString, AccessTemplatesAreRecognised) {
  EXPECT_TRUE(taldb::IsAccessTemplate(L"Driver={Microsoft Access Driver (*.mdb)};Dbq={path};"));
  EXPECT_TRUE(taldb::IsAccessTemplate(L"Driver={Microsoft Access Driver (*.mdb, *.accdb)};DBQ={path};"));
  EXPECT_TRUE(taldb::IsAccessTemplate(L"driver={microsoft access driver (*.mdb)};dbq={path};"));
  EXPECT_FALSE(taldb::IsAccessTemplate(taldb::DefaultConnectionTemplate()));
}

// Outside Wine the answer is false even with setting 1. Under Wine, 0 and 1 decide by themselves,
// while -1 goes by the template: the SQLite one takes a Unix path, the Access one does not. The
// value 7 gives the SQLite template the same answer as -1.
TEST(ConnectionString, UnixPathsOnlyUnderWine) {
  const std::wstring sqlite = taldb::DefaultConnectionTemplate();
  const std::wstring access = L"Driver={Microsoft Access Driver (*.mdb)};Dbq={path};";
  struct {
    const std::wstring* templ;
    int setting;
    bool wine;
    bool unixPath;
  } cases[] = {
      {&sqlite, -1, true, true},  {&access, -1, true, false}, {&sqlite, 0, true, false}, {&access, 1, true, true},
      {&sqlite, -1, false, false}, {&sqlite, 1, false, false}, {&sqlite, 7, true, true},
  };
  for (auto& c : cases) {
    EXPECT_EQ(c.unixPath, taldb::UsesUnixPath(*c.templ, c.setting, c.wine))
        << (c.templ == &sqlite ? "sqlite" : "access") << " setting " << c.setting << " wine " << c.wine;
  }
}

// A semicolon or a brace in the path would be read as connection string syntax, so
// a.mdb;Driver={Other} could bring in an attribute of its own. Spaces, parentheses and backslashes
// pass as ordinary characters.
TEST(ConnectionString, PathsThatWouldAddAttributesAreRefused) {
  EXPECT_TRUE(taldb::IsSafeConnectionValue(L"/tmp/db/pos20240305.mdb"));
  EXPECT_TRUE(taldb::IsSafeConnectionValue(L"C:\\Rec (1)\\pos20240305.mdb"));
  EXPECT_FALSE(taldb::IsSafeConnectionValue(L""));
  EXPECT_FALSE(taldb::IsSafeConnectionValue(L"/tmp/a.mdb;Driver={Other}"));
  EXPECT_FALSE(taldb::IsSafeConnectionValue(L"/tmp/{a}.mdb"));
}

TEST(JetDialect, ContainsPatternsMatchWildcardsLiterallyInBothForms) {
  // Upper-case ASCII other than I and S stands for itself; everything else is a wildcard.
  auto exact = [](wchar_t c) { return c < 128 && c != L'I' && c != L'S'; };
  // The literals field counts the needle characters that still stand for themselves in the
  // pattern, escaped or not; those replaced by _ are left out. MILK keeps M, L and K, so 3, while
  // 50%_X keeps its five although the pattern grows longer.
  struct Case {
    const wchar_t* needle;
    bool access;
    const wchar_t* pattern;
    bool escape;
    int literals;
  } cases[] = {
      {L"ABC", false, L"%ABC%", false, 3},
      {L"50%_X", false, L"%50\\%\\_X%", true, 5},
      {L"A\\B", false, L"%A\\\\B%", true, 3},
      {L"O'B", false, L"%O'B%", false, 3},
      {L"CAF\u00C9", false, L"%CAF_%", false, 3},
      {L"MILK", false, L"%M_LK%", false, 3},
      {L"50%_X", true, L"%50[%][_]X%", false, 5},
      {L"*?#[]", true, L"%[*][?][#][[]]%", false, 5},
      {L"\u00C4\u00D6", true, L"%__%", false, 0},
  };
  for (const Case& c : cases) {
    // Both outputs start at values the case does not expect, so a call that leaves one of them
    // unwritten fails the comparison.
    bool escape = !c.escape;
    int literals = -1;
    EXPECT_EQ(std::wstring(c.pattern), taldb::BuildContainsPattern(c.needle, c.access, exact, &escape, &literals))
        << (c.access ? "access" : "sqlite");
    EXPECT_EQ(c.escape, escape);
    EXPECT_EQ(c.literals, literals);
  }
}

// The search text does not appear in the SQL: the two key bounds and the pattern are question
// marks, in that order. The flags choose MIN or MAX and whether an ESCAPE clause follows; for the
// first-row query the flag chooses LIMIT 1 or TOP 1.
TEST(JetDialect, FindAndProbeQueriesTakeTheTextAsAParameter) {
  EXPECT_EQ("SELECT MIN([ID]) FROM [DATA_REGISTER01] WHERE [ID] >= ? AND [ID] <= ? AND [CONTENT] LIKE ?",
            taldb::BuildFindKeyQuery("DATA_REGISTER01", "ID", "CONTENT", true, false));
  EXPECT_EQ("SELECT MAX([ID]) FROM [T] WHERE [ID] >= ? AND [ID] <= ? AND [C] LIKE ? ESCAPE '\\'",
            taldb::BuildFindKeyQuery("T", "ID", "C", false, true));
  EXPECT_EQ("SELECT [ID] FROM [T] LIMIT 1", taldb::BuildFirstRowQuery("T", "ID", false));
  EXPECT_EQ("SELECT TOP 1 [ID] FROM [T]", taldb::BuildFirstRowQuery("T", "ID", true));
  EXPECT_EQ("SELECT * FROM [T] LIMIT 1", taldb::BuildFirstRowQuery("T", "", false));
}

}  // namespace
