// Record access of the quick search window: the table it is on (one day of a register
// or of the monitor table), moving between days, finding records by time, remembering
// a record, and scanning for a text or a value. Tables handed over by the host are used
// only while their host mutex is held.
//
// Use from the window: keep one RecordAccess as a member and hand it the window's date
// of today, table selection, selected camera and time line, stop event and camera mask
// whenever the window changes them (SetToday etc.), so every operation sees them:
//
//   m_Records.SetCamera(m_nPos);                            // where the window changes m_nPos
//   bool load = m_Records.SelectRecordSet(cam, tl);        // then CurrentRecordingIndex(),
//                                                         // NeedsVideoIndexLoad(), NeedsDayListsLoad()
//   m_Records.SetDayList(...);                            // at load end / register change
//   if (m_Records.OpenDayExact(day, cam)) {
//     const RecordCursor& c = m_Records.Cursor();
//     HostLock lock(c.GetMutex());                        // no-op for day-list tables
//     m_Records.SeekFirstAtOrAfter(c.GetDb(), t);
//     ...; m_Records.MarkCurrent();
//   }
//
// Nothing here is thread-safe by itself: the window lets one worker at a time use it and
// hands over its values on its own thread (a search's worker waits in SendMessage while
// the window switches camera or time line for it).
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <string>

#include "store/DayDbList.h"
#include "store/DayReadAhead.h"
#include "store/StopPoll.h"

class CTalDB;
struct RecordingIndex;
struct HostDBPair;

// The table the window is on. Only RecordAccess moves it, always by whole tables (the
// verbs below keep the fields consistent); everyone else reads it.
class RecordCursor {
 public:
  bool OwnsDb() const { return bOpen; }  // opened by the window, which must close it
  bool IsReopenable() const { return bReopenable; }
  const SYSTEMTIME& GetDay() const { return Day; }
  int GetCamera() const { return Camera; }
  int GetDayIndex() const { return DayIndex; }
  CTalDB* GetDb() const { return Db; }
  HANDLE GetMutex() const { return Mutex; }

  // The host's table of today with its mutex (the host opens and closes it).
  void TakeHostTable(const SYSTEMTIME& day, CTalDB* pDb, HANDLE hMutex, int nCamera);
  // Entry k of the current day list, opened by the window.
  void TakeListTable(const SYSTEMTIME& day, CTalDB* pDb, int k, int nCamera);
  // The day asked for; the table may be that of a later (earlier) day.
  void SetDay(const SYSTEMTIME& day) { Day = day; }
  // The window closed (reopened) its table.
  void NoteClosed() { bOpen = false; }
  void NoteReopened() { bOpen = true; }
  void Clear() { *this = RecordCursor(); }

 private:
  bool bOpen = false;        // opened by the window, which must close it
  bool bReopenable = false;  // a day-list table, reopened with OpenEx when closed
  SYSTEMTIME Day{};          // date of the table (wYear 0: none)
  int Camera = -1;           // camera index of the register table
  int DayIndex = -2;         // entry in the current day list; -1 host table of today; -2 none
  CTalDB* Db = nullptr;
  HANDLE Mutex = nullptr;    // host mutex of Db; null for day-list tables
};

// A remembered record (also the playback cursor of the record list). A plain record that
// RecordAccess alone fills; others read it through RecordAccess::Mark().
struct RecordMark {
  bool bReopenable = false;
  SYSTEMTIME Day{};
  int Camera = -1;
  int DayIndex = -2;
  CTalDB* Db = nullptr;
  HANDLE Mutex = nullptr;
  VARIANT Bookmark;  // VT_EMPTY: no mark

  RecordMark() { VariantInit(&Bookmark); }
  ~RecordMark() { VariantClear(&Bookmark); }
  RecordMark(const RecordMark&) = delete;
  RecordMark& operator=(const RecordMark&) = delete;
  bool IsSet() const { return Bookmark.vt != VT_EMPTY; }
  void Clear();
};

// State of the last record scan; RecordAccess alone fills it (LastScan() to read).
struct FindState {
  enum { kText = 0, kValue = 1 };
  std::string Field;
  std::string Text;
  int Value = 0;
  CTalDB* Db = nullptr;
  HANDLE Mutex = nullptr;
  bool bForward = true;
  int Mode = kText;
  bool bFound = false;
  int Position = 0;  // absolute position reached
  // Set when the scan gave up (stop event) during a mutex yield: the caller no longer
  // holds the host mutex and must not release it.
  bool bMutexReleased = false;
  void Clear() { *this = FindState(); }
};

