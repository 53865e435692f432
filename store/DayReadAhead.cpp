#include "store/DayReadAhead.h"

#include <algorithm>

#include "core/ThreadBody.h"
#include "store/DayDbList.h"
#include "store/ScanChunk.h"
#include "taldb/TalDB.h"

// Locked with an SRW lock: nothing to create or close.
class SrwLock {
 public:
  explicit SrwLock(SRWLOCK& l) : m_l(l) { AcquireSRWLockExclusive(&m_l); }
  ~SrwLock() { ReleaseSRWLockExclusive(&m_l); }
  SrwLock(const SrwLock&) = delete;
  SrwLock& operator=(const SrwLock&) = delete;

 private:
  SRWLOCK& m_l;
};

struct DayReadAhead::State {
  SRWLOCK lock = SRWLOCK_INIT;
  CONDITION_VARIABLE cv;
  std::vector<Day> days;
  std::vector<Outcome> outcome;
  std::vector<long> pos;
  std::vector<char> done;
  std::string field, text;
  bool bForward = true;
  size_t next = 0;          // the next day a worker takes
  int running = 0;          // workers that have not yet let go of the state's days
  int opening = 0;          // of those, workers in an open (a connect, a table's first count)
  bool bLeft = false;       // Stop() returned after a stop without waiting for those
  volatile LONG bAbort = 0;
  volatile LONG bStopped = 0;  // set before bAbort: the find's connections are closed after it

  State() { InitializeConditionVariable(&cv); }
  bool Aborted() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&bAbort), 0, 0) != 0; }
  bool Stopped() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&bStopped), 0, 0) != 0; }
  void Abort(bool bStop) {
    if (bStop) InterlockedExchange(&bStopped, 1);
    InterlockedExchange(&bAbort, 1);
  }
};

namespace {

// The whole day, as RecordAccess::Scan looks at it from its first (last) record.
DayReadAhead::Outcome ReadDay(DayReadAhead::State& s, const DayReadAhead::Day& d, long* pPos) {
  CTalDB db;
  // A stopped find's connections are closed next: the page cache this one filled is not first
  // given back, which would hold up the stop; one that Stop() did not wait for is closed here.
  bool bLeft = false;
  struct CloseFirst {
    DayReadAhead::State& s;
    CTalDB& db;
    const bool& bLeft;
    ~CloseFirst() {
      if (bLeft) {
        db.CloseAndDisconnect();
        if (GetStoreHooks().readAheadLeft) GetStoreHooks().readAheadLeft();
      } else if (s.Stopped()) {
        db.CloseBeforeDisconnect();
      }
    }
  } closeFirst{s, db, bLeft};
  if (!db.SetAccessProvider(d.Path.c_str(), d.Table.c_str(), "")) return DayReadAhead::kUnknown;
  db.SetSort("ID");
  if (s.Aborted()) return DayReadAhead::kUnknown;
  // An open cannot be interrupted: a stop does not wait for it (see Stop()).
  {
    SrwLock l(s.lock);
    ++s.opening;
  }
  if (GetStoreHooks().readAheadOpen) GetStoreHooks().readAheadOpen();
  const bool bOpened = db.OpenEx(nullptr, 1, 1) != 0;
  {
    SrwLock l(s.lock);
    --s.opening;
    bLeft = s.bLeft;
    WakeAllConditionVariable(&s.cv);
  }
  if (bLeft || !bOpened || db.GetRecordCount() == 0) return DayReadAhead::kUnknown;
  if (s.bForward) db.MoveFirst();
  else db.MoveLast();
  ScanChunk chunk(0.5);  // about a millisecond: an abort is seen soon, the cost of a query is spread
  for (;;) {
    if (s.Aborted()) return DayReadAhead::kUnknown;
    const int r = chunk.Timed([&] { return db.SearchText(s.field.c_str(), s.text.c_str(), s.bForward, chunk.Size(), 1); });
    if (GetStoreHooks().readAheadChunk) GetStoreHooks().readAheadChunk();
    if (r < 0) return DayReadAhead::kUnknown;
    if (r == 1) {
      *pPos = db.GetAbsolutePosition();
      return DayReadAhead::kFound;
    }
    if (s.bForward) {
      db.MoveNext();
      if (db.IsEof()) return DayReadAhead::kNone;
    } else {
      if (db.GetAbsolutePosition() <= 1) return DayReadAhead::kNone;
      db.MovePrevious();
    }
  }
}

// A callback of the process's thread pool (a thread created and ended per worker costs
// milliseconds under Wine, and its end is what a stop would wait for). The callback holds
// the module loaded until it has returned, and its own reference to the state.
VOID CALLBACK Work(PTP_CALLBACK_INSTANCE inst, void* arg) {
  HMODULE self = nullptr;
  if (GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&Work), &self))
    FreeLibraryWhenCallbackReturns(inst, self);
  CallbackMayRunLong(inst);
  std::unique_ptr<std::shared_ptr<DayReadAhead::State>> ref(static_cast<std::shared_ptr<DayReadAhead::State>*>(arg));
  DayReadAhead::State& s = **ref;
  for (;;) {
    size_t i;
    {
      SrwLock l(s.lock);
      if (s.Aborted() || s.next >= s.days.size()) break;
      i = s.next++;
    }
    long pos = 0;
    // A day whose read failed (a failed allocation) is scanned as usual.
    DayReadAhead::Outcome o = DayReadAhead::kUnknown;
    RunThreadBody([&] { o = ReadDay(s, s.days[i], &pos); });
    {
      SrwLock l(s.lock);
      s.outcome[i] = o;
      s.pos[i] = pos;
      s.done[i] = 1;
    }
    WakeAllConditionVariable(&s.cv);
  }
  // Its table is closed: Stop() may return.
  SrwLock l(s.lock);
  --s.running;
  WakeAllConditionVariable(&s.cv);
}

}  // namespace

