// The export commands through the real windows, with "Ask" = 0: the quick search window's
// selected line, a row of the advanced search's result, and the result as CSV.
#include "tests/host/HostFixture.h"

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchDlg.h"
#include "core/CsLock.h"
#include "res/advsearch_resource.h"
#include "core/Config.h"
#include "core/TimeOps.h"
#include "tests/export/ExportFixture.h"

namespace exptest {
namespace {

using ts::MakeTime;

// Gives each test a day table with two registers, one recording that covers the transaction, and
// an output folder of its own. The export settings are not written here: OpenAt adds them once the
// window is open.
class ExportWindowTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    hosttest::HostTest::SetUp();
    // Named after the running test, so tests do not find each other's exports. Names are appended
    // to it directly, so it has to end in a separator.
    m_out = tstest::FreshDir(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_out");

    std::string err;
    // A row is register, hour, minute, second, millisecond, event and text. Ids follow the order
    // of the rows: "Milk 1.20" gets 2 and the line of register 3 gets 4, which the tests rely on.
    ASSERT_TRUE(advtest::WriteDay(AdvDayFilePath(m_dir, kDay, 2), kDay,
                                  {{1, 10, 0, 10, 250, 0, "START"},
                                   {1, 10, 0, 11, 0, 3, "Milk 1.20"},
                                   {1, 10, 0, 16, 0, 1, "STOP"},
                                   {3, 11, 0, 0, 0, 3, "register three"}},
                                  &err))
        << err;
    CreateDirectoryA((m_dir + "Rec").c_str(), nullptr);
    const Rec rec{m_dir + "Rec\\a.avi", MakeTime(2024, 6, 2, 10, 0, 0), 100, 0};
    ASSERT_TRUE(WriteRec(rec));
    // The end is the time of the last frame, index frames - 1. At 5 frames a second, frame 99 lies
    // 19.8 s after the start, at 10:00:19.800.
    hosttest::g_fakeRecordings = {{"a.avi", ts::TimeKey(rec.begin), ts::TimeKey(FrameTimeOf(rec, rec.frames - 1)),
                                   rec.path}};
    g_strDBRoot = m_dir;
    g_wDBMode = 2;
    SearchDlg_SetMDBLimit(kDay, MakeTime(2024, 6, 2, 23, 59, 59), 2);
  }
  void TearDown() override {
    hosttest::HostTest::TearDown();
    // The paths are global, so they go back to their defaults; otherwise the next test would read
    // this one's settings.
    ts::SetConfigPaths(ts::ConfigPaths());
  }
  // "Tillscope.ini" with the export settings, in a Windows folder of the test's own.
  void UseExportSettings() {
    ts::ConfigPaths paths;
    paths.windowsDir = m_dir + "Windows\\";
    CreateDirectoryA(paths.windowsDir.c_str(), nullptr);
    ts::SetConfigPaths(paths);
    const std::string ini = paths.windowsDir + "Tillscope.ini";
    ts::WriteIniText(ini, "Export", "Folder", m_out);
    // With 0 an export starts from the command alone; a question would leave the tests waiting for
    // an answer.
    ts::WriteIniInt(ini, "Export", "Ask", 0);
  }
  // Opens the quick search window on camera 1 at the time.
  void OpenAt(const SYSTEMTIME& t) {
    ForceGoRequest r = hosttest::Request(0, 0);
    r.Time = t;
    // The ASSERTs here leave only this helper, so a caller has to check HasFatalFailure() before
    // it uses g_pSearchDlg.
    ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
    UseExportSettings();
  }
  // Opens the list's right-click menu; returns its items as "text" ("text (off)" when
  // grayed) and chooses the item with the id (0: none) with the keyboard.
  static std::vector<std::string> Menu(HWND hList, UINT pickId) {
    std::vector<std::string> items;
    // The watcher must exist before WM_CONTEXTMENU is sent, because that call does not return
    // while the menu is open. "#32768" is the window class of Windows menus.
    advtest::WhenShown menu(advtest::WindowOfClass("#32768"), [&](HWND h) {
      HMENU hMenu = reinterpret_cast<HMENU>(SendMessageA(h, MN_GETHMENU, 0, 0));
      // downs counts the items that can be chosen, and pickAt keeps the count reached at the
      // wanted one. For the fourth of four enabled items that means four Down keys and then
      // Return.
      int downs = 0, pickAt = 0;
      for (int i = 0; hMenu && i < GetMenuItemCount(hMenu); ++i) {
        char text[128] = {};
        MENUITEMINFOA mii{};
        mii.cbSize = sizeof mii;
        mii.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
        mii.dwTypeData = text;
        // GetMenuItemInfo overwrites cch with the length of the text, so the structure is set up
        // anew for each item.
        mii.cch = sizeof text;
        GetMenuItemInfoA(hMenu, i, TRUE, &mii);
        if (mii.fType & MFT_SEPARATOR) continue;
        const bool off = (mii.fState & MFS_GRAYED) != 0;
        items.push_back(std::string(text) + (off ? " (off)" : ""));
        if (!off) ++downs;
        if (mii.wID == pickId && !off) pickAt = downs;
      }
      // The keys are posted, not sent, so that the menu's own message loop picks them up in order.
      for (int i = 0; i < pickAt; ++i) PostMessageA(h, WM_KEYDOWN, VK_DOWN, 0);
      // If the id is 0, grayed or not found, Escape closes the menu. Without a closing key the
      // SendMessage below would never return.
      PostMessageA(h, WM_KEYDOWN, pickAt ? VK_RETURN : VK_ESCAPE, 0);
    });
    RECT rc;
    GetWindowRect(hList, &rc);
    // WM_CONTEXTMENU carries screen coordinates, hence the window rectangle. The point lies a
    // little below the top edge, to get past the column header.
    SendMessageA(hList, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hList), MAKELPARAM(rc.left + 10, rc.top + 30));
    tstest::PumpMessages(50);
    return items;
  }
  static bool WaitUntil(const std::function<bool()>& done) { return tstest::PumpUntil(done); }
  std::string m_out;
};

