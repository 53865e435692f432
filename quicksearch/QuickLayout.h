// The layout passes of the quick search window as data. For each window size (320, 640,
// 640Ex) a table says, control by control and in the order of placement, which skin entry
// places it and where it goes without a usable entry. ComputeQuickLayout turns the skin
// and the measured control rectangles into the rectangles of one pass; the window only
// applies them. The step-button grid of the set-up is here as well.
#pragma once
#include <windows.h>

#include <map>
#include <vector>

#include "skin/Skin.h"
#include "player/Tillscope_LCD.h"

// Layout passes (the skin's window sizes).
enum QuickLayoutPass { LAYOUT_320 = 0, LAYOUT_640 = 1, LAYOUT_640EX = 2 };

// The pass a size mode runs: without the advanced search only 320 and 640 exist, and
// every mode other than 1 is laid out as 320.
int LayoutPassFor(int nSizeMode, bool bUseAdvSearch);

// The skin entry of each control of the quick search window that has one; the one table
// of them for the layout passes, the skinned buttons and the label colours.
const std::vector<ts::SkinControl>& QuickSkinControls();
// The control's skin entry; nullptr for a control without one.
const char* QuickSkinEntry(int nId);

// Where a control without a usable skin entry goes.
enum class BuiltInPlace {
  SizeButton,      // right of the time display panel, centred on it vertically
  SwitchButton,    // 5 pixels right of the size button, same top, the size button's size
  Row,             // bottom row, slot nArg, size of the Play button
  SeekPanel,       // bottom row after the six button slots, own size
  AfterSeekPanel,  // right after the seek panel, own size
  InSeekPanel,     // moved by the offset by which the seek panel moved
  UnderSeekPanel,  // 1 pixel below the seek panel, at the left edge of control nArg
  Separator,
  ColumnAnchor,    // the control the right-hand column is arranged on
  Column,          // moved by the offset by which the anchor moved
};

struct QuickPlaceRule {
  int nId;
  const char* pszEntry;  // skin section
  BuiltInPlace ePlace;
  int nArg;
};

// Placement table of a pass, in the order of placement.
const std::vector<QuickPlaceRule>& QuickPlaceRules(int nPass);

struct QuickLayoutInput {
  int nPass = LAYOUT_320;
  const ts::SkinTable* pSkin = nullptr;
  // Window rectangles of the controls in client coordinates at the start of the pass;
  // a control missing here does not exist and is not placed.
  std::map<int, RECT> present;
};

struct QuickPlacement {
  int nId;
  RECT rc;
  bool bSkin;  // from the control's skin entry
};

struct QuickLayout {
  LcdLayoutInput lcd;  // input of the video placement (frame area, video, panel, labels)
  LcdLayout video;     // its result: the frame area and the time display panel in the window
  std::vector<QuickPlacement> controls;  // in the order of placement
  RECT rcLists{};      // both record lists
  bool bListsSkin = false;
  SIZE szExpanded{};
  SIZE szShrunk{};
  const QuickPlacement* Find(int nId) const;
};

QuickLayout ComputeQuickLayout(const QuickLayoutInput& in);

// The twelve time-step buttons in two rows of six columns inside the seek panel: day,
// hour, ten minutes, minute, ten seconds, second; Next above, Previous below; every
// button of size `button`, the rows centred on the Play button's height.
struct StepGridCell {
  int nId;
  RECT rc;
};
std::vector<StepGridCell> ComputeStepGrid(POINT panelTopLeft, SIZE button, int nPlayHeight);
// Size of the seek panel without a skin entry: room for the grid and its margins.
SIZE BuiltInSeekPanelSize(SIZE button, int nPlayHeight);
