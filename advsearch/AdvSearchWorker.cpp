#include "advsearch/AdvSearchWorker.h"

#include <objbase.h>

#include <climits>
#include <optional>
#include <vector>

#include "advsearch/AdvDayOrder.h"
#include "advsearch/AdvResultStore.h"
#include "core/CsLock.h"
#include "core/ThreadBody.h"
#include "store/DayDbList.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"

namespace {

// Sum of the N column of a finished count query; 0 when it failed.
long long CountedRows(CTalDB_V82* db) {
  long long n = 0;
  if (!db->IsOpen()) return 0;
  const long parts = db->GetRecordCount();
  db->MoveFirst();
  for (long i = 0; i < parts && !db->IsEof(); ++i, db->MoveNext()) {
    int k = 0;
    if (ReadIntField(db, "N", &k) && k > 0) n += k;
  }
  return n;
}

int Processors() {
  SYSTEM_INFO si{};
  GetSystemInfo(&si);
  return static_cast<int>(si.dwNumberOfProcessors);
}

CTalDB_V82* StartQuery(const std::string& path, const char* table, CTalDB* owner, const std::string& sql) {
  CTalDB_V82* db = new CTalDB_V82;
  db->SetAccessProvider(path.c_str(), table, "");
  db->OpenAsync(owner, sql.c_str(), 0, 1);
  return db;
}

// One day file being searched: its name tables, then its hour slots, one query at a time
// on the day's connection.
struct DayLane {
  long long nDay = -1;  // index into the period's days; -1: idle
  std::string strPath;
  std::vector<AdvSlot> slots;
  size_t nStep = 0;  // 0: TABLE_EVENT, 1: TABLE_DEVICE, 2 + k: slot k
  CTalDB_V82* pRunning = nullptr;
  std::string strSql;
  CTalDB* pOwner = nullptr;  // the day's connection owner; null until one is open
  const AdvNameTable* pEvents = nullptr;
  const AdvNameTable* pDevices = nullptr;
};

class SearchRun;

// Holds g_mtxResultStore for the worker. The list's loader may hold the lock while it waits
// for a day's connection that one of the search's queries uses; a stop request seen
// meanwhile cancels the running queries, so that the loader, and then this wait, end.
class StoreLock {
 public:
  explicit StoreLock(SearchRun& run);
  ~StoreLock() { LeaveCriticalSection(&g_mtxResultStore); }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;
};

class SearchRun {
 public:
  SearchRun(const AdvSearchParams& params, const std::string& root, WORD wDBMode, IAdvSearchProgress& progress,
            int nLanes)
      : m_root(root), m_wDBMode(wDBMode), m_progress(progress), m_p(params), m_lanes(nLanes) {
    m_extra = BuildExtraConditions(m_p.strEventClause, m_p.strTextClause);
    m_nDays = PeriodDayCount(m_p.PeriodStart, m_p.PeriodEnd);
    m_order = AdvDayOrder<AdvResultChunk*>(m_nDays);
    // Busy-yielding between polls only while a processor is left for it.
    m_bSpin = Processors() > nLanes;
  }

  // Returns true when a stop request ended the search.
  bool Run() {
    DWORD lastMove = GetTickCount();
    for (;;) {
      if (m_progress.StopRequested()) {
        CancelRunning();
        m_progress.StopHandled();
        FreeHeld();
        return true;
      }
      bool moved = false, busy = false;
      for (DayLane& l : m_lanes) {
        if (l.nDay < 0) moved |= StartNextDay(l);
        if (l.pRunning && !l.pRunning->IsExecuting()) {
          QueryEnded(l);
          moved = true;
        }
        busy |= l.nDay >= 0;
      }
      if (moved) {
        Publish();
        lastMove = GetTickCount();
      }
      if (!busy && m_nNextDay >= m_nDays) break;
      if (moved) continue;
      // Most hourly queries end within milliseconds: yield at first, then sleep.
      if (m_bSpin && GetTickCount() - lastMove < 20) SwitchToThread();
      else Sleep(1);
    }
    Publish();
    FreeHeld();
    return false;
  }

  // After an exception: every query ended, nothing held back.
  void Abort() {
    CancelRunning();
    FreeHeld();
  }

