/*
 * Computes rectangles for the window's controls, the video area and the record lists, without
 * moving a window. ComputeQuickLayout takes the present rectangles, a skin and a layout pass, lays
 * out the video and time panel first, and then walks the pass's rules; a usable skin entry decides
 * a control's place, else its built-in rule does. Rules refer to controls placed before them
 * through the placed map and two offsets, so their order matters: size button before switch, seek
 * panel before its buttons and captions, column anchor before the rest of the column. The lists
 * come last, as they border on placed controls. ComputeStepGrid and BuiltInSeekPanelSize lay out
 * the time step buttons inside the seek panel and share its margins and gaps.
 */
#include "quicksearch/QuickLayout.h"

#include "res/resource.h"

// The strings are the keys used to look up skin entries, so their spelling, odd as some of it is,
// must stay as the skins have it.
const std::vector<ts::SkinControl>& QuickSkinControls() {
  static const std::vector<ts::SkinControl> kControls = {
      {IDC_SIZE_BUTTON, "Button_Size"},
      {IDC_SWITCH, "Button_Switch"},
      {IDC_EXIT, "Button_Exit"},
      {IDC_PREV_10FRAMES, "Button_Per10"},
      {IDC_PREV_FRAME, "Button_Per1"},
      {IDC_PLAY, "Button_Play"},
      {IDC_PAUSE, "Button_Pause"},
      {IDC_NEXT_FRAME, "Button_Next1"},
      {IDC_NEXT_10FRAMES, "Button_Next10"},
      {IDC_PANEL_SEEK, "SeekPlant"},
      {IDC_REPLEX, "Button_Replex"},
      {IDC_NEXT_DAY, "Button_NextDay"},
      {IDC_PREV_DAY, "Button_PreDay"},
      {IDC_NEXT_HOUR, "Button_NextHour"},
      {IDC_PREV_HOUR, "Button_PreHour"},
      {IDC_NEXT_10MIN, "Button_NextMin10"},
      {IDC_PREV_10MIN, "Button_PreMin10"},
      {IDC_NEXT_MIN, "Button_NextMin1"},
      {IDC_PREV_MIN, "Button_PreMin1"},
      {IDC_NEXT_10SEC, "Button_NextSec10"},
      {IDC_PREV_10SEC, "Button_PreSec10"},
      {IDC_NEXT_SEC, "Button_NextSec1"},
      {IDC_PREV_SEC, "Button_PreSec1"},
      {IDC_TEXT_DAY, "Text_Day"},
      {IDC_TEXT_HOUR, "Text_Hour"},
      {IDC_TEXT_MIN, "Text_Min"},
      {IDC_TEXT_SEC, "Text_Sec"},
      {IDC_SEPARATOR, "Separate"},
      {IDC_COMBO_SOURCE, "ComboBox_Mode"},
      {IDC_COMBO_POS, "ComboBox_Cam"},
      {IDC_PICK_TIME, "ComboBox_Time"},
      {IDC_PICK_DATE, "ComboBox_Date"},
      {IDC_GO, "Button_Go"},
      {IDC_FIND_COND, "Button_Search"},
      {IDC_FIND_PREV, "Button_SearchPre"},
      {IDC_FIND_NEXT, "Button_SearchNext"},
      {IDC_PREV_TRAN, "Button_PreTran"},
      {IDC_NEXT_TRAN, "Button_NextTran"},
      {IDC_PREV_VOID, "Button_PreVoid"},
      {IDC_NEXT_VOID, "Button_NextVoid"},
      {IDC_TEXT_TRAN, "Text_Tran"},
      {IDC_TEXT_VOID, "Text_Void"},
      {IDC_PANEL_TIME, "DateTimeLCD"},
      {IDC_LABEL_DATE, "Text_LCD_Date"},
      {IDC_LABEL_TIME, "Text_LCD_Time"},
      {IDC_LABEL_CAMERA, "Text_LCD_Cam"},
      {IDC_LABEL_STATUS, "Text_LCD_State"},
  };
  return kControls;
}

const char* QuickSkinEntry(int nId) { return ts::SkinEntryOf(QuickSkinControls(), nId); }

