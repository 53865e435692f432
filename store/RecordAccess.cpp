#include "store/RecordAccess.h"

#include <algorithm>

#include "base/CsLock.h"
#include "module/Globals.h"
#include "skin/TimeOps.h"
#include "store/ScanChunk.h"
#include "taldb/TalDB.h"
#include "video/RecordingIndex.h"

namespace {

bool StopSet(HANDLE h) { return h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

// Waits at least ms milliseconds on the stop event; true when it is signalled.
bool WaitStop(HANDLE h, DWORD ms) {
  LARGE_INTEGER f, start, now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&start);
  for (;;) {
    QueryPerformanceCounter(&now);
    long long elapsed = (now.QuadPart - start.QuadPart) * 1000 / f.QuadPart;
    if (elapsed >= ms) return StopSet(h);
    DWORD left = static_cast<DWORD>(ms - elapsed);
    if (h) {
      if (WaitForSingleObject(h, left) == WAIT_OBJECT_0) return true;
    } else {
      Sleep(left);
    }
  }
}

// Reads the current record's time; c = comparison with t (to the second, or full when bMs).
bool CompareCurrent(CTalDB* pDb, const SYSTEMTIME& t, bool bMs, int* c) {
  SYSTEMTIME rt;
  if (!ReadRecordTime(pDb, &rt, bMs)) return false;
  *c = bMs ? ts::CompareTime(rt, t) : ts::CompareToSecond(rt, t);
  return true;
}

}  // namespace

// ---- Helpers ------------------------------------------------------------------------------

void RecordMark::Clear() {
  bReopenable = false;
  Day = SYSTEMTIME{};
  Camera = -1;
  DayIndex = -2;
  Db = nullptr;
  Mutex = nullptr;
  VariantClear(&Bookmark);
}

HostLock::HostLock(HANDLE h) : m_h(h) { m_owned = !h || WaitHostMutex(h, INFINITE); }
HostLock::~HostLock() { Release(); }
void HostLock::Release() {
  if (m_h && m_owned) ReleaseMutex(m_h);
  m_owned = false;
}

CTalDB* OpenTable(const std::string& path, const char* pszTable, bool bSortById) {
  if (!StoreFileExists(path)) return nullptr;
  CTalDB* p = new CTalDB;
  if (p->SetAccessProvider(path.c_str(), pszTable, "")) {
    if (bSortById) p->SetSort("ID");
    if (p->OpenEx(nullptr, 1, 1) && p->GetRecordCount() != 0) return p;
  }
  if (p->IsOpen()) p->Close();
  delete p;
  return nullptr;
}

CTalDB* ProbeTable(const std::string& path, const char* pszTable, bool bSortById, bool* pUnreadable) {
  if (pUnreadable) *pUnreadable = false;
  if (!StoreFileExists(path)) return nullptr;
  CTalDB* p = new CTalDB;
  if (p->SetAccessProvider(path.c_str(), pszTable, "")) {
    if (bSortById) p->SetSort("ID");
    if (p->HasRecords()) return p;
    // An empty table answers without an error; a file locked by its writer with one.
    const char* err = p->GetLastError();
    if (pUnreadable && err && *err) *pUnreadable = true;
  }
  delete p;
  return nullptr;
}

bool ReadRecordTime(CTalDB* pDb, SYSTEMTIME* pOut, bool bWithMs) {
  if (!pDb || !pOut) return false;
  VARIANT v;
  VariantInit(&v);
  if (!pDb->GetFieldValue("TIME", &v) || v.vt != VT_DATE) {
    VariantClear(&v);
    return false;
  }
  SYSTEMTIME st{};
  BOOL ok = VariantTimeToSystemTime(v.date, &st);
  VariantClear(&v);
  if (!ok) return false;
  st.wDayOfWeek = 0;
  st.wMilliseconds = 0;
  if (bWithMs) {
    VARIANT m;
    VariantInit(&m);
    if (pDb->GetFieldValue("TIME_MS", &m) && m.vt != VT_NULL && m.vt != VT_EMPTY &&
        SUCCEEDED(VariantChangeType(&m, &m, 0, VT_I4)) && m.lVal >= 0 && m.lVal <= 999)
      st.wMilliseconds = static_cast<WORD>(m.lVal);
    VariantClear(&m);
  }
  *pOut = st;
  return true;
}

