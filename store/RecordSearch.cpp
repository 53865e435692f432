// Searches of the quick search window across the days of its day list: where a search
// starts, matching within one table, and passing on from day to day.
#include "store/RecordAccess.h"

#include <oleauto.h>

#include "core/TimeOps.h"
#include "taldb/TalDB.h"

bool ReadIntField(CTalDB* pDb, const char* pszField, int* pOut) {
  if (!pDb || !pOut) return false;
  VARIANT v;
  VariantInit(&v);
  bool ok = false;
  if (pDb->GetFieldValue(pszField, &v) && v.vt != VT_NULL && v.vt != VT_EMPTY &&
      !(v.vt == VT_BSTR && (!v.bstrVal || !*v.bstrVal)) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) {
    *pOut = v.lVal;
    ok = true;
  }
  VariantClear(&v);
  return ok;
}

bool ReadFoundRecord(CTalDB* pDb, SYSTEMTIME* pTime, int* pDst) {
  SYSTEMTIME t;
  int ms = 0;
  if (!ReadRecordTime(pDb, &t, false) || !ReadIntField(pDb, "TIME_MS", &ms)) return false;
  t.wMilliseconds = static_cast<WORD>(ms < 0 ? 0 : ms > 999 ? 999 : ms);
  *pTime = t;
  if (pDst && !ReadIntField(pDb, "DST", pDst)) *pDst = 0;
  return true;
}

bool RecordAccess::ScanTable(bool bForward, const Matcher& m, bool bAgain) {
  CTalDB* db = m_Cursor.GetDb();
  if (!db || db->GetRecordCount() == 0) return false;
  if (!m.bText && !m.bEvent) {
    // Any record: the current one, or its neighbour when passing on.
    if (!bAgain) return true;
    if (bForward) {
      db->MoveNext();
      if (db->IsEof()) {
        db->MoveLast();
        return false;
      }
      return true;
    }
    if (db->IsBof() || db->GetAbsolutePosition() <= 1) return false;
    db->MovePrevious();
    return true;
  }
  bool hit;
  if (bAgain) hit = FindAgain();
  else if (m.bText) hit = FindText("CONTENT", m.strText.c_str(), db, m_Cursor.GetMutex(), bForward);
  else hit = FindValue("EVENT", m.nEvent, db, m_Cursor.GetMutex(), bForward);
  while (hit && m.bText && m.bEvent) {
    int e = 0;
    if (ReadIntField(db, "EVENT", &e) && e == m.nEvent) return true;
    if (Stopped()) return false;
    hit = FindAgain();
  }
  return hit;
}

void RecordAccess::StartReadAhead(bool bForward, const Matcher& m) {
  const int k = m_Cursor.GetDayIndex();
  if (!m.bText || m.strText.empty() || m_nReadAheadWorkers < 1 || !ListUsable() || k < -1) return;
  const int n = m_pDayList->Count();
  std::vector<DayReadAhead::Day> days;
  // The days MoveToNextDay (MoveToPreviousDay) passes to, in that order.
  const int step = bForward ? 1 : -1;
  for (int i = k < 0 ? (bForward ? n : n - 1) : k + step; i >= 0 && i < n; i += step) {
    const DayDbEntry& e = m_pDayList->Days[i];
    if (e.pDb && !e.Path.empty()) days.push_back(DayReadAhead::Day{i, e.Path, e.Table});
  }
  if (!days.empty()) m_ReadAhead.Start(days, "CONTENT", m.strText, bForward, m_nReadAheadWorkers);
}

// On a day just opened for a find: skips what the reading ahead found cannot match. No
// record of the day matches: only its last (first) record is looked at; else the find
// starts at the first (last) match. The caller holds the table's mutex.
void RecordAccess::UseReadAhead(bool bForward, DayReadAhead::Outcome o, long pos) {
  const RecordCursor& c = m_Cursor;
  if (o == DayReadAhead::kNone) {
    if (bForward) c.GetDb()->MoveLast();
    else c.GetDb()->MoveFirst();
  } else if (o == DayReadAhead::kFound && pos >= 1 && pos <= c.GetDb()->GetRecordCount()) {
    c.GetDb()->SetAbsolutePosition(pos);
  }
}

