// Transaction, void and text searches of the quick search window on small register days
// written for each test.
#include "tests/host/HostFixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "quicksearch/Tillscope_Dlg.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "store/DayDbList.h"
#include "tests/support/DayFile.h"
#include "tests/support/Gate.h"
#include "tests/support/WriterLock.h"
#include "taldb/TalDB.h"
#include "ui/Window.h"

namespace {

struct Line {
  int h, m, s, ms;
  int event;
  const char* content;
  int dst = 0;
  int camera = 1;  // -1: NULL
};

SYSTEMTIME Day(int d) { return ts::MakeTime(2024, 5, d); }
SYSTEMTIME At(int d, int h, int m, int s, int ms = 0) { return ts::MakeTime(2024, 5, d, h, m, s, ms); }

bool WriteDay(const std::string& root, int day, const std::vector<Line>& lines, std::string* err, int filler = 0) {
  tstest::DayFileContent c;
  c.bKeywordTable = true;
  c.tables.push_back({"DATA_REGISTER01", {}});
  std::vector<tstest::DayLine>& rows = c.tables[0].lines;
  // Filler lines (one a second from 08:00:00) make a long day for the stop tests.
  for (int i = 0; i < filler; ++i) {
    tstest::DayLine d;
    d.time = At(day, 8 + i / 3600, (i / 60) % 60, i % 60);
    d.content = "line " + std::to_string(i);
    rows.push_back(d);
  }
  for (const Line& l : lines) {
    tstest::DayLine d;
    d.time = At(day, l.h, l.m, l.s, l.ms < 0 ? 0 : l.ms);
    d.dst = l.dst;
    d.event = l.event;
    d.camera = l.camera;
    d.content = l.content;
    d.nulls = (l.ms < 0 ? tstest::kNullTimeMs : 0) | (l.camera < 0 ? tstest::kNullCamera : 0);  // ms -1: no TIME_MS
    rows.push_back(d);
  }
  return tstest::WriteDayFile(root + "DataBase\\" + FormatDayFileName(kPosFilePattern, Day(day)), c, err);
}

class FindTest : public hosttest::HostTest {
 protected:
  // A failed assertion here keeps the test body from running, so tests can use dlg without a null
  // check. The root is joined straight to "DataBase\\", so m_dir has to end with a separator.
  void SetUp() override {
    HostTest::SetUp();
    g_strDBRoot = m_dir;
    std::string err;
    // Day 1 and day 3 hold records; day 2 has no file.
    ASSERT_TRUE(WriteDay(m_dir, 1,
                         {{10, 0, 0, 100, 0, "START A1"},
                          {10, 0, 5, 0, 9, "item apple"},
                          {10, 0, 10, 0, 1, "STOP A1"},
                          {11, 0, 0, 0, 0, "START A2"},
                          {11, 0, 3, 250, 9, "xABCy"},
                          {11, 0, 5, 0, 2, "VOID A2"}},
                         &err, m_nFiller))
        << err;
    ASSERT_TRUE(WriteDay(m_dir, 3,
                         {{9, 0, 0, 0, 0, "START C1"},
                          {9, 0, 2, 0, 9, "50% off_item abc"},
                          {9, 0, 4, 0, 1, "STOP C1"},
                          {9, 30, 0, 0, 2, "VOID C1"},
                          {9, 40, 0, 0, 9, "late line"}},
                         &err))
        << err;
    g_wDBMode = 2;
    // The period covers all of day 1 to day 3, which lets searches cross the day without a file.
    SearchDlg_SetMDBLimit(Day(1), At(3, 23, 59, 59), 2);
    ForceGoRequest r = hosttest::Request(0, 0);
    r.Time = At(1, 9, 0, 0);
    ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
    ASSERT_TRUE(g_pSearchDlg && g_hSearchWnd);
    dlg = g_pSearchDlg;
  }

  // Text of the single listed record ("" when the list does not hold exactly one).
  std::string Listed() const {
    const CPosRecordList& list = dlg->Lists().List(0);
    if (list.RowCount() != 1 || !list.ItemAt(0)) return "";
    return list.ItemAt(0)->strText;
  }
  std::string Now() const { return ts::TimeKey(dlg->CurTime()); }
  std::string Key(const SYSTEMTIME& t) const { return ts::TimeKey(t); }
  void UseCondition(bool text, const char* what, bool event, int nEvent, bool allCameras = false) {
    SearchCondition c;
    c.bFindText = text;
    c.strText = what;
    c.bPosEvent = event;
    c.nEvent = nEvent;
    c.bAllCameras = allCameras;
    GetLocalTime(&c.stStart);
    dlg->SetFindCondition(c);
  }