// ---- Finding by time ----------------------------------------------------------------------

bool SeekFirstAtOrAfter(CTalDB* pDb, const SYSTEMTIME& t, StopPoll& stop) {
  if (!pDb) return false;
  long n = pDb->GetRecordCount();
  if (n < 1) return false;
  int c = 0;
  if (n == 1) {
    if (stop.Stopped()) return false;
    pDb->MoveFirst();
    return CompareCurrent(pDb, t, false, &c) && c >= 0;
  }
  long lo = 1, hi = n;
  while (lo <= hi) {
    if (stop.Stopped()) return false;
    long mid = (lo + hi) / 2;
    if (!pDb->SetAbsolutePosition(mid) || !CompareCurrent(pDb, t, false, &c)) return false;
    if (c == 0) {
      if (mid < 2) return true;
      // Back to the first record of this second.
      for (;;) {
        if (pDb->GetAbsolutePosition() <= 1) return true;
        if (stop.Stopped()) return false;
        pDb->MovePrevious();
        if (!CompareCurrent(pDb, t, false, &c)) return false;
        if (c != 0) {
          pDb->MoveNext();
          return true;
        }
      }
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return lo <= n && pDb->SetAbsolutePosition(lo);
}

bool SeekLastAtOrBefore(CTalDB* pDb, const SYSTEMTIME& t, StopPoll& stop) {
  if (!pDb) return false;
  long n = pDb->GetRecordCount();
  if (n < 1) return false;
  int c = 0;
  if (n == 1) {
    if (stop.Stopped()) return false;
    pDb->MoveFirst();
    return CompareCurrent(pDb, t, false, &c) && c <= 0;
  }
  long lo = 1, hi = n;
  while (lo <= hi) {
    if (stop.Stopped()) return false;
    long mid = (lo + hi) / 2;
    if (!pDb->SetAbsolutePosition(mid) || !CompareCurrent(pDb, t, false, &c)) return false;
    if (c == 0) {
      if (mid >= n) return true;
      // On to the last record of this second.
      for (;;) {
        if (pDb->GetAbsolutePosition() >= n) return true;
        if (stop.Stopped()) return false;
        pDb->MoveNext();
        if (!CompareCurrent(pDb, t, false, &c)) return false;
        if (c != 0) {
          pDb->MovePrevious();
          return true;
        }
      }
    }
    if (c < 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return hi >= 1 && pDb->SetAbsolutePosition(hi);
}

bool SeekFirstAtOrAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive, StopPoll& stop) {
  if (!SeekFirstAtOrAfter(pDb, t, stop)) return false;
  if (!bRefine) return true;
  int c = 0;
  if (!CompareCurrent(pDb, t, false, &c)) return false;
  if (c != 0) return true;
  for (;;) {
    if (!CompareCurrent(pDb, t, true, &c)) return false;
    if (c > 0 || (bInclusive && c == 0)) return true;
    if (stop.Stopped()) return false;
    pDb->MoveNext();
    if (pDb->IsEof()) {
      pDb->MoveLast();
      return true;
    }
  }
}

bool SeekLastAtOrBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive, StopPoll& stop) {
  if (!SeekLastAtOrBefore(pDb, t, stop)) return false;
  if (!bRefine) return true;
  int c = 0;
  if (!CompareCurrent(pDb, t, false, &c)) return false;
  if (c != 0) return true;
  for (;;) {
    if (!CompareCurrent(pDb, t, true, &c)) return false;
    if (c < 0 || (bInclusive && c == 0)) return true;
    if (stop.Stopped()) return false;
    pDb->MovePrevious();
    if (pDb->IsBof()) {
      pDb->MoveFirst();
      return true;
    }
  }
}

bool SeekFirstAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, StopPoll& stop) {
  if (!SeekFirstAtOrAfter(pDb, t, stop)) return false;
  int c = 0;
  for (;;) {
    if (!CompareCurrent(pDb, t, bRefine, &c)) return false;
    if (c > 0) return true;
    if (stop.Stopped()) return false;
    pDb->MoveNext();
    if (pDb->IsEof()) {
      pDb->MoveLast();
      return false;
    }
  }
}

bool SeekLastBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, StopPoll& stop) {
  if (!SeekLastAtOrBefore(pDb, t, stop)) return false;
  int c = 0;
  for (;;) {
    if (!CompareCurrent(pDb, t, bRefine, &c)) return false;
    if (c < 0) return true;
    if (stop.Stopped()) return false;
    pDb->MovePrevious();
    if (pDb->IsBof()) {
      pDb->MoveFirst();
      return false;
    }
  }
}

