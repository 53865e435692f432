// ODBC side of the record store: settings, connections, statements and the row cache fill.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>

#include "taldb/ConnectionString.h"
#include "taldb/Internal.h"
#include "taldb/JetDialect.h"

namespace taldb {

// The length passed is -1, so n counts the terminator: "ab" gives n = 3 and a string of 2
// characters. n <= 1 covers a failed conversion. A null or empty text gives an empty string.
std::wstring Widen(const char* s, UINT cp) {
  if (!s || !*s) return std::wstring();
  int n = MultiByteToWideChar(cp, 0, s, -1, nullptr, 0);
  if (n <= 1) return std::wstring();
  std::wstring w(n - 1, L'\0');
  MultiByteToWideChar(cp, 0, s, -1, &w[0], n);
  return w;
}

// Takes an explicit length, so s needs no terminator and len counts none. A failed conversion
// gives len 0 and therefore an empty string.
std::string Narrow(const wchar_t* s, size_t n, UINT cp) {
  if (!s || !n) return std::string();
  int len = WideCharToMultiByte(cp, 0, s, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
  std::string r(len, '\0');
  if (len) WideCharToMultiByte(cp, 0, s, static_cast<int>(n), &r[0], len, nullptr, nullptr);
  return r;
}

namespace {

// Reads the first diagnostic record only. Call it before anything else uses or frees the handle,
// because the next ODBC call on a handle discards its records. A message too long for msg still
// counts as success and comes back cut.
std::string DiagText(SQLSMALLINT type, SQLHANDLE h) {
  SQLWCHAR state[6] = {}, msg[512] = {};
  SQLINTEGER native = 0;
  SQLSMALLINT len = 0;
  if (SQL_SUCCEEDED(SQLGetDiagRecW(type, h, 1, state, &native, msg, 512, &len))) {
    const wchar_t* w = reinterpret_cast<const wchar_t*>(msg);
    return Narrow(w, wcslen(w));
  }
  return "ODBC error";
}

bool RunningUnderWine() {
  static const bool bWine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
  return bWine;
}

// Looks the module up by the address of this very function, which finds the binary this code is
// linked into even when that is a DLL and not the program. The reference count stays as it was, so
// nothing has to be released. The result keeps its last slash, so a file name can be appended
// directly.
std::wstring ModuleDir() {
  HMODULE h = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ModuleDir), &h);
  wchar_t buf[MAX_PATH] = {};
  DWORD n = GetModuleFileNameW(h, buf, MAX_PATH);
  std::wstring s(buf, n);
  size_t slash = s.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : s.substr(0, slash + 1);
}

}  // namespace

namespace {

// A missing file or entry gives the default template and the automatic path choice. The template
// must be complete before the two flags, since both are derived from it.
ConnectionSettings ReadSettingsFile(const std::wstring& ini) {
  ConnectionSettings cs;
  wchar_t buf[1024] = {};
  GetPrivateProfileStringW(L"Connection", L"ConnectionString", L"", buf, 1024, ini.c_str());
  cs.templ = WithBusyTimeout(buf[0] ? buf : DefaultConnectionTemplate());
  cs.bAccess = IsAccessTemplate(cs.templ);
  wchar_t flag[8] = {};
  GetPrivateProfileStringW(L"Connection", L"UnixPath", L"", flag, 8, ini.c_str());
  // Only the exact texts "1" and "0" count; a value such as "yes" gives -1, as an absent entry
  // does.
  int unixPath = lstrcmpW(flag, L"1") == 0 ? 1 : lstrcmpW(flag, L"0") == 0 ? 0 : -1;  // else: automatic
  cs.bUnixPath = UsesUnixPath(cs.templ, unixPath, RunningUnderWine());
  return cs;
}

}  // namespace

ConnectionSettings ReadConnectionSettings() {
  // The file is read again only when it changed (each read costs about 0.1 ms).
  static CRITICAL_SECTION* cs = [] {
    // The lambda runs once, at the first call, even when several threads arrive together.
    auto* c = new CRITICAL_SECTION;  // never destroyed: used until the process ends
    InitializeCriticalSection(c);
    return c;
  }();
  static bool bRead = false;
  static WIN32_FILE_ATTRIBUTE_DATA seen{};
  static ConnectionSettings cached;
  const std::wstring ini = ModuleDir() + L"TalDBPlus.ini";
  WIN32_FILE_ATTRIBUTE_DATA now{};
  // An absent file is represented by all-zero attributes, so creating or deleting it later differs
  // from what was seen and causes a new read.
  if (!GetAttributesUnlessKnownAbsent(ini, &now)) now = WIN32_FILE_ATTRIBUTE_DATA{};
  CsLock l(*cs);
  // bRead is needed for the first call without a file: now and seen are then both zero and would
  // compare equal although nothing was read yet.
  if (!bRead || memcmp(&now, &seen, sizeof now) != 0) {
    cached = ReadSettingsFile(ini);
    seen = now;
    bRead = true;
  }
  // Returned by value while the lock is held, so a later reload cannot change the caller's
  // settings.
  return cached;
}

