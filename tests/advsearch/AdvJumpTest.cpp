// A double click on a result row moves the real quick search window to the record's time
// and camera and tells the host.
#include "tests/host/HostFixture.h"

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvSearchDlg.h"
#include "host/Exports.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "skin/Skin.h"
#include "skin/TimeOps.h"
#include "tests/advsearch/AdvFixture.h"

namespace {

using ts::MakeTime;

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
  ASSERT_TRUE(advtest::WriteDay(AdvDayFilePath(m_dir, MakeTime(2024, 5, 1), 2), MakeTime(2024, 5, 1),
                                {{1, 9, 0, 0, 120, 0, "START TRX 0001"},
                                 {3, 14, 30, 15, 250, 2, "VOID TRX 0002  4.00"},
                                 {2, 16, 0, 0, 0, 3, "VOID MARK", 2, 1}},
                                &err))
      << err;
  g_wDBMode = 2;
  SearchDlg_SetMDBLimit(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59), 2);
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = MakeTime(2024, 5, 1, 8, 0, 0);
  ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
  ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);

  CAdvSearchDlg adv;
  ASSERT_TRUE(adv.CreateFor(g_hSearchWnd));
  adv.ShowFor(0);
  adv.PosCombo().SetCheck(-1, true);
  SYSTEMTIME from = MakeTime(2024, 5, 1), to = MakeTime(2024, 5, 1, 23, 59, 59);
  for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
    SendMessageA(adv.Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
  for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
    SendMessageA(adv.Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&to));
  SendMessageA(adv.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
  for (int i = 0; i < 1000 && adv.SearchActive(); ++i) tstest::PumpMessages(10);
  ASSERT_FALSE(adv.SearchActive());
  HWND list = adv.ResultList().m_hWnd;
  ASSERT_EQ(3, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  std::string cell;
  for (int i = 0; i < 500 && !adv.ResultList().CachedCell(2, 0, &cell); ++i) tstest::PumpMessages(10);
  ASSERT_TRUE(adv.ResultList().CachedCell(2, 0, &cell));

  g_pfnJumpNotify = &JumpNotify;
  g_nNotifications = 0;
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
  EXPECT_EQ(2, g_pSearchDlg->m_nPos);       // camera DEVICE - 1
  EXPECT_EQ("20240501143015250", ts::TimeKey(g_pSearchDlg->m_CurTime));
  EXPECT_EQ(0, g_ForceGoRequest.Table);
  EXPECT_EQ(-1, g_ForceGoRequest.AbsolutePosition);

  // The third line lies on time line 1 (a repeated hour): the request carries it.
  doubleClick(2);
  EXPECT_EQ(2u, g_nNotifiedCamera);
  EXPECT_EQ(1, g_pSearchDlg->m_nRequestTimeline);
  EXPECT_EQ(1, g_pSearchDlg->m_nPos);

  // A row the list has not copied does nothing.
  adv.ResultList().ResetCache();
  doubleClick(0);
  EXPECT_EQ(2, g_nNotifications);
  EXPECT_EQ(1, g_pSearchDlg->m_nPos);
  g_pfnJumpNotify = nullptr;
}

}  // namespace

namespace {

class AdvTwinTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    SetAdvSearchPanelFactory(&CreateAdvSearchDlg);
  }
  void TearDown() override {
    HostTest::TearDown();
    SetAdvSearchPanelFactory(nullptr);
  }
};

TEST_F(AdvTwinTest, TheAdvancedWindowLivesWithTheQuickSearchWindowAndFollowsItsButtons) {
  g_strDBRoot = m_dir;
  g_wDBMode = 2;
  SearchDlg_SetMDBLimit(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59), 2);
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = MakeTime(2024, 5, 1, 8, 0, 0);
  ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
  ASSERT_TRUE(g_pSearchDlg && g_pSearchDlg->AdvSearchPanel());
  Tillscope_Dlg* dlg = g_pSearchDlg;
  const HWND hAdv = dlg->AdvSearchPanel()->Hwnd();
  ASSERT_TRUE(IsWindow(hAdv));
  EXPECT_EQ(g_hSearchWnd, GetWindow(hAdv, GW_OWNER));
  EXPECT_FALSE(IsWindowVisible(hAdv));  // created hidden

  const int twins[][2] = {{4188, IDC_REPLEX},        {4184, IDC_PREV_FRAME}, {4182, IDC_PREV_10FRAMES},
                          {4180, IDC_PLAY},          {4181, IDC_PAUSE},      {4185, IDC_NEXT_10FRAMES},
                          {4183, IDC_NEXT_FRAME}};
  auto expectTwins = [&](const char* when) {
    for (const auto& t : twins)
      EXPECT_EQ(IsWindowEnabled(GetDlgItem(g_hSearchWnd, t[1])), IsWindowEnabled(GetDlgItem(hAdv, t[0])))
          << when << " " << t[0];
  };
  expectTwins("after the request");
  dlg->EnableStepButtons(true);
  dlg->EnablePlayButtons(true);
  EnableWindow(GetDlgItem(g_hSearchWnd, IDC_REPLEX), TRUE);
  dlg->DisableAllControls();
  for (const auto& t : twins) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hAdv, t[0]))) << t[0];
  dlg->RestoreAllControls();
  expectTwins("restored");
  for (const auto& t : twins) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(hAdv, t[0]))) << t[0];
  dlg->SetSearchingState(true);
  for (const auto& t : twins) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hAdv, t[0]))) << t[0];
  dlg->SetSearchingState(false);
  expectTwins("after a search");
  dlg->StopVideo();
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(hAdv, 4188)));

  // Shown with its easy panel, Play and Pause swap with the quick search window's.
  ts::SkinAdvDlg& skin = ts::GetSkinTable().advDlg[dlg->SizeMode()];
  const int easy = skin.nUseEasyPanel;
  skin.nUseEasyPanel = 1;
  dlg->AdvSearchPanel()->ShowFor(dlg->SizeMode());
  dlg->SetPlayingState(true);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hAdv, 4180)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(hAdv, 4181)));
  dlg->SetPlayingState(false);
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(hAdv, 4180)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(hAdv, 4181)));
  skin.nUseEasyPanel = easy;

  // Its playback buttons reach this window: Exit hides both.
  SendMessageA(hAdv, WM_COMMAND, MAKEWPARAM(4123, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindowVisible(hAdv));
  EXPECT_TRUE(dlg->AdvSearchPanel()->IsHidden());

  // Destroyed with the quick search window.
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  EXPECT_FALSE(IsWindow(hAdv));
}

}  // namespace
