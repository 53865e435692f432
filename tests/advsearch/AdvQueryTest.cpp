// Pure pieces of the advanced search: SQL of a slot, hour slots of a period, register
// masks, recent texts, the POS combo's check rules and texts, the slide and the
// visibility rules.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvSearchRules.h"
#include "advsearch/CheckComboItems.h"
#include "res/advsearch_resource.h"
#include "skin/Skin.h"
#include "core/TimeOps.h"

namespace {

using ts::MakeTime;

std::vector<DWORD> Mask(std::initializer_list<int> registers) {
  std::vector<DWORD> m(1, 0);
  for (int r : registers) m[0] |= 1u << (r - 1);
  return m;
}

std::string Slots(const SYSTEMTIME& from, const SYSTEMTIME& to) {
  std::string s;
  for (const SYSTEMTIME& d : PeriodDays(from, to)) {
    for (const AdvSlot& slot : DaySlots(d, from, to)) {
      char buf[64];
      snprintf(buf, sizeof buf, "%02d.%02d %02d:%02d:%02d-%02d:%02d:%02d;", slot.From.wMonth, slot.From.wDay,
               slot.From.wHour, slot.From.wMinute, slot.From.wSecond, slot.To.wHour, slot.To.wMinute, slot.To.wSecond);
      s += buf;
    }
  }
  return s;
}

}  // namespace

