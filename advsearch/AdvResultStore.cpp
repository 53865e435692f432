#include "advsearch/AdvResultStore.h"

#include "advsearch/AdvSearchWorker.h"
#include "core/CsLock.h"
#include "core/ThreadBody.h"
#include "taldb/TalDB.h"

CRITICAL_SECTION g_mtxSearchParams;
CRITICAL_SECTION g_mtxResultStore;
CRITICAL_SECTION g_mtxDeviceTables;
CRITICAL_SECTION g_mtxEventTables;

namespace {
// The locks exist from module load to module unload.
struct AdvLocks {
  AdvLocks() {
    InitializeCriticalSection(&g_mtxSearchParams);
    InitializeCriticalSection(&g_mtxResultStore);
    InitializeCriticalSection(&g_mtxDeviceTables);
    InitializeCriticalSection(&g_mtxEventTables);
  }
  ~AdvLocks() {
    DeleteCriticalSection(&g_mtxEventTables);
    DeleteCriticalSection(&g_mtxDeviceTables);
    DeleteCriticalSection(&g_mtxResultStore);
    DeleteCriticalSection(&g_mtxSearchParams);
  }
};
// Declared before the store and the tables so that it is destroyed after them.
AdvLocks g_advLocks;
}  // namespace

AdvSearchParams g_AdvSearchParams;
std::vector<AdvNameTable*> g_AdvEventTables;
std::vector<AdvNameTable*> g_AdvDeviceTables;
AdvResultStore g_AdvResultStore;

std::string LookupName(const AdvNameTable* pTable, int nCode) {
  if (!pTable || nCode < 0) return std::string();
  // The shorter vector sets the limit, so a code without a name is not read past the end.
  const size_t n = pTable->codes.size() < pTable->names.size() ? pTable->codes.size() : pTable->names.size();
  for (size_t i = 0; i < n; ++i)
    if (pTable->codes[i] == nCode) return pTable->names[i];
  return std::string();
}

// Chunks hold plain pointers to these tables, so none may be looked up through a chunk afterwards.
void ClearDayNameTables() {
  {
    CsLock lock(g_mtxDeviceTables);
    for (AdvNameTable* p : g_AdvDeviceTables) delete p;
    g_AdvDeviceTables.clear();
  }
  CsLock lock(g_mtxEventTables);
  for (AdvNameTable* p : g_AdvEventTables) delete p;
  g_AdvEventTables.clear();
}

void FreeAdvResults(AdvResults& r) {
  // Borrowers before the stores that lend them their connection.
  for (AdvResultChunk* c : r.chunks) {
    if (c->pConnectionOwner) {
      delete c->pRecordset;
      c->pRecordset = nullptr;
    }
  }
  for (AdvResultChunk* c : r.chunks) {
    delete c->pRecordset;
    delete c;
  }
  r.chunks.clear();
  for (CTalDB* p : r.owners) delete p;
  r.owners.clear();
}

namespace {

volatile LONG g_nBatchesBeingFreed = 0;
volatile LONG g_lFreeHere = 0;

struct FreeBatch {
  AdvResults results;
  HMODULE hModule;
};

VOID CALLBACK FreeBatchWork(PTP_CALLBACK_INSTANCE inst, void* arg) {
  FreeBatch* b = static_cast<FreeBatch*>(arg);
  // The reference taken when the batch was queued goes when the callback has returned.
  if (b->hModule) FreeLibraryWhenCallbackReturns(inst, b->hModule);
  CallbackMayRunLong(inst);
  if (GetAdvWorkerHooks().freeing) GetAdvWorkerHooks().freeing();
  RunThreadBody([b] { FreeAdvResults(b->results); });
  delete b;
  InterlockedDecrement(&g_nBatchesBeingFreed);
}

}  // namespace

void FreeAdvResultsLater(AdvResults r) {
  if (r.Empty()) return;
  FreeBatch* b = nullptr;
  if (!g_lFreeHere) {
    try {
      b = new FreeBatch{std::move(r), nullptr};
    } catch (...) {
    }
  }
  if (!b) {
    FreeAdvResults(r);
    return;
  }
  // Taken here, before the callback runs: the module cannot go while the batch waits.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&FreeBatchWork),
                          &b->hModule))
    b->hModule = nullptr;
  InterlockedIncrement(&g_nBatchesBeingFreed);
  if (b->hModule && TrySubmitThreadpoolCallback(FreeBatchWork, b, nullptr)) return;
  InterlockedDecrement(&g_nBatchesBeingFreed);
  if (b->hModule) FreeLibrary(b->hModule);
  FreeAdvResults(b->results);
  delete b;
}

int AdvResultsBeingFreed() { return static_cast<int>(g_nBatchesBeingFreed); }

void FreeAdvResultsHereFromNow() { InterlockedExchange(&g_lFreeHere, 1); }

AdvResultStore::~AdvResultStore() { Clear(); }

AdvResults AdvResultStore::Take() {
  ++m_nGeneration;
  AdvResults r;
  r.chunks.swap(m_chunks);
  r.owners.swap(m_owners);
  return r;
}

void AdvResultStore::Clear() {
  AdvResults r = Take();
  FreeAdvResults(r);
}

void AdvResultStore::CloseBorrowers() {
  for (AdvResultChunk* c : m_chunks) {
    if (c->nRowCount > 0 && c->bOpen && c->pConnectionOwner && c->pRecordset) {
      c->pRecordset->Close();
      // Tells the loader to reopen the chunk from strQuery when its rows are needed.
      c->bOpen = false;
    }
  }
}
