#include "advsearch/AdvResultStore.h"

#include "core/CsLock.h"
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
  const size_t n = pTable->codes.size() < pTable->names.size() ? pTable->codes.size() : pTable->names.size();
  for (size_t i = 0; i < n; ++i)
    if (pTable->codes[i] == nCode) return pTable->names[i];
  return std::string();
}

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

AdvResultStore::~AdvResultStore() { Clear(); }

void AdvResultStore::Clear() {
  ++m_nGeneration;
  // Borrowers before the stores that lend them their connection.
  for (AdvResultChunk* c : m_chunks) {
    if (c->pConnectionOwner) {
      delete c->pRecordset;
      c->pRecordset = nullptr;
    }
  }
  for (AdvResultChunk* c : m_chunks) {
    delete c->pRecordset;
    delete c;
  }
  m_chunks.clear();
  for (CTalDB* p : m_owners) delete p;
  m_owners.clear();
}

void AdvResultStore::CloseBorrowers() {
  for (AdvResultChunk* c : m_chunks) {
    if (c->nRowCount > 0 && c->bOpen && c->pConnectionOwner && c->pRecordset) {
      c->pRecordset->Close();
      c->bOpen = false;
    }
  }
}
