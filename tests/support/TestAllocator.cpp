#include "tests/support/TestAllocator.h"

#include <windows.h>

#include <cstdlib>
#include <new>

namespace {

struct Region {
  void* pBase;
  size_t nBytes;
  bool bFreed;
};

const int kMaxRegions = 64;
Region g_regions[kMaxRegions];
volatile LONG g_nRegions = 0;
size_t g_nWatchSize = 0;  // 0: not armed
volatile LONG g_nFreed = 0;
LONG g_nFirst = 0;  // first region of the armed watch
volatile LONG g_bTouched = 0;
PVOID g_hHandler = nullptr;

volatile size_t g_nCeiling = 0;  // 0: none
DWORD g_nCeilingExempt = 0;      // the thread the ceiling does not apply to
volatile size_t g_nLargest = 0;
volatile LONG g_nRefused = 0;

LONG CALLBACK OnFault(EXCEPTION_POINTERS* e) {
  if (e->ExceptionRecord->ExceptionCode != EXCEPTION_ACCESS_VIOLATION) return EXCEPTION_CONTINUE_SEARCH;
  const char* at = reinterpret_cast<const char*>(e->ExceptionRecord->ExceptionInformation[1]);
  for (LONG i = 0; i < g_nRegions; ++i) {
    Region& r = g_regions[i];
    const char* base = static_cast<const char*>(r.pBase);
    if (!r.bFreed || at < base || at >= base + r.nBytes) continue;
    InterlockedExchange(&g_bTouched, 1);
    DWORD old;
    VirtualProtect(r.pBase, r.nBytes, PAGE_READWRITE, &old);
    return EXCEPTION_CONTINUE_EXECUTION;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

Region* RegionOf(void* p) {
  for (LONG i = 0; i < g_nRegions; ++i)
    if (g_regions[i].pBase == p) return &g_regions[i];
  return nullptr;
}

}  // namespace

void* operator new(size_t n) {
  if (g_nCeiling && GetCurrentThreadId() != g_nCeilingExempt) {
    if (n > g_nLargest) g_nLargest = n;
    if (n >= g_nCeiling) {
      InterlockedIncrement(&g_nRefused);
      throw std::bad_alloc();
    }
  }
  if (g_nWatchSize && n == g_nWatchSize && g_nRegions < kMaxRegions) {
    if (void* p = VirtualAlloc(nullptr, n, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
      const LONG i = g_nRegions;
      g_regions[i] = Region{p, n, false};
      InterlockedIncrement(&g_nRegions);
      return p;
    }
  }
  if (void* p = malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}

void operator delete(void* p) noexcept {
  if (!p) return;
  if (g_nRegions) {
    if (Region* r = RegionOf(p)) {
      // Kept, never handed out again: a later touch is a use of freed memory.
      DWORD old;
      r->bFreed = true;
      InterlockedIncrement(&g_nFreed);
      VirtualProtect(r->pBase, r->nBytes, PAGE_NOACCESS, &old);
      return;
    }
  }
  free(p);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace tstest {

FreedMemoryWatch::FreedMemoryWatch(size_t nSize) {
  if (!g_hHandler) g_hHandler = AddVectoredExceptionHandler(1, &OnFault);
  g_nFreed = 0;
  g_bTouched = 0;
  g_nFirst = g_nRegions;
  g_nWatchSize = nSize;
}

FreedMemoryWatch::~FreedMemoryWatch() {
  g_nWatchSize = 0;
  // Regions stay reserved (and readable) for the program's life: stale pointers may remain.
  for (LONG i = 0; i < g_nRegions; ++i) {
    DWORD old;
    if (g_regions[i].bFreed) VirtualProtect(g_regions[i].pBase, g_regions[i].nBytes, PAGE_READWRITE, &old);
  }
}

int FreedMemoryWatch::Allocated() const { return static_cast<int>(g_nRegions - g_nFirst); }
int FreedMemoryWatch::Freed() const { return static_cast<int>(g_nFreed); }
bool FreedMemoryWatch::Touched() const { return g_bTouched != 0; }

AllocationCeiling::AllocationCeiling(size_t nBytes) {
  g_nLargest = 0;
  g_nRefused = 0;
  g_nCeilingExempt = GetCurrentThreadId();
  g_nCeiling = nBytes;
}

AllocationCeiling::~AllocationCeiling() { g_nCeiling = 0; }
size_t AllocationCeiling::Largest() const { return g_nLargest; }
int AllocationCeiling::Refused() const { return static_cast<int>(g_nRefused); }

}  // namespace tstest
