// The three secondary dialogs driven for real: each runs modal while a script inside its
// loop sets controls and presses buttons; results, stored settings and pictures checked.
#include <gtest/gtest.h>

#include <cstring>

#include "dialogs/AdvSearchSettingDlg.h"
#include "dialogs/DisplayTimeDlg.h"
#include "dialogs/SearchConditionDlg.h"
#include "res/resource.h"
#include "skin/Skin.h"
#include "tests/dialogs/DialogFixture.h"

namespace {

using dlgtest::Checked;
using dlgtest::Click;
using dlgtest::ClickExpectingBox;
using dlgtest::Enabled;
using dlgtest::RunModal;
using dlgtest::Text;
using Texts = std::vector<std::string>;

// ---- Display time ------------------------------------------------------------------------

// Presses one arrow of a spin with the mouse.
void ClickSpin(HWND hDlg, int id, bool bUp) {
  HWND h = GetDlgItem(hDlg, id);
  RECT rc;
  GetClientRect(h, &rc);
  // The control's client area is split into an upper and a lower arrow, and the click lands in the
  // middle of one of them: with a height of 20 the y is 5 for up and 15 for down.
  const LPARAM pt = MAKELPARAM(rc.right / 2, bUp ? rc.bottom / 4 : rc.bottom * 3 / 4);
  // SendMessage returns once the control has handled the message, so the caller can read the
  // changed field straight after this function. The release has to follow the press, or the spin
  // would be left in its pressed state for the next step.
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, pt);
  SendMessageA(h, WM_LBUTTONUP, 0, pt);
}

// An own fixture type gives these tests their own suite name, and the base set-up builds the
// folder name from it. Equal test names in two suites therefore don't share a folder.
class DisplayTimeDialog : public dlgtest::SettingsFolder {};

// Checks the lower bounds of both fields, 1 for the begin and 2 for the end, and that a step down
// at the bound leaves the number alone.
TEST_F(DisplayTimeDialog, SpinsStepWithinTheirRanges) {
  CDisplayTimeDlg d;
  // Both switches are on before the dialog opens, because a group that is switched off has its
  // spin disabled.
  d.m_bBeginTime = d.m_bEndTime = TRUE;
  // The steps run on one open dialog, so each row starts from the number the rows before it left:
  // the begin goes 1, 2, 1, 1 and the end 2, 2, 3, 2, 2. Changing their order changes the expected
  // texts.
  struct Step { int spin; bool up; int field; const char* shows; } steps[] = {
      {IDC_DT_BEGIN_SPIN, true, IDC_DT_BEGIN_SECONDS, "2"},
      {IDC_DT_BEGIN_SPIN, false, IDC_DT_BEGIN_SECONDS, "1"},
      {IDC_DT_BEGIN_SPIN, false, IDC_DT_BEGIN_SECONDS, "1"},
      {IDC_DT_END_SPIN, false, IDC_DT_END_SECONDS, "2"},
      {IDC_DT_END_SPIN, true, IDC_DT_END_SECONDS, "3"},
      {IDC_DT_END_SPIN, false, IDC_DT_END_SECONDS, "2"},
      {IDC_DT_END_SPIN, false, IDC_DT_END_SECONDS, "2"},
  };
  // The script runs inside DoModal, which returns before RunModal does, so capturing the locals by
  // reference is fine.
  INT_PTR r = RunModal(d, [&](HWND h) {
    EXPECT_EQ("1", Text(h, IDC_DT_BEGIN_SECONDS));
    EXPECT_EQ("2", Text(h, IDC_DT_END_SECONDS));
    for (const Step& s : steps) {
      ClickSpin(h, s.spin, s.up);
      EXPECT_EQ(s.shows, Text(h, s.field)) << &s - steps;
    }
    // A typed number is where the next step starts.
    SetDlgItemTextA(h, IDC_DT_BEGIN_SECONDS, "30");
    ClickSpin(h, IDC_DT_BEGIN_SPIN, true);
    EXPECT_EQ("31", Text(h, IDC_DT_BEGIN_SECONDS));
    Click(h, IDOK);
  });
  EXPECT_EQ(IDOK, r);
  // The controls are gone by now, so these members show what OK took over: the typed 30 plus one
  // step, and the end number after its last step.
  EXPECT_EQ(31u, d.m_nBeginSeconds);
  EXPECT_EQ(2u, d.m_nEndSeconds);
}

