#include "store/RecordAccess.h"

#include <algorithm>

#include "core/CsLock.h"
#include "core/ModulePaths.h"
#include "store/HostStores.h"
#include "core/TimeOps.h"
#include "store/ScanChunk.h"
#include "taldb/TalDB.h"
#include "recordings/RecordingIndex.h"

namespace {

// A zero timeout makes this a test, not a wait; a null handle counts as not signalled.
bool StopSet(HANDLE h) { return h && WaitForSingleObject(h, 0) == WAIT_OBJECT_0; }

// Waits at least ms milliseconds on the stop event; true when it is signalled.
bool WaitStop(HANDLE h, DWORD ms) {
  LARGE_INTEGER f, start, now;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&start);
  for (;;) {
    QueryPerformanceCounter(&now);
    // A wait can return a little early by this clock, so the loop measures again. With ms = 10 and
    // 9.4 ms gone, elapsed is 9 and one more millisecond is waited.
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
  // c is set only on success. Its sign is that of the record against t: negative when the record
  // is earlier.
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
  // VariantClear leaves VT_EMPTY, which is what IsSet() tests, so this is the step that unsets the
  // mark.
  VariantClear(&Bookmark);
}

// A null handle counts as owned, so callers test Owned() the same way for day-list tables, which
// have no mutex.
HostLock::HostLock(HANDLE h) : m_h(h) { m_owned = !h || WaitHostMutex(h, INFINITE); }
HostLock::~HostLock() { Release(); }
void HostLock::Release() {
  // m_owned is reset after the release, so an early Release() followed by the destructor gives the
  // mutex back just once.
  if (m_h && m_owned) ReleaseMutex(m_h);
  m_owned = false;
}

bool ReadRecordTime(CTalDB* pDb, SYSTEMTIME* pOut, bool bWithMs) {
  if (!pDb || !pOut) return false;
  VARIANT v;
  VariantInit(&v);
  // The type test comes before v.date is read, because the VARIANT is a union. *pOut is written
  // only at the end, so a failure leaves it unchanged.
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
    // A missing, unreadable or out-of-range TIME_MS, such as 1000, counts as 0 and does not fail
    // the read.
    if (pDb->GetFieldValue("TIME_MS", &m) && m.vt != VT_NULL && m.vt != VT_EMPTY &&
        SUCCEEDED(VariantChangeType(&m, &m, 0, VT_I4)) && m.lVal >= 0 && m.lVal <= 999)
      st.wMilliseconds = static_cast<WORD>(m.lVal);
    VariantClear(&m);
  }
  *pOut = st;
  return true;
}

// ---- Finding by time ----------------------------------------------------------------------
//
// On the day the recorder's clock went back, TIME falls back by an hour in ID order: the
// records of the repeat carry DST 1 (2, ... for further repeats) and lie in one stretch
// between those of time line 0. Within one time line TIME only rises, so a seek bisects over
// the records of the time line asked for: on time line 0 a probe that lands in a stretch of a
// repeat passes over it by galloping and bisection on DST; the stretch of a repeat is found
// once per table by looking at every 1/4096 of it and then bounded in the same way. On a day
// without a repeat every probe is on time line 0, and a seek reads about log2(count) records.