// Holds a host mutex for a scope (WaitHostMutex without limit); null handle: nothing.
class HostLock {
 public:
  explicit HostLock(HANDLE h);
  ~HostLock();
  bool Owned() const { return m_owned; }
  void Release();
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

 private:
  HANDLE m_h;
  bool m_owned = false;
};

// Time of the current record from TIME (whole seconds, VT_DATE) and, when bWithMs,
// TIME_MS. False when TIME is missing or not a date.
bool ReadRecordTime(CTalDB* pDb, SYSTEMTIME* pOut, bool bWithMs = true);
// The field of the current record as an integer; false when it is missing, null, empty or
// not a number.
bool ReadIntField(CTalDB* pDb, const char* pszField, int* pOut);
// The field of the current record as text in the ANSI code page; empty when it is missing,
// null or unreadable.
std::string ReadTextField(CTalDB* pDb, const char* pszField);
// A found record's time and time line: false unless both TIME and TIME_MS have a value;
// DST reads as 0 when it has none.
bool ReadFoundRecord(CTalDB* pDb, SYSTEMTIME* pTime, int* pDst);

// What a search matches: EVENT only, CONTENT only (plain case-insensitive substring), both,
// or, with neither, any record (a pure start-time search).
struct Matcher {
  bool bText = false, bEvent = false;
  std::string strText;
  int nEvent = 0;
};

// ---- Finding by time (the caller holds the table's mutex; positions 1..count) ---------
// stop: the stop event, tested cheaply (StopPoll); the HANDLE forms take the event itself
// (null: never signalled). All false on an empty table, a record without TIME, or a stop.
// nTimeline: the seek looks only at records whose DST is that time line (kAnyTimeline: at
// every record); a time outside the span of the time line's records in the table is sought
// on time line 0, and a table without records of time line 0 over every record. Records of
// other time lines are passed over by their stretch, so on a day whose clock went back the
// seek lands in the copy of the repeated hour asked for.
enum { kAnyTimeline = -1 };
bool SeekFirstAtOrAfter(CTalDB* pDb, const SYSTEMTIME& t, StopPoll& stop, int nTimeline = kAnyTimeline);  // first TIME >= t (seconds)
bool SeekLastAtOrBefore(CTalDB* pDb, const SYSTEMTIME& t, StopPoll& stop, int nTimeline = kAnyTimeline);  // last TIME <= t (seconds)
// As above; with bRefine, within t's second walk on comparing milliseconds until a record
// lies after t (before t for the second), or equals t when bInclusive. The end of the
// table (of the time line's records) takes the last (first) record.
bool SeekFirstAtOrAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive, StopPoll& stop,
                          int nTimeline = kAnyTimeline);
bool SeekLastAtOrBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive, StopPoll& stop,
                          int nTimeline = kAnyTimeline);
// Strictly past t (to the second, or to the millisecond with bRefine). Running off the
// table leaves it on the last (first) record and fails.
bool SeekFirstAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, StopPoll& stop, int nTimeline = kAnyTimeline);
bool SeekLastBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, StopPoll& stop, int nTimeline = kAnyTimeline);
// Moves to the next (previous) record of the time line, passing over stretches of other time
// lines; false, with the table where it was, when there is none (or on a stop).
bool MoveOnTimeline(CTalDB* pDb, int nTimeline, bool bForward, StopPoll& stop);
// DST of the current record; 0 when it has none.
int ReadTimelineField(CTalDB* pDb);
// Records the seeks have moved to since the process started (diagnostics).
long SeekReadCount();

inline bool SeekFirstAtOrAfter(CTalDB* pDb, const SYSTEMTIME& t, HANDLE hStop, int nTimeline = kAnyTimeline) {
  StopPoll s(hStop);
  return SeekFirstAtOrAfter(pDb, t, s, nTimeline);
}
inline bool SeekLastAtOrBefore(CTalDB* pDb, const SYSTEMTIME& t, HANDLE hStop, int nTimeline = kAnyTimeline) {
  StopPoll s(hStop);
  return SeekLastAtOrBefore(pDb, t, s, nTimeline);
}
inline bool SeekFirstAtOrAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive, HANDLE hStop,
                                 int nTimeline = kAnyTimeline) {
  StopPoll s(hStop);
  return SeekFirstAtOrAfterMs(pDb, t, bRefine, bInclusive, s, nTimeline);
}
inline bool SeekLastAtOrBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive, HANDLE hStop,
                                 int nTimeline = kAnyTimeline) {
  StopPoll s(hStop);
  return SeekLastAtOrBeforeMs(pDb, t, bRefine, bInclusive, s, nTimeline);
}
inline bool SeekFirstAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, HANDLE hStop, int nTimeline = kAnyTimeline) {
  StopPoll s(hStop);
  return SeekFirstAfterMs(pDb, t, bRefine, s, nTimeline);
}
inline bool SeekLastBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, HANDLE hStop, int nTimeline = kAnyTimeline) {
  StopPoll s(hStop);
  return SeekLastBeforeMs(pDb, t, bRefine, s, nTimeline);
}