TEST_F(ExportWindowTest, TheQuickSearchWindowExportsItsSelectedLine) {
  OpenAt(MakeTime(2024, 6, 2, 10, 0, 11));
  if (HasFatalFailure()) return;
  const CPosRecordList& list = g_pSearchDlg->Lists().List(0);
  const PosListItem* item = list.ItemAt(list.FirstSelected());
  ASSERT_TRUE(item);
  EXPECT_EQ(2, item->nRecordId);
  // The key is year, month, day, hour, minute, second and three digits of milliseconds run
  // together.
  EXPECT_EQ("20240602100011000", ts::TimeKey(item->RecordTime));

  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(ID_EXPORT_EVIDENCE, 0), 0);
  // The command returns while the export is still running, so Last() may be read only after Busy()
  // has turned false.
  ASSERT_TRUE(WaitUntil([] { return !g_pSearchDlg->Exporter().Busy(); }));
  const ExportOutcome& o = g_pSearchDlg->Exporter().Last();
  ASSERT_TRUE(o.bOk) << o.strError;
  // The folder is named after the Start of the transaction at 10:00:10, not after the selected
  // line at 10:00:11.
  EXPECT_EQ(m_out + "20240602_100010_POS01_CAM01", o.strPath);
  EXPECT_EQ("Exported to " + o.strPath, g_pSearchDlg->StatusLabel().Text());
  EXPECT_EQ(std::vector<std::string>({"clip.avi", "manifest.json", "manifest.sha256", "receipt.txt", "still.png"}),
            FolderEntries(o.strPath));
  // 5.4 s at 5 fps is frame 27 and 19.8 s is frame 99; counting both ends gives 99 - 27 + 1 = 73.
  EXPECT_EQ(73, o.nFrames);  // 10:00:05.400 to the recording's end at 10:00:19.800, 5 fps
  const std::string receipt = ReadAll(o.strPath + "\\receipt.txt");
  EXPECT_NE(std::string::npos, receipt.find("2024-06-02 10:00:11.000\tMilk 1.20\r\n"));
  EXPECT_NE(std::string::npos, receipt.find("Register: "));

  // The list's menu starts the same export (a second folder, with a suffix).
  HWND hList = list.m_hWnd;
  EXPECT_EQ(std::vector<std::string>({"Columns...", "Display...", "Find Image", "Export evidence..."}),
            Menu(hList, ID_EXPORT_EVIDENCE));
  const std::string second = m_out + "20240602_100010_POS01_CAM01_2";
  // Busy() alone is not enough here: before the menu's command has been handled it is false too,
  // and Last() still holds the first export. The expected path proves that the second one has
  // finished.
  EXPECT_TRUE(WaitUntil([&] { return !g_pSearchDlg->Exporter().Busy() && g_pSearchDlg->Exporter().Last().strPath == second; }))
      << g_pSearchDlg->Exporter().Last().strPath;

  // A failure says why in the status label.
  ts::WriteIniText(ts::GetConfigPaths().windowsDir + "Tillscope.ini", "Export", "Folder", m_dir + "DataBase");
  // The changed folder takes effect without reopening the window, so the settings have to be read
  // anew for each export.
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(ID_EXPORT_EVIDENCE, 0), 0);
  ASSERT_TRUE(WaitUntil([] { return !g_pSearchDlg->Exporter().Busy(); }));
  EXPECT_NE(std::string::npos, g_pSearchDlg->StatusLabel().Text().find("lies in the recorder's folders"));
}