// Falls back step by step: the path as given when it cannot be made absolute or does not fit
// MAX_PATH, and the full Windows path when no Unix name can be had.
std::wstring DriverPath(const std::wstring& winPath, bool bUnix) {
  wchar_t full[MAX_PATH] = {};
  DWORD n = GetFullPathNameW(winPath.c_str(), MAX_PATH, full, nullptr);
  if (!n || n >= MAX_PATH) return winPath;
  if (!bUnix) return full;
  typedef char*(__cdecl * PFN_UnixName)(const wchar_t*);
  static PFN_UnixName pfn =
      reinterpret_cast<PFN_UnixName>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!pfn) return full;
  char* unixName = pfn(full);
  if (!unixName) return full;
  std::wstring r = Widen(unixName, CP_UTF8);
  // Wine allocates the name on the process heap and leaves it to the caller to free.
  HeapFree(GetProcessHeap(), 0, unixName);
  return r;
}

// ---- Connection -------------------------------------------------------------------

Connection::Connection() {
  // Both locks exist from construction, whether or not Open is called or succeeds, so the
  // destructor can delete them without a check.
  InitializeCriticalSection(&m_csRun);
  InitializeCriticalSection(&m_csKeywords);
}

// Tears down from the inside out: statements belong to the connection, and the connection to the
// environment. Each step tests its own handle or flag, so this also cleans up after an Open that
// failed half-way.
Connection::~Connection() {
  DropPrepared();
  if (m_bConnected) SQLDisconnect(m_dbc);
  if (m_dbc) SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
  if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
  DeleteCriticalSection(&m_csKeywords);
  DeleteCriticalSection(&m_csRun);
}

// On failure the handles allocated so far stay in the members for the destructor. m_bConnected is
// set last, so a connection that failed to open is never Reusable.
bool Connection::Open(const std::wstring& path, std::string& err, const ConnectionSettings* pSettings,
                      bool bFileSeen) {
  if (path.empty()) {
    err = "no database path";
    return false;
  }
  // Checking here gives a missing file or a directory a clear message before any driver is
  // involved. With bFileSeen a plain file attribute stands in for the look-up.
  DWORD attr = bFileSeen ? FILE_ATTRIBUTE_NORMAL : GetFileAttributesW(path.c_str());
  if (attr == INVALID_FILE_ATTRIBUTES || (attr & FILE_ATTRIBUTE_DIRECTORY)) {
    err = "database file not found: " + Narrow(path.c_str(), path.size());
    return false;
  }
  const ConnectionSettings cs = pSettings ? *pSettings : ReadConnectionSettings();
  m_bAccess = cs.bAccess;
  m_bUnixPath = cs.bUnixPath;
  m_templ = cs.templ;
  m_poolKey = FileKey(path);
  std::wstring drvPath = DriverPath(path, cs.bUnixPath);
  // Checks the path in the form that goes into the string, after its conversion for the driver. A
  // name like "a;b.db" is refused, since the semicolon would end its attribute.
  if (!IsSafeConnectionValue(drvPath)) {
    err = "database path cannot be used in a connection string";
    return false;
  }
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env))) {
    // Set back to null so that the destructor does not free a handle that was never allocated.
    m_env = SQL_NULL_HENV;
    err = "no ODBC environment";
    return false;
  }
  // The environment must know its ODBC version before a connection handle can be allocated on it.
  SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &m_dbc))) {
    m_dbc = SQL_NULL_HDBC;
    err = "no ODBC connection handle";
    return false;
  }
  std::wstring conn = ExpandConnectionTemplate(cs.templ, drvPath);
  // SQLWCHAR and wchar_t may be distinct types, so the characters are copied one by one and the
  // terminator is added by hand.
  std::vector<SQLWCHAR> in(conn.begin(), conn.end());
  in.push_back(0);
  SQLWCHAR out[1024];
  SQLSMALLINT outLen = 0;
  // Without a window and with SQL_DRIVER_NOPROMPT the driver reports incomplete settings as an
  // error instead of showing a dialog.
  SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, in.data(), SQL_NTS, out, 1024, &outLen, SQL_DRIVER_NOPROMPT);
  if (!SQL_SUCCEEDED(rc)) {
    err = DiagText(SQL_HANDLE_DBC, m_dbc);
    return false;
  }
  m_bConnected = true;
  return true;
}

// The lock is held during the read, so threads arriving together cause one query. LoadKeywords
// takes the run lock inside m_csKeywords; calling this while holding RunLock would reverse that
// order and could deadlock. The table does not change after the first call, so the reference can
// be used while the connection lives.
const KeywordColourTable& Connection::Keywords() {
  CsLock l(m_csKeywords);
  if (!m_bKeywordsRead) {
    if (!LookupKeywords(m_poolKey, m_acquireStamp, &m_keywords) && LoadKeywords())
      StoreKeywords(m_poolKey, m_acquireStamp, m_keywords);
    // Set after a failed read too, so this connection does not ask again. The failure is not
    // stored, which lets another connection to the file try once more.
    m_bKeywordsRead = true;
  }
  return m_keywords;
}

// For the other drivers #1/2/2024# becomes '2024-01-02 00:00:00': month first, and midnight when
// no time is given.
std::string Connection::PrepareSql(const std::string& jetSql) const {
  return m_bAccess ? jetSql : RewriteJetDates(jetSql);
}

