// Stepping, GO and playback of the quick search window, driven through its buttons on
// generated recordings listed by the fake index loader.
#include "tests/host/HostFixture.h"

#include <string>
#include <vector>

#include "quicksearch/Tillscope_Dlg.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/Generator.h"

namespace {

// Three one-frame-a-second files of the generated set with gaps between them:
// A 10:00:00-10:00:20 (21 frames), B 10:00:22-10:00:52 (31), C 10:00:57-10:01:17 (21).
struct Files {
  std::vector<tsgen::GenRecording> list;
  std::string err;
};

// Generates the recordings the first time it is called and hands the same list to later tests,
// since the local static runs its initialiser once. A failed generation returns an empty list with
// err filled, which SetUp turns into a failed count of 3 with err as the message.
const Files& GeneratedFiles() {
  static Files files = [] {
    Files f;
    tsgen::GenOptions opt;
    opt.root = tstest::FreshDir("quicksearch_recordings");
    opt.from = opt.to = ts::MakeTime(2024, 5, 3);
    opt.nCameras = 2;
    opt.bSmall = true;
    std::vector<tsgen::GenRecording> recs;
    if (!tsgen::GenRecordings(opt, &recs, &f.err)) return f;
    // Keeps camera 1, timeline 0, written and closed recordings whose start hour is 10. The hour
    // is characters 8 and 9 of the key: in "20240503100000000" the first eight are the date, then
    // come "10", minutes, seconds and milliseconds.
    for (const tsgen::GenRecording& r : recs)
      if (r.nCamera == 1 && r.nTimeline == 0 && r.bWritten && !r.bOpen && r.state == 1 &&
          r.beginKey.compare(8, 2, "10") == 0)
        f.list.push_back(r);
    return f;
  }();
  return files;
}

// The tables give just the time of day; the date is the one GeneratedFiles generates for, so both
// must change together.
SYSTEMTIME At(int h, int m, int s, int ms = 0) { return ts::MakeTime(2024, 5, 3, h, m, s, ms); }

std::string Describe(const SYSTEMTIME& t) { return ts::TimeKey(t); }

class StepPlayTest : public hosttest::HostTest {
 protected:
  // Fills the fake index and registers the codec before Open, because Open already sends a request
  // whose time lies inside a recording. A fatal assertion here keeps the test body from running,
  // so the bodies can use dlg and m_paths[0] to m_paths[2] unchecked.
  void SetUp() override {
    HostTest::SetUp();
    if (m_bEmptyIndex) {
      Open();
      return;
    }
    const Files& f = GeneratedFiles();
    // This has to be fatal: the key checks below index list[0] to list[2].
    ASSERT_EQ(3u, f.list.size()) << f.err;
    for (const tsgen::GenRecording& r : f.list) {
      hosttest::g_fakeRecordings.push_back({"rec", r.beginKey, r.endKey, r.path});
      m_paths.push_back(r.path);
    }
    // The expected times and frames in the tables are worked out from these keys, so a change in
    // the generator shows up here rather than as many puzzling step failures.
    ASSERT_EQ("20240503100000000", f.list[0].beginKey);
    ASSERT_EQ("20240503100020000", f.list[0].endKey);
    ASSERT_EQ("20240503100022000", f.list[1].beginKey);
    ASSERT_EQ("20240503100057000", f.list[2].beginKey);
    ASSERT_TRUE(vfix::RegisterTalCodec(tstest::ExeDir(), "TALV"));
    Open();
  }

  // Opens the window at 10:00:05, which is frame 5 of A when the index is filled. It is also
  // called in the middle of a test after a close. Its assertions then leave just this function, so
  // such a caller has to check dlg itself.
  void Open() {
    // A recorder's own installation: recorded paths are used as they are.
    g_wDBMode = 2;
    SearchDlg_SetMDBLimit(ts::MakeTime(2024, 5, 1), ts::MakeTime(2024, 5, 3, 23, 59, 59), 2);
    ForceGoRequest r = hosttest::Request(0, 0);
    r.Time = At(10, 0, 5);
    ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
    // A plain copy of the global pointer, not ownership. It dangles once the window is closed and
    // has to be taken again by another Open.
    dlg = g_pSearchDlg;
  }

