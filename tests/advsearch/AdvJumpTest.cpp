// A double click on a result row moves the real quick search window to the record's time
// and camera and tells the host.
#include "tests/host/HostFixture.h"

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvSearchDlg.h"
#include "host/Exports.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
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
  char label[64] = {};
  GetDlgItemTextA(g_hSearchWnd, IDC_LABEL_TIME, label, sizeof label);
  EXPECT_STREQ("14:30:15.250", label);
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
