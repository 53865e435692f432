// The record lists in a dialog of their own, filled from real day files through the
// record store: jumps, playback, status rows, keyword colours, commands.
#include <gtest/gtest.h>


#include <string>
#include <vector>

#include "module/Globals.h"
#include "quicksearch/PosRecordList.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "store/DayDbList.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"
#include "tests/record_list/ListFixture.h"
#include "tests/support/TestSupport.h"
#include "ui/Dialog.h"

using listtest::At;
using listtest::Row;

namespace {

const SYSTEMTIME kDay1 = ts::MakeTime(2024, 5, 20);
const SYSTEMTIME kDay2 = ts::MakeTime(2024, 5, 21);
const SYSTEMTIME kDay3 = ts::MakeTime(2024, 5, 22);  // today

SYSTEMTIME T(const SYSTEMTIME& d, int h, int mi, int s, int ms = 0) {
  return ts::MakeTime(d.wYear, d.wMonth, d.wDay, h, mi, s, ms);
}

std::string Str(const SYSTEMTIME& t) { return ts::TimeKey(t); }

// Parent of the lists; counts the commands the lists post.
class HostDlg : public ui::Dialog {
 public:
  HostDlg() : ui::Dialog(IDD_OVERLAPPED, nullptr) {}
  int nFindImage = 0, nDisplay = 0, nColumns = 0;
  HWND hFindSource = nullptr;

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_COMMAND) {
      if (LOWORD(wParam) == ID_FIND_IMAGE) {
        ++nFindImage;
        hFindSource = reinterpret_cast<HWND>(lParam);
      } else if (LOWORD(wParam) == ID_LIST_DISPLAY) {
        ++nDisplay;
      } else if (LOWORD(wParam) == ID_LIST_COLUMNS) {
        ++nColumns;
      }
    }
    return ui::Dialog::WindowProc(msg, wParam, lParam);
  }
};

// The day-1 lines most tests use: a, b, ... at the times given; d is on time line 1.
std::vector<Row> Day1Rows(const SYSTEMTIME& d = kDay1) {
  return {At(d, 10, 0, 3, 900, "a"), At(d, 10, 0, 4, 0, "b"),   At(d, 10, 0, 4, 1, "c"),
          At(d, 10, 0, 4, 500, "d", 1), At(d, 10, 0, 5, 0, "e"), At(d, 10, 0, 5, 1, "f"),
          At(d, 10, 0, 5, 300, "g"), At(d, 10, 0, 6, 0, "h")};
}

class RecordListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    dir = tstest::FreshDir("record_list_" +
                           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    CreateDirectoryA((dir + "DataBase\\").c_str(), nullptr);
    g_strDBRoot = dir;
    g_wDBMode = 0;
    access.SetToday(kDay3);
    access.SetCamera(0);
    access.SetSourceMode(0);
    lists.Bind(&access);
    lists.SetPeriod(kDay1, kDay3);
    lists.SetTimeline(0);
    ASSERT_TRUE(dlg.Create(IDD_OVERLAPPED, nullptr));
    SetWindowPos(dlg.m_hWnd, nullptr, 0, 0, 520, 330, SWP_NOZORDER | SWP_NOMOVE);
    ShowWindow(dlg.m_hWnd, SW_SHOWNOACTIVATE);
    RECT rc{8, 8, 488, 280};
    ASSERT_TRUE(lists.CreateLists(dlg.m_hWnd, rc, nullptr));
    ASSERT_EQ(&lists.List(0), lists.CurrentList());
  }
  void TearDown() override {
    dlg.DestroyWindow();
  }
  void Day(const SYSTEMTIME& d, const std::vector<Row>& rows, const std::vector<listtest::Keyword>& kw = {}) {
    std::string err;
    ASSERT_TRUE(listtest::WriteRegisterFile(dir + "DataBase\\" + FormatDayFileName(kPosFilePattern, d), rows, kw,
                                            &err))
        << err;
  }
  void BuildList() {
    BuildRegisterDayList(days, kDay1, kDay3, 0, &access);
    access.SetDayList(&days);
  }
  CPosRecordList& List0() { return lists.List(0); }
  std::vector<std::string> Texts(CPosRecordList& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.RowCount(); ++i) v.push_back(l.RowText(i, 1));
    return v;
  }
  std::vector<std::string> ItemTimes(CPosRecordList& l) {
    std::vector<std::string> v;
    for (int i = 0; i < l.RowCount(); ++i) v.push_back(l.ItemAt(i) ? Str(l.ItemAt(i)->ItemTime) : "-");
    return v;
  }

  std::string dir;
  DayDbList days;         // outlives the access object, which may hold one of its tables
  RecordAccess access;
  PosRecordLists lists;
  HostDlg dlg;
};