  Tillscope_Dlg* dlg = nullptr;
  // Number of filler rows on day 1; read in SetUp, so a derived fixture has to set it in its
  // constructor.
  int m_nFiller = 0;
};

TEST_F(FindTest, TransactionAndVoidSearchesStepAcrossDaysAndEndWithAMessage) {
  struct Step {
    int button;
    const char* found;  // null: the "Can't Find" box with this name
    SYSTEMTIME at;
    const char* name;
  };
  // Each search starts from the record shown last: a transaction start shown is passed over.
  struct Case {
    SYSTEMTIME from;
    std::vector<Step> steps;
  } cases[] = {
      {At(1, 9, 0, 0),
       {{IDC_NEXT_TRAN, "START A1", At(1, 10, 0, 0, 100), nullptr},
        {IDC_NEXT_TRAN, "START A2", At(1, 11, 0, 0), nullptr},
        {IDC_NEXT_TRAN, "START C1", At(3, 9, 0, 0), nullptr},  // day 2 has no file
        {IDC_NEXT_TRAN, nullptr, {}, "Transaction Start"},
        {IDC_PREV_TRAN, "START A2", At(1, 11, 0, 0), nullptr}}},
      {At(3, 12, 0, 0),
       {{IDC_PREV_VOID, "VOID C1", At(3, 9, 30, 0), nullptr},
        {IDC_PREV_VOID, "VOID A2", At(1, 11, 0, 5), nullptr},
        {IDC_PREV_VOID, nullptr, {}, "Transaction Void"},
        {IDC_NEXT_VOID, "VOID C1", At(3, 9, 30, 0), nullptr}}},
      {At(1, 10, 30, 0), {{IDC_PREV_VOID, nullptr, {}, "Transaction Void"}}},
  };
  for (const Case& c : cases) {
    GoToAndWait(c.from);
    int n = 0;
    for (const Step& s : c.steps) {
      SCOPED_TRACE(Key(c.from) + " step " + std::to_string(n++));
      const std::string before = Now();
      const std::string listedBefore = Listed();
      tstest::BoxWatchdog box("Search Dialog", s.found ? 1500 : 10000);
      Search(s.button);
      if (s.found) {
        EXPECT_FALSE(box.Wait()) << box.Text();
        EXPECT_EQ(s.found, Listed());
        EXPECT_EQ(Key(s.at), Now());
      } else {
        ASSERT_TRUE(box.Wait());
        EXPECT_EQ(std::string("Can't Find ") + s.name + "!", box.Text());
        EXPECT_EQ(before, Now());
        EXPECT_EQ(listedBefore, Listed());
      }
      // Idle again: the search buttons back, the status label cleared by the timer.
      EXPECT_TRUE(Enabled(IDC_NEXT_TRAN));
      EXPECT_TRUE(Enabled(IDC_PREV_VOID));
      EXPECT_TRUE(Enabled(IDC_FIND_COND));
      EXPECT_FALSE(Enabled(IDC_FIND_NEXT));  // no condition yet
      EXPECT_TRUE(Enabled(IDC_COMBO_POS));
    }
  }
}

TEST_F(FindTest, FindNextAndPreviousMatchTextEventAndStartTime) {
  struct Case {
    const char* what;
    bool text, event;
    int nEvent;
    SYSTEMTIME from;
    int button;
    const char* found;  // null: "Not Found!"
  } cases[] = {
      {"abc", true, false, 0, At(1, 9, 0, 0), IDC_FIND_NEXT, "xABCy"},
      {"abc", true, false, 0, At(1, 11, 30, 0), IDC_FIND_NEXT, "50% off_item abc"},  // across days
      {"abc", true, false, 0, At(3, 12, 0, 0), IDC_FIND_PREV, "50% off_item abc"},
      {"50% off_", true, false, 0, At(1, 9, 0, 0), IDC_FIND_NEXT, "50% off_item abc"},
      {"0%_o", true, false, 0, At(1, 9, 0, 0), IDC_FIND_NEXT, nullptr},  // no wildcards
      {"STOP", true, true, 0, At(1, 9, 0, 0), IDC_FIND_NEXT, nullptr},   // text and event both
      {"C1", true, true, 2, At(1, 9, 0, 0), IDC_FIND_NEXT, "VOID C1"},
      {"", false, true, 1, At(3, 12, 0, 0), IDC_FIND_PREV, "STOP C1"},
      {"zzz", true, false, 0, At(1, 9, 0, 0), IDC_FIND_NEXT, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " from " + Key(c.from));
    UseCondition(c.text, c.what, c.event, c.nEvent);
    GoToAndWait(c.from);
    const std::string before = Now();
    tstest::BoxWatchdog box("Search Dialog", c.found ? 1500 : 10000);
    Search(c.button);
    EXPECT_TRUE(Enabled(IDC_FIND_NEXT));  // a condition is defined
    EXPECT_TRUE(Enabled(IDC_FIND_PREV));
    if (c.found) {
      EXPECT_FALSE(box.Wait()) << box.Text();
      EXPECT_EQ(c.found, Listed());
    } else {
      ASSERT_TRUE(box.Wait());
      EXPECT_EQ("Not Found!", box.Text());
      EXPECT_EQ(before, Now());
    }
  }
  // Find next again passes the record found last.
  UseCondition(true, "a", false, 0);
  GoToAndWait(At(1, 9, 0, 0));
  const char* expected[] = {"START A1", "item apple", "STOP A1", "START A2", "xABCy", "VOID A2", "START C1"};
  for (const char* e : expected) {
    Search(IDC_FIND_NEXT);
    EXPECT_EQ(e, Listed());
  }
  Search(IDC_FIND_PREV);
  EXPECT_EQ("VOID A2", Listed());
}

// Presses a button of the search condition dialog once it is shown.
class ConditionDialogDriver : public tstest::BoxWatchdog {
 public:
  explicit ConditionDialogDriver(int button) : tstest::BoxWatchdog("Search", 10000, button, false) {}
};

TEST_F(FindTest, FindConditionHandsTheConditionToTheDialogAndSearches) {
  ASSERT_FALSE(Enabled(IDC_FIND_NEXT));
  {
    ConditionDialogDriver cancel(IDCANCEL);
    Click(IDC_FIND_COND);
    ASSERT_TRUE(cancel.Wait());
  }
  WaitIdle();
  EXPECT_FALSE(dlg->HasFindCondition());
  EXPECT_FALSE(Enabled(IDC_FIND_NEXT));

  // A condition accepted before is offered again; OK searches with what the dialog hands back.
  struct Case {
    bool startTime;
    int direction;
    const char* found;
  } cases[] = {
      {false, 0, "xABCy"},             // first match of the period
      {false, 1, "50% off_item abc"},  // last match of the period
      {true, 0, "late line"},          // start time only: first record at or after it
      {true, 1, "STOP A1"},            // last at or before it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.startTime) + "/" + std::to_string(c.direction));
    SearchCondition offered;
    offered.bStartTime = c.startTime;
    offered.bFindText = !c.startTime;
    offered.strText = "abc";
    offered.nDirection = c.direction;
    offered.stStart = c.direction == 0 ? At(3, 9, 35, 0) : At(1, 10, 30, 0);
    dlg->SetFindCondition(offered);
    ConditionDialogDriver ok(IDOK);
    tstest::BoxWatchdog box("Search Dialog", 1500);
    Click(IDC_FIND_COND);
    ASSERT_TRUE(ok.Wait());
    WaitIdle();
    EXPECT_FALSE(box.Wait()) << box.Text();
    EXPECT_TRUE(dlg->HasFindCondition());
    EXPECT_EQ(c.startTime, dlg->FindCondition().bStartTime);
    EXPECT_EQ(c.direction, dlg->FindCondition().nDirection);
    EXPECT_EQ(c.found, Listed());
    EXPECT_TRUE(Enabled(IDC_FIND_NEXT));
    EXPECT_TRUE(Enabled(IDC_FIND_PREV));
  }
}

TEST_F(FindTest, FoundRecordSelectsItsTimeLine) {
  // A second time line for camera 1.
  ASSERT_TRUE(tstest::WriteTextFile(m_dir + "Cam1.dst01", "x"));
  std::string err;
  ASSERT_TRUE(WriteDay(m_dir, 3, {{9, 0, 0, 0, 0, "TL one", 1}, {9, 10, 0, 0, 0, "TL three", 3}}, &err)) << err;
  // Another camera and back so that the time lines are counted again.
  SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, 1, 0);
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_COMBO_POS, CBN_SELENDOK), reinterpret_cast<LPARAM>(Item(IDC_COMBO_POS)));
  WaitIdle();
  SendMessageA(Item(IDC_COMBO_POS), CB_SETCURSEL, 0, 0);
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_COMBO_POS, CBN_SELENDOK), reinterpret_cast<LPARAM>(Item(IDC_COMBO_POS)));
  WaitIdle();
  ASSERT_EQ(2, dlg->TimelineCount());
  ASSERT_EQ(0, dlg->Timeline());
  GoToAndWait(At(3, 8, 0, 0));
  Search(IDC_NEXT_TRAN);
  EXPECT_EQ("TL one", Listed());
  EXPECT_EQ(1, dlg->Timeline());
  EXPECT_EQ(1, SendMessageA(Item(IDC_COMBO_TIMELINE), CB_GETCURSEL, 0, 0));
  Search(IDC_NEXT_TRAN);
  EXPECT_EQ(0, dlg->Timeline());  // no time line 3: the first
}

