// Inner parts of TalDBPlus.dll: connections, the column-wise row cache, query running.
#pragma once
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CsLock.h"
#include "taldb/TalDB.h"

namespace taldb {

std::wstring Widen(const char* s, UINT cp = CP_ACP);
std::string Narrow(const wchar_t* s, size_t n, UINT cp = CP_ACP);

struct PreparedStatement;

// One ODBC connection to one database file, shared by the record sets of its owner.
// Statements run one at a time (m_csRun), so that a cancel reaches only the running one.
// What the caches know of a database file's state: size and times of the file and of a
// write-ahead log beside it. A file written or replaced since shows another stamp.
struct FileStamp {
  bool bValid = false;
  ULONGLONG size = 0, walSize = 0;
  FILETIME write{}, created{}, walWrite{};
  bool operator==(const FileStamp& o) const;
  bool operator!=(const FileStamp& o) const { return !(*this == o); }
};
FileStamp StampOf(const std::wstring& path);
// GetFileAttributesExW of a file (full Windows path), answered without asking for the file
// while its folder is unchanged since the file was found absent there; false when absent.
bool GetAttributesUnlessKnownAbsent(const std::wstring& path, WIN32_FILE_ATTRIBUTE_DATA* pOut);

struct ConnectionSettings;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to the file (Windows path) with the settings (null: read them); error text in
  // err on failure. bFileSeen: the caller has just seen the file there (a look-up less).
  bool Open(const std::wstring& path, std::string& err, const ConnectionSettings* pSettings = nullptr,
            bool bFileSeen = false);
  SQLHDBC Dbc() const { return m_dbc; }
  // Jet SQL goes to the driver unchanged only for the Access driver.
  bool IsAccess() const { return m_bAccess; }
  std::string PrepareSql(const std::string& jetSql) const;
  // The keyword colours of the file, read at the first call (not every use needs them), or
  // taken from an earlier connection's read when the file's stamp at acquire is unchanged.
  const KeywordColourTable& Keywords();
  // The file's stamp when the pool handed the connection out (taken before it connected).
  const FileStamp& AcquireStamp() const { return m_acquireStamp; }
  void SetAcquireStamp(const FileStamp& s) { m_acquireStamp = s; }
  CRITICAL_SECTION& RunLock() { return m_csRun; }

  // Pool bookkeeping: the file (full Windows path, lower case) and the setting connected with.
  const std::wstring& PoolKey() const { return m_poolKey; }
  const std::wstring& Template() const { return m_templ; }
  bool UnixPath() const { return m_bUnixPath; }
  // A connection that ran a caller's statement other than a plain SELECT, or was
  // cancelled, may carry state of its own (temporary tables, settings): it is not reused.
  void MarkNotReusable() { InterlockedExchange(&m_bNotReusable, 1); }
  bool Reusable() const { return m_bConnected && InterlockedCompareExchange(&m_bNotReusable, 0, 0) == 0; }
  // Rows its statements looked at since it last gave its page cache back (fetched rows, and
  // the rows a count or a find looks at): a connection that read little has little to give.
  void NoteRowsRead(long long n) {
    const LONG add = n < 0 ? 0 : n > kShrinkRows ? kShrinkRows + 1 : static_cast<LONG>(n);
    if (InterlockedExchangeAdd(&m_rowsRead, add) > LONG_MAX / 2) InterlockedExchange(&m_rowsRead, kShrinkRows + 1);
  }
  // True when more than kShrinkRows were read since the last call.
  bool TakeGrown() { return InterlockedExchange(&m_rowsRead, 0) > kShrinkRows; }
  enum { kShrinkRows = 256 };
  // Statements prepared on this connection (used under RunLock); dropped after a caller's statement.
  std::vector<PreparedStatement*>& Prepared() { return m_prepared; }
  void DropPrepared();

 private:
  bool LoadKeywords();

  SQLHENV m_env = SQL_NULL_HENV;
  SQLHDBC m_dbc = SQL_NULL_HDBC;
  bool m_bConnected = false;
  bool m_bAccess = false;
  bool m_bUnixPath = false;
  std::wstring m_poolKey, m_templ;
  mutable volatile LONG m_bNotReusable = 0;
  volatile LONG m_rowsRead = 0;
  std::vector<PreparedStatement*> m_prepared;
  KeywordColourTable m_keywords{};
  bool m_bKeywordsRead = false;  // under m_csKeywords
  FileStamp m_acquireStamp;
  CRITICAL_SECTION m_csKeywords;
  CRITICAL_SECTION m_csRun;
};

