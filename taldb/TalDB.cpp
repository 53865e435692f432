// CTalDB, CTalDB_V81, CTalDB_V82: record sets over the row cache of Internal.h.
#include "taldb/TalDB.h"

#include <climits>
#include <cstring>

#include "taldb/Internal.h"
#include "taldb/JetDialect.h"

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

void ReleaseResult(TalDBImpl* p) {
  p->rs.Clear();
  p->nCur = -1;
  p->bOpen = false;
  CsLock l(p->csConn);
  p->conn.reset();
}

// Runs the query on conn (or on a new connection to the object's file) and takes the rows.
bool OpenQuery(TalDBImpl* p, std::shared_ptr<Connection> conn, const std::string& sql) {
  std::string err;
  if (!conn) {
    auto own = std::make_shared<Connection>();
    if (!own->Open(taldb::Widen(p->strPath.c_str()), err)) {
      p->strError = err;
      return false;
    }
    conn = own;
  }
  {
    CsLock l(p->csConn);
    p->conn = conn;
  }
  RowSet rs;
  if (!taldb::RunStatement(*conn, sql, &rs, &p->cancel, err)) {
    p->strError = err;
    CsLock l(p->csConn);
    p->conn.reset();
    return false;
  }
  p->rs = std::move(rs);
  // Callers keep pointers to the table of a closed object (rows read before a close);
  // reopening the same database must not rewrite it under them.
  if (memcmp(&p->keywords, &conn->Keywords(), sizeof p->keywords) != 0) p->keywords = conn->Keywords();
  p->nCur = p->rs.rows > 0 ? 0 : -1;
  p->strError.clear();
  p->strOpenSql = sql;
  p->bOpen = true;
  return true;
}

// Runs on a thread of the process's pool (a thread per query costs milliseconds under Wine).
DWORD WINAPI QueryWorker(void* arg) {
  TalDBImpl* p = static_cast<TalDBImpl*>(arg);
  const HANDLE hDone = p->hWorker;
  OpenQuery(p, p->asyncConn, p->asyncSql);
  p->asyncConn.reset();
  InterlockedExchange(&p->bExecuting, 0);
  SetEvent(hDone);  // the last touch of the object: it may be deleted once this is set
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
  return OpenQuery(p, conn, sql) ? 1 : 0;
}

void CTalDB::Close() {
  StopWorker(m_pImpl, true);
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
  const taldb::Column& col = p->rs.cols[c];
  const long r = p->nCur;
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

const KeywordColourTable& CTalDB::GetKeywordColourTable() const { return m_pImpl->keywords; }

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
    conn = std::make_shared<Connection>();
    if (!conn->Open(taldb::Widen(p->strPath.c_str()), err)) {
      p->strError = err;
      return 0;
    }
  }
  if (!taldb::RunStatement(*conn, pszSql, nullptr, nullptr, err)) {
    p->strError = err;
    return 0;
  }
  p->strError.clear();
  // An open object reads its result again, so the host's own store shows the rows it
  // just added; the cursor stays on the same position.
  if (p->bOpen && !p->strOpenSql.empty()) {
    RowSet rs;
    if (!taldb::RunStatement(*conn, p->strOpenSql, &rs, nullptr, err)) {
      p->strError = "statement done, result not read again: " + err;
      return 1;
    }
    p->rs = std::move(rs);
    if (p->nCur > p->rs.rows) p->nCur = p->rs.rows;
    if (p->rs.rows == 0) p->nCur = -1;
  }
  return 1;
}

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
