// The advanced search window over a plain stand-in for the quick search window: searches
// over day files against the sqlite3 tool, stop and destruction during a search, the lazy
// result list on 200,000 rows, the messages, the POS combo and bad input.
#include "tests/advsearch/AdvFixture.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "advsearch/AdvQuery.h"
#include "advsearch/AdvResultStore.h"
#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "module/Globals.h"
#include "res/advsearch_resource.h"
#include "skin/Skin.h"
#include "core/TimeOps.h"
#include "taldb/TalDB.h"
#include "dialogs/SearchWords.h"
#include "tools/gen/Generator.h"
#include "tools/gen/SqliteFile.h"
#include "tests/support/TestAllocator.h"
#include "tests/video_leak/ResourceCount.h"

namespace {

using advtest::AdvWindowTest;
using ts::MakeTime;

std::string DayPath(const std::string& root, int y, int m, int d) {
  return AdvDayFilePath(root, MakeTime(y, m, d), 2);
}

// Pixels in the rectangle of the picture darker than the threshold on every channel.
int Dark(const tstest::WindowPicture& p, const RECT& r, int threshold = 96) {
  int n = 0;
  for (int y = std::max<int>(0, r.top); y < std::min<int>(p.nHeight, r.bottom); ++y)
    for (int x = std::max<int>(0, r.left); x < std::min<int>(p.nWidth, r.right); ++x) {
      const COLORREF c = p.At(x, y);
      if (GetRValue(c) < threshold && GetGValue(c) < threshold && GetBValue(c) < threshold) ++n;
    }
  return n;
}

// The window's picture, also saved as <build>\captures\name.png.
tstest::WindowPicture Grab(HWND hWnd, const std::string& name) {
  tstest::WindowPicture p;
  EXPECT_TRUE(tstest::CaptureWindow(hWnd, &p));
  tstest::SavePicturePng(p, name);
  return p;
}

// Pixels of the rectangle that differ between two pictures of the window.
int DifferentPixels(const tstest::WindowPicture& a, const tstest::WindowPicture& b, const RECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += a.At(x, y) != b.At(x, y);
  return n;
}

// A control's rectangle in the window picture.
RECT ListRect(HWND hDlg, HWND hList) {
  RECT w, l;
  GetWindowRect(hDlg, &w);
  GetWindowRect(hList, &l);
  OffsetRect(&l, -w.left, -w.top);
  return l;
}

class AdvSearchTest : public AdvWindowTest {
 protected:
  // A week of generated data (4 registers); the third day's file is removed.
  void WriteGeneratedWeek() {
    tsgen::GenOptions o;
    o.root = m_dir;
    o.from = MakeTime(2024, 5, 6);
    o.to = MakeTime(2024, 5, 9);
    o.nCameras = 4;
    o.nLinesPerDay = 400;
    std::string err;
    ASSERT_TRUE(tsgen::GenPosData(o, &err)) << err;
    DeleteFileA(DayPath(m_dir, 2024, 5, 8).c_str());
  }

  // Every row of the list as "time|id" (the list holds fewer than 10,000 rows).
  std::vector<std::string> ListedRows() {
    std::vector<std::string> rows;
    const int n = ItemCount();
    if (n == 0) return rows;
    EXPECT_TRUE(ShowRow(0));
    EXPECT_TRUE(ShowRow(n - 1));
    for (int i = 0; i < n; ++i) {
      std::string t = Cell(i, 1);
      std::replace(t.begin(), t.end(), '/', '-');
      rows.push_back(t + "|" + Cell(i, 0));
    }
    return rows;
  }
};

TEST_F(AdvSearchTest, SearchesGiveTheRowsOfTheSqliteToolInTimeOrderAcrossDays) {
  WriteGeneratedWeek();
  CreateWindowFor(m_hQuick);
  const SYSTEMTIME from = MakeTime(2024, 5, 6, 0, 0, 0), to = MakeTime(2024, 5, 9, 23, 59, 59);
  struct Case {
    const char* text;       // null: no text condition
    int event;              // -1: no event condition
    std::vector<int> pos;   // 0-based; empty: All POS
    std::string where;      // the same condition for the sqlite3 tool
  } cases[] = {
      {"VOID", -1, {}, " AND CONTENT LIKE '%VOID%'"},
      {nullptr, 0, {0, 2}, " AND EVENT=0"},
      {"KID'S", -1, {}, " AND CONTENT LIKE '%KID''S%'"},
      {"10%", 2, {1}, " AND EVENT=2 AND CONTENT LIKE '%10%%'"},
      {nullptr, -1, {3}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    SetPeriod(from, to);
    m_pDlg->PosCombo().SetCheck(-1, false);
    std::vector<int> regs;
    if (c.pos.empty()) {
      CheckAllPos();
      for (int r = 1; r <= 16; ++r) regs.push_back(r);
    } else {
      for (int p : c.pos) {
        m_pDlg->PosCombo().SetCheck(p, true);
        regs.push_back(p + 1);
      }
    }
    UseText(c.text);
    if ((c.event >= 0) != m_pDlg->EventCondition()) Click(IDC_AS_EVENT_CHECK);
    if (c.event >= 0) SendMessageA(m_pDlg->Item(IDC_AS_EVENT), CB_SETCURSEL, c.event, 0);
    m_pDlg->UpdateSearchButton();
    ASSERT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
    SearchAndWait();
    const std::vector<std::string> expected = advtest::SqliteRows(m_dir, from, to, regs, c.where);
    ASSERT_EQ(static_cast<int>(expected.size()), ItemCount());
    EXPECT_EQ(expected, ListedRows());
    EXPECT_FALSE(expected.empty());
    // The end of the search gives the controls back.
    EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
    EXPECT_FALSE(m_pDlg->IsItemEnabled(IDC_AS_STOP));
    EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_POS));
    EXPECT_EQ(c.text != nullptr, m_pDlg->IsItemEnabled(IDC_AS_TEXT));
  }
  // The event and device names of the day tables.
  UseText("VOID");
  CheckAllPos();
  SearchAndWait();
  ASSERT_GT(ItemCount(), 0);
  ASSERT_TRUE(ShowRow(0));
  EXPECT_EQ("Transaction Void", Cell(0, 3));
  EXPECT_EQ(0u, Cell(0, 4).find("POS "));
  // The searched text went to the front of the recent texts and into the combo.
  EXPECT_EQ("VOID", g_saRecentTexts.front());
  EXPECT_NE(CB_ERR, SendMessageA(m_pDlg->Item(IDC_AS_TEXT), CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                 reinterpret_cast<LPARAM>("VOID")));
}