// False when the table could not be read (none, or the file was busy).
bool Connection::LoadKeywords() {
  // Emptied first, so that each early return leaves a table without entries.
  m_keywords.nCount = 0;
  RowSet rs;
  std::string err;
  if (!RunStatement(*this,
                    "SELECT [KEYNO], [KEYORDER], [KEYWORD], [COLOR], [DEVICE] FROM [TABLE_KEYWORD] "
                    "ORDER BY [KEYNO], [KEYORDER]",
                    &rs, nullptr, err))
    return false;  // no keyword table: no highlights
  // A table with other columns counts as read: the caller stores the empty result and does not
  // query again at this file state.
  if (rs.cols.size() != 5 || rs.cols[2].kind != kColText) return true;
  for (long r = 0; r < rs.rows && m_keywords.nCount < KeywordColourTable::kMaxEntries; ++r) {
    // Reads a number whichever numeric type the driver reported. NULL, text and date cells give
    // the fallback.
    auto intAt = [&](int c, int fallback) -> int {
      const Column& col = rs.cols[c];
      if (col.nulls[r]) return fallback;
      if (col.kind == kColInt) return col.ints[r];
      // The step through int64_t matters for values above INT_MAX, such as 4294967295.0:
      // converting such a double straight to int is undefined.
      if (col.kind == kColReal) return static_cast<int>(static_cast<int64_t>(col.reals[r]));
      return fallback;
    };
    int key = intAt(0, 0);
    const Column& kw = rs.cols[2];
    // A NULL key became 0 through the fallback and is skipped here with the other keys outside
    // 1..32.
    if (key < 1 || key > 32 || kw.nulls[r]) continue;
    std::string text = Narrow(kw.text.data() + kw.offsets[r], kw.offsets[r + 1] - kw.offsets[r]);
    if (text.empty()) continue;
    KeywordColour e{};
    e.nKey = key;
    e.nOrder = intAt(1, 0);
    // Cuts a keyword that is too long and still terminates it.
    lstrcpynA(e.szKeyword, text.c_str(), sizeof e.szKeyword);
    e.crColour = static_cast<COLORREF>(intAt(3, 0));
    e.nDevice = intAt(4, 0);
    m_keywords.aEntries[m_keywords.nCount++] = e;
  }
  return true;
}

// ---- Row cache -----------------------------------------------------------------------

namespace {

// Case-insensitive name comparison; ASCII is folded here (field lookups run once per field
// read), anything else goes to the locale comparison.
bool SameName(const char* a, const char* b) {
  for (const char *p = a, *q = b;; ++p, ++q) {
    unsigned char x = static_cast<unsigned char>(*p), y = static_cast<unsigned char>(*q);
    // A byte above 127 in either name hands over the whole names, not just the rest, because in a
    // multi-byte code page a single byte need not be a character.
    if ((x | y) & 0x80) return lstrcmpiA(a, b) == 0;
    // The unsigned subtraction tests both ends of 'a'..'z' at once: anything below 'a' wraps to a
    // huge number. 'c' gives 2 and becomes 'C'; 'C' is left alone.
    if (static_cast<unsigned>(x - 'a') < 26u) x -= 32;
    if (static_cast<unsigned>(y - 'a') < 26u) y -= 32;
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

// With duplicate column names the first one wins. A null or unknown name gives -1.
int RowSet::Find(const char* name) const {
  if (!name) return -1;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (SameName(cols[i].name.c_str(), name)) return static_cast<int>(i);
  }
  return -1;
}

namespace {

// Also the default of UseBlocks and BindBlocks. Both must get the same number for one statement,
// since the driver fills as many array elements as UseBlocks announced.
const SQLULEN kBlockRows = 256;
const SQLLEN kMaxBoundText = 2048;  // characters; longer texts are read with SQLGetData

// Decides which vector of the column holds the cells and which C type is fetched. Types not
// listed, character types among them, are read as text.
ColumnKind KindOf(SQLSMALLINT t) {
  switch (t) {
    case SQL_INTEGER:
    case SQL_SMALLINT:
    case SQL_TINYINT:
    case SQL_BIGINT:
    case SQL_BIT:
      return kColInt;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TYPE_DATE:
    case SQL_DATETIME:
    case SQL_TIMESTAMP:
      return kColDate;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
    case SQL_NUMERIC:
    case SQL_DECIMAL:
      return kColReal;
    default:
      return kColText;
  }
}

// Fractions of a second are dropped. False means that the value has no OLE date, and the fetch
// code then stores NULL. As an example, 1900-01-01 12:00 gives 2.5, counted in days from
// 1899-12-30.
bool TimestampToDate(const SQL_TIMESTAMP_STRUCT& ts, double& out) {
  SYSTEMTIME st{};
  st.wYear = ts.year;
  st.wMonth = ts.month;
  st.wDay = ts.day;
  st.wHour = ts.hour;
  st.wMinute = ts.minute;
  st.wSecond = ts.second;
  DATE d = 0;
  if (!SystemTimeToVariantTime(&st, &d)) return false;
  out = d;
  return true;
}

// The exchange of 0 for 0 changes nothing and serves as an atomic read of a flag that another
// thread sets. A null state means that the query cannot be cancelled.
bool Cancelled(CancelState* c) { return c && InterlockedCompareExchange(&c->bCancel, 0, 0) != 0; }

void CallHook(void (*hook)()) {
  if (hook) hook();
}

// Expects rs without columns: resize would keep old ones, and their cells with them.
bool Describe(SQLHSTMT st, RowSet& rs, std::string& err) {
  SQLSMALLINT n = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(st, &n))) {
    err = DiagText(SQL_HANDLE_STMT, st);
    return false;
  }
  rs.cols.resize(n);
  for (SQLSMALLINT c = 0; c < n; ++c) {
    SQLWCHAR name[256] = {};
    SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!SQL_SUCCEEDED(SQLDescribeColW(st, c + 1, name, 256, &nameLen, &type, &size, &digits, &nullable))) {
      err = DiagText(SQL_HANDLE_STMT, st);
      return false;
    }
    Column& col = rs.cols[c];
    const wchar_t* w = reinterpret_cast<const wchar_t*>(name);
    col.name = Narrow(w, wcslen(w));
    col.sqlType = type;
    col.size = size;
    col.kind = KindOf(type);
    // The leading 0 is the start of row 0. Each row then appends only its end, so offsets always
    // has one entry more than there are rows.
    if (col.kind == kColText) col.offsets.push_back(0);
  }
  return true;
}