// Follows both groups through their switches: the begin group starts off and the end group on, one
// click each swaps them, and two more clicks turn the begin group off and on again.
TEST_F(DisplayTimeDialog, CheckBoxesSwitchTheirGroups) {
  CDisplayTimeDlg d;
  d.m_bEndTime = TRUE;
  d.m_nEndSeconds = 45;
  d.m_nBeginMode = 1;
  // The check boxes themselves are not in these lists, since they must stay usable to switch their
  // group back on.
  const int begin[] = {IDC_DT_EARLY, IDC_DT_DELAY, IDC_DT_BEGIN_SECONDS, IDC_DT_BEGIN_SEC_TEXT, IDC_DT_BEGIN_SPIN};
  const int end[] = {IDC_DT_CONTINUED, IDC_DT_END_SEC_TEXT, IDC_DT_END_SECONDS, IDC_DT_END_SPIN};
  INT_PTR r = RunModal(d, [&](HWND h) {
    EXPECT_TRUE(Checked(h, IDC_DT_DELAY));
    EXPECT_EQ("45", Text(h, IDC_DT_END_SECONDS));
    for (int id : begin) EXPECT_FALSE(Enabled(h, id)) << id;
    for (int id : end) EXPECT_TRUE(Enabled(h, id)) << id;
    dlgtest::Capture(h, "display_time_dialog");
    Click(h, IDC_DT_BEGIN_TIME);
    Click(h, IDC_DT_END_TIME);
    for (int id : begin) EXPECT_TRUE(Enabled(h, id)) << id;
    for (int id : end) EXPECT_FALSE(Enabled(h, id)) << id;
    // The mode is changed while the group is on. Switching the group off and on afterwards must
    // not lose the choice, which is why 0 is expected at the end although the dialog opened with
    // 1.
    Click(h, IDC_DT_EARLY);
    Click(h, IDC_DT_BEGIN_TIME);
    for (int id : begin) EXPECT_FALSE(Enabled(h, id)) << id;
    Click(h, IDC_DT_BEGIN_TIME);
    Click(h, IDOK);
  });
  EXPECT_EQ(IDOK, r);
  EXPECT_TRUE(d.m_bBeginTime);
  EXPECT_FALSE(d.m_bEndTime);
  EXPECT_EQ(0, d.m_nBeginMode);
}

