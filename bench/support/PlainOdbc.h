// A plain ODBC connection to a SQLite day file, as the record store's default connection
// string builds it and as a hand-written program would use it: the baseline the record
// store benchmarks measure against.
#pragma once
#include <windows.h>
#include <sql.h>
#include <sqlext.h>

#include <string>
#include <vector>

#include "tools/gen/SqliteFile.h"

namespace bench {

inline std::vector<SQLWCHAR> Wide(const std::string& s) {
  std::vector<SQLWCHAR> w(s.begin(), s.end());
  w.push_back(0);
  return w;
}

// Runs the query and reads every column of every row as text with SQLGetData; the row
// count, -1 when the statement fails.
inline int ReadAllRows(SQLHDBC dbc, const std::string& sql) {
  SQLHSTMT st;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &st))) return -1;
  std::vector<SQLWCHAR> w = Wide(sql);
  int n = -1;
  if (SQL_SUCCEEDED(SQLExecDirectW(st, w.data(), SQL_NTS))) {
    SQLSMALLINT cols = 0;
    SQLNumResultCols(st, &cols);
    n = 0;
    while (SQL_SUCCEEDED(SQLFetch(st))) {
      wchar_t buf[512];
      SQLLEN ind;
      for (SQLUSMALLINT k = 1; k <= cols; ++k) SQLGetData(st, k, SQL_C_WCHAR, buf, sizeof buf, &ind);
      ++n;
    }
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return n;
}

struct PlainOdbc {
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;  // null when the connect failed

  PlainOdbc() = default;
  explicit PlainOdbc(const std::string& path) { Open(path); }
  PlainOdbc(const PlainOdbc&) = delete;
  PlainOdbc& operator=(const PlainOdbc&) = delete;
  ~PlainOdbc() { Close(); }

  bool Open(const std::string& path) {
    Close();
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    std::vector<SQLWCHAR> cs = Wide("Driver={SQLite3};Database=" + tsgen::DriverPath(path) + ";NoCreat=1;");
    SQLWCHAR out[1024];
    SQLSMALLINT len = 0;
    if (SQL_SUCCEEDED(SQLDriverConnectW(dbc, nullptr, cs.data(), SQL_NTS, out, 1024, &len, SQL_DRIVER_NOPROMPT)))
      return true;
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    dbc = SQL_NULL_HDBC;
    return false;
  }
  void Close() {
    if (dbc) {
      SQLDisconnect(dbc);
      SQLFreeHandle(SQL_HANDLE_DBC, dbc);
      dbc = SQL_NULL_HDBC;
    }
    if (env) {
      SQLFreeHandle(SQL_HANDLE_ENV, env);
      env = SQL_NULL_HENV;
    }
  }
  int Rows(const std::string& sql) const { return dbc ? ReadAllRows(dbc, sql) : -1; }
};

}  // namespace bench
