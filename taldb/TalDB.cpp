// CTalDB, CTalDB_V81, CTalDB_V82: record sets over the row cache of Internal.h.
#include "taldb/TalDB.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "core/ThreadBody.h"
#include "taldb/Internal.h"
#include "taldb/JetDialect.h"
#include "taldb/TextMatch.h"

using taldb::RowSet;

namespace {

bool Busy(TalDBImpl* p) { return InterlockedCompareExchange(&p->bExecuting, 0, 0) != 0; }

// Usable result: open and no query running.
bool Ready(TalDBImpl* p) { return !Busy(p) && p->bOpen; }  // Busy first: the worker writes bOpen

std::shared_ptr<Connection> ConnectionOf(TalDBImpl* p) {
  CsLock l(p->csConn);
  return p->conn;
}

// Ends a running query: cancels it if asked and waits for the worker.
void StopWorker(TalDBImpl* p, bool bCancel) {
  if (!p->hWorker) return;
  if (bCancel) {
    {
      CsLock l(p->cancel.cs);
      p->cancel.bCancel = 1;
    }
    if (Busy(p) && taldb::GetQueryHooks().cancelRequested) taldb::GetQueryHooks().cancelRequested();
    // The statement may start just after a cancel; repeat until the worker is gone.
    for (;;) {
      {
        CsLock l(p->cancel.cs);
        if (p->cancel.hRunning) SQLCancel(p->cancel.hRunning);
      }
      if (WaitForSingleObject(p->hWorker, 50) != WAIT_TIMEOUT) break;
    }
  } else {
    WaitForSingleObject(p->hWorker, INFINITE);
  }
  CloseHandle(p->hWorker);
  p->hWorker = nullptr;
  p->cancel.bCancel = 0;
  p->asyncConn.reset();
  InterlockedExchange(&p->bExecuting, 0);
}

void DropKeyed(TalDBImpl* p) {
  p->bKeyed = false;
  p->keyName.clear();
  p->keyCol = -1;
  p->keyMin = 0;
  p->segs.clear();
  p->lastSeg = 0;
  p->fieldRows.clear();
}

void ReleaseResult(TalDBImpl* p) {
  p->rs.Clear();
  DropKeyed(p);
  p->nCur = -1;
  p->bOpen = false;
  CsLock l(p->csConn);
  p->conn.reset();
}

// The connection for an open: the owner's, or a new one to the object's file.
std::shared_ptr<Connection> Connect(TalDBImpl* p, std::shared_ptr<Connection> conn) {
  if (!conn) {
    std::string err;
    conn = taldb::AcquireConnection(taldb::Widen(p->strPath.c_str()), err);
    if (!conn) {
      p->strError = err;
      return nullptr;
    }
  }
  CsLock l(p->csConn);
  p->conn = conn;
  return conn;
}

// The object is open on the result of sql (its rows, or a keyed result's count), on the first record.
// The keyword table is read when it is first asked for (finds over days that show nothing
// never need it).
void MarkOpen(TalDBImpl* p, const std::string& sql) {
  p->bKeywordsTaken = false;
  p->nCur = p->rs.rows > 0 ? 0 : -1;
  p->strError.clear();
  p->strOpenSql = sql;
  p->bOpen = true;
}

// Runs the query on conn (or on a new connection to the object's file) and takes the rows.
bool OpenQuery(TalDBImpl* p, std::shared_ptr<Connection> conn, const std::string& sql) {
  conn = Connect(p, std::move(conn));
  if (!conn) return false;
  if (!taldb::IsPlainSelect(sql)) {
    // It may write or leave state on the connection.
    conn->MarkNotReusable();
    taldb::ForgetFacts(conn->PoolKey());
  }
  RowSet rs;
  std::string err;
  if (!taldb::RunStatement(*conn, sql, &rs, &p->cancel, err)) {
    p->strError = err;
    CsLock l(p->csConn);
    p->conn.reset();
    return false;
  }
  p->rs = std::move(rs);
  MarkOpen(p, sql);
  return true;
}

// Runs on a thread of the process's pool (a thread per query costs milliseconds under Wine).
DWORD WINAPI QueryWorker(void* arg) {
  TalDBImpl* p = static_cast<TalDBImpl*>(arg);
  const HANDLE hDone = p->hWorker;
  RunThreadBody([p] { OpenQuery(p, p->asyncConn, p->asyncSql); });
  p->asyncConn.reset();
  InterlockedExchange(&p->bExecuting, 0);
  SetEvent(hDone);  // the last touch of the object: it may be deleted once this is set
  return 0;
}

// ---- Keyed results -------------------------------------------------------------------

const long kMaxSegmentRows = 256;  // about a millisecond to read

std::string KeyedSelect(const TalDBImpl* p) { return "SELECT * FROM [" + p->strTable + "]"; }

// After the result was read anew: the cursor on the same position, or the end when fewer rows remain.
void ClampCursor(TalDBImpl* p) {
  if (p->nCur > p->rs.rows) p->nCur = p->rs.rows;
  if (p->rs.rows == 0) p->nCur = -1;
}

// The open query's result read as a whole on conn, in place of the current one.
bool ReadWhole(TalDBImpl* p, Connection& conn, std::string& err) {
  RowSet rs;
  if (!taldb::RunStatement(conn, p->strOpenSql, &rs, nullptr, err)) return false;
  DropKeyed(p);
  p->rs = std::move(rs);
  ClampCursor(p);
  return true;
}

// The plain result of the table: every row read at once.
bool Materialize(TalDBImpl* p) {
  std::shared_ptr<Connection> conn = ConnectionOf(p);
  std::string err;
  if (!conn || !ReadWhole(p, *conn, err)) {
    p->strError = err.empty() ? "no connection" : err;
    return false;
  }
  return true;
}

// Asks the database what a keyed result needs: the columns, the row count and, for an
// integer key, the lowest and highest key. False when the table cannot be asked.
bool LearnFacts(TalDBImpl* p, Connection& conn, const std::string& key, taldb::TableFacts* f) {
  std::string err;
  RowSet shape;
  if (!taldb::RunStatement(conn, KeyedSelect(p) + " WHERE 1=0", &shape, nullptr, err)) return false;
  const int kc = shape.Find(key.c_str());
  if (kc < 0 || shape.cols[kc].kind != taldb::kColInt) return false;
  long long count = 0, lo = 0, hi = 0;
  bool nCount = true, nLo = true, nHi = true;
  const std::string from = " FROM [" + p->strTable + "]";
  if (!conn.IsAccess()) {
    // One round trip; each subquery keeps its own shortcut (counted pages, the key's ends).
    RowSet r;
    if (!taldb::RunStatement(conn, "SELECT (SELECT COUNT(*)" + from + "), (SELECT MIN([" + key + "])" + from +
                                       "), (SELECT MAX([" + key + "])" + from + ")",
                             &r, nullptr, err) ||
        !taldb::IntegerOf(r, 0, &count))
      return false;
    nLo = !taldb::IntegerOf(r, 1, &lo);
    nHi = !taldb::IntegerOf(r, 2, &hi);
  } else if (!taldb::RunScalar(conn, "SELECT COUNT(*)" + from, &count, &nCount, err) || nCount) {
    return false;
  }
  conn.NoteRowsRead(count);  // the count looks at every row's index entry
  f->shape = std::move(shape.cols);
  f->count = count;
  f->bKeyed = false;
  if (count < 1 || count > LONG_MAX / 2) return true;
  if (conn.IsAccess()) {
    if (!taldb::RunScalar(conn, "SELECT MIN([" + key + "])" + from, &lo, &nLo, err) || nLo) return false;
    if (!taldb::RunScalar(conn, "SELECT MAX([" + key + "])" + from, &hi, &nHi, err) || nHi) return false;
  }
  if (nLo || nHi) return false;
  f->bKeyed = hi - lo + 1 == count;  // gaps or repeated keys: positions need every key
  f->keyMin = lo;
  return true;
}

// Sets up a keyed result for the sort key: the columns, the row count and the first key,
// from what an earlier open of the unchanged file learnt (bCached) or from the database.
// bJustAcquired: conn was handed out for this open, its acquire stamp is the file's now.
// False (nothing changed) when the table does not qualify; the caller then reads it all.
bool OpenKeyed(TalDBImpl* p, Connection& conn, const std::string& key, bool bCached, bool bJustAcquired) {
  // Taken before asking: a later write shows.
  const taldb::FileStamp stamp =
      bJustAcquired && conn.AcquireStamp().bValid ? conn.AcquireStamp() : taldb::StampOf(conn.PoolKey());
  taldb::TableFacts f;
  if (!bCached || !taldb::LookupFacts(conn.PoolKey(), p->strTable, key, stamp, &f)) {
    if (!LearnFacts(p, conn, key, &f)) return false;
    taldb::StoreFacts(conn.PoolKey(), p->strTable, key, stamp, f);
  }
  if (!f.bKeyed) return false;
  p->rs.Clear();
  p->rs.cols = f.shape;
  p->rs.rows = static_cast<long>(f.count);
  p->bKeyed = true;
  p->keyName = key;
  p->keyCol = p->rs.Find(key.c_str());
  p->keyMin = f.keyMin;
  p->segs.clear();
  p->lastSeg = 0;
  p->fieldRows.clear();
  return p->keyCol >= 0;
}

// Appends the rows of src (same columns) to dst.
void AppendRows(RowSet& dst, const RowSet& src) {
  for (size_t c = 0; c < dst.cols.size(); ++c) {
    taldb::Column& d = dst.cols[c];
    const taldb::Column& s = src.cols[c];
    d.ints.insert(d.ints.end(), s.ints.begin(), s.ints.end());
    d.reals.insert(d.reals.end(), s.reals.begin(), s.reals.end());
    d.nulls.insert(d.nulls.end(), s.nulls.begin(), s.nulls.end());
    if (d.kind == taldb::kColText) {
      const uint32_t base = static_cast<uint32_t>(d.text.size());
      d.text.insert(d.text.end(), s.text.begin(), s.text.end());
      for (size_t i = 1; i < s.offsets.size(); ++i) d.offsets.push_back(base + s.offsets[i]);
    }
  }
  dst.rows += src.rows;
}

// Index of the first segment starting after row r (segs.size() when none does).
size_t SegmentAfter(const TalDBImpl* p, long r) {
  size_t lo = 0, hi = p->segs.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (p->segs[mid].first <= r) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// Index of the segment holding row r, or segs.size().
size_t SegmentOf(const TalDBImpl* p, long r) {
  if (p->lastSeg < p->segs.size()) {  // most reads are in the segment read last
    const Segment& g = p->segs[p->lastSeg];
    if (r >= g.first && r < g.first + g.rs.rows) return p->lastSeg;
  }
  const size_t after = SegmentAfter(p, r);
  if (after > 0) {
    const Segment& g = p->segs[after - 1];
    if (r < g.first + g.rs.rows) return after - 1;
  }
  return p->segs.size();
}

// Reads the rows around r into a new segment: one row for a jump, a run that doubles for
// reading on from the rows read before. False when the table no longer matches the keys.
bool LoadSegment(TalDBImpl* p, long r) {
  const size_t after = SegmentAfter(p, r);
  long from = after > 0 ? p->segs[after - 1].first + p->segs[after - 1].rs.rows : 0;
  long to = after < p->segs.size() ? p->segs[after].first : p->rs.rows;  // free rows [from, to)
  long first = r, last = r;
  if (after > 0 && from == r) {  // reading on forwards
    long n = std::min(kMaxSegmentRows, std::max(2L, p->segs[after - 1].rs.rows * 2));
    last = std::min(to - 1, r + n - 1);
  } else if (after < p->segs.size() && to == r + 1) {  // reading on backwards
    long n = std::min(kMaxSegmentRows, std::max(2L, p->segs[after].rs.rows * 2));
    first = std::max(from, r - n + 1);
  }
  std::shared_ptr<Connection> conn = ConnectionOf(p);
  if (!conn) return false;
  const long long lo = p->keyMin + first, hi = p->keyMin + last;
  const std::string& k = p->keyName;
  const std::vector<taldb::Param> params{taldb::Param::Int(lo), taldb::Param::Int(hi)};
  Segment g;
  g.first = first;
  std::string err;
  if (!taldb::RunPrepared(*conn, KeyedSelect(p) + " WHERE [" + k + "] >= ? AND [" + k + "] <= ? ORDER BY [" + k + "]",
                          params, &g.rs, err)) {
    p->strError = err;
    return false;
  }
  if (g.rs.rows != last - first + 1 || g.rs.cols.size() != p->rs.cols.size()) return false;
  const taldb::Column& kc = g.rs.cols[p->keyCol];
  for (long i = 0; i < g.rs.rows; ++i) {
    if (kc.nulls[i] || kc.ints[i] != static_cast<int32_t>(static_cast<uint32_t>(lo + i))) return false;
  }
  // Segments that touch become one (the right one appended to the left): a table read
  // on forwards ends as one block.
  size_t at = after;
  if (after > 0 && from == first) {
    AppendRows(p->segs[after - 1].rs, g.rs);
    at = after - 1;
  } else {
    p->segs.insert(p->segs.begin() + after, std::move(g));
  }
  if (at + 1 < p->segs.size() && p->segs[at].first + p->segs[at].rs.rows == p->segs[at + 1].first &&
      p->segs[at + 1].rs.rows <= p->segs[at].rs.rows) {
    AppendRows(p->segs[at].rs, p->segs[at + 1].rs);
    p->segs.erase(p->segs.begin() + at + 1);
  }
  p->lastSeg = at;
  ++p->nSegmentReads;
  return true;
}

// The rows holding result row r (0-based) and r's index among them; null when r cannot be
// read. A keyed result whose table no longer matches its keys is read as a whole instead.
const RowSet* RowsOf(TalDBImpl* p, long r, long* pLocal) {
  if (r < 0 || r >= p->rs.rows) return nullptr;
  if (!p->bKeyed) {
    *pLocal = r;
    return &p->rs;
  }
  size_t k = SegmentOf(p, r);
  if (k == p->segs.size()) {
    if (!LoadSegment(p, r)) {
      if (!Materialize(p) || r >= p->rs.rows) return nullptr;
      *pLocal = r;
      return &p->rs;
    }
    k = p->lastSeg;
  }
  p->lastSeg = k;
  *pLocal = r - p->segs[k].first;
  return &p->segs[k].rs;
}

// "ID" or "ID ASC": the one key a keyed result can follow.
bool SingleAscendingKey(const std::string& sort, std::string* pKey) {
  size_t b = sort.find_first_not_of(" \t"), e = sort.find_last_not_of(" \t");
  if (b == std::string::npos) return false;
  std::string item = sort.substr(b, e - b + 1);
  size_t sp = item.find_first_of(" \t");
  if (sp != std::string::npos) {
    std::string dir = item.substr(item.find_first_not_of(" \t", sp));
    if (_stricmp(dir.c_str(), "ASC") != 0) return false;
    item = item.substr(0, sp);
  }
  if (!taldb::IsSqlIdentifier(item)) return false;
  *pKey = item;
  return true;
}

// Text of field c of result row r; false when the row cannot be read.
bool TextOf(TalDBImpl* p, int c, long r, const wchar_t** pText, size_t* pLen, bool* pNull) {
  long local = 0;
  const RowSet* rows = RowsOf(p, r, &local);
  if (!rows) return false;
  const taldb::Column& col = rows->cols[c];
  *pNull = col.nulls[local] != 0;
  *pText = col.text.data() + col.offsets[local];
  *pLen = col.offsets[local + 1] - col.offsets[local];
  return true;
}

// Whether the cached value of a field equals v as GetFieldValue + VT_I4 conversion sees it.
bool ValueAt(TalDBImpl* p, int c, long r, long v, bool* pReadable) {
  long local = 0;
  const RowSet* rows = RowsOf(p, r, &local);
  *pReadable = rows != nullptr;
  if (!rows) return false;
  const taldb::Column& col = rows->cols[c];
  if (col.nulls[local]) return false;
  VARIANT x;
  VariantInit(&x);
  switch (col.kind) {
    case taldb::kColInt: return col.ints[local] == v;
    case taldb::kColDate: x.vt = VT_DATE, x.date = col.reals[local]; break;
    case taldb::kColReal: x.vt = VT_R8, x.dblVal = col.reals[local]; break;
    default:
      x.vt = VT_BSTR;
      x.bstrVal = SysAllocStringLen(col.text.data() + col.offsets[local], col.offsets[local + 1] - col.offsets[local]);
      if (!x.bstrVal) return false;
  }
  bool eq = SUCCEEDED(VariantChangeType(&x, &x, 0, VT_I4)) && x.lVal == v;
  VariantClear(&x);
  return eq;
}

// Looks at rows from the cursor in the direction, at most n of them, for the first that
// matches; the cursor ends on it (1) or on the last row looked at (0); -1 when a row cannot be read.
// A keyed result reads at most one segment from the table per call (256 rows, about 2 ms
// under Wine): rows not read before cost a hundred times those read before, and a count
// sized on the ones must not turn into tens of milliseconds on the others.
template <class Match>
int ScanRows(TalDBImpl* p, bool bForward, long n, Match match) {
  long r = p->nCur;
  const long step = bForward ? 1 : -1;
  const unsigned long reads = p->nSegmentReads;
  for (long k = 0; k < n; ++k, r += step) {
    if (r < 0 || r >= p->rs.rows) break;
    if (p->nSegmentReads != reads && p->bKeyed && SegmentOf(p, r) == p->segs.size()) break;
    int m = match(r);
    if (m < 0) return -1;
    p->nCur = r;
    if (m) return 1;
  }
  return 0;
}

// Keyed results: asks the database for the first (last) key of rows r0..r1 whose field may
// contain the text, then checks each candidate under the exact rule.
int QueryRows(TalDBImpl* p, int c, const std::wstring& needle, bool bForward, long n) {
  std::shared_ptr<Connection> conn = ConnectionOf(p);
  if (!conn) return -2;
  bool bEscape = false;
  int literals = 0;
  const taldb::UpperTable& up = taldb::UpperTable::Get();
  std::wstring pattern = taldb::BuildContainsPattern(
      needle, conn->IsAccess(), [&up](wchar_t ch) { return up.AsciiOnlyPreimage(ch); }, &bEscape, &literals);
  if (literals == 0) return -2;  // the database could not narrow anything down
  const std::string sql =
      taldb::BuildFindKeyQuery(p->strTable, p->keyName, p->rs.cols[c].name, bForward, bEscape);
  std::vector<taldb::Param> params{taldb::Param::Int(0), taldb::Param::Int(0), taldb::Param::Text(pattern)};
  long r = p->nCur;
  long left = n;
  while (left > 0) {
    long r0 = bForward ? r : std::max(0L, r - left + 1);
    long r1 = bForward ? std::min(p->rs.rows - 1, r + left - 1) : r;
    if (r0 > r1) break;
    params[0].n = p->keyMin + r0;
    params[1].n = p->keyMin + r1;
    long long key = 0;
    bool none = true;
    std::string err;
    if (!taldb::RunScalar(*conn, sql, &key, &none, err, &params, true)) return -2;
    conn->NoteRowsRead(r1 - r0 + 1);  // the rows of the window, looked at up to the candidate
    if (none) {
      p->nCur = bForward ? r1 : r0;
      return 0;
    }
    const long cand = static_cast<long>(key - p->keyMin);
    if (cand < r0 || cand > r1) return -2;
    const wchar_t* text = nullptr;
    size_t len = 0;
    bool isNull = true;
    if (!TextOf(p, c, cand, &text, &len, &isNull)) return -1;
    p->nCur = cand;
    if (!p->bKeyed) return -2;  // read as a whole meanwhile: the caller scans
    if (!isNull && taldb::ContainsUpper(text, len, needle)) return 1;
    left -= bForward ? cand - r + 1 : r - cand + 1;
    r = cand + (bForward ? 1 : -1);
  }
  return 0;
}

}  // namespace

// ---- CTalDB ----------------------------------------------------------------------------

CTalDB::CTalDB() : m_pImpl(new TalDBImpl) {}

CTalDB::~CTalDB() {
  StopWorker(m_pImpl, true);
  ReleaseResult(m_pImpl);
  delete m_pImpl;
}

int CTalDB::SetAccessProvider(const char* pszPath, const char* pszTable, const char* pszExtra) {
  TalDBImpl* p = m_pImpl;
  p->strPath = pszPath ? pszPath : "";
  p->strTable = pszTable ? pszTable : "";
  p->strExtra = pszExtra ? pszExtra : "";
  if (p->strPath.empty()) {
    p->strError = "no database path";
    return 0;
  }
  if (!p->strTable.empty() && !taldb::IsSqlIdentifier(p->strTable)) {
    p->strError = "not a table name: " + p->strTable;
    return 0;
  }
  return 1;
}

void CTalDB::SetSort(const char* pszField) { m_pImpl->strSort = pszField ? pszField : ""; }

int CTalDB::OpenEx(CTalDB* pOwner, int /*nMode*/, int /*nOptions*/) {
  TalDBImpl* p = m_pImpl;
  std::shared_ptr<Connection> conn = pOwner ? ConnectionOf(pOwner->m_pImpl) : nullptr;
  Close();
  if (!taldb::IsSqlIdentifier(p->strTable)) {
    p->strError = "not a table name: " + p->strTable;
    return 0;
  }
  std::string sql = "SELECT * FROM [" + p->strTable + "]";
  if (!p->strSort.empty()) {
    std::string order;
    if (!taldb::BuildOrderBy(p->strSort, order)) {
      p->strError = "not a sort list: " + p->strSort;
      return 0;
    }
    sql += " ORDER BY " + order;
  }
  std::string key;
  if (!SingleAscendingKey(p->strSort, &key)) return OpenQuery(p, conn, sql) ? 1 : 0;
  // Sorted by one key: rows are read when they are first needed.
  const bool bAcquire = !conn;
  conn = Connect(p, conn);
  if (!conn) return 0;
  if (!OpenKeyed(p, *conn, key, true, bAcquire)) return OpenQuery(p, conn, sql) ? 1 : 0;
  MarkOpen(p, sql);
  return 1;
}

int CTalDB::HasRecords() {
  TalDBImpl* p = m_pImpl;
  // An open object, or one whose query runs, stays as it is: the table is asked beside it.
  // While the query runs its worker owns the error text.
  const bool bBusy = Busy(p);
  const bool bKeep = bBusy || Ready(p);
  if (!bKeep) Close();
  auto answer = [p, bBusy](int r, const std::string& err) {
    if (!bBusy) p->strError = err;
    return r;
  };
  if (!taldb::IsSqlIdentifier(p->strTable)) return answer(0, "not a table name: " + p->strTable);
  std::string key;
  if (!SingleAscendingKey(p->strSort, &key)) key.clear();
  const std::wstring path = taldb::Widen(p->strPath.c_str());
  if (!key.empty()) {
    // An open of the unchanged file has counted the table already.
    taldb::TableFacts f;
    if (taldb::LookupFacts(taldb::FileKey(path), p->strTable, key, taldb::StampOf(path), &f))
      return answer(f.count > 0 ? 1 : 0, "");
  }
  std::string err;
  std::shared_ptr<Connection> conn;
  if (!bKeep) {
    conn = Connect(p, nullptr);
    if (!conn) return 0;
  } else {
    // The open result's connection when it is to the same file; never the running query's.
    conn = bBusy ? nullptr : ConnectionOf(p);
    if (conn && conn->PoolKey() != taldb::FileKey(path)) conn.reset();
    if (!conn) conn = taldb::AcquireConnection(path, err);
    if (!conn) return answer(0, err);
  }
  RowSet rs;
  const bool ok = taldb::RunStatement(*conn, taldb::BuildFirstRowQuery(p->strTable, key, conn->IsAccess()), &rs, nullptr, err);
  if (!bKeep) ReleaseResult(p);
  if (!ok) return answer(0, err);
  return answer(rs.rows > 0 ? 1 : 0, "");
}

void CTalDB::Close() {
  StopWorker(m_pImpl, true);
  ReleaseResult(m_pImpl);
}

void CTalDB::CloseBeforeDisconnect() {
  StopWorker(m_pImpl, true);
  {
    CsLock l(m_pImpl->csConn);
    if (m_pImpl->conn) m_pImpl->conn->TakeGrown();  // what it read is not given back
  }
  ReleaseResult(m_pImpl);
}

void CTalDB::CloseAndDisconnect() {
  StopWorker(m_pImpl, true);
  {
    CsLock l(m_pImpl->csConn);
    if (m_pImpl->conn) m_pImpl->conn->MarkNotReusable();
  }
  ReleaseResult(m_pImpl);
}

int CTalDB::IsOpen() const { return Ready(m_pImpl) ? 1 : 0; }

long CTalDB::GetRecordCount() { return Ready(m_pImpl) ? m_pImpl->rs.rows : 0; }

void CTalDB::MoveFirst() {
  if (Ready(m_pImpl)) m_pImpl->nCur = m_pImpl->rs.rows > 0 ? 0 : -1;
}

void CTalDB::MoveLast() {
  if (Ready(m_pImpl)) m_pImpl->nCur = m_pImpl->rs.rows - 1;
}

void CTalDB::MoveNext() { Move(1); }

void CTalDB::MovePrevious() { Move(-1); }

void CTalDB::Move(long nOffset) {
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || p->rs.rows == 0) return;
  long long t = static_cast<long long>(p->nCur) + nOffset;
  if (t < 0) t = -1;
  if (t > p->rs.rows) t = p->rs.rows;
  p->nCur = static_cast<long>(t);
}