typedef std::vector<std::string> Strings;

// Pixels of a colour in a row band of a window's client area, as it shows on screen.
int CountPixels(HWND hWnd, int top, int bottom, COLORREF c) {
  RECT rc;
  GetClientRect(hWnd, &rc);
  const int w = rc.right, h = bottom - top;
  if (w <= 0 || h <= 0) return 0;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = GetDC(hWnd);
  HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, dc, 0, top, SRCCOPY);
  GdiFlush();
  const DWORD want = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
  int n = 0;
  for (int i = 0; i < w * h; ++i)
    if ((static_cast<const DWORD*>(bits)[i] & 0xFFFFFF) == want) ++n;
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
  ReleaseDC(hWnd, dc);
  return n;
}

DWORD WINAPI TryTake(void* p) {
  HANDLE h = static_cast<HANDLE>(p);
  DWORD r = WaitForSingleObject(h, 0);
  if (r == WAIT_OBJECT_0) ReleaseMutex(h);
  return r;
}

// Whether another thread can take the mutex at once.
bool MutexFree(HANDLE h) {
  HANDLE t = CreateThread(nullptr, 0, &TryTake, h, 0, nullptr);
  WaitForSingleObject(t, 5000);
  DWORD code = 1;
  GetExitCodeThread(t, &code);
  CloseHandle(t);
  return code == WAIT_OBJECT_0;
}

TEST_F(RecordListTest, JumpListsTheLastSecondOfTheTimeline) {
  Day(kDay1, Day1Rows());
  BuildList();
  struct Case {
    SYSTEMTIME t;
    int timeline;
    Strings rows;
  } cases[] = {
      {T(kDay1, 10, 0, 5, 0), 0, {"c", "e"}},    // after 10:00:04.000 up to 10:00:05.000; d is time line 1
      {T(kDay1, 10, 0, 5, 300), 0, {"f", "g"}},  // after 10:00:05.000
      {T(kDay1, 10, 0, 4, 0), 0, {"a", "b"}},
      {T(kDay1, 10, 0, 5, 0), 1, {"d"}},
      {T(kDay1, 9, 0, 0, 0), 0, {}},
      {T(kDay1, 10, 0, 6, 0), 0, {"f", "g", "h"}},
      {T(kDay1, 10, 0, 7, 0), 0, {}},  // the seek ends on the last record, which lies at the window start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.t) + " timeline " + std::to_string(c.timeline));
    lists.ClearRecordLists();
    lists.SetTimeline(c.timeline);
    lists.ShowRecordsAt(c.t, -1);
    EXPECT_EQ(c.rows, Texts(List0()));
    EXPECT_EQ(LIST_NORMAL, List0().State());
    for (const std::string& it : ItemTimes(List0())) EXPECT_EQ(Str(c.t), it);  // jump rows carry T
    if (!c.rows.empty()) {
      EXPECT_EQ(List0().RowCount() - 1, List0().FirstSelected());
      EXPECT_EQ(10, List0().ImageAt(0));  // EVENT 9 + 1
      EXPECT_TRUE(access.Mark().IsSet());
    } else {
      EXPECT_EQ(0, lists.FirstListed().wYear);
    }
  }
  // The span of the last jump: first and last record times.
  lists.ClearRecordLists();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 5, 0), -1);
  EXPECT_EQ(Str(T(kDay1, 10, 0, 4, 1)), Str(lists.FirstListed()));
  EXPECT_EQ(Str(T(kDay1, 10, 0, 5, 0)), Str(lists.LastListed()));
  EXPECT_EQ(2, lists.RowsAdded());
}

