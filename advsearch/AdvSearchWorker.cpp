#include "advsearch/AdvSearchWorker.h"

#include <objbase.h>

#include <climits>
#include <vector>

#include "advsearch/AdvDayOrder.h"
#include "advsearch/AdvResultStore.h"
#include "base/CsLock.h"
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
  int nDay = -1;  // index into the period's days; -1: idle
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
  SearchRun(const std::string& root, WORD wDBMode, IAdvSearchProgress& progress, int nLanes)
      : m_root(root), m_wDBMode(wDBMode), m_progress(progress), m_lanes(nLanes), m_order(0) {
    {
      CsLock lock(g_mtxSearchParams);
      m_p = g_AdvSearchParams;
    }
    m_extra = BuildExtraConditions(m_p.strEventClause, m_p.strTextClause);
    m_days = PeriodDays(m_p.PeriodStart, m_p.PeriodEnd);
    m_order = AdvDayOrder<AdvResultChunk*>(static_cast<int>(m_days.size()));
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
      if (!busy && m_nNextDay >= static_cast<int>(m_days.size())) break;
      if (moved) continue;
      // Most hourly queries end within milliseconds: yield at first, then sleep.
      if (m_bSpin && GetTickCount() - lastMove < 20) SwitchToThread();
      else Sleep(1);
    }
    Publish();
    FreeHeld();
    return false;
  }

 private:
  // Gives an idle lane the next day file of the period (days without a file are done at
  // once); false when nothing changed.
  bool StartNextDay(DayLane& l) {
    bool moved = false;
    while (m_nNextDay < static_cast<int>(m_days.size()) && m_order.MayStart(m_nNextDay, kAhead * Lanes())) {
      const int d = m_nNextDay++;
      const std::string path = AdvDayFilePath(m_root, m_days[d], m_wDBMode);
      moved = true;
      if (!StoreFileExists(path)) {
        m_order.Finish(d);
        continue;
      }
      l = DayLane();
      l.nDay = d;
      l.strPath = path;
      l.slots = DaySlots(m_days[d], m_p.PeriodStart, m_p.PeriodEnd);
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
        {
          StoreLock lock(*this);
          g_AdvResultStore.AddOwner(db);
        }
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
        StoreLock lock(*this);
        g_AdvResultStore.AddOwner(db);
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

  // Appends the chunks that are next in day and hour order.
  void Publish() {
    const std::vector<AdvResultChunk*> ready = m_order.TakeReady();
    if (ready.empty()) return;
    StoreLock lock(*this);
    for (AdvResultChunk* c : ready) {
      c->nFirstRow = g_AdvResultStore.NextRow();
      c->nLastRow = c->nFirstRow + c->nRowCount - 1;
      g_AdvResultStore.Append(c);
    }
    m_progress.RowsAdded(g_AdvResultStore.NextRow());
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
  AdvSearchParams m_p;
  std::string m_extra;
  std::vector<SYSTEMTIME> m_days;
  std::vector<DayLane> m_lanes;
  AdvDayOrder<AdvResultChunk*> m_order;
  int m_nNextDay = 0;
  bool m_bSpin = true;
};

StoreLock::StoreLock(SearchRun& run) {
  while (!TryEnterCriticalSection(&g_mtxResultStore)) {
    if (run.m_progress.StopRequested()) run.CancelRunning();
    Sleep(1);
  }
}

}  // namespace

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

bool RunAdvSearchWorker(const std::string& root, WORD wDBMode, IAdvSearchProgress& progress, int nLanes) {
  const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  ClearDayNameTables();
  bool cancelled;
  {
    SearchRun run(root, wDBMode, progress, nLanes > 0 ? nLanes : AdvSearchLanes(Processors()));
    cancelled = run.Run();
  }
  if (SUCCEEDED(hrCom)) CoUninitialize();
  return cancelled;
}