class AdvBigResultTest : public AdvWindowTest {
 protected:
  static const int kRowsPerDay = 100000;
  void SetUp() override {
    AdvWindowTest::SetUp();
    std::string err;
    for (int d = 1; d <= 2; ++d) ASSERT_TRUE(advtest::WriteEvenDay(DayPath(m_dir, 2024, 5, d), MakeTime(2024, 5, d), kRowsPerDay, &err)) << err;
    CreateWindowFor(m_hQuick);
    SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 2, 23, 59, 59));
    CheckAllPos();
  }
  void ExpectRow(int k) {
    SCOPED_TRACE("row " + std::to_string(k));
    ASSERT_TRUE(ShowRow(k));
    const int day = 1 + k / kRowsPerDay, i = k % kRowsPerDay;
    EXPECT_EQ(std::to_string(i + 1), Cell(k, 0));
    EXPECT_EQ("line " + std::to_string(i + 1), Cell(k, 2));
    std::string t = advtest::SqlTime(advtest::EvenRowTime(MakeTime(2024, 5, day), i, kRowsPerDay));
    std::replace(t.begin(), t.end(), '-', '/');
    EXPECT_EQ(t, Cell(k, 1));
    int first = 0, last = 0;
    m_pDlg->ResultList().CacheRange(&first, &last);
    EXPECT_LE(first, k);
    EXPECT_GE(last, k);
    EXPECT_LE(last - first + 1, CAdvResultList::kBufferRows);
  }
  // Open chunks that borrow a day owner's connection.
  int OpenBorrowers() {
    CsLock lock(g_mtxResultStore);
    int n = 0;
    for (AdvResultChunk* c : g_AdvResultStore.Chunks()) n += c->bOpen && c->pConnectionOwner;
    return n;
  }
  bool ChunkOfRowOpen(int k) {
    CsLock lock(g_mtxResultStore);
    for (AdvResultChunk* c : g_AdvResultStore.Chunks())
      if (k >= c->nFirstRow && k <= c->nLastRow) return c->bOpen;
    return false;
  }
};

TEST_F(AdvBigResultTest, ScrollingReadsTheRightRowsFromReopenedChunksInTwoBuffers) {
  SearchAndWait();
  ASSERT_EQ(2 * kRowsPerDay, ItemCount());
  EXPECT_EQ(2u * CAdvResultList::kBufferRows, m_pDlg->ResultList().BufferCapacity());
  // One hour per chunk, one connection owner per day.
  {
    CsLock lock(g_mtxResultStore);
    EXPECT_EQ(48u, g_AdvResultStore.Chunks().size());
  }
  // After the count is raised only the day owners stay open.
  EXPECT_EQ(0, OpenBorrowers());
  EXPECT_FALSE(ChunkOfRowOpen(150001));
  for (int k : {0, 4999, 9999, 20000, 99999, 100000, 150001, 199999, 120000, 3}) ExpectRow(k);
  EXPECT_EQ(0, OpenBorrowers());
  // The loading text for a row not copied yet: the list never reads on the window thread.
  std::string s;
  EXPECT_FALSE(m_pDlg->ResultList().CachedCell(60000, 0, &s));
}

// Days whose queries take seconds (advtest::WriteSlowDays), searched through the window.
class AdvSlowSearchTest : public AdvWindowTest {
 protected:
  void SetUp() override {
    AdvWindowTest::SetUp();
    std::string err;
    ASSERT_TRUE(advtest::WriteSlowDays(m_dir, &err)) << err;
    CreateWindowFor(m_hQuick);
    CheckAllPos();
    SetPeriod(MakeTime(2024, 6, 1), MakeTime(2024, 6, 5, 23, 59, 59));
    UseText(advtest::SlowText().c_str());
  }
  void TearDown() override {
    ResetAdvWorkerHooks();
    m_firstRows.Open();
    AdvWindowTest::TearDown();
  }
  // Presses Search, holds the worker once the first rows are in the store until the window
  // shows them, then lets it go on until a slow hour of day 2 is held running (day 1's slow
  // hour is not held: the list reads day 1's rows on the connection that query uses).
  void StartAndReachTheSlowHours() {
    m_firstRows.Install();
    GetAdvWorkerHooks().published = &tstest::Gate::HoldCurrent;
    SendMessageA(m_pDlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
    EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_STOP));
    ASSERT_TRUE(m_firstRows.WaitReached());
    ASSERT_TRUE(WaitFor([&] { return m_pDlg->TotalRows() > 0; }, 20000));
    ASSERT_TRUE(m_pDlg->IsSearchRunning());
    m_firstRows.Open();
    ASSERT_TRUE(m_slow.WaitHeld(1, 60000));
    ASSERT_TRUE(m_pDlg->IsSearchRunning());
  }
  tstest::Gate m_firstRows;
  advtest::SlowHourGate m_slow{{2, 4, 5}};
};

