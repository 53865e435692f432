// The exported host interface driven the way the recorder host drives it.
#include "tests/host/HostFixture.h"

#include "host/OverlappedDlg.h"
#include "res/resource.h"
#include "quicksearch/Tillscope_Dlg.h"
#include "core/TimeOps.h"
#include "store/DayDbList.h"
#include "tests/video_file/RecordingFixture.h"
#include "tools/gen/Generator.h"

using hosttest::HostTest;
using hosttest::Request;

namespace {

// Checks the handle itself as well, so a value left over from a destroyed window counts as no
// window.
bool WindowExists() { return g_hSearchWnd && IsWindow(g_hSearchWnd); }

// SetTimer without a window chooses the id itself, so it is kept here for CancelModal to stop the
// timer.
UINT_PTR g_modalTimer;
// Stops the timer first, so it fires once only. The cancel command is posted and not sent, so the
// dialog ends after this callback has returned to the modal loop.
void CALLBACK CancelModal(HWND, UINT, UINT_PTR, DWORD) {
  KillTimer(nullptr, g_modalTimer);
  if (g_hSearchWnd) PostMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
}

}  // namespace

// The query answers 0 for no window, 1 for a hidden one and 3 for a visible one.
TEST_F(HostTest, QueryReportsMissingHiddenAndVisibleWindow) {
  EXPECT_EQ(0, SearchDlg_ForceGoEx(Request(0, 0), SF_QUERY, m_host));
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  ASSERT_TRUE(WindowExists());
  EXPECT_EQ(3, SearchDlg_ForceGoEx(Request(0, 0), SF_QUERY, m_host));
  ShowWindow(g_hSearchWnd, SW_HIDE);
  EXPECT_EQ(1, SearchDlg_ForceGoEx(Request(0, 0), SF_QUERY, m_host));
  // A query changes nothing, not even the stored host.
  EXPECT_EQ(1, SearchDlg_ForceGoEx(Request(0, 0), SF_QUERY, nullptr));
  EXPECT_EQ(m_host, g_hHostWnd);
}

// Without an open flag and without a window the request returns 1 and creates nothing. With a
// window it returns 0 and reuses that window, even when hidden.
TEST_F(HostTest, FlagsZeroPositionsAnExistingWindowOnly) {
  EXPECT_EQ(1, Go(Request(0, 0), 0, m_host));
  EXPECT_FALSE(WindowExists());
  EXPECT_EQ(nullptr, g_pSearchDlg);

  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  HWND first = g_hSearchWnd;
  ShowWindow(first, SW_HIDE);
  ForceGoRequest r = Request(0, 1);
  EXPECT_EQ(0, Go(r, 0, m_host));
  EXPECT_EQ(first, g_hSearchWnd);
  EXPECT_TRUE(IsWindowVisible(first));  // shown again by the request
  EXPECT_EQ(1, g_ForceGoRequest.Cam);
}

// The search window is not owned by the recorder's window directly but by a small host dialog,
// placed at -500, -500 where the operator does not see it.
TEST_F(HostTest, OpeningModelessCreatesTheHostDialogOffScreen) {
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS | SF_EXPANDED, m_host));
  ASSERT_NE(nullptr, g_pOverlappedDlg);
  ASSERT_TRUE(IsWindow(g_pOverlappedDlg->m_hWnd));
  RECT rc;
  GetWindowRect(g_pOverlappedDlg->m_hWnd, &rc);
  EXPECT_EQ(-500, rc.left);
  EXPECT_EQ(-500, rc.top);
  // GetParent returns null for a top-level window without the popup style, even if it has an
  // owner. In that case the owner is read directly.
  EXPECT_EQ(g_pOverlappedDlg->m_hWnd, GetParent(g_hSearchWnd) ? GetParent(g_hSearchWnd) : GetWindow(g_hSearchWnd, GW_OWNER));
  EXPECT_TRUE(g_pSearchDlg->Modeless());
  EXPECT_TRUE(g_pSearchDlg->Expanded());
  EXPECT_EQ(SF_MODELESS | SF_EXPANDED, g_wForceGoFlags);
  // A second open request while the window exists opens nothing new.
  EXPECT_EQ(0, SearchDlg_ModelessEx(m_host, nullptr, SF_MODELESS));
}

