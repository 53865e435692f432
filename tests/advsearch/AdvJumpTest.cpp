// A double click on a result row moves the real quick search window to the record's time
// and camera and tells the host.
#include "tests/host/HostFixture.h"

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvSearchDlg.h"
#include "host/Exports.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "skin/Skin.h"
#include "core/TimeOps.h"
#include "tests/advsearch/AdvFixture.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/Generator.h"

namespace {

using ts::MakeTime;

// The notify callback gets no context argument, so what it receives has to go into globals. Only
// the count is set back before the first double click. Camera and time keep the values of the last
// call, so an expectation on them means something only together with the count.
DWORD g_nNotifiedCamera = 0;
SYSTEMTIME g_NotifiedTime{};
int g_nNotifications = 0;
void CALLBACK JumpNotify(DWORD nCamera, SYSTEMTIME t) {
  g_nNotifiedCamera = nCamera;
  g_NotifiedTime = t;
  ++g_nNotifications;
}

class AdvJumpTest : public hosttest::HostTest {};

TEST_F(AdvJumpTest, DoubleClickMovesTheQuickSearchWindowToTheRecordAndTellsTheHost) {
  g_strDBRoot = m_dir;
  std::string err;
  // Each row starts with the DEVICE value, hour, minute, second and milliseconds: 3, 14, 30, 15,
  // 250 comes back below as camera 3 and the key 20240501143015250. The rows are in time order,
  // and list rows 0, 1 and 2 show them in that order.
  ASSERT_TRUE(advtest::WriteDay(AdvDayFilePath(m_dir, MakeTime(2024, 5, 1), 2), MakeTime(2024, 5, 1),
                                {{1, 9, 0, 0, 120, 0, "START TRX 0001"},
                                 {3, 14, 30, 15, 250, 2, "VOID TRX 0002  4.00"},
                                 {2, 16, 0, 0, 0, 3, "VOID MARK", 2, 1}},
                                &err))
      << err;
  g_wDBMode = 2;
  SearchDlg_SetMDBLimit(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59), 2);
  ForceGoRequest r = hosttest::Request(0, 0);
  // The window opens at 08:00, an hour before the first line, so the time read after a double
  // click cannot be the one it started with.
  r.Time = MakeTime(2024, 5, 1, 8, 0, 0);
  ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
  ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);

  CAdvSearchDlg adv;
  ASSERT_TRUE(adv.CreateFor(g_hSearchWnd, g_pSearchDlg));
  adv.ShowFor(0);
  adv.PosCombo().SetCheck(-1, true);
  SYSTEMTIME from = MakeTime(2024, 5, 1), to = MakeTime(2024, 5, 1, 23, 59, 59);
  for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
    SendMessageA(adv.Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
  for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
    SendMessageA(adv.Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&to));
  SendMessageA(adv.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
  ASSERT_TRUE(tstest::PumpUntil([&] { return !adv.SearchActive(); }));
  HWND list = adv.ResultList().m_hWnd;
  ASSERT_EQ(3, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  std::string cell;
  // A double click on a row that is not cached does nothing, and the cache is filled apart from
  // the item count. The test therefore waits for the last row it clicks before it sends anything.
  ASSERT_TRUE(tstest::PumpUntil([&] { return adv.ResultList().CachedCell(2, 0, &cell); }));

  g_pfnJumpNotify = &JumpNotify;
  g_nNotifications = 0;
  // Plays the list's part without a mouse: selects the row, then hands the parent the NM_DBLCLK
  // notification the control would send. LVM_SETITEMSTATE changes only the bits named in
  // stateMask, so both fields must carry the flags. WaitIdle comes last so that pending work can
  // finish before the expectations run.
  auto doubleClick = [&](int row) {
    LVITEMA it{};
    it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    it.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&it));
    NMITEMACTIVATE nm{};
    nm.hdr.hwndFrom = list;
    nm.hdr.idFrom = IDC_AS_RESULT;
    nm.hdr.code = NM_DBLCLK;
    nm.iItem = row;
    SendMessageA(adv.m_hWnd, WM_NOTIFY, IDC_AS_RESULT, reinterpret_cast<LPARAM>(&nm));
    WaitIdle();
  };
  doubleClick(1);
  EXPECT_EQ(1, g_nNotifications);
  EXPECT_EQ(3u, g_nNotifiedCamera);  // the DEVICE value
  EXPECT_EQ("20240501143015250", ts::TimeKey(g_NotifiedTime));
  EXPECT_EQ(3, g_NotifiedTime.wDayOfWeek);  // a Wednesday
  EXPECT_EQ(2, g_pSearchDlg->Pos());       // camera DEVICE - 1
  EXPECT_EQ("20240501143015250", ts::TimeKey(g_pSearchDlg->CurTime()));
  EXPECT_EQ(0, g_ForceGoRequest.Table);
  EXPECT_EQ(-1, g_ForceGoRequest.AbsolutePosition);

  // The third line lies on time line 1 (a repeated hour): the request carries it.
  doubleClick(2);
  EXPECT_EQ(2u, g_nNotifiedCamera);
  EXPECT_EQ(1, g_pSearchDlg->RequestTimeline());
  EXPECT_EQ(1, g_pSearchDlg->Pos());

  // A row the list has not copied does nothing.
  adv.ResultList().ResetCache();
  // No messages are pumped between the reset and this click, so the list gets no time to fetch the
  // row again. The count stays at the two calls made before and the position at that of row 2.
  doubleClick(0);
  EXPECT_EQ(2, g_nNotifications);
  EXPECT_EQ(1, g_pSearchDlg->Pos());
}

}  // namespace