int CTalDB::IsBof() {
  TalDBImpl* p = m_pImpl;
  return (!Ready(p) || p->rs.rows == 0 || p->nCur < 0) ? 1 : 0;
}

int CTalDB::IsEof() {
  TalDBImpl* p = m_pImpl;
  return (!Ready(p) || p->rs.rows == 0 || p->nCur >= p->rs.rows) ? 1 : 0;
}

int CTalDB::GetAbsolutePosition() {
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || p->nCur < 0 || p->nCur >= p->rs.rows) return 0;
  return p->nCur + 1;
}

int CTalDB::SetAbsolutePosition(int nPos) {
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || nPos < 1 || nPos > p->rs.rows) return 0;
  p->nCur = nPos - 1;
  return 1;
}

int CTalDB::GetBookmark(VARIANT* pOut) {
  if (!pOut) return 0;
  VariantClear(pOut);
  int pos = GetAbsolutePosition();
  if (!pos) return 0;
  pOut->vt = VT_I4;
  pOut->lVal = pos;
  return 1;
}

int CTalDB::SetBookmark(const VARIANT& vBookmark) {
  if (vBookmark.vt != VT_I4) return 0;
  return SetAbsolutePosition(vBookmark.lVal);
}

int CTalDB::GetFieldValue(const char* pszField, VARIANT* pOut) {
  if (!pOut) return 0;
  VariantClear(pOut);
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || p->nCur < 0 || p->nCur >= p->rs.rows) return 0;
  int c = p->rs.Find(pszField);
  if (c < 0) return 0;
  long r = 0;
  const RowSet* rows = nullptr;
  if (!p->fieldRows.empty() && p->fieldOf[c] > 0 && SegmentOf(p, p->nCur) == p->segs.size()) {
    auto it = std::lower_bound(p->fieldRows.begin(), p->fieldRows.end(), p->nCur);
    if (it != p->fieldRows.end() && *it == p->nCur) {
      rows = &p->fieldCols;
      r = static_cast<long>(it - p->fieldRows.begin());
      c = p->fieldOf[c];
    }
  }
  if (!rows) rows = RowsOf(p, p->nCur, &r);
  if (!rows) return 0;
  const taldb::Column& col = rows->cols[c];
  if (col.nulls[r]) {
    pOut->vt = VT_NULL;
    return 1;
  }
  switch (col.kind) {
    case taldb::kColInt:
      pOut->vt = VT_I4;
      pOut->lVal = col.ints[r];
      return 1;
    case taldb::kColDate:
      pOut->vt = VT_DATE;
      pOut->date = col.reals[r];
      return 1;
    case taldb::kColReal:
      pOut->vt = VT_R8;
      pOut->dblVal = col.reals[r];
      return 1;
    default: {
      BSTR b = SysAllocStringLen(col.text.data() + col.offsets[r], col.offsets[r + 1] - col.offsets[r]);
      if (!b) return 0;
      pOut->vt = VT_BSTR;
      pOut->bstrVal = b;
      return 1;
    }
  }
}

