// Record-store component (TalDBPlus.dll): a record set over one table or query
// of a daily POS database, read through ODBC into the object's own row cache.
#pragma once
#include <windows.h>
#include <oleauto.h>

#ifdef TALDB_BUILD
#define TALDB_API __declspec(dllexport)
#else
#define TALDB_API __declspec(dllimport)
#endif

// One keyword colour definition of a database.
struct KeywordColour {
  int nKey;            // key number 1..32 (bit nKey-1 of COLORKEY01_32)
  int nOrder;          // order value
  char szKeyword[64];  // keyword, up to 63 characters
  COLORREF crColour;   // text colour
  int nDevice;         // POS device number (1-based) the entry belongs to
};

struct KeywordColourTable {
  enum { kMaxEntries = 32 };
  int nCount;
  KeywordColour aEntries[kMaxEntries];
};

struct TalDBImpl;

class TALDB_API CTalDB {
 public:
  CTalDB();
  virtual ~CTalDB();

  // Names the database file and table (or view) that OpenEx opens; the third text is unused.
  int SetAccessProvider(const char* pszPath, const char* pszTable, const char* pszExtra);
  // Sort field for OpenEx ("ID"); empty = the table's own order.
  void SetSort(const char* pszField);
  // Opens the table named by SetAccessProvider; pOwner (may be null) lends its connection.
  // nMode and nOptions are accepted for compatibility and have no effect. Sorted by one
  // integer key without gaps (a day table by "ID"), records are read when first needed.
  int OpenEx(CTalDB* pOwner, int nMode, int nOptions);
  // Whether the table named by SetAccessProvider holds a record: asks the database for one
  // row (of the sort key's column when SetSort names one). The object stays as it is: a
  // closed one closed, an open one open on its result and record, a running query running.
  int HasRecords();
  void Close();
  // Close() for an object whose connection is closed soon after as well (the workers of a
  // stopped find, whose connections CloseIdleConnectionsSoon() then lets go): the
  // connection, when this object holds it last, waits idle without first returning its page
  // cache to the heap, a statement of up to a millisecond that its close makes needless.
  void CloseBeforeDisconnect();
  // Close() that disconnects the connection, when this object holds it last, instead of
  // leaving it idle (a connection made for a find that has since been stopped).
  void CloseAndDisconnect();
  int IsOpen() const;

  long GetRecordCount();
  void MoveFirst();
  void MoveLast();
  void MoveNext();
  void MovePrevious();
  void Move(long nOffset);
  int IsBof();
  int IsEof();
  int GetAbsolutePosition();          // 1..GetRecordCount(); 0 on BOF/EOF
  int SetAbsolutePosition(int nPos);  // non-zero when nPos is a record
  // Bookmarks are VT_I4 positions; they stay valid for the same table reopened with the same
  // sort. Out-variants must be initialised (they are cleared first).
  int GetBookmark(VARIANT* pOut);
  int SetBookmark(const VARIANT& vBookmark);
  // Field values: date/time columns as VT_DATE, integer columns as VT_I4 (the low 32 bits),
  // other numbers as VT_R8, texts as VT_BSTR, NULL as VT_NULL. Field names ignore case.
  int GetFieldValue(const char* pszField, VARIANT* pOut);

  // Finds from the current record in the direction (forward: towards the last), looking at
  // up to nMaxRecords records, the current one first; fewer when a keyed result has read one
  // block of records from the table (about a millisecond), so a call takes about as long
  // whether the records were read before or not. Text: the field's text, upper-cased,
  // contains the text upper-cased, a plain substring (taldb/TextMatch.h). Value: the field
  // as a 32-bit integer equals the value. Result 1: found, the cursor is on the record;
  // 0: none of those records matches, the cursor is on the last one looked at; -1: not open,
  // off a record, no such field, or a record that cannot be read. bQuery lets a keyed
  // result ask the database which records may match; the same record is found either way.
  int SearchText(const char* pszField, const char* pszText, int bForward, long nMaxRecords, int bQuery);
  int SearchValue(const char* pszField, long nValue, int bForward, long nMaxRecords);

  // Hints for a seek on a result read when first needed (sorted by one key without gaps).
  // FirstPositionAtOrAfter: the position of the first record, in the field's order through
  // the database's index on it, whose field text is not below pszText (0: none, or not
  // such a result); the seek decides on the records themselves. ReadFieldsAt: reads the
  // fields (a comma list) of the records at these positions not read yet (up to
  // kMaxReadPositions) in one statement; until the next call, GetFieldValue of those fields
  // on those records reads nothing more. 0: nothing read (the object is as it was).
  enum { kMaxReadPositions = 48 };
  int FirstPositionAtOrAfter(const char* pszField, const char* pszText);
  // Whether the record at the position was read from the table (whole, or by ReadFieldsAt).
  int IsRecordRead(int nPos);
  int ReadFieldsAt(const int* pPositions, int nCount, const char* pszFields);

  // Keyword colours of the database the object has open (empty when it has none), read at the
  // first call after an open; closed, those it gave last. The table stays valid, unchanged,
  // after Close and while the same database is reopened.
  const KeywordColourTable& GetKeywordColourTable() const;

  // Host side: runs a statement (INSERT, UPDATE, ...) on the object's database.
  // An open object reads its result again afterwards (position kept), so it shows the
  // rows it added; other objects see them on their next OpenEx / Open.
  int Execute(const char* pszSql);

  // Connections no open object uses wait a few seconds for the next open of the same file;
  // this closes them now (before the recorder may delete old day files).
  static void CloseIdleConnections();
  // The same without waiting: none waits idle any more when it returns, the component's
  // closing thread disconnects them (up to half a millisecond each) meanwhile.
  static void CloseIdleConnectionsSoon();
  // Closes them except one to each of the files (nPaths paths): that one waits on for the
  // next open (a past day does not change; an open after a change connects anew).
  static void CloseIdleConnectionsExcept(const char* const* pPaths, int nPaths);
  // Connections waiting so (diagnostics).
  static int GetIdleConnectionCount();
  // Forgets what opens learnt of tables, so that the next opens ask the databases again.
  static void ForgetTableFacts();

  // Last ODBC or component error text, for diagnostics.
  const char* GetLastError() const;

 protected:
  TalDBImpl* m_pImpl;

 private:
  CTalDB(const CTalDB&) = delete;
  CTalDB& operator=(const CTalDB&) = delete;
  friend class CTalDB_V81;
  friend class CTalDB_V82;
};

class TALDB_API CTalDB_V81 : public CTalDB {
 public:
  CTalDB_V81();
  ~CTalDB_V81() override;
  // Opens the result of an SQL query (Jet dialect) on pOwner's connection, or on a
  // connection of its own to the file named by SetAccessProvider when pOwner is null.
  int Open(CTalDB* pOwner, const char* pszSql, int nMode, int nOptions);
};

class TALDB_API CTalDB_V82 : public CTalDB_V81 {
 public:
  CTalDB_V82();
  ~CTalDB_V82() override;
  // Starts the query on a worker thread and returns at once.
  void OpenAsync(CTalDB* pOwner, const char* pszSql, int nMode, int nOptions);
  int IsExecuting();
  void Cancel();
};