TEST_F(AdvSlowSearchTest, StopKeepsTheRowsFoundAndAStaleStopDoesNotEndTheNextSearch) {
  StartAndReachTheSlowHours();
  // The held query lets go only when the stop cancels it (else after a minute).
  Click(IDC_AS_STOP);
  ASSERT_TRUE(WaitFor([&] { return !m_pDlg->SearchActive(); }, 30000));
  tstest::PumpMessages(50);
  // Kept: the lines of day 1 before its slow hour, nothing of the later days.
  ASSERT_EQ(3, ItemCount());
  EXPECT_EQ(3, m_pDlg->TotalRows());
  ASSERT_TRUE(ShowRow(2));
  EXPECT_EQ("1", Cell(0, 0));
  EXPECT_EQ("2024/06/01 02:00:00", Cell(2, 1));
  EXPECT_EQ(advtest::SlowText(), Cell(2, 2));
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
  EXPECT_FALSE(m_pDlg->IsItemEnabled(IDC_AS_STOP));

  // A stop pressed while nothing runs is not kept for the next search (day 3 alone is quick).
  SendMessageA(m_pDlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_STOP, BN_CLICKED), 0);
  SetPeriod(MakeTime(2024, 6, 3), MakeTime(2024, 6, 3, 23, 59, 59));
  SearchAndWait();
  ASSERT_EQ(1, ItemCount());
  ASSERT_TRUE(ShowRow(0));
  EXPECT_EQ("2024/06/03 04:00:00", Cell(0, 1));
}

// The window takes the worker's end from the worker's message, not from its end timer: with
// timer messages left in the queue, Stop still leaves the window idle.
TEST_F(AdvSlowSearchTest, StopLeavesTheWindowIdleOnTheWorkersEndWithoutItsTimer) {
  StartAndReachTheSlowHours();
  Click(IDC_AS_STOP);
  const DWORD start = GetTickCount();
  while (m_pDlg->SearchActive() && GetTickCount() - start < 30000) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
           PeekMessageA(&msg, nullptr, WM_TIMER + 1, 0xFFFF, PM_REMOVE))
      DispatchMessageA(&msg);
  }
  ASSERT_FALSE(m_pDlg->SearchActive()) << "the end of the search waited for a timer";
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
  EXPECT_FALSE(m_pDlg->IsItemEnabled(IDC_AS_STOP));
  EXPECT_EQ(3, m_pDlg->TotalRows());
}

TEST_F(AdvSlowSearchTest, DestroyingTheWindowDuringASearchEndsWithoutAHang) {
  StartAndReachTheSlowHours();
  // The held query keeps running until it is cancelled: a window that waited for it would
  // wait for the gate's minute.
  const DWORD start = GetTickCount();
  delete m_pDlg;
  m_pDlg = nullptr;
  EXPECT_LT(GetTickCount() - start, 30000u);
  CsLock lock(g_mtxResultStore);
  EXPECT_TRUE(g_AdvResultStore.Chunks().empty());
}

TEST_F(AdvSearchTest, InvalidPeriodAndEmptyTextAreRefusedWithTheirMessages) {
  std::string err;
  ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, 1), MakeTime(2024, 5, 1), {{1, 10, 0, 0, 0, 0, "START"}}, &err))
      << err;
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59));
  SearchAndWait();
  ASSERT_EQ(1, ItemCount());
  // A result of one row is copied and shown like any other.
  ASSERT_TRUE(ShowRow(0));
  EXPECT_EQ("START", Cell(0, 2));
  struct Case {
    SYSTEMTIME from, to;
    const char* text;
    const char* message;
  } cases[] = {
      {MakeTime(2024, 5, 1, 10, 0, 1), MakeTime(2024, 5, 1, 10, 0, 0), nullptr, "Search period is not valid!"},
      {MakeTime(2024, 5, 2), MakeTime(2024, 5, 1, 23, 59, 59), "x", "Search period is not valid!"},
      {MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59), "", "Search text cannot be empty!"},
  };
  for (const Case& c : cases) {
    SetPeriod(c.from, c.to);
    UseText(c.text);
    tstest::BoxWatchdog box("Tillscope", 10000);
    SendMessageA(m_pDlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED), 0);
    EXPECT_TRUE(box.Wait());
    EXPECT_EQ(c.message, box.Text());
    // Nothing started: the list and the controls are as they were.
    EXPECT_FALSE(m_pDlg->SearchActive());
    EXPECT_EQ(1, ItemCount());
    EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_POS));
  }
  // A period of one second (start equals end) is valid and finds the line of that second.
  UseText(nullptr);
  SetPeriod(MakeTime(2024, 5, 1, 10, 0, 0), MakeTime(2024, 5, 1, 10, 0, 0));
  SearchAndWait();
  EXPECT_EQ(1, ItemCount());
  SetPeriod(MakeTime(2024, 5, 1, 10, 0, 1), MakeTime(2024, 5, 1, 10, 0, 1));
  SearchAndWait();
  EXPECT_EQ(0, ItemCount());
}