// Asks for block fetches (before the statement runs); false when the driver cannot do them.
bool UseBlocks(SQLHSTMT st, SQLULEN rows = kBlockRows) {
  // The array size must return plain SQL_SUCCESS. Success with info can mean that the driver put
  // another size in its place, and the arrays would no longer match.
  if (SQL_SUCCEEDED(SQLSetStmtAttrW(st, SQL_ATTR_ROW_BIND_TYPE, reinterpret_cast<SQLPOINTER>(SQL_BIND_BY_COLUMN), 0)) &&
      SQLSetStmtAttrW(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(rows), 0) == SQL_SUCCESS)
    return true;
  SQLSetStmtAttrW(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
  return false;
}

// Column arrays of a block fetch (bound after UseBlocks), kept with a prepared statement.
struct BlockBinding {
  struct Col {
    std::unique_ptr<char[]> buf;  // not cleared: a block of long texts is megabytes, most never touched
    std::vector<SQLLEN> ind;
    SQLLEN width = 0;  // bytes per cell
  };
  // The driver keeps the addresses of the buffers, of status and of fetched. While a statement is
  // bound to this object, it must not be moved, resized or destroyed.
  std::vector<Col> cols;
  std::vector<SQLUSMALLINT> status;
  SQLULEN fetched = 0;
};

// Binds the result's columns (described in rs) to block arrays; false when the driver refuses.
// rows: the block's size, as set by UseBlocks.
bool BindBlocks(SQLHSTMT st, const RowSet& rs, BlockBinding& b, SQLULEN rows = kBlockRows) {
  // Sized before its address goes to the driver; a later resize could move it.
  b.status.assign(rows, 0);
  b.cols.clear();
  b.cols.resize(rs.cols.size());
  SQLSetStmtAttrW(st, SQL_ATTR_ROWS_FETCHED_PTR, &b.fetched, 0);
  SQLSetStmtAttrW(st, SQL_ATTR_ROW_STATUS_PTR, b.status.data(), 0);
  for (size_t c = 0; c < rs.cols.size(); ++c) {
    const Column& col = rs.cols[c];
    BlockBinding::Col& bc = b.cols[c];
    SQLSMALLINT ctype;
    switch (col.kind) {
      case kColInt: ctype = SQL_C_SBIGINT, bc.width = sizeof(int64_t); break;
      case kColDate: ctype = SQL_C_TYPE_TIMESTAMP, bc.width = sizeof(SQL_TIMESTAMP_STRUCT); break;
      case kColReal: ctype = SQL_C_DOUBLE, bc.width = sizeof(double); break;
      default: {
        // An unknown size (0) or one of 2048 and more gets the largest cell. Small sizes are
        // raised to 64 characters, because a database such as SQLite does not enforce declared
        // lengths. A column declared with 10 gets (64 + 1) * 2 = 130 bytes, the extra character
        // being the terminator.
        SQLLEN chars = (col.size > 0 && col.size < static_cast<SQLULEN>(kMaxBoundText)) ? col.size : kMaxBoundText;
        if (chars < 64) chars = 64;
        ctype = SQL_C_WCHAR;
        bc.width = (chars + 1) * sizeof(wchar_t);
      }
    }
    bc.buf.reset(new char[bc.width * rows]);
    bc.ind.resize(rows);
    if (!SQL_SUCCEEDED(SQLBindCol(st, c + 1, ctype, bc.buf.get(), bc.width, bc.ind.data()))) return false;
  }
  return true;
}

// Fetches every row into rs through the bound arrays. Returns 1 when done, 0 on an error, -1
// when the driver or the data (a longer text) needs the row-by-row path.
int FetchBlocks(SQLHSTMT st, BlockBinding& b, RowSet& rs, CancelState* cancel, std::string& err) {
  // Appends to rs block by block. After -1 rs may hold part of the result, so the caller must
  // clear it before reading again.
  for (;;) {
    if (cancel) CallHook(GetQueryHooks().fetchBlock);
    if (Cancelled(cancel)) {
      err = "cancelled";
      return 0;
    }
    b.fetched = 0;
    SQLRETURN rc = SQLFetch(st);
    if (rc == SQL_NO_DATA) return 1;
    // A cancel from another thread also shows up as an error here, so the flag decides: cancelled
    // ends the query, and anything else is tried again row by row.
    if (rc == SQL_ERROR) return Cancelled(cancel) ? (err = "cancelled", 0) : -1;
    if (!SQL_SUCCEEDED(rc)) return -1;
    const SQLULEN fetched = b.fetched;
    // A count larger than the arrays cannot describe them, so none of the block is used.
    if (fetched > b.status.size()) return -1;
    for (SQLULEN r = 0; r < fetched; ++r) {
      if (b.status[r] == SQL_ROW_ERROR) return -1;
      if (b.status[r] == SQL_ROW_NOROW) continue;
      for (size_t c = 0; c < rs.cols.size(); ++c) {
        Column& col = rs.cols[c];
        const BlockBinding::Col& bc = b.cols[c];
        SQLLEN ind = bc.ind[r];
        bool isNull = ind == SQL_NULL_DATA;
        const char* cell = bc.buf.get() + r * bc.width;
        switch (col.kind) {
          case kColInt: {
            int64_t v = 0;
            if (!isNull) memcpy(&v, cell, sizeof v);
            // Keeps the low 32 bits: 4294967295 is stored as -1, with the same bit pattern.
            col.ints.push_back(static_cast<int32_t>(static_cast<uint32_t>(v)));
            break;
          }
          case kColDate: {
            double d = 0;
            // A date that cannot be converted is stored as NULL, with 0 in reals.
            if (!isNull && !TimestampToDate(*reinterpret_cast<const SQL_TIMESTAMP_STRUCT*>(cell), d)) isNull = true;
            col.reals.push_back(d);
            break;
          }
          case kColReal: {
            double d = 0;
            if (!isNull) memcpy(&d, cell, sizeof d);
            col.reals.push_back(d);
            break;
          }
          default: {
            if (!isNull) {
              // ind is the full length in bytes, even when the cell was cut. A 130-byte cell holds
              // up to 128 bytes of text; 65 characters report 130 and send the whole result to the
              // row-by-row path.
              if (ind == SQL_NO_TOTAL || ind < 0 || ind > bc.width - static_cast<SQLLEN>(sizeof(wchar_t))) return -1;
              const wchar_t* w = reinterpret_cast<const wchar_t*>(cell);
              col.text.insert(col.text.end(), w, w + ind / sizeof(wchar_t));
            }
            // Written for NULL as well, which gives the row an empty range and keeps the later
            // rows in step.
            col.offsets.push_back(static_cast<uint32_t>(col.text.size()));
          }
        }
        col.nulls.push_back(isNull ? 1 : 0);
      }
      ++rs.rows;
    }
  }
}

// The binding ends with this call, but the statement still points at it. The caller must unbind
// the statement or free it before any further fetch.
int FetchBound(SQLHSTMT st, RowSet& rs, CancelState* cancel, std::string& err, SQLULEN rows) {
  BlockBinding b;
  if (!BindBlocks(st, rs, b, rows)) return -1;
  return FetchBlocks(st, b, rs, cancel, err);
}

// Row by row with SQLGetData, in column order; works with every driver.
bool FetchRows(SQLHSTMT st, RowSet& rs, CancelState* cancel, std::string& err) {
  wchar_t buf[1024];
  for (;;) {
    if (cancel) CallHook(GetQueryHooks().fetchBlock);
    if (Cancelled(cancel)) {
      err = "cancelled";
      return false;
    }
    SQLRETURN rc = SQLFetch(st);
    if (rc == SQL_NO_DATA) return true;
    if (!SQL_SUCCEEDED(rc)) {
      err = Cancelled(cancel) ? "cancelled" : DiagText(SQL_HANDLE_STMT, st);
      return false;
    }
    for (size_t c = 0; c < rs.cols.size(); ++c) {
      Column& col = rs.cols[c];
      SQLUSMALLINT no = static_cast<SQLUSMALLINT>(c + 1);
      SQLLEN ind = 0;
      bool isNull = false;
      switch (col.kind) {
        case kColInt: {
          int64_t v = 0;
          rc = SQLGetData(st, no, SQL_C_SBIGINT, &v, sizeof v, &ind);
          // A cell that cannot be read becomes NULL and does not fail the query.
          isNull = !SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA;
          col.ints.push_back(isNull ? 0 : static_cast<int32_t>(static_cast<uint32_t>(v)));
          break;
        }
        case kColDate: {
          SQL_TIMESTAMP_STRUCT ts{};
          double d = 0;
          rc = SQLGetData(st, no, SQL_C_TYPE_TIMESTAMP, &ts, sizeof ts, &ind);
          isNull = !SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA || !TimestampToDate(ts, d);
          col.reals.push_back(isNull ? 0 : d);
          break;
        }
        case kColReal: {
          double d = 0;
          rc = SQLGetData(st, no, SQL_C_DOUBLE, &d, sizeof d, &ind);
          isNull = !SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA;
          col.reals.push_back(isNull ? 0 : d);
          break;
        }
        default: {
          // One element of buf is left for the terminator that each part carries, so a part has at
          // most 1023 characters. A text of 2500 arrives as 1023, 1023 and 454.
          const size_t cap = sizeof buf / sizeof buf[0] - 1;
          for (;;) {
            rc = SQLGetData(st, no, SQL_C_WCHAR, buf, sizeof buf, &ind);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc) || ind == SQL_NULL_DATA) {
              // offsets.back() is where this cell began. When parts were already appended, they
              // are kept as the value; with nothing appended the cell is NULL.
              isNull = col.offsets.back() == col.text.size();
              break;
            }
            // ind tells what was left before this call, not what was delivered. A length that is
            // unknown or larger than the buffer therefore means a full part.
            size_t got = (ind == SQL_NO_TOTAL || ind < 0 || static_cast<size_t>(ind) / sizeof(wchar_t) > cap)
                             ? cap
                             : static_cast<size_t>(ind) / sizeof(wchar_t);
            col.text.insert(col.text.end(), buf, buf + got);
            // Only a full part returned with "more data" continues the loop.
            if (rc == SQL_SUCCESS || got < cap) break;
          }
          col.offsets.push_back(static_cast<uint32_t>(col.text.size()));
        }
      }
      col.nulls.push_back(isNull ? 1 : 0);
    }
    ++rs.rows;
  }
}

