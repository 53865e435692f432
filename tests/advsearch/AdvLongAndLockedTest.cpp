// Advanced searches that a window must survive: a period of millions of days in a host
// whose large allocations fail, allocations failing on the worker, and a day file held
// under a writer's exclusive lock while the window is stopped, closed or destroyed.
#include "tests/advsearch/AdvFixture.h"
#include "tests/host/HostFixture.h"

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "core/CsLock.h"
#include "host/Exports.h"
#include "module/Globals.h"
#include "searchlink/AdvSearchPanel.h"
#include "res/advsearch_resource.h"
#include "core/TimeOps.h"
#include "tests/support/TestAllocator.h"
#include "tools/gen/SqliteFile.h"

namespace {

using advtest::AdvWindowTest;
using ts::MakeTime;

// Holds an exclusive lock on a database file as a recorder writing it does: the sqlite3 tool
// begins an exclusive transaction and keeps it until the lock is released.
class WriterLock {
 public:
  WriterLock(const std::string& dbPath, const std::string& dir)
      : m_locked(dir + "writer_locked.flag"), m_release(dir + "writer_release.flag") {
    DeleteFileA(m_locked.c_str());
    DeleteFileA(m_release.c_str());
    const std::string line = "(echo 'BEGIN EXCLUSIVE;'; echo '.system touch " + tsgen::DriverPath(m_locked) +
                             "'; while [ ! -e " + tsgen::DriverPath(m_release) +
                             " ]; do sleep 0.05; done; echo 'COMMIT;') | /usr/bin/sqlite3 " + tsgen::DriverPath(dbPath) +
                             " >/dev/null 2>&1";
    m_bStarted = tsgen::StartUnixShell(line);
  }
  ~WriterLock() { Release(); }
  // Waits until the tool holds the lock.
  bool Held(DWORD timeoutMs = 30000) const {
    for (DWORD start = GetTickCount(); GetTickCount() - start < timeoutMs; Sleep(10))
      if (m_bStarted && tstest::FileExists(m_locked)) return true;
    return false;
  }
  void Release() {
    if (m_bStarted && !m_bReleased) tstest::WriteTextFile(m_release, "1");
    m_bReleased = true;
  }

 private:
  std::string m_locked, m_release;
  bool m_bStarted = false, m_bReleased = false;
};

std::string DayPath(const std::string& root, int y, int m, int d) { return AdvDayFilePath(root, MakeTime(y, m, d), 2); }

bool StoreEmpty() {
  CsLock lock(g_mtxResultStore);
  return g_AdvResultStore.Chunks().empty();
}

class AdvLongSearchTest : public AdvWindowTest {
 protected:
  void PressSearch() {
    SendMessageA(m_pDlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
    ASSERT_TRUE(m_pDlg->SearchActive());
  }
};

TEST_F(AdvLongSearchTest, AnyPeriodAllocatesLittleOnTheWorkerAndStopsAtOnce) {
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  // The pickers have no range: from 1753 to 9999, about three million days without files.
  SetPeriod(MakeTime(1753, 1, 1), MakeTime(9999, 12, 31, 23, 59, 59));
  tstest::AllocationCeiling ceiling(4 << 20);
  PressSearch();
  m_pDlg->OnStopSearch();
  ASSERT_TRUE(WaitFor([&] { return !m_pDlg->SearchActive(); }, 30000));
  EXPECT_EQ(0, ceiling.Refused());
  EXPECT_LT(ceiling.Largest(), 64u * 1024) << "allocated per day of the period";
  EXPECT_EQ(0, ItemCount());
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
}

TEST_F(AdvLongSearchTest, AllocationsFailingOnTheWorkerEndTheSearchNotTheProcess) {
  std::string err;
  ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, 1), MakeTime(2024, 5, 1), {{1, 9, 0, 0, 0, 0, "START"}}, &err))
      << err;
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59));
  {
    // The query text of sixteen registers is longer than this.
    tstest::AllocationCeiling ceiling(1024);
    PressSearch();
    ASSERT_TRUE(WaitFor([&] { return !m_pDlg->SearchActive(); }, 30000));
    EXPECT_GT(ceiling.Refused(), 0);
  }
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
  // The next search works.
  SearchAndWait();
  EXPECT_EQ(1, ItemCount());
}