int CTalDB::SearchText(const char* pszField, const char* pszText, int bForward, long nMaxRecords, int bQuery) {
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || p->nCur < 0 || p->nCur >= p->rs.rows || nMaxRecords < 1) return -1;
  const int c = p->rs.Find(pszField);
  if (c < 0) return -1;
  const std::wstring needle = taldb::UpperSearchText(pszText);
  if (needle.empty()) return 0;
  if (bQuery && p->bKeyed && p->rs.cols[c].kind == taldb::kColText) {
    int r = QueryRows(p, c, needle, bForward != 0, nMaxRecords);
    if (r >= -1) return r;
    // The database could not be asked: look at the records here.
  }
  if (p->rs.cols[c].kind != taldb::kColText) {
    // Numbers and dates are compared as GetFieldValue's text of them.
    return ScanRows(p, bForward != 0, nMaxRecords, [&](long r) -> int {
      VARIANT v;
      VariantInit(&v);
      const long keep = p->nCur;
      p->nCur = r;
      int ok = GetFieldValue(pszField, &v);
      p->nCur = keep;
      if (!ok) return -1;
      bool m = v.vt != VT_NULL && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR)) && v.bstrVal &&
               taldb::ContainsUpper(v.bstrVal, SysStringLen(v.bstrVal), needle);
      VariantClear(&v);
      return m ? 1 : 0;
    });
  }
  return ScanRows(p, bForward != 0, nMaxRecords, [&](long r) -> int {
    const wchar_t* text = nullptr;
    size_t len = 0;
    bool isNull = true;
    if (!TextOf(p, c, r, &text, &len, &isNull)) return -1;
    return !isNull && taldb::ContainsUpper(text, len, needle) ? 1 : 0;
  });
}