// Holds the connection's statement lock. A query that can be cancelled waits for it in short
// steps, so that a cancel also ends the wait behind another object's statement.
class RunLockHolder {
 public:
  // With a cancel state the constructor may return without the lock, so the caller must ask Held()
  // before using the connection. The flag is looked at only while the lock is taken by someone
  // else; RunStatement checks it again before it starts.
  RunLockHolder(CRITICAL_SECTION& cs, CancelState* cancel) : m_cs(cs) {
    if (!cancel) {
      EnterCriticalSection(&m_cs);
      m_bHeld = true;
      return;
    }
    for (bool bWaited = false; !TryEnterCriticalSection(&m_cs); bWaited = true) {
      if (!bWaited) CallHook(GetQueryHooks().waitingForConnection);
      if (Cancelled(cancel)) return;
      Sleep(1);
    }
    m_bHeld = true;
  }
  ~RunLockHolder() {
    if (m_bHeld) LeaveCriticalSection(&m_cs);
  }
  bool Held() const { return m_bHeld; }
  RunLockHolder(const RunLockHolder&) = delete;
  RunLockHolder& operator=(const RunLockHolder&) = delete;

 private:
  CRITICAL_SECTION& m_cs;
  bool m_bHeld = false;
};

// Buffers of bound parameter values; they must live until the statement has run.
struct ParamBuffers {
  std::vector<SQLLEN> lengths;
  std::vector<int32_t> ints;
  std::vector<int64_t> bigs;
};

