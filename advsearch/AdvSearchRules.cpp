/*
 * Works out, without touching a window, how a slide is drawn, which control groups are shown, when
 * a search may start and which skin entry belongs to a control. The slide functions share one step
 * size, a twenty-fifth of the moving dimension, so a caller counting steps up from 1 can draw with
 * SlideRect and ask SlideEndsAfter whether to stop. Apart from the control table, which is built
 * once, results depend on the arguments alone.
 */
#include "advsearch/AdvSearchRules.h"

#include "res/advsearch_resource.h"

namespace {
const int kSlideSteps = 25;

bool Vertical(int nAppearType) { return nAppearType == 1 || nAppearType == 3; }
}  // namespace

bool SlideAnimated(int nAppearType) { return nAppearType >= 1 && nAppearType <= 4; }

RECT SlideRect(int nAppearType, bool bShowing, const RECT& target, int nStep) {
  const int w = target.right - target.left, h = target.bottom - target.top;
  const int full = Vertical(nAppearType) ? h : w;
  // Integer division drops the remainder: a width of 510 gives steps of 20, and a dimension below
  // 25 gives 0.
  const int step = full / kSlideSteps;
  // With a full size of 500, step 3 shows 60 pixels when sliding in and leaves 440 when sliding
  // out.
  int extent = bShowing ? nStep * step : full - nStep * step;
  // The clamps keep a step number past the end from inverting the rectangle or growing it beyond
  // the target.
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
  // A zero step would never make progress, so it ends the slide at once. For 500 pixels the slide
  // ends after step 24, at 480, so the last rectangle is still short of the target.
  return step <= 0 || (nStep + 1) * step >= full;
}

AdvVisibility ComputeVisibility(int nUseTab, int nUseEasyPanel, int nUseExit, bool bResultTabPressed) {
  AdvVisibility v;
  v.bEasyPanel = nUseEasyPanel != 0;
  // A pressed Result tab counts only if the skin uses tabs; otherwise the list and the conditions
  // are shown together.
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

const std::vector<ts::SkinControl>& AdvSkinControls() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const std::vector<ts::SkinControl> kControls = {
      {IDC_AS_SEARCH, "Button_AdvSearch"},
      {IDC_AS_STOP, "Button_AdvSearch_Stop"},
      {IDC_AS_SETTING, "Button_AdvSearch_Setting"},
      {IDC_AS_EXIT, "Button_AdvSearch_Exit"},
      {IDC_AS_CONDITION_TAB, "Button_AdvSearch_Condition"},
      {IDC_AS_RESULT_TAB, "Button_AdvSearch_Result"},
      {IDC_AS_TEXT_CHECK, "Button_ADVSearch_Check_Text"},
      {IDC_AS_EVENT_CHECK, "Button_ADVSearch_Check_Event"},
      {IDC_AS_PRE1, "Button_ADVSearch_Pre1Frame"},
      {IDC_AS_PRE10, "Button_ADVSearch_Pre10Frame"},
      {IDC_AS_PLAY, "Button_ADVSearch_Play"},
      {IDC_AS_PAUSE, "Button_ADVSearch_Pause"},
      {IDC_AS_NEXT1, "Button_ADVSearch_Next1Frame"},
      {IDC_AS_NEXT10, "Button_ADVSearch_Next10Frame"},
      {IDC_AS_SIZE, "Button_ADVSearch_Size"},
      {IDC_AS_SWITCH, "Button_ADVSearch_Switch"},
      {IDC_AS_REPLEX, "Button_ADVSearch_Replex"},
      {IDC_AS_START_DATE, "ADVSearch_Period_StartDate"},
      {IDC_AS_START_TIME, "ADVSearch_Period_StartTime"},
      {IDC_AS_END_DATE, "ADVSearch_Period_EndDate"},
      {IDC_AS_END_TIME, "ADVSearch_Period_EndTime"},
      {IDC_AS_FROMTO, "ADVSearch_Period_FromTo"},
      {IDC_AS_POS, "ADVSearch_Select_Camera"},
      {IDC_AS_TEXT, "ADVSearch_Text_Condition"},
      {IDC_AS_TEXT_FRAME, "ADVSearch_Text_Condition_Frame"},
      {IDC_AS_EVENT, "ADVSearch_Event_Condition"},
      {IDC_AS_EVENT_FRAME, "ADVSearch_Event_Condition_Frame"},
      {IDC_AS_FINDTEXT_LABEL, "Text_FindText"},
      {IDC_AS_POSEVENT_LABEL, "Text_POSEvent"},
      {IDC_AS_TITLE, "Text_Search_POS_Data"},
  };
  return kControls;
}

const char* AdvSkinEntry(int nId) { return ts::SkinEntryOf(AdvSkinControls(), nId); }