class RecordAccess {
 public:
  RecordAccess();
  ~RecordAccess();  // closes a table it opened
  RecordAccess(const RecordAccess&) = delete;
  RecordAccess& operator=(const RecordAccess&) = delete;

  // The window's values the operations use, handed over whenever the window changes them.
  void SetToday(const SYSTEMTIME& t) { m_Today = t; }
  void SetSourceMode(int n) { m_nSourceMode = n; }  // 0 POS registers, 1 monitor table
  void SetCamera(int n) { m_nCamera = n; }          // selected camera index
  void SetStopEvent(HANDLE h) { m_hStop = h; }
  void SetCameraMask(WORD w) { m_wCameraMask = w; }
  // The selected time line that the seeks keep to (kAnyTimeline by default).
  void SetTimeline(int n) { m_nTimeline = n; }
  int Timeline() const { return m_nTimeline; }
  const SYSTEMTIME& Today() const { return m_Today; }
  int SourceMode() const { return m_nSourceMode; }
  int SelectedCamera() const { return m_nCamera; }
  HANDLE StopEvent() const { return m_hStop; }
  // The stop event, tested at most about once per millisecond (StopPoll).
  bool Stopped() const;
  StopPoll& Poll() const;

  // ---- Current day list and record set ----------------------------------------------
  DayDbList* CurrentDayList() const { return m_pDayList; }
  void SetDayList(DayDbList* pList) { m_pDayList = pList; }
  // The register list of the camera (POS) or the monitor list; a register change clears the mark.
  void SelectDayListFor(int nCamera);
  void UseEmptyDayList();
  bool OnEmptyDayList() const { return m_pDayList == &m_EmptyDayList; }
  // Whether the camera and timeline need a load; makes their recording index current
  // (CurrentRecordingIndex) and sets NeedsVideoIndexLoad / NeedsDayListsLoad. A camera the
  // user may not view gets the empty index and the empty day list.
  bool SelectRecordSet(int nCamera, int nTimeline);
  RecordingIndex* CurrentRecordingIndex() const { return m_pRecordingIndex; }
  bool NeedsVideoIndexLoad() const { return m_bLoadVideoIndex; }
  bool NeedsDayListsLoad() const { return m_bLoadDayLists; }
  // The recording index is to be read again (it was marked for reload meanwhile).
  void RequestVideoIndexLoad() { m_bLoadVideoIndex = true; }

  // ---- Cursor -------------------------------------------------------------------------
  const RecordCursor& Cursor() const { return m_Cursor; }
  const RecordMark& Mark() const { return m_Mark; }
  void ClearMark() { m_Mark.Clear(); }
  const FindState& LastScan() const { return m_Find; }
  // Closes the cursor's table when the window opened it (clears the mark).
  void CloseCurrentTable();
  // Closes and clears the cursor (request, camera change, host tables changed).
  void ResetCursor();
  // Whether the cursor (or the mark, or the last scan) uses a table of the list.
  bool UsesList(const DayDbList& list, int nCamera) const;

  // ---- Day selection: true when the cursor ends on a usable table ---------------------
  bool OpenDayExact(const SYSTEMTIME& day, int nCamera);
  bool OpenDayAtOrAfter(const SYSTEMTIME& day);
  bool OpenDayAtOrBefore(const SYSTEMTIME& day);
  bool OpenFirstDay();
  bool OpenLastDay();
  bool MoveToPreviousDay();
  bool MoveToNextDay();