namespace {

long g_nSeekReads = 0;

bool Goto(CTalDB* pDb, long p) {
  InterlockedIncrement(&g_nSeekReads);
  return pDb->SetAbsolutePosition(p) != 0;
}

bool DstAt(CTalDB* pDb, long p, int* pDst) {
  if (!Goto(pDb, p)) return false;
  *pDst = ReadTimelineField(pDb);
  return true;
}

// The last position, going from p in the direction, of the stretch of time line d (not 0: a
// repeat, recorded in one stretch) that holds p, within [lo, hi]; 0 on a stop or an
// unreadable record.
long RunEnd(CTalDB* pDb, long p, int d, long lo, long hi, bool bForward, StopPoll& stop) {
  const long edge = bForward ? hi : lo;
  long in = p, out = 0;
  for (long k = 1; in != edge; k *= 2) {
    if (stop.Stopped()) return 0;
    const long q = bForward ? std::min(in + k, hi) : std::max(in - k, lo);
    int dq = 0;
    if (!DstAt(pDb, q, &dq)) return 0;
    if (dq != d) {
      out = q;
      break;
    }
    in = q;
  }
  if (!out) return in;
  while ((bForward ? out - in : in - out) > 1) {
    if (stop.Stopped()) return 0;
    const long m = (in + out) / 2;
    int dm = 0;
    if (!DstAt(pDb, m, &dm)) return 0;
    (dm == d ? in : out) = m;
  }
  return in;
}

// The nearest record of time line 0 from position p in the direction, within [lo, hi]; the
// table is left on it. 0: none; -1: a stop or an unreadable record.
long NearestOnLineZero(CTalDB* pDb, long p, long lo, long hi, bool bForward, StopPoll& stop) {
  while (p >= lo && p <= hi) {
    int d = 0;
    if (!DstAt(pDb, p, &d)) return -1;
    if (d == 0) return p;
    const long e = RunEnd(pDb, p, d, lo, hi, bForward, stop);
    if (!e) return -1;
    p = bForward ? e + 1 : e - 1;
  }
  return 0;
}

// Where the stretch of a repeat lies in a table, remembered for the tables seen last.
struct Stretch {
  CTalDB* pDb = nullptr;
  long nCount = 0;
  SYSTEMTIME first{}, last{};  // times of the first and last records: the same table
  int nTimeline = 0;
  long a = 0, b = 0;  // positions; a 0: the table has no record of the time line
};
Stretch g_Stretches[8];
int g_nNextStretch = 0;
CRITICAL_SECTION* StretchLock() {
  static struct Cs {
    Cs() { InitializeCriticalSection(&cs); }
    CRITICAL_SECTION cs;
  } s;
  return &s.cs;
}

// The stretch of time line L (> 0) in the table; false on a stop or an unreadable record.
bool FindStretch(CTalDB* pDb, int L, long* pA, long* pB, StopPoll& stop) {
  const long n = pDb->GetRecordCount();
  SYSTEMTIME first{}, last{};
  if (!Goto(pDb, 1) || !ReadRecordTime(pDb, &first) || !Goto(pDb, n) || !ReadRecordTime(pDb, &last)) return false;
  {
    CsLock lock(*StretchLock());
    for (const Stretch& s : g_Stretches) {
      if (s.pDb == pDb && s.nCount == n && s.nTimeline == L && ts::CompareTime(s.first, first) == 0 &&
          ts::CompareTime(s.last, last) == 0) {
        *pA = s.a;
        *pB = s.b;
        return true;
      }
    }
  }
  long a = 0, b = 0;
  const long step = std::max(1L, n / 4096);
  for (long p = 1; p <= n && !a; p += step) {
    if (stop.Stopped()) return false;
    int d = 0;
    if (!DstAt(pDb, p, &d)) return false;
    if (d != L) continue;
    a = RunEnd(pDb, p, L, 1, n, false, stop);
    b = RunEnd(pDb, p, L, 1, n, true, stop);
    if (!a || !b) return false;
  }
  CsLock lock(*StretchLock());
  g_Stretches[g_nNextStretch] = Stretch{pDb, n, first, last, L, a, b};
  g_nNextStretch = (g_nNextStretch + 1) % 8;
  *pA = a;
  *pB = b;
  return true;
}

// Where a seek on time line L looks: the positions [*pLo, *pHi] and whether time line 0's
// records among them are the only ones to look at (*pZero). A time outside the span of a
// repeat's records (to the second) is sought on time line 0: the repeated hour has no other.
bool SeekRange(CTalDB* pDb, const SYSTEMTIME& t, int L, long* pLo, long* pHi, bool* pZero, StopPoll& stop) {
  if (!pDb || pDb->GetRecordCount() < 1) return false;
  *pLo = 1;
  *pHi = pDb->GetRecordCount();
  *pZero = L >= 0;
  if (L <= 0) return true;
  long a = 0, b = 0;
  if (!FindStretch(pDb, L, &a, &b, stop)) return false;
  if (!a) return true;
  int c = 0;
  if (!Goto(pDb, a) || !CompareCurrent(pDb, t, false, &c)) return false;
  if (c > 0) return true;
  if (!Goto(pDb, b) || !CompareCurrent(pDb, t, false, &c)) return false;
  if (c < 0) return true;
  *pLo = a;
  *pHi = b;
  *pZero = false;
  return true;
}

// Position of the first record whose TIME (to the second) is not before t, or, with bLast,
// of the last whose TIME is not after t, in [lo, hi] (of time line 0 only with bZero).
// 0: none; -1: failure.
long Bisect(CTalDB* pDb, const SYSTEMTIME& t, long lo, long hi, bool bZero, bool bLast, StopPoll& stop) {
  long best = 0;
  while (lo <= hi) {
    if (stop.Stopped()) return -1;
    const long mid = (lo + hi) / 2;
    long q = mid;
    if (bZero) {
      q = bLast ? NearestOnLineZero(pDb, mid, lo, mid, false, stop) : NearestOnLineZero(pDb, mid, mid, hi, true, stop);
      if (q < 0) return -1;
      if (q == 0) {  // no record of time line 0 on this side of mid
        if (bLast) lo = mid + 1;
        else hi = mid - 1;
        continue;
      }
    } else if (!Goto(pDb, mid)) {
      return -1;
    }
    int c = 0;
    if (!CompareCurrent(pDb, t, false, &c)) return -1;
    if (bLast) {
      if (c <= 0) {
        best = q;
        lo = mid + 1;
      } else {
        hi = q - 1;
      }
    } else if (c >= 0) {
      best = q;
      hi = mid - 1;
    } else {
      lo = q + 1;
    }
  }
  return best;
}

// Reads in one statement the time and time line of the records a bisection for t over
// [lo, hi] looks at when the answer lies where the database's index on TIME places it.
// Only a hint: the bisection decides on the records as before, without reading these again.
void ReadAheadOfBisect(CTalDB* pDb, const SYSTEMTIME& t, long lo, long hi, bool bLast) {
  if (hi - lo < 16 || pDb->IsRecordRead(static_cast<int>((lo + hi) / 2))) return;  // a seek here before
  SYSTEMTIME k = t;
  k.wMilliseconds = 0;
  if (bLast) {  // the first record after t's second
    FILETIME f;
    if (!SystemTimeToFileTime(&k, &f)) return;
    ULARGE_INTEGER u;
    u.LowPart = f.dwLowDateTime, u.HighPart = f.dwHighDateTime;
    u.QuadPart += 10000000ULL;
    f.dwLowDateTime = u.LowPart, f.dwHighDateTime = u.HighPart;
    if (!FileTimeToSystemTime(&f, &k)) return;
  }
  char text[32];
  snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", k.wYear, k.wMonth, k.wDay, k.wHour, k.wMinute,
           k.wSecond);
  const long h = pDb->FirstPositionAtOrAfter("TIME", text);
  if (h < 1) return;
  // The positions Bisect reads when each record before h compares below and each from h not.
  int pos[CTalDB::kMaxReadPositions];
  int n = 0;
  for (long a = lo, b = hi; a <= b && n < CTalDB::kMaxReadPositions;) {
    const long mid = (a + b) / 2;
    pos[n++] = static_cast<int>(mid);
    if (mid >= h) b = mid - 1;
    else a = mid + 1;
  }
  pDb->ReadFieldsAt(pos, n, "TIME,DST");
}