// Holds the export at its first step within the clip (the receipt and part of the clip are
// written) until it is cancelled.
HANDLE g_hReached = nullptr;
// Runs on the export's thread while the test waits for g_hReached. Below 10 percent it lets the
// export go on; from there it signals and blocks until Cancelled() is true. The limit of 60000
// rounds of at least 1 ms lets the thread go on if no cancel arrives.
void HoldUntilCancelled(IExportProgress* p, int nPercent) {
  if (nPercent < 10) return;
  SetEvent(g_hReached);
  for (int i = 0; i < 60000 && !p->Cancelled(); ++i) Sleep(1);
}

TEST_F(ExportWindowTest, ClosingTheWindowCancelsTheExportAndLeavesNothingBehind) {
  OpenAt(MakeTime(2024, 6, 2, 10, 0, 11));
  if (HasFatalFailure()) return;
  // Created before the gate is set, since the gate signals it. It is a manual-reset event, so it
  // stays signalled even if the gate is passed more than once.
  g_hReached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  CExportRunner::SetProgressGate(&HoldUntilCancelled);
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(ID_EXPORT_EVIDENCE, 0), 0);
  ASSERT_TRUE(g_pSearchDlg->Exporter().Busy());
  // No messages are pumped during this wait, so the export has to reach the gate without help from
  // the window's thread.
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(g_hReached, 60000));
  const std::vector<std::string> partial = FolderEntries(m_out);
  ASSERT_EQ(1u, partial.size());
  EXPECT_EQ('~', partial[0][0]);  // under a temporary name until complete
  // The still and the manifest files are missing at this point, which shows that the export was
  // caught halfway.
  EXPECT_EQ(std::vector<std::string>({"clip.avi", "receipt.txt"}), FolderEntries(m_out + partial[0]));
  // The list's menu offers to cancel while it runs.
  EXPECT_EQ(1, SendMessageA(g_hSearchWnd, WM_EXPORT_BUSY, 0, 0));
  // Id 0 closes the menu with Escape, so the export stays held and it is the closing window that
  // cancels it.
  EXPECT_EQ(std::vector<std::string>({"Columns...", "Display...", "Find Image", "Cancel export"}),
            Menu(g_pSearchDlg->Lists().List(0).m_hWnd, 0));
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  EXPECT_FALSE(g_hSearchWnd && IsWindow(g_hSearchWnd));
  // The gate is removed before its event is closed, so a later export cannot signal a closed
  // handle.
  CExportRunner::SetProgressGate(nullptr);
  CloseHandle(g_hReached);
  // Checked without waiting, so closing the window must have waited for the export to stop and
  // delete its temporary folder.
  EXPECT_TRUE(FolderEntries(m_out).empty());
}