// ---- RecordAccess: binding and record set -----------------------------------------------------

RecordAccess::RecordAccess()
    : m_pToday(&m_OwnToday),
      m_pSourceMode(&m_nOwnSourceMode),
      m_pCamera(&m_nOwnCamera),
      m_phStop(&m_hOwnStop),
      m_pCameraMask(&m_wOwnCameraMask),
      m_pDayList(&m_EmptyDayList) {
  GetLocalTime(&m_OwnToday);
  m_OwnToday = ts::DateOf(m_OwnToday);
}

RecordAccess::~RecordAccess() { CloseCurrentTable(); }

void RecordAccess::Bind(const SYSTEMTIME* pToday, const int* pSourceMode, const int* pCamera,
                        const HANDLE* phStopEvent, const WORD* pCameraMask) {
  m_pToday = pToday ? pToday : &m_OwnToday;
  m_pSourceMode = pSourceMode ? pSourceMode : &m_nOwnSourceMode;
  m_pCamera = pCamera ? pCamera : &m_nOwnCamera;
  m_phStop = phStopEvent ? phStopEvent : &m_hOwnStop;
  m_pCameraMask = pCameraMask ? pCameraMask : &m_wOwnCameraMask;
}

bool RecordAccess::Stopped() const { return Poll().Stopped(); }

StopPoll& RecordAccess::Poll() const {
  m_Stop.Bind(StopEvent());
  return m_Stop;
}
bool RecordAccess::Live() const { return g_wDBMode == DBMODE_LIVE; }

void RecordAccess::SelectDayListFor(int nCamera) {
  DayDbList* p = &m_EmptyDayList;
  if (SourceMode() == 1)
    p = &g_MonitorDayList;
  else if (nCamera >= 0 && nCamera < static_cast<int>(g_RegisterDayLists.size()) && g_RegisterDayLists[nCamera])
    p = g_RegisterDayLists[nCamera];
  if (p != m_pDayList && SourceMode() == 0) m_Mark.Clear();
  m_pDayList = p;
}

void RecordAccess::UseEmptyDayList() {
  m_EmptyDayList.Release();
  m_pDayList = &m_EmptyDayList;
}

bool RecordAccess::SelectRecordSet(int nCamera, int nTimeline) {
  WORD mask = *m_pCameraMask;
  // The mask has bits for cameras 0..15; 0xFFFF stands for every camera.
  bool viewable = nCamera < 16 ? (mask & (1u << nCamera)) != 0 : mask == 0xFFFF;
  bool inRange = nCamera >= 0 && nCamera < 64 && nTimeline >= 0 && nTimeline < 100;
  if (!inRange || (g_wDBMode != DBMODE_LOCAL && !viewable)) {
    m_pRecordingIndex = &g_EmptyRecordingIndex;
    UseEmptyDayList();
    m_bLoadVideoIndex = false;
    m_bLoadDayLists = false;
    return false;
  }
  {
    CsLock lock(g_csLogData);
    int idx = g_LogDbIndex[nCamera][nTimeline];
    if (idx >= 0 && idx < static_cast<int>(g_LogDB_AllLData.size()) && g_LogDB_AllLData[idx]) {
      m_pRecordingIndex = g_LogDB_AllLData[idx];
      m_bLoadVideoIndex = m_pRecordingIndex->bReload != 0;
    } else {
      RecordingIndex* p = new RecordingIndex;
      g_LogDB_AllLData.push_back(p);
      g_LogDbIndex[nCamera][nTimeline] = static_cast<int>(g_LogDB_AllLData.size()) - 1;
      m_pRecordingIndex = p;
      m_bLoadVideoIndex = true;
    }
  }
  if (SourceMode() == 1)
    m_bLoadDayLists = g_MonitorDayList.bChanged;
  else
    m_bLoadDayLists = nCamera < static_cast<int>(g_RegisterDayLists.size()) && g_RegisterDayLists[nCamera] &&
                      g_RegisterDayLists[nCamera]->bChanged;
  return m_bLoadVideoIndex || m_bLoadDayLists;
}