// The seek to the second on time line L; *pL becomes the time line used.
bool SeekBy(CTalDB* pDb, const SYSTEMTIME& t, int* pL, bool bLast, StopPoll& stop) {
  long lo = 0, hi = 0;
  bool zero = false;
  if (!SeekRange(pDb, t, *pL, &lo, &hi, &zero, stop)) return false;
  if (*pL > 0 && zero) *pL = 0;
  ReadAheadOfBisect(pDb, t, lo, hi, bLast);
  long p = Bisect(pDb, t, lo, hi, zero, bLast, stop);
  if (p == 0 && *pL == 0 && NearestOnLineZero(pDb, 1, 1, hi, true, stop) == 0) {
    *pL = kAnyTimeline;  // a table without records of time line 0: every record counts
    p = Bisect(pDb, t, lo, hi, false, bLast, stop);
  }
  return p > 0 && pDb->SetAbsolutePosition(p);
}

}  // namespace

long SeekReadCount() { return InterlockedCompareExchange(&g_nSeekReads, 0, 0); }

int ReadTimelineField(CTalDB* pDb) {
  int n = 0;
  return ReadIntField(pDb, "DST", &n) ? n : 0;
}

bool MoveOnTimeline(CTalDB* pDb, int nTimeline, bool bForward, StopPoll& stop) {
  if (!pDb || pDb->IsEof() || pDb->IsBof()) return false;
  const long from = pDb->GetAbsolutePosition();
  const long n = pDb->GetRecordCount();
  long lo = 1, hi = n;
  if (nTimeline > 0) {  // within the repeat's stretch
    if (!FindStretch(pDb, nTimeline, &lo, &hi, stop) || !lo) {
      pDb->SetAbsolutePosition(from);
      return false;
    }
  }
  long next = bForward ? from + 1 : from - 1;
  if (nTimeline > 0 && bForward && next < lo) next = lo;
  if (nTimeline > 0 && !bForward && next > hi) next = hi;
  long q = -1;
  if (next >= lo && next <= hi)
    q = nTimeline == 0 ? NearestOnLineZero(pDb, next, lo, hi, bForward, stop) : (Goto(pDb, next) ? next : -1);
  if (q > 0) return true;
  pDb->SetAbsolutePosition(from);
  return false;
}