namespace {

using P = BuiltInPlace;

// Where each control goes without a usable skin entry.
struct BuiltInRule {
  int nId;
  BuiltInPlace ePlace;
  // Its meaning depends on ePlace: for Row the slot counted in Play button widths, for
  // UnderSeekPanel the id of the button whose left edge the caption takes. The other places ignore
  // it.
  int nArg;
};

// Controls of the bottom row, the seek panel and the time labels: the same in every pass.
const BuiltInRule kLowerRows[] = {
    {IDC_SIZE_BUTTON, P::SizeButton, 0},
    {IDC_SWITCH, P::SwitchButton, 0},
    {IDC_EXIT, P::Row, 0},
    {IDC_PREV_10FRAMES, P::Row, 1},
    {IDC_PREV_FRAME, P::Row, 2},
    {IDC_PLAY, P::Row, 3},
    {IDC_PAUSE, P::Row, 3},
    {IDC_NEXT_FRAME, P::Row, 4},
    {IDC_NEXT_10FRAMES, P::Row, 5},
    {IDC_PANEL_SEEK, P::SeekPanel, 0},
    {IDC_REPLEX, P::AfterSeekPanel, 0},
    {IDC_NEXT_DAY, P::InSeekPanel, 0},
    {IDC_PREV_DAY, P::InSeekPanel, 0},
    {IDC_NEXT_HOUR, P::InSeekPanel, 0},
    {IDC_PREV_HOUR, P::InSeekPanel, 0},
    {IDC_NEXT_10MIN, P::InSeekPanel, 0},
    {IDC_PREV_10MIN, P::InSeekPanel, 0},
    {IDC_NEXT_MIN, P::InSeekPanel, 0},
    {IDC_PREV_MIN, P::InSeekPanel, 0},
    {IDC_NEXT_10SEC, P::InSeekPanel, 0},
    {IDC_PREV_10SEC, P::InSeekPanel, 0},
    {IDC_NEXT_SEC, P::InSeekPanel, 0},
    {IDC_PREV_SEC, P::InSeekPanel, 0},
    {IDC_TEXT_DAY, P::UnderSeekPanel, IDC_PREV_DAY},
    {IDC_TEXT_HOUR, P::UnderSeekPanel, IDC_PREV_HOUR},
    {IDC_TEXT_MIN, P::UnderSeekPanel, IDC_PREV_10MIN},
    {IDC_TEXT_SEC, P::UnderSeekPanel, IDC_PREV_10SEC},
    {IDC_SEPARATOR, P::Separator, 0},
};

// The right-hand column after the separator.
const BuiltInRule kColumn[] = {
    {IDC_COMBO_SOURCE, P::Column, 0},
    {IDC_COMBO_POS, P::Column, 0},
    {IDC_PICK_TIME, P::Column, 0},
    {IDC_PICK_DATE, P::Column, 0},
    {IDC_GO, P::Column, 0},
    {IDC_FIND_COND, P::Column, 0},
    {IDC_FIND_PREV, P::Column, 0},
    {IDC_FIND_NEXT, P::Column, 0},
    {IDC_PREV_TRAN, P::Column, 0},
    {IDC_NEXT_TRAN, P::Column, 0},
    {IDC_PREV_VOID, P::Column, 0},
    {IDC_NEXT_VOID, P::Column, 0},
    {IDC_TEXT_TRAN, P::Column, 0},
    {IDC_TEXT_VOID, P::Column, 0},
};

// The place is passed separately because the same column entry is an anchor in one rule set and an
// ordinary member in the other.
QuickPlaceRule RuleOf(const BuiltInRule& r, BuiltInPlace ePlace) {
  return QuickPlaceRule{r.nId, QuickSkinEntry(r.nId), ePlace, r.nArg};
}

// Size 320 arranges the column on the source combo box, the 640 sizes on the previous
// void button, which they place right after the separator.
std::vector<QuickPlaceRule> MakeRules(int nAnchorId) {
  std::vector<QuickPlaceRule> rules;
  for (const BuiltInRule& r : kLowerRows) rules.push_back(RuleOf(r, r.ePlace));
  // The anchor is pulled out of table order and put first, since the Column rules after it are
  // shifted by the offset its placement yields.
  for (const BuiltInRule& r : kColumn)
    if (r.nId == nAnchorId) rules.push_back(RuleOf(r, P::ColumnAnchor));
  for (const BuiltInRule& r : kColumn)
    if (r.nId != nAnchorId) rules.push_back(RuleOf(r, r.ePlace));
  return rules;
}

// Built-in places of one pass.
struct BuiltInGeometry {
  bool bCentredRow;   // 640: the row is centred under the 640-pixel video
  int nRowGap;        // row top below the time display panel
  // Separator rectangle in fixed coordinates; neither the row nor the time panel moves it.
  int sepX, sepY, sepW, sepH;
  // Only the top left corner of the lists is fixed; at least one of their other edges follows a
  // placed control.
  int nListsLeft, nListsTop;
};

// Size 320: the separator just beyond the shrunk width (402), the lists 7 pixels right of it.
const BuiltInGeometry kGeometry320 = {false, 5, 403, 5, 2, 370, 403 + 7, 10};
// Serves both 640 passes: the separator covers x 650, beyond the 640-pixel video, and the lists
// start at 654.
const BuiltInGeometry kGeometry640 = {true, 1, 650, 0, 1, 600, 654, 1};

int Width(const RECT& r) { return r.right - r.left; }
int Height(const RECT& r) { return r.bottom - r.top; }
RECT At(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }
RECT Shifted(const RECT& r, POINT d) { return RECT{r.left + d.x, r.top + d.y, r.right + d.x, r.bottom + d.y}; }
// Distance between the top left corners. Shifting by it moves a control along with its panel or
// anchor and leaves its size alone.
POINT Offset(const RECT& from, const RECT& to) { return POINT{to.left - from.left, to.top - from.top}; }

// The numbers are copied even from an unusable entry; bUsable tells the reader whether they count.
LcdSkinRect LcdRect(const ts::SkinEntry& e, int nPass) {
  LcdSkinRect r;
  r.bUsable = e.bUsable;
  const POINT pt = e.Pos(nPass);
  const SIZE sz = e.Size(nPass);
  r.x = pt.x;
  r.y = pt.y;
  r.cx = sz.cx;
  r.cy = sz.cy;
  return r;
}

}  // namespace