TEST_F(AdvSearchTest, SearchButtonFollowsThePosSelectionAndTheTextCondition) {
  CreateWindowFor(m_hQuick);
  EXPECT_FALSE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));  // no POS chosen
  CCheckComboBox& combo = m_pDlg->PosCombo();
  EXPECT_EQ("None", combo.FaceText());
  // Through the drop-down: check POS 3 in the tree.
  combo.ToggleDropDown();
  ASSERT_TRUE(combo.IsDropped());
  HWND tree = combo.TreeWindow();
  HTREEITEM root = TreeView_GetRoot(tree);
  HTREEITEM item = TreeView_GetChild(tree, root);
  for (int i = 0; i < 2; ++i) item = TreeView_GetNextSibling(tree, item);
  TreeView_SetCheckState(tree, item, TRUE);
  combo.SyncFromTree();
  // The generated installation names its POS in POSTailor.ini.
  EXPECT_EQ("Till 3", m_pDlg->PosNames()[2]);
  EXPECT_EQ("Till 3", combo.FaceText());
  EXPECT_EQ("(2)", combo.GetCheckedIds());
  EXPECT_EQ("Till 3", combo.ToolTipText());
  // A click in the window closes the drop-down; the Search button is evaluated again.
  SendMessageA(m_pDlg->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
  SendMessageA(m_pDlg->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
  EXPECT_FALSE(combo.IsDropped());
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
  // Checking the root checks every POS.
  combo.ToggleDropDown();
  TreeView_SetCheckState(tree, root, TRUE);
  combo.SyncFromTree();
  EXPECT_EQ("All POS", combo.FaceText());
  EXPECT_EQ(TRUE, TreeView_GetCheckState(tree, TreeView_GetChild(tree, root)));
  combo.CloseDropDown();

  // Text condition on with an empty text: no search; off again: search.
  UseText("");
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_TEXT));
  EXPECT_FALSE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
  SetWindowTextA(m_pDlg->Item(IDC_AS_TEXT), "abc");
  SendMessageA(m_pDlg->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_AS_TEXT, CBN_EDITCHANGE), 0);
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
  UseText(nullptr);
  EXPECT_FALSE(m_pDlg->IsItemEnabled(IDC_AS_TEXT));
  EXPECT_TRUE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
  m_pDlg->PosCombo().SetCheck(-1, false);
  m_pDlg->UpdateSearchButton();
  EXPECT_FALSE(m_pDlg->IsItemEnabled(IDC_AS_SEARCH));
}

// The root of the POS tree shows image 0 while expanded and image 1 while collapsed, as the
// tree's states are read back (after a click or a key in the tree).
TEST_F(AdvSearchTest, PosTreeRootImageFollowsItsExpansion) {
  CreateWindowFor(m_hQuick);
  CCheckComboBox& combo = m_pDlg->PosCombo();
  combo.ToggleDropDown();
  ASSERT_TRUE(combo.IsDropped());
  HWND tree = combo.TreeWindow();
  HTREEITEM root = TreeView_GetRoot(tree);
  ASSERT_TRUE(root);
  auto image = [&] {
    TVITEMA it{};
    it.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = root;
    SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    EXPECT_EQ(it.iImage, it.iSelectedImage);
    return it.iImage;
  };
  EXPECT_EQ(0, image()) << "filled expanded";
  struct Step {
    UINT action;
    bool byKey;  // the tree's own key handling (else a click's read-back)
    int image;
  } steps[] = {{TVE_COLLAPSE, false, 1}, {TVE_EXPAND, false, 0}, {TVE_COLLAPSE, true, 1}, {TVE_EXPAND, true, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.action);
    TreeView_Expand(tree, root, s.action);
    if (s.byKey) {
      SendMessageA(tree, WM_KEYDOWN, VK_SHIFT, 0);  // a key that changes nothing
    } else {
      combo.SyncFromTree();
    }
    EXPECT_EQ(s.image, image());
  }
  // Children keep image 2.
  TVITEMA child{};
  child.mask = TVIF_HANDLE | TVIF_IMAGE;
  child.hItem = TreeView_GetChild(tree, root);
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&child));
  EXPECT_EQ(2, child.iImage);
  combo.CloseDropDown();
}

TEST_F(AdvSearchTest, BadDayFilesAndTextsGiveEmptyResultsWithoutABox) {
  std::string err;
  const std::string bad = DayPath(m_dir, 2024, 5, 1);
  ASSERT_TRUE(tstest::WriteTextFile(bad, std::string(4096, 'x')));  // not a database
  {
    // A database without any register table.
    tsgen::SqliteFile f;
    ASSERT_TRUE(f.Create(DayPath(m_dir, 2024, 5, 2)) && f.Exec("CREATE TABLE OTHER (A INTEGER)"));
    f.Close();
  }
  // A good day whose name tables are missing.
  ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, 3), MakeTime(2024, 5, 3),
                                {{1, 9, 0, 0, 0, 2, "VOID 1"}, {2, 9, 5, 0, 0, 3, "it's 100% \"odd\" [x] #1#"}}, &err,
                                false))
      << err;
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  std::string special;
  for (int c = 32; c < 127 && special.size() < 255; ++c)
    if (!isalnum(c)) special += static_cast<char>(c);
  while (special.size() < 255) special += "'%_\"#[]";
  special.resize(255);
  struct Case {
    SYSTEMTIME from, to;
    const char* text;
    int rows;
  } cases[] = {
      {MakeTime(2024, 5, 1), MakeTime(2024, 5, 3, 23, 59, 59), nullptr, 2},
      {MakeTime(2024, 5, 1), MakeTime(2024, 5, 3, 23, 59, 59), special.c_str(), 0},
      {MakeTime(2024, 5, 1), MakeTime(2024, 5, 3, 23, 59, 59), "100% \"odd\" [x] #1#", 1},
      {MakeTime(2024, 5, 1), MakeTime(2024, 5, 3, 23, 59, 59), "' OR ''='", 0},
      {MakeTime(2023, 1, 1), MakeTime(2023, 12, 31, 23, 59, 59), nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(no text)");
    SetPeriod(c.from, c.to);
    UseText(c.text);
    tstest::BoxWatchdog box("Tillscope", 400);
    SearchAndWait();
    EXPECT_FALSE(box.Wait()) << box.Text();
    EXPECT_EQ(c.rows, ItemCount());
    if (c.rows) {
      ASSERT_TRUE(ShowRow(0));
      EXPECT_EQ("", Cell(0, 3));  // no event table that day
    }
  }
  // The text combo takes at most 255 typed characters.
  UseText("");
  COMBOBOXINFO ci{};
  ci.cbSize = sizeof ci;
  ASSERT_TRUE(GetComboBoxInfo(m_pDlg->Item(IDC_AS_TEXT), &ci));
  for (int i = 0; i < 300; ++i) SendMessageA(ci.hwndItem, WM_CHAR, 'a', 1);
  EXPECT_EQ(255, GetWindowTextLengthA(m_pDlg->Item(IDC_AS_TEXT)));
}