// Full path of a file, lower case: how the caches name a database file.
std::wstring FileKey(const std::wstring& path);


// Connections by file. Acquire gives an idle connection to the file when there is one
// (same file state and setting), else a new one. The last user's release gives a
// reusable connection back; idle connections are closed after kIdleMs (kClosedIdleMs for
// a closed file: not written for kClosedAgeMs), by CloseIdleConnections, or, the oldest
// first, when more than kMaxIdle wait.
enum { kIdleMs = 2000, kClosedIdleMs = 30000, kClosedAgeMs = 60000, kMaxIdle = 400 };
std::shared_ptr<Connection> AcquireConnection(const std::wstring& path, std::string& err);
// bWait false: the closing thread disconnects them (none is idle when this returns).
void CloseIdleConnections(bool bWait = true);
// Closes the idle connections except the newest to each of these files; that one keeps
// waiting (within its idle time; an acquire after a change of the file still connects anew).
void CloseIdleConnectionsExcept(const std::vector<std::wstring>& paths);
int IdleConnectionCount();

// Points of a cancellable query that a test holds or watches (null: nothing). The waiting and
// statement hooks run on the query's thread, cancelRequested on the cancelling one,
// pageCacheGivenBack on the thread giving the connection back.
struct QueryHooks {
  void (*waitingForConnection)();             // once, when another statement holds the connection
  void (*statementStarted)(const char* sql);  // cancellable from here on; sql as given
  void (*fetchBlock)();                       // before each block of rows (or row) is fetched
  void (*cancelRequested)();                  // cancel of a running query: flag set, statement not yet cancelled
  void (*pageCacheGivenBack)();               // a connection given back idle returns its page cache
};
TALDB_API QueryHooks& GetQueryHooks();
TALDB_API void ResetQueryHooks();

// The statement currently running for one record set, so that another thread can cancel it.
struct CancelState {
  CRITICAL_SECTION cs;
  SQLHSTMT hRunning = SQL_NULL_HSTMT;
  volatile LONG bCancel = 0;
  CancelState() { InitializeCriticalSection(&cs); }
  ~CancelState() { DeleteCriticalSection(&cs); }
};

enum ColumnKind : uint8_t { kColInt, kColDate, kColReal, kColText };

// One column of a result, stored by type: no allocation per cell.
struct Column {
  std::string name;
  ColumnKind kind = kColText;
  SQLSMALLINT sqlType = 0;
  SQLULEN size = 0;
  std::vector<int32_t> ints;       // kColInt
  std::vector<double> reals;       // kColDate (OLE DATE), kColReal
  std::vector<uint32_t> offsets;   // kColText: row r is text[offsets[r], offsets[r + 1])
  std::vector<wchar_t> text;       // kColText
  std::vector<uint8_t> nulls;      // 1 = NULL
};

struct RowSet {
  std::vector<Column> cols;
  long rows = 0;
  void Clear() {
    cols.clear();
    rows = 0;
  }
  int Find(const char* name) const;
};

// A value for a ? marker: an integer or a text.
struct Param {
  bool bText = false;
  long long n = 0;
  std::wstring text;
  static Param Int(long long v) {
    Param p;
    p.n = v;
    return p;
  }
  static Param Text(std::wstring t) {
    Param p;
    p.bText = true;
    p.text = std::move(t);
    return p;
  }
};

// Runs one statement on the connection; a statement with a result fills rs with all its rows.
// params: values of the statement's ? markers, in order. nBlockRows: rows fetched at once
// (0: the usual block); a small result read in small blocks takes no block-sized buffers.
// Returns false with err set on failure or cancel.
bool RunStatement(Connection& conn, const std::string& jetSql, RowSet* rs, CancelState* cancel, std::string& err,
                  const std::vector<Param>* params = nullptr, int nBlockRows = 0);
// As RunStatement for the component's own queries (no cancel): the statement is prepared
// once per connection and run again with new values (a tenth of the cost of a new text).
bool RunPrepared(Connection& conn, const std::string& jetSql, const std::vector<Param>& params, RowSet* rs,
                 std::string& err);