  // Reads the control's own style bit. IsWindowVisible would also answer false when a parent
  // window is hidden, which says nothing about whether Play or Pause is the one on show.
  bool Visible(int id) const { return (GetWindowLongA(Item(id), GWL_STYLE) & WS_VISIBLE) != 0; }

  // File index of the open recording (-1 none).
  int OpenFile() const {
    if (!dlg->VideoOpen()) return -1;
    // Compares without regard to case, as Windows paths do. An open file that is not in the list
    // gives -2, so it cannot pass for "no video" in the tables, where -1 is an expected value.
    for (size_t i = 0; i < m_paths.size(); ++i)
      if (_stricmp(m_paths[i].c_str(), dlg->VideoFile().c_str()) == 0) return static_cast<int>(i);
    return -2;
  }
  // Counts from 0 within the open file. At one frame a second it equals the seconds since the
  // file's start: 10:00:30 in B, which starts at 10:00:22, is frame 8.
  int Frame() const { return dlg->Player().CurrentFrame(); }

  Tillscope_Dlg* dlg = nullptr;
  std::vector<std::string> m_paths;
  bool m_bEmptyIndex = false;
};

class EmptyIndexTest : public StepPlayTest {
 protected:
  // Set in the constructor because the test framework calls SetUp after construction, and SetUp
  // reads the flag to skip the recordings and the codec.
  EmptyIndexTest() { m_bEmptyIndex = true; }
};

// Moves a recording away for the time of a test.
class HiddenFile {
 public:
  // Replaces an older ".hidden" file, so one left behind by an interrupted run does not make the
  // move fail. The file must not be held open at this moment; the tests hide B while the window
  // still stands on A.
  explicit HiddenFile(const std::string& path) : m_path(path), m_bak(path + ".hidden") {
    m_ok = MoveFileExA(m_path.c_str(), m_bak.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
  }
  // Puts the recording back even when an assertion ends the test early. That matters because the
  // generated files are shared by the later tests. Replacing is needed too: a test may have
  // written another file under the original name. Nothing is moved when the first move failed.
  ~HiddenFile() {
    if (m_ok) MoveFileExA(m_bak.c_str(), m_path.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
  bool ok() const { return m_ok; }

 private:
  std::string m_path, m_bak;
  bool m_ok = false;
};

// The window takes over the requested time in every row, also where no recording covers it; just
// the video differs. Frames follow from the file starts: 10:01:16 is 19 seconds after C's
// 10:00:57, hence frame 19. Play and Replex are expected to be enabled exactly when a video is
// open.
TEST_F(StepPlayTest, GoShowsTheFrameOfTheTimeOrClosesTheVideoInAGap) {
  struct Case {
    SYSTEMTIME t;
    int file, frame;
  } cases[] = {
      {At(10, 0, 5), 0, 5},
      {At(10, 0, 30), 1, 8},
      {At(10, 1, 16), 2, 19},
      {At(10, 0, 21), -1, 0},  // gap between A and B
      {At(9, 0, 0), -1, 0},    // before every recording
      {At(10, 0, 0), 0, 0},
  };
  for (const Case& c : cases) {
    GoTo(c.t);
    EXPECT_EQ(0, ts::CompareTime(c.t, dlg->CurTime())) << Describe(c.t) << " " << Describe(dlg->CurTime());
    EXPECT_EQ(c.file, OpenFile()) << Describe(c.t);
    if (c.file >= 0) { EXPECT_EQ(c.frame, Frame()) << Describe(c.t); }
    EXPECT_EQ(c.file >= 0, Enabled(IDC_PLAY)) << Describe(c.t);
    EXPECT_EQ(c.file >= 0, Enabled(IDC_REPLEX)) << Describe(c.t);
  }
}

// Frame steps count existing frames and jump gaps, while time steps add clock time and may land in
// a gap. Ten frames on from A's frame 16 use up 17 to 20, and the other six are B's 0 to 5, so the
// step ends at 10:00:27. Ten back from B's frame 3 take three to B's start and seven in A, 20 down
// to 14. A step with too few frames left changes nothing: C's frame 15 has five after it.
TEST_F(StepPlayTest, StepsWithinAndAcrossFilesAndGaps) {
  struct Case {
    const char* what;
    SYSTEMTIME from;
    int button;
    SYSTEMTIME to;
    int file, frame;  // file -1: no video
  } cases[] = {
      {"next frame in a file", At(10, 0, 5), IDC_NEXT_FRAME, At(10, 0, 6), 0, 6},
      {"previous frame in a file", At(10, 0, 5), IDC_PREV_FRAME, At(10, 0, 4), 0, 4},
      {"next frame off the end", At(10, 0, 20), IDC_NEXT_FRAME, At(10, 0, 22), 1, 0},
      {"previous frame off the begin", At(10, 0, 22), IDC_PREV_FRAME, At(10, 0, 20), 0, 20},
      {"first frame of the first file", At(10, 0, 0), IDC_PREV_FRAME, At(10, 0, 0), 0, 0},
      {"ten frames in a file", At(10, 0, 5), IDC_NEXT_10FRAMES, At(10, 0, 15), 0, 15},
      {"ten frames from F-5", At(10, 0, 16), IDC_NEXT_10FRAMES, At(10, 0, 27), 1, 5},
      {"ten frames back from frame 3", At(10, 0, 25), IDC_PREV_10FRAMES, At(10, 0, 14), 0, 14},
      {"ten frames into the last file", At(10, 0, 48), IDC_NEXT_10FRAMES, At(10, 1, 2), 2, 5},
      {"ten frames beyond the last file", At(10, 1, 12), IDC_NEXT_10FRAMES, At(10, 1, 12), 2, 15},
      {"next frame from a gap", At(10, 0, 21), IDC_NEXT_FRAME, At(10, 0, 22), 1, 0},
      {"previous frame from a gap", At(10, 0, 21), IDC_PREV_FRAME, At(10, 0, 20), 0, 20},
      {"ten frames from a gap", At(10, 0, 21), IDC_NEXT_10FRAMES, At(10, 0, 31), 1, 9},
      {"next frame before every file", At(9, 0, 0), IDC_NEXT_FRAME, At(10, 0, 0), 0, 0},
      {"previous frame before every file", At(9, 0, 0), IDC_PREV_FRAME, At(9, 0, 0), -1, 0},
      {"second in a file", At(10, 0, 5), IDC_NEXT_SEC, At(10, 0, 6), 0, 6},
      {"ten seconds into the next file", At(10, 0, 15), IDC_NEXT_10SEC, At(10, 0, 25), 1, 3},
      {"ten seconds back into the previous file", At(10, 0, 25), IDC_PREV_10SEC, At(10, 0, 15), 0, 15},
      {"second into a gap", At(10, 0, 20), IDC_NEXT_SEC, At(10, 0, 21), -1, 0},
      {"second out of a gap", At(10, 0, 21), IDC_NEXT_SEC, At(10, 0, 22), 1, 0},
      {"minute across a gap", At(10, 0, 10), IDC_NEXT_MIN, At(10, 1, 10), 2, 13},
      {"hour off the recordings", At(10, 0, 10), IDC_NEXT_HOUR, At(11, 0, 10), -1, 0},
      {"ten minutes back", At(10, 0, 10), IDC_PREV_10MIN, At(9, 50, 10), -1, 0},
  };
  for (const Case& c : cases) {
    // Every row starts from its own position, so a failing row does not shift the ones after it.
    GoTo(c.from);
    Click(c.button);
    EXPECT_EQ(0, ts::CompareTime(c.to, dlg->CurTime())) << c.what << ": " << Describe(dlg->CurTime());
    EXPECT_EQ(c.file, OpenFile()) << c.what;
    // The frame number has no meaning without an open video; rows with file -1 carry 0 as filler.
    if (c.file >= 0) { EXPECT_EQ(c.frame, Frame()) << c.what; }
    EXPECT_EQ(c.file >= 0, Enabled(IDC_PLAY)) << c.what;
  }
}

// Checks the step's result in three places that must agree: the window's current time, the text of
// the time panel and the two pickers. The dates lie far from the recordings, so this is about
// calendar arithmetic alone: 23:59:55 on 31 December plus ten seconds has to change second,
// minute, hour, day, month and year at once.
TEST_F(StepPlayTest, TimeStepsCarryThroughTheCalendarAndThePickersFollow) {
  struct Case {
    SYSTEMTIME from;
    int button;
    SYSTEMTIME to;
  } cases[] = {
      {ts::MakeTime(2004, 2, 28, 12), IDC_NEXT_DAY, ts::MakeTime(2004, 2, 29, 12)},
      // 2100 is no leap year: the day after 28 February is 1 March.
      {ts::MakeTime(2100, 2, 28, 12), IDC_NEXT_DAY, ts::MakeTime(2100, 3, 1, 12)},
      {ts::MakeTime(2024, 5, 3), IDC_PREV_SEC, ts::MakeTime(2024, 5, 2, 23, 59, 59)},
      {ts::MakeTime(2024, 12, 31, 23, 59, 55), IDC_NEXT_10SEC, ts::MakeTime(2025, 1, 1, 0, 0, 5)},
      {ts::MakeTime(2024, 3, 1, 0, 5), IDC_PREV_10MIN, ts::MakeTime(2024, 2, 29, 23, 55)},
      {ts::MakeTime(2024, 5, 31, 23, 30), IDC_NEXT_HOUR, ts::MakeTime(2024, 6, 1, 0, 30)},
      {ts::MakeTime(2024, 3, 1, 8), IDC_PREV_DAY, ts::MakeTime(2024, 2, 29, 8)},
      {ts::MakeTime(2024, 5, 3, 10, 59, 30), IDC_NEXT_MIN, ts::MakeTime(2024, 5, 3, 11, 0, 30)},
  };
  for (const Case& c : cases) {
    GoTo(c.from);
    Click(c.button);
    EXPECT_EQ(0, ts::CompareTime(c.to, dlg->CurTime())) << Describe(c.to) << " " << Describe(dlg->CurTime());
    char time[32];
    // The rows have whole seconds and time steps keep the milliseconds, so the panel must end in
    // ".000".
    snprintf(time, sizeof(time), "%02d:%02d:%02d.000", c.to.wHour, c.to.wMinute, c.to.wSecond);
    EXPECT_EQ(time, hosttest::TimePanelText(g_hSearchWnd, IDC_LABEL_TIME));
    SYSTEMTIME d{}, t{};
    SendMessageA(Item(IDC_PICK_DATE), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&d));
    SendMessageA(Item(IDC_PICK_TIME), DTM_GETSYSTEMTIME, 0, reinterpret_cast<LPARAM>(&t));
    // Each picker is checked for its own half: the date from the date picker, the time from the
    // time picker. The time is compared as seconds of the day, which leaves milliseconds out.
    EXPECT_EQ(0, ts::CompareDate(c.to, d)) << Describe(c.to);
    EXPECT_EQ(c.to.wHour * 3600 + c.to.wMinute * 60 + c.to.wSecond, t.wHour * 3600 + t.wMinute * 60 + t.wSecond);
  }
}

// A frame button is enabled when its full step exists. At A's frame 9 ten frames back would be -1,
// so it is disabled, and frame 10 enables it. At 10:01:07, C's frame 10, exactly ten frames follow
// and ten on is allowed; at 10:01:08 nine are left and it is not. On C's last frame Play is off
// although a video is open, because nothing is left to play.
TEST_F(StepPlayTest, StepButtonStatesFollowThePosition) {
  struct Case {
    const char* what;
    SYSTEMTIME t;
    bool play, prev1, prev10, next1, next10;
  } cases[] = {
      {"first frame of the first file", At(10, 0, 0), true, false, false, true, true},
      {"frame 5 of the first file", At(10, 0, 5), true, true, false, true, true},
      {"frame 9 of the first file", At(10, 0, 9), true, true, false, true, true},
      {"frame 10 of the first file", At(10, 0, 10), true, true, true, true, true},
      {"middle file", At(10, 0, 23), true, true, true, true, true},
      {"eleven frames before the last file's end", At(10, 1, 7), true, true, true, true, true},
      {"ten frames before the last file's end", At(10, 1, 8), true, true, true, true, false},
      {"last frame of the last file", At(10, 1, 17), false, true, true, false, false},
      {"gap", At(10, 0, 21), false, true, true, true, true},
      {"after the last file", At(10, 5, 0), false, true, true, false, false},
      {"before the first file", At(9, 0, 0), false, false, false, true, true},
  };
  for (const Case& c : cases) {
    GoTo(c.t);
    EXPECT_EQ(c.play, Enabled(IDC_PLAY)) << c.what;
    // Pause shares Play's enabled state even while it is the hidden one of the two.
    EXPECT_EQ(c.play, Enabled(IDC_PAUSE)) << c.what;
    EXPECT_EQ(c.prev1, Enabled(IDC_PREV_FRAME)) << c.what;
    EXPECT_EQ(c.prev10, Enabled(IDC_PREV_10FRAMES)) << c.what;
    EXPECT_EQ(c.next1, Enabled(IDC_NEXT_FRAME)) << c.what;
    EXPECT_EQ(c.next10, Enabled(IDC_NEXT_10FRAMES)) << c.what;
    // The time steps stay available everywhere.
    EXPECT_TRUE(Enabled(IDC_NEXT_SEC) && Enabled(IDC_PREV_DAY)) << c.what;
  }
}

// With nothing to show, the frame and playback buttons are off, but the clock still moves: one
// minute on from 10:00:05 gives 10:01:05.
TEST_F(EmptyIndexTest, NoRecordingsLeaveOnlyTheTimeSteps) {
  GoTo(At(10, 0, 5));
  EXPECT_FALSE(dlg->VideoOpen());
  for (int id : {IDC_PLAY, IDC_PAUSE, IDC_REPLEX, IDC_PREV_FRAME, IDC_NEXT_FRAME, IDC_PREV_10FRAMES,
                 IDC_NEXT_10FRAMES})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(IDC_NEXT_SEC));
  Click(IDC_NEXT_MIN);
  EXPECT_EQ(0, ts::CompareTime(At(10, 1, 5), dlg->CurTime()));
}

// During playback Pause takes Play's place and the controls that would move the position or change
// the search are disabled; the pause brings them back.
TEST_F(StepPlayTest, PlayThenPause) {
  GoTo(At(10, 0, 2));
  Click(IDC_PLAY);
  EXPECT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  EXPECT_FALSE(Visible(IDC_PLAY));
  EXPECT_TRUE(Visible(IDC_PAUSE));
  EXPECT_TRUE(Enabled(IDC_PAUSE));
  for (int id : {IDC_NEXT_FRAME, IDC_PREV_DAY, IDC_GO, IDC_COMBO_POS, IDC_PICK_DATE, IDC_FIND_COND, IDC_REPLEX})
    EXPECT_FALSE(Enabled(id)) << id;
  // Playback moves on by itself: two seconds of recording within a generous limit.
  for (const ULONGLONG t0 = GetTickCount64();
       ts::CompareTime(dlg->CurTime(), At(10, 0, 4)) < 0 && GetTickCount64() - t0 < 30000;)
    tstest::PumpMessages(20);
  const SYSTEMTIME played = dlg->CurTime();
  EXPECT_GE(ts::CompareTime(played, At(10, 0, 4)), 0) << Describe(played);
  Click(IDC_PAUSE);
  EXPECT_NE(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  EXPECT_TRUE(Visible(IDC_PLAY));
  EXPECT_FALSE(Visible(IDC_PAUSE));
  for (int id : {IDC_NEXT_FRAME, IDC_PREV_DAY, IDC_GO, IDC_COMBO_POS, IDC_PICK_DATE, IDC_FIND_COND, IDC_PLAY,
                 IDC_REPLEX, IDC_COMBO_SOURCE})
    EXPECT_TRUE(Enabled(id)) << id;
  const SYSTEMTIME paused = dlg->CurTime();
  // Longer than the one second between frames, so playback that went on in spite of the pause
  // would change the time.
  tstest::PumpMessages(1500);
  EXPECT_EQ(0, ts::CompareTime(paused, dlg->CurTime()));
  // Stepping goes on from where playback stopped.
  Click(IDC_NEXT_FRAME);
  SYSTEMTIME next = paused;
  // One frame is one second here because playback has stopped well inside A, some 16 frames before
  // its end.
  ts::AddSeconds(next, 1);
  EXPECT_EQ(0, ts::CompareTime(next, dlg->CurTime())) << Describe(dlg->CurTime());
}

// The host closes the window while it plays: the close returns at once, nothing of the
// window is left, and a window opened again plays as before.
TEST_F(StepPlayTest, HostCloseWhilePlayingReturnsAtOnceAndTheNextWindowPlays) {
  // The second round plays in the window opened at the end of the first, which shows that a close
  // during playback leaves nothing behind that hinders the next window.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    GoTo(At(10, 0, 2));
    Click(IDC_PLAY);
    ASSERT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
    for (const ULONGLONG t0 = GetTickCount64();
         ts::CompareTime(dlg->CurTime(), At(10, 0, 3)) < 0 && GetTickCount64() - t0 < 30000;)
      tstest::PumpMessages(20);
    ASSERT_GE(ts::CompareTime(dlg->CurTime(), At(10, 0, 3)), 0) << "playback did not move on";
    // Kept because the global handle belongs to the next window after the close, and IsWindow has
    // to be asked about this one.
    const HWND hWnd = g_hSearchWnd;
    const ULONGLONG t0 = GetTickCount64();
    SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
    const ULONGLONG spent = GetTickCount64() - t0;
    EXPECT_LT(spent, 2000u) << "milliseconds SF_CLOSE took";
    EXPECT_EQ(nullptr, g_pSearchDlg);
    EXPECT_FALSE(IsWindow(hWnd));
    // The object is gone, so the pointer is cleared; the check after Open then proves that a new
    // window was really made.
    dlg = nullptr;
    // Whatever the player had pending finds no window.
    tstest::PumpMessages(300);
    Open();
    ASSERT_TRUE(dlg);
  }
}

// New recordings announced while the player plays are loaded after the pause: a load
// during playback would change the index the playback timer reads.
TEST_F(StepPlayTest, NewRecordingsAnnouncedWhilePlayingAreLoadedAtThePause) {
  GoTo(At(10, 0, 2));
  // Taken after GoTo, so the later counts contain just what the announcements cause.
  const int loads = hosttest::g_nLoadCalls;
  Click(IDC_PLAY);
  ASSERT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  // SendMessage returns after the window has handled the announcement, so a load started by the
  // handler would already show in IsBusy. The messages pumped afterwards would also bring out a
  // load that was merely put off by a posted message.
  SendMessageA(g_hSearchWnd, WM_SD_UPDATEDB, 0, 0);
  EXPECT_FALSE(dlg->IsBusy()) << "a load started while playing";
  tstest::PumpMessages(300);
  EXPECT_EQ(loads, hosttest::g_nLoadCalls);
  EXPECT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  Click(IDC_PAUSE);
  WaitIdle();
  // Exactly one more load: the announcement is remembered through playback and used up by the
  // pause. The second announcement then adds its own load without any pause.
  EXPECT_EQ(loads + 1, hosttest::g_nLoadCalls) << "the pause loads what was announced";
  // Not playing: an announcement loads at once.
  SendMessageA(g_hSearchWnd, WM_SD_UPDATEDB, 0, 0);
  WaitIdle();
  EXPECT_EQ(loads + 2, hosttest::g_nLoadCalls);
}

// Each message starts from where the previous one ended, all within A: 10:00:05, then 15, 14, 13,
// 14 and 4. WM_SD_MSG_PRE1 and WM_SD_PRE1 both go back one frame.
TEST_F(StepPlayTest, ForwardedPlayerMessagesActLikeTheButtons) {
  GoTo(At(10, 0, 5));
  SendMessageA(g_hSearchWnd, WM_SD_MSG_NEXT10, 0, 0);
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 15), dlg->CurTime()));
  SendMessageA(g_hSearchWnd, WM_SD_MSG_PRE1, 0, 0);
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 14), dlg->CurTime()));
  SendMessageA(g_hSearchWnd, WM_SD_PRE1, 0, 0);
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 13), dlg->CurTime()));
  SendMessageA(g_hSearchWnd, WM_SD_MSG_NEXT1, 0, 0);
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 14), dlg->CurTime()));
  SendMessageA(g_hSearchWnd, WM_SD_MSG_PRE10, 0, 0);
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 4), dlg->CurTime()));
  SendMessageA(g_hSearchWnd, WM_SD_MSG_PLAY, 0, 0);
  EXPECT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  SendMessageA(g_hSearchWnd, WM_SD_MSG_STOP, 0, 0);
  EXPECT_NE(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  EXPECT_TRUE(Visible(IDC_PLAY));
}