DayReadAhead::DayReadAhead() = default;
DayReadAhead::~DayReadAhead() { Stop(); }

int DayReadAhead::DefaultWorkers() {
  SYSTEM_INFO si;
  GetSystemInfo(&si);
  return std::max(2, std::min(8, static_cast<int>(si.dwNumberOfProcessors) - 1));
}

bool DayReadAhead::Start(const std::vector<Day>& days, const std::string& field, const std::string& text,
                         bool bForward, int nWorkers) {
  Stop();
  if (days.empty() || nWorkers < 1 || field.empty() || text.empty()) return false;
  m_state = std::make_shared<State>();
  State& s = *m_state;
  s.days = days;
  s.outcome.assign(days.size(), kUnknown);
  s.pos.assign(days.size(), 0);
  s.done.assign(days.size(), 0);
  s.field = field;
  s.text = text;
  s.bForward = bForward;
  const int n = std::min<int>(nWorkers, static_cast<int>(days.size()));
  int started = 0;
  for (int k = 0; k < n; ++k) {
    auto* ref = new std::shared_ptr<State>(m_state);
    {
      SrwLock l(s.lock);
      ++s.running;
    }
    if (TrySubmitThreadpoolCallback(Work, ref, nullptr)) {
      ++started;
      continue;
    }
    delete ref;
    SrwLock l(s.lock);
    --s.running;
  }
  if (started == 0) {
    m_state.reset();
    return false;
  }
  return true;
}

DayReadAhead::Outcome DayReadAhead::Result(int nIndex, StopPoll& stop, long* pPos) {
  if (!m_state) return kUnknown;
  State& s = *m_state;
  size_t i = 0;
  while (i < s.days.size() && s.days[i].Index != nIndex) ++i;
  if (i == s.days.size()) return kUnknown;
  SrwLock l(s.lock);
  for (;;) {
    if (s.done[i]) {
      *pPos = s.pos[i];
      return s.outcome[i];
    }
    if (s.Aborted()) return kUnknown;
    SleepConditionVariableSRW(&s.cv, &s.lock, 1, 0);
    if (stop.Stopped()) {
      s.Abort(true);
      return kStopped;
    }
  }
}

void DayReadAhead::Abort(bool bStopped) {
  if (m_state) m_state->Abort(bStopped);
}

bool DayReadAhead::WasStopped() const { return m_state && m_state->Stopped(); }

void DayReadAhead::Stop() {
  if (!m_state) return;
  State& s = *m_state;
  Abort();
  {
    // After a stop, workers in an open are not waited for: each closes its connection itself
    // when its open returns, so none is left idle after the stopped find lets its go.
    SrwLock l(s.lock);
    while (s.running > (s.Stopped() ? s.opening : 0)) SleepConditionVariableSRW(&s.cv, &s.lock, INFINITE, 0);
    s.bLeft = true;
  }
  m_state.reset();
}