TEST_F(ExportWindowTest, TheAdvancedSearchWindowExportsARowAndTheResultAsCsv) {
  // The quick search window has to be open first: it is the parent of the advanced one and runs
  // its evidence export.
  OpenAt(MakeTime(2024, 6, 2, 9, 0, 0));
  if (HasFatalFailure()) return;
  CAdvSearchDlg adv;
  ASSERT_TRUE(adv.CreateFor(g_hSearchWnd));
  adv.ShowFor(0);
  // With -1 checked the result covers registers 1 and 3 alike, which gives the 4 rows expected
  // below.
  adv.PosCombo().SetCheck(-1, true);
  SYSTEMTIME from = kDay, to = MakeTime(2024, 6, 2, 23, 59, 59);
  // Date and time are separate controls; both get the full SYSTEMTIME and show their part of it.
  for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
    SendMessageA(adv.Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&from));
  for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
    SendMessageA(adv.Item(id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&to));
  SendMessageA(adv.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
  ASSERT_TRUE(WaitUntil([&] { return !adv.SearchActive(); }));
  HWND list = adv.ResultList().m_hWnd;
  ASSERT_EQ(4, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
  std::string cell;
  // The row count is known before the cell texts are loaded, so wait until the last row is cached
  // before working with the list.
  ASSERT_TRUE(WaitUntil([&] { return adv.ResultList().CachedCell(3, 0, &cell); }));

  // Row 1 ("Milk") of register 1: the quick search window carries the export out.
  LVITEMA it{};
  it.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  it.state = LVIS_SELECTED | LVIS_FOCUSED;
  // The row index goes in wParam, while the item structure carries just the state and its mask.
  SendMessageA(list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&it));
  SendMessageA(adv.m_hWnd, WM_COMMAND, MAKEWPARAM(ID_EXPORT_EVIDENCE, 0), 0);
  ASSERT_TRUE(WaitUntil([] { return !g_pSearchDlg->Exporter().Busy(); }));
  ASSERT_TRUE(g_pSearchDlg->Exporter().Last().bOk) << g_pSearchDlg->Exporter().Last().strError;
  // The same name as from the quick search window, without a suffix because this test's folder was
  // empty.
  EXPECT_EQ(m_out + "20240602_100010_POS01_CAM01", g_pSearchDlg->Exporter().Last().strPath);

  // The whole result as CSV, chosen in the list's menu.
  EXPECT_EQ(std::vector<std::string>({"Export evidence...", "Export results as CSV..."}), Menu(list, ID_EXPORT_CSV));
  // The CSV is written by the advanced window's own exporter, so its Busy() is the one to wait
  // for.
  ASSERT_TRUE(WaitUntil([&] { return !adv.Exporter().Busy(); }));
  const ExportOutcome& o = adv.Exporter().Last();
  ASSERT_TRUE(o.bOk) << o.strError;
  // Counts the data rows; the header line is not included.
  EXPECT_EQ(4, o.nRows);
  EXPECT_EQ("Exported to " + o.strPath, adv.TitleLabel().Text());
  const std::string csv = ReadAll(o.strPath);
  // Position 0 proves that the byte order mark comes first and the header follows it directly. The
  // first row keeps its milliseconds, .250.
  EXPECT_EQ(0u, csv.find("\xEF\xBB\xBFID,Time,Content,Event,Device,Note,Register,Camera\r\n1,2024-06-02 10:00:10.250,START,"));
  // The last row comes from register 3, so the CSV holds the whole result and not just the
  // register of the selected row.
  EXPECT_NE(std::string::npos, csv.find("\r\n4,2024-06-02 11:00:00.000,register three,"));
}

}  // namespace
}  // namespace exptest
