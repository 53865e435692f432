// The advanced search worker: one query per hour slot of every day file of the period,
// through the record store's asynchronous open. Several day files are searched at once,
// each on its own connection, one query at a time per day; the chunks of the queries that
// found rows go into g_AdvResultStore strictly in day and hour order.
#pragma once
#include <windows.h>

#include <string>

#include "advsearch/AdvQuery.h"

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
  // The window that asked is gone: nothing more goes into the store (asked under
  // g_mtxResultStore; a search abandoned also has its stop requested).
  virtual bool Abandoned() { return false; }
};

// Points of the worker that a test holds (null: nothing). published runs on the worker's
// thread after chunks went into the store, outside its lock; waitingForStore on the worker's
// thread when it finds the store held by another thread (once per wait); freeing on the
// thread that frees a batch of old results (FreeAdvResultsLater), before it frees them.
struct AdvWorkerHooks {
  void (*published)();
  void (*waitingForStore)();
  void (*freeing)();
};
AdvWorkerHooks& GetAdvWorkerHooks();
void ResetAdvWorkerHooks();

// Runs the request over the day files under root (database mode as g_wDBMode), nLanes day
// files at once (0: AdvSearchLanes of the processors). The day name tables are emptied first
// and filled per day file. Returns true when the search was cancelled by a stop request; the
// store then holds every chunk before the first query that had not ended (results of later
// days that ended earlier are dropped, so the rows found have no gap). Whatever the length
// of the period, what it holds at once is bounded by the days running at once.
bool RunAdvSearchWorker(const AdvSearchParams& params, const std::string& root, WORD wDBMode,
                        IAdvSearchProgress& progress, int nLanes = 0);

// One search on a thread of its own: the copy of its inputs taken when it starts, its stop
// request and its progress. The window and the thread each hold a reference. A window that
// goes while the thread still runs (a query may wait for a writer's lock on a day file)
// detaches first: the thread then posts nothing and publishes nothing more, stops at its
// next chance, and the last reference frees the job.
class AdvSearchJob final : private IAdvSearchProgress {
 public:
  // Starts the thread; null when it cannot start. hNotify gets nFirstRowsMsg posted once
  // with wParam 0 when the first rows are in the store, and with wParam 1 when the search has
  // ended (Ended() is then true).
  static AdvSearchJob* Start(const AdvSearchParams& params, const std::string& root, WORD wDBMode, HWND hNotify,
                             UINT nFirstRowsMsg, int nLanes = 0);
  // The window's reference.
  void Release();
  // The thread (owned by the job); signalled when it has ended.
  HANDLE Thread() const { return m_hThread; }
  bool Running() const { return WaitForSingleObject(m_hThread, 0) == WAIT_TIMEOUT; }
  // The search has ended: every row is in the store (the thread may still be finishing).
  bool Ended() const { return m_lEnded != 0; }
  void RequestStop();
  // The rows found so far, when they changed since the last call (the change is used up).
  bool TakeRowsChanged(int* pnTotalRows);
  int TotalRows();
  // The window is going: stops the search and cuts the job off from the window and the store.
  void Detach();
  // Jobs whose thread has not ended (tests).
  static int Alive();

 private:
  AdvSearchJob(const AdvSearchParams& params, const std::string& root, WORD wDBMode, HWND hNotify, UINT nMsg,
               int nLanes);
  ~AdvSearchJob();
  static DWORD WINAPI ThreadProc(void* p);
  bool StopRequested() override { return m_lStopRequested != 0; }
  void StopHandled() override;
  void RowsAdded(int nTotalRows) override;
  bool Abandoned() override { return m_lDetached != 0; }

  volatile LONG m_nRefs = 2;  // the window and the thread
  HANDLE m_hThread = nullptr;
  HANDLE m_hStopEvent;  // manual reset; mirrored by m_lStopRequested for the worker's polling
  volatile LONG m_lStopRequested = 0;
  volatile LONG m_lDetached = 0;
  volatile LONG m_lEnded = 0;
  HANDLE m_evRowsChanged;  // auto reset
  CRITICAL_SECTION m_mtxRows;
  int m_nTotalRows = 0;        // under m_mtxRows
  bool m_bFirstRowsPosted = false;  // under m_mtxRows
  HWND m_hNotify;              // under m_mtxRows; null once detached
  const UINT m_nFirstRowsMsg;
  const AdvSearchParams m_params;
  const std::string m_root;
  const WORD m_wDBMode;
  const int m_nLanes;
  HMODULE m_hModule = nullptr;  // held by the thread
};

// Codes and names of an open TABLE_EVENT (bEvents) or TABLE_DEVICE store; null when empty.
class CTalDB;
struct AdvNameTable;
AdvNameTable* ReadDayNameTable(CTalDB* pDb, bool bEvents);