// ---- Cursor -------------------------------------------------------------------------------------

void RecordAccess::CloseCurrentTable() {
  if (m_Cursor.bOpen && m_Cursor.Db) {
    m_Cursor.Db->Close();
    m_Cursor.bOpen = false;
    m_Mark.Clear();
  }
}

void RecordAccess::ResetCursor() {
  CloseCurrentTable();
  m_Cursor.Clear();
  m_Mark.Clear();
  m_Find.Clear();
}

bool RecordAccess::UsesList(const DayDbList& list, int nCamera) const {
  for (const DayDbEntry& e : list.Days) {
    if (!e.pDb) continue;
    if (m_Cursor.Db == e.pDb || m_Mark.Db == e.pDb || m_Find.Db == e.pDb) return true;
  }
  if (!m_Cursor.Db) return false;
  if (nCamera >= 0) return SourceMode() == 0 && m_Cursor.Camera == nCamera;
  return SourceMode() == 1;
}

const HostDBPair* RecordAccess::HostTable(int nCamera, bool bMonitor) const {
  if (bMonitor) return g_MonitorDB.pDb ? &g_MonitorDB : nullptr;
  if (nCamera < 0 || nCamera >= static_cast<int>(g_PosDBArray.size())) return nullptr;
  const HostDBPair* p = g_PosDBArray[nCamera];
  return p && p->pDb ? p : nullptr;
}

bool RecordAccess::TakeHostToday(int nCamera, bool bRequireRecords) {
  const HostDBPair* p = HostTable(nCamera, SourceMode() == 1);
  if (!p) return false;
  if (bRequireRecords) {
    HostLock lock(p->hMutex);
    if (!lock.Owned() || p->pDb->GetRecordCount() == 0) return false;
  }
  CloseCurrentTable();
  m_Cursor.Day = ts::DateOf(Today());
  m_Cursor.Db = p->pDb;
  m_Cursor.Mutex = p->hMutex;
  m_Cursor.Camera = nCamera;
  m_Cursor.DayIndex = -1;
  m_Cursor.bReopenable = false;
  m_Cursor.bOpen = false;
  return true;
}

bool RecordAccess::OpenEntry(int k, int nCamera) {
  if (!m_pDayList || k < 0 || k >= m_pDayList->Count()) return false;
  DayDbEntry& e = m_pDayList->Days[k];
  if (!e.pDb) return false;
  if (!e.pDb->IsOpen() && !e.pDb->OpenEx(nullptr, 1, 1)) return false;
  if (m_Cursor.Db != e.pDb) CloseCurrentTable();
  m_Cursor.Db = e.pDb;
  m_Cursor.bOpen = true;
  m_Cursor.bReopenable = true;
  m_Cursor.Mutex = nullptr;
  m_Cursor.Day = e.Day;
  m_Cursor.DayIndex = k;
  m_Cursor.Camera = nCamera;
  return true;
}

bool RecordAccess::ListUsable() const { return m_pDayList && !m_pDayList->bRebuild; }

bool RecordAccess::EnsureOpen() {
  CTalDB* db = m_Cursor.Db;
  if (!db) return false;
  if (db->IsOpen()) return true;
  if (!m_Cursor.bReopenable || !db->OpenEx(nullptr, 1, 1)) return false;
  m_Cursor.bOpen = true;
  return true;
}

// ---- Day selection ------------------------------------------------------------------------------

