// Inner parts of TalDBPlus.dll: connections, the column-wise row cache, query running.
#pragma once
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/CsLock.h"
#include "taldb/TalDB.h"

namespace taldb {

std::wstring Widen(const char* s, UINT cp = CP_ACP);
std::string Narrow(const wchar_t* s, size_t n, UINT cp = CP_ACP);

// One ODBC connection to one database file, shared by the record sets of its owner.
// Statements run one at a time (m_csRun), so that a cancel reaches only the running one.
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Connects to the file (Windows path); error text in err on failure.
  bool Open(const std::wstring& path, std::string& err);
  SQLHDBC Dbc() const { return m_dbc; }
  // Jet SQL goes to the driver unchanged only for the Access driver.
  bool IsAccess() const { return m_bAccess; }
  std::string PrepareSql(const std::string& jetSql) const;
  // The keyword colours of the file, read at the first call (not every use needs them).
  const KeywordColourTable& Keywords();
  CRITICAL_SECTION& RunLock() { return m_csRun; }

 private:
  void LoadKeywords();

  SQLHENV m_env = SQL_NULL_HENV;
  SQLHDBC m_dbc = SQL_NULL_HDBC;
  bool m_bConnected = false;
  bool m_bAccess = false;
  KeywordColourTable m_keywords{};
  bool m_bKeywordsRead = false;  // under m_csKeywords
  CRITICAL_SECTION m_csKeywords;
  CRITICAL_SECTION m_csRun;
};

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

// Runs one statement on the connection; a statement with a result fills rs with all its rows.
// textParams: values of the statement's ? markers, in order, bound as text.
// Returns false with err set on failure or cancel.
bool RunStatement(Connection& conn, const std::string& jetSql, RowSet* rs, CancelState* cancel, std::string& err,
                  const std::vector<std::wstring>* textParams = nullptr);
// First column of the first row as a 64-bit integer; false with err on failure, true with
// *pNull set when there is no row or the value is NULL.
bool RunScalar(Connection& conn, const std::string& jetSql, long long* pValue, bool* pNull, std::string& err,
               const std::vector<std::wstring>* textParams = nullptr);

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
  size_t lastSeg = 0;
  bool bOpen = false;
  std::string strOpenSql;  // the query of the open result (read again after Execute)
  KeywordColourTable keywords{};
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