TEST_F(StepPlayTest, PlaybackContinuesInTheNextFileAndStopsAfterTheLast) {
  GoTo(At(10, 0, 18));
  Click(IDC_PLAY);
  // Starting at A's frame 18, two more frames are due before B opens. The limit of 80 rounds keeps
  // a stuck playback from hanging the test.
  for (int i = 0; i < 80 && OpenFile() != 1; ++i) tstest::PumpMessages(100);
  ASSERT_EQ(1, OpenFile());
  EXPECT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  EXPECT_EQ(1, dlg->FileIndex());
  // Playback jumps the gap: after 10:00:20 the time is at least B's start, 10:00:22.
  EXPECT_GE(ts::CompareTime(dlg->CurTime(), At(10, 0, 22)), 0) << Describe(dlg->CurTime());
  EXPECT_FALSE(Visible(IDC_PLAY));
  Click(IDC_PAUSE);

  GoTo(At(10, 1, 15));
  Click(IDC_PLAY);
  for (int i = 0; i < 80 && dlg->Player().GetState() == CTillscope_LCD::STATE_PLAYING; ++i) tstest::PumpMessages(100);
  EXPECT_NE(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  EXPECT_EQ(2, OpenFile());
  // The time stays on the last frame, 10:01:17, and the video stays open, so stepping back is
  // still possible while Play is off.
  EXPECT_EQ(0, ts::CompareTime(At(10, 1, 17), dlg->CurTime())) << Describe(dlg->CurTime());
  EXPECT_TRUE(Visible(IDC_PLAY));
  EXPECT_FALSE(Visible(IDC_PAUSE));
  EXPECT_FALSE(Enabled(IDC_PLAY));  // nothing left to play
  EXPECT_TRUE(Enabled(IDC_PREV_FRAME));
  EXPECT_TRUE(Enabled(IDC_GO));
}

TEST_F(StepPlayTest, PlaybackSkipsAMissingFile) {
  // B is listed but gone: the end of A goes on in C.
  HiddenFile hidden(m_paths[1]);
  ASSERT_TRUE(hidden.ok());
  GoTo(At(10, 0, 19));
  Click(IDC_PLAY);
  // A's last frame is 10:00:20, so the file changes soon after the start; waiting for index 2
  // means that B was passed over without playback stopping.
  for (int i = 0; i < 60 && OpenFile() != 2; ++i) tstest::PumpMessages(100);
  EXPECT_EQ(2, OpenFile());
  EXPECT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  Click(IDC_PAUSE);
  // Frame steps pass over it too.
  GoTo(At(10, 0, 20));
  Click(IDC_NEXT_FRAME);
  EXPECT_EQ(2, OpenFile());
  // With B gone, the frame after A's last one is C's first, at 10:00:57.
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 57), dlg->CurTime())) << Describe(dlg->CurTime());
}

