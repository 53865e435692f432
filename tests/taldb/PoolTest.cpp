// What the record store keeps per file between opens: idle connections (closed after a few
// seconds or on request) and the counts of tables whose file did not change. Neither may
// show a file as it was before someone wrote or replaced it, nor carry one user's state
// to the next.
#include <gtest/gtest.h>

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "taldb/Internal.h"
#include "taldb/TalDB.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/SqliteFile.h"

namespace {

// Tests what stays behind in the process when a CTalDB is closed: idle connections and remembered
// row counts, which the next object may pick up. The helpers write a day file through SqliteFile
// and open it sorted by ID; the tests then watch GetIdleConnectionCount and the records read. This
// state belongs to the class and not to one object, so a test that counts connections calls
// CloseIdleConnections before it starts counting.
const char kRegister[] =
    "CREATE TABLE DATA_REGISTER01 (ID INTEGER PRIMARY KEY, TIME DATETIME, TIME_MS SMALLINT, DST SMALLINT, "
    "EVENT INTEGER, DEVICE INTEGER, CAMERA INTEGER, CONTENT TEXT, NOTE TEXT, COLORKEY01_32 INTEGER)";

// Rows first..last with CONTENT "<tag> <id>".
bool AddRows(tsgen::SqliteFile& f, int first, int last, const std::string& tag) {
  char sql[400];
  snprintf(sql, sizeof sql,
           "WITH RECURSIVE c(i) AS (SELECT %d UNION ALL SELECT i + 1 FROM c WHERE i < %d) "
           "INSERT INTO DATA_REGISTER01 SELECT i, datetime('2024-03-05 10:00:00', '+' || i || ' seconds'), 0, 0, 9, 1, "
           "1, '%s ' || i, NULL, 0 FROM c",
           first, last, tag.c_str());
  return f.Exec(sql);
}

std::string WriteDay(const std::string& path, int n, const std::string& tag) {
  tsgen::SqliteFile f;
  EXPECT_TRUE(f.Create(path) && f.Exec(kRegister) && (n == 0 || AddRows(f, 1, n, tag))) << f.Error();
  return path;
}

// The comma operator fits SetSort between the two calls whose results count; the sort has to be
// set before OpenEx reads the table.
bool Open(CTalDB& db, const std::string& path) {
  return db.SetAccessProvider(path.c_str(), "DATA_REGISTER01", "") && (db.SetSort("ID"), db.OpenEx(nullptr, 1, 1));
}

// Reads CONTENT of the current record in the ANSI code page. With no current record, or a value
// that is not a BSTR, the result stays empty.
std::string Content(CTalDB& db) {
  VARIANT v;
  VariantInit(&v);
  std::string s;
  if (db.GetFieldValue("CONTENT", &v) && v.vt == VT_BSTR) {
    char buf[128] = {};
    WideCharToMultiByte(CP_ACP, 0, v.bstrVal, -1, buf, sizeof buf, nullptr, nullptr);
    s = buf;
  }
  VariantClear(&v);
  return s;
}

// Dates the file's last write ten minutes back: a closed file (or a folder of past days' files).
bool AgeFile(const std::string& path, bool bFolder = false) {
  HANDLE h = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, bFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t;
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= 10ULL * 1000 * 1000 * 600;
  FILETIME back{t.LowPart, t.HighPart};
  const bool ok = SetFileTime(h, nullptr, nullptr, &back) != 0;
  CloseHandle(h);
  return ok;
}

TEST(TalDBPool, ConnectionWaitsIdleForTheNextOpenThenCloses) {
  const std::string path = WriteDay(tstest::FreshDir("taldb_pool_idle") + "pos.mdb", 50, "line");
  CTalDB::CloseIdleConnections();
  ASSERT_EQ(0, CTalDB::GetIdleConnectionCount());
  {
    CTalDB db;
    ASSERT_TRUE(Open(db, path)) << db.GetLastError();
    EXPECT_EQ(0, CTalDB::GetIdleConnectionCount()) << "in use while open";
    db.Close();
    EXPECT_EQ(1, CTalDB::GetIdleConnectionCount());
    ASSERT_TRUE(Open(db, path));
    EXPECT_EQ(0, CTalDB::GetIdleConnectionCount()) << "the open took the idle connection";
    db.SetAbsolutePosition(50);
    EXPECT_EQ("line 50", Content(db));
  }
  EXPECT_EQ(1, CTalDB::GetIdleConnectionCount()) << "given back by the destructor";
  CTalDB::CloseIdleConnections();
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount());
  {
    CTalDB db;
    ASSERT_TRUE(Open(db, path));
  }
  ASSERT_EQ(1, CTalDB::GetIdleConnectionCount());
  // Closed by the component itself after two seconds (its own wait), long before the time
  // of a closed file's connection.
  const ULONGLONG t0 = GetTickCount64();
  while (CTalDB::GetIdleConnectionCount() > 0 && GetTickCount64() - t0 < 20000) Sleep(50);
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount());
  EXPECT_GE(GetTickCount64() - t0, 1500u);
  EXPECT_LE(GetTickCount64() - t0, 10000u);
}