int CTalDB::SearchValue(const char* pszField, long nValue, int bForward, long nMaxRecords) {
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || p->nCur < 0 || p->nCur >= p->rs.rows || nMaxRecords < 1) return -1;
  const int c = p->rs.Find(pszField);
  if (c < 0) return -1;
  return ScanRows(p, bForward != 0, nMaxRecords, [&](long r) -> int {
    bool readable = false;
    bool eq = ValueAt(p, c, r, nValue, &readable);
    return readable ? (eq ? 1 : 0) : -1;
  });
}

const KeywordColourTable& CTalDB::GetKeywordColourTable() const {
  TalDBImpl* p = m_pImpl;
  if (Ready(p) && !p->bKeywordsTaken) {
    if (std::shared_ptr<Connection> conn = ConnectionOf(p)) {
      // Callers keep pointers to the table of a closed object (rows read before a close);
      // reopening the same database must not rewrite it under them.
      const KeywordColourTable& k = conn->Keywords();
      if (memcmp(&p->keywords, &k, sizeof p->keywords) != 0) p->keywords = k;
    }
    p->bKeywordsTaken = true;
  }
  return p->keywords;
}

int CTalDB::Execute(const char* pszSql) {
  TalDBImpl* p = m_pImpl;
  if (Busy(p)) {
    p->strError = "a query is running";
    return 0;
  }
  if (!pszSql || !*pszSql) {
    p->strError = "empty statement";
    return 0;
  }
  std::string err;
  std::shared_ptr<Connection> conn = ConnectionOf(p);
  if (!conn) {
    // Not open: a connection for this statement only.
    conn = taldb::AcquireConnection(taldb::Widen(p->strPath.c_str()), err);
    if (!conn) {
      p->strError = err;
      return 0;
    }
  }
  // The statement may write the file or leave state on the connection.
  conn->MarkNotReusable();
  {
    CsLock run(conn->RunLock());
    conn->DropPrepared();
  }
  taldb::ForgetFacts(conn->PoolKey());
  const bool ran = taldb::RunStatement(*conn, pszSql, nullptr, nullptr, err);
  taldb::ForgetFacts(conn->PoolKey());
  if (!ran) {
    p->strError = err;
    return 0;
  }
  p->strError.clear();
  // An open object reads its result again, so the host's own store shows the rows it
  // just added; the cursor stays on the same position.
  if (p->bOpen && !p->strOpenSql.empty()) {
    const std::string key = p->keyName;
    if (p->bKeyed && OpenKeyed(p, *conn, key, false, false)) {
      ClampCursor(p);  // rows are read again when they are needed
    } else if (!ReadWhole(p, *conn, err)) {
      p->strError = "statement done, result not read again: " + err;
      return 1;
    }
  }
  return 1;
}

