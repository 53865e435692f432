// Rules of the secondary dialogs without windows, and the search-word lists' round trip
// through the settings file.
#include <gtest/gtest.h>

#include "dialogs/DialogRules.h"
#include "tests/dialogs/DialogFixture.h"

namespace {

using dlg::Texts;

// The cases call for the lowest unused number rather than one past the highest: with 1 and 3 taken
// the answer is 2, and a lone "NEWSEARCHTEXT 2" leaves 1 free. The last case guards against
// matching by prefix, since "NewSearchText 10" must not count as number 1 and must not push the
// result to 11.
TEST(FavoriteRules, NewTextTakesTheFirstFreeNumberIgnoringCase) {
  struct Case { Texts texts; const char* expect; } cases[] = {
      {{}, "NewSearchText 1"},
      {{"NewSearchText 1", "newsearchtext 2"}, "NewSearchText 3"},
      {{"NEWSEARCHTEXT 2"}, "NewSearchText 1"},
      {{"NewSearchText 1", "NewSearchText 3"}, "NewSearchText 2"},
      {{"NewSearchText 10", "NewSearchText 1"}, "NewSearchText 2"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expect, dlg::MakeNewText(c.texts, "NewSearchText"));
}

// Duplicates are whole texts that differ at most in case, so "TOTAL" and "TOTALS" can stand side
// by side. An empty list has no duplicate.
TEST(FavoriteRules, DuplicatesAndEditAcceptance) {
  EXPECT_FALSE(dlg::HasDuplicateNoCase({}));
  EXPECT_FALSE(dlg::HasDuplicateNoCase({"TOTAL", "TOTALS", "void"}));
  EXPECT_TRUE(dlg::HasDuplicateNoCase({"TOTAL", "cash", "Total"}));
  // The last argument is an index the search leaves out, which lets an item being edited ignore
  // itself. With 0 left out the match is "A" at index 2, and a one-item list has nothing left to
  // match, hence -1.
  EXPECT_EQ(2, dlg::FindNoCase({"a", "b", "A"}, "a", 0));
  EXPECT_EQ(-1, dlg::FindNoCase({"a"}, "a", 0));

  // An edit is taken when the new text differs from the old one and holds more than blanks or
  // tabs. A change of case alone counts as a difference, so "Cash" to "CASH" replaces the item
  // although the duplicate search would treat the two as equal.
  struct Edit { const char* before; const char* after; bool replaces; } edits[] = {
      {"Cash", "Cash", false},  {"Cash", "CASH", true}, {"Cash", "", false},
      {"Cash", "   ", false},   {"Cash", " \t ", false}, {"Cash", " Card ", true},
  };
  for (const Edit& e : edits) EXPECT_EQ(e.replaces, dlg::EditReplacesItem(e.before, e.after)) << e.after;
  EXPECT_EQ("5 / 100", dlg::FavoriteCounter(5));
  EXPECT_EQ("100 / 100", dlg::FavoriteCounter(100));
}

TEST(RecentRules, AcceptedTextGoesToTheFrontOnceUnlessItIsAFavorite) {
  // The list starts one over the limit of ten. After "new" goes in front, r0 to r8 remain behind
  // it and both r9 and r10 drop out.
  Texts eleven;
  for (int i = 0; i < 11; ++i) eleven.push_back("r" + std::to_string(i));
  Texts tenAfterNew = {"new"};
  tenAfterNew.insert(tenAfterNew.end(), eleven.begin(), eleven.begin() + 9);
  // The case with "total" shows that the old spelling is removed and the new one goes in front. In
  // the case with "R3" the text is a favorite, so r3 keeps its place in the middle, yet the list
  // is still cut from eleven to ten.
  struct Case { Texts recent; Texts favorites; const char* text; Texts expect; } cases[] = {
      {{}, {}, "TOTAL", {"TOTAL"}},
      {{"cash", "total", "void"}, {}, "TOTAL", {"TOTAL", "cash", "void"}},
      {{"cash", "void"}, {"Total"}, "TOTAL", {"cash", "void"}},
      {eleven, {"R3"}, "r3", Texts(eleven.begin(), eleven.begin() + 10)},
      {eleven, {}, "new", tenAfterNew},
      {{"a", "b"}, {}, "a", {"a", "b"}},
  };
  // The cases are not const because RememberText changes the recent list in place.
  for (Case& c : cases) {
    dlg::RememberText(&c.recent, c.favorites, c.text);
    EXPECT_EQ(c.expect, c.recent) << c.text;
  }
}

TEST(ConditionRules, SomeConditionAndATextWhenTextIsChosen) {
  using dlg::ConditionCheck;
  // The switches that count depend on the mode: start time, text and POS event in mode 0, but
  // start time, motion and alarm in mode 1. In mode 0 a chosen text switch needs a text even when
  // the event switch alone would be enough. The initialisers are positional, so the order of the
  // fields must stay as it is.
  struct Case {
    int mode;
    bool start, text, event, motion, alarm;
    const char* find;
    ConditionCheck expect;
  } cases[] = {
      {0, true, false, false, false, false, "", ConditionCheck::Ok},
      {0, false, false, false, false, false, "", ConditionCheck::NoCondition},
      {0, false, false, false, true, true, "", ConditionCheck::NoCondition},  // monitor switches do not count
      {0, false, true, false, false, false, "", ConditionCheck::NoText},
      {0, false, true, true, false, false, "", ConditionCheck::NoText},
      {0, false, true, false, false, false, "TOTAL", ConditionCheck::Ok},
      {0, false, false, true, false, false, "", ConditionCheck::Ok},
      {1, false, true, true, false, false, "x", ConditionCheck::NoCondition},  // POS switches do not count
      {1, true, false, false, false, false, "", ConditionCheck::Ok},
      {1, false, false, false, true, false, "", ConditionCheck::Ok},
  };
  for (const Case& c : cases) {
    SearchCondition s;
    s.bStartTime = c.start;
    s.bFindText = c.text;
    s.bPosEvent = c.event;
    s.bMotion = c.motion;
    s.bAlarm = c.alarm;
    s.strText = c.find;
    // The pointer difference prints the row number, as most rows have the same empty text and
    // could not be told apart by it.
    EXPECT_EQ(c.expect, dlg::CheckCondition(s, c.mode)) << &c - cases;
  }
}

TEST(NumberFieldRules, UnsignedWithinRange) {
  using dlg::UIntField;
  // Blanks around a number are accepted, but a sign or trailing letters are not. The eleven-digit
  // value does not fit in 32 bits and is reported as NotNumber, not as OutOfRange.
  struct Case { const char* text; unsigned lo, hi; UIntField expect; unsigned value; } cases[] = {
      {"1", 1, 60, UIntField::Ok, 1},        {"60", 1, 60, UIntField::Ok, 60},
      {" 7 ", 1, 60, UIntField::Ok, 7},      {"0", 1, 60, UIntField::OutOfRange, 0},
      {"61", 1, 60, UIntField::OutOfRange, 0}, {"1", 2, 60, UIntField::OutOfRange, 0},
      {"", 1, 60, UIntField::NotNumber, 0},  {"abc", 1, 60, UIntField::NotNumber, 0},
      {"-5", 1, 60, UIntField::NotNumber, 0}, {"5x", 1, 60, UIntField::NotNumber, 0},
      {"99999999999", 1, 60, UIntField::NotNumber, 0},
  };
  for (const Case& c : cases) {
    unsigned v = 0;
    EXPECT_EQ(c.expect, dlg::ParseUIntField(c.text, c.lo, c.hi, &v)) << c.text;
    // The output value is compared for accepted text only; these cases promise nothing about it
    // after a refusal.
    if (c.expect == UIntField::Ok) {
      EXPECT_EQ(c.value, v) << c.text;
    }
  }
  // The sum of position and delta is held within the limits: 60 + 1 stays 60, 2 - 1 with a lower
  // limit of 2 stays 2, and 30 + 5 gives 35.
  struct Spin { int pos, delta, lo, hi, expect; } spins[] = {
      {1, 1, 1, 60, 2}, {2, -1, 1, 60, 1}, {1, -1, 1, 60, 1}, {60, 1, 1, 60, 60}, {2, -1, 2, 60, 2}, {30, 5, 2, 60, 35}};
  for (const Spin& s : spins) EXPECT_EQ(s.expect, dlg::SpinValue(s.pos, s.delta, s.lo, s.hi));
  // Only the last argument differs between the two calls: 121 comes back when it is 120, and 0
  // when it is 200.
  EXPECT_EQ(0, dlg::DropDownWidth(100, 2, 17, 200));
  EXPECT_EQ(121, dlg::DropDownWidth(100, 2, 17, 120));
}

// ---- Search words in the settings file ----------------------------------------------------

class SearchWordsFile : public dlgtest::SettingsFolder {};

TEST_F(SearchWordsFile, LoadKeepsTheLimitsAndSkipsEmptyValues) {
  std::string ini = "[SearchWord]\nNum=25\n";
  // Key 3 is written with nothing after the equals sign, so the load meets a gap inside the range
  // it reads.
  for (int i = 1; i <= 25; ++i) ini += std::to_string(i) + "=" + (i == 3 ? "" : "w" + std::to_string(i)) + "\n";
  ini += "[DefaultSetting]\nnFavoriteText=150\n";
  for (int i = 1; i <= 150; ++i) ini += "Text" + std::to_string(i) + "=f" + std::to_string(i) + "\n";
  WriteIni(ini);
  // Old content in the list shows that loading replaces it instead of adding to it.
  g_saRecentTexts = {"stale"};
  LoadSearchWords();
  ASSERT_EQ(9u, g_saRecentTexts.size());  // "1".."10" read, "3" empty
  EXPECT_EQ("w1", g_saRecentTexts.front());
  // The gap closes up: w1 and w2 take indexes 0 and 1, and w4 moves to index 2.
  EXPECT_EQ("w4", g_saRecentTexts[2]);
  EXPECT_EQ("w10", g_saRecentTexts.back());
  ASSERT_EQ(100u, g_saFavoriteTexts.size());
  EXPECT_EQ("f100", g_saFavoriteTexts.back());
}

TEST_F(SearchWordsFile, NoFileMeansEmptyLists) {
  g_saFavoriteTexts = {"stale"};
  LoadSearchWords();
  EXPECT_TRUE(g_saRecentTexts.empty());
  EXPECT_TRUE(g_saFavoriteTexts.empty());
}

TEST_F(SearchWordsFile, SaveWritesAtMostTenAndLeavesLongerKeys) {
  // The file begins with more entries than the list to be saved, so keys 3 and 4 are left over
  // after the save.
  WriteIni("[SearchWord]\nNum=4\n1=a\n2=b\n3=c\n4=d\n");
  g_saRecentTexts = {"TOTAL", "CASH"};
  SaveSearchWords();
  EXPECT_EQ("2", Ini("SearchWord", "Num"));
  EXPECT_EQ("CASH", Ini("SearchWord", "2"));
  EXPECT_EQ("c", Ini("SearchWord", "3"));  // beyond the count: left as it was
  // Emptying the list first makes sure the texts compared below come from the file. They also show
  // that Num=2 keeps the leftover keys 3 and 4 out.
  g_saRecentTexts.clear();
  LoadSearchWords();
  // The extra parentheses are needed because the macro would otherwise split its arguments at the
  // comma inside the braces.
  EXPECT_EQ((Texts{"TOTAL", "CASH"}), g_saRecentTexts);

  g_saRecentTexts.clear();
  for (int i = 0; i < 12; ++i) g_saRecentTexts.push_back("t" + std::to_string(i));
  SaveSearchWords();
  EXPECT_EQ("10", Ini("SearchWord", "Num"));
  // No earlier step wrote key 11, so its absence shows that the save stopped at ten of the twelve
  // texts.
  EXPECT_EQ("<none>", Ini("SearchWord", "11"));
}

}  // namespace
