// The quick search window's decisions without windows: requests, steps, the status text
// and the button states (with the advanced window's twins) through load, search and
// playback.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "quicksearch/QuickController.h"
#include "res/resource.h"
#include "core/TimeOps.h"

namespace {

SYSTEMTIME T(int y, int mo, int d, int h, int mi, int s, int ms = 0) { return ts::MakeTime(y, mo, d, h, mi, s, ms); }

std::string Text(const SYSTEMTIME& t) {
  char s[40];
  snprintf(s, sizeof s, "%04d/%02d/%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond,
           t.wMilliseconds);
  return s;
}

// ---- Requests --------------------------------------------------------------------------

TEST(QuickRequestTest, DecodesTableTimelineAndFlags) {
  struct Row {
    const char* what;
    int table;
    WORD dayOfWeek;
    WORD flags;
    bool valid;
    int timeline;
    WORD dow;
    bool stepBack, expanded;
  } rows[] = {
      {"time line in the high byte", 0, (3 << 8) | 5, 0, true, 3, 5, false, false},
      {"time line 99 is kept", 1, (99 << 8) | 2, 0, true, 99, 2, false, false},
      {"time line 100 reads as 0", 0, (100 << 8) | 6, 0, true, 0, 6, false, false},
      {"time line 255 reads as 0", 0, 0xFF01, 0, true, 0, 1, false, false},
      {"back one frame needs both bits", 0, 0, SF_BACKONEFRAME, true, 0, 0, true, false},
      {"0x0010 alone is no step back", 0, 0, 0x0010, true, 0, 0, false, false},
      {"0x8000 alone is no step back", 0, 0, 0x8000, true, 0, 0, false, false},
      {"step back with modeless and expanded", 0, 0, SF_BACKONEFRAME | SF_MODELESS | SF_EXPANDED, true, 0, 0, true,
       true},
      {"expanded", 0, 0, SF_EXPANDED, true, 0, 0, false, true},
      {"table 2 has no record list", 2, 0, 0, false, 0, 0, false, false},
      {"table -1 has no record list", -1, 0, 0, false, 0, 0, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ForceGoRequest req{r.table, 4, T(2026, 12, 31, 23, 59, 58, 7), 17, 0};
    req.Time.wDayOfWeek = r.dayOfWeek;
    const QuickRequest q = DecodeQuickRequest(req, r.flags);
    EXPECT_EQ(r.valid, q.bTableValid);
    EXPECT_EQ(r.table, q.nTable);
    EXPECT_EQ(4, q.nCamera);
    EXPECT_EQ(17, q.nAbsolutePosition);
    EXPECT_EQ(r.timeline, q.nTimeline);
    EXPECT_EQ(r.dow, q.Time.wDayOfWeek);
    EXPECT_EQ(0, ts::CompareTime(T(2026, 12, 31, 23, 59, 58, 7), q.Time)) << Text(q.Time);
    EXPECT_EQ(r.stepBack, q.bStepBack);
    EXPECT_EQ(r.expanded, q.bExpanded);
  }
}

// ---- Steps -------------------------------------------------------------------------------

TEST(QuickStepTest, TimeStepsCarryThroughTheCalendar) {
  struct Row {
    int code;
    SYSTEMTIME from, to;
  } rows[] = {
      {5, T(2026, 3, 1, 0, 0, 0, 0), T(2026, 2, 28, 23, 59, 59, 0)},        // Previous second over midnight
      {6, T(2026, 12, 31, 23, 59, 59, 250), T(2027, 1, 1, 0, 0, 0, 250)},  // Next Second into a new year
      {7, T(2026, 5, 5, 10, 0, 5, 999), T(2026, 5, 5, 9, 59, 55, 999)},    // Previous Ten Seconds
      {8, T(2026, 5, 5, 10, 59, 55), T(2026, 5, 5, 11, 0, 5)},             // Next Ten Seconds
      {9, T(2026, 5, 5, 0, 0, 30), T(2026, 5, 4, 23, 59, 30)},             // Previous Minute
      {10, T(2026, 5, 5, 10, 59, 0), T(2026, 5, 5, 11, 0, 0)},             // Next Minute
      {11, T(2026, 5, 5, 10, 5, 0), T(2026, 5, 5, 9, 55, 0)},              // Previous Ten Minutes
      {12, T(2026, 5, 5, 23, 55, 0), T(2026, 5, 6, 0, 5, 0)},              // Next Ten Minutes
      {13, T(2026, 1, 1, 0, 30, 0), T(2025, 12, 31, 23, 30, 0)},           // Previous Hour
      {14, T(2026, 4, 30, 23, 0, 0), T(2026, 5, 1, 0, 0, 0)},              // Next Hour
      {15, T(2024, 3, 1, 12, 0, 0), T(2024, 2, 29, 12, 0, 0)},             // Previous Day, leap year
      {16, T(2004, 2, 28, 12, 0, 0), T(2004, 2, 29, 12, 0, 0)},            // Next Day, leap year
      {16, T(2100, 2, 28, 12, 0, 0), T(2100, 3, 1, 12, 0, 0)},             // 2100 has no 29 February
      {15, T(2000, 3, 1, 8, 0, 0), T(2000, 2, 29, 8, 0, 0)},               // 2000 has one
  };
  for (const Row& r : rows) {
    const SYSTEMTIME got = TimeStepTarget(r.code, r.from);
    EXPECT_EQ(0, ts::CompareTime(r.to, got)) << "code " << r.code << " from " << Text(r.from) << ": want "
                                             << Text(r.to) << " got " << Text(got);
  }
}

TEST(QuickStepTest, FrameStepsInsideTheFileOrWhatIsLeft) {
  struct Row {
    const char* what;
    int code;
    bool open;
    int frames, cur;
    bool inFile;
    int frame, remaining;
  } rows[] = {
      {"next frame inside", 2, true, 100, 50, true, 51, 0},
      {"next frame on the last frame", 2, true, 100, 99, false, 0, 1},
      {"previous frame inside", 1, true, 100, 1, true, 0, 0},
      {"previous frame on frame 0", 1, true, 100, 0, false, 0, 1},
      {"next ten, ending on the last frame", 4, true, 100, 89, true, 99, 0},
      {"next ten from F - 5 leaves 6", 4, true, 100, 95, false, 0, 6},
      {"next ten from the last frame leaves 10", 4, true, 100, 99, false, 0, 10},
      {"previous ten from frame 10", 3, true, 100, 10, true, 0, 0},
      {"previous ten from frame 9 leaves 1", 3, true, 100, 9, false, 0, 1},
      {"previous ten from frame 3 leaves 7", 3, true, 100, 3, false, 0, 7},
      {"no video: one frame to go", 2, false, 0, 0, false, 0, 1},
      {"no video: ten frames to go", 3, false, 0, 0, false, 0, 10},
      {"one-frame file, next", 2, true, 1, 0, false, 0, 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const FrameStepPlan p = PlanFrameStep(r.code, r.open, r.frames, r.cur);
    EXPECT_EQ(r.inFile, p.bInFile);
    if (r.inFile) {
      EXPECT_EQ(r.frame, p.nFrame);
    } else {
      EXPECT_EQ(r.remaining, p.nRemaining);
    }
  }
}

// A frame step over recordings of the given frame counts, from frame `cur` of file `at`:
// the file and frame it reaches (file -1: none).
struct Reached {
  int file, frame;
};
Reached WalkFrames(int code, const std::vector<int>& files, int at, int cur) {
  const bool back = IsBackwardStep(code);
  const FrameStepPlan p = PlanFrameStep(code, true, files[at], cur);
  if (p.bInFile) return {at, p.nFrame};
  int r = p.nRemaining;
  for (int f = at + (back ? -1 : 1); f >= 0 && f < static_cast<int>(files.size()); f += back ? -1 : 1) {
    const CrossStep c = CrossInto(back, r, files[f]);
    if (c.bReached) return {f, c.nFrame};
    r = c.nRemaining;
  }
  return {-1, 0};
}

TEST(QuickStepTest, FrameStepsCrossShortRecordings) {
  const std::vector<int> files = {20, 3, 4, 30};
  struct Row {
    const char* what;
    int code, at, cur;
    int file, frame;
  } rows[] = {
      {"next frame on the last frame: first of the next", 2, 0, 19, 1, 0},
      {"previous frame on frame 0: last of the one before", 1, 1, 0, 0, 19},
      {"next ten from F - 5 over a short file", 4, 0, 15, 2, 2},
      {"next ten over two short files", 4, 0, 18, 3, 1},
      {"previous ten from frame 3 over two short files", 3, 3, 3, 1, 0},
      {"previous ten from frame 1 of a long file over short ones", 3, 3, 1, 0, 18},
      {"next ten past the last recording", 4, 3, 25, -1, 0},
      {"previous ten before the first recording", 3, 0, 5, -1, 0},
      {"a crossing that ends on the last frame of a short file", 4, 0, 16, 2, 3},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const Reached got = WalkFrames(r.code, files, r.at, r.cur);
    EXPECT_EQ(r.file, got.file);
    if (r.file >= 0) {
      EXPECT_EQ(r.frame, got.frame);
    }
  }
  // Ten frames on from F - 5 of a file land on frame 5 of a next one that is long enough.
  const Reached five = WalkFrames(4, {40, 40}, 0, 35);
  EXPECT_EQ(1, five.file);
  EXPECT_EQ(5, five.frame);
  // Ten back from frame 3 land on F' - 7 of the one before.
  const Reached seven = WalkFrames(3, {40, 40}, 1, 3);
  EXPECT_EQ(0, seven.file);
  EXPECT_EQ(33, seven.frame);
}

TEST(QuickStepTest, CrossingLookups) {
  struct Row {
    int code;
    bool first;
    CrossLookup how;
  } rows[] = {
      {1, true, CrossLookup::Before},     {1, false, CrossLookup::Before},    {3, true, CrossLookup::Before},
      {2, true, CrossLookup::AtOrAfter},  {2, false, CrossLookup::Following}, {4, true, CrossLookup::Following},
      {4, false, CrossLookup::Following},
  };
  for (const Row& r : rows)
    EXPECT_EQ(r.how, CrossLookupFor(r.code, r.first)) << "code " << r.code << " first " << r.first;
}

TEST(QuickStepTest, RecordListsAfterAStep) {
  const SYSTEMTIME first = T(2026, 5, 5, 10, 0, 0), last = T(2026, 5, 5, 10, 5, 0);
  struct Row {
    const char* what;
    bool back;
    int mode;
    SYSTEMTIME N;
    bool clear, show;
  } rows[] = {
      {"back inside the listed span", true, 0, T(2026, 5, 5, 10, 2, 0), false, true},
      {"back onto the first listed", true, 0, first, false, true},
      {"back before the first listed", true, 0, T(2026, 5, 5, 9, 59, 59, 999), true, true},
      {"forward after the first listed but inside", false, 0, T(2026, 5, 5, 10, 1, 0), false, true},
      {"forward onto the last listed", false, 0, last, false, true},
      {"forward after the last listed", false, 0, T(2026, 5, 5, 10, 5, 0, 1), true, true},
      {"forward before the first listed: kept", false, 0, T(2026, 5, 5, 9, 0, 0), false, true},
      {"monitor mode: only cleared", false, 1, T(2026, 5, 5, 10, 2, 0), true, false},
      {"monitor mode backwards: only cleared", true, 1, T(2026, 5, 5, 10, 2, 0), true, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    const ListsAfterStep l = ListsAfterStepTo(r.back, r.mode, r.N, first, last);
    EXPECT_EQ(r.clear, l.bClear);
    EXPECT_EQ(r.show, l.bShow);
  }
}

TEST(QuickSelectionTest, TimelinesThatExist) {
  struct Row {
    int t, count, want;
  } rows[] = {{0, 1, 0}, {1, 2, 1}, {3, 2, 0}, {2, 2, 0}, {-1, 3, 0}, {2, 3, 2}, {0, 0, 0}};
  for (const Row& r : rows) EXPECT_EQ(r.want, TimelineOrFirst(r.t, r.count)) << r.t << " of " << r.count;
}

TEST(QuickSelectionTest, WhatAChoiceChanges) {
  struct Row {
    int curCam, curTl, cam, tl;
    SelectionChange want;
  } rows[] = {
      {2, 1, 2, 1, SelectionChange::None},      // the same camera and time line again
      {2, 1, 2, 0, SelectionChange::Timeline},  //
      {2, 1, 3, 1, SelectionChange::Camera},    //
      {2, 1, 3, 0, SelectionChange::Camera},    //
      {-1, -1, 0, 0, SelectionChange::Camera},  // a request after the selection was forgotten
      {2, 1, -1, 1, SelectionChange::None},     // negative camera
      {2, 1, 3, -1, SelectionChange::None},     // negative time line
  };
  for (const Row& r : rows)
    EXPECT_EQ(r.want, PlanSelection(r.curCam, r.curTl, r.cam, r.tl))
        << r.curCam << "/" << r.curTl << " -> " << r.cam << "/" << r.tl;
}

TEST(QuickStatusTest, DotsCycleAndTheFirstPhaseShowsNoDotsTwice) {
  int phase = 0;
  const char* want[] = {"Loading",   "Loading.", "Loading..", "Loading...", "Loading",
                        "Loading",   "Loading.", "Loading..", "Loading...", "Loading"};
  for (const char* w : want) EXPECT_EQ(w, StatusTick("Loading", &phase));
  EXPECT_EQ(0, phase);
}

// ---- Buttons ---------------------------------------------------------------------------------

std::set<int> Disabled(const QuickButtons& b) {
  std::set<int> off;
  for (int n = 0; n < QuickButtons::Count(); ++n)
    if (!b.Enabled(QuickButtons::Ids()[n])) off.insert(QuickButtons::Ids()[n]);
  return off;
}

std::string Ids(const std::set<int>& s) {
  std::string t = "{";
  for (int id : s) t += std::to_string(id) + " ";
  return t + "}";
}

::testing::AssertionResult DisabledAre(const std::set<int>& want, const QuickButtons& b) {
  const std::set<int> got = Disabled(b);
  if (got == want) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "disabled: want " << Ids(want) << " got " << Ids(got);
}

const int kSteps[] = {IDC_PREV_FRAME, IDC_NEXT_FRAME, IDC_PREV_10FRAMES, IDC_NEXT_10FRAMES, IDC_PREV_SEC,
                      IDC_NEXT_SEC,   IDC_PREV_10SEC, IDC_NEXT_10SEC,    IDC_PREV_MIN,      IDC_NEXT_MIN,
                      IDC_PREV_10MIN, IDC_NEXT_10MIN, IDC_PREV_HOUR,     IDC_NEXT_HOUR,     IDC_PREV_DAY,
                      IDC_NEXT_DAY};
const int kSearch[] = {IDC_PREV_TRAN, IDC_NEXT_TRAN, IDC_PREV_VOID, IDC_NEXT_VOID, IDC_FIND_COND, IDC_FIND_PREV,
                       IDC_FIND_NEXT};

std::set<int> Union(std::initializer_list<std::set<int>> parts) {
  std::set<int> s;
  for (const auto& p : parts) s.insert(p.begin(), p.end());
  return s;
}
const std::set<int> kStepSet(std::begin(kSteps), std::end(kSteps));
const std::set<int> kSearchSet(std::begin(kSearch), std::end(kSearch));
// What a load or search disables: steps, Play, Pause, Replex and the search buttons.
const std::set<int> kSavedSet = Union({kStepSet, kSearchSet, {IDC_PLAY, IDC_PAUSE, IDC_REPLEX}});

VideoPosition At(int frames, int cur, int file, int files) {
  VideoPosition v;
  v.nFrames = frames;
  v.nCurFrame = cur;
  v.nFileIndex = file;
  v.nFileCount = files;
  return v;
}

VideoPosition LastWithEnd(int frames, int cur, int files, const char* end, const char* now) {
  VideoPosition v = At(frames, cur, files - 1, files);
  v.bLastEndKnown = true;
  v.lastEndKey = end;
  v.curTimeKey = now;
  return v;
}

TEST(QuickButtonsTest, StepButtonsFollowThePositionInTheRecordings) {
  const char* kEnd = "20260505100000000";
  struct Row {
    const char* what;
    VideoPosition v;
    std::set<int> off;
  } rows[] = {
      {"no recordings", At(0, 0, -1, 0),
       {IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES, IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
      {"no recordings, a stale file open", At(100, 50, 0, 0),
       {IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES, IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
      {"middle of a middle file", At(100, 50, 1, 3), {}},
      {"first frame of the first file", At(100, 0, 0, 3), {IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
      {"frame 9 of the first file", At(100, 9, 0, 3), {IDC_PREV_10FRAMES}},
      {"frame 10 of the first file", At(100, 10, 0, 3), {}},
      {"frame 0 of the second file", At(100, 0, 1, 3), {}},
      {"last frame of the last file", At(100, 99, 2, 3), {IDC_PLAY, IDC_PAUSE, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES}},
      {"ten before the end of the last file", At(100, 89, 2, 3), {}},
      {"nine before the end of the last file", At(100, 90, 2, 3), {IDC_NEXT_10FRAMES}},
      {"last file shorter than ten frames", At(5, 0, 2, 3), {IDC_NEXT_10FRAMES}},
      {"one file, its only frame", At(1, 0, 0, 1),
       {IDC_PLAY, IDC_PAUSE, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES, IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
      {"recordings but none open", At(0, 0, -1, 3),
       {IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
      {"none open, after the last file", At(0, 0, 2, 3),
       {IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES}},
      {"none open, before the first file", At(0, 0, 0, 3), {IDC_PLAY, IDC_PAUSE, IDC_REPLEX}},
      {"last file, now after its end", LastWithEnd(100, 10, 3, kEnd, "20260505100000001"),
       {IDC_NEXT_FRAME, IDC_NEXT_10FRAMES}},
      {"last file, now on its end", LastWithEnd(100, 10, 3, kEnd, kEnd), {}},
      {"last file, now before its end", LastWithEnd(100, 10, 3, kEnd, "20260505095959999"), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QuickController c;
    c.UpdateStepButtons(r.v);
    EXPECT_TRUE(DisabledAre(r.off, c.Buttons()));
    // The advanced window's buttons as their twins.
    const struct {
      AdvPlayback b;
      int twin;
    } twins[] = {{AdvPlayback::Replex, IDC_REPLEX},       {AdvPlayback::Pre1, IDC_PREV_FRAME},
                 {AdvPlayback::Pre10, IDC_PREV_10FRAMES}, {AdvPlayback::Play, IDC_PLAY},
                 {AdvPlayback::Pause, IDC_PAUSE},         {AdvPlayback::Next10, IDC_NEXT_10FRAMES},
                 {AdvPlayback::Next1, IDC_NEXT_FRAME}};
    for (const auto& t : twins) EXPECT_EQ(r.off.count(t.twin) == 0, c.Buttons().TwinEnabled(t.b)) << t.twin;
  }
}

TEST(QuickButtonsTest, StepButtonsLeaveTheTimeStepsAndSearchesAlone) {
  QuickController c;
  c.EnableStepButtons(false);
  c.EnableFindButtons(false);
  c.UpdateStepButtons(At(100, 50, 1, 3));
  // The frame steps follow the video; the twelve time steps and the searches stay as they were.
  std::set<int> off = Union({kStepSet, {IDC_FIND_PREV, IDC_FIND_NEXT}});
  for (int id : {IDC_PREV_FRAME, IDC_NEXT_FRAME, IDC_PREV_10FRAMES, IDC_NEXT_10FRAMES}) off.erase(id);
  EXPECT_TRUE(DisabledAre(off, c.Buttons()));
}

TEST(QuickButtonsTest, PlaybackStates) {
  const std::set<int> playingOff =
      Union({kStepSet, kSearchSet, {IDC_COMBO_POS, IDC_PICK_DATE, IDC_PICK_TIME, IDC_REPLEX, IDC_GO, IDC_COMBO_SOURCE}});
  struct Row {
    const char* what;
    bool condition;
    VideoPosition end;  // the position when playback ends
    std::set<int> playing, after;
  } rows[] = {
      {"without a condition, ends mid-file", false, At(100, 50, 1, 3), playingOff, {IDC_FIND_PREV, IDC_FIND_NEXT}},
      {"with a condition", true, At(100, 50, 1, 3), playingOff, {}},
      {"ends on the last frame", true, At(100, 99, 2, 3), playingOff,
       {IDC_PLAY, IDC_PAUSE, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES}},
      {"ends with the file closed", false, At(0, 0, -1, 3), playingOff,
       {IDC_FIND_PREV, IDC_FIND_NEXT, IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QuickController c;
    c.UpdateStepButtons(At(100, 10, 1, 3));
    ASSERT_TRUE(c.PlayShown());
    c.SetPlaying(true, r.condition, VideoPosition());
    EXPECT_FALSE(c.PlayShown());
    // Pause (and Play, hidden) stay usable; everything that moves the position is off.
    EXPECT_TRUE(DisabledAre(r.playing, c.Buttons()));
    c.SetPlaying(false, r.condition, r.end);
    EXPECT_TRUE(c.PlayShown());
    EXPECT_TRUE(DisabledAre(r.after, c.Buttons()));
  }
}

TEST(QuickButtonsTest, LoadDisablesAndRestores) {
  struct Row {
    const char* what;
    bool condition;
    VideoPosition before;
    std::set<int> off;  // before the load, and again after it
  } rows[] = {
      {"first frame, no condition", false, At(100, 0, 0, 3),
       {IDC_PREV_FRAME, IDC_PREV_10FRAMES, IDC_FIND_PREV, IDC_FIND_NEXT}},
      {"no recordings, with a condition", true, At(0, 0, -1, 0),
       {IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES, IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
      {"everything usable", true, At(100, 50, 1, 3), {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QuickController c;
    c.EnableFindButtons(r.condition);
    c.UpdateStepButtons(r.before);
    ASSERT_TRUE(DisabledAre(r.off, c.Buttons()));
    c.EnablePosCombo(false);
    c.DisableAllControls();
    EXPECT_TRUE(c.ControlsSaved());
    // GO, the pickers and the source combo stay; the POS combo was taken by the load.
    EXPECT_TRUE(DisabledAre(Union({kSavedSet, {IDC_COMBO_POS}}), c.Buttons()));
    c.EnablePosCombo(true);
    c.RestoreAllControls();
    EXPECT_FALSE(c.ControlsSaved());
    EXPECT_TRUE(DisabledAre(r.off, c.Buttons()));
  }
}

TEST(QuickButtonsTest, StatesKeptOnceUntilGivenBack) {
  QuickController c;
  c.UpdateStepButtons(At(100, 0, 0, 3));
  const std::set<int> before = Disabled(c.Buttons());
  // A search cut off (hidden window) and then a load: the states of before the search come back.
  c.DisableAllControls();
  c.DisableAllControls();
  c.RestoreAllControls();
  EXPECT_TRUE(DisabledAre(before, c.Buttons()));
  // Nothing kept: giving back changes nothing.
  c.EnableStepButtons(false);
  c.RestoreAllControls();
  EXPECT_TRUE(DisabledAre(Union({before, kStepSet}), c.Buttons()));
}

TEST(QuickButtonsTest, SearchEnd) {
  struct Row {
    const char* what;
    bool condition;
    VideoPosition before, after;  // before the search, and where its hit is shown
    std::set<int> off;
  } rows[] = {
      {"hit mid-file, no condition", false, At(100, 0, 0, 3), At(100, 50, 1, 3), {IDC_FIND_PREV, IDC_FIND_NEXT}},
      {"hit mid-file, condition", true, At(100, 0, 0, 3), At(100, 50, 1, 3), {}},
      {"hit on the first frame", true, At(100, 50, 1, 3), At(100, 0, 0, 3), {IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
      {"hit without video", true, At(100, 50, 1, 3), At(0, 0, -1, 3),
       {IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
      {"no recordings at all", false, At(0, 0, -1, 0), At(0, 0, -1, 0),
       {IDC_FIND_PREV, IDC_FIND_NEXT, IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_NEXT_FRAME, IDC_NEXT_10FRAMES,
        IDC_PREV_FRAME, IDC_PREV_10FRAMES}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    QuickController c;
    c.EnableFindButtons(r.condition);
    c.UpdateStepButtons(r.before);
    c.EnablePosCombo(false);
    c.DisableAllControls();
    EXPECT_TRUE(DisabledAre(Union({kSavedSet, {IDC_COMBO_POS}}), c.Buttons()));
    c.EnablePosCombo(true);
    c.EndSearching(r.condition, r.after);
    EXPECT_FALSE(c.ControlsSaved());
    EXPECT_TRUE(DisabledAre(r.off, c.Buttons()));
  }
}

TEST(QuickButtonsTest, SearchEndKeepsTimeStepsAsBeforeTheSearch) {
  // Time steps off before the search (as playback leaves them) stay off after it.
  QuickController c;
  c.EnableStepButtons(false);
  c.DisableAllControls();
  c.EndSearching(true, At(100, 50, 1, 3));
  std::set<int> off = kStepSet;
  for (int id : {IDC_PREV_FRAME, IDC_NEXT_FRAME, IDC_PREV_10FRAMES, IDC_NEXT_10FRAMES}) off.erase(id);
  EXPECT_TRUE(DisabledAre(off, c.Buttons()));
}

}  // namespace