TEST_F(FindTest, FindNextOfAllCamerasSwitchesToTheRecordsCamera) {
  std::string err;
  ASSERT_TRUE(WriteDay(m_dir, 3,
                       {{9, 0, 0, 0, 9, "own camera"},
                        {9, 3, 0, 0, 9, "camera unknown", 0, -1},
                        {9, 4, 0, 0, 9, "camera out of range", 0, 99},
                        {9, 5, 0, 0, 9, "seen by camera two", 0, 2}},
                       &err))
      << err;
  UseCondition(true, "camera", false, 0, true);
  struct Case {
    SYSTEMTIME from;
    const char* listed;  // null: nothing shown, the time stays
    int pos;
  } cases[] = {
      {At(3, 8, 0, 0), "own camera", 0},
      {At(3, 9, 2, 0), nullptr, 0},
      {At(3, 9, 3, 30), nullptr, 0},
      {At(3, 9, 4, 30), nullptr, 1},  // another camera: only the time is shown before its load
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Key(c.from));
    ASSERT_EQ(0, dlg->Pos());
    GoToAndWait(c.from);
    const std::string before = Now();
    tstest::BoxWatchdog box("Search Dialog", 1500);
    Search(IDC_FIND_NEXT);
    EXPECT_FALSE(box.Wait()) << box.Text();
    EXPECT_EQ(c.pos, dlg->Pos());
    if (c.listed) {
      EXPECT_EQ(c.listed, Listed());
    } else if (c.pos == 0) {
      EXPECT_EQ(before, Now());
    } else {
      EXPECT_EQ(1, SendMessageA(Item(IDC_COMBO_POS), CB_GETCURSEL, 0, 0));
      EXPECT_EQ(Key(At(3, 9, 5, 0)), Now());
    }
  }
}