int CTalDB::FirstPositionAtOrAfter(const char* pszField, const char* pszText) {
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || !p->bKeyed || !pszField || !pszText || !taldb::IsSqlIdentifier(pszField)) return 0;
  std::shared_ptr<Connection> conn = ConnectionOf(p);
  if (!conn || conn->IsAccess()) return 0;
  const std::string& k = p->keyName;
  const std::string f = pszField;
  RowSet rs;
  std::string err;
  if (!taldb::RunPrepared(*conn,
                          "SELECT [" + k + "] FROM [" + p->strTable + "] WHERE [" + f + "] >= ? ORDER BY [" + f +
                              "], [" + k + "] LIMIT 1",
                          {taldb::Param::Text(taldb::Widen(pszText))}, &rs, err) ||
      rs.rows != 1 || rs.cols.size() != 1 || rs.cols[0].kind != taldb::kColInt || rs.cols[0].nulls[0])
    return 0;
  const long long pos = rs.cols[0].ints[0] - p->keyMin + 1;
  return pos >= 1 && pos <= p->rs.rows ? static_cast<int>(pos) : 0;
}

int CTalDB::IsRecordRead(int nPos) {
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || nPos < 1 || nPos > p->rs.rows) return 0;
  const long r = nPos - 1L;
  if (!p->bKeyed || SegmentOf(p, r) < p->segs.size()) return 1;
  return std::binary_search(p->fieldRows.begin(), p->fieldRows.end(), r) ? 1 : 0;
}