TEST_F(RecordListTest, PreviousFrameStartsTheJumpWindow) {
  Day(kDay1, Day1Rows());
  BuildList();
  lists.SetPreviousFrameSource([](SYSTEMTIME* p) {
    *p = T(kDay1, 10, 0, 4, 0);
    return true;
  });
  lists.ShowRecordsAt(T(kDay1, 10, 0, 5, 300), -1);
  EXPECT_EQ((Strings{"c", "e", "f", "g"}), Texts(List0()));
}

TEST_F(RecordListTest, ListSpanningTheTimeIsKept) {
  Day(kDay1, Day1Rows());
  BuildList();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 5, 0), -1);
  lists.AppendPlaybackRecords(T(kDay1, 10, 0, 6, 0), T(kDay1, 10, 0, 6, 40));
  const Strings spanning{"c", "e", "f", "g", "h"};
  ASSERT_EQ(spanning, Texts(List0()));
  lists.ShowRecordsAt(T(kDay1, 10, 0, 5, 300), -1);  // first 04.001 <= T < last 06.000
  EXPECT_EQ(spanning, Texts(List0()));
  lists.ShowRecordsAt(T(kDay1, 10, 0, 6, 0), -1);  // T not before the last: rebuilt
  EXPECT_EQ((Strings{"f", "g", "h"}), Texts(List0()));
}

TEST_F(RecordListTest, AbsolutePositionMarksTheRecordAndZeroAppends) {
  Day(kDay1, Day1Rows());
  BuildList();
  // No record in the window: the mark stays on the requested position.
  lists.ShowRecordsAt(T(kDay1, 9, 0, 0, 0), 3);
  ASSERT_TRUE(access.Mark().IsSet());
  ASSERT_TRUE(access.RestoreMark());
  EXPECT_EQ(3, access.Cursor().GetDb()->GetAbsolutePosition());
  EXPECT_EQ(0, List0().RowCount());

  // Position 0 appends to what is listed instead of clearing it.
  lists.ShowRecordsAt(T(kDay1, 10, 0, 4, 0), -1);
  lists.ShowRecordsAt(T(kDay1, 10, 0, 6, 0), 0);
  EXPECT_EQ((Strings{"a", "b", "f", "g", "h"}), Texts(List0()));
  // Any other position clears first.
  lists.ShowRecordsAt(T(kDay1, 10, 0, 6, 0), 2);
  EXPECT_EQ((Strings{"f", "g", "h"}), Texts(List0()));
}

TEST_F(RecordListTest, PlaybackAppendsExactlyThePassedRecords) {
  Day(kDay1, Day1Rows());
  BuildList();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 4, 0), -1);
  ASSERT_EQ((Strings{"a", "b"}), Texts(List0()));
  struct Tick {
    SYSTEMTIME c;
    Strings rows;
  } ticks[] = {
      {T(kDay1, 10, 0, 4, 0), {"a", "b"}},
      {T(kDay1, 10, 0, 4, 40), {"a", "b", "c"}},
      {T(kDay1, 10, 0, 5, 0), {"a", "b", "c", "e"}},
      {T(kDay1, 10, 0, 5, 0), {"a", "b", "c", "e"}},  // the same frame again adds nothing
      {T(kDay1, 10, 0, 5, 300), {"a", "b", "c", "e", "f", "g"}},
      {T(kDay1, 10, 0, 9, 0), {"a", "b", "c", "e", "f", "g", "h"}},
      {T(kDay1, 10, 0, 9, 40), {"a", "b", "c", "e", "f", "g", "h"}},
  };
  for (const Tick& k : ticks) {
    SYSTEMTIME next = k.c;
    ts::AddMilliseconds(next, 40);
    lists.AppendPlaybackRecords(k.c, next);
    EXPECT_EQ(k.rows, Texts(List0())) << Str(k.c);
  }
  // Playback rows carry their own time.
  const PosListItem* g = List0().ItemAt(5);
  ASSERT_TRUE(g);
  EXPECT_EQ(Str(T(kDay1, 10, 0, 5, 300)), Str(g->ItemTime));
  EXPECT_EQ(Str(T(kDay1, 10, 0, 4, 0)), Str(List0().ItemAt(0)->ItemTime));
}