TEST_F(StepPlayTest, RecordingsThatDoNotOpenArePassedOver) {
  // B is listed and present but not a recording.
  HiddenFile hidden(m_paths[1]);
  ASSERT_TRUE(hidden.ok());
  // The file exists under B's name, so a check for existence finds it and just the attempt to open
  // it fails. HiddenFile's destructor later replaces it with the real recording.
  ASSERT_TRUE(tstest::WriteTextFile(m_paths[1], "RIFF not a recording"));
  struct Case {
    const char* what;
    SYSTEMTIME from;
    int button;
    SYSTEMTIME to;
    int file, frame;
  } cases[] = {
      {"next frame", At(10, 0, 20), IDC_NEXT_FRAME, At(10, 0, 57), 2, 0},
      {"previous frame", At(10, 0, 57), IDC_PREV_FRAME, At(10, 0, 20), 0, 20},
      {"ten frames on", At(10, 0, 16), IDC_NEXT_10FRAMES, At(10, 1, 2), 2, 5},
      {"ten frames back", At(10, 0, 59), IDC_PREV_10FRAMES, At(10, 0, 13), 0, 13},
  };
  // B's 31 frames do not count at all. Ten on from A's frame 16 take four in A and six in C,
  // ending at C's frame 5, 10:01:02. Ten back from C's frame 2 take two in C and eight in A,
  // ending at frame 13.
  for (const Case& c : cases) {
    GoTo(c.from);
    Click(c.button);
    EXPECT_EQ(0, ts::CompareTime(c.to, dlg->CurTime())) << c.what << ": " << Describe(dlg->CurTime());
    EXPECT_EQ(c.file, OpenFile()) << c.what;
    EXPECT_EQ(c.frame, Frame()) << c.what;
  }
  // Playback goes on in the first recording that opens.
  GoTo(At(10, 0, 19));
  Click(IDC_PLAY);
  for (int i = 0; i < 60 && OpenFile() != 2; ++i) tstest::PumpMessages(100);
  EXPECT_EQ(2, OpenFile());
  EXPECT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  Click(IDC_PAUSE);
}