bool BindParams(SQLHSTMT st, const std::vector<Param>& params, ParamBuffers& pb, std::string& err) {
  // All three vectors get their final size before the first bind, because the driver is given
  // addresses of their elements.
  pb.lengths.assign(params.size(), 0);
  pb.ints.assign(params.size(), 0);
  pb.bigs.assign(params.size(), 0);
  for (size_t i = 0; i < params.size(); ++i) {
    const Param& v = params[i];
    const SQLUSMALLINT no = static_cast<SQLUSMALLINT>(i + 1);
    SQLRETURN rc;
    if (v.bText) {
      pb.lengths[i] = static_cast<SQLLEN>(v.text.size() * sizeof(wchar_t));
      // A column size of 0 is commonly refused, so an empty text is declared with size 1 while its
      // length stays 0.
      SQLULEN columnSize = v.text.empty() ? 1 : v.text.size();
      // The text is not copied here: the driver reads it from the caller's Param when the
      // statement runs, so params must live until then.
      rc = SQLBindParameter(st, no, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, columnSize, 0,
                            const_cast<wchar_t*>(v.text.c_str()), pb.lengths[i], &pb.lengths[i]);
    } else if (v.n >= INT32_MIN && v.n <= INT32_MAX) {
      // 32-bit where it fits: Jet has no 64-bit integers.
      pb.ints[i] = static_cast<int32_t>(v.n);
      rc = SQLBindParameter(st, no, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &pb.ints[i], 0, &pb.lengths[i]);
    } else {
      // Reached only by values outside the 32-bit range, for example 3000000000.
      pb.bigs[i] = v.n;
      rc = SQLBindParameter(st, no, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &pb.bigs[i], 0, &pb.lengths[i]);
    }
    if (!SQL_SUCCEEDED(rc)) {
      err = DiagText(SQL_HANDLE_STMT, st);
      return false;
    }
  }
  return true;
}

}  // namespace

QueryHooks& GetQueryHooks() {
  // One set of hooks for the process, read without a lock. They are best changed while no query is
  // running.
  static QueryHooks hooks{};
  return hooks;
}

void ResetQueryHooks() { GetQueryHooks() = QueryHooks{}; }