TEST_F(RecordListTest, PlaybackCrossesMidnightIntoTheNextDay) {
  Day(kDay1, {At(kDay1, 23, 59, 58, 0, "x1"), At(kDay1, 23, 59, 59, 500, "x2")});
  Day(kDay2, {At(kDay2, 0, 0, 0, 200, "y1"), At(kDay2, 0, 0, 1, 0, "y2"), At(kDay2, 0, 0, 3, 0, "y3")});
  BuildList();
  ASSERT_EQ(2, days.Count());
  lists.ShowRecordsAt(T(kDay1, 23, 59, 58, 0), -1);
  ASSERT_EQ((Strings{"x1"}), Texts(List0()));
  SYSTEMTIME c = T(kDay1, 23, 59, 58, 0);
  for (int i = 0; i < 150; ++i) {  // 6 seconds of 40 ms frames
    ts::AddMilliseconds(c, 40);
    SYSTEMTIME next = c;
    ts::AddMilliseconds(next, 40);
    lists.AppendPlaybackRecords(c, next);
  }
  EXPECT_EQ((Strings{"x1", "x2", "y1", "y2", "y3"}), Texts(List0()));
  EXPECT_EQ(Str(kDay2), Str(access.Cursor().GetDay()));
}

TEST_F(RecordListTest, PlaybackListsSparseRecordsAndSkipsAfterAGap) {
  // Lines ten minutes apart are still listed when playback passes them.
  Day(kDay1, {At(kDay1, 10, 0, 0, 0, "p"), At(kDay1, 10, 10, 0, 0, "q"), At(kDay1, 10, 20, 0, 0, "r"),
              At(kDay1, 10, 40, 0, 0, "s")});
  BuildList();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 0, 0), -1);
  ASSERT_EQ((Strings{"p"}), Texts(List0()));
  SYSTEMTIME c = T(kDay1, 10, 9, 59, 0);
  for (int i = 0; i <= 50; ++i, ts::AddMilliseconds(c, 40)) lists.AppendPlaybackRecords(c, c);
  EXPECT_EQ((Strings{"p", "q"}), Texts(List0()));
  // The frame time leaps more than five minutes past the last line: r is passed over.
  lists.AppendPlaybackRecords(T(kDay1, 10, 25, 0), T(kDay1, 10, 25, 0));
  EXPECT_EQ((Strings{"p", "q"}), Texts(List0()));
  lists.AppendPlaybackRecords(T(kDay1, 10, 40, 0), T(kDay1, 10, 40, 0));
  EXPECT_EQ((Strings{"p", "q", "s"}), Texts(List0()));
  // Past the last line of the last day: the list stays as it is.
  lists.AppendPlaybackRecords(T(kDay1, 11, 0, 0), T(kDay1, 11, 0, 0));
  EXPECT_EQ((Strings{"p", "q", "s"}), Texts(List0()));
}

TEST_F(RecordListTest, PlaybackClearsWhenNothingFollowsALeap) {
  Day(kDay1, {At(kDay1, 10, 0, 0, 0, "p"), At(kDay1, 10, 20, 0, 0, "r")});
  BuildList();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 0, 0), -1);
  ASSERT_EQ((Strings{"p"}), Texts(List0()));
  // r follows the mark, but the frame time is far beyond it and no record lies after it.
  lists.AppendPlaybackRecords(T(kDay1, 10, 30, 0), T(kDay1, 10, 30, 0));
  EXPECT_EQ(0, List0().RowCount());
  EXPECT_FALSE(access.Mark().IsSet());
  EXPECT_EQ(0, lists.LastListed().wYear);
}

