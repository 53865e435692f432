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
    if (GetTickCount() - start < 20) SwitchToThread();
    else Sleep(1);
  }
  return true;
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
    if (!AdvFieldInt(pDb, codeField, &code)) continue;
    t->codes.push_back(code);
    t->names.push_back(AdvFieldText(pDb, nameField));
  }
  return t;
}

CTalDB* OpenDayFile(const std::string& path, AdvNameTable** ppEvents, AdvNameTable** ppDevices) {
  *ppEvents = *ppDevices = nullptr;
  CTalDB* owner = new CTalDB;
  if (!owner->SetAccessProvider(path.c_str(), "TABLE_EVENT", "") || !owner->OpenEx(nullptr, 0, 1)) {
    delete owner;
    owner = nullptr;
  } else {
    *ppEvents = ReadDayNameTable(owner, true);
  }
  CTalDB devices;
  if (devices.SetAccessProvider(path.c_str(), "TABLE_DEVICE", "") && devices.OpenEx(owner, 0, 1))
    *ppDevices = ReadDayNameTable(&devices, false);
  devices.Close();
  return owner;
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

    AdvNameTable* events = nullptr;
    AdvNameTable* devices = nullptr;
    // One connection per day file: the store of the event table keeps it for the day's queries.
    CTalDB* owner = OpenDayFile(path, &events, &devices);
    if (owner) {
      CsLock lock(g_mtxResultStore);
      g_AdvResultStore.AddOwner(owner);
    }
    if (events) {
      CsLock lock(g_mtxEventTables);
      g_AdvEventTables.push_back(events);
    }
    if (devices) {
      CsLock lock(g_mtxDeviceTables);
      g_AdvDeviceTables.push_back(devices);
    }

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
      if (!owner) owner = db;  // no event table: the day's first chunk lends its connection
    }
    if (cancelled) break;
  }
  if (SUCCEEDED(hrCom)) CoUninitialize();
  return cancelled;
}