TEST_F(AdvSearchTest, TheResultListPaintsItsRowsAndItsEmptyText) {
  std::string err;
  ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, 1), MakeTime(2024, 5, 1),
                                {{1, 9, 0, 0, 0, 0, "START TRX 0001"}, {1, 9, 0, 5, 0, 2, "VOID TRX 0001  12.50"},
                                 {2, 9, 1, 0, 0, 3, "TOTAL 3.20"}},
                                &err))
      << err;
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59));
  SearchAndWait();
  ASSERT_EQ(3, ItemCount());
  ASSERT_TRUE(ShowRow(2));
  EXPECT_EQ("Transaction Void", Cell(1, 3));
  EXPECT_EQ("Front till", Cell(1, 4));
  EXPECT_EQ("Back till", Cell(2, 4));
  EXPECT_EQ("Item", Cell(2, 3));
  RedrawWindow(m_pDlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  tstest::PumpMessages(50);
  const tstest::WindowPicture rows = Grab(m_pDlg->m_hWnd, "advsearch_rows");
  const RECT list = ListRect(m_pDlg->m_hWnd, m_pDlg->ResultList().m_hWnd);
  RECT row1{};
  row1.left = LVIR_BOUNDS;
  SendMessageA(m_pDlg->ResultList().m_hWnd, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row1));
  OffsetRect(&row1, list.left + 2, list.top + 2);
  // The row's texts are painted (dark text on the white rows), keyword colours included.
  EXPECT_GT(Dark(rows, row1), 30);
  int red = 0;
  for (int y = row1.top; y < row1.bottom; ++y)
    for (int x = row1.left; x < row1.right; ++x) {
      const COLORREF c = rows.At(x, y);
      red += GetRValue(c) > 180 && GetGValue(c) < 80 && GetBValue(c) < 80;
    }
  EXPECT_GT(red, 5) << "VOID is painted in its keyword colour";

  // An empty result: "There are no items." below the header.
  SetPeriod(MakeTime(2024, 5, 2), MakeTime(2024, 5, 2, 23, 59, 59));
  SearchAndWait();
  ASSERT_EQ(0, ItemCount());
  RedrawWindow(m_pDlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  tstest::PumpMessages(50);
  const tstest::WindowPicture empty = Grab(m_pDlg->m_hWnd, "advsearch_empty");
  RECT band = row1;
  OffsetRect(&band, 0, -(row1.bottom - row1.top));
  band.bottom = band.top + 20;
  EXPECT_GT(Dark(empty, band), 30);
}

}  // namespace