// Given back idle, a connection returns its page cache when it looked at more than 256 rows
// since (an open counts its table), not after a few, and not when its object is closed just
// before the connection is let go; it waits idle, unless its object disconnects it.
TEST(TalDBPool, PageCacheGivenBackOnlyAfterMuchWasRead) {
  struct Case {
    const char* what;
    int rows;
    void (CTalDB::*close)();
    long shrinks;
    int idle;
  } cases[] = {
      {"300 rows, closed", 300, &CTalDB::Close, 1, 1},
      {"50 rows, closed", 50, &CTalDB::Close, 0, 1},
      {"300 rows, closed before its disconnect", 300, &CTalDB::CloseBeforeDisconnect, 0, 1},
      {"300 rows, closed and disconnected", 300, &CTalDB::CloseAndDisconnect, 0, 0},
  };
  static volatile LONG s_shrinks;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteDay(tstest::FreshDir("taldb_pool_shrink") + "pos.mdb", c.rows, "line");
    CTalDB::CloseIdleConnections();
    s_shrinks = 0;
    taldb::GetQueryHooks().pageCacheGivenBack = [] { InterlockedIncrement(&s_shrinks); };
    {
      CTalDB db;
      ASSERT_TRUE(Open(db, path)) << db.GetLastError();
      EXPECT_EQ(c.rows, db.GetRecordCount());
      (db.*c.close)();
    }
    taldb::ResetQueryHooks();
    EXPECT_EQ(c.shrinks, s_shrinks);
    EXPECT_EQ(c.idle, CTalDB::GetIdleConnectionCount());
  }
  CTalDB::CloseIdleConnections();
}

// The write-ahead log of a file in a folder nobody wrote for minutes: found absent at the
// opens, then created by a writer whose rows stay there (the file itself unchanged, the
// writer still connected or gone while a reader keeps the log); the next open reads them.
TEST(TalDBPool, WriteAheadLogCreatedInAQuietFolderIsSeen) {
  struct Case {
    const char* what;
    bool bKeepLog;  // the writer stays connected
  } cases[] = {
      {"writer connected", true},
      {"writer gone, the idle reader keeps the log", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = tstest::FreshDir("taldb_pool_wal");
    const std::string path = WriteDay(dir + "pos.mdb", 50, "line");
    {
      tsgen::SqliteFile f;
      ASSERT_TRUE(f.Create(path, false) && f.Exec("PRAGMA journal_mode=WAL")) << f.Error();
    }
    ASSERT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((path + "-wal").c_str()));
    ASSERT_TRUE(AgeFile(dir.substr(0, dir.size() - 1), true));
    CTalDB::CloseIdleConnections();
    for (int k = 0; k < 2; ++k) {  // the log found absent twice: the second answer may be known
      CTalDB db;
      ASSERT_TRUE(Open(db, path)) << db.GetLastError();
      ASSERT_EQ(50, db.GetRecordCount());
    }
    tsgen::SqliteFile writer;
    ASSERT_TRUE(writer.Create(path, false) && writer.Exec("PRAGMA wal_autocheckpoint=0") &&
                AddRows(writer, 51, 70, "line"))
        << writer.Error();
    if (!c.bKeepLog) writer.Close();
    WIN32_FILE_ATTRIBUTE_DATA a{};
    ASSERT_TRUE(GetFileAttributesExA((path + "-wal").c_str(), GetFileExInfoStandard, &a)) << "the rows are in the log";
    CTalDB db;
    ASSERT_TRUE(Open(db, path)) << db.GetLastError();
    EXPECT_EQ(70, db.GetRecordCount());
    db.MoveLast();
    EXPECT_EQ("line 70", Content(db));
    db.Close();
    CTalDB::CloseIdleConnections();
  }
}