// The host is part of the window's identity: a different one destroys the window and its object,
// and the open flag of the same request decides whether a new one is created.
TEST_F(HostTest, HostChangeReplacesTheWindowAndNullHostDoesNot) {
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  HWND first = g_hSearchWnd;
  Tillscope_Dlg* firstObject = g_pSearchDlg;

  EXPECT_EQ(0, Go(Request(0, 0), 0, nullptr));
  EXPECT_EQ(first, g_hSearchWnd);
  EXPECT_EQ(firstObject, g_pSearchDlg);
  EXPECT_EQ(nullptr, g_hHostWnd);  // stored even when null

  m_host2 = hosttest::MakeHostWindow();
  // The stored host is null at this point because of the request before, and the change to m_host2
  // still replaces the window.
  EXPECT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host2));
  EXPECT_FALSE(IsWindow(first));
  ASSERT_TRUE(WindowExists());
  EXPECT_NE(first, g_hSearchWnd);
  EXPECT_EQ(m_host2, g_hHostWnd);

  // A host change without an open bit destroys and opens nothing.
  EXPECT_EQ(1, Go(Request(0, 0), 0, m_host));
  EXPECT_FALSE(WindowExists());
  EXPECT_EQ(nullptr, g_pSearchDlg);
  EXPECT_EQ(nullptr, g_pOverlappedDlg);
}

TEST_F(HostTest, TimelineComesFromTheHighByteOfDayOfWeek) {
  struct Case { WORD wDayOfWeek; int timeline; } cases[] = {{0x0305, 3}, {0x6400, 0}, {0x6301, 99}, {0x0006, 0}};
  ASSERT_EQ(0, Go(Request(0, 0, 0x0200), SF_MODELESS, m_host));
  EXPECT_EQ(2, g_pSearchDlg->RequestTimeline());  // the opening request, from m_Request
  EXPECT_EQ(0, g_pSearchDlg->Request().Time.wDayOfWeek & 0xFF00);
  // One window serves the four cases, so a time line of 0 also shows that the value of the request
  // before does not linger.
  for (const Case& c : cases) {
    EXPECT_EQ(0, Go(Request(0, 0, c.wDayOfWeek), 0, m_host));
    EXPECT_EQ(c.timeline, g_pSearchDlg->RequestTimeline()) << std::hex << c.wDayOfWeek;
    EXPECT_EQ(c.wDayOfWeek & 0x00FF, g_ForceGoRequest.Time.wDayOfWeek);
  }
}

// Closing also clears the stored host, so the next open starts afresh. The window, its object and
// the host dialog go together.
TEST_F(HostTest, CloseDestroysWindowAndHostDialog) {
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  HWND overlapped = g_pOverlappedDlg->m_hWnd;
  EXPECT_EQ(0, SearchDlg_ForceGoEx(Request(0, 0), SF_CLOSE, m_host));
  EXPECT_EQ(nullptr, g_pSearchDlg);
  EXPECT_EQ(nullptr, g_pOverlappedDlg);
  EXPECT_EQ(nullptr, g_hHostWnd);
  EXPECT_FALSE(IsWindow(overlapped));
  EXPECT_EQ(0, SearchDlg_ForceGoEx(Request(0, 0), SF_QUERY, m_host));
  EXPECT_EQ(0, SearchDlg_ForceGoEx(Request(0, 0), SF_CLOSE, m_host));  // nothing left to close
}

// Reshow needs no open flag of its own: the first call creates the window modeless, and the second
// finds it and leaves it visible.
TEST_F(HostTest, ReshowOpensAMissingWindowModeless) {
  EXPECT_EQ(0, Go(Request(0, 0), SF_RESHOW, m_host));
  ASSERT_TRUE(WindowExists());
  EXPECT_TRUE(g_pSearchDlg->Modeless());
  EXPECT_EQ(0, Go(Request(0, 0), SF_RESHOW, m_host));
  EXPECT_TRUE(IsWindowVisible(g_hSearchWnd));
}