int CTalDB::ReadFieldsAt(const int* pPositions, int nCount, const char* pszFields) {
  TalDBImpl* p = m_pImpl;
  if (!Ready(p) || !p->bKeyed || !pPositions || nCount < 1 || !pszFields) return 0;
  std::vector<int> want;  // result columns
  std::string list = "[" + p->keyName + "]";
  for (const char* f = pszFields; *f;) {
    const char* e = strchr(f, ',');
    const std::string name = e ? std::string(f, e) : std::string(f);
    const int c = p->rs.Find(name.c_str());
    if (c < 0 || !taldb::IsSqlIdentifier(name)) return 0;
    want.push_back(c);
    list += ", [" + name + "]";
    f = e ? e + 1 : f + name.size();
  }
  std::vector<long> rows;
  for (int i = 0; i < nCount; ++i) {
    const long r = pPositions[i] - 1L;
    if (r >= 0 && r < p->rs.rows && SegmentOf(p, r) == p->segs.size()) rows.push_back(r);
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.size() > static_cast<size_t>(kMaxReadPositions)) rows.resize(kMaxReadPositions);
  p->fieldRows.clear();
  if (rows.empty() || want.empty()) return 1;
  std::shared_ptr<Connection> conn = ConnectionOf(p);
  if (!conn) return 0;
  std::string in;
  for (size_t i = 0; i < rows.size(); ++i) in += (i ? ", " : "") + std::to_string(p->keyMin + rows[i]);
  const std::string& k = p->keyName;
  RowSet got;
  std::string err;
  if (!taldb::RunStatement(*conn,
                           "SELECT " + list + " FROM [" + p->strTable + "] WHERE [" + k + "] IN (" + in + ") ORDER BY [" +
                               k + "]",
                           &got, nullptr, err, nullptr, static_cast<int>(rows.size())) ||
      got.rows != static_cast<long>(rows.size()) || got.cols.size() != want.size() + 1)
    return 0;
  const taldb::Column& kc = got.cols[0];
  if (kc.kind != taldb::kColInt) return 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (kc.nulls[i] || kc.ints[i] != static_cast<int32_t>(static_cast<uint32_t>(p->keyMin + rows[i]))) return 0;
  }
  // Values as the whole record gives them: the same kinds as the result's columns.
  for (size_t i = 0; i < want.size(); ++i) {
    if (got.cols[i + 1].kind != p->rs.cols[want[i]].kind) return 0;
  }
  p->fieldOf.assign(p->rs.cols.size(), -1);
  for (size_t i = 0; i < want.size(); ++i) p->fieldOf[want[i]] = static_cast<int>(i + 1);
  p->fieldCols = std::move(got);
  p->fieldRows = std::move(rows);
  return 1;
}