  ~SearchRun() {
    for (size_t i = m_kept.size(); i-- > 0;) delete m_kept[i];
  }

 private:
  // Gives an idle lane the next day file of the period (days without a file are done at
  // once); false when nothing changed.
  bool StartNextDay(DayLane& l) {
    bool moved = false;
    while (m_nNextDay < m_nDays && m_order.MayStart(m_nNextDay, kAhead * Lanes())) {
      const long long d = m_nNextDay++;
      const SYSTEMTIME day = PeriodDay(m_p.PeriodStart, d);
      const std::string path = AdvDayFilePath(m_root, day, m_wDBMode);
      moved = true;
      if (!StoreFileExists(path)) {
        m_order.Finish(d);
        continue;
      }
      l = DayLane();
      l.nDay = d;
      l.strPath = path;
      l.slots = DaySlots(day, m_p.PeriodStart, m_p.PeriodEnd);
      // The event table's store becomes the day's connection owner.
      l.pRunning = StartQuery(path, "TABLE_EVENT", nullptr, "SELECT * FROM [TABLE_EVENT]");
      break;
    }
    return moved;
  }

  void QueryEnded(DayLane& l) {
    CTalDB_V82* db = l.pRunning;
    l.pRunning = nullptr;
    if (l.nStep == 0) {
      if (db->IsOpen()) {
        l.pOwner = db;
        KeepOwner(db);
        if (AdvNameTable* t = ReadDayNameTable(db, true)) {
          CsLock lock(g_mtxEventTables);
          g_AdvEventTables.push_back(t);
          l.pEvents = t;
        }
      } else {
        delete db;
      }
    } else if (l.nStep == 1) {
      if (db->IsOpen()) {
        if (AdvNameTable* t = ReadDayNameTable(db, false)) {
          CsLock lock(g_mtxDeviceTables);
          g_AdvDeviceTables.push_back(t);
          l.pDevices = t;
        }
      }
      delete db;
    } else {
      // The slot's rows are counted; they are read when the list shows them (reading them
      // here would fill recordsets that the next count refresh closes again).
      const long long n = CountedRows(db);
      if (!l.pOwner && db->IsOpen()) {
        // No event table: the day's first query that reached the file lends its connection.
        l.pOwner = db;
        KeepOwner(db);
      } else {
        delete db;
      }
      if (n > 0 && n < INT_MAX) {
        AdvResultChunk* c = new AdvResultChunk;
        c->nRowCount = static_cast<int>(n);
        c->pRecordset = new CTalDB_V81;
        c->pRecordset->SetAccessProvider(l.strPath.c_str(), "DATA_REGISTER01", "");
        c->pDevices = l.pDevices;
        c->pEvents = l.pEvents;
        c->bOpen = false;
        c->pConnectionOwner = l.pOwner;
        c->strQuery.swap(l.strSql);
        m_order.Add(l.nDay, c);
      }
    }
    ++l.nStep;
    // After a stop request nothing new starts; the loop ends the search.
    if (!m_progress.StopRequested()) StartStep(l);
  }

  void StartStep(DayLane& l) {
    if (l.nStep == 1) {
      l.pRunning = StartQuery(l.strPath, "TABLE_DEVICE", l.pOwner, "SELECT * FROM [TABLE_DEVICE]");
      return;
    }
    const size_t k = l.nStep - 2;
    std::string sql = k < l.slots.size() ? BuildSlotSql(m_p.RegisterMask, l.slots[k], m_extra) : std::string();
    if (sql.empty()) {
      m_order.Finish(l.nDay);
      l = DayLane();
      return;
    }
    l.pRunning = StartQuery(l.strPath, "DATA_REGISTER01", l.pOwner,
                            BuildSlotCountSql(m_p.RegisterMask, l.slots[k], m_extra));
    l.strSql.swap(sql);
  }

  // A day's connection owner goes to the store, which keeps it with the chunks that borrow it;
  // for a search whose window is gone the run keeps it to its end.
  void KeepOwner(CTalDB* db) {
    StoreLock lock(*this);
    if (m_progress.Abandoned()) m_kept.push_back(db);
    else g_AdvResultStore.AddOwner(db);
  }