// Stepping back needs 0x8000 and 0x0010 together; the extra bit in 0x8012 does not disturb it. The
// false cases follow the true ones on the same window, so they also show that the mark is cleared
// by a later request.
TEST_F(HostTest, BackOneFrameNeedsBothBits) {
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  struct Case { WORD flags; bool back; } cases[] = {{0x8010, true}, {0x8012, true}, {0x0010, false}, {0x8000, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(0, Go(Request(0, 0), c.flags, m_host));
    EXPECT_EQ(c.back, g_pSearchDlg->StepBackAfterRequest()) << std::hex << c.flags;
  }
}

TEST_F(HostTest, ModalOpenReturnsWhenTheDialogEnds) {
  // Ends the modal loop from inside it, as an operator closing the window would.
  g_modalTimer = SetTimer(nullptr, 0, 200, &CancelModal);
  // Blocks until the dialog ends. The timer set above fires inside the dialog's own message loop,
  // which dispatches its callback.
  EXPECT_EQ(0, Go(Request(0, 0), SF_MODAL, m_host));  // dialog result non-zero
  EXPECT_FALSE(WindowExists());
  // The object of an ended modal dialog stays for the next modal open.
  EXPECT_NE(nullptr, g_pSearchDlg);
  EXPECT_FALSE(g_pSearchDlg->Modeless());
}

// The pointers are made up and only compared, never used. Four pairs are stored, then two: entries
// 0 and 1 are replaced, and 2 and 3 keep the first values.
TEST_F(HostTest, SetMdbPosGrowsButNeverShrinks) {
  CTalDB* dbs[4] = {reinterpret_cast<CTalDB*>(0x10), reinterpret_cast<CTalDB*>(0x20),
                    reinterpret_cast<CTalDB*>(0x30), reinterpret_cast<CTalDB*>(0x40)};
  HANDLE mutexes[4] = {reinterpret_cast<HANDLE>(1), reinterpret_cast<HANDLE>(2), reinterpret_cast<HANDLE>(3),
                       reinterpret_cast<HANDLE>(4)};
  EXPECT_EQ(0, SearchDlg_SetMDB_POS(dbs, 0, mutexes, 4));
  CTalDB* later[2] = {reinterpret_cast<CTalDB*>(0x50), reinterpret_cast<CTalDB*>(0x60)};
  // Passing mutexes + 2 makes entry 1 hold mutexes[3], which tells the new pair from the old
  // mutexes[1].
  EXPECT_EQ(0, SearchDlg_SetMDB_POS(later, 0, mutexes + 2, 2));
  ASSERT_GE(g_PosDBArray.size(), 4u);
  EXPECT_EQ(later[0], g_PosDBArray[0]->pDb);
  EXPECT_EQ(mutexes[3], g_PosDBArray[1]->hMutex);
  EXPECT_EQ(dbs[2], g_PosDBArray[2]->pDb);
  EXPECT_EQ(dbs[3], g_PosDBArray[3]->pDb);
  EXPECT_EQ(mutexes[3], g_PosDBArray[3]->hMutex);
  // Only the low 16 bits count, so 0x10001 is refused like mode 1. The check below shows that a
  // refused call leaves the array alone.
  for (DWORD mode : {1u, 3u, 0x10000u + 1}) EXPECT_EQ(1, SearchDlg_SetMDB_POS(dbs, mode, mutexes, 4)) << mode;
  EXPECT_EQ(later[0], g_PosDBArray[0]->pDb);
  // Mode is a 16-bit value in a 32-bit slot.
  EXPECT_EQ(0, SearchDlg_SetMDB_POS(dbs, 0x10000u, mutexes, 1));
  EXPECT_EQ(dbs[0], g_PosDBArray[0]->pDb);
  // The pairs are freed here and the array emptied, so that no later test meets the made-up
  // pointers.
  for (HostDBPair* p : g_PosDBArray) delete p;
  g_PosDBArray.clear();
}

// Even a call with no pairs marks the devices as changed. The window does not act on it at once
// but at its next positioning request.
TEST_F(HostTest, SetMdbPosMarksTheWindowsDevicesChanged) {
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  EXPECT_FALSE(g_pSearchDlg->DevicesChanged());
  EXPECT_EQ(0, SearchDlg_SetMDB_POS(nullptr, 0, nullptr, 0));
  EXPECT_TRUE(g_pSearchDlg->DevicesChanged());
  // The next positioning request takes the change and clears the mark.
  EXPECT_EQ(0, Go(Request(0, 0), 0, m_host));
  EXPECT_FALSE(g_pSearchDlg->DevicesChanged());
}

TEST_F(HostTest, SetMdbStoresTheMonitorPairExceptInModeOne) {
  const HostDBPair before = g_MonitorDB;
  auto* db = reinterpret_cast<CTalDB*>(0x1234);
  HANDLE m = reinterpret_cast<HANDLE>(0x99);
  EXPECT_EQ(1, SearchDlg_SetMDB(db, 1, m));
  EXPECT_EQ(before.pDb, g_MonitorDB.pDb);
  EXPECT_EQ(0, SearchDlg_SetMDB(db, 2, m));
  EXPECT_EQ(db, g_MonitorDB.pDb);
  EXPECT_EQ(m, g_MonitorDB.hMutex);
}

TEST_F(HostTest, LimitIsCopiedIntoTheWindowOnTheNextRequest) {
  // SYSTEMTIME lists year, month, day of week, day: the period runs from 1 March 2024 08:00 to 5
  // March 18:30.
  SYSTEMTIME a{2024, 3, 0, 1, 8, 0, 0, 0}, b{2024, 3, 0, 5, 18, 30, 0, 0};
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  EXPECT_EQ(0, SearchDlg_SetMDBLimit(a, b, 0x10004));
  // Only the low word of 0x10004 is kept as the mode.
  EXPECT_EQ(DBMODE_LOCAL, g_wDBMode);
  EXPECT_EQ(5, g_LimitEnd.wDay);
  // Clears the marks that are already set, so the ones found below can only come from the request
  // that follows.
  for (DayDbList* p : g_RegisterDayLists) p->bChanged = false;
  g_MonitorDayList.bChanged = false;
  EXPECT_EQ(0, Go(Request(0, 0), 0, m_host));
  EXPECT_EQ(1, g_pSearchDlg->PeriodBegin().wDay);
  EXPECT_EQ(5, g_pSearchDlg->PeriodEnd().wDay);
  EXPECT_EQ(5, g_pSearchDlg->Today().wDay);  // not live mode: today follows the limit
  // Every list is marked; the load of the requested register (camera 0) then brings
  // that one up to date.
  EXPECT_TRUE(g_MonitorDayList.bChanged);
  for (size_t c = 1; c < g_RegisterDayLists.size(); ++c) EXPECT_TRUE(g_RegisterDayLists[c]->bChanged) << c;
  EXPECT_FALSE(g_RegisterDayLists[0]->bChanged);
}

TEST_F(HostTest, SetInfoRegistersOnlyKindZero) {
  EXPECT_EQ(5u, SearchDlg_SetInfo(5, 0x1234, 7));
  EXPECT_EQ(nullptr, g_pfnJumpNotify);
  EXPECT_EQ(0x1234u, SearchDlg_SetInfo(0, 0x1234, 7));
  EXPECT_EQ(reinterpret_cast<JumpNotifyProc>(0x1234), g_pfnJumpNotify);
}

TEST_F(HostTest, UpdateDbPostsOnlyToAnExistingWindow) {
  MSG msg;
  EXPECT_EQ(0, SearchDlg_UpdateDB(2, 7));
  // A null window covers the messages of the whole thread, so an update sent to no window in
  // particular would be found too.
  EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_SD_UPDATEDB, WM_SD_UPDATEDB, PM_NOREMOVE));

  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  EXPECT_EQ(0, SearchDlg_UpdateDB(2, 7));
  // Looks without removing, so the message is still there for the window when the queue is pumped
  // below.
  ASSERT_TRUE(PeekMessageA(&msg, g_hSearchWnd, WM_SD_UPDATEDB, WM_SD_UPDATEDB, PM_NOREMOVE));
  EXPECT_EQ(2u, msg.wParam);
  EXPECT_EQ(7, msg.lParam);
  tstest::PumpMessages(50);
}