TEST_F(RecordListTest, TodaysHostTableIsReadUnderItsMutexAndPicksUpNewLines) {
  g_wDBMode = DBMODE_LIVE;
  Day(kDay1, Day1Rows());
  std::string err;
  const std::string hostPath = dir + "host.mdb";
  ASSERT_TRUE(listtest::WriteRegisterFile(hostPath, Day1Rows(kDay3), {}, &err)) << err;
  CTalDB host;
  host.SetAccessProvider(hostPath.c_str(), "DATA_REGISTER01", "");
  host.SetSort("ID");
  ASSERT_TRUE(host.OpenEx(nullptr, 1, 1));
  HANDLE hMutex = CreateMutexA(nullptr, FALSE, nullptr);
  HostDBPair pair;
  pair.pDb = &host;
  pair.hMutex = hMutex;
  g_PosDBArray = {&pair};
  BuildList();

  lists.ShowRecordsAt(T(kDay3, 10, 0, 5), -1);
  EXPECT_EQ(&host, access.Cursor().GetDb());
  EXPECT_EQ((Strings{"c", "e"}), Texts(List0()));
  EXPECT_TRUE(MutexFree(hMutex));
  lists.AppendPlaybackRecords(T(kDay3, 10, 0, 6), T(kDay3, 10, 0, 6, 40));
  EXPECT_EQ((Strings{"c", "e", "f", "g", "h"}), Texts(List0()));
  EXPECT_TRUE(MutexFree(hMutex));
  // At the end of today's table playback waits for the host's next line.
  lists.AppendPlaybackRecords(T(kDay3, 10, 0, 7), T(kDay3, 10, 0, 7, 40));
  EXPECT_EQ(5, List0().RowCount());
  ASSERT_TRUE(host.Execute("INSERT INTO DATA_REGISTER01 VALUES (9, '2024-05-22 10:00:07', 500, 0, 9, 1, 1, 'new', "
                           "'', 0)"));
  lists.AppendPlaybackRecords(T(kDay3, 10, 0, 8), T(kDay3, 10, 0, 8, 40));
  EXPECT_EQ((Strings{"c", "e", "f", "g", "h", "new"}), Texts(List0()));
  EXPECT_TRUE(MutexFree(hMutex));

  access.ResetCursor();
  access.ClearMark();
  CloseHandle(hMutex);
}

TEST_F(RecordListTest, BeforePlayAppendsFromTheMarkToTheCurrentTime) {
  Day(kDay1, Day1Rows());
  BuildList();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 4, 0), -1);
  lists.AppendRecordsBeforePlay(T(kDay1, 10, 0, 5, 1));
  EXPECT_EQ((Strings{"a", "b", "c", "e", "f"}), Texts(List0()));
  EXPECT_EQ(Str(T(kDay1, 10, 0, 5, 1)), Str(List0().ItemAt(4)->ItemTime));
}

TEST_F(RecordListTest, StatusRows) {
  Day(kDay2, Day1Rows(kDay2));  // day 1 has no file
  // An empty table is no database either.
  Day(kDay3, {});
  BuildList();
  ASSERT_EQ(1, days.Count());

  lists.ShowRecordsAt(T(kDay1, 10, 0, 5), -1);
  EXPECT_EQ(LIST_NO_DATA, List0().State());
  EXPECT_EQ((Strings{"No Data"}), Texts(List0()));
  EXPECT_EQ(nullptr, List0().ItemAt(0));
  lists.ShowRecordsAt(T(kDay1, 11, 0, 5), -1);  // same day: still one row
  EXPECT_EQ(1, List0().RowCount());
  lists.ShowRecordsAt(T(kDay3, 11, 0, 5), -1);  // another date, no data again
  EXPECT_EQ((Strings{"No Data"}), Texts(List0()));
  EXPECT_EQ(Str(T(kDay3, 11, 0, 5)), Str(List0().StatusDate()));

  // Double-clicking the status row posts the command but there is no row time to show.
  List0().SelectRow(0);
  SendMessageA(List0().m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 30));
  tstest::PumpMessages(50);
  EXPECT_EQ(1, dlg.nFindImage);
  EXPECT_FALSE(List0().SelectedItemTime(nullptr));

  // Outside the search period.
  SYSTEMTIME late = kDay3;
  ts::AddDays(late, 1);
  lists.ShowRecordsAt(late, -1);
  EXPECT_EQ(LIST_OUT_OF_RANGE, List0().State());
  EXPECT_EQ((Strings{"Out of search range"}), Texts(List0()));
  lists.ShowRecordsAt(late, -1);
  EXPECT_EQ(1, List0().RowCount());

  // A record of another date replaces the status row.
  lists.ShowRecordsAt(T(kDay2, 10, 0, 5), -1);
  EXPECT_EQ(LIST_NORMAL, List0().State());
  EXPECT_EQ((Strings{"c", "e"}), Texts(List0()));
  // A status row for the same date as a list of records replaces the records.
  List0().ShowNoData(T(kDay2, 10, 0, 5));
  EXPECT_EQ((Strings{"No Data"}), Texts(List0()));
  List0().AppendRecord("z", T(kDay2, 1, 2, 3), 3, nullptr, 0);
  EXPECT_EQ((Strings{"z"}), Texts(List0()));
  EXPECT_EQ(LIST_NORMAL, List0().State());
}