namespace {

// Visible controls of the window that overlap (group boxes frame their controls, so they are left out).
std::vector<std::string> Overlaps(HWND hDlg) {
  struct Ctl {
    int id;
    RECT rc;
  };
  std::vector<Ctl> ctls;
  for (HWND h = GetWindow(hDlg, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (!IsWindowVisible(h)) continue;
    char cls[32] = {};
    GetClassNameA(h, cls, sizeof cls);
    if (lstrcmpiA(cls, "Button") == 0 && (GetWindowLongA(h, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) continue;
    RECT rc;
    GetWindowRect(h, &rc);
    if (lstrcmpiA(cls, "ComboBox") == 0) {
      COMBOBOXINFO ci{sizeof(ci)};
      if (GetComboBoxInfo(h, &ci)) rc.bottom = rc.top + (ci.rcButton.bottom + 2);
    }
    ctls.push_back({GetDlgCtrlID(h), rc});
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < ctls.size(); ++i)
    for (size_t j = i + 1; j < ctls.size(); ++j) {
      RECT x;
      if (IntersectRect(&x, &ctls[i].rc, &ctls[j].rc))
        out.push_back(std::to_string(ctls[i].id) + "/" + std::to_string(ctls[j].id));
    }
  return out;
}

}  // namespace

TEST_F(AdvSearchTest, EachSizeLaysOutItsControlsWithoutOverlapsAndAlternatesTabsAt640) {
  std::string err;
  ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, 1), MakeTime(2024, 5, 1),
                                {{1, 9, 0, 0, 0, 0, "START TRX 0001"}, {1, 9, 0, 5, 0, 2, "VOID TRX 0001  12.50"},
                                 {2, 9, 1, 0, 0, 3, "TOTAL 3.20"}},
                                &err))
      << err;
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59));
  const ts::SkinTable& skin = ts::GetSkinTable();
  const char* names[] = {"advsearch_320", "advsearch_640", "advsearch_640ex"};
  for (int s = 0; s < 3; ++s) {
    SCOPED_TRACE(names[s]);
    m_pDlg->ShowFor(s);
    tstest::PumpMessages(30);
    RECT w, q;
    GetWindowRect(m_pDlg->m_hWnd, &w);
    GetWindowRect(m_hQuick, &q);
    EXPECT_EQ(skin.advDlg[s].szSize.cx, w.right - w.left);
    EXPECT_EQ(skin.advDlg[s].szSize.cy, w.bottom - w.top);
    EXPECT_EQ(q.left + skin.advDlg[s].ptPos.x, w.left);
    EXPECT_EQ(q.top + skin.advDlg[s].ptPos.y, w.top);
    EXPECT_EQ(skin.advDlg[s].nUseTab != 0, IsWindowVisible(m_pDlg->Item(IDC_AS_RESULT_TAB)) != FALSE);
    EXPECT_EQ(skin.advDlg[s].nUseEasyPanel != 0, IsWindowVisible(m_pDlg->Item(IDC_AS_PLAY)) != FALSE);
    EXPECT_TRUE(IsWindowVisible(m_pDlg->Item(IDC_AS_EVENT)));
    EXPECT_EQ(std::vector<std::string>(), Overlaps(m_pDlg->m_hWnd));
    SearchAndWait();
    ASSERT_TRUE(ShowRow(2));
    // The buttons that the end of the search enabled and disabled paint with the window's next
    // paint as a whole redraw paints them; hidden ones stay hidden.
    ASSERT_TRUE(WaitFor([] { MSG m; return !PeekMessageA(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE); }, 20000));
    tstest::WindowPicture ended, redrawn;
    ASSERT_TRUE(tstest::CaptureWindow(m_pDlg->m_hWnd, &ended));
    RedrawWindow(m_pDlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    tstest::PumpMessages(50);
    ASSERT_TRUE(tstest::CaptureWindow(m_pDlg->m_hWnd, &redrawn));
    for (int id : {IDC_AS_SEARCH, IDC_AS_STOP, IDC_AS_TEXT_CHECK, IDC_AS_EVENT_CHECK, IDC_AS_POS}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(id != IDC_AS_STOP, m_pDlg->IsItemEnabled(id));
      if (skin.advDlg[s].nUseTab != 0) {
        EXPECT_FALSE(IsWindowVisible(m_pDlg->Item(id)));
        continue;
      }
      const RECT r = ListRect(m_pDlg->m_hWnd, m_pDlg->Item(id));
      EXPECT_EQ(0, DifferentPixels(ended, redrawn, r)) << "the button shows another state than it has";
    }
    EXPECT_EQ(std::vector<std::string>(), Overlaps(m_pDlg->m_hWnd));
    tstest::CaptureWindowPng(m_pDlg->m_hWnd, names[s]);
    if (skin.advDlg[s].nUseTab != 0) {
      // A search shows the results; the Condition tab brings the conditions back.
      EXPECT_TRUE(m_pDlg->ResultTabPressed());
      EXPECT_TRUE(IsWindowVisible(m_pDlg->ResultList().m_hWnd));
      EXPECT_FALSE(IsWindowVisible(m_pDlg->Item(IDC_AS_START_DATE)));
      Click(IDC_AS_CONDITION_TAB);
      EXPECT_FALSE(IsWindowVisible(m_pDlg->ResultList().m_hWnd));
      EXPECT_TRUE(IsWindowVisible(m_pDlg->Item(IDC_AS_START_DATE)));
      RedrawWindow(m_pDlg->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      tstest::PumpMessages(50);
      tstest::CaptureWindowPng(m_pDlg->m_hWnd, std::string(names[s]) + "_conditions");
    } else {
      EXPECT_TRUE(IsWindowVisible(m_pDlg->ResultList().m_hWnd));
      EXPECT_TRUE(IsWindowVisible(m_pDlg->Item(IDC_AS_START_DATE)));
    }
  }
}

namespace {

std::vector<UINT> g_quickMessages;
LRESULT CALLBACK RecordingQuickProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m >= 0x801F && m <= 0x8029) g_quickMessages.push_back(m);
  return DefWindowProcA(h, m, w, l);
}

}  // namespace

TEST_F(AdvSearchTest, PlaybackButtonsReachTheQuickSearchWindowAndTheWindowsMoveTogether) {
  SetWindowLongPtrA(m_hQuick, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&RecordingQuickProc));
  CreateWindowFor(m_hQuick);
  const struct {
    int id;
    UINT msg;
  } buttons[] = {{IDC_AS_PRE1, 0x801F},  {IDC_AS_PRE10, 0x8020},  {IDC_AS_PAUSE, 0x8021}, {IDC_AS_NEXT1, 0x8022},
                 {IDC_AS_NEXT10, 0x8023}, {IDC_AS_SIZE, 0x8024},  {IDC_AS_SWITCH, 0x8025}, {IDC_AS_REPLEX, 0x8026},
                 {IDC_AS_PLAY, 0x8027},  {IDC_AS_EXIT, 0x8029}};
  for (const auto& b : buttons) {
    g_quickMessages.clear();
    Click(b.id);
    ASSERT_FALSE(g_quickMessages.empty()) << b.id;
    EXPECT_EQ(b.msg, g_quickMessages.front()) << b.id;
  }

  // Dragging the window's surface moves both windows by the same distance.
  RECT a0, q0, a1, q1;
  GetWindowRect(m_pDlg->m_hWnd, &a0);
  GetWindowRect(m_hQuick, &q0);
  SendMessageA(m_pDlg->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(600, 110));
  SendMessageA(m_pDlg->m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(620, 100));
  SendMessageA(m_pDlg->m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(620, 100));
  GetWindowRect(m_pDlg->m_hWnd, &a1);
  GetWindowRect(m_hQuick, &q1);
  EXPECT_EQ(20, a1.left - a0.left);
  EXPECT_EQ(-10, a1.top - a0.top);
  EXPECT_EQ(20, q1.left - q0.left);
  EXPECT_EQ(-10, q1.top - q0.top);
  // And it follows the quick search window while shown.
  SetWindowPos(m_hQuick, nullptr, 40, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  m_pDlg->Reposition(0);
  GetWindowRect(m_pDlg->m_hWnd, &a1);
  EXPECT_EQ(40 + ts::GetSkinTable().advDlg[0].ptPos.x, a1.left);
  EXPECT_EQ(30 + ts::GetSkinTable().advDlg[0].ptPos.y, a1.top);
}

