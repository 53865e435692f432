// The POS record lists of the quick search window.
//
// CPosRecordList is one report-view list control: an icon column, the "Event" column with
// the record text (keywords painted in their colours by custom draw) and, for the monitor
// list, a "Time" column. Each row owns a PosListItem. A status row ("No Data", "Out of
// search range") replaces all rows until a record is appended or another date is shown.
// A double-click, and "Find Image" in the right-click menu, post the notify command to
// the notify target (lParam: the list window); "Display..." posts ID_LIST_DISPLAY to the
// same target (the window opens its Display dialog there); "Columns..." does nothing.
// "Export evidence..." posts ID_EXPORT_EVIDENCE (export/ExportRunner.h) to the same target,
// "Cancel export" ID_EXPORT_CANCEL while the target answers WM_EXPORT_BUSY with 1.
//
// PosRecordLists holds the window's two lists (m_RecordLists: 0 POS without the time
// column, 1 monitor with it) and the operations that fill list 0 from the window's
// RecordAccess. The window binds them to its record access (Bind), hands them its search
// period and time line whenever they change (SetPeriod, SetTimeline),
// gives them the player's previous frame time (SetPreviousFrameSource), creates them over
// the list placeholder in the POS text font (CreateLists) and shows the list of its source
// mode (ShowSourceMode); then it lists the records at a time (ShowRecordsAt: GO, steps, the
// end of a load; -1: no position), before and during playback (AppendRecordsBeforePlay,
// AppendPlaybackRecords; PlaybackShown when playback went on in the next recording) and
// where a search found one (ShowFoundRecord).
//
// A jump lists the records of the selected time line stamped after the window start (the
// previous frame, else T's whole second or the second before T) up to T, each row carrying
// T, and selects the last of them; a list already spanning T is left alone. Playback rows
// carry their own times. The window calls ClearRecordLists itself before a rebuild (GO, a
// step leaving the listed span, load end).
//
// The window must be a ui::Window so the lists get their NM_CUSTOMDRAW by reflection (its
// own OnNotify needs no case for them). Every record store read happens with the store's
// host mutex held (the cursor's Mutex).
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "text/RecordLines.h"
#include "ui/Window.h"

class CTalDB;
class RecordAccess;

enum ListState { LIST_NORMAL = 0, LIST_NO_DATA = 1, LIST_OUT_OF_RANGE = 2 };

enum : UINT {
  IDC_RECORD_LIST = 32773,
  ID_LIST_COLUMNS = 32774,
  ID_LIST_DISPLAY = 32775,
  ID_FIND_IMAGE = 32776,
};

// Data of one row, owned by the row (its item data).
struct PosListItem {
  PosListItem() = default;
  PosListItem(const PosListItem&) = delete;
  PosListItem& operator=(const PosListItem&) = delete;
  int nEvent = 0;          // EVENT + 1
  SYSTEMTIME ItemTime{};   // shown in the "Time" column, used by Find Image
  SYSTEMTIME RecordTime{}; // the record's own TIME with TIME_MS (wYear 0: unknown)
  int nRecordId = -1;      // its ID, -1 when unknown
  std::string strText;     // CONTENT as text
  int nHighlights = 0;
  KeywordHighlight* pHighlights = nullptr;  // nHighlights entries, or null
  ~PosListItem() { delete[] pHighlights; }
};

class CPosRecordList : public ui::Window {
 public:
  CPosRecordList();
  ~CPosRecordList() override;

  // Time column or not; set before Create.
  void SetShowTime(bool b) { m_bShowTime = b; }
  bool ShowsTime() const { return m_bShowTime; }
  // Creates the control (id 32773) over rc in the parent, its event icons and columns.
  bool Create(const RECT& rc, HWND hParent);
  // Moves the control (window rectangle in parent coordinates) and fits the columns.
  void Move(const RECT& rc);
  void SetNotifyTarget(HWND hWnd, UINT nCommand);

  bool AppendRecord(const std::string& text, const SYSTEMTIME& itemTime, int nEvent,
                    const KeywordHighlight* pHighlights, int nCount, const SYSTEMTIME* pRecordTime = nullptr,
                    int nRecordId = -1);
  void ShowNoData(const SYSTEMTIME& t);
  void ShowOutOfRange(const SYSTEMTIME& t);
  // Drops a status row when t lies on another date than the one it was shown for.
  void ClearStatusRow(const SYSTEMTIME& t);
  void DeleteAllRows();
  void Reset();

  int State() const { return m_nState; }
  const SYSTEMTIME& StatusDate() const { return m_StatusDate; }
  int RowCount() const;
  const PosListItem* ItemAt(int nRow) const;  // null for a status row
  std::string RowText(int nRow, int nColumn) const;
  int ImageAt(int nRow) const;
  // Selects and focuses one row (-1: none).
  void SelectRow(int nRow);
  int FirstSelected() const;
  // Item time of the first selected row; false without a selected record row.
  bool SelectedItemTime(SYSTEMTIME* pOut) const;
  // Carries out a command of the right-click menu (ID_LIST_COLUMNS, ID_LIST_DISPLAY, ID_FIND_IMAGE).
  void RunMenuCommand(UINT nId);