bool SeekFirstAtOrAfter(CTalDB* pDb, const SYSTEMTIME& t, StopPoll& stop, int nTimeline) {
  return SeekBy(pDb, t, &nTimeline, false, stop);
}

bool SeekLastAtOrBefore(CTalDB* pDb, const SYSTEMTIME& t, StopPoll& stop, int nTimeline) {
  return SeekBy(pDb, t, &nTimeline, true, stop);
}

bool SeekFirstAtOrAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive, StopPoll& stop,
                          int nTimeline) {
  int L = nTimeline;
  if (!SeekBy(pDb, t, &L, false, stop)) return false;
  if (!bRefine) return true;
  int c = 0;
  if (!CompareCurrent(pDb, t, false, &c)) return false;
  if (c != 0) return true;
  for (;;) {
    if (!CompareCurrent(pDb, t, true, &c)) return false;
    if (c > 0 || (bInclusive && c == 0)) return true;
    if (stop.Stopped()) return false;
    if (!MoveOnTimeline(pDb, L, true, stop)) return !stop.Stopped();  // the last record of the time line
  }
}

bool SeekLastAtOrBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, bool bInclusive, StopPoll& stop,
                          int nTimeline) {
  int L = nTimeline;
  if (!SeekBy(pDb, t, &L, true, stop)) return false;
  if (!bRefine) return true;
  int c = 0;
  if (!CompareCurrent(pDb, t, false, &c)) return false;
  if (c != 0) return true;
  for (;;) {
    if (!CompareCurrent(pDb, t, true, &c)) return false;
    if (c < 0 || (bInclusive && c == 0)) return true;
    if (stop.Stopped()) return false;
    if (!MoveOnTimeline(pDb, L, false, stop)) return !stop.Stopped();  // the first record of the time line
  }
}

bool SeekFirstAfterMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, StopPoll& stop, int nTimeline) {
  int L = nTimeline;
  if (!SeekBy(pDb, t, &L, false, stop)) return false;
  int c = 0;
  for (;;) {
    if (!CompareCurrent(pDb, t, bRefine, &c)) return false;
    if (c > 0) return true;
    if (stop.Stopped()) return false;
    if (!MoveOnTimeline(pDb, L, true, stop)) return false;
  }
}

bool SeekLastBeforeMs(CTalDB* pDb, const SYSTEMTIME& t, bool bRefine, StopPoll& stop, int nTimeline) {
  int L = nTimeline;
  if (!SeekBy(pDb, t, &L, true, stop)) return false;
  int c = 0;
  for (;;) {
    if (!CompareCurrent(pDb, t, bRefine, &c)) return false;
    if (c < 0) return true;
    if (stop.Stopped()) return false;
    if (!MoveOnTimeline(pDb, L, false, stop)) return false;
  }
}

// ---- RecordAccess: binding and record set -----------------------------------------------------

RecordAccess::RecordAccess() : m_pRecordingIndex(&g_EmptyRecordingIndex), m_pDayList(&m_EmptyDayList) {
  GetLocalTime(&m_Today);
  m_Today = ts::DateOf(m_Today);
}