// First column of the first row as a 64-bit integer; false with err on failure, true with
// *pNull set when there is no row or the value is NULL. bPrepared: through RunPrepared.
bool RunScalar(Connection& conn, const std::string& jetSql, long long* pValue, bool* pNull, std::string& err,
               const std::vector<Param>* params = nullptr, bool bPrepared = false);

// The first row's field col as a 64-bit integer; false when there is no row or the value is NULL.
bool IntegerOf(const RowSet& rs, size_t col, long long* pValue);

// What an open of a table sorted by one key learnt of it, kept while the file's stamp stays:
// its columns, whether it has rows at all, and, for an integer key without gaps, the count
// and the lowest key. Old day files do not change, so a reopen asks the database nothing.
struct TableFacts {
  std::vector<Column> shape;  // the columns, no rows
  long long count = 0;        // rows (0: empty)
  bool bKeyed = false;        // integer key running without a gap from keyMin
  long long keyMin = 0;
};
bool LookupFacts(const std::wstring& fileKey, const std::string& table, const std::string& key, const FileStamp& stamp,
                 TableFacts* pOut);
void StoreFacts(const std::wstring& fileKey, const std::string& table, const std::string& key, const FileStamp& stamp,
                const TableFacts& facts);
// After the component wrote to the file: nothing known of it is used again.
void ForgetFacts(const std::wstring& fileKey);
void ForgetAllFacts();
// The keyword table read from the file at that stamp (forgotten with the file's facts).
bool LookupKeywords(const std::wstring& fileKey, const FileStamp& stamp, KeywordColourTable* pOut);
void StoreKeywords(const std::wstring& fileKey, const FileStamp& stamp, const KeywordColourTable& k);

// Whether a caller's statement is one plain SELECT (it leaves no state on the connection).
bool IsPlainSelect(const std::string& sql);

// The connection string template and the way paths go into it.
struct ConnectionSettings {
  std::wstring templ;
  bool bUnixPath = false;  // the driver is a Unix library under Wine
  bool bAccess = false;
};
ConnectionSettings ReadConnectionSettings();
// Path as the driver needs it (a Unix path for a Unix driver under Wine).
std::wstring DriverPath(const std::wstring& winPath, bool bUnix);

}  // namespace taldb

using taldb::Connection;

// Rows first .. first + rs.rows - 1 of a keyed result, read from the table.
struct Segment {
  long first = 0;
  taldb::RowSet rs;
};

struct TalDBImpl {
  // Settings of SetAccessProvider / SetSort.
  std::string strPath, strTable, strExtra, strSort;

  // The connection of this object (its own, or its owner's); guarded by csConn because
  // other objects read it when they take this one as their owner.
  CRITICAL_SECTION csConn;
  std::shared_ptr<Connection> conn;

  // The result and the cursor: -1 before the first row, rows after the last.
  taldb::RowSet rs;
  long nCur = -1;
  // Keyed result (OpenEx sorted by one integer key whose values run without a gap from
  // keyMin): rs holds the columns and the row count but no rows; rows are read from the
  // table into segments when they are first needed.
  bool bKeyed = false;
  std::string keyName;
  int keyCol = -1;
  long long keyMin = 0;
  std::vector<Segment> segs;  // ascending, not overlapping
  // Some fields of some rows not in a segment (ReadFieldsAt): fieldRows ascending, fields'
  // columns fieldCols; fieldOf[c]: the column there of result column c, or -1.
  std::vector<long> fieldRows;
  taldb::RowSet fieldCols;
  std::vector<int> fieldOf;
  size_t lastSeg = 0;
  unsigned long nSegmentReads = 0;  // segments read from the table so far
  bool bOpen = false;
  std::string strOpenSql;  // the query of the open result (read again after Execute)
  KeywordColourTable keywords{};
  bool bKeywordsTaken = false;  // keywords are those of the open result's connection
  std::string strError;

  // Asynchronous open.
  taldb::CancelState cancel;
  HANDLE hWorker = nullptr;  // set when the pool's worker has finished the query
  volatile LONG bExecuting = 0;
  std::shared_ptr<Connection> asyncConn;
  std::string asyncSql;

  TalDBImpl() { InitializeCriticalSection(&csConn); }
  ~TalDBImpl() { DeleteCriticalSection(&csConn); }
};
