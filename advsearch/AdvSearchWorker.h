// The advanced search worker: one query per hour slot of every day file of the period,
// run one after another through the record store's asynchronous open; every query that
// finds rows becomes a chunk of g_AdvResultStore.
#pragma once
#include <windows.h>

#include <string>

// What the worker reports to, and asks of, its window.
class IAdvSearchProgress {
 public:
  virtual ~IAdvSearchProgress() = default;
  // A stop was requested (cheap: checked while a query runs).
  virtual bool StopRequested() = 0;
  // The worker cancelled its query for the stop request: the request is used up.
  virtual void StopHandled() = 0;
  // A chunk was appended; nTotalRows = rows found so far. Called under g_mtxResultStore.
  virtual void RowsAdded(int nTotalRows) = 0;
};

// Runs the request of g_AdvSearchParams over the day files under root (database mode as
// g_wDBMode). The day name tables are emptied first and filled per day file. Returns true
// when the search was cancelled by a stop request.
bool RunAdvSearchWorker(const std::string& root, WORD wDBMode, IAdvSearchProgress& progress);

// Codes and names of an open TABLE_EVENT (bEvents) or TABLE_DEVICE store; null when empty.
class CTalDB;
struct AdvNameTable;
AdvNameTable* ReadDayNameTable(CTalDB* pDb, bool bEvents);
// Opens a day file's TABLE_EVENT as the day's connection owner and reads both name tables
// (TABLE_DEVICE on the owner's connection). Null when the event table does not open; the
// name tables are null when missing or empty.
CTalDB* OpenDayFile(const std::string& path, AdvNameTable** ppEvents, AdvNameTable** ppDevices);
