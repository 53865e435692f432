// Which records an evidence export takes around the selected line: the transaction that
// holds it, or the lines within a margin of it when it lies outside every transaction.
// Pure: the caller hands over the day tables (one register, one time line).
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// One register line as the export writes it.
struct ExportRecord {
  int nId = 0;
  SYSTEMTIME Time{};  // TIME with TIME_MS
  int nTimeline = 0;  // DST
  int nEvent = -1;
  int nDevice = 0;
  int nCamera = 0;
  std::string strContent;
  std::string strNote;
};

// The lines of one day's register table on one time line, in TIME, ID order.
struct ExportDay {
  SYSTEMTIME Day{};  // date
  std::vector<ExportRecord> Rows;
};

// The day d days away from the selected line's day (-1 the day before, 1 the day after);
// null when that day has no table. Asked at most once for each of -1 and 1, and only when
// the span reaches midnight.
typedef std::function<const ExportDay*(int nOffset)> ExportDayProvider;

struct ExportSpanSource {
  SYSTEMTIME Day{};
  int nFirstId = 0, nLastId = 0;
};

struct ExportSpan {
  bool bTransaction = false;  // the transaction around the line (false: the margin around it)
  bool bStopMissing = false;  // no Stop came: the span ends with the last line of the day
  std::vector<ExportRecord> Records;
  int nSelected = -1;                   // the selected line in Records
  std::vector<ExportSpanSource> Sources;  // one per day table used, in day order
  const SYSTEMTIME& First() const { return Records.front().Time; }
  const SYSTEMTIME& Last() const { return Records.back().Time; }
};

// The span around line nRow of day. A line at or after a Transaction Start (EVENT 0) with
// no Stop (EVENT 1) between them belongs to that transaction: it runs from the Start to the
// next Stop, across midnight either way. A new Start before any Stop ends it on the line
// before that Start; when no Stop comes by the end of the next day, it ends with the last
// line of the selected line's day (bStopMissing). Any other line takes the lines from
// nMarginSec seconds before it to nMarginSec seconds after it. False when nRow is not a row.
bool FindExportSpan(const ExportDay& day, int nRow, int nMarginSec, const ExportDayProvider& other,
                    ExportSpan* pOut);
