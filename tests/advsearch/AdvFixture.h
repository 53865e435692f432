// Fixture of the advanced search tests: day files, the sqlite3 tool as the reference, and
// the advanced search window over a plain stand-in for the quick search window.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "advsearch/AdvSearchDlg.h"
#include "tests/support/Gate.h"
#include "tests/support/TestSupport.h"

namespace advtest {

// One line of a register table written by WriteDay.
struct Line {
  int nRegister;  // 1-based table number
  int h, m, s, ms;
  int event;
  std::string content;
  int device = 0;  // 0: the register number
  int dst = 0;
};

// Writes a POS day file with DATA_REGISTER01..16, TABLE_EVENT, TABLE_DEVICE and TABLE_KEYWORD
// (an index on TIME as a recorder's file has). Lines get IDs in the given order.
bool WriteDay(const std::string& path, const SYSTEMTIME& day, const std::vector<Line>& lines, std::string* pErr,
              bool bNameTables = true);
// nRows lines of register 1 spread evenly over the day, content "line <ID>" (ID from 1).
bool WriteEvenDay(const std::string& path, const SYSTEMTIME& day, int nRows, std::string* pErr);
// Time of row i (0-based) of WriteEvenDay with nRows rows.
SYSTEMTIME EvenRowTime(const SYSTEMTIME& day, int i, int nRows);

// The text of searches that take seconds: a long CONTENT takes long to test against it.
std::string SlowText();
// Days 1 to 5 of June 2024 under root (database mode 2) for stopping a search: day 1 finds
// three lines at 01:00-02:00 at once (IDs 1 to 3), then meets a slow hour at 10:00; days 2,
// 4 and 5 are slow at 10:00 (seconds each for SlowText); day 3 is quick, with one line that
// matches at 04:00.
bool WriteSlowDays(const std::string& root, std::string* pErr);

// Holds the queries of the slow hours of WriteSlowDays (of the days given) at their start
// until a cancel is requested, so that a stop always meets them running. One at a time.
class SlowHourGate {
 public:
  explicit SlowHourGate(std::vector<int> days = {1, 2, 4, 5});
  ~SlowHourGate();
  SlowHourGate(const SlowHourGate&) = delete;
  SlowHourGate& operator=(const SlowHourGate&) = delete;
  // Waits until n queries are held (or were let go).
  bool WaitHeld(long n, DWORD limitMs = 30000) const;

 private:
  tstest::Gate m_gate;
};

// Whether the file exists and starts as an SQLite database.
bool IsDatabase(const std::string& path);
// Runs the SQL script with the sqlite3 command-line tool on the file; its output.
bool RunSqlite(const std::string& dbPath, const std::string& sql, std::string* pOut);
// 'YYYY-MM-DD HH:MM:SS' of a time.
std::string SqlTime(const SYSTEMTIME& t);
// The lines of the registers regs whose TIME lies in [from, to] and that meet where (" AND
// ..." or empty), by the sqlite3 tool: per database file of the period's days under root
// (database mode 2) in day order, one query each ordered by TIME and ID; "time|id" per line.
std::vector<std::string> SqliteRows(const std::string& root, const SYSTEMTIME& from, const SYSTEMTIME& to,
                                    const std::vector<int>& regs, const std::string& where);

// Runs act once, on this thread, when a visible window of this thread that pass accepts
// shows up: for a pop-up menu or a modal dialog, whose loops run this thread's timers.
class WhenShown {
 public:
  WhenShown(std::function<bool(HWND)> pass, std::function<void(HWND)> act);
  ~WhenShown();
  WhenShown(const WhenShown&) = delete;
  WhenShown& operator=(const WhenShown&) = delete;
  bool Shown() const { return m_bShown; }

 private:
  static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
  static BOOL CALLBACK Find(HWND h, LPARAM lp);
  std::function<bool(HWND)> m_pass;
  std::function<void(HWND)> m_act;
  UINT_PTR m_timer = 0;
  bool m_bShown = false;
  static WhenShown* s_pSelf;
};
// The window's class is cls ("#32768" menus, "#32770" dialogs) and, when hOwner is given,
// its owner is hOwner.
std::function<bool(HWND)> WindowOfClass(const char* cls, HWND hOwner = nullptr);

class AdvWindowTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Creates the advanced search window beside the stand-in quick search window.
  void CreateWindowFor(HWND hQuick);
  void SetPeriod(const SYSTEMTIME& from, const SYSTEMTIME& to);
  void CheckAllPos();
  // Turns the text condition on with the text (off for null).
  void UseText(const char* pszText);
  void Click(int id);
  // Presses Search and waits until the window has seen the end of the worker.
  void SearchAndWait(DWORD timeoutMs = 60000);
  bool WaitFor(const std::function<bool()>& done, DWORD timeoutMs);
  // Scrolls the row into view and waits until the cache holds it; false on timeout.
  bool ShowRow(int nRow, DWORD timeoutMs = 20000);
  std::string Cell(int nRow, int nColumn);
  int ItemCount();

  std::string m_dir;
  HWND m_hQuick = nullptr;
  CAdvSearchDlg* m_pDlg = nullptr;
};

}  // namespace advtest