TEST_F(FindTest, HitWithoutMillisecondsShowsNothing) {
  std::string err;
  ASSERT_TRUE(WriteDay(m_dir, 3, {{9, 0, 0, -1, 0, "START no ms"}, {9, 1, 0, 0, 9, "after"}}, &err)) << err;
  GoToAndWait(At(3, 8, 0, 0));
  const std::string before = Now();
  tstest::BoxWatchdog box("Search Dialog", 1500);
  Search(IDC_NEXT_TRAN);
  EXPECT_FALSE(box.Wait()) << box.Text();
  EXPECT_EQ(before, Now());
  EXPECT_NE("START no ms", Listed());
  EXPECT_TRUE(Enabled(IDC_NEXT_TRAN));
}

// A search or playback that passed a day without a file leaves the cursor on a later (or
// earlier) day's table; the day itself still shows "No Data".
TEST_F(FindTest, DayWithoutDatabaseShowsNoDataAfterASearchOrPlaybackPassedIt) {
  const CPosRecordList& list = dlg->Lists().List(0);
  for (int pass : {IDC_NEXT_TRAN, IDC_PREV_TRAN, 0}) {
    SCOPED_TRACE(pass);
    GoToAndWait(At(2, 10, 0, 0));
    ASSERT_EQ(LIST_NO_DATA, list.State());
    if (pass) {
      Search(pass);
      EXPECT_EQ(pass == IDC_NEXT_TRAN ? "START C1" : "START A2", Listed());
    } else {
      // A playback tick on the day: its records are looked for from the next day with a file.
      dlg->AppendPlaybackRecords(At(2, 10, 0, 1), At(2, 10, 0, 2));
      ASSERT_EQ(1, dlg->Records().Cursor().GetDayIndex()) << "the cursor is on day 3's table";
    }
    GoToAndWait(At(2, 10, 0, 0));
    EXPECT_EQ(LIST_NO_DATA, list.State());
    EXPECT_EQ(1, list.RowCount());
  }
}

