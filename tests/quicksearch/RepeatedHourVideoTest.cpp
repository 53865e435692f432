// Video of the day whose clock goes back: frame steps and playback through the real
// player across the edges of the repeated hour, on both time lines, against the
// generator's recordings and the day file's records.
#include "tests/quicksearch/RepeatedHourFixture.h"

#include <algorithm>
#include <map>

#include "tests/video_file/RecordingFixture.h"

namespace {

using rhtest::At;
using rhtest::Rec;

// Names of the files around the repeat: time line, first frame.
struct FileName {
  int timeline;
  SYSTEMTIME begin;
  const char* name;
} const kFiles[] = {{0, At(1, 59, 50), "A0"}, {0, At(2, 59, 45), "B0"}, {0, At(3, 0, 0), "C0"},
                    {1, At(2, 0, 0), "A1"},   {1, At(2, 59, 45), "B1"}};

class RepeatedHourVideoTest : public rhtest::RepeatedHourWindowTest {
 protected:
  RepeatedHourVideoTest() { m_nLines = 120000; }

  void PrepareInstallation(const tsgen::GenOptions& pos) override {
    tsgen::GenOptions opt = pos;
    opt.bSmall = true;
    std::vector<tsgen::GenRecording> recordings;
    std::string err;
    ASSERT_TRUE(tsgen::GenRecordings(opt, &recordings, &err)) << err;
    for (const FileName& f : kFiles) {
      const std::string key = ts::TimeKey(f.begin);
      auto it = std::find_if(recordings.begin(), recordings.end(), [&](const tsgen::GenRecording& r) {
        return r.nCamera == 0 && r.nTimeline == f.timeline && r.beginKey.compare(0, 14, key, 0, 14) == 0;
      });
      ASSERT_TRUE(it != recordings.end()) << f.name;
      m_names[it->path] = f.name;
    }
    // Listed per camera and time line in time order, as the index loader does.
    std::stable_sort(recordings.begin(), recordings.end(),
                     [](const tsgen::GenRecording& a, const tsgen::GenRecording& b) { return a.beginKey < b.beginKey; });
    for (const tsgen::GenRecording& r : recordings)
      hosttest::g_fakeRecordings.push_back(
          {"rec", r.beginKey, r.bOpen ? r.beginKey : r.endKey, r.path, r.state, r.nCamera, r.nTimeline});
    ASSERT_TRUE(vfix::RegisterTalCodec(tstest::ExeDir(), "TALV"));
  }

  // Name of the open recording ("" none, "?" another file).
  std::string OpenFile() const {
    if (!dlg->VideoOpen()) return "";
    for (const auto& n : m_names)
      if (_stricmp(n.first.c_str(), dlg->VideoFile().c_str()) == 0) return n.second;
    return "?";
  }
  int Frame() const { return dlg->Player().CurrentFrame(); }
  HWND PlayerWnd() const { return dlg->Player().m_hWnd; }
  // One tick of the player's timer; the timer it sets again is taken away, so playback
  // moves only when the test ticks.
  void Tick() {
    SendMessageA(PlayerWnd(), WM_TIMER, CTillscope_LCD::kTimerId, 0);
    KillTimer(PlayerWnd(), CTillscope_LCD::kTimerId);
  }
  // Records of the time line stamped after `after` up to `upTo`.
  std::vector<std::string> RecordsOf(int timeline, const SYSTEMTIME& after, const SYSTEMTIME& upTo) const {
    std::vector<std::string> v;
    for (const Rec& r : recs)
      if (r.dst == timeline && ts::CompareTime(r.time, after) > 0 && ts::CompareTime(r.time, upTo) <= 0)
        v.push_back(r.content);
    return v;
  }