void CTalDB::CloseIdleConnections() { taldb::CloseIdleConnections(); }

void CTalDB::CloseIdleConnectionsSoon() { taldb::CloseIdleConnections(false); }

void CTalDB::CloseIdleConnectionsExcept(const char* const* pPaths, int nPaths) {
  std::vector<std::wstring> paths;
  for (int i = 0; pPaths && i < nPaths; ++i)
    if (pPaths[i]) paths.push_back(taldb::Widen(pPaths[i]));
  taldb::CloseIdleConnectionsExcept(paths);
}

int CTalDB::GetIdleConnectionCount() { return taldb::IdleConnectionCount(); }

void CTalDB::ForgetTableFacts() { taldb::ForgetAllFacts(); }

const char* CTalDB::GetLastError() const {
  if (Busy(m_pImpl)) return "a query is running";
  return m_pImpl->strError.c_str();
}

// ---- CTalDB_V81 --------------------------------------------------------------------------

CTalDB_V81::CTalDB_V81() = default;
CTalDB_V81::~CTalDB_V81() = default;

int CTalDB_V81::Open(CTalDB* pOwner, const char* pszSql, int /*nMode*/, int /*nOptions*/) {
  TalDBImpl* p = m_pImpl;
  std::shared_ptr<Connection> conn = pOwner ? ConnectionOf(pOwner->m_pImpl) : nullptr;
  Close();
  if (!pszSql || !*pszSql) {
    p->strError = "empty statement";
    return 0;
  }
  return OpenQuery(p, conn, pszSql) ? 1 : 0;
}