bool RecordAccess::OpenDayExact(const SYSTEMTIME& dayIn, int nCamera) {
  SYSTEMTIME day = ts::DateOf(dayIn);
  if (Live() && ts::CompareDate(day, Today()) == 0) {
    if (nCamera < 0) return false;
    if (TakeHostToday(nCamera, true)) return true;
    CloseCurrentTable();
    m_Cursor.Clear();
    return false;
  }
  if (m_Cursor.Db && m_Cursor.DayIndex >= 0 && m_Cursor.Camera == nCamera && ts::CompareDate(m_Cursor.Day, day) == 0)
    return EnsureOpen();
  if (!ListUsable() || m_pDayList->Days.empty()) return false;
  if (ts::CompareDate(day, m_pDayList->From) < 0 || ts::CompareDate(day, m_pDayList->To) > 0) return false;
  for (int k = 0; k < m_pDayList->Count(); ++k) {
    if (ts::CompareDate(m_pDayList->Days[k].Day, day) == 0) return OpenEntry(k, nCamera);
  }
  return false;
}

bool RecordAccess::OpenDayAtOrAfter(const SYSTEMTIME& dayIn) {
  SYSTEMTIME day = ts::DateOf(dayIn);
  int cam = SelectedCamera();
  if (m_Cursor.Db && m_Cursor.Camera == cam && ts::CompareDate(m_Cursor.Day, day) == 0 &&
      (m_Cursor.DayIndex == -1 || EnsureOpen()))
    return true;
  int cmpToday = ts::CompareDate(day, Today());
  if (Live() && cmpToday == 0 && TakeHostToday(cam, false)) return true;
  if (ListUsable() && !m_pDayList->Days.empty() && ts::CompareDate(day, m_pDayList->To) <= 0) {
    for (int k = 0; k < m_pDayList->Count(); ++k) {
      if (ts::CompareDate(m_pDayList->Days[k].Day, day) >= 0 && OpenEntry(k, cam)) {
        m_Cursor.Day = day;
        return true;
      }
    }
  }
  // In live mode today's host table follows every listed day.
  if (Live() && cmpToday < 0 && TakeHostToday(cam, false)) {
    m_Cursor.Day = day;
    return true;
  }
  CloseCurrentTable();
  m_Cursor.Clear();
  m_Cursor.Day = day;
  return false;
}

bool RecordAccess::OpenDayAtOrBefore(const SYSTEMTIME& dayIn) {
  SYSTEMTIME day = ts::DateOf(dayIn);
  int cam = SelectedCamera();
  if (m_Cursor.Db && m_Cursor.Camera == cam && ts::CompareDate(m_Cursor.Day, day) == 0 &&
      (m_Cursor.DayIndex == -1 || EnsureOpen()))
    return true;
  if (Live() && ts::CompareDate(day, Today()) >= 0 && TakeHostToday(cam, false)) {
    m_Cursor.Day = day;
    return true;
  }
  if (ListUsable() && !m_pDayList->Days.empty() && ts::CompareDate(day, m_pDayList->From) >= 0) {
    for (int k = m_pDayList->Count() - 1; k >= 0; --k) {
      if (ts::CompareDate(m_pDayList->Days[k].Day, day) <= 0 && OpenEntry(k, cam)) {
        m_Cursor.Day = day;
        return true;
      }
    }
  }
  CloseCurrentTable();
  m_Cursor.Clear();
  m_Cursor.Day = day;
  return false;
}

bool RecordAccess::OpenFirstDay() {
  int cam = SelectedCamera();
  if (m_pDayList && !m_pDayList->Days.empty()) {
    if (m_Cursor.Db && m_Cursor.DayIndex >= 0 && ts::CompareDate(m_Cursor.Day, m_pDayList->Days[0].Day) == 0)
      return EnsureOpen();
    return OpenEntry(0, cam);
  }
  return Live() && TakeHostToday(cam, false);
}