int LayoutPassFor(int nSizeMode, bool bUseAdvSearch) {
  // Without the advanced search there is no extended layout, so size mode 2 falls back to 320
  // here.
  if (!bUseAdvSearch) return nSizeMode == 1 ? LAYOUT_640 : LAYOUT_320;
  if (nSizeMode == 1) return LAYOUT_640;
  if (nSizeMode == 2) return LAYOUT_640EX;
  return LAYOUT_320;
}

// Two rule sets are enough for three passes, because only the column anchor differs. Each is built
// on the first call and then kept, so the returned reference stays valid.
const std::vector<QuickPlaceRule>& QuickPlaceRules(int nPass) {
  static const std::vector<QuickPlaceRule> rules320 = MakeRules(IDC_COMBO_SOURCE);
  static const std::vector<QuickPlaceRule> rules640 = MakeRules(IDC_PREV_VOID);
  return nPass == LAYOUT_320 ? rules320 : rules640;
}

const QuickPlacement* QuickLayout::Find(int nId) const {
  for (const QuickPlacement& p : controls)
    if (p.nId == nId) return &p;
  // Null also for a control that was not among the present ones, as no placement is made for it.
  return nullptr;
}

QuickLayout ComputeQuickLayout(const QuickLayoutInput& in) {
  // Takes the place of a null pSkin, so that everything below reads one table without testing the
  // pointer.
  static const ts::SkinTable s_empty;
  const ts::SkinTable& skin = in.pSkin ? *in.pSkin : s_empty;
  // An unknown pass becomes 320. This also keeps the index into the skin's size arrays at the end
  // in range.
  const int pass = in.nPass < LAYOUT_320 || in.nPass > LAYOUT_640EX ? LAYOUT_320 : in.nPass;
  const BuiltInGeometry& g = pass == LAYOUT_320 ? kGeometry320 : kGeometry640;
  // A control that is not present counts as an empty rectangle, so its width and height go into
  // the sums as 0.
  auto present = [&in](int id) {
    auto it = in.present.find(id);
    return it == in.present.end() ? RECT{} : it->second;
  };
  auto exists = [&in](int id) { return in.present.count(id) != 0; };

  const RECT play = present(IDC_PLAY);
  const int wp = Width(play), hp = Height(play);
  const int seekWidth = Width(present(IDC_PANEL_SEEK));
  // Six button slots, the seek panel and Replex, which is counted as one more button width. With
  // Play 40 wide and a panel of 282 the row is 7 * 40 + 282 = 562 wide.
  const int rowWidth = 7 * wp + seekWidth;

  QuickLayout out;
  // Video frame area, video screen, time display panel and its labels.
  LcdLayoutInput& lcd = out.lcd;
  // lcd refers to out.lcd, so the caller gets the inputs of the video layout along with its
  // result.
  lcd.nSizeMode = pass;
  lcd.nLayoutWidth = rowWidth + 10;
  lcd.frameArea = LcdRect(skin.Entry("Avi Frame Area"), pass);
  lcd.aviArea = LcdRect(skin.Entry("Avi Area"), pass);
  lcd.panel = LcdRect(skin.Entry("DateTimeLCD"), pass);
  static const char* const kLcdLabels[LCD_LABELS] = {"Text_LCD_Date", "Text_LCD_Time", "Text_LCD_Cam",
                                                     "Text_LCD_State"};
  for (int i = 0; i < LCD_LABELS; ++i) lcd.labels[i] = LcdRect(skin.Entry(kLcdLabels[i]), pass);
  const RECT panelNow = present(IDC_PANEL_TIME);
  lcd.panelSize = SIZE{Width(panelNow), Height(panelNow)};
  // Must precede the rules: the size button sits on the panel's right edge and the button row
  // hangs below it.
  out.video = ComputeLcdLayout(lcd);
  const RECT panel = out.video.panel;

  // A row 562 wide starts at (640 - 562) / 2 = 39 when centred, otherwise at a margin of 5.
  const int rowX = g.bCentredRow ? (640 - rowWidth) / 2 : 5;
  const int rowY = panel.bottom + g.nRowGap;

  std::map<int, RECT> placed;
  // Where this pass put a control, else the fallback.
  auto placedOr = [&placed](int id, const RECT& fallback) {
    auto it = placed.find(id);
    return it == placed.end() ? fallback : it->second;
  };
  POINT seekOffset{0, 0}, columnOffset{0, 0};
  for (const QuickPlaceRule& r : QuickPlaceRules(pass)) {
    // Missing controls get no entry in placed, which is why the rules that lean on another control
    // pass a fallback to placedOr.
    if (!exists(r.nId)) continue;
    const RECT now = present(r.nId);
    const int w = Width(now), h = Height(now);
    const ts::SkinEntry& e = skin.Entry(r.pszEntry);
    RECT rc = now;
    if (e.bUsable) {
      const POINT pt = e.Pos(pass);
      SIZE sz = e.Size(pass);
      if (sz.cx <= 0 || sz.cy <= 0) sz = SIZE{w, h};  // no size in the entry: keep the control's
      rc = At(pt.x, pt.y, sz.cx, sz.cy);
    } else {
      switch (r.ePlace) {
        case P::SizeButton:
          rc = At(panel.right, panel.top + (Height(panel) - h) / 2, w, h);
          break;
        case P::SwitchButton: {
          // The switch takes position and size from the size button, wherever a skin or the
          // built-in rule put that one.
          const RECT size = placedOr(IDC_SIZE_BUTTON, At(panel.right, panel.top, w, h));
          rc = At(size.right + 5, size.top, Width(size), Height(size));
          break;
        }
        case P::Row:
          // Uses the size of Play and not the control's own, so the row stays even. Play and Pause
          // share slot 3, as only one of them is shown at a time.
          rc = At(rowX + r.nArg * wp, rowY, wp, hp);
          break;
        case P::SeekPanel:
          rc = At(rowX + 6 * wp, rowY, w, h);
          break;
        case P::AfterSeekPanel:
          rc = At(rowX + 6 * wp + seekWidth, rowY, w, h);
          break;
        case P::InSeekPanel:
          // Keeps the button's place relative to the panel. If the panel was not present the
          // offset is zero and the button stays put.
          rc = Shifted(now, seekOffset);
          break;
        case P::UnderSeekPanel: {
          const RECT seek = placedOr(IDC_PANEL_SEEK, present(IDC_PANEL_SEEK));
          // A caption follows its button even if a skin moved that button alone; its top depends
          // on the panel only.
          const RECT below = placedOr(r.nArg, Shifted(present(r.nArg), seekOffset));
          rc = At(below.left, seek.bottom + 1, w, h);
          break;
        }
        case P::Separator:
          rc = At(g.sepX, g.sepY, g.sepW, g.sepH);
          break;
        case P::ColumnAnchor:
          // At 320 the anchor is right-aligned to x 795 at the top; at 640 it starts at x 670 with
          // its bottom edge at 590.
          rc = pass == LAYOUT_320 ? At(795 - w, 10, w, h) : At(670, 590 - h, w, h);
          break;
        case P::Column:
          rc = Shifted(now, columnOffset);
          break;
      }
    }
    // Done outside the branches above, so that buttons without a skin entry also follow a panel
    // the skin has moved. A panel going from (100, 500) to (60, 520) gives (-40, 20) for each of
    // them.
    if (r.ePlace == P::SeekPanel) seekOffset = Offset(now, rc);
    if (r.ePlace == P::ColumnAnchor) columnOffset = Offset(now, rc);
    placed[r.nId] = rc;
    out.controls.push_back(QuickPlacement{r.nId, rc, e.bUsable});
  }

  const ts::SkinEntry& lists = skin.Entry("Event List");
  if (lists.bUsable) {
    out.rcLists = lists.Rect(pass);
    out.bListsSkin = true;
  } else {
    const RECT source = placedOr(IDC_COMBO_SOURCE, present(IDC_COMBO_SOURCE));
    const RECT playNow = placedOr(IDC_PLAY, play);
    if (pass == LAYOUT_320) {
      // The source combo anchors the column at 795 minus its width, so 790 leaves 5 pixels
      // between: with a combo 120 wide it starts at 675 and the lists end at 670. The bottom edge
      // lines up with Play.
      out.rcLists = RECT{g.nListsLeft, g.nListsTop, 790 - Width(source), playNow.bottom};
    } else {
      // Here the lists lie above the column, so their height depends on where the anchor offset or
      // the skin has put the source combo.
      out.rcLists = RECT{g.nListsLeft, g.nListsTop, 798, source.top - 5};
    }
  }
  out.szExpanded = skin.szExpand[pass];
  out.szShrunk = skin.szUnExpand[pass];
  return out;
}