TEST_F(HostTest, OpenFailsWhenTheIndexLoaderIsMissing) {
  hosttest::ForgetAuxLibraries();
  g_wDBMode = DBMODE_LOCAL;  // no rights library needed
  // Set up before the request, because the message box blocks this thread until something else
  // answers it.
  tstest::BoxWatchdog box("Search Dialog");
  EXPECT_EQ(1, Go(Request(0, 0), SF_MODELESS, m_host));
  ASSERT_TRUE(box.Wait());
  // The message has to end with the full path of the library, so the operator can see which file
  // is missing and where it was looked for.
  const std::string tail = m_dir + "Indexel.dll";
  EXPECT_GE(box.Text().size(), tail.size());
  EXPECT_EQ(tail, box.Text().substr(box.Text().size() - tail.size()));
  EXPECT_FALSE(WindowExists());
}

TEST_F(HostTest, OpeningLoadsTheDayListOfTheRequestedRegister) {
  // A week of generated day files beside the host program (local mode, no rights
  // library); the period asks for five days of it.
  tsgen::GenOptions opt;
  opt.root = m_dir;
  opt.from = ts::MakeTime(2024, 5, 1);
  opt.to = ts::MakeTime(2024, 5, 7);
  opt.nCameras = 3;
  opt.nLinesPerDay = 20;
  opt.wDBMode = DBMODE_LOCAL;
  std::string err;
  ASSERT_TRUE(tsgen::GenPosData(opt, &err)) << err;
  g_wDBMode = DBMODE_LOCAL;
  g_strDBRoot.clear();
  SYSTEMTIME from = ts::MakeTime(2024, 5, 2), to = ts::MakeTime(2024, 5, 6, 23, 59, 59);
  SearchDlg_SetMDBLimit(from, to, DBMODE_LOCAL);
  ForceGoRequest r = Request(0, 2);
  r.Time = ts::MakeTime(2024, 5, 4, 12);
  ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
  ASSERT_GE(g_RegisterDayLists.size(), 3u);
  const DayDbList& list = *g_RegisterDayLists[2];
  EXPECT_FALSE(list.bChanged);
  std::vector<int> expected, listed;
  for (SYSTEMTIME d = from; ts::CompareDate(d, to) <= 0; ts::AddDays(d, 1))
    if (tstest::FileExists(tsgen::GenDayFilePath(opt, d, false))) expected.push_back(d.wDay);
  for (const DayDbEntry& e : list.Days) listed.push_back(e.Day.wDay);
  EXPECT_FALSE(expected.empty());
  EXPECT_EQ(expected, listed);
  EXPECT_EQ(g_RegisterDayLists[2], g_pSearchDlg->Records().CurrentDayList());
  // Another register was not loaded.
  EXPECT_TRUE(g_RegisterDayLists[1]->Days.empty());
}

