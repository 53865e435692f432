/*
 * Opens a SQLite database through ODBC and runs SQL text on it, with a fresh statement handle for
 * each call. Create turns the Windows path into one the driver can open, connects, and keeps the
 * environment and connection handles; Exec returns false until that has succeeded. The driver's
 * first diagnostic goes into m_error, which a later success does not clear. The path conversion
 * and the shell start serve runs under Wine.
 */
#include "tools/gen/SqliteFile.h"

#include <windows.h>
#include <sql.h>
#include <sqlext.h>

namespace tsgen {

namespace {

std::wstring Widen(const std::string& s) {
  // MultiByteToWideChar treats a zero length as an error, so empty text returns early.
  if (s.empty()) return std::wstring();
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), &w[0], n);
  return w;
}

std::string Narrow(const wchar_t* w) {
  int n = WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
  // With -1 the count includes the terminator: "abc" gives n = 4 and a string of 3.
  std::string s(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, w, -1, &s[0], n, nullptr, nullptr);
  return s;
}

std::string Diag(SQLSMALLINT type, SQLHANDLE h) {
  SQLWCHAR state[6] = {}, msg[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (SQLGetDiagRecW(type, h, 1, state, &native, msg, 512, &len) == SQL_SUCCESS)
    return Narrow(reinterpret_cast<wchar_t*>(msg));
  return "ODBC error";
}

}  // namespace

bool StartUnixShell(const std::string& line) {
  std::string cmd = "Z:\\bin\\sh -c \"" + line + "\"";
  STARTUPINFOA si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return false;
  if (pi.hProcess) {  // a Windows program after all
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
  }
  return true;
}

std::string DriverPath(const std::string& winPath) {
  typedef char*(__cdecl * PFN)(const wchar_t*);
  // Looked up once; the export exists only under Wine, so null means plain Windows.
  static PFN pfn = reinterpret_cast<PFN>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
  if (!pfn) return winPath;
  wchar_t full[MAX_PATH];
  std::wstring w = Widen(winPath);
  if (!GetFullPathNameW(w.c_str(), MAX_PATH, full, nullptr)) return winPath;
  char* unix = pfn(full);
  if (!unix) return winPath;
  std::string r(unix);
  // Wine allocates the returned name on the process heap and leaves freeing it to the caller.
  HeapFree(GetProcessHeap(), 0, unix);
  return r;
}

std::string SqlQuote(const std::string& s) {
  std::string r = "'";
  for (char c : s) {
    if (c == '\'') r += '\'';
    r += c;
  }
  return r + "'";
}

SqliteFile::~SqliteFile() { Close(); }

bool SqliteFile::Create(const std::string& path, bool bReplace) {
  Close();
  if (bReplace) DeleteFileA(path.c_str());
  SQLHENV env = SQL_NULL_HENV;
  SQLHDBC dbc = SQL_NULL_HDBC;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    m_error = "no ODBC environment";
    return false;
  }
  // The version must be set before a connection handle can be allocated from the environment.
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
  std::wstring conn = Widen("Driver={SQLite3};Database=" + DriverPath(path) + ";SyncPragma=OFF;");
  SQLWCHAR out[1024];
  SQLSMALLINT outLen = 0;
  SQLRETURN rc = SQLDriverConnectW(dbc, nullptr, reinterpret_cast<SQLWCHAR*>(&conn[0]), SQL_NTS, out, 1024, &outLen,
                                   SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    m_error = Diag(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return false;
  }
  // The handles become members only after the connect succeeded, so Close never disconnects a
  // connection that was not opened.
  m_env = env;
  m_dbc = dbc;
  return true;
}

bool SqliteFile::Exec(const std::string& sql) {
  if (!m_dbc) return false;
  SQLHSTMT st = SQL_NULL_HSTMT;
  SQLAllocHandle(SQL_HANDLE_STMT, static_cast<SQLHDBC>(m_dbc), &st);
  std::wstring w = Widen(sql);
  SQLRETURN rc = SQLExecDirectW(st, reinterpret_cast<SQLWCHAR*>(&w[0]), SQL_NTS);
  // ODBC 3 returns SQL_NO_DATA for an update or delete that touched no row, which is no failure
  // here.
  bool ok = SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA;
  // The diagnostic belongs to the statement, so it is read before the handle is freed.
  if (!ok) m_error = Diag(SQL_HANDLE_STMT, st) + " in: " + sql.substr(0, 200);
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  return ok;
}

// ODBC demands this order: disconnect, free the connection, then the environment. Nulling both
// makes a repeated call do nothing.
void SqliteFile::Close() {
  if (m_dbc) {
    SQLDisconnect(static_cast<SQLHDBC>(m_dbc));
    SQLFreeHandle(SQL_HANDLE_DBC, static_cast<SQLHDBC>(m_dbc));
    m_dbc = nullptr;
  }
  if (m_env) {
    SQLFreeHandle(SQL_HANDLE_ENV, static_cast<SQLHENV>(m_env));
    m_env = nullptr;
  }
}

}  // namespace tsgen