// A past day's file (not written for minutes) keeps its connection for the next find over
// the period; a file being written gives it up after the short idle time.
TEST(TalDBPool, ClosedFileKeepsItsIdleConnectionLongerThanAFileBeingWritten) {
  const std::string dir = tstest::FreshDir("taldb_pool_closed");
  const std::string closed = WriteDay(dir + "closed.mdb", 20, "old"), fresh = WriteDay(dir + "fresh.mdb", 20, "new");
  ASSERT_TRUE(AgeFile(closed));
  CTalDB::CloseIdleConnections();
  for (const std::string& path : {closed, fresh}) {
    CTalDB db;
    ASSERT_TRUE(Open(db, path)) << db.GetLastError();
  }
  ASSERT_EQ(2, CTalDB::GetIdleConnectionCount());
  const ULONGLONG t0 = GetTickCount64();
  while (CTalDB::GetIdleConnectionCount() > 1 && GetTickCount64() - t0 < 20000) Sleep(50);
  EXPECT_EQ(1, CTalDB::GetIdleConnectionCount()) << "the file being written gave its connection up";
  CTalDB db;
  ASSERT_TRUE(Open(db, closed));
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount()) << "the closed file's connection was the one waiting";
  db.MoveLast();
  EXPECT_EQ("old 20", Content(db));
  db.Close();
  CTalDB::CloseIdleConnections();
}