// Day 1 long: a find through it is held after its first chunk (until the window's stop
// event) wherever a test must act while it runs.
class LongFindTest : public FindTest {
 protected:
  LongFindTest() { m_nFiller = 60000; }
  void SetUp() override {
    FindTest::SetUp();
    if (HasFatalFailure()) return;
    m_gate.Install();
  }
  void TearDown() override {
    m_gate.Open();
    ResetStoreHooks();
    GetQuickSearchHooks() = QuickSearchHooks{};
    ResetModuleHooks();
    FindTest::TearDown();
  }
  // Scans stop at the gate from now on; the window's stop event also lets them go.
  void HoldScans() {
    m_gate.AlsoOpenedBy(dlg->StopSearchEvent());
    GetStoreHooks().scanChunk = &tstest::Gate::HoldCurrent;
  }
  HANDLE DupThread(int kind) {
    HANDLE h = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), dlg->SearchThread(kind), GetCurrentProcess(), &h, SYNCHRONIZE, FALSE, 0))
      return nullptr;
    return h;
  }
  tstest::Gate m_gate;
};

TEST_F(LongFindTest, BusySearchIgnoresOtherButtonsAndClosingEndsIt) {
  UseCondition(true, "nowhere", false, 0);
  GoToAndWait(At(1, 7, 0, 0));
  const std::string before = Now();
  HoldScans();
  Click(IDC_FIND_NEXT);
  ASSERT_TRUE(dlg->IsBusy());
  HANDLE hThread = DupThread(Tillscope_Dlg::kFindNext);
  ASSERT_TRUE(hThread);
  ASSERT_TRUE(m_gate.WaitReached()) << "the search never got under way";
  // Searching: the position and search buttons are off, other buttons are ignored.
  for (int id : {IDC_NEXT_TRAN, IDC_PREV_VOID, IDC_FIND_COND, IDC_FIND_NEXT, IDC_NEXT_SEC, IDC_PLAY})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(IDC_EXIT));
  Click(IDC_NEXT_TRAN);
  Click(IDC_NEXT_SEC);
  EXPECT_EQ(nullptr, dlg->SearchThread(Tillscope_Dlg::kNextTran));
  EXPECT_EQ(before, Now());
  const std::string status = hosttest::TimePanelText(g_hSearchWnd, IDC_LABEL_STATUS);
  EXPECT_EQ(0, status.compare(0, 9, "Searching")) << status;
  EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(hThread, 0)) << "the search ended before the window closed";

  // Closing the window stops the search without a message, at most two seconds after.
  tstest::BoxWatchdog box("Search Dialog", 3000);
  const ULONGLONG t0 = GetTickCount64();
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  EXPECT_LT(GetTickCount64() - t0, 2000u) << "closing waited for the search";
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hThread, 30000));
  CloseHandle(hThread);
  EXPECT_FALSE(box.Wait()) << box.Text();
}