// ---- CTalDB_V82 --------------------------------------------------------------------------
// No data members here: a CTalDB_V81 object is used through this class as well.

CTalDB_V82::CTalDB_V82() = default;
CTalDB_V82::~CTalDB_V82() = default;

void CTalDB_V82::OpenAsync(CTalDB* pOwner, const char* pszSql, int /*nMode*/, int /*nOptions*/) {
  TalDBImpl* p = m_pImpl;
  std::shared_ptr<Connection> conn = pOwner ? ConnectionOf(pOwner->m_pImpl) : nullptr;
  Close();
  if (!pszSql || !*pszSql) {
    p->strError = "empty statement";
    return;
  }
  p->asyncConn = conn;
  p->asyncSql = pszSql;
  InterlockedExchange(&p->bExecuting, 1);
  p->hWorker = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (p->hWorker && !QueueUserWorkItem(QueryWorker, p, WT_EXECUTELONGFUNCTION)) {
    CloseHandle(p->hWorker);
    p->hWorker = nullptr;
  }
  if (!p->hWorker) {
    InterlockedExchange(&p->bExecuting, 0);
    p->asyncConn.reset();
    p->strError = "cannot start the query thread";
  }
}

int CTalDB_V82::IsExecuting() { return Busy(m_pImpl) ? 1 : 0; }

void CTalDB_V82::Cancel() { StopWorker(m_pImpl, true); }