namespace {
WORD g_viewMask;
int __cdecl RightsVersion(DWORD* a, DWORD* b) {
  *a = MAKELONG(20, 5);  // new enough to keep users apart
  *b = 0;
  return 1;
}
int __cdecl ViewingUser(int, int, UserRecord* u, int, int) {
  lstrcpynA(u->szName, "anna", sizeof(u->szName));
  u->wCameraMask = g_viewMask;
  return 1;
}
}  // namespace

TEST_F(HostTest, EachRequestUsesTheCamerasTheUserMayViewNow) {
  // File mode with a rights library: every request reads the user again, and the record
  // access of the window goes by the mask read then.
  g_wDBMode = 2;
  g_pfnGetTalPWVersion = &RightsVersion;
  g_pfnGetCurUser = &ViewingUser;
  SearchDlg_SetMDBLimit(ts::MakeTime(2024, 5, 1), ts::MakeTime(2024, 5, 7, 23, 59, 59), 2);
  const struct {
    WORD mask;
    int camera;
    bool viewable;
  } cases[] = {
      {0x0001, 1, false},
      {0x0001, 0, true},
      {0x0003, 1, true},   // the user may view it now
      {0x0001, 1, false},  // and no longer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mask) + " camera " + std::to_string(c.camera));
    g_viewMask = c.mask;
    ForceGoRequest r = Request(0, c.camera);
    r.Time = ts::MakeTime(2024, 5, 4, 12);
    Go(r, SF_MODELESS, m_host);
    ASSERT_TRUE(g_pSearchDlg && WindowExists());
    const RecordAccess& records = g_pSearchDlg->Records();
    EXPECT_EQ(c.viewable, records.CurrentRecordingIndex() != &g_EmptyRecordingIndex);
    EXPECT_EQ(c.viewable, !records.OnEmptyDayList());
  }
}