TEST_F(StepPlayTest, BusyWindowIgnoresStepsPlayAndGo) {
  GoTo(At(10, 0, 5));
  struct Busy {
    const char* what;
    // Plain function pointers suffice because the lambdas capture nothing and get the dialog
    // passed in.
    void (*set)(Tillscope_Dlg*, bool);
  } busy[] = {
      {"loading", [](Tillscope_Dlg* d, bool b) { b ? SetEvent(d->LoadingEvent()) : ResetEvent(d->LoadingEvent()); }},
      {"searching",
       [](Tillscope_Dlg* d, bool b) { d->SetSearchingFlag(b); }},
  };
  for (const Busy& b : busy) {
    b.set(dlg, true);
    Click(IDC_NEXT_SEC);
    SendMessageA(g_hSearchWnd, WM_SD_MSG_NEXT1, 0, 0);
    Click(IDC_PLAY);
    SYSTEMTIME p = At(10, 0, 30);
    // Moves the picker away from the current time, so a GO that was wrongly carried out would show
    // as 10:00:30.
    SendMessageA(Item(IDC_PICK_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&p));
    Click(IDC_GO);
    EXPECT_EQ(0, ts::CompareTime(At(10, 0, 5), dlg->CurTime())) << b.what;
    EXPECT_NE(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState()) << b.what;
    // A refused camera choice puts the combo back.
    SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, 1, 0);
    // CB_SETCURSEL changes the combo without notifying its parent, so the message a user's choice
    // would cause is sent by hand.
    SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_COMBO_POS, CBN_SELENDOK),
                 reinterpret_cast<LPARAM>(Item(IDC_COMBO_POS)));
    EXPECT_EQ(0, SendMessageA(Item(IDC_COMBO_POS), CB_GETCURSEL, 0, 0)) << b.what;
    b.set(dlg, false);
  }
  // The same step that was ignored above now works, and it starts from 10:00:05: nothing tried
  // while busy was queued for later.
  Click(IDC_NEXT_SEC);
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 6), dlg->CurTime()));
}

