#include "advsearch/AdvSearchWorker.h"

#include <objbase.h>

#include "advsearch/AdvFields.h"
#include "advsearch/AdvResultStore.h"
#include "base/CsLock.h"
#include "taldb/TalDB.h"

namespace {

bool IsFile(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

// Waits for a running query; false (query cancelled, request used up) on a stop request.
// The first milliseconds only yield the processor: most hourly queries end within them.
bool WaitForQuery(CTalDB_V82* pDb, IAdvSearchProgress& progress) {
  const DWORD start = GetTickCount();
  while (pDb->IsExecuting()) {
    if (progress.StopRequested()) {
      pDb->Cancel();
      progress.StopHandled();
      return false;
    }
    if (GetTickCount() - start < 3) SwitchToThread();
    else Sleep(1);
  }
  return true;
}

}  // namespace

AdvNameTable* ReadDayNameTable(const std::string& path, bool bEvents) {
  const char* table = bEvents ? "TABLE_EVENT" : "TABLE_DEVICE";
  const char* codeField = bEvents ? "EVENT" : "DEVICE";
  const char* nameField = bEvents ? "EVENT_TYPE" : "DEVICE_TYPE";
  CTalDB db;
  if (!db.SetAccessProvider(path.c_str(), table, "") || !db.OpenEx(nullptr, 0, 1)) return nullptr;
  const long n = db.GetRecordCount();
  if (n < 1) return nullptr;
  AdvNameTable* t = new AdvNameTable;
  db.MoveFirst();
  for (long i = 0; i < n && !db.IsEof(); ++i, db.MoveNext()) {
    int code = 0;
    if (!AdvFieldInt(&db, codeField, &code)) continue;
    t->codes.push_back(code);
    t->names.push_back(AdvFieldText(&db, nameField));
  }
  db.Close();
  return t;
}

bool RunAdvSearchWorker(const std::string& root, WORD wDBMode, IAdvSearchProgress& progress) {
  const HRESULT hrCom = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  AdvSearchParams p;
  {
    CsLock lock(g_mtxSearchParams);
    p = g_AdvSearchParams;
  }
  const std::string extra = BuildExtraConditions(p.strEventClause, p.strTextClause);
  ClearDayNameTables();

  bool cancelled = false;
  for (const SYSTEMTIME& day : PeriodDays(p.PeriodStart, p.PeriodEnd)) {
    if (progress.StopRequested()) {
      // Noticed between queries: nothing runs that would need cancelling.
      progress.StopHandled();
      cancelled = true;
      break;
    }
    const std::string path = AdvDayFilePath(root, day, wDBMode);
    if (!IsFile(path)) continue;

    AdvNameTable* events = ReadDayNameTable(path, true);
    AdvNameTable* devices = ReadDayNameTable(path, false);
    if (events) {
      CsLock lock(g_mtxEventTables);
      g_AdvEventTables.push_back(events);
    }
    if (devices) {
      CsLock lock(g_mtxDeviceTables);
      g_AdvDeviceTables.push_back(devices);
    }

    CTalDB_V81* owner = nullptr;
    for (const AdvSlot& slot : DaySlots(day, p.PeriodStart, p.PeriodEnd)) {
      const std::string sql = BuildSlotSql(p.RegisterMask, slot, extra);
      if (sql.empty()) break;
      if (progress.StopRequested()) {
        progress.StopHandled();
        cancelled = true;
        break;
      }
      CTalDB_V82* db = new CTalDB_V82;
      db->SetAccessProvider(path.c_str(), "DATA_REGISTER01", "");
      db->OpenAsync(owner, sql.c_str(), 0, 1);
      if (!WaitForQuery(db, progress)) {
        delete db;
        cancelled = true;
        break;
      }
      const long n = db->GetRecordCount();
      if (n < 1) {
        delete db;
        continue;
      }
      CsLock lock(g_mtxResultStore);
      AdvResultChunk* c = new AdvResultChunk;
      c->nFirstRow = g_AdvResultStore.NextRow();
      c->nRowCount = static_cast<int>(n);
      c->nLastRow = c->nFirstRow + c->nRowCount - 1;
      c->pRecordset = db;
      {
        CsLock d(g_mtxDeviceTables);
        c->pDevices = devices;
      }
      {
        CsLock e(g_mtxEventTables);
        c->pEvents = events;
      }
      c->bOpen = true;
      c->pConnectionOwner = owner;
      c->strQuery = sql;
      g_AdvResultStore.Append(c);
      progress.RowsAdded(c->nLastRow + 1);
      if (!owner) owner = db;
    }
    if (cancelled) break;
  }
  if (SUCCEEDED(hrCom)) CoUninitialize();
  return cancelled;
}