RecordAccess::~RecordAccess() { CloseCurrentTable(); }

void RecordCursor::TakeHostTable(const SYSTEMTIME& day, CTalDB* pDb, HANDLE hMutex, int nCamera) {
  *this = RecordCursor();
  Day = day;
  Db = pDb;
  Mutex = hMutex;
  Camera = nCamera;
  DayIndex = -1;
}

void RecordCursor::TakeListTable(const SYSTEMTIME& day, CTalDB* pDb, int k, int nCamera) {
  Db = pDb;
  bOpen = true;
  bReopenable = true;
  Mutex = nullptr;
  Day = day;
  DayIndex = k;
  Camera = nCamera;
}

bool RecordAccess::Stopped() const { return Poll().Stopped(); }

StopPoll& RecordAccess::Poll() const {
  // Bound again on each call, because the window may have put another event handle into the bound
  // variable.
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
  // Only register lists drop the mark here. Selecting the list that is already current keeps it.
  if (p != m_pDayList && SourceMode() == 0) m_Mark.Clear();
  m_pDayList = p;
}

void RecordAccess::UseEmptyDayList() {
  m_EmptyDayList.Release();
  m_pDayList = &m_EmptyDayList;
}

bool RecordAccess::SelectRecordSet(int nCamera, int nTimeline) {
  WORD mask = m_wCameraMask;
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
  if (m_Cursor.OwnsDb() && m_Cursor.GetDb()) {
    m_Cursor.GetDb()->Close();
    m_Cursor.NoteClosed();
    m_Mark.Clear();
  }
}

void RecordAccess::ResetCursor() {
  // Must come before the clears: m_Cursor.Clear() drops Db and bOpen, after which the table could
  // no longer be closed from here.
  CloseCurrentTable();
  m_Cursor.Clear();
  m_Mark.Clear();
  m_Find.Clear();
}

bool RecordAccess::UsesList(const DayDbList& list, int nCamera) const {
  for (const DayDbEntry& e : list.Days) {
    if (!e.pDb) continue;
    if (m_Cursor.GetDb() == e.pDb || m_Mark.Db == e.pDb || m_Find.Db == e.pDb) return true;
  }
  if (!m_Cursor.GetDb()) return false;
  if (nCamera >= 0) return SourceMode() == 0 && m_Cursor.GetCamera() == nCamera;
  return SourceMode() == 1;
}

const HostDBPair* RecordAccess::HostTable(int nCamera, bool bMonitor) const {
  // A pair without a table counts as missing, so callers need not test pDb again.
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
  m_Cursor.TakeHostTable(ts::DateOf(Today()), p->pDb, p->hMutex, nCamera);
  return true;
}

bool RecordAccess::OpenEntry(int k, int nCamera) {
  if (!m_pDayList || k < 0 || k >= m_pDayList->Count()) return false;
  DayDbEntry& e = m_pDayList->Days[k];
  if (!e.pDb) return false;
  if (!e.pDb->IsOpen() && !e.pDb->OpenEx(nullptr, 1, 1)) return false;
  if (m_Cursor.GetDb() != e.pDb) CloseCurrentTable();
  m_Cursor.TakeListTable(e.Day, e.pDb, k, nCamera);
  return true;
}

bool RecordAccess::ListUsable() const { return m_pDayList && !m_pDayList->bRebuild; }