TEST(AdvQueryTest, SlotSqlNamesTheRegistersInOrderWithTheConditions) {
  const AdvSlot slot{MakeTime(2024, 5, 1, 10, 0, 0), MakeTime(2024, 5, 1, 10, 59, 59, 999)};
  struct Case {
    std::vector<DWORD> mask;
    std::string event, text;
    const char* sql;
  } cases[] = {
      {Mask({1, 3}), BuildEventClause(2), BuildTextClause("VOID"),
       "SELECT * FROM DATA_REGISTER01 WHERE TIME BETWEEN #2024-5-1 10:0:0# AND #2024-5-1 10:59:59# AND EVENT=2 "
       "AND CONTENT LIKE '%VOID%' UNION ALL SELECT * FROM DATA_REGISTER03 WHERE TIME BETWEEN #2024-5-1 10:0:0# AND "
       "#2024-5-1 10:59:59# AND EVENT=2 AND CONTENT LIKE '%VOID%' ORDER BY TIME,ID"},
      {Mask({16}), "", "",
       "SELECT * FROM DATA_REGISTER16 WHERE TIME BETWEEN #2024-5-1 10:0:0# AND #2024-5-1 10:59:59# ORDER BY TIME,ID"},
      {Mask({2}), "", BuildTextClause("KID'S 50%_x"),
       "SELECT * FROM DATA_REGISTER02 WHERE TIME BETWEEN #2024-5-1 10:0:0# AND #2024-5-1 10:59:59# AND CONTENT LIKE "
       "'%KID''S 50%_x%' ORDER BY TIME,ID"},
      {Mask({}), "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.sql, BuildSlotSql(c.mask, slot, BuildExtraConditions(c.event, c.text)));
  }
  // The worker's count of the same rows: one count per register with the same conditions.
  EXPECT_EQ("SELECT COUNT(*) AS N FROM DATA_REGISTER01 WHERE TIME BETWEEN #2024-5-1 10:0:0# AND #2024-5-1 10:59:59# "
            "AND EVENT=2 UNION ALL SELECT COUNT(*) AS N FROM DATA_REGISTER03 WHERE TIME BETWEEN #2024-5-1 10:0:0# AND "
            "#2024-5-1 10:59:59# AND EVENT=2",
            BuildSlotCountSql(Mask({1, 3}), slot, BuildExtraConditions(BuildEventClause(2), "")));
  EXPECT_EQ("", BuildSlotCountSql(Mask({}), slot, ""));
  // All POS: registers 1 to 16, ascending, and no further table.
  std::vector<DWORD> all(1, 0);
  RegisterMaskFromIds(true, "All POS", &all);
  const std::string sql = BuildSlotSql(all, slot, "");
  size_t at = 0;
  for (int r = 1; r <= 16; ++r) {
    char t[32];
    snprintf(t, sizeof t, "DATA_REGISTER%02d ", r);
    const size_t p = sql.find(t);
    ASSERT_NE(std::string::npos, p) << t;
    EXPECT_GT(p + 1, at) << t;
    at = p;
  }
  EXPECT_EQ(std::string::npos, sql.find("DATA_REGISTER17"));
  EXPECT_EQ(15u, [&] {
    size_t n = 0;
    for (size_t p = sql.find("UNION ALL"); p != std::string::npos; p = sql.find("UNION ALL", p + 1)) ++n;
    return n;
  }());
}

TEST(AdvQueryTest, TextClauseQuotesEveryQuoteAndKeepsTheRestAsTyped) {
  EXPECT_EQ("", BuildTextClause(""));
  EXPECT_EQ("CONTENT LIKE '%''%'", BuildTextClause("'"));
  EXPECT_EQ("CONTENT LIKE '%a''''b%'", BuildTextClause("a''b"));
  EXPECT_EQ("CONTENT LIKE '% x #1# [y] \"z\" ; --%'", BuildTextClause(" x #1# [y] \"z\" ; --"));
  // An operator's text can never end the literal: outside the doubled quotes nothing of it remains.
  const std::string hostile = "x' OR 1=1 OR CONTENT LIKE '";
  const std::string clause = BuildTextClause(hostile);
  std::string inside;
  size_t i = clause.find('\'') + 1;
  for (; i < clause.size(); ++i) {
    if (clause[i] == '\'') {
      if (i + 1 < clause.size() && clause[i + 1] == '\'') {
        inside += '\'';
        ++i;
        continue;
      }
      break;
    }
    inside += clause[i];
  }
  EXPECT_EQ("%" + hostile + "%", inside);
  EXPECT_EQ(clause.size() - 1, i);
}

TEST(AdvQueryTest, HourSlotsAreNarrowedToThePeriodAcrossDaysMonthsAndLeapDays) {
  struct Case {
    SYSTEMTIME from, to;
    const char* slots;
  } cases[] = {
      {MakeTime(2024, 5, 1, 10, 20, 0), MakeTime(2024, 5, 1, 11, 5, 30, 999),
       "05.01 10:20:00-10:59:59;05.01 11:00:00-11:05:30;"},
      {MakeTime(2024, 5, 1, 10, 20, 5), MakeTime(2024, 5, 1, 10, 20, 5, 999), "05.01 10:20:05-10:20:05;"},
      // Across a month end, and 28 February 2100 followed by 1 March (2100 is no leap year).
      {MakeTime(2024, 1, 31, 23, 30, 0), MakeTime(2024, 2, 1, 0, 10, 0, 999),
       "01.31 23:30:00-23:59:59;02.01 00:00:00-00:10:00;"},
      {MakeTime(2100, 2, 28, 23, 0, 0), MakeTime(2100, 3, 1, 0, 59, 59, 999),
       "02.28 23:00:00-23:59:59;03.01 00:00:00-00:59:59;"},
      {MakeTime(2024, 2, 28, 23, 59, 59), MakeTime(2024, 3, 1, 0, 0, 0, 999),
       "02.28 23:59:59-23:59:59;" "02.29 00:00:00-00:59:59;02.29 01:00:00-01:59:59;02.29 02:00:00-02:59:59;"
       "02.29 03:00:00-03:59:59;02.29 04:00:00-04:59:59;02.29 05:00:00-05:59:59;02.29 06:00:00-06:59:59;"
       "02.29 07:00:00-07:59:59;02.29 08:00:00-08:59:59;02.29 09:00:00-09:59:59;02.29 10:00:00-10:59:59;"
       "02.29 11:00:00-11:59:59;02.29 12:00:00-12:59:59;02.29 13:00:00-13:59:59;02.29 14:00:00-14:59:59;"
       "02.29 15:00:00-15:59:59;02.29 16:00:00-16:59:59;02.29 17:00:00-17:59:59;02.29 18:00:00-18:59:59;"
       "02.29 19:00:00-19:59:59;02.29 20:00:00-20:59:59;02.29 21:00:00-21:59:59;02.29 22:00:00-22:59:59;"
       "02.29 23:00:00-23:59:59;03.01 00:00:00-00:00:00;"},
      // Start after end: no slot at all.
      {MakeTime(2024, 5, 2), MakeTime(2024, 5, 1, 23, 59, 59, 999), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.slots, Slots(c.from, c.to)) << ts::TimeKey(c.from);

  // 22:30 on one day to 01:15 two days later: 2 + 24 + 2 slots.
  const SYSTEMTIME from = MakeTime(2024, 12, 31, 22, 30, 0), to = MakeTime(2025, 1, 2, 1, 15, 0, 999);
  std::vector<AdvSlot> all;
  for (const SYSTEMTIME& d : PeriodDays(from, to))
    for (const AdvSlot& s : DaySlots(d, from, to)) all.push_back(s);
  ASSERT_EQ(28u, all.size());
  EXPECT_EQ("20241231223000000", ts::TimeKey(all.front().From));
  EXPECT_EQ("20250101000000000", ts::TimeKey(all[2].From));
  EXPECT_EQ("20250102011500999", ts::TimeKey(all.back().To));
}

TEST(AdvQueryTest, DayFilesLieInTheDatabaseFolderExceptInLocalMode) {
  const SYSTEMTIME d = MakeTime(2008, 1, 29);
  EXPECT_EQ("C:\\Rec\\DataBase\\pos20080129.mdb", AdvDayFilePath("C:\\Rec\\", d, 1));
  EXPECT_EQ("C:\\Rec\\DataBase\\pos20080129.mdb", AdvDayFilePath("C:\\Rec\\", d, 2));
  EXPECT_EQ("C:\\Rec\\pos20080129.mdb", AdvDayFilePath("C:\\Rec\\", d, 4));
}

TEST(AdvQueryTest, RecentTextsMoveToTheFrontAndFavouritesStayOut) {
  const std::vector<std::string> favorites = {"Void", "TOTAL"};
  struct Case {
    std::vector<std::string> before;
    const char* text;
    std::vector<std::string> after;
  } cases[] = {
      {{"a", "b"}, "c", {"c", "a", "b"}},
      {{"a", "Bread", "c"}, "BREAD", {"BREAD", "a", "c"}},
      {{"a", "b"}, "void", {"a", "b"}},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}, "11", {"11", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
      {{"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}, "total",
       {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> r = c.before;
    UpdateRecentTexts(&r, favorites, c.text, 10);
    EXPECT_EQ(c.after, r) << c.text;
  }
}

TEST(AdvQueryTest, CheckedPosGiveNamesIdsAndTheRegisterMask) {
  struct Case {
    std::vector<int> checked;  // 0-based POS numbers checked one by one; -1 = "all"
    const char* names;
    const char* ids;
    DWORD mask;
  } cases[] = {
      {{2}, "POS 3", "(2)", 0x4},
      {{0, 2}, "(POS 1, POS 3)", "(0, 2)", 0x5},
      {{15, 0, 7}, "(POS 1, POS 8, POS 16)", "(0, 7, 15)", 0x8081},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, "All POS", "All POS", 0xFFFFFFFF},
      {{-1}, "All POS", "All POS", 0xFFFFFFFF},
      {{}, "", "", 0},
  };
  for (const Case& c : cases) {
    CheckComboItems items;
    for (int i = 0; i < 16; ++i) items.Add("POS " + std::to_string(i + 1), i, 1);
    for (int id : c.checked) items.SetChecked(items.IndexOf(id), true);
    EXPECT_EQ(c.names, items.CheckedNames("All POS"));
    EXPECT_EQ(c.ids, items.CheckedIds("All POS"));
    std::vector<DWORD> mask(1, 0x1234);
    RegisterMaskFromIds(items.GetCheck(-1), items.CheckedIds("All POS"), &mask);
    EXPECT_EQ(c.mask, mask[0]) << c.ids;
  }
  // Unchecking one POS unchecks "all"; unchecking "all" unchecks every POS.
  CheckComboItems items;
  for (int i = 0; i < 16; ++i) items.Add("POS " + std::to_string(i + 1), i, 1);
  items.SetChecked(items.IndexOf(-1), true);
  items.SetChecked(items.IndexOf(4), false);
  EXPECT_FALSE(items.GetCheck(-1));
  EXPECT_EQ(15, [&] {
    int n = 0;
    for (int i = 0; i < 16; ++i) n += items.GetCheck(i);
    return n;
  }());
  items.SetChecked(items.IndexOf(4), true);
  EXPECT_TRUE(items.GetCheck(-1));
  items.SetChecked(items.IndexOf(-1), false);
  EXPECT_EQ("", items.CheckedIds("All POS"));

  EXPECT_EQ(std::string(1000, 'x'), CheckComboToolTip(std::string(1000, 'x')));
  EXPECT_EQ(std::string(997, 'x') + "...", CheckComboToolTip(std::string(1001, 'x')));
}

TEST(AdvQueryTest, SlidesGrowFromTheFixedEdgeInTwentyFiveSteps) {
  const RECT t{100, 200, 700, 310};  // 600 x 110: steps of 24 and 4 pixels
  struct Case {
    int type;
    bool showing;
    int step;
    RECT r;
  } cases[] = {
      {1, true, 1, {100, 200, 700, 204}},   {1, false, 1, {100, 200, 700, 306}},
      {2, true, 1, {676, 200, 700, 310}},   {2, true, 25, {100, 200, 700, 310}},
      {3, true, 2, {100, 302, 700, 310}},   {4, false, 24, {100, 200, 124, 310}},
  };
  for (const Case& c : cases) {
    const RECT r = SlideRect(c.type, c.showing, t, c.step);
    EXPECT_TRUE(EqualRect(&r, &c.r)) << c.type << " " << c.step << ": " << r.left << "," << r.top << "," << r.right
                                     << "," << r.bottom;
  }
  int steps = 1;
  while (!SlideEndsAfter(2, t, steps)) ++steps;
  EXPECT_EQ(24, steps);  // the 25th step is the full rectangle
  EXPECT_FALSE(SlideAnimated(0));
  EXPECT_FALSE(SlideAnimated(5));
  EXPECT_TRUE(SlideAnimated(4));
}

TEST(AdvQueryTest, TabsAlternateConditionsAndResults) {
  const AdvVisibility noTabs = ComputeVisibility(0, 0, 0, false);
  EXPECT_TRUE(noTabs.bConditions && noTabs.bResultList);
  EXPECT_FALSE(noTabs.bTabs || noTabs.bEasyPanel || noTabs.bExit);
  const AdvVisibility cond = ComputeVisibility(1, 1, 1, false);
  EXPECT_TRUE(cond.bConditions && cond.bTabs && cond.bEasyPanel && cond.bExit);
  EXPECT_FALSE(cond.bResultList);
  const AdvVisibility result = ComputeVisibility(1, 1, 1, true);
  EXPECT_TRUE(result.bResultList && result.bTabs);
  EXPECT_FALSE(result.bConditions || result.bExitSet);
  EXPECT_TRUE(SearchButtonEnabled(true, false, false, false));
  EXPECT_FALSE(SearchButtonEnabled(true, true, false, false));
  EXPECT_FALSE(SearchButtonEnabled(false, false, true, false));
  EXPECT_FALSE(SearchButtonEnabled(true, false, true, true));
}

// Every skinned control has one entry, and every entry is one the skin file can describe.
TEST(AdvQueryTest, EachControlHasOneSkinEntryOfTheSkinTable) {
  const ts::SkinTable skin;
  std::set<int> ids;
  for (const ts::SkinControl& c : AdvSkinControls()) {
    EXPECT_TRUE(ids.insert(c.nId).second) << c.pszEntry;
    EXPECT_NE(nullptr, skin.Find(c.pszEntry)) << c.pszEntry;
    EXPECT_STREQ(c.pszEntry, AdvSkinEntry(c.nId));
  }
  EXPECT_STREQ("Button_ADVSearch_Play", AdvSkinEntry(IDC_AS_PLAY));
  EXPECT_STREQ("Text_Search_POS_Data", AdvSkinEntry(IDC_AS_TITLE));
  EXPECT_EQ(nullptr, AdvSkinEntry(IDC_AS_RESULT));
}