  std::map<std::string, std::string> m_names;  // path -> name of kFiles
};

TEST_F(RepeatedHourVideoTest, FrameStepsCrossTheEdgesOfTheRepeatOnTheTimeLineSelected) {
  struct Case {
    const char* what;
    int timeline;
    SYSTEMTIME from;
    int button;
    SYSTEMTIME to;
    const char* file;  // "" no video
    int frame;
  } cases[] = {
      {"into the first copy", 0, At(1, 59, 59), IDC_NEXT_FRAME, At(2, 0, 0), "A0", 10},
      {"back out of the first copy", 0, At(2, 0, 0), IDC_PREV_FRAME, At(1, 59, 59), "A0", 9},
      {"ten frames into the first copy", 0, At(1, 59, 55), IDC_NEXT_10FRAMES, At(2, 0, 5), "A0", 15},
      {"out of the first copy into 03:00", 0, At(2, 59, 59), IDC_NEXT_FRAME, At(3, 0, 0), "C0", 0},
      {"back from 03:00 into the first copy", 0, At(3, 0, 0), IDC_PREV_FRAME, At(2, 59, 59), "B0", 14},
      {"ten frames over 03:00", 0, At(2, 59, 55), IDC_NEXT_10FRAMES, At(3, 0, 5), "C0", 5},
      {"ten frames back over 03:00", 0, At(3, 0, 3), IDC_PREV_10FRAMES, At(2, 59, 53), "B0", 8},
      {"across the hour on time line 0", 0, At(2, 0, 10), IDC_NEXT_FRAME, At(2, 59, 45), "B0", 0},
      {"back across the hour on time line 0", 0, At(2, 59, 45), IDC_PREV_FRAME, At(2, 0, 10), "A0", 20},
      {"into the repeat", 1, At(1, 59, 59), IDC_NEXT_FRAME, At(2, 0, 0), "A1", 0},
      {"nothing of the repeat before it", 1, At(2, 0, 0), IDC_PREV_FRAME, At(2, 0, 0), "A1", 0},
      {"ten frames in the repeat", 1, At(2, 0, 3), IDC_NEXT_10FRAMES, At(2, 0, 13), "A1", 13},
      {"across the repeat", 1, At(2, 0, 15), IDC_NEXT_FRAME, At(2, 59, 45), "B1", 0},
      {"back across the repeat", 1, At(2, 59, 45), IDC_PREV_FRAME, At(2, 0, 15), "A1", 15},
      {"ten frames back across the repeat", 1, At(2, 59, 50), IDC_PREV_10FRAMES, At(2, 0, 11), "A1", 11},
      {"nothing of the repeat after its end", 1, At(2, 59, 59), IDC_NEXT_FRAME, At(2, 59, 59), "B1", 14},
      {"ten frames beyond the repeat's end", 1, At(2, 59, 55), IDC_NEXT_10FRAMES, At(2, 59, 55), "B1", 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (time line " << c.timeline << ")");
    Request(At(0, 30, 0), c.timeline);
    ASSERT_EQ(c.timeline, dlg->Timeline());
    GoTo(c.from);
    Click(c.button);
    EXPECT_EQ(ts::TimeKey(c.to), ts::TimeKey(dlg->CurTime()));
    EXPECT_EQ(c.timeline, dlg->Timeline());
    EXPECT_EQ(c.file, OpenFile());
    if (*c.file) {
      EXPECT_EQ(c.frame, Frame());
    }
    // The list follows the step on the same time line.
    EXPECT_EQ(Texts(Window(c.to, c.timeline)), Listed());
  }
}

// Play from a time, ticked by the test: each tick shows the next frame of the time line's
// recordings (into the next file at a file's end) and appends the time line's records it
// passed; the repeat's time line ends with its last recording.
TEST_F(RepeatedHourVideoTest, PlayCrossesTheEdgesOfTheRepeatOnTheTimeLineSelected) {
  struct Case {
    const char* what;
    int timeline;
    SYSTEMTIME from;
    int ticks;
    SYSTEMTIME last;  // time shown after the ticks
    const char* file;
    bool playing;     // still playing after the ticks
    // Between two recordings more than a few minutes apart playback passes no records:
    // those stamped after the first one's end and before the next one's begin.
    SYSTEMTIME gapAfter, gapBefore;
  } cases[] = {
      {"into the first copy", 0, At(1, 59, 55), 12, At(2, 0, 7), "A0", true},
      {"out of the first copy into 03:00", 0, At(2, 59, 50), 15, At(3, 0, 6), "C0", true},
      {"into the repeat", 1, At(2, 0, 0), 12, At(2, 0, 12), "A1", true},
      {"out of the repeat's first file", 1, At(2, 0, 10), 8, At(2, 59, 48), "B1", true, At(2, 0, 15), At(2, 59, 45)},
      {"to the repeat's end", 1, At(2, 59, 50), 12, At(2, 59, 59), "B1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.what << " (time line " << c.timeline << ")");
    Request(At(0, 30, 0), c.timeline);
    GoTo(c.from);
    ASSERT_EQ(ts::TimeKey(c.from), ts::TimeKey(dlg->CurTime()));
    ASSERT_FALSE(OpenFile().empty());
    Click(IDC_PLAY);
    KillTimer(PlayerWnd(), CTillscope_LCD::kTimerId);
    ASSERT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
    // Every tick moves on by one frame (1 fps) or to the next file's first frame.
    SYSTEMTIME prev = dlg->CurTime();
    for (int k = 0; k < c.ticks && dlg->Player().GetState() == CTillscope_LCD::STATE_PLAYING; ++k) {
      Tick();
      const SYSTEMTIME now = dlg->CurTime();
      SCOPED_TRACE(testing::Message() << "tick " << k << " at " << ts::TimeKey(now));
      if (dlg->Player().GetState() == CTillscope_LCD::STATE_PLAYING) {
        ASSERT_GT(ts::CompareTime(now, prev), 0);
      }
      ASSERT_FALSE(OpenFile().empty());
      ASSERT_NE("?", OpenFile());
      // The frame shown is the one of the time: its file's begin plus the frame number.
      for (const FileName& f : kFiles) {
        if (f.name != OpenFile()) continue;
        EXPECT_EQ(f.timeline, c.timeline);
        SYSTEMTIME t = f.begin;
        ts::AddSeconds(t, Frame());
        EXPECT_EQ(ts::TimeKey(t), ts::TimeKey(now));
      }
      prev = now;
    }
    EXPECT_EQ(ts::TimeKey(c.last), ts::TimeKey(dlg->CurTime()));
    EXPECT_EQ(c.file, OpenFile());
    EXPECT_EQ(c.playing, dlg->Player().GetState() == CTillscope_LCD::STATE_PLAYING);
    EXPECT_EQ(c.timeline, dlg->Timeline());
    // The jump's records and those of the time line playback passed, none of the other.
    SYSTEMTIME after = c.from;
    ts::AddSeconds(after, -1);
    std::vector<std::string> want = RecordsOf(c.timeline, after, c.last);
    if (c.gapAfter.wYear) {
      want = RecordsOf(c.timeline, after, c.gapAfter);
      SYSTEMTIME resume = c.gapBefore;
      ts::AddMilliseconds(resume, -1);
      for (const std::string& r : RecordsOf(c.timeline, resume, c.last)) want.push_back(r);
    }
    ASSERT_GT(want.size(), 1u);
    EXPECT_FALSE(RecordsOf(1 - c.timeline, after, c.last).empty()) << "the other time line has records then";
    EXPECT_EQ(want, Listed());
    if (dlg->Player().GetState() == CTillscope_LCD::STATE_PLAYING) Click(IDC_PAUSE);
  }
}

}  // namespace