namespace {

// Recordings of camera 1 from 10:00:00 on 3 May 2024 (generated, one frame a second).
std::vector<tsgen::GenRecording> TwinRecordings(std::string* pErr) {
  static std::vector<tsgen::GenRecording> list;
  // The static list lets the recordings be generated once for the process. If generation fails the
  // list stays empty, the caller sees that as failure, and the next call tries again.
  if (list.empty()) {
    tsgen::GenOptions opt;
    opt.root = tstest::FreshDir("advsearch_recordings");
    opt.from = opt.to = MakeTime(2024, 5, 3);
    opt.nCameras = 2;
    opt.bSmall = true;
    std::vector<tsgen::GenRecording> recs;
    if (!tsgen::GenRecordings(opt, &recs, pErr)) return list;
    for (const tsgen::GenRecording& r : recs)
      if (r.nCamera == 1 && r.nTimeline == 0 && r.bWritten && !r.bOpen && r.state == 1 &&
          r.beginKey.compare(8, 2, "10") == 0)
        list.push_back(r);
  }
  return list;
}

class AdvTwinTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The factory has to be in place before Go opens the quick search window, which gets its
    // advanced panel from it. TearDown clears it again so that later tests in the process do not
    // inherit it.
    SetAdvSearchPanelFactory(&CreateAdvSearchDlg);
  }
  void TearDown() override {
    HostTest::TearDown();
    SetAdvSearchPanelFactory(nullptr);
  }
};

TEST_F(AdvTwinTest, TheAdvancedWindowLivesWithTheQuickSearchWindowAndFollowsItsButtons) {
  std::string err;
  const std::vector<tsgen::GenRecording> recs = TwinRecordings(&err);
  ASSERT_FALSE(recs.empty()) << err;
  for (const tsgen::GenRecording& r : recs) hosttest::g_fakeRecordings.push_back({"rec", r.beginKey, r.endKey, r.path});
  ASSERT_TRUE(vfix::RegisterTalCodec(tstest::ExeDir(), "TALV"));
  g_strDBRoot = m_dir;
  g_wDBMode = 2;
  SearchDlg_SetMDBLimit(MakeTime(2024, 5, 1), MakeTime(2024, 5, 3, 23, 59, 59), 2);
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = MakeTime(2024, 5, 3, 10, 0, 5);
  ASSERT_EQ(0, Go(r, SF_MODELESS | SF_EXPANDED, m_host));
  ASSERT_TRUE(g_pSearchDlg && g_pSearchDlg->AdvSearchPanel());
  Tillscope_Dlg* dlg = g_pSearchDlg;
  IAdvSearchPanel* panel = dlg->AdvSearchPanel();
  const HWND hAdv = panel->Hwnd();
  ASSERT_TRUE(IsWindow(hAdv));
  // Windows destroys an owned window along with its owner, which is the lifetime checked at the
  // end of this test.
  EXPECT_EQ(g_hSearchWnd, GetWindow(hAdv, GW_OWNER));
  ASSERT_TRUE(dlg->VideoOpen());

  const int twins[][2] = {{IDC_AS_REPLEX, IDC_REPLEX}, {IDC_AS_PRE1, IDC_PREV_FRAME},
                          {IDC_AS_PRE10, IDC_PREV_10FRAMES}, {IDC_AS_PLAY, IDC_PLAY},
                          {IDC_AS_PAUSE, IDC_PAUSE}, {IDC_AS_NEXT10, IDC_NEXT_10FRAMES},
                          {IDC_AS_NEXT1, IDC_NEXT_FRAME}};
  auto expectTwins = [&](const char* when) {
    for (const auto& t : twins)
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(g_hSearchWnd, t[1])) != FALSE, IsWindowEnabled(GetDlgItem(hAdv, t[0])) != FALSE)
          << when << " " << t[0];
  };
  expectTwins("with a video");
  // The twins also agree when both are disabled, so two of the buttons are checked for being
  // enabled outright.
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hAdv, IDC_AS_NEXT1)));
  EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hAdv, IDC_AS_PLAY)));

  // Shown with its easy panel: its Play starts playback here and swaps with Pause there.
  ts::SkinAdvDlg& skin = ts::GetSkinTable().advDlg[dlg->SizeMode()];
  const int easy = skin.nUseEasyPanel;
  // The reference points into the global skin table. The flag must be set before ShowFor lays the
  // window out, and the old value is put back further down for the tests that follow.
  skin.nUseEasyPanel = 1;
  panel->ShowFor(dlg->SizeMode());
  auto press = [&](int id) {
    HWND h = GetDlgItem(hAdv, id);
    SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
    SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
  };
  press(IDC_AS_PLAY);
  EXPECT_EQ(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hAdv, IDC_AS_PLAY)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(hAdv, IDC_AS_PAUSE)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hAdv, IDC_AS_NEXT1)));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hAdv, IDC_AS_REPLEX)));
  expectTwins("playing");
  press(IDC_AS_PAUSE);
  EXPECT_NE(CTillscope_LCD::STATE_PLAYING, dlg->Player().GetState());
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(hAdv, IDC_AS_PLAY)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hAdv, IDC_AS_PAUSE)));
  WaitIdle();
  expectTwins("paused");
  skin.nUseEasyPanel = easy;

  // Exit in the advanced window hides both.
  SendMessageA(hAdv, WM_COMMAND, MAKEWPARAM(IDC_AS_EXIT, BN_CLICKED), 0);
  // Exit only hides the window. It exists until SF_CLOSE, after which just the handle is used,
  // because dlg and panel point to closed windows.
  EXPECT_FALSE(IsWindowVisible(hAdv));
  EXPECT_TRUE(panel->IsHidden());

  // Destroyed with the quick search window.
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  EXPECT_FALSE(IsWindow(hAdv));
}

}  // namespace