bool RecordAccess::OpenLastDay() {
  int cam = SelectedCamera();
  bool empty = !m_pDayList || m_pDayList->Days.empty();
  if (Live() && (empty || ts::CompareDate(m_pDayList->Days.back().Day, Today()) < 0)) {
    if (m_Cursor.Db && m_Cursor.DayIndex == -1) return true;
    return TakeHostToday(cam, false);
  }
  if (empty) return false;
  int last = m_pDayList->Count() - 1;
  if (m_Cursor.Db && m_Cursor.DayIndex >= 0 && ts::CompareDate(m_Cursor.Day, m_pDayList->Days[last].Day) == 0)
    return EnsureOpen();
  return OpenEntry(last, cam);
}

bool RecordAccess::MoveToPreviousDay() {
  if (!ListUsable()) return false;
  int n = m_pDayList->Count();
  int start;
  if (m_Cursor.DayIndex == -1 && m_Cursor.Db)
    start = n - 1;  // from today's host table: the last listed day
  else if (m_Cursor.DayIndex >= 1)
    start = std::min(m_Cursor.DayIndex - 1, n - 1);
  else
    return false;
  int cam = m_Cursor.Camera >= 0 ? m_Cursor.Camera : SelectedCamera();
  for (int k = start; k >= 0; --k) {
    if (OpenEntry(k, cam)) return true;
  }
  return false;
}

bool RecordAccess::MoveToNextDay() {
  if (m_Cursor.DayIndex == -1 || m_Cursor.DayIndex < -1) return false;
  int cam = m_Cursor.Camera >= 0 ? m_Cursor.Camera : SelectedCamera();
  if (m_pDayList) {
    for (int k = m_Cursor.DayIndex + 1; k < m_pDayList->Count(); ++k) {
      if (OpenEntry(k, cam)) return true;
    }
  }
  return Live() && TakeHostToday(cam, false);
}

// ---- Marks --------------------------------------------------------------------------------------

namespace {
bool FillMark(RecordMark& mark, const RecordCursor& c) {
  mark.bReopenable = c.bReopenable;
  mark.Day = c.Day;
  mark.Camera = c.Camera;
  mark.DayIndex = c.DayIndex;
  mark.Db = c.Db;
  mark.Mutex = c.Mutex;
  if (!c.Db->GetBookmark(&mark.Bookmark)) {
    mark.Clear();
    return false;
  }
  return true;
}
}  // namespace

bool RecordAccess::MarkCurrent() {
  if (!EnsureOpen()) {
    m_Mark.Clear();
    return false;
  }
  HostLock lock(m_Cursor.Mutex);
  if (!lock.Owned()) return false;
  CTalDB* db = m_Cursor.Db;
  if (db->GetRecordCount() == 0) {
    m_Mark.Clear();
    return false;
  }
  if (db->IsBof())
    db->MoveFirst();
  else if (db->IsEof())
    db->MoveLast();
  return FillMark(m_Mark, m_Cursor);
}

bool RecordAccess::MarkPrevious() {
  if (!EnsureOpen()) {
    m_Mark.Clear();
    return false;
  }
  HostLock lock(m_Cursor.Mutex);
  if (!lock.Owned()) return false;
  CTalDB* db = m_Cursor.Db;
  if (db->GetRecordCount() == 0 || db->IsBof() || (!db->IsEof() && db->GetAbsolutePosition() <= 1)) {
    m_Mark.Clear();
    return false;
  }
  db->MovePrevious();
  return FillMark(m_Mark, m_Cursor);
}

bool RecordAccess::RestoreMark() {
  if (!m_Mark.IsSet()) return false;
  if (!m_Cursor.Db || m_Mark.Db != m_Cursor.Db || m_Mark.DayIndex != m_Cursor.DayIndex) {
    m_Mark.Clear();
    return false;
  }
  if (!EnsureOpen()) return false;
  HostLock lock(m_Cursor.Mutex);
  if (!lock.Owned()) return false;
  return m_Cursor.Db->SetBookmark(m_Mark.Bookmark) != 0;
}

// ---- Scans --------------------------------------------------------------------------------------

