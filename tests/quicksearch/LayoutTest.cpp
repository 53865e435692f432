// Layout passes of the quick search window as data: skin places, built-in places and the
// step-button grid, without windows.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "quicksearch/QuickLayout.h"
#include "res/resource.h"

namespace {

RECT R(int l, int t, int r, int b) { return RECT{l, t, r, b}; }
RECT At(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

::testing::AssertionResult SameRect(const RECT& want, const RECT& got) {
  if (EqualRect(&want, &got)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << Text(want) << " got " << Text(got);
}

// Controls at the start of a pass, as the set-up leaves them without a skin: built-in
// bitmap sizes (frame buttons 28 x 28, time buttons 20 x 14 in their grid, seek panel
// 162 x 28) and the template's right-hand column.
std::map<int, RECT> TemplateControls() {
  std::map<int, RECT> m;
  m[IDC_VIDEO_AREA] = At(6, 6, 324, 195);
  m[IDC_PANEL_TIME] = At(6, 204, 324, 30);
  m[IDC_SIZE_BUTTON] = At(240, 208, 28, 24);
  m[IDC_SWITCH] = At(279, 208, 28, 24);
  const int row[] = {IDC_EXIT, IDC_PREV_10FRAMES, IDC_PREV_FRAME, IDC_PLAY, IDC_PAUSE, IDC_NEXT_FRAME,
                     IDC_NEXT_10FRAMES, IDC_REPLEX};
  int x = 6;
  for (int id : row) {
    m[id] = At(x, 240, 28, 28);
    if (id != IDC_PLAY) x += 27;
  }
  m[IDC_PANEL_SEEK] = At(168, 238, 162, 28);
  for (const StepGridCell& c : ComputeStepGrid(POINT{168, 238}, SIZE{20, 14}, 28)) m[c.nId] = c.rc;
  m[IDC_TEXT_DAY] = At(171, 275, 27, 12);
  m[IDC_TEXT_HOUR] = At(190, 275, 27, 12);
  m[IDC_TEXT_MIN] = At(210, 275, 27, 12);
  m[IDC_TEXT_SEC] = At(249, 275, 27, 12);
  m[IDC_SEPARATOR] = At(339, 6, 3, 300);
  m[IDC_COMBO_SOURCE] = At(597, 6, 114, 24);
  m[IDC_COMBO_POS] = At(597, 30, 114, 24);
  m[IDC_PICK_DATE] = At(597, 78, 114, 20);
  m[IDC_PICK_TIME] = At(597, 102, 114, 20);
  m[IDC_GO] = At(597, 126, 114, 21);
  m[IDC_FIND_COND] = At(597, 156, 114, 22);
  m[IDC_FIND_PREV] = At(597, 180, 55, 22);
  m[IDC_FIND_NEXT] = At(655, 180, 55, 22);
  m[IDC_TEXT_TRAN] = At(597, 210, 114, 12);
  m[IDC_PREV_TRAN] = At(597, 225, 55, 22);
  m[IDC_NEXT_TRAN] = At(655, 225, 55, 22);
  m[IDC_TEXT_VOID] = At(597, 252, 114, 12);
  m[IDC_PREV_VOID] = At(597, 267, 55, 22);
  m[IDC_NEXT_VOID] = At(655, 267, 55, 22);
  return m;
}

QuickLayout Lay(int pass, const ts::SkinTable& skin, std::map<int, RECT> present = TemplateControls()) {
  QuickLayoutInput in;
  in.nPass = pass;
  in.pSkin = &skin;
  in.present = std::move(present);
  return ComputeQuickLayout(in);
}

RECT Placed(const QuickLayout& l, int id) {
  const QuickPlacement* p = l.Find(id);
  return p ? p->rc : RECT{-1, -1, -1, -1};
}

// Every control of the passes and the entry that places it: the expected content of the
// window's table, written out apart from it.
const struct {
  int nId;
  const char* pszEntry;
} kEntries[] = {
    {IDC_SIZE_BUTTON, "Button_Size"},     {IDC_SWITCH, "Button_Switch"},       {IDC_EXIT, "Button_Exit"},
    {IDC_PREV_10FRAMES, "Button_Per10"},  {IDC_PREV_FRAME, "Button_Per1"},     {IDC_PLAY, "Button_Play"},
    {IDC_PAUSE, "Button_Pause"},          {IDC_NEXT_FRAME, "Button_Next1"},    {IDC_NEXT_10FRAMES, "Button_Next10"},
    {IDC_PANEL_SEEK, "SeekPlant"},        {IDC_REPLEX, "Button_Replex"},       {IDC_NEXT_DAY, "Button_NextDay"},
    {IDC_PREV_DAY, "Button_PreDay"},      {IDC_NEXT_HOUR, "Button_NextHour"},  {IDC_PREV_HOUR, "Button_PreHour"},
    {IDC_NEXT_10MIN, "Button_NextMin10"}, {IDC_PREV_10MIN, "Button_PreMin10"}, {IDC_NEXT_MIN, "Button_NextMin1"},
    {IDC_PREV_MIN, "Button_PreMin1"},     {IDC_NEXT_10SEC, "Button_NextSec10"}, {IDC_PREV_10SEC, "Button_PreSec10"},
    {IDC_NEXT_SEC, "Button_NextSec1"},    {IDC_PREV_SEC, "Button_PreSec1"},    {IDC_TEXT_DAY, "Text_Day"},
    {IDC_TEXT_HOUR, "Text_Hour"},         {IDC_TEXT_MIN, "Text_Min"},          {IDC_TEXT_SEC, "Text_Sec"},
    {IDC_SEPARATOR, "Separate"},          {IDC_COMBO_SOURCE, "ComboBox_Mode"}, {IDC_COMBO_POS, "ComboBox_Cam"},
    {IDC_PICK_TIME, "ComboBox_Time"},     {IDC_PICK_DATE, "ComboBox_Date"},    {IDC_GO, "Button_Go"},
    {IDC_FIND_COND, "Button_Search"},     {IDC_FIND_PREV, "Button_SearchPre"}, {IDC_FIND_NEXT, "Button_SearchNext"},
    {IDC_PREV_TRAN, "Button_PreTran"},    {IDC_NEXT_TRAN, "Button_NextTran"},  {IDC_PREV_VOID, "Button_PreVoid"},
    {IDC_NEXT_VOID, "Button_NextVoid"},   {IDC_TEXT_TRAN, "Text_Tran"},        {IDC_TEXT_VOID, "Text_Void"},
};

// A usable entry with its own place per size: pictures and buttons one state size, areas
// a size per window size, labels and the text button one "Size".
void SetEntry(ts::SkinTable& t, const char* name, int n) {
  ts::SkinEntry* e = t.Find(name);
  ASSERT_NE(nullptr, e) << name;
  e->bUsable = true;
  for (int s = 0; s < ts::SKIN_SIZES; ++s) {
    e->bHasPos[s] = true;
    e->ptPos[s] = POINT{100 * s + 3 * n, 200 * s + 5 * n};
    e->bHasSize[s] = true;
    e->szSize[s] = e->eKind == ts::SkinKind::Area ? SIZE{10 + s, 20 + s} : SIZE{12, 8};
  }
  e->bHasBitmap = true;
  e->szState = SIZE{7 + n % 5, 9};
}

RECT EntryRect(const ts::SkinTable& t, const char* name, int pass) { return t.Entry(name).Rect(pass); }

TEST(QuickLayoutTable, SkinEntriesPlaceEveryControlInEachSize) {
  ts::SkinTable skin;
  int n = 0;
  for (const auto& e : kEntries) SetEntry(skin, e.pszEntry, ++n);
  for (const char* name : {"Event List", "Avi Frame Area", "Avi Area", "DateTimeLCD"}) SetEntry(skin, name, ++n);
  skin.szExpand[ts::SKIN_640] = SIZE{810, 610};
  skin.szUnExpand[ts::SKIN_640] = SIZE{660, 610};
  for (int pass : {LAYOUT_320, LAYOUT_640, LAYOUT_640EX}) {
    const QuickLayout l = Lay(pass, skin);
    for (const auto& e : kEntries) {
      EXPECT_TRUE(SameRect(EntryRect(skin, e.pszEntry, pass), Placed(l, e.nId))) << e.pszEntry << " pass " << pass;
      ASSERT_NE(nullptr, l.Find(e.nId));
      EXPECT_TRUE(l.Find(e.nId)->bSkin) << e.pszEntry;
    }
    EXPECT_TRUE(SameRect(EntryRect(skin, "Event List", pass), l.rcLists));
    EXPECT_TRUE(SameRect(EntryRect(skin, "Avi Frame Area", pass), l.video.frameArea));
    EXPECT_TRUE(SameRect(EntryRect(skin, "DateTimeLCD", pass), l.video.panel));
    EXPECT_EQ(skin.szExpand[pass].cx, l.szExpanded.cx);
    EXPECT_EQ(skin.szUnExpand[pass].cy, l.szShrunk.cy);
  }
  // Bitmap buttons take the state size, areas the size of the pass, labels their "Size".
  const QuickLayout l = Lay(LAYOUT_640EX, skin);
  EXPECT_EQ(skin.Entry("Button_Play").szState.cx, Placed(l, IDC_PLAY).right - Placed(l, IDC_PLAY).left);
  EXPECT_EQ(12, Placed(l, IDC_COMBO_POS).right - Placed(l, IDC_COMBO_POS).left);
  EXPECT_EQ(12, Placed(l, IDC_TEXT_DAY).right - Placed(l, IDC_TEXT_DAY).left);
}

// The buttons and labels take their entries from the same table as the passes, once per id.
TEST(QuickLayoutTable, EachControlHasOneSkinEntry) {
  for (const auto& e : kEntries) EXPECT_STREQ(e.pszEntry, QuickSkinEntry(e.nId)) << e.nId;
  std::set<int> ids;
  const ts::SkinTable skin;
  for (const ts::SkinControl& c : QuickSkinControls()) {
    EXPECT_TRUE(ids.insert(c.nId).second) << c.pszEntry;
    EXPECT_NE(nullptr, skin.Find(c.pszEntry)) << c.pszEntry;
  }
  EXPECT_STREQ("DateTimeLCD", QuickSkinEntry(IDC_PANEL_TIME));
  EXPECT_STREQ("Text_LCD_State", QuickSkinEntry(IDC_LABEL_STATUS));
  EXPECT_EQ(nullptr, QuickSkinEntry(IDC_VIDEO_AREA));
}

TEST(QuickLayoutTable, BuiltInPlacesWithoutASkin) {
  const ts::SkinTable none;
  // Size 320: the row 5 pixels below the time display panel from x = 5, the right-hand
  // column on the source combo box at (795 - width, 10), the separator at 403.
  // Size 640 and 640Ex: the row centred under the video 1 pixel below the panel, the
  // column on the previous void button at x 670 ending at 590, the separator at 650.
  struct Case {
    int id;
    RECT r320, r640;
  } cases[] = {
      {IDC_SIZE_BUTTON, R(329, 263, 357, 287), R(329, 493, 357, 517)},
      {IDC_SWITCH, R(362, 263, 390, 287), R(362, 493, 390, 517)},
      {IDC_EXIT, R(5, 295, 33, 323), R(141, 521, 169, 549)},
      {IDC_PREV_10FRAMES, R(33, 295, 61, 323), R(169, 521, 197, 549)},
      {IDC_PREV_FRAME, R(61, 295, 89, 323), R(197, 521, 225, 549)},
      {IDC_PLAY, R(89, 295, 117, 323), R(225, 521, 253, 549)},
      {IDC_PAUSE, R(89, 295, 117, 323), R(225, 521, 253, 549)},
      {IDC_NEXT_FRAME, R(117, 295, 145, 323), R(253, 521, 281, 549)},
      {IDC_NEXT_10FRAMES, R(145, 295, 173, 323), R(281, 521, 309, 549)},
      {IDC_PANEL_SEEK, R(173, 295, 335, 323), R(309, 521, 471, 549)},
      {IDC_REPLEX, R(335, 295, 363, 323), R(471, 521, 499, 549)},
      {IDC_NEXT_DAY, R(178, 295, 198, 309), R(314, 521, 334, 535)},
      {IDC_PREV_DAY, R(178, 309, 198, 323), R(314, 535, 334, 549)},
      {IDC_PREV_HOUR, R(208, 309, 228, 323), R(344, 535, 364, 549)},
      {IDC_NEXT_SEC, R(310, 295, 330, 309), R(446, 521, 466, 535)},
      {IDC_TEXT_DAY, R(178, 324, 205, 336), R(314, 550, 341, 562)},
      {IDC_TEXT_HOUR, R(208, 324, 235, 336), R(344, 550, 371, 562)},
      {IDC_TEXT_MIN, R(238, 324, 265, 336), R(374, 550, 401, 562)},
      {IDC_TEXT_SEC, R(289, 324, 316, 336), R(425, 550, 452, 562)},
      {IDC_SEPARATOR, R(403, 5, 405, 375), R(650, 0, 651, 600)},
      {IDC_COMBO_SOURCE, R(681, 10, 795, 34), R(670, 307, 784, 331)},
      {IDC_PICK_DATE, R(681, 82, 795, 102), R(670, 379, 784, 399)},
      {IDC_GO, R(681, 130, 795, 151), R(670, 427, 784, 448)},
      {IDC_FIND_NEXT, R(739, 184, 794, 206), R(728, 481, 783, 503)},
      {IDC_TEXT_VOID, R(681, 256, 795, 268), R(670, 553, 784, 565)},
      {IDC_PREV_VOID, R(681, 271, 736, 293), R(670, 568, 725, 590)},
      {IDC_NEXT_VOID, R(739, 271, 794, 293), R(728, 568, 783, 590)},
  };
  const QuickLayout l320 = Lay(LAYOUT_320, none);
  const QuickLayout l640 = Lay(LAYOUT_640, none);
  const QuickLayout l640ex = Lay(LAYOUT_640EX, none);
  for (const Case& c : cases) {
    EXPECT_TRUE(SameRect(c.r320, Placed(l320, c.id))) << "320: " << c.id;
    EXPECT_TRUE(SameRect(c.r640, Placed(l640, c.id))) << "640: " << c.id;
    EXPECT_TRUE(SameRect(c.r640, Placed(l640ex, c.id))) << "640Ex: " << c.id;
    EXPECT_FALSE(l320.Find(c.id)->bSkin);
  }
  // The video frame area is centred in the width of the row plus margins (7 * 28 + 162 + 10).
  EXPECT_TRUE(SameRect(R(19, 10, 349, 260), l320.video.frameArea));
  EXPECT_TRUE(SameRect(R(5, 260, 329, 290), l320.video.panel));
  EXPECT_TRUE(SameRect(R(0, 0, 650, 490), l640.video.frameArea));
  // Record lists: 320 from 7 pixels right of the separator to 790 - the combo's width,
  // down to the bottom of Play; 640 from 654 to 798, down to 5 pixels above the combo.
  EXPECT_TRUE(SameRect(R(410, 10, 676, 323), l320.rcLists));
  EXPECT_TRUE(SameRect(R(654, 1, 798, 302), l640.rcLists));
  EXPECT_EQ(402, l320.szShrunk.cx);
  EXPECT_EQ(800, l640.szExpanded.cx);
  EXPECT_EQ(1024, l640ex.szExpanded.cx);
  EXPECT_EQ(650, l640ex.szShrunk.cx);
}

TEST(QuickLayoutTable, ControlsWithoutEntriesFollowTheirAnchorsFromTheSkin) {
  ts::SkinTable skin;
  ts::SkinEntry* combo = skin.Find("ComboBox_Mode");
  ts::SkinEntry* seek = skin.Find("SeekPlant");
  ts::SkinEntry* size = skin.Find("Button_Size");
  for (ts::SkinEntry* e : {combo, seek, size}) {
    e->bUsable = true;
    for (int s = 0; s < ts::SKIN_SIZES; ++s) e->bHasPos[s] = true;
  }
  for (int s = 0; s < ts::SKIN_SIZES; ++s) {
    combo->ptPos[s] = POINT{600, 20};
    combo->bHasSize[s] = true;
    combo->szSize[s] = SIZE{140, 200};
    seek->ptPos[s] = POINT{200, 300};
    size->ptPos[s] = POINT{340, 262};
  }
  seek->szState = SIZE{170, 36};
  size->bHasBitmap = true;
  size->szState = SIZE{30, 30};
  const QuickLayout l = Lay(LAYOUT_320, skin);
  // The column moves by the combo's offset (+3, +14), the time buttons by the panel's
  // (+32, +62), the switch button sits 5 pixels right of the skin's size button.
  EXPECT_TRUE(SameRect(At(600, 20, 140, 200), Placed(l, IDC_COMBO_SOURCE)));
  EXPECT_TRUE(SameRect(At(600, 44, 114, 24), Placed(l, IDC_COMBO_POS)));
  EXPECT_TRUE(SameRect(At(658, 281, 55, 22), Placed(l, IDC_NEXT_VOID)));
  EXPECT_TRUE(SameRect(At(205, 300, 20, 14), Placed(l, IDC_NEXT_DAY)));
  EXPECT_TRUE(SameRect(At(205, 337, 27, 12), Placed(l, IDC_TEXT_DAY)));
  EXPECT_TRUE(SameRect(At(375, 262, 30, 30), Placed(l, IDC_SWITCH)));
  // The built-in row still measures the panel as it was at the start of the pass.
  EXPECT_TRUE(SameRect(At(335, 295, 28, 28), Placed(l, IDC_REPLEX)));
}

TEST(QuickLayoutTable, PassOfASizeMode) {
  struct Case {
    int mode;
    bool adv;
    int pass;
  } cases[] = {
      {0, true, LAYOUT_320}, {1, true, LAYOUT_640}, {2, true, LAYOUT_640EX},
      {0, false, LAYOUT_320}, {1, false, LAYOUT_640}, {2, false, LAYOUT_320},
  };
  for (const Case& c : cases) EXPECT_EQ(c.pass, LayoutPassFor(c.mode, c.adv)) << c.mode << " " << c.adv;
}

TEST(QuickLayoutTable, StepButtonGrid) {
  // Two rows of six columns from 5 pixels into the panel, centred on the Play height;
  // gaps 10, 10, 1, 10, 1; Next above, Previous below.
  const std::vector<StepGridCell> cells = ComputeStepGrid(POINT{100, 50}, SIZE{20, 14}, 30);
  std::map<int, RECT> got;
  for (const StepGridCell& c : cells) got[c.nId] = c.rc;
  ASSERT_EQ(12u, got.size());
  const struct {
    int next, prev, x;
  } cols[] = {{IDC_NEXT_DAY, IDC_PREV_DAY, 105},   {IDC_NEXT_HOUR, IDC_PREV_HOUR, 135},
              {IDC_NEXT_10MIN, IDC_PREV_10MIN, 165}, {IDC_NEXT_MIN, IDC_PREV_MIN, 186},
              {IDC_NEXT_10SEC, IDC_PREV_10SEC, 216}, {IDC_NEXT_SEC, IDC_PREV_SEC, 237}};
  for (const auto& c : cols) {
    EXPECT_TRUE(SameRect(At(c.x, 51, 20, 14), got[c.next])) << c.next;
    EXPECT_TRUE(SameRect(At(c.x, 65, 20, 14), got[c.prev])) << c.prev;
  }
  const SIZE panel = BuiltInSeekPanelSize(SIZE{20, 14}, 30);
  EXPECT_EQ(162, panel.cx);
  EXPECT_EQ(30, panel.cy);
  // The last column ends 5 pixels inside the built-in panel.
  EXPECT_EQ(100 + panel.cx - 5, got[IDC_PREV_SEC].right);
}

}  // namespace
