/*
 * Picks the run of register lines to export around a selected one, over at most three days.
 * FindExportSpan walks back from the line to look for an open transaction, then forward to its
 * end, or else widens by time on both sides; Collect copies the result. Positions are day and row
 * pairs, and Prev and Next move them over midnight. DayWindow loads a neighbouring day when a walk
 * first reaches it, and its pointers must stay valid until Collect is done.
 */
#include "export/ExportSpan.h"

#include "core/TimeOps.h"
#include "store/PosRecord.h"

namespace {

// The days the span may cover, loaded when first reached: -1, 0, 1.
class DayWindow {
 public:
  DayWindow(const ExportDay& day, const ExportDayProvider& other) : m_other(other) { m_days[1] = &day; }
  const ExportDay* Get(int offset) {
    if (!m_asked[offset + 1]) {
      // Marked before the call, so a day without a table is remembered as null and not asked for
      // again.
      m_asked[offset + 1] = true;
      if (offset != 0 && m_other) m_days[offset + 1] = m_other(offset);
    }
    return m_days[offset + 1];
  }

 private:
  const ExportDayProvider& m_other;
  const ExportDay* m_days[3] = {};
  bool m_asked[3] = {false, true, false};
};

// A line position across the three days.
struct Pos {
  int day;  // -1, 0, 1
  int row;
};

const ExportRecord* At(DayWindow& w, const Pos& p) {
  const ExportDay* d = w.Get(p.day);
  if (!d || p.row < 0 || p.row >= static_cast<int>(d->Rows.size())) return nullptr;
  return &d->Rows[p.row];
}

int RowCount(DayWindow& w, int day) {
  const ExportDay* d = w.Get(day);
  return d ? static_cast<int>(d->Rows.size()) : 0;
}

// Steps over midnight into the neighbouring day (days without lines are passed over).
bool Prev(DayWindow& w, Pos* p) {
  if (p->row > 0) {
    --p->row;
    return true;
  }
  for (int d = p->day - 1; d >= -1; --d)
    if (RowCount(w, d) > 0) {
      *p = Pos{d, RowCount(w, d) - 1};
      return true;
    }
  return false;
}

bool Next(DayWindow& w, Pos* p) {
  if (p->row + 1 < RowCount(w, p->day)) {
    ++p->row;
    return true;
  }
  for (int d = p->day + 1; d <= 1; ++d)
    if (RowCount(w, d) > 0) {
      *p = Pos{d, 0};
      return true;
    }
  return false;
}

bool Before(const Pos& a, const Pos& b) { return a.day != b.day ? a.day < b.day : a.row < b.row; }

void Collect(DayWindow& w, const Pos& from, const Pos& to, const Pos& sel, ExportSpan* out) {
  Pos p = from;
  for (;;) {
    const ExportRecord* r = At(w, p);
    if (!r) break;
    if (p.day == sel.day && p.row == sel.row) out->nSelected = static_cast<int>(out->Records.size());
    out->Records.push_back(*r);
    const ExportDay* d = w.Get(p.day);
    // A new source begins when the date changes. The ids are the first and last in time order, not
    // the smallest and largest.
    if (out->Sources.empty() || ts::CompareDate(out->Sources.back().Day, d->Day) != 0)
      out->Sources.push_back(ExportSpanSource{d->Day, r->nId, r->nId});
    else
      out->Sources.back().nLastId = r->nId;
    if (p.day == to.day && p.row == to.row) break;
    if (!Next(w, &p)) break;
  }
}

}  // namespace

bool FindExportSpan(const ExportDay& day, int nRow, int nMarginSec, const ExportDayProvider& other,
                    ExportSpan* pOut) {
  *pOut = ExportSpan();
  if (nRow < 0 || nRow >= static_cast<int>(day.Rows.size())) return false;
  DayWindow w(day, other);
  const Pos sel{0, nRow};

  // The Start at or before the line, unless a Stop comes first.
  bool inside = false;
  Pos start = sel;
  for (Pos p = sel;;) {
    const int ev = At(w, p)->nEvent;
    if (ev == POSEVENT_START) {
      inside = true;
      start = p;
      break;
    }
    // A Stop ends the search only when it lies before the selected line, so a selected Stop still
    // belongs to its own transaction. With Start, item, Stop, item in rows 0 to 3, row 2 finds the
    // Start and row 3 does not.
    if (ev == POSEVENT_STOP && Before(p, sel)) break;
    if (!Prev(w, &p)) break;
  }

  Pos from = sel, to = sel;
  if (inside) {
    pOut->bTransaction = true;
    const Pos dayEnd{0, static_cast<int>(day.Rows.size()) - 1};
    bool stopped = false;
    to = start;
    for (Pos p = start; Next(w, &p);) {
      const int ev = At(w, p)->nEvent;
      if (ev == POSEVENT_STOP) {
        to = p;
        stopped = true;
        break;
      }
      if (ev == POSEVENT_START) break;
      to = p;
    }
    if (!stopped) {
      pOut->bStopMissing = true;
      // A walk that went into the next day without meeting a Stop is cut back to the selected
      // day's last line; one halted by a new Start within the day keeps its end.
      if (Before(dayEnd, to) || Before(to, sel)) to = dayEnd;
    }
    from = start;
  } else {
    const long long m = nMarginSec < 0 ? 0 : static_cast<long long>(nMarginSec) * 1000;
    const SYSTEMTIME t = day.Rows[nRow].Time;
    // The limit is inclusive: a margin of 5 gives 5000 ms, so a line exactly 5 seconds away is
    // taken and the first one beyond it ends the walk. Events are not looked at here, and a margin
    // of 0 still takes neighbours with the same time.
    for (Pos p = sel; Prev(w, &p) && ts::DiffMilliseconds(t, At(w, p)->Time) <= m;) from = p;
    for (Pos p = sel; Next(w, &p) && ts::DiffMilliseconds(At(w, p)->Time, t) <= m;) to = p;
  }
  Collect(w, from, to, sel, pOut);
  return !pOut->Records.empty();
}