// The list holds the main time line plus one entry per extra file, so camera index 1 has 3 entries
// and index 0 has 1. A requested time line that is not in the list falls back to entry 0, as 5
// does here.
TEST_F(HostTest, TimelineComboListsTheCamerasTimeLineFiles) {
  // Camera 2 (index 1) has two extra time lines; camera 1 none. Local mode (the
  // fixture's) names them after the backup.
  ASSERT_TRUE(tstest::WriteTextFile(m_dir + "Backup2.dst01", "x"));
  ASSERT_TRUE(tstest::WriteTextFile(m_dir + "Backup2.dst02", "x"));
  ASSERT_TRUE(tstest::WriteTextFile(m_dir + "Cam1.dst01", "x"));  // not this mode's name
  struct Case { int cam; WORD dayOfWeek; int count; int selected; } cases[] = {
      {1, 0x0200, 3, 2}, {0, 0x0200, 1, 0}, {1, 0x0500, 3, 0}};
  // Opens on index 3, which none of the cases uses, so the first case is already a change of
  // camera.
  ASSERT_EQ(0, Go(Request(0, 3), SF_MODELESS, m_host));
  for (const Case& c : cases) {
    ASSERT_EQ(0, Go(Request(0, c.cam, c.dayOfWeek), 0, m_host));
    HWND combo = GetDlgItem(g_hSearchWnd, IDC_COMBO_TIMELINE);
    EXPECT_EQ(c.count, SendMessageA(combo, CB_GETCOUNT, 0, 0)) << c.cam;
    EXPECT_EQ(c.count, g_pSearchDlg->TimelineCount());
    EXPECT_EQ(c.selected, SendMessageA(combo, CB_GETCURSEL, 0, 0)) << c.cam;
    EXPECT_EQ(c.selected, g_pSearchDlg->Timeline());
  }
}

// A request just outside a recording still opens it: two seconds before its begin is near enough,
// ten seconds is not.
TEST_F(HostTest, RequestShowsTheRecordingWithinThreeSeconds) {
  tsgen::GenOptions opt;
  opt.root = m_dir;
  opt.from = opt.to = ts::MakeTime(2024, 5, 3);
  opt.nCameras = 1;
  opt.bSmall = true;
  std::vector<tsgen::GenRecording> recs;
  std::string err;
  ASSERT_TRUE(tsgen::GenRecordings(opt, &recs, &err)) << err;
  const tsgen::GenRecording* file = nullptr;
  for (const tsgen::GenRecording& r : recs)
    if (r.nCamera == 0 && r.nTimeline == 0 && r.bWritten && !r.bOpen && r.state == 1 && !file) file = &r;
  ASSERT_NE(nullptr, file);
  // Gives the fake the keys and path of the real generated file, so a search finds it and the
  // video can then be opened from disk.
  hosttest::g_fakeRecordings.push_back({"first", file->beginKey, file->endKey, file->path});
  SYSTEMTIME begin, end;
  ASSERT_TRUE(ts::ParseTimeKey(file->beginKey.c_str(), &begin));
  ASSERT_TRUE(ts::ParseTimeKey(file->endKey.c_str(), &end));

  // The failing case comes last, so it also shows that the video opened by the cases before is
  // closed and the play button disabled again.
  struct Case { long long offsetMs; bool video; } cases[] = {
      {2000, true},     // inside the file
      {-2000, true},    // before its begin, within 3 seconds
      {-10000, false},  // too far before
  };
  // The recordings' codec, installed in the system as the recorder does.
  ASSERT_TRUE(vfix::RegisterTalCodec(tstest::ExeDir(), "TALV"));
  // A recorder's own installation: recorded paths are used as they are.
  g_wDBMode = 2;
  // The period covers the whole day of the recording.
  SearchDlg_SetMDBLimit(opt.from, ts::MakeTime(2024, 5, 3, 23, 59, 59), 2);
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS, m_host));
  for (const Case& c : cases) {
    ForceGoRequest r = Request(0, 0);
    r.Time = begin;
    ts::AddMilliseconds(r.Time, c.offsetMs);
    ASSERT_EQ(0, Go(r, 0, m_host));
    EXPECT_EQ(c.video, g_pSearchDlg->VideoOpen()) << c.offsetMs;
    EXPECT_EQ(c.video, IsWindowEnabled(GetDlgItem(g_hSearchWnd, IDC_PLAY)) != FALSE) << c.offsetMs;
    if (!c.video) continue;
    EXPECT_EQ(file->path, g_pSearchDlg->VideoFile());
    // A time before the file moves to its begin.
    if (c.offsetMs < 0) EXPECT_EQ(0, ts::CompareToSecond(begin, g_pSearchDlg->CurTime())) << c.offsetMs;
    else EXPECT_EQ(0, ts::CompareToSecond(r.Time, g_pSearchDlg->CurTime())) << c.offsetMs;
  }
}