TEST_F(RecordListTest, KeywordColoursFromTheStoreAndIncompleteRecords) {
  std::vector<Row> rows = {At(kDay1, 10, 0, 4, 100, "TOTAL 12.00 VOID", 0, 0x5),
                           At(kDay1, 10, 0, 4, 200, "no key", 0, 0), At(kDay1, 10, 0, 4, 300, "null event"),
                           At(kDay1, 10, 0, 4, 400, "null content"), At(kDay1, 10, 0, 4, 500, "null key"),
                           At(kDay1, 10, 0, 4, 600, "unknown key", 0, 0x2)};
  rows[2].NullEvent = true;
  rows[3].NullContent = true;
  rows[4].NullColorKey = true;
  rows[1].Event = 0;  // a transaction start
  Day(kDay1, rows, {{3, 1, "VOID", RGB(255, 0, 0)}, {1, 4, "TOTAL", RGB(0, 0, 255)}, {5, 2, "12", RGB(0, 128, 0)}});
  BuildList();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 5), -1);
  ASSERT_EQ((Strings{"TOTAL 12.00 VOID", "no key", "unknown key"}), Texts(List0()));
  const PosListItem* first = List0().ItemAt(0);
  ASSERT_TRUE(first);
  ASSERT_EQ(2, first->nHighlights);
  EXPECT_STREQ("TOTAL", first->pHighlights[0].szKeyword);
  EXPECT_EQ(4, first->pHighlights[0].nOrder);
  EXPECT_EQ(RGB(0, 0, 255), first->pHighlights[0].crColour);
  EXPECT_STREQ("VOID", first->pHighlights[1].szKeyword);
  EXPECT_EQ(0, List0().ItemAt(1)->nHighlights);
  EXPECT_EQ(nullptr, List0().ItemAt(1)->pHighlights);
  EXPECT_EQ(1, List0().ImageAt(1));  // EVENT 0 + 1
  EXPECT_EQ(0, List0().ItemAt(2)->nHighlights);
  EXPECT_EQ(3, lists.RowsAdded());
  EXPECT_EQ(1, lists.ZeroEventRows());

  // Picture of the list with its coloured keywords.
  List0().SelectRow(1);
  UpdateWindow(dlg.m_hWnd);
  tstest::PumpMessages(100);
  // The keywords of the first row are painted in their colours (custom draw reached the list).
  RECT r0{}, r1{};
  r0.left = r1.left = LVIR_BOUNDS;
  ASSERT_TRUE(SendMessageA(List0().m_hWnd, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r0)));
  ASSERT_TRUE(SendMessageA(List0().m_hWnd, LVM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r1)));
  EXPECT_GT(CountPixels(List0().m_hWnd, r0.top, r0.bottom, RGB(0, 0, 255)), 10);  // TOTAL
  EXPECT_GT(CountPixels(List0().m_hWnd, r0.top, r0.bottom, RGB(255, 0, 0)), 5);   // VOID
  EXPECT_EQ(0, CountPixels(List0().m_hWnd, r0.top, r0.bottom, RGB(0, 128, 0)));   // key 5 is not in the mask
  // The selected row is filled with the highlight colour.
  EXPECT_GT(CountPixels(List0().m_hWnd, r1.top, r1.bottom, GetSysColor(COLOR_HIGHLIGHT)), 100);
  EXPECT_FALSE(tstest::CaptureWindowPng(dlg.m_hWnd, "record_list").empty());
}

TEST_F(RecordListTest, ClearEmptiesBothListsAndTheMark) {
  Day(kDay1, Day1Rows());
  BuildList();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 5), -1);
  lists.List(1).AppendRecord("monitor", T(kDay1, 8, 9, 10), 1, nullptr, 0);
  ASSERT_TRUE(access.Mark().IsSet());
  lists.ClearRecordLists();
  EXPECT_EQ(0, lists.List(0).RowCount());
  EXPECT_EQ(0, lists.List(1).RowCount());
  EXPECT_EQ(0, lists.RowsAdded());
  EXPECT_EQ(0, lists.FirstListed().wYear);
  EXPECT_EQ(0, lists.LastListed().wYear);
  EXPECT_FALSE(access.Mark().IsSet());
}