std::vector<StepGridCell> ComputeStepGrid(POINT panelTopLeft, SIZE button, int nPlayHeight) {
  // Columns from the left: day, hour, ten minutes, minute, ten seconds, second.
  static const int kNext[6] = {IDC_NEXT_DAY, IDC_NEXT_HOUR, IDC_NEXT_10MIN, IDC_NEXT_MIN, IDC_NEXT_10SEC, IDC_NEXT_SEC};
  // Must keep the column order of kNext, since the same index picks the upper (next) and the lower
  // (previous) button of a column.
  static const int kPrev[6] = {IDC_PREV_DAY, IDC_PREV_HOUR, IDC_PREV_10MIN, IDC_PREV_MIN, IDC_PREV_10SEC, IDC_PREV_SEC};
  // One pixel joins the tens to the units of minutes and seconds, ten separate the groups. The sum
  // of 32 is part of the constant in BuiltInSeekPanelSize.
  static const int kGapAfter[6] = {10, 10, 1, 10, 1, 0};
  std::vector<StepGridCell> cells;
  int x = panelTopLeft.x + 5;
  // Centres the two rows on the height of Play: 50 against two rows of 20 leaves 5 above. Buttons
  // taller than half of Play start above the panel's top.
  const int top = panelTopLeft.y + (nPlayHeight - 2 * button.cy) / 2;
  for (int c = 0; c < 6; ++c) {
    cells.push_back({kNext[c], At(x, top, button.cx, button.cy)});
    cells.push_back({kPrev[c], At(x, top + button.cy, button.cx, button.cy)});
    x += button.cx + kGapAfter[c];
  }
  return cells;
}

// 42 is the left margin of 5, the gaps of 32 and a right margin of 5 from ComputeStepGrid; buttons
// 40 wide give 282. A change to the margin or gaps there has to be repeated here.
SIZE BuiltInSeekPanelSize(SIZE button, int nPlayHeight) { return SIZE{6 * button.cx + 42, nPlayHeight}; }
