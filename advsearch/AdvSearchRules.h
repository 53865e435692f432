// Pure rules of the advanced search window: the slide animation's rectangles and which
// controls the skin flags of a view size show.
#pragma once
#include <windows.h>

#include <vector>

#include "skin/Skin.h"

// Slide-in variants ("AppearType"): 1 top edge fixed, 2 right edge, 3 bottom edge, 4 left
// edge; 0 or above 4: no animation.
bool SlideAnimated(int nAppearType);
// The visible part of the target rectangle at step nStep (1, 2, ...) of a slide.
RECT SlideRect(int nAppearType, bool bShowing, const RECT& target, int nStep);
// True when the slide ends after showing step nStep (the next step would reach the full size).
bool SlideEndsAfter(int nAppearType, const RECT& target, int nStep);

// What the window shows for the skin flags of its view size.
struct AdvVisibility {
  bool bEasyPanel = false;   // playback, size, switch and Replex buttons
  bool bTabs = false;        // Condition and Result tab buttons
  bool bResultList = false;
  bool bConditions = false;  // pickers, texts, checks, frames, labels, Search, Stop, POS combo
  bool bExitSet = false;     // the Exit button is given a state (not with the Result tab)
  bool bExit = false;
};
AdvVisibility ComputeVisibility(int nUseTab, int nUseEasyPanel, int nUseExit, bool bResultTabPressed);

// The Search button: a POS chosen, a text when the text condition is on, no worker running.
bool SearchButtonEnabled(bool bPosChosen, bool bTextCondition, bool bHasText, bool bWorkerRunning);

// The skin entry of each control of the advanced search window that has one, in the order
// of placement; the one table of them for the layout, the skinned buttons and the labels.
const std::vector<ts::SkinControl>& AdvSkinControls();
// The control's skin entry; nullptr for a control without one.
const char* AdvSkinEntry(int nId);
