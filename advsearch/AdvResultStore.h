// The advanced search's process-wide state: the request, the result store of chunks (one
// per hourly query that found rows) and the day name tables, each under its own lock.
//
// Lock order: g_mtxResultStore before g_mtxDeviceTables, g_mtxEventTables and a window's
// row-count lock; g_mtxSearchParams is never held together with another lock. The locks
// are recursive critical sections, always waited for without a time limit.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "advsearch/AdvQuery.h"

class CTalDB;
class CTalDB_V81;

extern CRITICAL_SECTION g_mtxSearchParams;
extern CRITICAL_SECTION g_mtxResultStore;
extern CRITICAL_SECTION g_mtxDeviceTables;
extern CRITICAL_SECTION g_mtxEventTables;

// Waits for g_mtxResultStore that must not last as long as a copy of the list's loader (10,000
// rows): a reset of the store, a stopped worker's last publication. A copy holding the store
// gives it up at its next row while one is counted here.
class ResultStoreWanted {
 public:
  ResultStoreWanted() { InterlockedIncrement(&s_nWaiting); }
  ~ResultStoreWanted() { InterlockedDecrement(&s_nWaiting); }
  ResultStoreWanted(const ResultStoreWanted&) = delete;
  ResultStoreWanted& operator=(const ResultStoreWanted&) = delete;
  static bool Any() { return s_nWaiting != 0; }

 private:
  static inline volatile LONG s_nWaiting = 0;
};

// The request; written by the Search button, copied once by the worker.
extern AdvSearchParams g_AdvSearchParams;

// Codes and names of one day's TABLE_EVENT or TABLE_DEVICE (parallel vectors).
struct AdvNameTable {
  std::vector<int> codes;
  std::vector<std::string> names;
};
// The name of a code; empty for a negative code, a missing table or an unknown code.
std::string LookupName(const AdvNameTable* pTable, int nCode);

// Name tables of the days the worker opened; owned here until emptied.
// g_AdvEventTables under g_mtxEventTables, g_AdvDeviceTables under g_mtxDeviceTables.
extern std::vector<AdvNameTable*> g_AdvEventTables;
extern std::vector<AdvNameTable*> g_AdvDeviceTables;
// Frees every table of both lists, each list under its lock.
void ClearDayNameTables();

// The rows one query returned.
struct AdvResultChunk {
  int nFirstRow = 0;  // global row number of the first row
  int nLastRow = 0;   // nFirstRow + nRowCount - 1
  int nRowCount = 0;  // at least 1
  CTalDB_V81* pRecordset = nullptr;  // owned by the chunk
  const AdvNameTable* pDevices = nullptr;  // may be null
  const AdvNameTable* pEvents = nullptr;   // may be null
  bool bOpen = false;
  // The store that lends the day file's connection (the day's connection owner), or null when
  // this chunk's recordset has a connection of its own.
  CTalDB* pConnectionOwner = nullptr;
  std::string strQuery;  // to reopen the recordset
};

// What a store held: its chunks and the day connection owners they borrow from. Freed
// together by FreeAdvResults (borrowers before the owners).
struct AdvResults {
  std::vector<AdvResultChunk*> chunks;
  std::vector<CTalDB*> owners;
  bool Empty() const { return chunks.empty() && owners.empty(); }
};
void FreeAdvResults(AdvResults& r);

// Frees the results on a callback of the process's thread pool, which holds the module loaded
// until it has returned (freeing the owners of a year's search takes a few hundred
// milliseconds); here when no callback can be queued or the module is ending.
void FreeAdvResultsLater(AdvResults r);
// Batches handed to FreeAdvResultsLater and not freed yet.
int AdvResultsBeingFreed();
// The module is ending (no thread can be made to hold it): results are freed on the
// caller's thread from now on.
void FreeAdvResultsHereFromNow();

// The chunks in query order; guarded by g_mtxResultStore.
class AdvResultStore {
 public:
  ~AdvResultStore();
  // Releases every chunk and its recordset (borrowers before the day owners).
  void Clear();
  // Takes every chunk and owner out (the store is then empty, of a new generation), at once:
  // the caller frees them.
  AdvResults Take();
  void Append(AdvResultChunk* pChunk) { m_chunks.push_back(pChunk); }
  // Keeps a day's connection owner (an open store of the day file) until Clear.
  void AddOwner(CTalDB* pOwner) { m_owners.push_back(pOwner); }
  // Global number of the row after the newest chunk (0 when empty).
  int NextRow() const { return m_chunks.empty() ? 0 : m_chunks.back()->nLastRow + 1; }
  const std::vector<AdvResultChunk*>& Chunks() const { return m_chunks; }
  // Closes the recordsets of all chunks that are open and have a connection owner.
  void CloseBorrowers();
  // Changes with every Clear: chunks read before it are gone.
  unsigned Generation() const { return m_nGeneration; }

 private:
  unsigned m_nGeneration = 0;
  std::vector<AdvResultChunk*> m_chunks;
  std::vector<CTalDB*> m_owners;
};

extern AdvResultStore g_AdvResultStore;