// A search cut off by hiding the window, then a load for new records while it is hidden:
// the next request gives every button back (the load must not save the all-off states).
TEST_F(LongFindTest, SearchCutOffByHidingTheWindowGivesTheButtonsBackOnTheNextRequest) {
  UseCondition(true, "nowhere", false, 0);
  GoToAndWait(At(1, 7, 0, 0));
  HoldScans();
  Click(IDC_FIND_NEXT);
  ASSERT_TRUE(dlg->IsBusy());
  ASSERT_TRUE(m_gate.WaitReached());
  ASSERT_FALSE(Enabled(IDC_NEXT_TRAN));
  tstest::BoxWatchdog box("Search Dialog", 3000);
  SendMessageA(g_hSearchWnd, WM_CLOSE, 0, 0);  // modeless: hides the window, stops the search
  WaitIdle();
  for (int k = 0; k < Tillscope_Dlg::kSearchKinds; ++k) {
    if (HANDLE h = dlg->SearchThread(k)) { EXPECT_TRUE(ui::WaitServingSent(h, 30000)); }
  }
  EXPECT_FALSE(box.Wait()) << box.Text();
  EXPECT_FALSE(Enabled(IDC_NEXT_TRAN));  // not restored while shutting the search down
  ResetStoreHooks();

  // New records for the camera while hidden: a load of its index.
  const int loads = hosttest::g_nLoadCalls;
  SearchDlg_UpdateDB(0, 0);
  const ULONGLONG t0 = GetTickCount64();
  while (hosttest::g_nLoadCalls == loads && GetTickCount64() - t0 < 30000) tstest::PumpMessages(10);
  ASSERT_GT(hosttest::g_nLoadCalls, loads) << "no load for the new records";
  WaitIdle();

  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = At(1, 9, 0, 0);
  Go(r, SF_MODELESS, m_host);
  for (int id : {IDC_NEXT_TRAN, IDC_PREV_VOID, IDC_FIND_COND, IDC_FIND_NEXT, IDC_FIND_PREV, IDC_COMBO_POS})
    EXPECT_TRUE(Enabled(id)) << id;
  for (int id = IDC_PREV_SEC; id <= IDC_NEXT_DAY; ++id) EXPECT_TRUE(Enabled(id)) << "time step " << id;
  Search(IDC_NEXT_TRAN);
  EXPECT_EQ("START A1", Listed());
}

namespace {

// Opens a gate once the window thread serves a message sent from another thread: it serves
// none while a handler of its own runs, unless that handler waits for a thread.
class OpenWhenServed {
 public:
  OpenWhenServed(tstest::Gate* pGate, HWND hWnd) : m_pGate(pGate), m_hWnd(hWnd) {
    m_hThread = CreateThread(nullptr, 0, &Run, this, 0, nullptr);
  }
  ~OpenWhenServed() {
    m_pGate->Open();  // a thread that waits in vain ends with the test
    if (m_hThread) {
      EXPECT_TRUE(ui::WaitServingSent(m_hThread, 30000));
      CloseHandle(m_hThread);
    }
  }

 private:
  static DWORD WINAPI Run(void* p) {
    auto* o = static_cast<OpenWhenServed*>(p);
    DWORD_PTR r = 0;
    SendMessageTimeoutA(o->m_hWnd, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &r);
    o->m_pGate->Open();
    return 0;
  }
  tstest::Gate* m_pGate;
  HWND m_hWnd;
  HANDLE m_hThread = nullptr;
};

}  // namespace

// Esc stops a search that is still ending when the host's next request comes: the request
// must not take the stop back (the search would run on and the request be lost as busy).
TEST_F(LongFindTest, RequestWhileAStoppedSearchEndsIsCarriedOutAndTheSearchStaysStopped) {
  UseCondition(true, "nowhere", false, 0);
  GoToAndWait(At(1, 7, 0, 0));
  // Held at its scan and not let go by the stop: the search is still ending at the request.
  GetStoreHooks().scanChunk = &tstest::Gate::HoldCurrent;
  Click(IDC_FIND_NEXT);
  ASSERT_TRUE(m_gate.WaitReached()) << "the search never got under way";
  tstest::BoxWatchdog box("Search Dialog", 3000);
  SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);  // Esc
  ASSERT_FALSE(IsWindowVisible(g_hSearchWnd));
  ASSERT_TRUE(dlg->IsBusy());
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = At(1, 9, 0, 0);
  {
    OpenWhenServed opener(&m_gate, g_hSearchWnd);
    Go(r, SF_MODELESS, m_host);
  }
  for (int k = 0; k < Tillscope_Dlg::kSearchKinds; ++k) {
    if (HANDLE h = dlg->SearchThread(k)) { EXPECT_TRUE(ui::WaitServingSent(h, 30000)); }
  }
  WaitIdle();
  EXPECT_FALSE(box.Wait()) << "the stopped search ran on: " << box.Text();
  EXPECT_TRUE(IsWindowVisible(g_hSearchWnd));
  EXPECT_EQ(0, ts::CompareToSecond(r.Time, dlg->CurTime())) << "the request was not carried out: " << Now();
  for (int id : {IDC_NEXT_TRAN, IDC_FIND_NEXT, IDC_COMBO_POS, IDC_NEXT_SEC}) EXPECT_TRUE(Enabled(id)) << id;
}

