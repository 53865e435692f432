/*
 * Works out slide rectangles and visible controls from its arguments alone, keeping no state
 * between calls. SlideRect and SlideEndsAfter divide the same side of the target by kSlideSteps,
 * so one nStep counted up by the caller fits both.
 */
#include "advsearch/AdvSearchRules.h"

namespace {
const int kSlideSteps = 25;

bool Vertical(int nAppearType) { return nAppearType == 1 || nAppearType == 3; }
}  // namespace

bool SlideAnimated(int nAppearType) { return nAppearType >= 1 && nAppearType <= 4; }

RECT SlideRect(int nAppearType, bool bShowing, const RECT& target, int nStep) {
  const int w = target.right - target.left, h = target.bottom - target.top;
  const int full = Vertical(nAppearType) ? h : w;
  const int step = full / kSlideSteps;
  int extent = bShowing ? nStep * step : full - nStep * step;
  if (extent < 0) extent = 0;
  if (extent > full) extent = full;
  RECT r = target;
  switch (nAppearType) {
    case 1: r.bottom = r.top + extent; break;
    case 2: r.left = r.right - extent; break;
    case 3: r.top = r.bottom - extent; break;
    case 4: r.right = r.left + extent; break;
    default: break;
  }
  return r;
}

bool SlideEndsAfter(int nAppearType, const RECT& target, int nStep) {
  const int w = target.right - target.left, h = target.bottom - target.top;
  const int full = Vertical(nAppearType) ? h : w;
  const int step = full / kSlideSteps;
  // With a side of 510 the step is 20: after step 24 the next extent is 500 and the slide goes on,
  // after step 25 it would be 520 and the slide ends. A side below 25 gives step 0 and ends at
  // once.
  return step <= 0 || (nStep + 1) * step >= full;
}

AdvVisibility ComputeVisibility(int nUseTab, int nUseEasyPanel, int nUseExit, bool bResultTabPressed) {
  AdvVisibility v;
  v.bEasyPanel = nUseEasyPanel != 0;
  // A pressed Result tab counts only while tabs are in use; without tabs the list and the
  // conditions show together.
  if (nUseTab != 0 && bResultTabPressed) {
    v.bTabs = true;
    v.bResultList = true;
    v.bConditions = false;
    return v;  // the Exit button keeps its state
  }
  v.bTabs = nUseTab != 0;
  v.bResultList = nUseTab == 0;
  v.bConditions = true;
  v.bExitSet = true;
  v.bExit = nUseExit != 0;
  return v;
}

bool SearchButtonEnabled(bool bPosChosen, bool bTextCondition, bool bHasText, bool bWorkerRunning) {
  return bPosChosen && (!bTextCondition || bHasText) && !bWorkerRunning;
}