bool RecordAccess::FindText(const char* pszField, const char* pszText, CTalDB* pDb, HANDLE hMutex, bool bForward) {
  m_Find.bFound = false;
  m_Find.bMutexReleased = false;
  if (!pDb || !pszField || !*pszField || !pszText || !*pszText || pDb->GetRecordCount() == 0) return false;
  m_Find.Field = pszField;
  m_Find.Text = pszText;
  m_Find.Db = pDb;
  m_Find.Mutex = hMutex;
  m_Find.bForward = bForward;
  m_Find.Mode = FindState::kText;
  return Scan();
}

bool RecordAccess::FindValue(const char* pszField, int nValue, CTalDB* pDb, HANDLE hMutex, bool bForward) {
  m_Find.bFound = false;
  m_Find.bMutexReleased = false;
  if (!pDb || !pszField || !*pszField || pDb->GetRecordCount() == 0) return false;
  m_Find.Field = pszField;
  m_Find.Value = nValue;
  m_Find.Db = pDb;
  m_Find.Mutex = hMutex;
  m_Find.bForward = bForward;
  m_Find.Mode = FindState::kValue;
  return Scan();
}

bool RecordAccess::FindAgain() {
  if (!m_Find.bFound || !m_Find.Db) return false;
  m_Find.bFound = false;
  m_Find.bMutexReleased = false;
  CTalDB* db = m_Find.Db;
  long n = db->GetRecordCount();
  if (n == 0) return false;
  // Continue from the record found, wherever the table has been moved since.
  if (m_Find.Position >= 1 && m_Find.Position <= n) db->SetAbsolutePosition(m_Find.Position);
  if (m_Find.bForward) {
    if (db->IsEof()) return false;
    db->MoveNext();
    if (db->IsEof()) {
      db->MoveLast();
      return false;
    }
  } else {
    if (db->IsBof() || db->GetAbsolutePosition() <= 1) return false;
    db->MovePrevious();
  }
  return Scan();
}

bool RecordAccess::Scan() {
  CTalDB* db = m_Find.Db;
  if (db->IsBof())
    db->MoveFirst();
  else if (db->IsEof())
    db->MoveLast();
  m_Find.Position = db->GetAbsolutePosition();
  // A day table the window opened itself may let the database pick the candidates; the
  // host's table of today is looked at record by record.
  const bool bQuery = !m_Find.Mutex;
  const bool bText = m_Find.Mode == FindState::kText;
  StopPoll& stop = Poll();
  ScanChunk chunk(bQuery && bText ? 1.5 : 0.5);  // values are looked at record by record
  long visited = 0;
  for (;;) {
    if (visited > 0 && visited % kScanYieldRecords == 0 && m_Find.Mutex) {
      // Let the host's threads at the table for a moment.
      int pos = db->GetAbsolutePosition();
      ReleaseMutex(m_Find.Mutex);
      if (WaitStop(StopEvent(), kScanYieldMs)) {
        m_Find.bMutexReleased = true;
        return false;
      }
      WaitHostMutex(m_Find.Mutex, INFINITE);
      db->SetAbsolutePosition(pos);
    }
    if (stop.Stopped()) return false;
    long n = chunk.Size();
    if (m_Find.Mutex) n = std::min(n, kScanYieldRecords - visited % kScanYieldRecords);
    const int from = db->GetAbsolutePosition();
    const int r = chunk.Timed([&] {
      return bText ? db->SearchText(m_Find.Field.c_str(), m_Find.Text.c_str(), m_Find.bForward, n, bQuery)
                   : db->SearchValue(m_Find.Field.c_str(), m_Find.Value, m_Find.bForward, n);
    });
    if (GetStoreHooks().scanChunk) GetStoreHooks().scanChunk();
    if (r < 0) return false;
    const int pos = db->GetAbsolutePosition();
    m_Find.Position = pos;
    if (r == 1) {
      m_Find.bFound = true;
      return true;
    }
    visited += (pos > from ? pos - from : from - pos) + 1;
    if (m_Find.bForward) {
      db->MoveNext();
      if (db->IsEof()) return false;
    } else {
      if (pos <= 1) return false;
      db->MovePrevious();
    }
    m_Find.Position = db->GetAbsolutePosition();
  }
}