  UI_DECLARE_MESSAGE_MAP()

 protected:
  bool OnReflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  LRESULT OnLButtonDblClk(WPARAM wParam, LPARAM lParam);
  LRESULT OnContextMenu(WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroy(WPARAM wParam, LPARAM lParam);

 private:
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* cd);
  void FitColumns();
  void ShowStatus(int nState, UINT nTextId, const SYSTEMTIME& t);

  HIMAGELIST m_hImages = nullptr;
  std::string m_strNoData;
  std::string m_strOutOfRange;
  bool m_bShowTime = false;
  HWND m_hNotify = nullptr;
  UINT m_nNotifyCommand = 0;
  int m_nState = LIST_NORMAL;
  SYSTEMTIME m_StatusDate{};
};

class PosRecordLists {
 public:
  PosRecordLists();
  ~PosRecordLists();
  PosRecordLists(const PosRecordLists&) = delete;
  PosRecordLists& operator=(const PosRecordLists&) = delete;

  // The window's record access; its search period and selected time line.
  void Bind(RecordAccess* pRecords) { m_pRecords = pRecords; }
  void SetPeriod(const SYSTEMTIME& from, const SYSTEMTIME& to) { m_PeriodBegin = from; m_PeriodEnd = to; }
  void SetTimeline(int n) { m_nTimeline = n; }
  // Time of the frame before the one shown (false: no video); starts the jump window.
  void SetPreviousFrameSource(std::function<bool(SYSTEMTIME*)> fn) { m_PreviousFrame = std::move(fn); }

  // Creates both lists over rc (hFont: the POS text font or null for the parent's), hidden;
  // they post nCommand to hParent on a double-click.
  bool CreateLists(HWND hParent, const RECT& rc, HFONT hFont, UINT nCommand = ID_FIND_IMAGE);
  // Both lists to rc (layout passes), and the POS text font to both (redrawn).
  void MoveLists(const RECT& rc);
  void SetListFont(HFONT hFont);
  // Shows list nSourceMode (0 POS, 1 monitor), hides the other and makes it m_pCurList.
  void ShowSourceMode(int nSourceMode);

  // Rebuilds list 0 for a jump to t; nPosition is an absolute record position or -1 (0:
  // append to what is listed). In the monitor mode it only clears the lists.
  void ShowRecordsAt(const SYSTEMTIME& t, int nPosition);
  // Appends what playback passed up to the frame shown (cur); next: the frame after it
  // (not needed to find the records). Only in the POS source mode.
  void AppendPlaybackRecords(const SYSTEMTIME& cur, const SYSTEMTIME& next);
  // Before playback starts: the records after the mark up to curTime; the records playback
  // passes begin at curTime.
  void AppendRecordsBeforePlay(const SYSTEMTIME& curTime);
  // Playback went on in another recording from its first frame t: the records it passes
  // begin at t.
  void PlaybackShown(const SYSTEMTIME& t) { m_LastTick = t; }
  // A search found the current record of pDb (its mutex held by the caller, or null): the
  // list holds just that record.
  void ShowFoundRecord(CTalDB* pDb, const SYSTEMTIME& t, HANDLE hMutex);
  // Appends the current record of pDb to the list (the caller holds hMutex; it is released
  // around the insertion). Records without EVENT, CONTENT or COLORKEY01_32 are skipped.
  void AddRecordToList(CTalDB* pDb, CPosRecordList& list, const SYSTEMTIME& itemTime, const SYSTEMTIME& recordTime,
                       HANDLE hMutex);
  void ClearRecordLists();

  // List 0 (POS) or 1 (monitor), and the one shown (null before ShowSourceMode).
  CPosRecordList& List(int n) { return m_RecordLists[n]; }
  const CPosRecordList& List(int n) const { return m_RecordLists[n]; }
  const CPosRecordList* CurrentList() const { return m_pCurList; }
  // Times of the first and last record appended since the last clear (wYear 0: unset).
  const SYSTEMTIME& FirstListed() const { return m_FirstListed; }
  const SYSTEMTIME& LastListed() const { return m_LastListed; }
  long RowsAdded() const { return m_nRowsAdded; }
  long ZeroEventRows() const { return m_nZeroEventRows; }

  enum { kMaxRowsBeforeClear = 2000000, kPlaybackGapMinutes = 5 };

 private:
  CPosRecordList m_RecordLists[2];
  CPosRecordList* m_pCurList = nullptr;
  SYSTEMTIME m_FirstListed{};  // wYear 0: unset
  SYSTEMTIME m_LastListed{};
  long m_nRowsAdded = 0;
  long m_nZeroEventRows = 0;
  KeywordHighlight* m_HighlightBuf;  // kMaxHighlights entries
  SYSTEMTIME m_LastTick{};     // frame time of the last playback tick (wYear 0: none)

  bool InPeriod(const SYSTEMTIME& t) const;
  int Timeline() const { return m_nTimeline; }

  RecordAccess* m_pRecords = nullptr;
  SYSTEMTIME m_PeriodBegin{};
  SYSTEMTIME m_PeriodEnd{};
  int m_nTimeline = 0;
  std::function<bool(SYSTEMTIME*)> m_PreviousFrame;
};
