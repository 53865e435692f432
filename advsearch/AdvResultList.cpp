/*
 * Shows search results in a list view from a cache that a loader thread fills from the result
 * store. OnPaint files the visible range as a request and signals the loader; LoadVisibleRows
 * copies the rows into the back buffer, swaps it to the front and invalidates the window, so that
 * the next paint finds them. m_mtxCache guards the front buffer, its range and the generation, and
 * m_mtxRequest the pending range. Where the store's lock and m_mtxCache are both held, the store's
 * lock is taken first; the reverse order could deadlock. A reset raises the generation, by which a
 * copy begun earlier is recognised and dropped.
 */
#include "advsearch/AdvResultList.h"

#include <cstdio>
#include <cstring>

#include "advsearch/AdvResultStore.h"
#include "core/CsLock.h"
#include "core/ThreadBody.h"
#include "export/ExportRunner.h"
#include "text/HighlightTextDrawer.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"

namespace {

CHighlightTextDrawer& Drawer() {
  static CHighlightTextDrawer drawer;  // painting runs on the window thread only
  return drawer;
}

std::string FormatRowTime(const SYSTEMTIME& t) {
  char buf[32];
  snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

}  // namespace

UI_BEGIN_MESSAGE_MAP(CAdvResultList, ui::Window)
UI_MESSAGE(WM_PAINT, OnPaint)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
UI_END_MESSAGE_MAP(ui::Window)

CAdvResultList::CAdvResultList() : m_rowsA(kBufferRows), m_rowsB(kBufferRows), m_pFront(&m_rowsA), m_pBack(&m_rowsB) {
  InitializeCriticalSection(&m_mtxCache);
  InitializeCriticalSection(&m_mtxRequest);
  // Both events reset themselves when a wait ends, so several paints before the loader wakes lead
  // to a single pass.
  m_evRefresh = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  m_evQuit = CreateEventA(nullptr, FALSE, FALSE, nullptr);
  memset(m_pHighlightBuf, 0, sizeof(m_pHighlightBuf));
  m_strLoading = "Data is being loaded. Please wait a moment...";
  m_strSearchingText = "Searching...";
  m_strNoItems = "There are no items.";
}

CAdvResultList::~CAdvResultList() {
  // The loader uses the events and locks destroyed below, so it has to end first.
  StopLoader();
  if (m_evRefresh) CloseHandle(m_evRefresh);
  if (m_evQuit) CloseHandle(m_evQuit);
  DeleteCriticalSection(&m_mtxRequest);
  DeleteCriticalSection(&m_mtxCache);
}

bool CAdvResultList::Attach(UINT nId, HWND hParent) {
  HWND h = GetDlgItem(hParent, nId);
  if (!h || !ui::Window::Attach(h)) return false;
  // A repeated Attach keeps the loader that already runs.
  if (!m_hLoaderThread) m_hLoaderThread = CreateThread(nullptr, 0, &LoaderThread, this, 0, nullptr);
  return true;
}

void CAdvResultList::StopLoader() {
  // The handle is cleared at the end, so OnDestroy and the destructor can both call this; the
  // second call does nothing.
  if (!m_hLoaderThread) return;
  SetEvent(m_evQuit);
  ui::WaitServingSent(m_hLoaderThread);
  CloseHandle(m_hLoaderThread);
  m_hLoaderThread = nullptr;
}

LRESULT CAdvResultList::OnDestroy(WPARAM, LPARAM) {
  StopLoader();
  return Default();
}

DWORD WINAPI CAdvResultList::LoaderThread(void* p) {
  static_cast<CAdvResultList*>(p)->LoaderLoop();
  return 0;
}

void CAdvResultList::LoaderLoop() {
  // Quit stands first because the wait reports the lowest signalled index: a pending refresh
  // cannot hold up the end of the thread.
  HANDLE h[2] = {m_evQuit, m_evRefresh};
  for (;;) {
    const DWORD r = WaitForMultipleObjects(2, h, FALSE, INFINITE);
    // Quit and a failed wait both end the thread.
    if (r != WAIT_OBJECT_0 + 1) return;
    // A pass cut short by a failed allocation leaves the cache as it was.
    RunThreadBody([this] { LoadVisibleRows(); });
  }
}

void CAdvResultList::ResetCache() {
  CsLock lock(m_mtxCache);
  m_nCacheFirst = -1;
  m_nCacheLast = 0;
  // The range alone cannot tell old rows from new ones; without a new number a copy begun before
  // the reset would still be swapped in.
  ++m_nGeneration;
}

void CAdvResultList::ClearResults() {
  AdvResults old;
  {
    // A copy running meanwhile holds the store: it gives it up at its next row.
    ResultStoreWanted wanted;
    CsLock store(g_mtxResultStore);
    old = g_AdvResultStore.Take();
    // Done before the old results are freed, because cached rows point at keyword tables that
    // belong to the recordsets of those results.
    ResetCache();
  }
  // Out of the store and the cache, reachable from nothing but the batch: freed off this thread.
  FreeAdvResultsLater(std::move(old));
}

void CAdvResultList::SetPassHook(std::function<void()> hook) {
  CsLock lock(m_mtxRequest);
  m_passHook = std::move(hook);
}

void CAdvResultList::CacheRange(int* pFirst, int* pLast) const {
  CsLock lock(m_mtxCache);
  *pFirst = m_nCacheFirst;
  *pLast = m_nCacheLast;
}

void CAdvResultList::LoadVisibleRows() {
  int reqFirst, reqLast;
  std::function<void()> hook;
  {
    CsLock lock(m_mtxRequest);
    if (!m_bRequestPending) return;
    // Cleared before the copy, so that a paint during the copy can file a new request and have it
    // served by another pass.
    m_bRequestPending = false;
    reqFirst = m_nReqFirst;
    reqLast = m_nReqLast;
    // Copied here and called after the lock is released: a hook that holds the pass must not block
    // OnPaint, which needs this lock.
    hook = m_passHook;
  }
  if (hook) hook();
  {
    // The repaint after a swap asks for its rows again; they now lie in the cache and the pass
    // ends here, otherwise copy and repaint would follow each other without end.
    CsLock lock(m_mtxCache);
    // An empty cache (first -1) holds no row, not even row 0.
    if (m_nCacheFirst >= 0 && reqFirst >= m_nCacheFirst && reqLast <= m_nCacheLast) return;
  }
  int first = 0, last = 0;
  LONG generation = 0;
  bool cut = false;
  // The back buffer is filled without holding m_mtxCache, so painting goes on from the front
  // buffer during a long copy.
  const int copied = Refresh_RowHitDB_CopyData(reqFirst, &first, &last, &generation, &cut);
  if (cut) {
    // Given up for a reset or a stopped worker: after it (the store is free for it now), the
    // rows are copied again unless the store was reset.
    while (ResultStoreWanted::Any()) Sleep(1);
    {
      CsLock lock(m_mtxCache);
      if (generation != m_nGeneration) return;
    }
    {
      CsLock lock(m_mtxRequest);
      // A request filed by a paint in the meantime is newer and wins; the interrupted one goes
      // back only when none is waiting.
      if (!m_bRequestPending) {
        m_nReqFirst = reqFirst;
        m_nReqLast = reqLast;
        m_bRequestPending = true;
      }
    }
    SetEvent(m_evRefresh);
    return;
  }
  // Nothing copied (an empty store): the cache holds no row, not even row 0.
  if (copied == 0) first = -1, last = 0;
  bool changed;
  {
    CsLock lock(m_mtxCache);
    // Reset since the copy took the store: these rows belong to a store that is gone.
    if (generation != m_nGeneration) return;
    // Only the pointers change places, so the lock is held briefly however many rows were copied.
    std::vector<AdvResultRow>* t = m_pFront;
    m_pFront = m_pBack;
    m_pBack = t;
    changed = m_nCacheFirst != first || m_nCacheLast != last;
    m_nCacheFirst = first;
    m_nCacheLast = last;
  }
  // Counted only once the rows are in front; passes that returned earlier do not count.
  InterlockedIncrement(&m_nLoads);
  // Invalidated, not updated at once: the window thread may be waiting for this thread.
  // The same range again needs no repaint (and a repaint would only ask for it again).
  if (changed && m_hWnd) InvalidateRect(m_hWnd, nullptr, TRUE);
}

// Sets every field of the row, also when a column cannot be read: the buffers are reused, and a
// field left alone would show a value from an earlier copy.
void ReadAdvResultRow(CTalDB* db, const AdvResultChunk& c, const KeywordColourTable* keywords, AdvResultRow* pRow) {
  AdvResultRow& r = *pRow;
  int n = 0;
  r.strId = ReadIntField(db, "ID", &n) ? std::to_string(n) : std::string();
  r.bHasTime = ReadRecordTime(db, &r.Time, true);  // TIME with TIME_MS
  if (!r.bHasTime) r.Time = SYSTEMTIME{};
  r.strTime = r.bHasTime ? FormatRowTime(r.Time) : std::string();
  r.strContent = ReadTextField(db, "CONTENT");
  int code = 0;
  if (ReadIntField(db, "EVENT", &code)) {
    // Held for the lookup only; the name is stored in the row, so painting needs no table lock.
    CsLock e(g_mtxEventTables);
    r.strEvent = LookupName(c.pEvents, static_cast<short>(code));
  } else {
    r.strEvent.clear();
  }
  if (ReadIntField(db, "DEVICE", &code)) {
    r.nDevice = static_cast<short>(code);
    CsLock d(g_mtxDeviceTables);
    r.strDevice = LookupName(c.pDevices, r.nDevice);
  } else {
    r.nDevice = -1;
    r.strDevice.clear();
  }
  r.strNote = ReadTextField(db, "NOTE");
  if (!ReadIntField(db, "COLORKEY01_32", &r.nColorKey)) r.nColorKey = 0;
  r.pKeywords = keywords;
  if (!ReadIntField(db, "DST", &code)) code = 0;
  r.nDst = static_cast<short>(code);
}

int CAdvResultList::Refresh_RowHitDB_CopyData(int nRow, int* pFirst, int* pLast, LONG* pGeneration, bool* pCut) {
  OutputDebugStringA("Refresh_RowHitDB_CopyData in\n");
  // Places the requested row near the middle, so that scrolling either way stays in the cache for
  // a while: row 20000 gives rows 15001 to 25000, row 100 gives 0 to 9999.
  int start = nRow - kRowsBefore;
  if (start < 0) start = 0;
  const int end = start + kBufferRows - 1;
  *pFirst = start;
  // Stays -1 until a row is read. *pLast is 0 both for no row and for row 0 alone, so a caller has
  // to go by the returned number.
  int lastFilled = -1;
  std::vector<AdvResultRow>& buf = *m_pBack;
  {
    CsLock lock(g_mtxResultStore);
    if (pGeneration) {
      // ClearResults raises the generation while it holds the store, so the number read here
      // belongs to the rows read below.
      CsLock cache(m_mtxCache);
      *pGeneration = m_nGeneration;
    }
    int next = start;
    bool cut = false;
    for (AdvResultChunk* c : g_AdvResultStore.Chunks()) {
      if (c->nRowCount <= 0) continue;
      if ((cut = ResultStoreWanted::Any())) break;
      if (c->nLastRow < start || c->nFirstRow > end) {
        // A recordset with a connection owner can be opened again from its query, so it is not
        // kept open while its rows lie outside the window.
        if (c->bOpen && c->pConnectionOwner && c->pRecordset) {
          c->pRecordset->Close();
          c->bOpen = false;
        }
        continue;
      }
      CTalDB_V81* db = c->pRecordset;
      if (!db) continue;
      if (!c->bOpen) c->bOpen = db->Open(c->pConnectionOwner, c->strQuery.c_str(), 17, 1) != 0;
      if (next < c->nFirstRow) next = c->nFirstRow;
      db->MoveFirst();
      // Row numbers run across all chunks, the recordset counts from its own first record: in a
      // chunk that starts at row 300, row 320 is 20 records on.
      db->Move(next - c->nFirstRow);
      const KeywordColourTable* keywords = &db->GetKeywordColourTable();
      // The range tests come first, so cut is set only when a row was still to be read; a copy
      // that has just filled its window is not thrown away.
      for (; next <= c->nLastRow && next <= end && !(cut = ResultStoreWanted::Any()); ++next, db->MoveNext()) {
        // Index 0 of the buffer is row start, which becomes m_nCacheFirst; readers therefore index
        // with the row minus m_nCacheFirst.
        ReadAdvResultRow(db, *c, keywords, &buf[next - start]);
        lastFilled = next;
      }
      // Also reached after a cut, so a recordset that has a connection owner does not stay open
      // between passes.
      if (c->bOpen && c->pConnectionOwner) {
        db->Close();
        c->bOpen = false;
      }
      if (next > end || cut) break;
    }
    if (pCut) *pCut = cut;
  }
  *pLast = lastFilled < 0 ? 0 : lastFilled;
  OutputDebugStringA("Refresh_RowHitDB_CopyData out\n");
  return lastFilled < 0 ? 0 : lastFilled - start + 1;
}

void CAdvResultList::CloseIdleChunks() {
  {
    CsLock lock(m_mtxRequest);
  }
  // The loader may hold the store while it waits for a day's connection that the search
  // is using: the window thread does not wait for it (the loader closes what it opened, and
  // the next refresh closes the rest).
  if (!TryEnterCriticalSection(&g_mtxResultStore)) return;
  g_AdvResultStore.CloseBorrowers();
  LeaveCriticalSection(&g_mtxResultStore);
}

int CAdvResultList::GetFirstSelected() const {
  // A start index of -1 makes the search begin at the first row, and the message itself answers -1
  // when nothing is selected.
  return m_hWnd ? static_cast<int>(SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
}

bool CAdvResultList::GetRowTarget(int nRow, SYSTEMTIME* pTime, int* pDevice, int* pDst) const {
  // Held from the range test to the last read: a swap in between would put another row at the same
  // index.
  CsLock lock(m_mtxCache);
  if (m_nCacheFirst < 0 || nRow < m_nCacheFirst || nRow > m_nCacheLast) return false;
  const AdvResultRow& r = (*m_pFront)[nRow - m_nCacheFirst];
  // A cached row without a time is refused as well, and the outputs then keep their old values.
  if (!r.bHasTime) return false;
  *pTime = r.Time;
  *pDevice = r.nDevice;
  *pDst = r.nDst;
  return true;
}

bool CAdvResultList::GetRowRecord(int nRow, int* pId, SYSTEMTIME* pTime, int* pDevice, int* pDst) const {
  CsLock lock(m_mtxCache);
  if (m_nCacheFirst < 0 || nRow < m_nCacheFirst || nRow > m_nCacheLast) return false;
  const AdvResultRow& r = (*m_pFront)[nRow - m_nCacheFirst];
  if (!r.bHasTime) return false;
  *pId = r.strId.empty() ? -1 : atoi(r.strId.c_str());
  *pTime = r.Time;
  *pDevice = r.nDevice;
  *pDst = r.nDst;
  return true;
}

LRESULT CAdvResultList::OnContextMenu(WPARAM, LPARAM lParam) {
  // The casts through short keep the sign: screen coordinates are negative on a monitor to the
  // left of or above the primary one.
  POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (lParam == static_cast<LPARAM>(-1)) {  // keyboard: at the top left of the list
    pt = POINT{0, 0};
    ClientToScreen(m_hWnd, &pt);
  }
  HWND hParent = GetParent(m_hWnd);
  HMENU menu = CreatePopupMenu();
  if (!menu || !hParent) return 0;
  const bool rows = SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0) > 0;
  // While the parent reports a running export, the menu offers nothing but its cancellation.
  if (SendMessageA(hParent, WM_EXPORT_BUSY, 0, 0) == 1) {
    AppendMenuA(menu, MF_STRING, ID_EXPORT_CANCEL, "Cancel export");
  } else {
    // Evidence needs a selected row, the CSV export only a list that is not empty; otherwise the
    // entry is greyed.
    AppendMenuA(menu, MF_STRING | (GetFirstSelected() >= 0 ? 0 : MF_GRAYED), ID_EXPORT_EVIDENCE, "Export evidence...");
    AppendMenuA(menu, MF_STRING | (rows ? 0 : MF_GRAYED), ID_EXPORT_CSV, "Export results as CSV...");
  }
  const UINT id = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, pt.x, pt.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  // An id of 0 means the menu was closed without a choice. Posting lets this handler return before
  // the parent acts on the command.
  if (id) PostMessageA(hParent, WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(m_hWnd));
  return 0;
}

// The numbers are the list view's column indexes. OnCustomDraw counts on column 2 being the
// content, for the highlights and the loading text.
std::string CAdvResultList::CellText(const AdvResultRow& r, int nColumn) const {
  switch (nColumn) {
    case 0: return r.strId;
    case 1: return r.strTime;
    case 2: return r.strContent;
    case 3: return r.strEvent;
    case 4: return r.strDevice;
    case 5: return r.strNote;
    default: return std::string();
  }
}

bool CAdvResultList::CachedCell(int nRow, int nColumn, std::string* pText) const {
  CsLock lock(m_mtxCache);
  if (m_nCacheFirst < 0 || nRow < m_nCacheFirst || nRow > m_nCacheLast) return false;
  *pText = CellText((*m_pFront)[nRow - m_nCacheFirst], nColumn);
  return true;
}

LRESULT CAdvResultList::OnPaint(WPARAM, LPARAM) {
  // The control paints first, with the rows cached so far; the request filed below brings the
  // missing ones for a later paint.
  const LRESULT r = Default();
  const int count = static_cast<int>(SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0));
  if (count <= 0) {
    HDC hdc = GetDC(m_hWnd);
    RECT rc;
    GetClientRect(m_hWnd, &rc);
    RECT hdr{};
    if (HWND h = reinterpret_cast<HWND>(SendMessageA(m_hWnd, LVM_GETHEADER, 0, 0))) {
      GetWindowRect(h, &hdr);
      // The header's rectangle comes in screen coordinates and is needed in client ones, so that
      // the text starts below the header; without a header it stays zero and the text starts at
      // the top.
      MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&hdr), 2);
    }
    rc.top = hdr.bottom > 0 ? hdr.bottom : 0;
    rc.bottom = rc.top + 20;
    HGDIOBJ oldFont = SelectObject(hdc, reinterpret_cast<HFONT>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0)));
    const int oldMode = SetBkMode(hdc, TRANSPARENT);
    const std::string& text = m_bSearching ? m_strSearchingText : m_strNoItems;
    DrawTextA(hdc, text.c_str(), -1, &rc, DT_CENTER | DT_NOPREFIX);
    SetBkMode(hdc, oldMode);
    SelectObject(hdc, oldFont);
    ReleaseDC(m_hWnd, hdc);
    {
      CsLock lock(m_mtxCache);
      // With the cache marked empty, the first paint that has items again must load its rows.
      m_nCacheFirst = -1;
      m_nCacheLast = 0;
    }
    CsLock lock(m_mtxRequest);
    m_nReqFirst = m_nReqLast = 0;
    return r;
  }
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(m_hWnd, SB_VERT, &si);
  // Reaches a little past the page, to cover a row cut off at the lower edge: position 100 with a
  // page of 30 asks for rows 100 to 131.
  int first = si.nPos, last = si.nPos + static_cast<int>(si.nPage) + 1;
  if (last > si.nMax) last = si.nMax;
  // Without a scroll bar all rows fit: the scroll range says nothing then.
  if (!(GetWindowLongA(m_hWnd, GWL_STYLE) & WS_VSCROLL)) {
    first = 0;
    last = count - 1;
  }
  // The item count has the last word over the scroll range, and first follows last down if it lies
  // beyond it.
  if (last >= count) last = count - 1;
  if (first > last) first = last;
  {
    // Overwrites a request not served yet, since only the newest visible range matters.
    CsLock lock(m_mtxRequest);
    m_nReqFirst = first;
    m_nReqLast = last;
    m_bRequestPending = true;
  }
  SetEvent(m_evRefresh);
  return r;
}