TEST_F(RecordListTest, MonitorListShowsTheTimeColumnAndPlaybackLeavesItAlone) {
  Day(kDay1, Day1Rows());
  BuildList();
  CPosRecordList& mon = lists.List(1);
  lists.ShowSourceMode(1);
  EXPECT_EQ(&mon, lists.CurrentList());
  EXPECT_TRUE(IsWindowVisible(mon.m_hWnd));
  EXPECT_FALSE(IsWindowVisible(List0().m_hWnd));
  HWND header = reinterpret_cast<HWND>(SendMessageA(mon.m_hWnd, LVM_GETHEADER, 0, 0));
  EXPECT_EQ(3, static_cast<int>(SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)));
  // The columns share the list width (480) inside the border and the vertical scroll bar,
  // so that no horizontal scroll bar shows: 16, w - w/4 - 16, w/4.
  const int w = 480 - 2 * GetSystemMetrics(SM_CXBORDER) - GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(16, static_cast<int>(SendMessageA(mon.m_hWnd, LVM_GETCOLUMNWIDTH, 0, 0)));
  EXPECT_EQ(w - w / 4 - 16, static_cast<int>(SendMessageA(mon.m_hWnd, LVM_GETCOLUMNWIDTH, 1, 0)));
  EXPECT_EQ(w / 4, static_cast<int>(SendMessageA(mon.m_hWnd, LVM_GETCOLUMNWIDTH, 2, 0)));
  EXPECT_EQ(w - 16, static_cast<int>(SendMessageA(List0().m_hWnd, LVM_GETCOLUMNWIDTH, 1, 0)));
  RECT rc;
  GetClientRect(List0().m_hWnd, &rc);
  EXPECT_LE(16 + w - 16, rc.right) << "the columns fit the list";

  // A found record goes to the visible list and shows its own time.
  ASSERT_TRUE(access.OpenDayExact(kDay1, 0));
  access.Cursor().GetDb()->SetAbsolutePosition(7);
  lists.ShowFoundRecord(access.Cursor().GetDb(), T(kDay1, 10, 0, 5, 300), nullptr);
  EXPECT_EQ((Strings{"g"}), Texts(mon));
  EXPECT_EQ("10:00:05", mon.RowText(0, 2));

  access.SetSourceMode(1);
  lists.AppendPlaybackRecords(T(kDay1, 10, 0, 6), T(kDay1, 10, 0, 6, 40));
  EXPECT_EQ(0, List0().RowCount());
  EXPECT_EQ(1, mon.RowCount());
  // A jump in the monitor mode clears the lists and lists nothing.
  lists.ShowRecordsAt(T(kDay1, 10, 0, 5), -1);
  EXPECT_EQ(0, List0().RowCount());
  EXPECT_EQ(0, mon.RowCount());
}

TEST_F(RecordListTest, FindImageAndMenuCommandsGoToTheParent) {
  Day(kDay1, Day1Rows());
  BuildList();
  lists.ShowRecordsAt(T(kDay1, 10, 0, 5), -1);
  SYSTEMTIME t{};
  ASSERT_TRUE(List0().SelectedItemTime(&t));
  EXPECT_EQ(Str(T(kDay1, 10, 0, 5)), Str(t));
  List0().RunMenuCommand(ID_FIND_IMAGE);
  List0().RunMenuCommand(ID_LIST_DISPLAY);
  List0().RunMenuCommand(ID_LIST_COLUMNS);
  tstest::PumpMessages(50);
  EXPECT_EQ(1, dlg.nFindImage);
  EXPECT_EQ(List0().m_hWnd, dlg.hFindSource);
  EXPECT_EQ(1, dlg.nDisplay);
  EXPECT_EQ(0, dlg.nColumns);
  // A double-click on a row posts the same command.
  SendMessageA(List0().m_hWnd, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(40, 30));
  tstest::PumpMessages(50);
  EXPECT_EQ(2, dlg.nFindImage);
}

}  // namespace