TEST(TalDBPool, FileWrittenOrReplacedSinceTheLastOpenIsReadAnew) {
  struct Case {
    const char* what;
    int rowsAfter;
    const char* lastAfter;
  } cases[] = {
      {"rows added by another writer", 80, "line 80"},
      {"file replaced by a smaller one", 30, "new 30"},
      {"rows deleted by another writer", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = WriteDay(tstest::FreshDir("taldb_pool_changed") + "pos.mdb", 50, "line");
    {
      CTalDB db;
      ASSERT_TRUE(Open(db, path));
      ASSERT_EQ(50, db.GetRecordCount());
      db.MoveLast();
      EXPECT_EQ("line 50", Content(db));
    }
    // The connection waits idle and the count is remembered; now the file changes.
    if (c.lastAfter[0] == 'n') {
      // The replacement holds rows 1 to 30 only. The other branch passes false to Create to work
      // on the existing file, so its change is made by a second writer in place.
      WriteDay(path, 30, "new");
    } else {
      tsgen::SqliteFile f;
      ASSERT_TRUE(f.Create(path, false)) << f.Error();
      ASSERT_TRUE(c.rowsAfter ? AddRows(f, 51, c.rowsAfter, "line") : f.Exec("DELETE FROM DATA_REGISTER01"))
          << f.Error();
    }
    CTalDB probe;
    ASSERT_TRUE(probe.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
    probe.SetSort("ID");
    // The probe comes before the new open, so a remembered count of 50 would show here as 1 in the
    // case where the rows were deleted.
    EXPECT_EQ(c.rowsAfter > 0 ? 1 : 0, probe.HasRecords());
    CTalDB db;
    ASSERT_TRUE(Open(db, path)) << db.GetLastError();
    EXPECT_EQ(c.rowsAfter, db.GetRecordCount());
    db.MoveLast();
    EXPECT_EQ(c.lastAfter, Content(db));
  }
}

// What a day-list build does with the idle connections: one to each listed file waits on for
// the next open; those to files not listed (a purged day's among them) and the second of a file
// are closed; a listed file written meanwhile is read as it is now.
TEST(TalDBPool, IdleConnectionsOfListedFilesWaitOn) {
  struct Case {
    const char* what;
    int rowsAfter;  // of the changed file; 0: unchanged
    const char* lastAfter;
  } cases[] = {
      {"unchanged", 0, "line 20"},
      {"rows added", 30, "line 30"},
      {"file replaced", 10, "new 10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string dir = tstest::FreshDir("taldb_pool_listed");
    const std::string kept = WriteDay(dir + "kept.mdb", 20, "old"), changed = WriteDay(dir + "changed.mdb", 20, "line"),
                      other = WriteDay(dir + "other.mdb", 5, "other");
    // Idle long enough for the test on a slow machine.
    ASSERT_TRUE(AgeFile(kept) && AgeFile(changed) && AgeFile(other));
    const char* listed[] = {kept.c_str(), changed.c_str()};
    CTalDB::CloseIdleConnections();
    {
      CTalDB beside;  // a second connection to the kept file, open at the same time
      ASSERT_TRUE(Open(beside, kept));
      for (const std::string& path : {kept, changed, other}) {
        CTalDB db;
        ASSERT_TRUE(Open(db, path)) << db.GetLastError();
        db.MoveLast();
        EXPECT_EQ(path == kept ? "old 20" : path == changed ? "line 20" : "other 5", Content(db));
      }
    }
    ASSERT_EQ(4, CTalDB::GetIdleConnectionCount());
    CTalDB::CloseIdleConnectionsExcept(listed, 2);
    EXPECT_EQ(2, CTalDB::GetIdleConnectionCount()) << "one connection per listed file waits";
    if (c.lastAfter[0] == 'n') {
      WriteDay(changed, c.rowsAfter, "new");
    } else if (c.rowsAfter > 0) {
      tsgen::SqliteFile f;
      ASSERT_TRUE(f.Create(changed, false)) << f.Error();
      ASSERT_TRUE(AddRows(f, 21, c.rowsAfter, "line")) << f.Error();
    }
    CTalDB::CloseIdleConnectionsExcept(listed, 2);
    for (const std::string& path : {kept, changed}) {
      CTalDB db;
      ASSERT_TRUE(Open(db, path)) << db.GetLastError();
      if (path == kept || c.rowsAfter == 0) {
        EXPECT_EQ(1, CTalDB::GetIdleConnectionCount()) << "the open took the file's waiting connection";
      }
      EXPECT_EQ(path == kept ? 20 : c.rowsAfter ? c.rowsAfter : 20, db.GetRecordCount());
      db.MoveLast();
      EXPECT_EQ(path == kept ? "old 20" : c.lastAfter, Content(db));
    }
    CTalDB::CloseIdleConnectionsExcept(nullptr, 0);
    EXPECT_EQ(0, CTalDB::GetIdleConnectionCount()) << "an empty list keeps none";
  }
}

TEST(TalDBPool, KnownTableIsProbedWithoutConnecting) {
  const std::string dir = tstest::FreshDir("taldb_pool_probe");
  const std::string full = WriteDay(dir + "full.mdb", 10, "line"), empty = WriteDay(dir + "empty.mdb", 0, "");
  for (const std::string& path : {full, empty}) {
    CTalDB db;
    EXPECT_EQ(path == full, Open(db, path) && db.GetRecordCount() > 0);
  }
  // With the idle connections gone, an answer that needed the database would have to connect and
  // would leave an idle connection behind. The count of 0 at the end shows that this did not
  // happen.
  CTalDB::CloseIdleConnections();
  for (const std::string& path : {full, empty}) {
    CTalDB probe;
    ASSERT_TRUE(probe.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
    probe.SetSort("ID");
    EXPECT_EQ(path == full ? 1 : 0, probe.HasRecords()) << path;
  }
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount()) << "answered from what the opens counted";
}

TEST(TalDBPool, ConnectionThatRanACallersStatementIsNotReused) {
  const std::string path = WriteDay(tstest::FreshDir("taldb_pool_state") + "pos.mdb", 5, "line");
  CTalDB::CloseIdleConnections();
  {
    CTalDB db;
    ASSERT_TRUE(Open(db, path));
    // A temporary table lives as long as its connection, so handing that connection to the next
    // object would let it see MINE. The connection is therefore not kept idle after this
    // statement.
    ASSERT_TRUE(db.Execute("CREATE TEMP TABLE MINE (X INTEGER)")) << db.GetLastError();
  }
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount());
  {
    CTalDB_V81 q;
    ASSERT_TRUE(q.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
    ASSERT_TRUE(q.Open(nullptr, "CREATE TEMP TABLE OURS (X INTEGER)", 0, 1)) << q.GetLastError();
  }
  EXPECT_EQ(0, CTalDB::GetIdleConnectionCount());
  {
    CTalDB_V81 q;
    ASSERT_TRUE(q.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
    ASSERT_TRUE(q.Open(nullptr, "SELECT * FROM DATA_REGISTER01", 0, 1));
  }
  EXPECT_EQ(1, CTalDB::GetIdleConnectionCount()) << "a plain SELECT leaves nothing behind";
  CTalDB_V81 q;
  ASSERT_TRUE(q.SetAccessProvider(path.c_str(), "DATA_REGISTER01", ""));
  // Both names must be unknown here, whether this object takes the idle connection left by the
  // plain SELECT or makes a new one, since neither has run the CREATE statements.
  EXPECT_FALSE(q.Open(nullptr, "SELECT * FROM MINE", 0, 1));
  EXPECT_FALSE(q.Open(nullptr, "SELECT * FROM OURS", 0, 1));
  CTalDB::CloseIdleConnections();
}

}  // namespace