// Three days with a line each; the second day's file is held by a writer.
class AdvLockedDayTest : public AdvWindowTest {
 protected:
  void SetUp() override {
    AdvWindowTest::SetUp();
    std::string err;
    for (int d = 1; d <= 3; ++d)
      ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 6, d), MakeTime(2024, 6, d),
                                    {{1, 9, 0, 0, 0, 0, "DAY " + std::to_string(d)}}, &err))
          << err;
    m_pLock.reset(new WriterLock(DayPath(m_dir, 2024, 6, 2), m_dir));
    ASSERT_TRUE(m_pLock->Held());
  }
  void TearDown() override {
    m_pLock.reset();
    // Whatever was left running ends once the lock is gone.
    EXPECT_TRUE(tstest::PumpUntil([] { return AdvSearchJob::Alive() == 0; }, 120000));
    AdvWindowTest::TearDown();
  }
  // Starts the search of the three days and waits until the first day's line is in.
  void SearchIntoTheLock() {
    CreateWindowFor(m_hQuick);
    CheckAllPos();
    SetPeriod(MakeTime(2024, 6, 1), MakeTime(2024, 6, 3, 23, 59, 59));
    SendMessageA(m_pDlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
    ASSERT_TRUE(WaitFor([&] { return m_pDlg->TotalRows() >= 1; }, 30000));
    // The third day waits behind the second.
    EXPECT_EQ(1, m_pDlg->TotalRows());
    EXPECT_TRUE(m_pDlg->SearchActive());
  }
  std::unique_ptr<WriterLock> m_pLock;
};

TEST_F(AdvLockedDayTest, DestroyingTheWindowIsBoundedAndTheWorkerLeftBehindTouchesNothingOfIt) {
  tstest::FreedMemoryWatch watch(sizeof(CAdvSearchDlg));
  SearchIntoTheLock();
  ASSERT_EQ(1, watch.Allocated());
  const DWORD start = GetTickCount();
  delete m_pDlg;
  m_pDlg = nullptr;
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_TRUE(StoreEmpty());
  // The worker ends after the writer: it neither touches the window nor fills the store.
  m_pLock->Release();
  ASSERT_TRUE(WaitFor([] { return AdvSearchJob::Alive() == 0; }, 120000));
  EXPECT_FALSE(watch.Touched());
  EXPECT_TRUE(StoreEmpty());
}

TEST_F(AdvLockedDayTest, StopLeavesTheWindowServingAndTheSearchEndsOnceTheWriterIsDone) {
  SearchIntoTheLock();
  Click(IDC_AS_STOP);
  // The window goes on serving while the worker waits for the driver.
  const DWORD start = GetTickCount();
  Click(IDC_AS_RESULT_TAB);
  Click(IDC_AS_CONDITION_TAB);
  EXPECT_LT(GetTickCount() - start, 1000u);
  m_pLock->Release();
  ASSERT_TRUE(WaitFor([&] { return !m_pDlg->SearchActive(); }, 120000));
  EXPECT_EQ(1, ItemCount());
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
  EXPECT_FALSE(m_pDlg->IsItemEnabled(IDC_AS_STOP));
}

// The host's close of the real quick search window during an advanced search behind the lock.
class QuickLockedCloseTest : public hosttest::HostTest {};

TEST_F(QuickLockedCloseTest, HostCloseDuringAnAdvancedSearchBehindAWritersLockReturnsWithinTwoSeconds) {
  std::string err;
  for (int d = 1; d <= 2; ++d)
    ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 6, d), MakeTime(2024, 6, d), {{1, 9, 0, 0, 0, 0, "DAY"}}, &err))
        << err;
  g_strDBRoot = m_dir;
  g_wDBMode = 2;
  WriterLock lock(DayPath(m_dir, 2024, 6, 2), m_dir);
  ASSERT_TRUE(lock.Held());
  SetAdvSearchPanelFactory(&CreateAdvSearchDlg);
  tstest::FreedMemoryWatch watch(sizeof(CAdvSearchDlg));
  ASSERT_EQ(0, Go(hosttest::Request(0, 0), SF_MODELESS | SF_EXPANDED, m_host));
  ASSERT_TRUE(g_pSearchDlg && g_pSearchDlg->AdvSearchPanel());
  HWND adv = g_pSearchDlg->AdvSearchPanel()->Hwnd();
  CAdvSearchDlg* dlg = static_cast<CAdvSearchDlg*>(ui::Window::FromHandle(adv));
  ASSERT_TRUE(dlg);
  dlg->PosCombo().SetCheck(-1, true);
  SYSTEMTIME a = MakeTime(2024, 6, 1), b = MakeTime(2024, 6, 2, 23, 59, 59);
  for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
    SendMessageA(GetDlgItem(adv, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&a));
  for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
    SendMessageA(GetDlgItem(adv, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&b));
  SendMessageA(adv, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
  tstest::PumpUntil([&] { return dlg->TotalRows() >= 1; });
  ASSERT_EQ(1, dlg->TotalRows());
  ASSERT_TRUE(dlg->SearchActive());
  // Exit hides both windows; the search goes on behind the lock.
  SendMessageA(adv, WM_COMMAND, MAKEWPARAM(IDC_AS_EXIT, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindowVisible(adv));
  EXPECT_TRUE(dlg->SearchActive());
  const DWORD start = GetTickCount();
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  EXPECT_LT(GetTickCount() - start, 2000u);
  EXPECT_EQ(nullptr, g_pSearchDlg);
  lock.Release();
  EXPECT_TRUE(tstest::PumpUntil([] { return AdvSearchJob::Alive() == 0; }, 120000));
  EXPECT_FALSE(watch.Touched());
  EXPECT_TRUE(StoreEmpty());
  SetAdvSearchPanelFactory(nullptr);
}

}  // namespace
