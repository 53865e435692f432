// The advanced search worker: one query per hour slot of every day file of the period,
// through the record store's asynchronous open. Several day files are searched at once,
// each on its own connection, one query at a time per day; the chunks of the queries that
// found rows go into g_AdvResultStore strictly in day and hour order.
#pragma once
#include <windows.h>

#include <string>

// What the worker reports to, and asks of, its window.
class IAdvSearchProgress {
 public:
  virtual ~IAdvSearchProgress() = default;
  // A stop was requested (cheap: checked while queries run).
  virtual bool StopRequested() = 0;
  // The worker cancelled its queries for the stop request: the request is used up.
  virtual void StopHandled() = 0;
  // Chunks were appended; nTotalRows = rows found so far. Called under g_mtxResultStore.
  virtual void RowsAdded(int nTotalRows) = 0;
};

// Runs the request of g_AdvSearchParams over the day files under root (database mode as
// g_wDBMode), nLanes day files at once (0: AdvSearchLanes of the processors). The day name
// tables are emptied first and filled per day file. Returns true when the search was
// cancelled by a stop request; the store then holds every chunk before the first query
// that had not ended (results of later days that ended earlier are dropped, so the rows
// found have no gap).
bool RunAdvSearchWorker(const std::string& root, WORD wDBMode, IAdvSearchProgress& progress, int nLanes = 0);

// Codes and names of an open TABLE_EVENT (bEvents) or TABLE_DEVICE store; null when empty.
class CTalDB;
struct AdvNameTable;
AdvNameTable* ReadDayNameTable(CTalDB* pDb, bool bEvents);
