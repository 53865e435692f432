// The video screen of the quick search window keeps showing pictures after the player has
// closed a recording: a second request for the same moment, a camera change and back, and
// a step into a gap and back all show the very frame of the first request.
#include "tests/host/HostFixture.h"

#include <functional>
#include <string>
#include <vector>

#include "quicksearch/Tillscope_Dlg.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/Generator.h"

namespace {

// Camera 1's files of the small generated set around 10:00 (one frame a second):
// 10:00:00-10:00:20, 10:00:22-10:00:52, 10:00:57-10:01:17.
const std::vector<tsgen::GenRecording>& Recordings() {
  static const std::vector<tsgen::GenRecording> list = [] {
    std::vector<tsgen::GenRecording> out, recs;
    tsgen::GenOptions opt;
    opt.root = tstest::FreshDir("quicksearch_video_again");
    opt.from = opt.to = ts::MakeTime(2024, 5, 3);
    opt.nCameras = 2;
    opt.bSmall = true;
    std::string err;
    if (!tsgen::GenRecordings(opt, &recs, &err)) return out;
    for (const tsgen::GenRecording& r : recs)
      if (r.nCamera == 1 && r.nTimeline == 0 && r.bWritten && !r.bOpen && r.state == 1 &&
          r.beginKey.compare(8, 2, "10") == 0)
        out.push_back(r);
    return out;
  }();
  return list;
}

SYSTEMTIME At(int h, int m, int s) { return ts::MakeTime(2024, 5, 3, h, m, s, 0); }

class VideoAgainTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_EQ(3u, Recordings().size());
    // The fake index lists the same files for every camera.
    for (const tsgen::GenRecording& r : Recordings())
      hosttest::g_fakeRecordings.push_back({"rec", r.beginKey, r.endKey, r.path});
    ASSERT_TRUE(vfix::RegisterTalCodec(tstest::ExeDir(), "TALV"));
    g_wDBMode = 2;
    SearchDlg_SetMDBLimit(ts::MakeTime(2024, 5, 1), ts::MakeTime(2024, 5, 3, 23, 59, 59), 2);
  }

  void Request(int cam, const SYSTEMTIME& t) {
    ForceGoRequest r = hosttest::Request(0, cam);
    r.Time = t;
    ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
  }
  void SelectCamera(int cam) {
    HWND h = GetDlgItem(g_hSearchWnd, IDC_COMBO_POS);
    SendMessageA(h, CB_SETCURSEL, cam, 0);
    SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_COMBO_POS, CBN_SELENDOK), reinterpret_cast<LPARAM>(h));
    WaitIdle();
  }
  // What the video screen shows once the window has painted.
  vfix::Shot VideoScreen() {
    tstest::PumpMessages(100);
    return vfix::ScreenShot(g_pSearchDlg->Player().m_hWnd);
  }
};

const vfix::Bgr kBlue{255, 0, 0};

TEST_F(VideoAgainTest, SameMomentShowsTheSamePictureAfterThePlayerClosedTheRecording) {
  Request(0, At(10, 0, 5));
  ASSERT_TRUE(g_pSearchDlg->VideoOpen());
  const vfix::Shot first = VideoScreen();
  ASSERT_GT(first.w, 100);
  // The frame of 10:00:05 covers the screen: no blue of the empty screen is left.
  EXPECT_EQ(0, first.CountOf(kBlue));

  auto again = [this] { Request(0, At(10, 0, 5)); };
  struct Step {
    const char* what;
    std::function<void()> act;
    bool bPicture;  // false: the empty blue screen
  } steps[] = {
      {"the same request again", again, true},
      {"another camera", [this] { SelectCamera(1); }, true},
      {"back to the first camera", [this] { SelectCamera(0); }, true},
      {"a moment without a recording", [this] { GoToAndWait(At(10, 0, 21)); }, false},
      {"back to the moment", [this] { GoToAndWait(At(10, 0, 5)); }, true},
      {"the same request once more", again, true},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_EQ(s.bPicture, g_pSearchDlg->VideoOpen()) << s.what;
    const vfix::Shot shot = VideoScreen();
    ASSERT_EQ(first.w * first.h, static_cast<int>(shot.px.size())) << s.what;
    if (!s.bPicture) {
      EXPECT_EQ(first.w * first.h, shot.CountOf(kBlue)) << s.what;
      continue;
    }
    // The same files for both cameras: the very frame of the first request.
    EXPECT_TRUE(shot == first) << s.what << ": " << shot.CountOf(kBlue) << " blue pixels";
  }
}

}  // namespace