// Runs the whole statement under the connection's run lock and keeps nothing on the connection.
// Every failure returns with rs emptied once the statement was started, so a caller never gets
// part of a result.
bool RunStatement(Connection& conn, const std::string& jetSql, RowSet* rs, CancelState* cancel, std::string& err,
                  const std::vector<Param>* params, int nBlockRows) {
  // 20 stays 20; 0, a negative number or 256 and more give the usual 256.
  const SQLULEN blockRows = nBlockRows > 0 && nBlockRows < static_cast<int>(kBlockRows) ? nBlockRows : kBlockRows;
  std::wstring sql = Widen(conn.PrepareSql(jetSql).c_str());
  if (sql.empty()) {
    err = "empty statement";
    return false;
  }
  std::vector<SQLWCHAR> text(sql.begin(), sql.end());
  text.push_back(0);
  RunLockHolder run(conn.RunLock(), cancel);
  if (!run.Held()) {
    err = "cancelled";
    return false;
  }
  SQLHSTMT st = SQL_NULL_HSTMT;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn.Dbc(), &st))) {
    err = "no ODBC statement handle";
    return false;
  }
  if (cancel) {
    // Checking the flag and publishing the handle happen under one lock. A cancel thus comes
    // either before, and is seen here, or after, and finds the handle to cancel.
    CsLock l(cancel->cs);
    if (cancel->bCancel) {
      SQLFreeHandle(SQL_HANDLE_STMT, st);
      err = "cancelled";
      return false;
    }
    cancel->hRunning = st;
  }
  if (cancel && GetQueryHooks().statementStarted) GetQueryHooks().statementStarted(jetSql.c_str());
  ParamBuffers pb;
  if (params && !BindParams(st, *params, pb, err)) {
    if (cancel) {
      // The handle is withdrawn under the lock before it is freed, so that another thread cannot
      // cancel a freed statement.
      CsLock l(cancel->cs);
      cancel->hRunning = SQL_NULL_HSTMT;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, st);
    return false;
  }
  bool ok = false;
  // Attempt 0 reads in blocks, attempt 1 (or the only one, when the driver has no block
  // fetches) row by row.
  for (int attempt = rs && UseBlocks(st, blockRows) ? 0 : 1; attempt < 2; ++attempt) {
    SQLRETURN rc = SQLExecDirectW(st, text.data(), SQL_NTS);
    // SQL_NO_DATA is what an UPDATE or DELETE that touched no row returns, and it counts as
    // success.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
      err = Cancelled(cancel) ? "cancelled" : DiagText(SQL_HANDLE_STMT, st);
      break;
    }
    if (!rs) {
      ok = true;
      break;
    }
    rs->Clear();
    if (!Describe(st, *rs, err)) break;
    if (rs->cols.empty()) {
      ok = true;  // a statement without a result: done, never run again
      break;
    }
    int r = attempt == 0 ? FetchBound(st, *rs, cancel, err, blockRows) : (FetchRows(st, *rs, cancel, err) ? 1 : 0);
    // 0 is a final failure, such as a cancel, and is not retried. Only -1 goes on to the
    // row-by-row attempt, which executes the statement again.
    if (r >= 0) {
      ok = r == 1;
      break;
    }
    // Read again row by row.
    SQLFreeStmt(st, SQL_CLOSE);
    // The block arrays died with FetchBound. The columns are unbound and both pointers cleared, or
    // the next SQLFetch would write into freed memory.
    SQLFreeStmt(st, SQL_UNBIND);
    SQLSetStmtAttrW(st, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(1), 0);
    SQLSetStmtAttrW(st, SQL_ATTR_ROWS_FETCHED_PTR, nullptr, 0);
    SQLSetStmtAttrW(st, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
  }
  if (cancel) {
    // Same order as above: withdraw the handle first, then free it.
    CsLock l(cancel->cs);
    cancel->hRunning = SQL_NULL_HSTMT;
  }
  SQLFreeHandle(SQL_HANDLE_STMT, st);
  if (!ok && rs) rs->Clear();
  // A caller's statement may have read anything.
  conn.NoteRowsRead(cancel ? Connection::kShrinkRows + 1 : rs ? rs->rows : 0);
  return ok;
}

// *pValue and *pNull are written only when the query succeeded. On failure they keep what the
// caller had in them.
bool RunScalar(Connection& conn, const std::string& jetSql, long long* pValue, bool* pNull, std::string& err,
               const std::vector<Param>* params, bool bPrepared) {
  RowSet rs;
  static const std::vector<Param> kNone;
  if (bPrepared ? !RunPrepared(conn, jetSql, params ? *params : kNone, &rs, err)
                : !RunStatement(conn, jetSql, &rs, nullptr, err, params))
    return false;
  *pNull = !IntegerOf(rs, 0, pValue);
  return true;
}

bool IntegerOf(const RowSet& rs, size_t col, long long* pValue) {
  *pValue = 0;
  // The order of the tests matters: nulls[0] exists only when there is a row and the column is
  // present.
  if (rs.rows < 1 || col >= rs.cols.size() || rs.cols[col].nulls[0]) return false;
  const Column& c = rs.cols[col];
  if (c.kind == kColInt) {
    *pValue = c.ints[0];
  } else if (c.kind == kColReal) {
    *pValue = static_cast<long long>(c.reals[0]);
  } else if (c.kind == kColText) {
    // Cells lie one after another without terminators, so the cell is copied out before it is
    // parsed. "42" gives 42; a text that does not start with a number gives 0 and still counts as
    // a value.
    std::wstring t(c.text.data() + c.offsets[0], c.offsets[1] - c.offsets[0]);
    *pValue = _wtoi64(t.c_str());
  } else {
    // A date column has no integer form here and is reported like NULL.
    return false;
  }
  return true;
}

// ---- Prepared statements ---------------------------------------------------------------

struct PreparedStatement {
  std::string sql;
  // Freed in the destructor's body, which runs before the members are destroyed, so the bound
  // arrays outlive the handle that points at them.
  SQLHSTMT st = SQL_NULL_HSTMT;
  RowSet shape;  // the result's columns, described at the first run
  bool bDescribed = false;
  BlockBinding binding;
  unsigned long lastUse = 0;
  ~PreparedStatement() {
    if (st) SQLFreeHandle(SQL_HANDLE_STMT, st);
  }
};