bool RecordAccess::EnsureOpen() {
  CTalDB* db = m_Cursor.GetDb();
  if (!db) return false;
  if (db->IsOpen()) return true;
  if (!m_Cursor.IsReopenable() || !db->OpenEx(nullptr, 1, 1)) return false;
  m_Cursor.NoteReopened();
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
  // The cursor's own table, when it is that day's: a search or playback may have left the
  // cursor with the day it asked for on the table of a later (earlier) day.
  if (m_Cursor.GetDb() && m_Cursor.GetDayIndex() >= 0 && m_Cursor.GetCamera() == nCamera && ListUsable() &&
      m_Cursor.GetDayIndex() < m_pDayList->Count() && m_pDayList->Days[m_Cursor.GetDayIndex()].pDb == m_Cursor.GetDb() &&
      ts::CompareDate(m_pDayList->Days[m_Cursor.GetDayIndex()].Day, day) == 0)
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
  if (m_Cursor.GetDb() && m_Cursor.GetCamera() == cam && ts::CompareDate(m_Cursor.GetDay(), day) == 0 &&
      (m_Cursor.GetDayIndex() == -1 || EnsureOpen()))
    return true;
  int cmpToday = ts::CompareDate(day, Today());
  if (Live() && cmpToday == 0 && TakeHostToday(cam, false)) return true;
  if (ListUsable() && !m_pDayList->Days.empty() && ts::CompareDate(day, m_pDayList->To) <= 0) {
    for (int k = 0; k < m_pDayList->Count(); ++k) {
      if (ts::CompareDate(m_pDayList->Days[k].Day, day) >= 0 && OpenEntry(k, cam)) {
        m_Cursor.SetDay(day);
        return true;
      }
    }
  }
  // In live mode today's host table follows every listed day.
  if (Live() && cmpToday < 0 && TakeHostToday(cam, false)) {
    m_Cursor.SetDay(day);
    return true;
  }
  CloseCurrentTable();
  m_Cursor.Clear();
  m_Cursor.SetDay(day);
  return false;
}

bool RecordAccess::OpenDayAtOrBefore(const SYSTEMTIME& dayIn) {
  SYSTEMTIME day = ts::DateOf(dayIn);
  int cam = SelectedCamera();
  if (m_Cursor.GetDb() && m_Cursor.GetCamera() == cam && ts::CompareDate(m_Cursor.GetDay(), day) == 0 &&
      (m_Cursor.GetDayIndex() == -1 || EnsureOpen()))
    return true;
  if (Live() && ts::CompareDate(day, Today()) >= 0 && TakeHostToday(cam, false)) {
    m_Cursor.SetDay(day);
    return true;
  }
  if (ListUsable() && !m_pDayList->Days.empty() && ts::CompareDate(day, m_pDayList->From) >= 0) {
    for (int k = m_pDayList->Count() - 1; k >= 0; --k) {
      if (ts::CompareDate(m_pDayList->Days[k].Day, day) <= 0 && OpenEntry(k, cam)) {
        m_Cursor.SetDay(day);
        return true;
      }
    }
  }
  CloseCurrentTable();
  m_Cursor.Clear();
  m_Cursor.SetDay(day);
  return false;
}

bool RecordAccess::OpenFirstDay() {
  int cam = SelectedCamera();
  if (m_pDayList && !m_pDayList->Days.empty()) {
    if (m_Cursor.GetDb() && m_Cursor.GetDayIndex() >= 0 && ts::CompareDate(m_Cursor.GetDay(), m_pDayList->Days[0].Day) == 0)
      return EnsureOpen();
    return OpenEntry(0, cam);
  }
  return Live() && TakeHostToday(cam, false);
}

bool RecordAccess::OpenLastDay() {
  int cam = SelectedCamera();
  bool empty = !m_pDayList || m_pDayList->Days.empty();
  if (Live() && (empty || ts::CompareDate(m_pDayList->Days.back().Day, Today()) < 0)) {
    if (m_Cursor.GetDb() && m_Cursor.GetDayIndex() == -1) return true;
    return TakeHostToday(cam, false);
  }
  if (empty) return false;
  int last = m_pDayList->Count() - 1;
  if (m_Cursor.GetDb() && m_Cursor.GetDayIndex() >= 0 && ts::CompareDate(m_Cursor.GetDay(), m_pDayList->Days[last].Day) == 0)
    return EnsureOpen();
  return OpenEntry(last, cam);
}

bool RecordAccess::MoveToPreviousDay() {
  if (!ListUsable()) return false;
  int n = m_pDayList->Count();
  int start;
  if (m_Cursor.GetDayIndex() == -1 && m_Cursor.GetDb())
    start = n - 1;  // from today's host table: the last listed day
  else if (m_Cursor.GetDayIndex() >= 1)
    start = std::min(m_Cursor.GetDayIndex() - 1, n - 1);
  else
    return false;
  int cam = m_Cursor.GetCamera() >= 0 ? m_Cursor.GetCamera() : SelectedCamera();
  for (int k = start; k >= 0; --k) {
    if (OpenEntry(k, cam)) return true;
  }
  return false;
}