TEST_F(StepPlayTest, SameCameraAgainStartsNoLoadAndShowsTheTimeAgain) {
  GoTo(At(10, 0, 30));
  // The baseline for both halves: choosing the current camera must leave it as it is, choosing
  // another must raise it.
  const int loads = hosttest::g_nLoadCalls;
  SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, 0, 0);
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_COMBO_POS, CBN_SELENDOK),
               reinterpret_cast<LPARAM>(Item(IDC_COMBO_POS)));
  WaitIdle();
  EXPECT_EQ(loads, hosttest::g_nLoadCalls);
  EXPECT_EQ(1, OpenFile());
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 30), dlg->CurTime()));
  // Another camera loads its index and shows the same time on it.
  SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, 1, 0);
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_COMBO_POS, CBN_SELENDOK),
               reinterpret_cast<LPARAM>(Item(IDC_COMBO_POS)));
  WaitIdle();
  EXPECT_EQ(1, dlg->Pos());
  EXPECT_GT(hosttest::g_nLoadCalls, loads);
  // The other camera finds the same files in the fake index, so the same time is in B again.
  EXPECT_EQ(1, OpenFile());
  EXPECT_EQ(0, ts::CompareTime(At(10, 0, 30), dlg->CurTime()));
  EXPECT_TRUE(Enabled(IDC_NEXT_FRAME));
}

}  // namespace