TEST_F(DisplayTimeDialog, BadNumbersAreRefusedWhenTypedAndOnOk) {
  CDisplayTimeDlg d;
  d.m_bBeginTime = d.m_bEndTime = TRUE;
  d.m_nBeginSeconds = 5;
  // The numbers lie just outside the ranges. The 1 is refused for the end but is the smallest
  // number the begin accepts, so the two fields can't share one check. Text that is no number gets
  // a message of its own.
  struct Bad { int field; const char* text; const char* message; } bad[] = {
      {IDC_DT_BEGIN_SECONDS, "0", "Please enter an integer between 1 and 60."},
      {IDC_DT_BEGIN_SECONDS, "61", "Please enter an integer between 1 and 60."},
      {IDC_DT_END_SECONDS, "1", "Please enter an integer between 2 and 60."},
      {IDC_DT_BEGIN_SECONDS, "abc", "Please enter a positive integer."},
  };
  INT_PTR r = RunModal(d, [&](HWND h) {
    for (const Bad& b : bad) {
      // Typing brings the message at once...
      {
        // The watchdog has to be there before the text is set: the change notification arrives
        // within the call, and a message box opened from it holds up the call until the box is
        // gone.
        tstest::BoxWatchdog box("Tillscope", 5000);
        SetDlgItemTextA(h, b.field, b.text);
        EXPECT_TRUE(box.Wait()) << b.text;
        EXPECT_EQ(b.message, box.Text()) << b.text;
      }
      // ...and OK again, leaving the dialog open.
      EXPECT_EQ(b.message, ClickExpectingBox(h, IDOK, "Tillscope")) << b.text;
      // The field is put right with a number valid in both ranges. Otherwise the next row would
      // start with two bad fields, and OK might complain about the wrong one. The short watchdog
      // also proves that a good number brings no message.
      tstest::BoxWatchdog none("Tillscope", 300);
      SetDlgItemTextA(h, b.field, "20");
      EXPECT_FALSE(none.Wait()) << b.text;
    }
    SetDlgItemTextA(h, IDC_DT_BEGIN_SECONDS, "33");
    Click(h, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, r);
}

// ---- Search condition ---------------------------------------------------------------------

class SearchConditionDialog : public dlgtest::SettingsFolder {};

// Tries the combinations OK has to tell apart. A chosen but blank text is refused even when the
// event alone would be condition enough, as the fourth row shows.
TEST_F(SearchConditionDialog, GoNeedsAConditionAndATextWhenTextIsChosen) {
  struct Case {
    // The flags say which check boxes get a click. A click toggles, so this relies on a new dialog
    // object per row whose boxes start off.
    int mode;
    bool start, text, event;
    const char* find;
    const char* message;  // nullptr: accepted
  } cases[] = {
      {0, true, false, false, "", nullptr},
      {0, false, false, false, "", "No condition is selected!"},
      {0, false, true, false, "", "Text field does not have any item!"},
      {0, false, true, true, "", "Text field does not have any item!"},
      {0, false, false, true, "", nullptr},
      {1, false, false, false, "", "No condition is selected!"},
      {1, true, false, false, "", nullptr},
  };
  for (const Case& c : cases) {
    CSearchConditionDlg d;
    d.m_nMode = c.mode;
    std::string shown;
    INT_PTR r = RunModal(d, [&](HWND h) {
      if (c.start) Click(h, IDC_SC_START_TIME);
      if (c.text) Click(h, IDC_SC_USE_TEXT);
      if (c.event) Click(h, IDC_SC_USE_EVENT);
      SetDlgItemTextA(h, IDC_SC_FIND_TEXT, c.find);
      if (c.message) {
        // A refused OK leaves the dialog open, so Cancel has to end it. Without that the guard
        // timer in RunModal would end it with -2 and the result check below would fail.
        shown = ClickExpectingBox(h, IDOK, "Search Dialog");
        Click(h, IDCANCEL);
      } else {
        Click(h, IDOK);
      }
    });
    const int n = static_cast<int>(&c - cases);
    if (c.message) {
      EXPECT_EQ(IDCANCEL, r) << n;
      EXPECT_EQ(c.message, shown) << n;
    } else {
      EXPECT_EQ(IDOK, r) << n;
      EXPECT_EQ(c.start, d.m_Condition.bStartTime) << n;
      EXPECT_EQ(c.event, d.m_Condition.bPosEvent) << n;
    }
  }
}

// Opens the dialog with conditions preset instead of clicked, and compares the state of the
// controls with what the mode and the presets call for.
TEST_F(SearchConditionDialog, ControlsFollowModeAndConditions) {
  struct Case { int mode; bool text, event, start; } cases[] = {{0, true, false, true}, {0, false, true, false}, {1, true, true, true}};
  for (const Case& c : cases) {
    CSearchConditionDlg d;
    d.m_nMode = c.mode;
    d.m_Condition.bFindText = c.text;
    d.m_Condition.bPosEvent = c.event;
    d.m_Condition.bStartTime = c.start;
    // Set in both modes on purpose: mode 0 must show it cleared, mode 1 must keep it. The POS
    // switches are tested the other way round by the last row, which presets them in mode 1.
    d.m_Condition.bMotion = true;
    d.m_Condition.nDirection = 1;
    d.m_Condition.nEvent = 2;
    RunModal(d, [&](HWND h) {
      const bool pos = c.mode == 0;
      EXPECT_EQ(pos, Enabled(h, IDC_SC_USE_TEXT));
      EXPECT_EQ(pos, Enabled(h, IDC_SC_USE_EVENT));
      EXPECT_EQ(pos && c.text, Enabled(h, IDC_SC_FIND_TEXT));
      EXPECT_EQ(pos && c.event, Enabled(h, IDC_SC_EVENT));
      EXPECT_EQ(pos && c.text, Checked(h, IDC_SC_USE_TEXT));  // monitor mode clears the POS switches
      EXPECT_EQ(!pos, Checked(h, IDC_SC_MOTION));             // POS mode clears the monitor switches
      EXPECT_EQ(!pos, Enabled(h, IDC_SC_MOTION_LIST));
      EXPECT_EQ(c.start, Enabled(h, IDC_SC_DATE));
      EXPECT_EQ(c.start, Enabled(h, IDC_SC_TIME));
      // The check box is hidden in either mode, so its state above can be read but not seen by a
      // user.
      EXPECT_FALSE(IsWindowVisible(GetDlgItem(h, IDC_SC_MOTION)));
      EXPECT_EQ("Backward", Text(h, IDC_SC_DIRECTION));
      EXPECT_EQ("Transaction Void", Text(h, IDC_SC_EVENT));
      if (pos) {
        // One click inverts the preset, so the expectation is its negation: the first row turns
        // the text off, the second turns it on.
        Click(h, IDC_SC_USE_TEXT);
        EXPECT_EQ(!c.text, Enabled(h, IDC_SC_FIND_TEXT));
        Click(h, IDC_SC_START_TIME);
        EXPECT_EQ(!c.start, Enabled(h, IDC_SC_TIME));
      }
      Click(h, IDCANCEL);
    });
  }
}

TEST_F(SearchConditionDialog, GoTakesStartTimeDirectionEventAndRemembersTheText) {
  // Both sections hold a count and keys numbered from 1. The favourites come before the recent
  // texts in the combo box, which gives the five items expected below.
  WriteIni("[DefaultSetting]\nnFavoriteText=2\nText1=TOTAL\nText2=CASH\n"
           "[SearchWord]\nNum=3\n1=void\n2=change\n3=card\n");
  CSearchConditionDlg d;
  d.m_nMode = 0;
  d.m_Condition.bFindText = true;
  // Differs from the stored "change" in its first letter only, to show that the match ignores
  // letter case while the newly given spelling is the one kept.
  d.m_Condition.strText = "Change";
  Texts items;
  INT_PTR r = RunModal(d, [&](HWND h) {
    HWND hCombo = GetDlgItem(h, IDC_SC_FIND_TEXT);
    // The list is copied while the dialog is open, because the combo box no longer exists when
    // RunModal returns.
    for (int i = 0, n = static_cast<int>(SendMessageA(hCombo, CB_GETCOUNT, 0, 0)); i < n; ++i) {
      char sz[300] = {};
      SendMessageA(hCombo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(sz));
      items.push_back(sz);
    }
    EXPECT_EQ("Change", Text(h, IDC_SC_FIND_TEXT));
    EXPECT_EQ("Forward", Text(h, IDC_SC_DIRECTION));
    Click(h, IDC_SC_START_TIME);
    // The fields are year, month, day of week, day, hour, minute, second, milliseconds. Each value
    // carries a decoy half: the date holds 9:08:07 and the time holds 1 January 2025. The result
    // must combine 14 March 2026 with 17:45:30, and drop the 999 milliseconds.
    SYSTEMTIME date{2026, 3, 0, 14, 9, 8, 7, 6}, time{2025, 1, 0, 1, 17, 45, 30, 999};
    SendMessageA(GetDlgItem(h, IDC_SC_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&date));
    SendMessageA(GetDlgItem(h, IDC_SC_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&time));
    // CB_SETCURSEL sends the parent no CBN_SELCHANGE, so these picks reach the condition only if
    // the dialog reads the combo boxes itself. The event is picked before its switch is turned on
    // and has to survive that.
    SendMessageA(GetDlgItem(h, IDC_SC_DIRECTION), CB_SETCURSEL, 1, 0);
    SendMessageA(GetDlgItem(h, IDC_SC_EVENT), CB_SETCURSEL, 1, 0);
    Click(h, IDC_SC_USE_EVENT);
    dlgtest::Capture(h, "search_condition_dialog");
    Click(h, IDOK);
  });
  ASSERT_EQ(IDOK, r);
  EXPECT_EQ((Texts{"TOTAL", "CASH", "void", "change", "card"}), items);
  // The used text moves to the front and its old entry goes away: void, change, card becomes
  // Change, void, card. The other texts keep their order.
  EXPECT_EQ((Texts{"Change", "void", "card"}), g_saRecentTexts);
  EXPECT_EQ((Texts{"TOTAL", "CASH"}), g_saFavoriteTexts);
  // OK updates the list in memory but not the file, which still has the old spelling at its old
  // place.
  EXPECT_EQ("change", Ini("SearchWord", "2"));  // the caller saves
  EXPECT_EQ(1, d.m_Condition.nDirection);
  EXPECT_EQ(1, d.m_Condition.nEvent);
  EXPECT_TRUE(d.m_Condition.bPosEvent && d.m_Condition.bStartTime && d.m_Condition.bFindText);
  const SYSTEMTIME& s = d.m_Condition.stStart;
  EXPECT_EQ(2026, s.wYear);
  EXPECT_EQ(3, s.wMonth);
  EXPECT_EQ(14, s.wDay);
  EXPECT_EQ(17, s.wHour);
  EXPECT_EQ(45, s.wMinute);
  EXPECT_EQ(30, s.wSecond);
  EXPECT_EQ(0, s.wMilliseconds);
  EXPECT_EQ(0, s.wDayOfWeek);

  // A favourite in other letter case leaves the recent texts as they are.
  CSearchConditionDlg fav;
  // "total" matches the favourite TOTAL. Had the recent texts not been read again on opening, they
  // would still begin with the "Change" that the first dialog put there.
  fav.m_Condition.bFindText = true;
  fav.m_Condition.strText = "total";
  EXPECT_EQ(IDOK, RunModal(fav, [](HWND h) { Click(h, IDOK); }));
  EXPECT_EQ((Texts{"void", "change", "card"}), g_saRecentTexts);  // reloaded from the file
}

TEST_F(SearchConditionDialog, EmptyTextShowsNoSelection) {
  WriteIni("[DefaultSetting]\nnFavoriteText=1\nText1=TOTAL\n");
  CSearchConditionDlg d;
  EXPECT_EQ(IDCANCEL, RunModal(d, [](HWND h) {
              // The file offers one text, so CB_ERR means that none was picked, not that there was
              // none to pick. Preselecting the first item would suggest a search text the user
              // never chose.
              EXPECT_EQ(CB_ERR, SendMessageA(GetDlgItem(h, IDC_SC_FIND_TEXT), CB_GETCURSEL, 0, 0));
              EXPECT_EQ("", Text(h, IDC_SC_FIND_TEXT));
              Click(h, IDCANCEL);
            }));
}

// The width is adjusted when the list drops down, not when the dialog opens, so it is measured
// before and after one opening.
TEST_F(SearchConditionDialog, DropDownWidensToTheLongestText) {
  WriteIni("[DefaultSetting]\nnFavoriteText=2\nText1=TOTAL\n"
           "Text2=A VERY LONG FAVOURITE SEARCH TEXT THAT IS MUCH WIDER THAN THE COMBO BOX ITSELF\n");
  CSearchConditionDlg d;
  d.m_Condition.bFindText = true;
  RunModal(d, [](HWND h) {
    HWND hCombo = GetDlgItem(h, IDC_SC_FIND_TEXT);
    RECT rc;
    GetWindowRect(hCombo, &rc);
    const LRESULT before = SendMessageA(hCombo, CB_GETDROPPEDWIDTH, 0, 0);
    EXPECT_LE(before, rc.right - rc.left);
    // Opening sends CBN_DROPDOWN to the dialog within this call. The list can be closed again at
    // once, since the dropped width stays set in the closed combo box.
    SendMessageA(hCombo, CB_SHOWDROPDOWN, TRUE, 0);
    SendMessageA(hCombo, CB_SHOWDROPDOWN, FALSE, 0);
    EXPECT_GT(SendMessageA(hCombo, CB_GETDROPPEDWIDTH, 0, 0), rc.right - rc.left);
    Click(h, IDCANCEL);
  });
}

// ---- Preferences ----------------------------------------------------------------------------

class PreferencesDialog : public dlgtest::SettingsFolder {
 protected:
  // FromHandle gives the window object attached to the control, and the cast relies on the
  // favourites list being a CEditListBox. With no object attached the result is empty, so a
  // comparison fails instead of crashing.
  static Texts Items(HWND h) {
    CEditListBox* list = static_cast<CEditListBox*>(ui::Window::FromHandle(GetDlgItem(h, IDC_PF_FAVORITES)));
    return list ? list->Texts() : Texts{};
  }
  // Unlike Items this has no answer for a missing object, so call it only while the dialog is
  // open.
  static CEditListBox& List(HWND h) {
    return *static_cast<CEditListBox*>(ui::Window::FromHandle(GetDlgItem(h, IDC_PF_FAVORITES)));
  }
  // Types into the open in-place edit and ends it with a key.
  static void Type(HWND h, const char* text, WPARAM key = VK_RETURN) {
    HWND hEdit = List(h).EditWindow();
    // A failed ASSERT leaves just this helper: the calling script goes on with its next line, and
    // the test is marked as failed.
    ASSERT_NE(nullptr, hEdit);
    SetWindowTextA(hEdit, text);
    // The key goes straight to the edit and not through the message loop, so the dialog manager
    // doesn't see it and Enter can't press the default button. The edit may be gone when this
    // returns.
    SendMessageA(hEdit, WM_KEYDOWN, key, 0);
  }
};

TEST_F(PreferencesDialog, OpensWithTheStoredSettingsAndCancelTouchesNothing) {
  WriteIni("[DefaultSetting]\nViewSize=1\nShowAdvSearch=1\nnFavoriteText=5\n"
           "Text1=TOTAL\nText2=CASH\nText3=\nText4=VOID\nText5=CARD\n");
  // The whole text is kept, so even a rewrite with the same values in another layout would be
  // noticed after Cancel.
  const std::string before = FileText();
  CAdvSearchSettingDlg d;
  INT_PTR r = RunModal(d, [&](HWND h) {
    EXPECT_EQ("640x480", Text(h, IDC_PF_VIEW_SIZE));
    EXPECT_TRUE(Checked(h, IDC_PF_SHOW_ADV));
    // The blank Text3 is left out of the list, while the counter below still shows the five texts
    // the file declares.
    EXPECT_EQ((Texts{"TOTAL", "CASH", "VOID", "CARD"}), Items(h));
    EXPECT_EQ("5 / 100", Text(h, IDC_PF_COUNTER));
    dlgtest::Capture(h, "preferences_dialog");
    // One change of each kind is made before Cancel: a text added and renamed, one deleted,
    // another view size and the switch turned over.
    Click(h, IDC_PF_ADD);
    Type(h, "Anything");
    SendMessageA(GetDlgItem(h, IDC_PF_FAVORITES), LB_SETCURSEL, 0, 0);
    Click(h, IDC_PF_DELETE);
    SendMessageA(GetDlgItem(h, IDC_PF_VIEW_SIZE), CB_SETCURSEL, 0, 0);
    Click(h, IDC_PF_SHOW_ADV);
    Click(h, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, r);
  EXPECT_EQ(before, FileText());
}

// Deleting x and then z leaves two numbered names and y. Add skips 1 and 2, both taken when letter
// case is ignored, and names the new text with 3.
TEST_F(PreferencesDialog, AddNamesTheNewTextAndOkWritesEverything) {
  WriteIni("[DefaultSetting]\nnFavoriteText=5\nText1=NewSearchText 1\nText2=newsearchtext 2\nText3=x\nText4=y\nText5=z\n");
  CAdvSearchSettingDlg d;
  INT_PTR r = RunModal(d, [&](HWND h) {
    HWND hList = GetDlgItem(h, IDC_PF_FAVORITES);
    SendMessageA(hList, LB_SETCURSEL, 2, 0);
    Click(h, IDC_PF_DELETE);
    EXPECT_EQ(0, List(h).Selected());  // after a delete the first is selected
    // The delete moved the selection to the first item, so it has to be set again. Index 3 is z,
    // because y moved up to 2 when x went.
    SendMessageA(hList, LB_SETCURSEL, 3, 0);
    Click(h, IDC_PF_DELETE);
    EXPECT_EQ("3 / 100", Text(h, IDC_PF_COUNTER));
    Click(h, IDC_PF_ADD);
    EXPECT_EQ("NewSearchText 3", Items(h).back());
    EXPECT_TRUE(List(h).IsEditing());
    EXPECT_EQ(3, List(h).m_nEditItem);
    EXPECT_EQ("4 / 100", Text(h, IDC_PF_COUNTER));
    dlgtest::Capture(h, "preferences_dialog_editing");
    // Painting pumps messages: a window of a parallel test taking the activation ends the
    // edit as a user switching away would; edit the item again then.
    if (!List(h).IsEditing()) List(h).StartEdit(3);
    // Enter accepts the text and the item stays selected, which the two Modify clicks below rely
    // on.
    Type(h, "Front Till");
    tstest::PumpMessages(50);
    EXPECT_FALSE(List(h).IsEditing());
    // Esc and blank texts keep the old text.
    Click(h, IDC_PF_MODIFY);
    Type(h, "gone", VK_ESCAPE);
    Click(h, IDC_PF_MODIFY);
    Type(h, "   ");
    EXPECT_EQ("Front Till", Items(h)[3]);
    SendMessageA(GetDlgItem(h, IDC_PF_VIEW_SIZE), CB_SETCURSEL, 1, 0);
    Click(h, IDC_PF_SHOW_ADV);
    Click(h, IDOK);
  });
  ASSERT_EQ(IDOK, r);
  // Index 1 in the combo box is stored as the number 1, the value that opens as 640x480 in the
  // test before.
  EXPECT_EQ("1", Ini("DefaultSetting", "ViewSize"));
  EXPECT_EQ("1", Ini("DefaultSetting", "ShowAdvSearch"));
  EXPECT_EQ("4", Ini("DefaultSetting", "nFavoriteText"));
  EXPECT_EQ("z", Ini("DefaultSetting", "Text5"));  // beyond the count: left as it was
  // Reading back stops at the stored count of 4, so the leftover Text5 doesn't return as a
  // favourite.
  EXPECT_EQ((Texts{"NewSearchText 1", "newsearchtext 2", "y", "Front Till"}), ts::ReadFavoriteTexts());
}

// Meets a repeat in both ways it can arise: an edit ended with Enter, and OK pressed while the
// edit is still open.
TEST_F(PreferencesDialog, RepeatedTextIsRefusedAndItsOldTextComesBack) {
  WriteIni("[DefaultSetting]\nnFavoriteText=3\nText1=TOTAL\nText2=CASH\nText3=VOID\n");
  CAdvSearchSettingDlg d;
  INT_PTR r = RunModal(d, [&](HWND h) {
    SendMessageA(GetDlgItem(h, IDC_PF_FAVORITES), LB_SETCURSEL, 2, 0);
    Click(h, IDC_PF_MODIFY);
    tstest::BoxWatchdog box("Tillscope", 5000);
    Type(h, "cash");
    // Posted messages are dispatched only while this thread pumps, so it pumps before asking the
    // watchdog about the box.
    tstest::PumpMessages(100);
    EXPECT_TRUE(box.Wait());
    tstest::PumpMessages(200);
    EXPECT_EQ("The same search text cannot be repeated!", box.Text());
    EXPECT_EQ((Texts{"TOTAL", "CASH", "VOID"}), Items(h));
    EXPECT_EQ(2, List(h).Selected());
    // Editing starts again, but the activation coming back after the box (and windows of
    // parallel tests) may take the focus and so end that edit: the test edits anew then.
    if (!List(h).IsEditing()) Click(h, IDC_PF_MODIFY);
    EXPECT_EQ(2, List(h).m_nEditItem);
    // OK while a repeat is typed: nothing saved, the dialog stays and says why.
    HWND hEdit = List(h).EditWindow();
    // The text is set without an ending key, so OK finds the edit open and must accept it before
    // checking. "Total" repeats TOTAL apart from letter case.
    SetWindowTextA(hEdit, "Total");
    tstest::BoxWatchdog again("Tillscope", 5000);
    Click(h, IDOK);
    EXPECT_TRUE(IsWindowVisible(h));
    tstest::PumpMessages(100);
    EXPECT_TRUE(again.Wait());
    tstest::PumpMessages(200);
    // The refused text is dropped here too, and the item is back at what it held before the edit.
    EXPECT_EQ("VOID", Items(h)[2]);
    if (!List(h).IsEditing()) Click(h, IDC_PF_MODIFY);
    Type(h, "CARD");
    Click(h, IDOK);
  });
  EXPECT_EQ(IDOK, r);
  EXPECT_EQ((Texts{"TOTAL", "CASH", "CARD"}), ts::ReadFavoriteTexts());
}

TEST_F(PreferencesDialog, AHundredTextsAreTheLimit) {
  std::string ini = "[DefaultSetting]\nnFavoriteText=100\n";
  // The keys count from 1 and the list from 0, so Text100 is the item with index 99 below.
  for (int i = 1; i <= 100; ++i) ini += "Text" + std::to_string(i) + "=t" + std::to_string(i) + "\n";
  WriteIni(ini);
  CAdvSearchSettingDlg d;
  INT_PTR r = RunModal(d, [&](HWND h) {
    EXPECT_EQ("100 / 100", Text(h, IDC_PF_COUNTER));
    // At the limit Add changes neither list nor counter and opens no edit.
    Click(h, IDC_PF_ADD);
    EXPECT_EQ(100u, Items(h).size());
    EXPECT_FALSE(List(h).IsEditing());
    EXPECT_EQ("100 / 100", Text(h, IDC_PF_COUNTER));
    SendMessageA(GetDlgItem(h, IDC_PF_FAVORITES), LB_SETCURSEL, 99, 0);
    // One free place is enough for Add to work again. The new text goes to the end and takes
    // number 1, as no stored text has such a name. OK is pressed with its edit still open and
    // keeps the suggested name.
    Click(h, IDC_PF_DELETE);
    Click(h, IDC_PF_ADD);
    EXPECT_EQ("NewSearchText 1", Items(h).back());
    EXPECT_EQ("100 / 100", Text(h, IDC_PF_COUNTER));
    Click(h, IDOK);
  });
  EXPECT_EQ(IDOK, r);
  EXPECT_EQ("NewSearchText 1", Ini("DefaultSetting", "Text100"));
}

TEST_F(PreferencesDialog, NoFileOpensEmptyAtTheSmallSize) {
  CAdvSearchSettingDlg d;
  EXPECT_EQ(IDCANCEL, RunModal(d, [](HWND h) {
              EXPECT_EQ("320x240", Text(h, IDC_PF_VIEW_SIZE));
              EXPECT_FALSE(Checked(h, IDC_PF_SHOW_ADV));
              EXPECT_TRUE(Items(h).empty());
              EXPECT_EQ("0 / 100", Text(h, IDC_PF_COUNTER));
              Click(h, IDC_PF_MODIFY);  // nothing selected: no edit
              EXPECT_FALSE(List(h).IsEditing());
              Click(h, IDCANCEL);
            }));
  // Neither opening nor cancelling may create the file, so defaults aren't written down as if the
  // user had chosen them.
  EXPECT_FALSE(tstest::FileExists(IniPath()));
}


TEST_F(PreferencesDialog, EditingStartsByInsertOrDoubleClickAndEndsBeforeScrolling) {
  std::string ini = "[DefaultSetting]\nnFavoriteText=30\n";
  for (int i = 1; i <= 30; ++i) ini += "Text" + std::to_string(i) + "=t" + std::to_string(i) + "\n";
  WriteIni(ini);
  CAdvSearchSettingDlg d;
  INT_PTR r = RunModal(d, [&](HWND h) {
    HWND hList = GetDlgItem(h, IDC_PF_FAVORITES);
    SendMessageA(hList, LB_SETCURSEL, 1, 0);
    // The list starts the edit when Insert is released, so the key-up message alone is enough.
    SendMessageA(hList, WM_KEYUP, VK_INSERT, 0);
    // A failed ASSERT returns from the script and leaves the dialog open. The guard timer in
    // RunModal then ends it with -2, so the test fails instead of hanging.
    ASSERT_TRUE(List(h).IsEditing());
    EXPECT_EQ(1, List(h).m_nEditItem);
    EXPECT_EQ(GetFocus(), List(h).EditWindow());
    char sz[300] = {};
    GetWindowTextA(List(h).EditWindow(), sz, sizeof(sz));
    EXPECT_STREQ("t2", sz);
    // The wheel does nothing while editing; scrolling accepts the edit first.
    SetWindowTextA(List(h).EditWindow(), "second");
    // The high word is the wheel movement, here one notch down. The top index staying at 0 shows
    // that the list ignored it, not just that the edit survived.
    SendMessageA(hList, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_TRUE(List(h).IsEditing());
    EXPECT_EQ(0, SendMessageA(hList, LB_GETTOPINDEX, 0, 0));
    SendMessageA(hList, WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_FALSE(List(h).IsEditing());
    EXPECT_EQ("second", Items(h)[1]);
    // A double click on the selected item edits it.
    SendMessageA(hList, WM_VSCROLL, SB_TOP, 0);
    RECT rc{};
    SendMessageA(hList, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&rc));
    const LPARAM pt = MAKELPARAM(rc.left + 5, (rc.top + rc.bottom) / 2);
    // These are the messages of a real double click, the second press arriving as
    // WM_LBUTTONDBLCLK. The first press selects item 2, and the double click edits an item that is
    // already selected.
    SendMessageA(hList, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    SendMessageA(hList, WM_LBUTTONUP, 0, pt);
    SendMessageA(hList, WM_LBUTTONDBLCLK, MK_LBUTTON, pt);
    SendMessageA(hList, WM_LBUTTONUP, 0, pt);
    EXPECT_TRUE(List(h).IsEditing());
    EXPECT_EQ(2, List(h).m_nEditItem);
    Type(h, "third");
    Click(h, IDOK);
  });
  EXPECT_EQ(IDOK, r);
  const Texts saved = ts::ReadFavoriteTexts();
  // Asserted before the indexing below, which would read past the end of a shorter list.
  ASSERT_EQ(30u, saved.size());
  EXPECT_EQ("second", saved[1]);
  EXPECT_EQ("third", saved[2]);
}

TEST_F(SearchConditionDialog, SkinBackgroundImageOrTheBuiltInOne) {
  // A 4 x 4 red 24-bit bitmap file.
  std::string bmp(54 + 48, '\0');
  // Copies the bytes because the offsets, such as 2 and 10, are not multiples of four. The file
  // format wants the low byte first, as Windows stores a DWORD.
  auto put32 = [&](size_t at, DWORD v) { memcpy(&bmp[at], &v, 4); };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put32(2, static_cast<DWORD>(bmp.size()));
  // The pixels start after a 14-byte file header and a 40-byte info header. Four rows of 4 x 3
  // bytes make the other 48; a row of 12 is already a multiple of four and needs no padding.
  // Fields not written stay 0, which means no compression.
  put32(10, 54);
  put32(14, 40);
  put32(18, 4);
  put32(22, 4);
  bmp[26] = 1;
  bmp[28] = 24;
  // A pixel is stored as blue, green, red, so the third byte of each is the one to fill.
  for (size_t i = 54; i < bmp.size(); i += 3) bmp[i + 2] = '\xff';
  const std::string good = m_host + "search_back.bmp";
  ASSERT_TRUE(tstest::WriteTextFile(good, bmp));
  ASSERT_TRUE(tstest::WriteTextFile(m_host + "broken.bmp", "not a bitmap"));
  ts::SkinTable& skin = ts::GetSkinTable();
  // The skin table is shared by the whole process, so the old path is kept here and put back at
  // the end for the tests that follow.
  const std::string keep = skin.strSearchSetSkin;
  struct Case { std::string file; bool loaded; } cases[] = {{good, true}, {m_host + "broken.bmp", false}, {"", false}};
  for (const Case& c : cases) {
    skin.strSearchSetSkin = c.file;
    CSearchConditionDlg d;
    RunModal(d, [&](HWND h) {
      EXPECT_EQ(c.loaded, d.m_bBackLoaded) << c.file;
      if (c.loaded) {
        HDC hdc = GetDC(h);
        // A pixel can be read from the window because RunModal calls the script only once the
        // dialog is visible and has had some time to paint.
        EXPECT_EQ(RGB(255, 0, 0), GetPixel(hdc, 1, 1));
        ReleaseDC(h, hdc);
      }
      Click(h, IDCANCEL);
    });
  }
  skin.strSearchSetSkin = keep;
}


// Ending an edit with a repeated text normally brings a message. Here the item is deleted right
// after its edit is accepted, and no message may come for an item that no longer exists.
TEST_F(PreferencesDialog, DeletingTheEditedItemDropsItsRepeatCheck) {
  // The file itself may hold texts that differ only in letter case.
  WriteIni("[DefaultSetting]\nnFavoriteText=4\nText1=TOTAL\nText2=CASH\nText3=VOID\nText4=total\n");
  CAdvSearchSettingDlg d;
  INT_PTR r = RunModal(d, [&](HWND h) {
    SendMessageA(GetDlgItem(h, IDC_PF_FAVORITES), LB_SETCURSEL, 2, 0);
    Click(h, IDC_PF_MODIFY);
    ASSERT_TRUE(List(h).IsEditing());
    SetWindowTextA(List(h).EditWindow(), "cash");
    tstest::BoxWatchdog none("Tillscope", 300);
    Click(h, IDC_PF_DELETE);  // accepts "cash" for item 2, then deletes item 2
    tstest::PumpMessages(100);
    EXPECT_FALSE(none.Wait());
    // VOID and its edit are gone and "total" has moved up to index 2. A late check by index would
    // look at that item, which repeats TOTAL, and bring the message the watchdog must not see.
    EXPECT_EQ((Texts{"TOTAL", "CASH", "total"}), Items(h));
    EXPECT_EQ("3 / 100", Text(h, IDC_PF_COUNTER));
    Click(h, IDOK);  // still a repeat: nothing saved, the dialog stays
    tstest::PumpMessages(50);
    EXPECT_TRUE(IsWindowVisible(h));
    Click(h, IDCANCEL);
  });
  EXPECT_EQ(IDCANCEL, r);
}

}  // namespace