namespace {

// Watches the release of the day lists against the search thread: held at its first chunk
// until the stop, the thread then waits (a while) for the release; the release notes whether
// the thread still ran.
struct ReleaseWatch {
  static inline HANDLE s_thread = nullptr;
  static inline HANDLE s_released = nullptr;
  static inline bool s_underWorker = false;
  static inline volatile LONG s_chunks = 0;
  static void Chunk() {
    if (InterlockedIncrement(&s_chunks) != 1) return;
    tstest::Gate::HoldCurrent();
    WaitForSingleObject(s_released, 5000);
  }
  static void Released() {
    if (s_thread && WaitForSingleObject(s_thread, 0) == WAIT_TIMEOUT) s_underWorker = true;
    SetEvent(s_released);
  }
};

// Plays the operator of a modal window from another thread: waits until it is idle, presses
// a search button, then Exit once the search is held.
struct ModalOperator {
  int nButton;
  tstest::Gate* pGate;
  HANDLE hThreadCopy = nullptr;  // of the search thread, for the watch
  bool bPressedExit = false;
  static DWORD WINAPI Run(void* p) {
    ModalOperator* o = static_cast<ModalOperator*>(p);
    const ULONGLONG t0 = GetTickCount64();
    ReleaseWatch::s_released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Presses the button until a search starts: a busy window (the loads of its opening
    // follow each other) ignores it.
    bool started = false;
    while (!started && GetTickCount64() - t0 < 30000) {
      if (!(g_hSearchWnd && g_pSearchDlg && !g_pSearchDlg->IsBusy())) {
        Sleep(10);
        continue;
      }
      o->pGate->AlsoOpenedBy(g_pSearchDlg->StopSearchEvent());
      SendMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(o->nButton, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(g_hSearchWnd, o->nButton)));
      started = g_pSearchDlg->SearchThread(Tillscope_Dlg::kNextTran) != nullptr;
    }
    if (!started) return 0;
    if (!o->pGate->WaitReached()) return 0;
    DuplicateHandle(GetCurrentProcess(), g_pSearchDlg->SearchThread(Tillscope_Dlg::kNextTran), GetCurrentProcess(),
                    &o->hThreadCopy, SYNCHRONIZE, FALSE, 0);
    ReleaseWatch::s_thread = o->hThreadCopy;
    o->bPressedExit = true;
    PostMessageA(g_hSearchWnd, WM_COMMAND, MAKEWPARAM(IDC_EXIT, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(g_hSearchWnd, IDC_EXIT)));
    return 0;
  }
};

}  // namespace

// Exit of a modal window while a search over past days runs: the day lists and the cursor
// the search uses are released only after it has ended.
TEST_F(LongFindTest, ExitOfAModalWindowDuringASearchReleasesTheListsAfterIt) {
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  GetStoreHooks().scanChunk = &ReleaseWatch::Chunk;
  GetModuleHooks().recordListsReleased = &ReleaseWatch::Released;
  ReleaseWatch::s_chunks = 0;
  ReleaseWatch::s_underWorker = false;
  ModalOperator op{IDC_NEXT_TRAN, &m_gate};
  HANDLE th = CreateThread(nullptr, 0, &ModalOperator::Run, &op, 0, nullptr);
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = At(1, 7, 0, 0);
  tstest::BoxWatchdog box("Search Dialog", 3000);
  SearchDlg_ForceGoEx(r, SF_MODAL, m_host);  // returns when the dialog has ended
  WaitForSingleObject(th, 30000);
  CloseHandle(th);
  ASSERT_TRUE(op.bPressedExit) << "the search was never under way";
  EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(op.hThreadCopy, 30000)) << "the search did not end";
  EXPECT_FALSE(ReleaseWatch::s_underWorker) << "the day lists were released while the search still ran";
  EXPECT_FALSE(box.Wait()) << box.Text();
  CloseHandle(op.hThreadCopy);
  ReleaseWatch::s_thread = nullptr;
  CloseHandle(ReleaseWatch::s_released);
}

namespace {

// Held by the search thread with the host mutex of today's table taken.
struct FoundWatch {
  static inline tstest::Gate* s_gate = nullptr;
  static void FoundRead() { s_gate->Hold(); }
};

}  // namespace