bool RecordAccess::MoveToNextDay() {
  if (m_Cursor.GetDayIndex() == -1 || m_Cursor.GetDayIndex() < -1) return false;
  int cam = m_Cursor.GetCamera() >= 0 ? m_Cursor.GetCamera() : SelectedCamera();
  if (m_pDayList) {
    for (int k = m_Cursor.GetDayIndex() + 1; k < m_pDayList->Count(); ++k) {
      if (OpenEntry(k, cam)) return true;
    }
  }
  return Live() && TakeHostToday(cam, false);
}

// ---- Marks --------------------------------------------------------------------------------------

namespace {
bool FillMark(RecordMark& mark, const RecordCursor& c) {
  mark.bReopenable = c.IsReopenable();
  mark.Day = c.GetDay();
  mark.Camera = c.GetCamera();
  mark.DayIndex = c.GetDayIndex();
  mark.Db = c.GetDb();
  mark.Mutex = c.GetMutex();
  if (!c.GetDb()->GetBookmark(&mark.Bookmark)) {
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
  HostLock lock(m_Cursor.GetMutex());
  if (!lock.Owned()) return false;
  CTalDB* db = m_Cursor.GetDb();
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
  HostLock lock(m_Cursor.GetMutex());
  if (!lock.Owned()) return false;
  CTalDB* db = m_Cursor.GetDb();
  if (db->GetRecordCount() == 0 || db->IsBof() || (!db->IsEof() && db->GetAbsolutePosition() <= 1)) {
    m_Mark.Clear();
    return false;
  }
  db->MovePrevious();
  return FillMark(m_Mark, m_Cursor);
}

bool RecordAccess::RestoreMark() {
  if (!m_Mark.IsSet()) return false;
  if (!m_Cursor.GetDb() || m_Mark.Db != m_Cursor.GetDb() || m_Mark.DayIndex != m_Cursor.GetDayIndex()) {
    m_Mark.Clear();
    return false;
  }
  if (!EnsureOpen()) return false;
  HostLock lock(m_Cursor.GetMutex());
  if (!lock.Owned()) return false;
  return m_Cursor.GetDb()->SetBookmark(m_Mark.Bookmark) != 0;
}

// ---- Scans --------------------------------------------------------------------------------------

bool RecordAccess::FindText(const char* pszField, const char* pszText, CTalDB* pDb, HANDLE hMutex, bool bForward) {
  // Reset before the checks, so FindAgain after a refused search fails instead of continuing an
  // older one.
  m_Find.bFound = false;
  m_Find.bMutexReleased = false;
  if (!pDb || !pszField || !*pszField || !pszText || !*pszText || pDb->GetRecordCount() == 0) return false;
  m_Find.Field = pszField;
  m_Find.Text = pszText;
  m_Find.Db = pDb;
  m_Find.Mutex = hMutex;
  m_Find.bForward = bForward;
  // Mode tells Scan which of Text and Value to use; the other may still hold the value of an
  // earlier search.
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
  // Only a hit can be continued. The flag is used up here and set again by Scan on the next hit.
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
    // Steps off the old hit first, as Scan tests the record it starts on and would find the same
    // one again.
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
      if (GetStoreHooks().scanYield) GetStoreHooks().scanYield();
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

// ---- Day-list builds of the window ----------------------------------------------------------------

void BuildRegisterDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, int nCamera,
                          RecordAccess* pAccess) {
  if (!pAccess) return BuildRegisterDayList(list, from, to, nCamera);
  if (nCamera < 0 || nCamera >= kRegisterDayListCount) return;
  if (DayListBuildChanges(list, from, to) && pAccess->UsesList(list, nCamera)) pAccess->ResetCursor();
  BuildRegisterDayList(list, from, to, nCamera, DayListBuild{pAccess->Today(), nullptr});
}

void BuildMonitorDayList(DayDbList& list, const SYSTEMTIME& from, const SYSTEMTIME& to, RecordAccess* pAccess) {
  if (!pAccess) return BuildMonitorDayList(list, from, to);
  if (DayListBuildChanges(list, from, to) && pAccess->UsesList(list, -1)) pAccess->ResetCursor();
  BuildMonitorDayList(list, from, to, DayListBuild{pAccess->Today(), nullptr});
}
