// Video player window: opening, frame times, seeking, timed playback and placement.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/AviWriter.h"
#include "player/Tillscope_LCD.h"
#include "recordings/VideoTime.h"

namespace {

// The day defaults to the 22nd, so a test has to pass 23 to mean a time after midnight. At(0, 0,
// 3) is early on the 22nd, and At(0, 0, 3, 0, 23) is one day later.
SYSTEMTIME At(int h, int mi, int s, int ms = 0, int day = 22) { return vtime::Make(2026, 12, day, h, mi, s, ms); }
// SYSTEMTIME has no comparison operator, so times are compared as text, which also makes a failed
// check readable. The weekday is left out, so two times that differ only in wDayOfWeek count as
// equal.
std::string Text(const SYSTEMTIME& t) {
  char sz[40];
  snprintf(sz, sizeof(sz), "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
           t.wSecond, t.wMilliseconds);
  return sz;
}

// Engine with files made of frame times.
class FakeEngine : public ILcdEngine {
 public:
  // Recordings by exact path. Giving a path frames here does not make the player accept it, so a
  // test can tell a refusal by the player from a file the engine does not know.
  std::map<std::string, std::vector<SYSTEMTIME>> files;
  std::vector<SYSTEMTIME> open;
  int redraws = 0, sequentialRedraws = 0, closes = 0;
  // An unknown path leaves no frames open and returns 0, the same result as a file without frames.
  int Open(const char* pszPath, const RECT&, CTillscopeAviOwner*, int) override {
    auto it = files.find(pszPath);
    open = it == files.end() ? std::vector<SYSTEMTIME>() : it->second;
    return static_cast<int>(open.size());
  }
  // Counts each call, whether or not something was open, so tests compare against an earlier count
  // instead of a fixed number.
  void Close() override {
    open.clear();
    ++closes;
  }
  bool Create(const RECT&, CTillscopeAviOwner*) override { return true; }
  void Move(int, int, int, int) override {}
  void Hide() override {}
  void Redraw(bool bSequential) override {
    ++redraws;
    if (bSequential) ++sequentialRedraws;
  }
  // A frame number out of range gives an all-zero time, the same mark the tests use for a frame
  // without a stamp.
  SYSTEMTIME FrameTime(int n) override {
    return n >= 0 && n < static_cast<int>(open.size()) ? open[n] : SYSTEMTIME{};
  }
  // There is no engine window, so what these tests check is the player's own logic and not any
  // picture.
  HWND Hwnd() const override { return nullptr; }
};

// Keeps what the player reports during playback, in order, so that a test can check both the
// number of calls and their values.
class FakeHost : public IPlayerHost {
 public:
  std::vector<SYSTEMTIME> shown;
  std::vector<std::pair<SYSTEMTIME, SYSTEMTIME>> appended;
  int ends = 0;
  void ShowTime(const SYSTEMTIME& t) override { shown.push_back(t); }
  void AppendPlaybackRecords(const SYSTEMTIME& a, const SYSTEMTIME& b) override { appended.push_back({a, b}); }
  void OnPlaybackEnd() override { ++ends; }
};

// Frames from a begin time, stepMs apart.
std::vector<SYSTEMTIME> Frames(const SYSTEMTIME& begin, int n, int stepMs) {
  std::vector<SYSTEMTIME> v;
  // The 1LL makes the product 64 bits wide before it is passed on as milliseconds.
  for (int i = 0; i < n; ++i) v.push_back(vtime::AddMs(begin, 1LL * i * stepMs));
  return v;
}

// The engine and the host are declared before the player, so they are destroyed after it and the
// pointers it was given stay valid for its whole life.
struct PlayerFixture : ::testing::Test {
  FakeEngine engine;
  FakeHost host;
  CTillscope_LCD lcd;
  void SetUp() override {
    lcd.UseEngine(&engine);
    lcd.SetHost(&host);
  }
  void TearDown() override { lcd.UseEngine(nullptr); }
};

TEST_F(PlayerFixture, OpensOnlyAviPathsWithTheOpenFlag) {
  engine.files["D:\\a.avi"] = Frames(At(10, 0, 0), 10, 40);
  engine.files["D:\\B.AVI"] = Frames(At(11, 0, 0), 5, 40);
  // The engine does have five frames for this path, so the 0 expected below comes from the
  // player's check of the extension.
  engine.files["D:\\c.dat"] = Frames(At(12, 0, 0), 5, 40);
  EXPECT_EQ(lcd.OpenRecording("D:\\a.avi", 1), 10);
  EXPECT_EQ(lcd.OpenRecording("D:\\B.AVI", 1), 5);
  EXPECT_EQ(Text(lcd.FileBegin()), Text(At(11, 0, 0)));
  // Taken after two successful opens, so the check below sees only closes caused by the refused
  // path.
  const int closes = engine.closes;
  EXPECT_EQ(lcd.OpenRecording("D:\\c.dat", 1), 0);  // closes what was open
  EXPECT_GT(engine.closes, closes);
  EXPECT_EQ(lcd.FrameCount(), 0);
  EXPECT_TRUE(lcdtime::IsEmpty(lcd.FileBegin()));
  EXPECT_TRUE(lcdtime::IsEmpty(lcd.CurTime()));
  // The path opened with 10 frames above; only the flag differs here.
  EXPECT_EQ(lcd.OpenRecording("D:\\a.avi", 0), 0);
  // The letters alone are not enough: this path has no dot and no name before the extension.
  EXPECT_EQ(lcd.OpenRecording("avi", 1), 0);
  EXPECT_EQ(lcd.OpenRecording(nullptr, 1), 0);
  EXPECT_EQ(lcd.OpenRecording("D:\\none.avi", 1), 0);
  SYSTEMTIME t = At(10, 0, 0);
  // With nothing open, setting a frame, reading a time and seeking all return 0.
  EXPECT_EQ(lcd.SetFrame(1), 0);
  EXPECT_EQ(lcd.FrameTime(0, &t), 0);
  EXPECT_EQ(lcd.SeekNearest(&t, false), 0);
}

TEST_F(PlayerFixture, FileSpanRules) {
  std::vector<SYSTEMTIME> noLastTime = Frames(At(10, 0, 0), 4, 500);
  // A file whose last frame has no time has no known end. It is refused as a whole, although its
  // first three frames are stamped.
  noLastTime.back() = SYSTEMTIME{};
  engine.files["none.avi"] = noLastTime;
  // With one frame, begin and end would be the same, so the end is set one second later:
  // 10:00:00.250 gives 10:00:01.250.
  engine.files["one.avi"] = {At(10, 0, 0, 250)};
  // 23:59:58 to 00:00:03; the stamps after midnight carry the first day's date.
  engine.files["night.avi"] = {At(23, 59, 58), At(23, 59, 59), At(0, 0, 0), At(0, 0, 1), At(0, 0, 2), At(0, 0, 3)};

  EXPECT_EQ(lcd.OpenRecording("none.avi", 1), 0);
  EXPECT_EQ(lcd.FrameCount(), 0);
  EXPECT_TRUE(lcdtime::IsEmpty(lcd.FileEnd()));

  ASSERT_EQ(lcd.OpenRecording("one.avi", 1), 1);
  EXPECT_EQ(Text(lcd.FileEnd()), Text(At(10, 0, 1, 250)));

  ASSERT_EQ(lcd.OpenRecording("night.avi", 1), 6);
  // The last stamp reads 00:00:03 on the 22nd, which is before the begin at 23:59:58, so the end
  // is moved to the 23rd.
  EXPECT_EQ(Text(lcd.FileEnd()), Text(At(0, 0, 3, 0, 23)));
  SYSTEMTIME t{};
  // Frame 3 is stamped 00:00:01 on the 22nd and comes back on the 23rd. Frame 1, at 23:59:59, is
  // not before the begin and keeps its date.
  EXPECT_EQ(lcd.FrameTime(3, &t), 1);
  EXPECT_EQ(Text(t), Text(At(0, 0, 1, 0, 23)));
  EXPECT_EQ(lcd.FrameTime(1, &t), 1);
  EXPECT_EQ(Text(t), Text(At(23, 59, 59)));
  lcd.SetFrame(4);
  EXPECT_EQ(Text(lcd.ShownTime()), Text(At(0, 0, 2)));  // a frame set shows the raw time
  // Unlike the shown time, the time of the previous frame goes through the midnight correction:
  // from frame 4 it is frame 3 on the 23rd.
  EXPECT_EQ(lcd.PreviousFrameTime(&t), 1);
  EXPECT_EQ(Text(t), Text(At(0, 0, 1, 0, 23)));
  // From frame 1 the call returns 0, although frame 0 lies before it.
  lcd.SetFrame(1);
  EXPECT_EQ(lcd.PreviousFrameTime(&t), 0);
  // Seeking after midnight lands on the next day's frame.
  t = At(0, 0, 1, 400, 23);
  lcd.SeekNearest(&t, false);
  EXPECT_EQ(lcd.CurrentFrame(), 3);
  EXPECT_EQ(Text(t), Text(At(0, 0, 1, 0, 23)));
}

TEST_F(PlayerFixture, FrameBeforeTheBeginOfASameDayFileIsReported) {
  // The last frame is later than the first, so the file does not cross midnight and frame 1, 4 s
  // before the begin, gets no extra day. The result 0 reports it.
  engine.files["odd.avi"] = {At(10, 0, 5), At(10, 0, 1), At(10, 0, 9)};
  ASSERT_EQ(lcd.OpenRecording("odd.avi", 1), 3);
  SYSTEMTIME t{};
  EXPECT_EQ(lcd.FrameTime(1, &t), 0);
  EXPECT_EQ(Text(t), Text(At(10, 0, 1)));  // left as read
  EXPECT_EQ(lcd.FrameTime(2, &t), 1);
}

TEST_F(PlayerFixture, SeekingChoosesTheFrame) {
  // Frames 400 ms apart from 10:00:00.
  engine.files["f.avi"] = Frames(At(10, 0, 0), 11, 400);
  ASSERT_EQ(lcd.OpenRecording("f.avi", 1), 11);
  // The sign is that of the asked time minus the time of the chosen frame. Asking for 500 ms gives
  // +100 against frame 1 at 400 ms, and -300 against frame 2 at 800 ms. Times outside the file go
  // to the first or last frame.
  const struct {
    const char* name;
    SYSTEMTIME t;
    int mode;  // 0 nearest, 1 nearest forward, 2 at or after
    int frame;
    int sign;  // of the result
  } cases[] = {
      {"nearest, 100 ms after a frame", At(10, 0, 0, 500), 0, 1, 1},
      {"forward, 100 ms after a frame", At(10, 0, 0, 500), 1, 2, -1},
      {"at or after, 100 ms after a frame", At(10, 0, 0, 500), 2, 2, -1},
      {"nearest, 300 ms after a frame", At(10, 0, 0, 700), 0, 2, -1},
      {"nearest, half way goes to the next", At(10, 0, 0, 600), 0, 2, -1},
      {"at or after, exactly on a frame", At(10, 0, 2, 0), 2, 5, 0},
      {"nearest, exactly on a frame", At(10, 0, 2, 800), 0, 7, 0},
      {"before the first frame", At(9, 59, 0), 0, 0, -1},
      {"before the first frame, at or after", At(9, 59, 0), 2, 0, -1},
      {"after the last frame", At(10, 0, 5), 0, 10, 1},
      {"just before the last frame", At(10, 0, 3, 900), 0, 10, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Played to the end first: every seek clears the ended mark.
    SYSTEMTIME last = engine.open.back();
    lcd.SeekNearest(&last, false);
    // Begin and end are both the last frame, so a single step is enough to reach the ended state.
    lcd.Play(last, last);
    lcd.PlaybackStep();
    ASSERT_TRUE(lcd.Ended());
    // The seek overwrites its argument with the time of the frame found, so it works on a copy and
    // the table stays as it is.
    SYSTEMTIME t = c.t;
    const int r = c.mode == 2 ? lcd.SeekAtOrAfter(&t) : lcd.SeekNearest(&t, c.mode == 1);
    EXPECT_EQ(lcd.CurrentFrame(), c.frame);
    EXPECT_EQ(Text(t), Text(engine.open[c.frame]));
    EXPECT_EQ(Text(lcd.CurTime()), Text(engine.open[c.frame]));
    // Reduces the result to -1, 0 or 1; the table fixes only the direction and not the size of the
    // difference.
    EXPECT_EQ((r > 0) - (r < 0), c.sign);
    EXPECT_FALSE(lcd.Ended());
  }
}

TEST_F(PlayerFixture, SeekingCorrectsAPoorEstimate) {
  // Bunched frames: the interpolation lands far from the frame that holds the time.
  std::vector<SYSTEMTIME> v = Frames(At(10, 0, 0), 10, 40);
  // Ten frames fill the first 360 ms and the last one comes 5 minutes later. On a straight line
  // over 11 frames, 130 ms falls near frame 0 and 10:04:00 near frame 8, but the right answers are
  // 3 and 10.
  v.push_back(At(10, 5, 0));
  engine.files["bunched.avi"] = v;
  ASSERT_EQ(lcd.OpenRecording("bunched.avi", 1), 11);
  SYSTEMTIME t = At(10, 0, 0, 130);
  lcd.SeekNearest(&t, false);
  EXPECT_EQ(lcd.CurrentFrame(), 3);
  t = At(10, 4, 0);
  lcd.SeekAtOrAfter(&t);
  EXPECT_EQ(lcd.CurrentFrame(), 10);
}

// A gap below one second is used as it is. Longer gaps are not waited out in full: 3 s gives 1000
// ms, and 2 min 300 ms gives 300 ms. The last case needs the date, since its clock time runs
// backwards over midnight.
TEST(PlayerTime, TimerPeriodFollowsTheGap) {
  const struct {
    SYSTEMTIME a, b;
    int period;
  } cases[] = {
      {At(10, 0, 0), At(10, 0, 0, 40), 40},
      {At(10, 0, 0), At(10, 0, 3), 1000},
      {At(10, 0, 0), At(10, 2, 0, 300), 300},
      {At(10, 0, 0, 900), At(10, 0, 1, 100), 200},
      {At(23, 59, 59, 960), At(0, 0, 0, 0, 23), 40},
  };
  for (const auto& c : cases) EXPECT_EQ(lcdtime::TimerPeriodMs(c.a, c.b), c.period) << Text(c.a) << " " << Text(c.b);
}

// A day is added only if the file ends on a later day and the time lies before its begin. 00:00:01
// meets both, 23:59:59 is after the begin, and 09:00:00 belongs to a file within one day.
TEST(PlayerTime, MidnightRuleNeedsAFileAcrossMidnight) {
  const SYSTEMTIME b = At(23, 59, 58), e = At(0, 0, 3, 0, 23);
  EXPECT_EQ(Text(lcdtime::MidnightRule(At(0, 0, 1), b, e)), Text(At(0, 0, 1, 0, 23)));
  EXPECT_EQ(Text(lcdtime::MidnightRule(At(23, 59, 59), b, e)), Text(At(23, 59, 59)));
  EXPECT_EQ(Text(lcdtime::MidnightRule(At(9, 0, 0), At(10, 0, 0), At(11, 0, 0))), Text(At(9, 0, 0)));
}

TEST_F(PlayerFixture, PlaybackPeriodsAndEndNotice) {
  // 40 ms frames, then a 3 s gap, then a gap of 2 min 300 ms.
  std::vector<SYSTEMTIME> v = Frames(At(10, 0, 0), 4, 40);
  v.push_back(vtime::AddMs(v.back(), 3000));
  v.push_back(vtime::AddMs(v.back(), 120300));
  v.push_back(vtime::AddMs(v.back(), 40));
  v.push_back(vtime::AddMs(v.back(), 40));
  engine.files["p.avi"] = v;
  ASSERT_EQ(lcd.OpenRecording("p.avi", 1), 8);
  SYSTEMTIME t = v[0];
  lcd.SeekNearest(&t, false);
  // Frame 7 still follows the end time, so playback stops because the asked end is reached and not
  // because the file runs out. That is the case in which the host is notified.
  lcd.Play(v[0], v[6]);  // ends at frame 6
  EXPECT_EQ(lcd.GetState(), CTillscope_LCD::STATE_PLAYING);
  EXPECT_TRUE(lcd.TimerRunning());
  // Play has already set the period for the gap from frame 0 to 1. Each step then sets the one for
  // the gap that follows the frame it lands on.
  std::vector<int> periods{lcd.TimerPeriod()};
  // The limit of 20 steps keeps a player that never ends from hanging the test; six steps are
  // expected.
  for (int i = 0; i < 20 && lcd.GetState() == CTillscope_LCD::STATE_PLAYING; ++i) {
    lcd.PlaybackStep();
    if (lcd.GetState() == CTillscope_LCD::STATE_PLAYING) periods.push_back(lcd.TimerPeriod());
  }
  // Six periods for the six gaps between frames 0 and 6. The gap of 3 s gives 1000 and the one of
  // 2 min 300 ms gives 300.
  EXPECT_EQ(periods, (std::vector<int>{40, 40, 40, 1000, 300, 40}));
  EXPECT_EQ(lcd.GetState(), CTillscope_LCD::STATE_ENDED);
  EXPECT_TRUE(lcd.Ended());
  EXPECT_EQ(lcd.TimerPeriod(), 0);
  EXPECT_FALSE(lcd.TimerRunning());
  EXPECT_EQ(host.ends, 1);
  // One call for each step. Frame 0 is not among them, since Play itself reports no time to the
  // host.
  ASSERT_EQ(host.shown.size(), 6u);
  EXPECT_EQ(Text(host.shown.back()), Text(v[6]));
  ASSERT_EQ(host.appended.size(), 6u);
  // The fourth step lands on frame 4, and the range it passes to the host ends at the time of
  // frame 5, the next one.
  EXPECT_EQ(Text(host.appended[3].second), Text(v[5]));
  EXPECT_EQ(engine.sequentialRedraws, 6);
  lcd.PlaybackStep();  // a stray timer message after the end changes nothing
  EXPECT_EQ(host.ends, 1);
  EXPECT_EQ(lcd.CurrentFrame(), 6);
}

TEST_F(PlayerFixture, PlaybackToTheLastFrameEndsWithoutNotice) {
  engine.files["p.avi"] = Frames(At(10, 0, 0), 3, 40);
  ASSERT_EQ(lcd.OpenRecording("p.avi", 1), 3);
  // The end time lies an hour beyond the file, so the last frame ends playback. Two steps from
  // frame 0 reach frame 2, and the second already sets the ended state without needing a third.
  lcd.Play(At(10, 0, 0), At(11, 0, 0));
  lcd.PlaybackStep();
  EXPECT_EQ(lcd.GetState(), CTillscope_LCD::STATE_PLAYING);
  lcd.PlaybackStep();
  EXPECT_EQ(lcd.GetState(), CTillscope_LCD::STATE_ENDED);
  EXPECT_EQ(host.ends, 0);  // the host finds the ended state itself
  EXPECT_EQ(Text(lcd.ShownTime()), Text(At(10, 0, 0, 80)));
}

TEST_F(PlayerFixture, PauseStopsPlayback) {
  engine.files["p.avi"] = Frames(At(10, 0, 0), 5, 40);
  ASSERT_EQ(lcd.OpenRecording("p.avi", 1), 5);
  // Pausing before anything was played leaves the state at STATE_NONE; only a pause during
  // playback gives STATE_STOPPED.
  lcd.Pause();
  EXPECT_EQ(lcd.GetState(), CTillscope_LCD::STATE_NONE);
  lcd.Play(At(10, 0, 0), At(11, 0, 0));
  lcd.Pause();
  EXPECT_EQ(lcd.GetState(), CTillscope_LCD::STATE_STOPPED);
  EXPECT_FALSE(lcd.TimerRunning());
  // A timer message may still be waiting when playback is paused. A step in the stopped state must
  // neither move the frame nor report a time.
  lcd.PlaybackStep();
  EXPECT_EQ(lcd.CurrentFrame(), 0);
  EXPECT_TRUE(host.shown.empty());
}

// ---- With windows ------------------------------------------------------------------------

HWND MakeParent() { return vfix::MakeTopWindow(700, 600); }

// No step is called by hand here: the messages pumped below let the player's own timer do it. The
// end at 200 ms is frame 5, as 5 * 40 = 200.
TEST_F(PlayerFixture, TimerDrivesPlaybackInAWindow) {
  HWND hParent = MakeParent();
  ASSERT_NE(hParent, nullptr);
  ASSERT_TRUE(lcd.Create(4040, 5, 5, 320, 240, hParent));
  EXPECT_TRUE(IsWindowVisible(lcd.m_hWnd));
  engine.files["p.avi"] = Frames(At(10, 0, 0), 10, 40);
  ASSERT_EQ(lcd.OpenRecording("p.avi", 1), 10);
  lcd.Play(At(10, 0, 0), At(10, 0, 0, 200));
  // The 5 s limit turns a timer that does not fire into a failed check instead of a hang. The
  // unsigned difference stays right when the tick count wraps.
  const DWORD start = GetTickCount();
  while (lcd.GetState() == CTillscope_LCD::STATE_PLAYING && GetTickCount() - start < 5000) tstest::PumpMessages(20);
  EXPECT_EQ(lcd.GetState(), CTillscope_LCD::STATE_ENDED);
  EXPECT_EQ(host.ends, 1);
  EXPECT_EQ(lcd.CurrentFrame(), 5);
  lcd.Place(10, 10, 640, 480);
  RECT rc;
  GetWindowRect(lcd.m_hWnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 640);
  // The client area is as wide as the window, so the player's window has no border that would take
  // space from the picture.
  EXPECT_EQ(lcd.ClientRect().right, 640);
  // The player is a fixture member and outlives its window here, so the fake engine is detached
  // before the parent takes the window down.
  lcd.UseEngine(nullptr);
  DestroyWindow(hParent);
}

TEST(PlayerWindow, EmptyScreenIsBlue) {
  HWND hParent = MakeParent();
  ASSERT_NE(hParent, nullptr);
  CTillscope_LCD lcd;
  ASSERT_TRUE(lcd.Create(4040, 5, 5, 160, 120, hParent));
  lcd.Place(5, 5, 160, 120);  // without a file the engine window goes away
  EXPECT_FALSE(IsWindowVisible(lcd.EngineWindow()));
  HDC hdc = GetDC(lcd.m_hWnd);
  RECT rc{0, 0, 160, 120};
  // Painted white first, so that a blue pixel afterwards can only come from the redraw and not
  // from earlier painting.
  FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  ReleaseDC(lcd.m_hWnd, hdc);
  lcd.Redraw(true);
  tstest::PumpMessages(100);
  hdc = GetDC(lcd.m_hWnd);
  EXPECT_EQ(GetPixel(hdc, 80, 60), RGB(0, 0, 255));
  ReleaseDC(lcd.m_hWnd, hdc);
  DestroyWindow(hParent);
}

// A real recording through the decoding engine.
TEST(PlayerWithEngine, OpensAGeneratedRecordingAcrossMidnight) {
  // Paired with AVIFileExit at the end. The inner block destroys the player before that call, so
  // it does not hold on to AVIFile past its shutdown.
  AVIFileInit();
  const std::string dir = tstest::FreshDir("player_engine");
  tsgen::AviWriter w;
  tsgen::AviVideoDesc d;
  d.width = 64;
  d.height = 48;
  d.rate = 1;
  const int v = w.AddVideoStream(d);
  const int tx = w.AddTextStream(1, 1);
  // Three bytes for each pixel, all 80. A row is 64 * 3 = 192 bytes, already a multiple of 4, so
  // it needs no padding.
  std::vector<uint8_t> pic(64 * 48 * 3, 80);
  // Only the first text carries a date. The frames after midnight have just a clock time, so the
  // 23rd expected below has to come from the midnight correction.
  const char* texts[] = {"Event#1-23:59:58(2026/12/22)", "#1-23:59:59.000(", "#1-00:00:00.000(", "#1-00:00:01.500("};
  for (const char* s : texts) {
    w.AddPicture(v, pic.data());
    w.AddText(tx, s);
  }
  ASSERT_TRUE(w.Write(dir + "night.avi"));
  {
    HWND hParent = MakeParent();
    CTillscope_LCD lcd;
    ASSERT_TRUE(lcd.Create(4040, 0, 0, 320, 240, hParent));
    ASSERT_EQ(lcd.OpenRecording((dir + "night.avi").c_str(), 1), 4);
    EXPECT_EQ(Text(lcd.FileEnd()), Text(At(0, 0, 1, 500, 23)));
    // 100 ms after frame 2 and 1400 ms before frame 3, so the seek goes back to midnight exactly.
    SYSTEMTIME t = At(0, 0, 0, 100, 23);
    lcd.SeekNearest(&t, false);
    EXPECT_EQ(lcd.CurrentFrame(), 2);
    EXPECT_EQ(Text(t), Text(At(0, 0, 0, 0, 23)));
    EXPECT_EQ(lcd.OpenRecording((dir + "night.dat").c_str(), 1), 0);
    EXPECT_EQ(lcd.OpenRecording((dir + "missing.avi").c_str(), 1), 0);
    DestroyWindow(hParent);
  }
  AVIFileExit();
}

// Closing a recording hides the engine's window; every recording opened later is shown
// again (the pixels of the video screen, not only the window's state).
TEST(PlayerWithEngine, EveryOpenedRecordingIsShown) {
  AVIFileInit();
  const std::string dir = tstest::FreshDir("player_shown");
  ASSERT_TRUE(vfix::WriteRecording(dir + "a.avi", vfix::RecOptions()));
  {
    HWND hParent = MakeParent();
    CTillscope_LCD lcd;
    ASSERT_TRUE(lcd.Create(4040, 0, 0, 320, 240, hParent));
    // The bytes are in the order blue, green, red, so this is the same colour as RGB(0, 0, 255).
    const vfix::Bgr kBlue{255, 0, 0};
    const std::string a = dir + "a.avi";
    enum Action { OPEN, CLOSE, OPEN_NO_RECORDING, PLACE_SAME, PLACE_ELSEWHERE };
    // The steps run in order on one player, each starting from the state the one before left.
    // Moving or leaving out a step changes what the later ones test.
    struct Step {
      const char* what;
      Action action;
      int frame;  // frame shown afterwards, -1: the empty blue screen
    } steps[] = {{"first open", OPEN, 1},
                 {"close", CLOSE, -1},
                 {"same file again", OPEN, 2},
                 {"a path that is no recording", OPEN_NO_RECORDING, -1},
                 {"open after that", OPEN, 0},
                 {"placed where it is", PLACE_SAME, 0},
                 {"placed elsewhere", PLACE_ELSEWHERE, 1}};
    for (const Step& s : steps) {
      switch (s.action) {
        case OPEN:
          ASSERT_EQ(3, lcd.OpenRecording(a.c_str(), 1)) << s.what;
          break;
        case CLOSE:
          lcd.CloseRecording();
          break;
        case OPEN_NO_RECORDING:
          EXPECT_EQ(0, lcd.OpenRecording((dir + "a.dat").c_str(), 1));
          break;
        case PLACE_SAME:
          // The player was created at 0,0, so the right and bottom edges are also the width and
          // height that Place takes.
          lcd.Place(lcd.Placement().left, lcd.Placement().top, lcd.Placement().right, lcd.Placement().bottom);
          break;
        case PLACE_ELSEWHERE:
          // Only the position changes. The size stays 320 by 240, which the pixel count and sample
          // points below rely on.
          lcd.Place(10, 10, 320, 240);
          break;
      }
      if (s.frame >= 0) lcd.SetFrame(s.frame);
      // Lets pending paint messages run before the screen is read.
      tstest::PumpMessages(50);
      const vfix::Shot shot = vfix::ScreenShot(lcd.m_hWnd);
      ASSERT_EQ(320 * 240, static_cast<int>(shot.px.size())) << s.what;
      if (s.frame < 0) {
        // Each pixel has to be blue, so a leftover piece of the last picture fails the check as
        // well.
        EXPECT_EQ(320 * 240, shot.CountOf(kBlue)) << s.what;
        continue;
      }
      EXPECT_EQ(0, shot.CountOf(kBlue)) << s.what;
      // The picture has four quarters of 160 by 120, and the two points are the centres of the
      // upper left and lower right ones. The colours depend on the frame number, so a stale frame
      // is noticed too.
      EXPECT_TRUE(shot.At(80, 60) == vfix::QuadColour(0, s.frame)) << s.what;
      EXPECT_TRUE(shot.At(240, 180) == vfix::QuadColour(3, s.frame)) << s.what;
    }
    DestroyWindow(hParent);
  }
  AVIFileExit();
}

// ---- Placement ------------------------------------------------------------------------------

TEST(LcdLayout, DefaultsBySize) {
  LcdLayoutInput in;
  in.nSizeMode = 0;
  in.nLayoutWidth = 400;
  in.panelSize = SIZE{300, 40};
  LcdLayout l = ComputeLcdLayout(in);
  // The frame area is 320 plus 5 on either side, 330 wide, and centred in the layout width: (400 -
  // 330) / 2 = 35. Its bottom is 10 + 240 + 10 = 260, where the panel starts.
  EXPECT_EQ(l.frameArea.left, 35);
  EXPECT_EQ(l.frameArea.top, 10);
  EXPECT_EQ(l.frameArea.right - l.frameArea.left, 330);
  EXPECT_EQ(l.frameArea.bottom, 260);
  EXPECT_EQ(l.video.left, 5);
  EXPECT_EQ(l.video.right - l.video.left, 320);
  EXPECT_EQ(l.panel.left, 5);
  EXPECT_EQ(l.panel.top, 260);
  EXPECT_EQ(l.panel.right - l.panel.left, 300);
  for (bool b : l.bMoveLabel) EXPECT_FALSE(b);
  // Both large modes give the same layout: 640 + 10 = 650 across and 480 + 10 = 490 down, with the
  // panel directly below.
  for (int mode : {1, 2}) {
    in.nSizeMode = mode;
    l = ComputeLcdLayout(in);
    EXPECT_EQ(l.frameArea.right, 650);
    EXPECT_EQ(l.frameArea.bottom, 490);
    EXPECT_EQ(l.video.right - l.video.left, 640);
    EXPECT_EQ(l.video.bottom - l.video.top, 480);
    EXPECT_EQ(l.panel.top, 490);
  }
}

TEST(LcdLayout, SkinEntriesAreConvertedToTheirParents) {
  LcdLayoutInput in;
  in.nSizeMode = 1;
  // An entry holds a flag that it is set, then left, top, width and height, all in the coordinates
  // of the common parent window.
  in.frameArea = {true, 20, 30, 660, 500};
  in.aviArea = {true, 30, 40, 640, 480};
  in.panel = {true, 20, 540, 400, 50};
  in.labels[LCD_LABEL_TIME] = {true, 120, 550, 100, 20};
  const LcdLayout l = ComputeLcdLayout(in);
  // The video sits inside the frame area, so its place is the difference: 30 - 20 and 40 - 30. The
  // panel is not inside it and keeps its 540.
  EXPECT_EQ(l.video.left, 10);
  EXPECT_EQ(l.video.top, 10);
  EXPECT_EQ(l.panel.top, 540);
  EXPECT_TRUE(l.bMoveLabel[LCD_LABEL_TIME]);
  EXPECT_FALSE(l.bMoveLabel[LCD_LABEL_DATE]);
  // Labels are children of the panel: 120 - 20 = 100 and 550 - 540 = 10. The right edge is 100
  // plus the width of 100.
  EXPECT_EQ(l.labels[LCD_LABEL_TIME].left, 100);
  EXPECT_EQ(l.labels[LCD_LABEL_TIME].top, 10);
  EXPECT_EQ(l.labels[LCD_LABEL_TIME].right, 200);
}

TEST(LcdLayout, PassWritesTheLastPositionRecord) {
  HWND hParent = MakeParent();
  ASSERT_NE(hParent, nullptr);
  HWND hFrame = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, hParent, nullptr, nullptr, nullptr);
  HWND hPanel = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30, hParent, nullptr, nullptr, nullptr);
  HWND hLabels[LCD_LABELS] = {};
  // Created without WS_VISIBLE, unlike the panel, which is why the record below has 0 for the date
  // label's visibility and 1 for the panel's.
  for (HWND& h : hLabels) h = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 10, hPanel, nullptr, nullptr, nullptr);
  FakeEngine engine;
  CTillscope_LCD lcd;
  lcd.UseEngine(&engine);
  ASSERT_TRUE(lcd.Create(4040, 5, 5, 320, 240, hFrame));

  LcdLayoutInput in;
  in.nSizeMode = 2;  // 640Ex writes the 640 keys
  in.panelSize = SIZE{200, 30};
  in.panel = {true, 10, 500, 400, 60};
  in.labels[LCD_LABEL_DATE] = {true, 20, 510, 120, 20};
  const std::string ini = tstest::FreshDir("lcd_layout") + "Tillscope_Debug.ini";
  // Placing comes first because the record also holds where the windows really are, read after the
  // move.
  PlaceVideoControls(in, hFrame, &lcd, hPanel, hLabels);
  WriteVideoPlacementRecord(in, hPanel, hLabels, ini.c_str());

  RECT rc;
  GetWindowRect(lcd.m_hWnd, &rc);
  EXPECT_EQ(rc.right - rc.left, 640);
  auto get = [&](const char* key) {
    char sz[64] = {};
    // The default "?" tells a key that was not written from one written with an empty or zero
    // value.
    GetPrivateProfileStringA("Last Position", key, "?", sz, sizeof(sz), ini.c_str());
    return std::string(sz);
  };
  POINT pt{0, 0};
  // The Get keys are in screen coordinates, so the client origin of the parent is added to the
  // expected values.
  ClientToScreen(hParent, &pt);
  EXPECT_EQ(get("DateTimeLCD.bMove"), "1");
  // Set is the entry as it was given, and Get is the place the window has on the screen. They
  // match here apart from the parent's origin.
  EXPECT_EQ(get("DateTimeLCD.pt640Set"), "10,500,400,60");
  EXPECT_EQ(get("DateTimeLCD.pt640Get"), std::to_string(pt.x + 10) + "," + std::to_string(pt.y + 500) + ",400,60");
  EXPECT_EQ(get("DateTimeLCD.Visible"), "1");
  EXPECT_EQ(get("LCDDate.bMove"), "1");
  // The label was placed at 10,10 within the panel. On the screen it is back at the 20,510 of its
  // entry, so this checks the conversion in both directions.
  EXPECT_EQ(get("LCDDate.pt640Get"), std::to_string(pt.x + 20) + "," + std::to_string(pt.y + 510) + ",120,20");
  EXPECT_EQ(get("LCDDate.Visible"), "0");
  EXPECT_EQ(get("LCDTime.bMove"), "0");
  // A label without an entry is still recorded, with zeros and bMove 0.
  EXPECT_EQ(get("LCDCam.pt640Set"), "0,0,0,0");
  EXPECT_EQ(get("DateTimeLCD.pt320Set"), "?");
  lcd.UseEngine(nullptr);
  DestroyWindow(hParent);
}

}  // namespace