TEST_F(AdvSearchTest, TheSlideIgnoresASecondToggleAndEndsAtTheTargetRectangle) {
  CreateWindowFor(m_hQuick);
  m_pDlg->Close();
  ASSERT_TRUE(m_pDlg->IsHidden());
  ts::SkinAdvDlg& a = ts::GetSkinTable().advDlg[1];
  const int appear = a.nAppearType;
  a.nAppearType = 2;  // grows leftwards from the right edge
  const DWORD start = GetTickCount();
  m_pDlg->ToggleShow(1);
  m_pDlg->ToggleShow(1);  // ignored: the first slide runs
  EXPECT_FALSE(m_pDlg->IsHidden());
  EXPECT_TRUE(m_pDlg->IsAnimating());
  // Everything but the timers handled: the first step comes only with the slide's timer.
  MSG msg;
  for (int i = 0; i < 10000 && (PeekMessageA(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
                                PeekMessageA(&msg, nullptr, WM_TIMER + 1, 0xFFFF, PM_REMOVE));
       ++i) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  EXPECT_FALSE(IsWindowVisible(m_pDlg->m_hWnd));
  const RECT t = m_pDlg->TargetRect(1);
  bool grewFromRight = true;
  while (m_pDlg->IsAnimating() && GetTickCount() - start < 30000) {
    tstest::PumpMessages(5);
    RECT r;
    GetWindowRect(m_pDlg->m_hWnd, &r);
    if (IsWindowVisible(m_pDlg->m_hWnd) && (r.right != t.right || r.top != t.top)) grewFromRight = false;
  }
  EXPECT_FALSE(m_pDlg->IsAnimating());
  EXPECT_TRUE(grewFromRight);
  RECT r;
  GetWindowRect(m_pDlg->m_hWnd, &r);
  EXPECT_TRUE(EqualRect(&r, &t));
  EXPECT_TRUE(IsWindowVisible(m_pDlg->m_hWnd));
  // AppearType 0: out at once.
  a.nAppearType = 0;
  m_pDlg->ToggleShow(1);
  EXPECT_TRUE(WaitFor([&] { return !m_pDlg->IsAnimating(); }, 20000));
  EXPECT_FALSE(IsWindowVisible(m_pDlg->m_hWnd));
  a.nAppearType = appear;
}

// A copy the list's loader began for the rows of one search (held at its start) and ended
// after the next search started: it shows no row of the old search, whatever the new one found.
TEST_F(AdvSearchTest, ALoaderPassBegunBeforeANewSearchShowsNoRowOfTheOldOne) {
  std::string err;
  ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, 1), MakeTime(2024, 5, 1),
                                {{1, 9, 0, 0, 0, 0, "OLD 1"}, {1, 9, 5, 0, 0, 0, "OLD 2"}}, &err))
      << err;
  ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, 3), MakeTime(2024, 5, 3), {{2, 11, 0, 0, 0, 0, "NEW 1"}}, &err))
      << err;
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  CAdvResultList& list = m_pDlg->ResultList();
  struct Case {
    int day;           // the next search's day (2: no file)
    const char* row0;  // what row 0 shows after the held pass; null: nothing cached
  } cases[] = {{2, nullptr}, {3, "NEW 1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.day);
    SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59));
    SearchAndWait();
    ASSERT_TRUE(ShowRow(1));
    HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr), gate = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    list.SetPassHook([=] {
      SetEvent(reached);
      WaitForSingleObject(gate, 60000);
    });
    list.ResetCache();
    InvalidateRect(list.m_hWnd, nullptr, FALSE);
    ASSERT_TRUE(WaitFor([&] { return WaitForSingleObject(reached, 0) == WAIT_OBJECT_0; }, 20000));
    list.SetPassHook(nullptr);
    SetPeriod(MakeTime(2024, 5, c.day), MakeTime(2024, 5, c.day, 23, 59, 59));
    SearchAndWait();
    const LONG loads = list.LoadCount();
    SetEvent(gate);
    // Not pumping: a paint of the empty list would hide what the pass left.
    for (DWORD start = GetTickCount(); list.LoadCount() == loads && GetTickCount() - start < 20000;) Sleep(1);
    ASSERT_GT(list.LoadCount(), loads);
    int first = 0, last = 0;
    list.CacheRange(&first, &last);
    SYSTEMTIME t{};
    int device = 0, dst = 0;
    if (!c.row0) {
      EXPECT_EQ(-1, first);
      EXPECT_EQ("<not cached>", Cell(0, 2));
      EXPECT_FALSE(list.GetRowTarget(0, &t, &device, &dst)) << "a double click would jump to an old record";
    } else {
      ASSERT_TRUE(ShowRow(0));
      EXPECT_EQ(c.row0, Cell(0, 2));
    }
    CloseHandle(reached);
    CloseHandle(gate);
  }
}