  // Appends the chunks that are next in day and hour order.
  void Publish() {
    std::vector<AdvResultChunk*> ready = m_order.TakeReady();
    if (ready.empty()) return;
    {
      StoreLock lock(*this);
      if (m_progress.Abandoned()) {
        for (size_t i = ready.size(); i-- > 0;) {
          delete ready[i]->pRecordset;
          delete ready[i];
        }
        return;
      }
      for (AdvResultChunk* c : ready) {
        c->nFirstRow = g_AdvResultStore.NextRow();
        c->nLastRow = c->nFirstRow + c->nRowCount - 1;
        g_AdvResultStore.Append(c);
      }
      m_progress.RowsAdded(g_AdvResultStore.NextRow());
    }
    if (GetAdvWorkerHooks().published) GetAdvWorkerHooks().published();
  }

  friend class StoreLock;

  void CancelRunning() {
    for (DayLane& l : m_lanes) {
      if (!l.pRunning) continue;
      l.pRunning->Cancel();
      delete l.pRunning;
      l.pRunning = nullptr;
    }
  }

  // Chunks not published (a stop): later ones first, since a day's later chunks may borrow
  // the connection of its first.
  void FreeHeld() {
    std::vector<AdvResultChunk*> held = m_order.TakeAll();
    for (size_t i = held.size(); i-- > 0;) {
      delete held[i]->pRecordset;
      delete held[i];
    }
  }

  int Lanes() const { return static_cast<int>(m_lanes.size()); }

  // Days that may run or wait for publication at once, per lane.
  static const int kAhead = 2;

  const std::string m_root;
  const WORD m_wDBMode;
  IAdvSearchProgress& m_progress;
  const AdvSearchParams m_p;
  std::string m_extra;
  long long m_nDays = 0;
  std::vector<DayLane> m_lanes;
  AdvDayOrder<AdvResultChunk*> m_order;
  long long m_nNextDay = 0;
  std::vector<CTalDB*> m_kept;  // connection owners of an abandoned search
  bool m_bSpin = true;
};

StoreLock::StoreLock(SearchRun& run) {
  std::optional<ResultStoreWanted> wanted;
  if (TryEnterCriticalSection(&g_mtxResultStore)) return;
  if (GetAdvWorkerHooks().waitingForStore) GetAdvWorkerHooks().waitingForStore();
  while (!TryEnterCriticalSection(&g_mtxResultStore)) {
    if (run.m_progress.StopRequested()) {
      run.CancelRunning();
      // A copy of the list holding the store gives it up at its next row: the stop ends the
      // search at once, not after the copy.
      if (!wanted) wanted.emplace();
    }
    Sleep(1);
  }
}

}  // namespace

AdvWorkerHooks& GetAdvWorkerHooks() {
  static AdvWorkerHooks hooks{};
  return hooks;
}

void ResetAdvWorkerHooks() { GetAdvWorkerHooks() = AdvWorkerHooks{}; }

AdvNameTable* ReadDayNameTable(CTalDB* pDb, bool bEvents) {
  const char* codeField = bEvents ? "EVENT" : "DEVICE";
  const char* nameField = bEvents ? "EVENT_TYPE" : "DEVICE_TYPE";
  const long n = pDb->GetRecordCount();
  if (n < 1) return nullptr;
  AdvNameTable* t = new AdvNameTable;
  pDb->MoveFirst();
  for (long i = 0; i < n && !pDb->IsEof(); ++i, pDb->MoveNext()) {
    int code = 0;
    if (!ReadIntField(pDb, codeField, &code)) continue;
    t->codes.push_back(code);
    t->names.push_back(ReadTextField(pDb, nameField));
  }
  return t;
}

bool RunAdvSearchWorker(const AdvSearchParams& params, const std::string& root, WORD wDBMode,
                        IAdvSearchProgress& progress, int nLanes) {
  const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (!progress.Abandoned()) ClearDayNameTables();
  bool cancelled = true;
  try {
    SearchRun run(params, root, wDBMode, progress, nLanes > 0 ? nLanes : AdvSearchLanes(Processors()));
    try {
      cancelled = run.Run();
    } catch (...) {
      // A failed allocation ends the search with what it had published.
      run.Abort();
    }
  } catch (...) {
  }
  if (SUCCEEDED(hrCom)) CoUninitialize();
  return cancelled;
}

// ---- AdvSearchJob ---------------------------------------------------------------------------

