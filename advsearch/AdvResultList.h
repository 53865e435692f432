// Result list of the advanced search: an owner-data list view over g_AdvResultStore. A
// loader thread copies the rows around the visible ones (10,000 at a time) into a back
// buffer and swaps it to the front; painting reads only the front buffer, under a short
// lock, and shows a placeholder for rows not copied yet.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

#include "text/RecordLines.h"
#include "ui/Window.h"

struct KeywordColourTable;

// One cached row.
struct AdvResultRow {
  int nDevice = -1;   // DEVICE, -1 when null
  int nColorKey = 0;  // COLORKEY01_32, 0 when missing
  int nDst = 0;       // DST, 0 when missing
  const KeywordColourTable* pKeywords = nullptr;
  SYSTEMTIME Time{};  // TIME with TIME_MS
  bool bHasTime = false;
  std::string strId, strTime, strDevice, strEvent, strContent, strNote;
};

class CTalDB;
struct AdvResultChunk;
// Reads the current record of a chunk's recordset into a row (names from the chunk's day
// tables, under their locks).
void ReadAdvResultRow(CTalDB* db, const AdvResultChunk& c, const KeywordColourTable* keywords, AdvResultRow* pRow);

class CAdvResultList : public ui::Window {
 public:
  enum { kBufferRows = 10000, kRowsBefore = 4999 };

  CAdvResultList();
  ~CAdvResultList() override;

  // Binds the template's list view and starts the loader thread.
  bool Attach(UINT nId, HWND hParent);

  void SetSearching(bool b) { m_bSearching = b; }
  bool IsSearching() const { return m_bSearching; }
  // Empties the cache; copies still running are dropped.
  void ResetCache();
  // Empties the result store and the cache together (a new search, the end of the window):
  // under the store's lock, so that no copy can take rows of the old store for the new one.
  // The old results are freed off the caller's thread (FreeAdvResultsLater).
  void ClearResults();
  // First selected row, -1 when none.
  int GetFirstSelected() const;
  // A row of the cache: its record time and camera (DEVICE - 1); false for rows not cached.
  bool GetRowTarget(int nRow, SYSTEMTIME* pTime, int* pDevice, int* pDst) const;
  // The same with the row's ID (-1 when it has none).
  bool GetRowRecord(int nRow, int* pId, SYSTEMTIME* pTime, int* pDevice, int* pDst) const;
  // Closes the recordsets of idle chunks (after a raise of the item count); nothing when the
  // loader holds the store at that moment.
  void CloseIdleChunks();
  // Copies the window of rows around nRow into the back buffer; returns the rows copied as
  // [*pFirst, *pLast] (pLast 0 when none) and their number. pGeneration (when given) gets the
  // cache generation the copy belongs to, read under the store's lock; pCut (when given)
  // whether the copy gave the store up before its end (ResultStoreWanted).
  int Refresh_RowHitDB_CopyData(int nRow, int* pFirst, int* pLast, LONG* pGeneration = nullptr,
                                bool* pCut = nullptr);
  // Called on the loader thread when a pass begins (tests hold a pass there).
  void SetPassHook(std::function<void()> hook);

  // What the list shows now (tests): the cached text of a cell, false for a row not cached.
  bool CachedCell(int nRow, int nColumn, std::string* pText) const;
  void CacheRange(int* pFirst, int* pLast) const;
  // Rows the two buffers hold at most, and the rows they can hold.
  size_t BufferCapacity() const { return m_rowsA.size() + m_rowsB.size(); }
  // Number of completed cache loads (tests wait on it).
  LONG LoadCount() const { return m_nLoads; }

  UI_DECLARE_MESSAGE_MAP()

 protected:
  bool OnReflect(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  LRESULT OnPaint(WPARAM, LPARAM);
  LRESULT OnDestroy(WPARAM, LPARAM);
  // "Export evidence...", "Export results as CSV..." (or "Cancel export"), posted to the parent.
  LRESULT OnContextMenu(WPARAM, LPARAM);
  LRESULT OnCustomDraw(NMLVCUSTOMDRAW* cd);
  void StopLoader();
  static DWORD WINAPI LoaderThread(void* p);
  void LoaderLoop();
  void LoadVisibleRows();
  std::string CellText(const AdvResultRow& r, int nColumn) const;

  KeywordHighlight m_pHighlightBuf[kMaxHighlights];
  volatile bool m_bSearching = false;
  mutable CRITICAL_SECTION m_mtxCache;
  mutable CRITICAL_SECTION m_mtxRequest;
  int m_nCacheFirst = -1;
  int m_nReqFirst = 0;
  int m_nCacheLast = 0;
  int m_nReqLast = 0;
  bool m_bRequestPending = false;
  LONG m_nGeneration = 0;  // under m_mtxCache; a reset drops copies begun before it
  HANDLE m_evRefresh = nullptr;
  HANDLE m_evQuit = nullptr;
  HANDLE m_hLoaderThread = nullptr;
  std::vector<AdvResultRow> m_rowsA, m_rowsB;
  std::vector<AdvResultRow>* m_pFront;
  std::vector<AdvResultRow>* m_pBack;
  volatile LONG m_nLoads = 0;
  std::function<void()> m_passHook;  // under m_mtxRequest
  std::string m_strLoading, m_strSearchingText, m_strNoItems;
};