namespace {

// Limit per connection; each entry holds a statement handle and its block arrays.
const size_t kMaxPrepared = 16;

// The connection's statement for the text, prepared now if needed; null when the driver
// cannot keep it (the caller then runs the text directly).
PreparedStatement* PreparedFor(Connection& conn, const std::string& jetSql, std::string& err) {
  // A counter shared by all connections, not a time: a larger value means used more recently.
  static volatile LONG s_clock = 0;
  const unsigned long now = static_cast<unsigned long>(InterlockedIncrement(&s_clock));
  std::vector<PreparedStatement*>& list = conn.Prepared();
  for (PreparedStatement* ps : list) {
    // Compares the text as the caller gave it, before the dates are rewritten, so a repeated query
    // skips that work too.
    if (ps->sql == jetSql) {
      ps->lastUse = now;
      return ps;
    }
  }
  std::wstring sql = Widen(conn.PrepareSql(jetSql).c_str());
  if (sql.empty()) return nullptr;
  std::unique_ptr<PreparedStatement> ps(new PreparedStatement);
  ps->sql = jetSql;
  ps->lastUse = now;
  if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, conn.Dbc(), &ps->st))) {
    ps->st = SQL_NULL_HSTMT;
    return nullptr;
  }
  std::vector<SQLWCHAR> text(sql.begin(), sql.end());
  text.push_back(0);
  // The block size is set before preparing. A driver without block fetches gets no prepared
  // statements at all, since RunPreparedOnce reads through bound arrays only.
  if (!UseBlocks(ps->st) || !SQL_SUCCEEDED(SQLPrepareW(ps->st, text.data(), SQL_NTS))) {
    err = DiagText(SQL_HANDLE_STMT, ps->st);
    return nullptr;
  }
  // Room is made only after the new statement was prepared, so a text that cannot be prepared
  // pushes nothing out. With 16 kept, the 17th replaces the one with the smallest lastUse.
  if (list.size() >= kMaxPrepared) {
    auto oldest = std::min_element(list.begin(), list.end(), [](const PreparedStatement* a, const PreparedStatement* b) {
      return a->lastUse < b->lastUse;
    });
    delete *oldest;
    list.erase(oldest);
  }
  // Added to the list while ps still owns the statement, so it is not leaked if the list cannot
  // grow.
  list.push_back(ps.get());
  return ps.release();
}

// Deletes the statement, so ps is invalid afterwards. Error text has to be taken from its handle
// before this call.
void Forget(Connection& conn, PreparedStatement* ps) {
  std::vector<PreparedStatement*>& list = conn.Prepared();
  list.erase(std::remove(list.begin(), list.end(), ps), list.end());
  delete ps;
}

// 1 done, 0 failed (err set), -1 the statement cannot be used this way (run the text instead).
int RunPreparedOnce(Connection& conn, const std::string& jetSql, const std::vector<Param>& params, RowSet* rs,
                    std::string& err) {
  PreparedStatement* ps = PreparedFor(conn, jetSql, err);
  if (!ps) return -1;
  // These buffers end with the call, so every run binds its values anew, even on a statement that
  // is already prepared.
  ParamBuffers pb;
  if (!BindParams(ps->st, params, pb, err)) {
    Forget(conn, ps);
    return -1;
  }
  SQLRETURN rc = SQLExecute(ps->st);
  if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
    err = DiagText(SQL_HANDLE_STMT, ps->st);
    Forget(conn, ps);
    // An execution error is final: 0 keeps RunPrepared from sending the same statement a second
    // time.
    return 0;
  }
  SQLSMALLINT n = 0;
  if (!SQL_SUCCEEDED(SQLNumResultCols(ps->st, &n)) || n < 1 ||
      (ps->bDescribed && static_cast<size_t>(n) != ps->shape.cols.size())) {
    Forget(conn, ps);  // not a query, or its table changed shape: run the text
    return -1;
  }
  // Describing and binding happen once. The later runs reuse the arrays, which stay bound when the
  // cursor is closed.
  if (!ps->bDescribed) {
    if (!Describe(ps->st, ps->shape, err) || !BindBlocks(ps->st, ps->shape, ps->binding)) {
      Forget(conn, ps);
      return -1;
    }
    ps->bDescribed = true;
  }
  rs->Clear();
  // Copies columns without rows, including the leading 0 in the offsets of text columns that
  // FetchBlocks relies on.
  rs->cols = ps->shape.cols;
  const int r = FetchBlocks(ps->st, ps->binding, *rs, nullptr, err);
  // Closes the cursor so that the statement can be executed again; the column bindings remain.
  SQLFreeStmt(ps->st, SQL_CLOSE);
  if (r < 0) {
    Forget(conn, ps);
    return -1;
  }
  if (r == 0) rs->Clear();
  conn.NoteRowsRead(rs->rows);
  return r;
}

}  // namespace

// Must run while the connection is still open, since it frees statement handles; the destructor
// calls it before disconnecting.
void Connection::DropPrepared() {
  for (PreparedStatement* ps : m_prepared) delete ps;
  m_prepared.clear();
}

bool RunPrepared(Connection& conn, const std::string& jetSql, const std::vector<Param>& params, RowSet* rs,
                 std::string& err) {
  {
    // Covers the look-up as well as the run, because the list of prepared statements has no lock
    // of its own.
    CsLock run(conn.RunLock());
    const int r = RunPreparedOnce(conn, jetSql, params, rs, err);
    if (r >= 0) return r == 1;
  }
  // Whatever stopped the prepared way is dropped; the direct run reports its own error if it fails
  // too.
  err.clear();
  return RunStatement(conn, jetSql, rs, nullptr, err, &params);
}

bool IsPlainSelect(const std::string& sql) {
  size_t b = sql.find_first_not_of(" \t\r\n");
  // At least 7 characters are needed, so that one follows the keyword and sql[b + 6] exists.
  if (b == std::string::npos || sql.size() - b < 7 || _strnicmp(sql.c_str() + b, "SELECT", 6) != 0) return false;
  const unsigned char after = static_cast<unsigned char>(sql[b + 6]);
  // The keyword must end here: "SELECT*" passes, "SELECTED" does not.
  if (isalnum(after) || after == '_') return false;
  // Only blanks and further semicolons may follow the first semicolon. One inside a quoted text is
  // not told apart, so "SELECT 'a;b'" is answered with false.
  size_t semi = sql.find(';');
  return semi == std::string::npos || sql.find_first_not_of(" \t\r\n;", semi) == std::string::npos;
}

}  // namespace taldb