TEST_F(HostTest, NoControlCoversTheButtons) {
  // Expanded: the right-hand column lies beyond the shrunk width.
  ASSERT_EQ(0, Go(Request(0, 0), SF_MODELESS | SF_EXPANDED, m_host));
  // A control lying over a button paints over it: each button must be the topmost
  // child at its own centre.
  std::vector<int> ids;
  // Relies on the ids from IDC_PREV_FRAME to IDC_NEXT_DAY being consecutive and each having a
  // control. A gap would fail at the null check below.
  for (int id = IDC_PREV_FRAME; id <= IDC_NEXT_DAY; ++id) ids.push_back(id);
  for (int id : {IDC_PLAY, IDC_GO, IDC_REPLEX, IDC_EXIT}) ids.push_back(id);
  for (int id : ids) {
    HWND b = GetDlgItem(g_hSearchWnd, id);
    ASSERT_NE(nullptr, b) << id;
    RECT rc;
    GetWindowRect(b, &rc);
    POINT pt{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
    // GetWindowRect gives screen coordinates, while the lookup below needs those of the dialog's
    // client area.
    ScreenToClient(g_hSearchWnd, &pt);
    // Hidden controls are skipped because they paint nothing. Disabled ones still count, since
    // they are drawn and could cover a button.
    EXPECT_EQ(b, ChildWindowFromPointEx(g_hSearchWnd, pt, CWP_SKIPINVISIBLE)) << id;
  }
}

namespace {

// Opened without a request (or with camera -1) the window shows the current time and the
// records of today's file, as a request for now would.
TEST_F(HostTest, OpenedWithoutARequestShowsTheCurrentTime) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  today = ts::DateOf(today);
  tsgen::GenOptions opt;
  opt.root = m_dir;
  opt.from = opt.to = today;
  opt.nCameras = 1;
  opt.wDBMode = 2;
  opt.bSmall = true;
  while (!tsgen::GenDayHasData(opt, today)) ++opt.seed;  // a day the recorder was on
  std::string err;
  ASSERT_TRUE(tsgen::GenPosData(opt, &err)) << err;
  g_strDBRoot = m_dir;
  g_wDBMode = 2;
  SYSTEMTIME end = today;
  end.wHour = 23;
  end.wMinute = end.wSecond = 59;
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open == 0 ? "no request" : "camera -1");
    SYSTEMTIME yesterday = today;
    ts::AddDays(yesterday, -1);
    SearchDlg_SetMDBLimit(yesterday, end, 2);
    SYSTEMTIME before, after;
    GetLocalTime(&before);
    ForceGoRequest r = Request(0, -1);
    ASSERT_NE(0, SearchDlg_ModelessEx(m_host, open == 0 ? nullptr : &r, SF_MODELESS));
    WaitIdle();
    GetLocalTime(&after);
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
    const SYSTEMTIME& cur = g_pSearchDlg->CurTime();
    before.wDayOfWeek = after.wDayOfWeek = 0;
    before.wMilliseconds = 0;
    EXPECT_LE(ts::CompareToSecond(before, cur), 0) << ts::TimeKey(cur);
    EXPECT_GE(ts::CompareTime(after, cur), 0) << ts::TimeKey(cur);
    char year[8];
    snprintf(year, sizeof year, "%d", today.wYear);
    EXPECT_NE(std::string::npos, hosttest::TimePanelText(g_hSearchWnd, IDC_LABEL_DATE).find(year));
    const CPosRecordList& list = g_pSearchDlg->Lists().List(0);
    EXPECT_EQ(LIST_NORMAL, list.State()) << "today lies in the search period and has a file";
    EXPECT_EQ(0, g_pSearchDlg->Pos());
    EXPECT_EQ(0, g_pSearchDlg->Timeline());
    SearchDlg_ForceGoEx(Request(0, 0), SF_CLOSE, nullptr);
  }
  // A window without the placeholder gets the lists' default rectangle.
  const RECT rc = ListPlaceRect(m_host);
  EXPECT_EQ(100, rc.left);
  EXPECT_EQ(100, rc.top);
  EXPECT_EQ(200, rc.right);
  EXPECT_EQ(300, rc.bottom);
}

}  // namespace