  // ---- Seeks with the bound stop event, on the bound time line ---------------------------
  bool SeekFirstAtOrAfter(CTalDB* pDb, const SYSTEMTIME& t) const {
    return ::SeekFirstAtOrAfter(pDb, t, Poll(), Timeline());
  }
  bool SeekLastAtOrBefore(CTalDB* pDb, const SYSTEMTIME& t) const {
    return ::SeekLastAtOrBefore(pDb, t, Poll(), Timeline());
  }
  bool SeekFirstAtOrAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive) const {
    return ::SeekFirstAtOrAfterMs(pDb, t, bRefine, bInclusive, Poll(), Timeline());
  }
  bool SeekLastAtOrBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive) const {
    return ::SeekLastAtOrBeforeMs(pDb, t, bRefine, bInclusive, Poll(), Timeline());
  }
  bool SeekFirstAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine) const {
    return ::SeekFirstAfterMs(pDb, t, bRefine, Poll(), Timeline());
  }
  bool SeekLastBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine) const {
    return ::SeekLastBeforeMs(pDb, t, bRefine, Poll(), Timeline());
  }

  // ---- Marks (reopen a closed day-list table; hold the host mutex while moving) --------
  bool MarkCurrent();
  bool MarkPrevious();
  bool RestoreMark();

  // ---- Scans (the caller holds the table's mutex) ----------------------------------------
  // Case-insensitive plain substring of the field's text (no wildcards; the rule of
  // CTalDB::SearchText).
  bool FindText(const char* pszField, const char* pszText, CTalDB* pDb, HANDLE hMutex, bool bForward);
  // The field as a 32-bit integer equal to the value.
  bool FindValue(const char* pszField, int nValue, CTalDB* pDb, HANDLE hMutex, bool bForward);
  // Continues the last successful scan past the record it found. Scans hand the records to
  // the table in chunks (ScanChunk) and test the stop event between them; on a host table
  // they give up the mutex for kScanYieldMs every kScanYieldRecords records.
  bool FindAgain();
  enum { kScanYieldRecords = 5000, kScanYieldMs = 10 };

  // ---- Searches across days (each takes the host mutex of the table it is on) ----------
  // Opens the day of t in the direction and moves to the first record at or after t (last
  // at or before), passing on to further days; false when no table is left.
  bool PositionSearchAt(const SYSTEMTIME& t, bool bForward);
  // Starts from the mark when it is on the cursor's table (*pFromMark set), else as
  // PositionSearchAt(t).
  bool PositionAtMarkOrTime(const SYSTEMTIME& t, bool bForward, bool* pFromMark);
  // The first record of the first day (forward) or the last of the last day.
  bool PositionAtListEnd(bool bForward);
  // Matches from the cursor's record within its table (the caller holds the mutex); bAgain
  // passes on from the record found last. On true the table is on the hit.
  bool ScanTable(bool bForward, const Matcher& m, bool bAgain);
  // Scans from the cursor's record across the following (preceding) days; on true the
  // cursor is on the hit. bSkipStart: a hit on the starting record itself is passed over.
  // A text find that passes on from its first day reads the days of the list ahead on
  // worker threads (DayReadAhead); when it ends no worker runs and the connections they
  // used are closed.
  bool ScanDays(bool bForward, const Matcher& m, bool bSkipStart);
  // Workers of that reading ahead (0: days are scanned one after the other only).
  void SetReadAheadWorkers(int n) { m_nReadAheadWorkers = n; }

 private:
  bool Live() const;
  const HostDBPair* HostTable(int nCamera, bool bMonitor) const;
  bool TakeHostToday(int nCamera, bool bRequireRecords);
  bool OpenEntry(int k, int nCamera);
  bool ListUsable() const;
  bool EnsureOpen();
  bool Scan();
  void StartReadAhead(bool bForward, const Matcher& m);
  void UseReadAhead(bool bForward, DayReadAhead::Outcome o, long pos);

  SYSTEMTIME m_Today{};
  int m_nSourceMode = 0;
  int m_nCamera = -1;
  HANDLE m_hStop = nullptr;
  WORD m_wCameraMask = 0xFFFF;
  int m_nTimeline = kAnyTimeline;
  mutable StopPoll m_Stop;
  DayReadAhead m_ReadAhead;
  int m_nReadAheadWorkers = DayReadAhead::DefaultWorkers();
  RecordingIndex* m_pRecordingIndex;
  bool m_bLoadVideoIndex = false;
  bool m_bLoadDayLists = false;
  DayDbList m_EmptyDayList;
  RecordCursor m_Cursor;
  RecordMark m_Mark;
  FindState m_Find;
  DayDbList* m_pDayList;
};

// Day-list builds for the window's record access (may be null: the local date is today): its
// date of today is used, and its cursor is reset first when it is on the list being changed.
void BuildRegisterDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, int nCamera,
                          RecordAccess* pAccess);
void BuildMonitorDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, RecordAccess* pAccess);