bool CAdvResultList::OnReflect(UINT msg, WPARAM, LPARAM lParam, LRESULT* pResult) {
  if (msg != WM_NOTIFY) return false;
  NMHDR* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm->code == static_cast<UINT>(NM_CUSTOMDRAW)) {
    *pResult = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
    return true;
  }
  if (nm->code == LVN_GETDISPINFOA) {
    // The answer is only filler text: OnCustomDraw draws the cells itself and returns
    // CDRF_SKIPDEFAULT, so the control does not draw this text.
    NMLVDISPINFOA* di = reinterpret_cast<NMLVDISPINFOA*>(lParam);
    if ((di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0)
      snprintf(di->item.pszText, di->item.cchTextMax, "Item: %d, SubItem:%d", di->item.iItem, di->item.iSubItem);
    *pResult = 0;
    return true;
  }
  return false;
}

// Each stage asks for the next: the start of painting requests a call per row, the row call fills
// the background and requests a call per cell, and the cell call draws the text.
LRESULT CAdvResultList::OnCustomDraw(NMLVCUSTOMDRAW* cd) {
  const int row = static_cast<int>(cd->nmcd.dwItemSpec);
  HDC hdc = cd->nmcd.hdc;
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
      const UINT state = static_cast<UINT>(SendMessageA(m_hWnd, LVM_GETITEMSTATE, row, LVIS_SELECTED | LVIS_FOCUSED));
      RECT rc{};
      // The message reads from left which rectangle is wanted, then overwrites the structure with
      // the result.
      rc.left = LVIR_BOUNDS;
      SendMessageA(m_hWnd, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rc));
      if (state & LVIS_SELECTED) {
        RECT r = rc;
        r.left += 1;
        r.right -= 1;
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(0x08, 0x24, 0x6B));
        HBRUSH brush = CreateSolidBrush(RGB(0xB5, 0xBE, 0xD6));
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        HGDIOBJ oldBrush = SelectObject(hdc, brush);
        Rectangle(hdc, r.left, r.top, r.right, r.bottom);
        // The old objects go back first, because GDI objects must not be deleted while a device
        // context has them selected.
        SelectObject(hdc, oldBrush);
        SelectObject(hdc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
      } else {
        FillRect(hdc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
      }
      return CDRF_NOTIFYSUBITEMDRAW;
    }
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  const int col = cd->iSubItem;
  RECT rc{};
  // On entry top carries the column and left the kind of rectangle; both are replaced by
  // coordinates.
  rc.top = col;
  rc.left = LVIR_BOUNDS;
  SendMessageA(m_hWnd, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&rc));
  if (col == 0) {
    // The bounds of sub-item 0 are the whole row: it ends where column 1 begins.
    RECT next{};
    next.top = 1;
    next.left = LVIR_BOUNDS;
    if (SendMessageA(m_hWnd, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&next))) rc.right = next.left;
  }
  rc.left += 3;
  rc.top += 1;
  const int oldMode = SetBkMode(hdc, TRANSPARENT);
  const COLORREF oldColor = SetTextColor(hdc, RGB(0, 0, 0));
  {
    // Held while drawing, because r lies in the front buffer and its keyword table belongs to a
    // chunk. A swap and the reset in ClearResults both need this lock, so neither can pass while
    // the cell is drawn.
    CsLock lock(m_mtxCache);
    if (m_nCacheFirst >= 0 && row >= m_nCacheFirst && row <= m_nCacheLast) {
      const AdvResultRow& r = (*m_pFront)[row - m_nCacheFirst];
      const std::string text = CellText(r, col);
      int n = 0;
      if (col == 2 && r.nColorKey != 0 && r.pKeywords && r.nDevice != -1) {
        // Takes only the keywords of the row's own device and stops at kMaxHighlights, the size of
        // the buffer.
        for (int i = 0; i < r.pKeywords->nCount && n < kMaxHighlights; ++i) {
          const KeywordColour& k = r.pKeywords->aEntries[i];
          if (k.nDevice != r.nDevice) continue;
          m_pHighlightBuf[n].nOrder = k.nOrder;
          // Cuts a keyword that is too long and still ends it with a zero.
          lstrcpynA(m_pHighlightBuf[n].szKeyword, k.szKeyword, sizeof(m_pHighlightBuf[n].szKeyword));
          m_pHighlightBuf[n].crColour = k.crColour;
          ++n;
        }
      }
      if (n > 0) {
        Drawer().Draw(hdc, text.c_str(), rc, DT_END_ELLIPSIS, m_pHighlightBuf, n);
      } else {
        DrawTextA(hdc, text.c_str(), -1, &rc, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE);
      }
    } else if (col == 2) {
      // Only the content column announces the loading; the other cells of a row not cached stay
      // blank.
      DrawTextA(hdc, m_strLoading.c_str(), -1, &rc, DT_NOPREFIX | DT_SINGLELINE);
    }
  }
  SetTextColor(hdc, oldColor);
  SetBkMode(hdc, oldMode);
  return CDRF_SKIPDEFAULT;
}