// A copy of the list's loader gives the store up at once while a reset or a stopped worker
// waits for it, and copies every row when nothing does.
TEST_F(AdvSearchTest, ALoaderCopyGivesTheStoreUpWhileAWaitIsCounted) {
  std::string err;
  ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, 1), MakeTime(2024, 5, 1),
                                {{1, 9, 0, 0, 0, 0, "A"}, {1, 10, 0, 0, 0, 0, "B"}, {1, 11, 0, 0, 0, 0, "C"}}, &err))
      << err;
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 1, 23, 59, 59));
  SearchAndWait();
  ASSERT_EQ(3, ItemCount());
  CAdvResultList& list = m_pDlg->ResultList();
  int first = 0, last = 0;
  bool cut = false;
  {
    ResultStoreWanted wanted;
    EXPECT_EQ(0, list.Refresh_RowHitDB_CopyData(0, &first, &last, nullptr, &cut));
    EXPECT_TRUE(cut);
  }
  EXPECT_EQ(3, list.Refresh_RowHitDB_CopyData(0, &first, &last, nullptr, &cut));
  EXPECT_FALSE(cut);
  EXPECT_EQ(2, last);
  // Every chunk the copies opened is closed again.
  CsLock lock(g_mtxResultStore);
  for (AdvResultChunk* c : g_AdvResultStore.Chunks()) EXPECT_FALSE(c->bOpen) << c->strQuery;
}

// The thread that freed the last batch of old results; holds it at the installed gate.
volatile DWORD g_freeingThread = 0;
void HoldFreeing() {
  g_freeingThread = GetCurrentThreadId();
  tstest::Gate::HoldCurrent();
}

// The rows of the search before are freed off the window thread: while they are held there,
// the next search runs and shows its own rows and the window is destroyed, neither waiting for
// them; let go, every old chunk is freed and none was touched after.
TEST_F(AdvSearchTest, OldResultsAreFreedOffTheWindowThreadWhileTheNextSearchAndTheWindowsEndGoOn) {
  std::vector<advtest::Line> hourly;
  for (int h = 0; h < 8; ++h) hourly.push_back({1, h, 30, 0, 0, 0, "L" + std::to_string(h)});
  std::string err;
  for (int d = 1; d <= 3; ++d)
    ASSERT_TRUE(advtest::WriteDay(DayPath(m_dir, 2024, 5, d), MakeTime(2024, 5, d), hourly, &err)) << err;
  tstest::FreedMemoryWatch watch(sizeof(AdvResultChunk));
  CreateWindowFor(m_hQuick);
  CheckAllPos();
  SetPeriod(MakeTime(2024, 5, 1), MakeTime(2024, 5, 3, 23, 59, 59));
  SearchAndWait();
  ASSERT_EQ(24, ItemCount());
  ASSERT_TRUE(ShowRow(23));
  {
    CsLock lock(g_mtxResultStore);
    ASSERT_EQ(24u, g_AdvResultStore.Chunks().size());  // one an hour
  }

  tstest::Gate gate;
  gate.Install();
  GetAdvWorkerHooks().freeing = &HoldFreeing;
  SetPeriod(MakeTime(2024, 5, 3), MakeTime(2024, 5, 3, 23, 59, 59));
  SearchAndWait();
  ASSERT_TRUE(gate.WaitReached()) << "the old results were not handed off";
  EXPECT_NE(GetCurrentThreadId(), g_freeingThread);
  EXPECT_EQ(1, AdvResultsBeingFreed());
  ASSERT_EQ(8, ItemCount());
  ASSERT_TRUE(ShowRow(7));
  EXPECT_EQ("2024/05/03 07:30:00", Cell(7, 1));
  EXPECT_EQ("L7", Cell(7, 2));

  const int freed = watch.Freed();
  delete m_pDlg;
  m_pDlg = nullptr;
  ASSERT_TRUE(WaitFor([&] { return gate.Holds() == 2; }, 30000)) << "the window's own results were not handed off";
  {
    CsLock lock(g_mtxResultStore);
    EXPECT_TRUE(g_AdvResultStore.Chunks().empty());
  }
  gate.Open();
  ASSERT_TRUE(WaitFor([] { return AdvResultsBeingFreed() == 0; }, 60000));
  // The watch keeps its own pages for the first 64 objects of the size: it saw every chunk.
  ASSERT_LT(watch.Allocated(), 64);
  EXPECT_GE(watch.Freed() - freed, 24 + 8) << "chunks left unfreed";
  EXPECT_FALSE(watch.Touched()) << "a freed chunk was used";
  ResetAdvWorkerHooks();
}

// The POS combo's drop-down tree with its check boxes, made and destroyed with the window.
TEST_F(AdvSearchTest, WindowsWhosePosTreeWasDroppedLeaveNoGdiObjectsBehind) {
  auto cycle = [&] {
    CreateWindowFor(m_hQuick);
    m_pDlg->PosCombo().ToggleDropDown();
    ASSERT_TRUE(m_pDlg->PosCombo().IsDropped());
    m_pDlg->PosCombo().CloseDropDown();
    delete m_pDlg;
    m_pDlg = nullptr;
    tstest::PumpMessages(10);
  };
  for (int i = 0; i < 2; ++i) cycle();
  const int gdi = leak::GdiObjects();
  const int windows = leak::Windows();
  for (int i = 0; i < 20; ++i) cycle();
  EXPECT_LE(leak::GdiObjects() - gdi, 4) << "each tree's check-box images stay behind";
  EXPECT_EQ(windows, leak::Windows());
}