namespace {
volatile LONG g_nJobsAlive = 0;
}

AdvSearchJob::AdvSearchJob(const AdvSearchParams& params, const std::string& root, WORD wDBMode, HWND hNotify,
                           UINT nMsg, int nLanes)
    : m_hStopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_evRowsChanged(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_hNotify(hNotify),
      m_nFirstRowsMsg(nMsg),
      m_params(params),
      m_root(root),
      m_wDBMode(wDBMode),
      m_nLanes(nLanes) {
  InitializeCriticalSection(&m_mtxRows);
}

AdvSearchJob::~AdvSearchJob() {
  if (m_hThread) CloseHandle(m_hThread);
  if (m_hStopEvent) CloseHandle(m_hStopEvent);
  if (m_evRowsChanged) CloseHandle(m_evRowsChanged);
  DeleteCriticalSection(&m_mtxRows);
}

AdvSearchJob* AdvSearchJob::Start(const AdvSearchParams& params, const std::string& root, WORD wDBMode, HWND hNotify,
                                  UINT nFirstRowsMsg, int nLanes) {
  AdvSearchJob* job = nullptr;
  try {
    job = new AdvSearchJob(params, root, wDBMode, hNotify, nFirstRowsMsg, nLanes);
  } catch (...) {
    return nullptr;
  }
  // The thread keeps the library loaded: it may outlive the window and the module's unload.
  HMODULE self = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&ThreadProc), &self);
  job->m_hModule = self;
  InterlockedIncrement(&g_nJobsAlive);
  job->m_hThread = CreateThread(nullptr, 0, &ThreadProc, job, 0, nullptr);
  if (!job->m_hThread) {
    InterlockedDecrement(&g_nJobsAlive);
    if (self) FreeLibrary(self);
    delete job;
    return nullptr;
  }
  return job;
}

DWORD WINAPI AdvSearchJob::ThreadProc(void* p) {
  AdvSearchJob* job = static_cast<AdvSearchJob*>(p);
  const DWORD r = RunThreadBody([job] { RunAdvSearchWorker(job->m_params, job->m_root, job->m_wDBMode, *job, job->m_nLanes); });
  const HMODULE self = job->m_hModule;
  InterlockedDecrement(&g_nJobsAlive);
  {
    CsLock lock(job->m_mtxRows);
    InterlockedExchange(&job->m_lEnded, 1);
    // Posted under the lock: a window that detaches waits for it.
    if (job->m_hNotify) PostMessageA(job->m_hNotify, job->m_nFirstRowsMsg, 1, 0);
  }
  job->Release();
  if (self) FreeLibraryAndExitThread(self, r);
  return r;
}

int AdvSearchJob::Alive() { return static_cast<int>(g_nJobsAlive); }

void AdvSearchJob::Release() {
  if (InterlockedDecrement(&m_nRefs) == 0) delete this;
}

void AdvSearchJob::RequestStop() {
  InterlockedExchange(&m_lStopRequested, 1);
  SetEvent(m_hStopEvent);
}

void AdvSearchJob::StopHandled() {
  ResetEvent(m_hStopEvent);
  InterlockedExchange(&m_lStopRequested, 0);
}

void AdvSearchJob::Detach() {
  {
    CsLock lock(m_mtxRows);
    m_hNotify = nullptr;
  }
  InterlockedExchange(&m_lDetached, 1);
  RequestStop();
}

void AdvSearchJob::RowsAdded(int nTotalRows) {
  HWND post = nullptr;
  {
    CsLock lock(m_mtxRows);
    m_nTotalRows = nTotalRows;
    if (!m_bFirstRowsPosted) post = m_hNotify;
    m_bFirstRowsPosted = true;
    // Posted under the lock: a window that detaches waits for it.
    if (post) PostMessageA(post, m_nFirstRowsMsg, 0, 0);
  }
  SetEvent(m_evRowsChanged);
}

bool AdvSearchJob::TakeRowsChanged(int* pnTotalRows) {
  if (WaitForSingleObject(m_evRowsChanged, 0) != WAIT_OBJECT_0) return false;
  *pnTotalRows = TotalRows();
  return true;
}

int AdvSearchJob::TotalRows() {
  CsLock lock(m_mtxRows);
  return m_nTotalRows;
}