// The host's window thread waits for the mutex of today's table while a search thread shows
// what it found there: the search never sends to the window with that mutex held.
TEST_F(FindTest, FoundRecordIsShownWithTheHostMutexFree) {
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  // Day 1 as the host's table of today, with its mutex.
  struct HostTable {
    CTalDB db;
    HANDLE hMutex = CreateMutexA(nullptr, FALSE, nullptr);
    HostDBPair pair{};
    ~HostTable() {
      db.Close();
      CloseHandle(hMutex);
    }
  } today;
  ASSERT_TRUE(today.db.SetAccessProvider((m_dir + "DataBase\\pos20240501.mdb").c_str(), "DATA_REGISTER01", ""));
  today.db.SetSort("ID");
  ASSERT_TRUE(today.db.OpenEx(nullptr, 1, 1)) << today.db.GetLastError();
  today.pair.pDb = &today.db;
  today.pair.hMutex = today.hMutex;
  g_PosDBArray = {&today.pair};
  SearchDlg_SetMDBLimit(Day(1), At(1, 23, 59, 59), DBMODE_LIVE);
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = At(1, 9, 0, 0);
  Go(r, SF_MODELESS, m_host);
  dlg = g_pSearchDlg;
  ASSERT_TRUE(dlg);

  tstest::Gate gate;
  gate.AlsoOpenedBy(dlg->StopSearchEvent());
  FoundWatch::s_gate = &gate;
  GetQuickSearchHooks().foundRead = &FoundWatch::FoundRead;
  tstest::BoxWatchdog box("Search Dialog", 3000);
  Click(IDC_NEXT_TRAN);
  ASSERT_TRUE(gate.WaitReached()) << "nothing found";
  gate.Open();
  // Like the host's own thread: a plain wait, no messages served meanwhile.
  const DWORD w = WaitForSingleObject(today.hMutex, 10000);
  EXPECT_TRUE(w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) << "the search held the host mutex while it sent";
  if (w == WAIT_OBJECT_0 || w == WAIT_ABANDONED) ReleaseMutex(today.hMutex);
  WaitIdle();
  for (int k = 0; k < Tillscope_Dlg::kSearchKinds; ++k) {
    if (HANDLE h = dlg->SearchThread(k)) { EXPECT_TRUE(ui::WaitServingSent(h, 30000)); }
  }
  GetQuickSearchHooks() = QuickSearchHooks{};
  EXPECT_EQ("START A1", Listed());
  EXPECT_FALSE(box.Wait()) << box.Text();
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
}

// A day file held by its writer: the first load ends after a bounded wait, the day is left
// out and read again by a later load once the writer has let it go; closing during a search
// that meets the locked day ends within two seconds.
TEST_F(FindTest, DayLockedByItsWriterCostsABoundedWaitAndIsReadAgainLater) {
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  CTalDB::CloseIdleConnections();
  CTalDB::ForgetTableFacts();
  ReleaseRecordLists();
  tstest::WriterLock writer;
  ASSERT_TRUE(writer.Lock(m_dir + "DataBase\\pos20240501.mdb"));
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = At(3, 9, 0, 0);
  tstest::BoxWatchdog box("Search Dialog", 20000);
  const ULONGLONG t0 = GetTickCount64();
  SearchDlg_ForceGoEx(r, SF_MODELESS, m_host);
  dlg = g_pSearchDlg;
  WaitIdle(20000);
  EXPECT_LT(GetTickCount64() - t0, 20000u);
  ASSERT_EQ(1, g_RegisterDayLists[0]->Count()) << "only day 3 can be read";

  // A search into the locked day, and the window closed at once.
  UseCondition(true, "apple", false, 0);
  Click(IDC_FIND_PREV);
  const ULONGLONG t1 = GetTickCount64();
  SearchDlg_ForceGoEx(hosttest::Request(0, 0), SF_CLOSE, nullptr);
  EXPECT_LT(GetTickCount64() - t1, 2000u) << "closing waited for the locked day";
  EXPECT_EQ(nullptr, g_pSearchDlg);

  // Let go: the next load reads the day.
  ASSERT_TRUE(writer.Release());
  r.Time = At(1, 10, 0, 0);
  Go(r, SF_MODELESS, m_host);
  dlg = g_pSearchDlg;
  EXPECT_EQ(2, g_RegisterDayLists[0]->Count());
  EXPECT_EQ(1, dlg->Records().Cursor().GetDay().wDay) << "day 1 shown";
  box.Wait();
}

}  // namespace