namespace {
// Ends the reading ahead of a find, whichever way the find ends. After a hit or the end of
// the list the days' connections wait idle for the next find over the period (the record
// store bounds how many and how long). After a stop they are closed, on the record store's
// own thread (a disconnect costs up to half a millisecond), once the workers have ended.
struct ReadAheadEnd {
  DayReadAhead& ahead;
  HANDLE hStop;
  ~ReadAheadEnd() {
    if (!ahead.Started()) return;
    ahead.Abort(hStop && WaitForSingleObject(hStop, 0) == WAIT_OBJECT_0);
    // Read before Stop(): only then did the workers give connections back with their page caches.
    const bool bStopped = ahead.WasStopped();
    ahead.Stop();
    if (bStopped) CTalDB::CloseIdleConnectionsSoon();
  }
};
}  // namespace

bool RecordAccess::ScanDays(bool bForward, const Matcher& m, bool bSkipStart) {
  const RecordCursor& c = m_Cursor;
  bool first = true;
  if (Poll().StoppedNow()) return false;  // a stop just before the search began counts
  ReadAheadEnd end{m_ReadAhead, StopEvent()};
  for (;;) {
    if (Stopped() || !c.GetDb()) return false;
    {
      HostLock lock(c.GetMutex());
      CTalDB* db = c.GetDb();
      const int start = db->GetAbsolutePosition();
      bool hit = ScanTable(bForward, m, false);
      if (hit && first && bSkipStart && db->GetAbsolutePosition() == start) hit = ScanTable(bForward, m, true);
      if (m_Find.bMutexReleased) return false;  // stopped while the table was given up
      if (hit) return true;
    }
    if (first) StartReadAhead(bForward, m);
    first = false;
    if (Stopped()) return false;
    // The answer for the next day first: its worker then has given the day's connection back.
    const int next = c.GetDayIndex() >= 0 ? c.GetDayIndex() + (bForward ? 1 : -1) : (bForward || !m_pDayList ? -1 : m_pDayList->Count() - 1);
    long pos = 0;
    DayReadAhead::Outcome o = m_ReadAhead.Result(next, Poll(), &pos);
    if (o == DayReadAhead::kStopped) return false;  // no further day is opened
    if (!(bForward ? MoveToNextDay() : MoveToPreviousDay())) return false;
    HostLock lock(c.GetMutex());
    if (bForward) c.GetDb()->MoveFirst();
    else c.GetDb()->MoveLast();
    if (c.GetDayIndex() != next) o = m_ReadAhead.Result(c.GetDayIndex(), Poll(), &pos);  // days between did not open
    if (o == DayReadAhead::kStopped) return false;
    if (c.GetDayIndex() >= 0) UseReadAhead(bForward, o, pos);
  }
}

bool RecordAccess::PositionSearchAt(const SYSTEMTIME& t, bool bForward) {
  const RecordCursor& c = m_Cursor;
  if (!(bForward ? OpenDayAtOrAfter(t) : OpenDayAtOrBefore(t)) || !c.GetDb()) return false;
  {
    HostLock lock(c.GetMutex());
    const bool ok = bForward ? SeekFirstAtOrAfterMs(c.GetDb(), t, true, true) : SeekLastAtOrBeforeMs(c.GetDb(), t, true, true);
    SYSTEMTIME r;
    // The seeks end on the time line's last (first) record when none lies beyond t; the
    // search then goes on from the record after (before) it, of whichever time line.
    if (ok && ReadRecordTime(c.GetDb(), &r) && (bForward ? ts::CompareTime(r, t) >= 0 : ts::CompareTime(r, t) <= 0))
      return true;
    if (ok && MoveOnTimeline(c.GetDb(), kAnyTimeline, bForward, Poll())) return true;
  }
  if (Stopped()) return false;
  if (!(bForward ? MoveToNextDay() : MoveToPreviousDay())) return false;
  HostLock lock(c.GetMutex());
  if (bForward) c.GetDb()->MoveFirst();
  else c.GetDb()->MoveLast();
  return true;
}

bool RecordAccess::PositionAtMarkOrTime(const SYSTEMTIME& t, bool bForward, bool* pFromMark) {
  *pFromMark = false;
  if (m_Cursor.GetDb() && RestoreMark()) {
    *pFromMark = true;
    return true;
  }
  return PositionSearchAt(t, bForward);
}

bool RecordAccess::PositionAtListEnd(bool bForward) {
  if (!(bForward ? OpenFirstDay() : OpenLastDay()) || !m_Cursor.GetDb()) return false;
  HostLock lock(m_Cursor.GetMutex());
  if (bForward) m_Cursor.GetDb()->MoveFirst();
  else m_Cursor.GetDb()->MoveLast();
  return true;
}
