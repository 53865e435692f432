#include "quicksearch/PosRecordList.h"

#include <algorithm>
#include <memory>

#include "export/ExportRunner.h"
#include "module/Globals.h"
#include "text/HighlightTextDrawer.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"

namespace {

// Integer field of the current record; false when missing, null or empty.
bool ReadInt(CTalDB* pDb, const char* pszField, int* pOut) {
  VARIANT v;
  VariantInit(&v);
  // The value is converted in place, so a number stored as another type or as text is accepted
  // when it can become a 32-bit integer. *pOut is left untouched on failure.
  bool ok = pDb->GetFieldValue(pszField, &v) && v.vt != VT_NULL && v.vt != VT_EMPTY &&
            SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4));
  if (ok) *pOut = v.lVal;
  VariantClear(&v);
  return ok;
}

int ReadTimeline(CTalDB* pDb) { return ReadTimelineField(pDb); }

// The list's walks are not ended by the search's stop event.
StopPoll g_NoStop;

// Holds a host mutex that may be given up and taken again (null handle: nothing).
class Hold {
 public:
  explicit Hold(HANDLE h) : m_h(h) { Take(); }
  ~Hold() { Give(); }
  void Take() {
    // Keeps the result of the wait, so that Give releases only a mutex that was really taken.
    // Calling Take or Give twice in a row does nothing more.
    if (m_h && !m_owned) m_owned = WaitHostMutex(m_h);
  }
  void Give() {
    if (m_h && m_owned) ReleaseMutex(m_h);
    m_owned = false;
  }

 private:
  HANDLE m_h;
  bool m_owned = false;
};

}  // namespace

// ---- CPosRecordList ---------------------------------------------------------------------

UI_BEGIN_MESSAGE_MAP(CPosRecordList, ui::Window)
UI_MESSAGE(WM_LBUTTONDBLCLK, OnLButtonDblClk)
UI_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
UI_MESSAGE(WM_DESTROY, OnDestroy)
UI_END_MESSAGE_MAP(ui::Window)

CPosRecordList::CPosRecordList()
    : m_strNoData(ui::LoadResString(IDS_NO_DATA)), m_strOutOfRange(ui::LoadResString(IDS_OUT_OF_RANGE)) {}

CPosRecordList::~CPosRecordList() {
  // Destroying the window here sends WM_DESTROY while this object still exists, so OnDestroy can
  // free the row items.
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
}

bool CPosRecordList::Create(const RECT& rc, HWND hParent) {
  // Tries again for texts that the constructor could not load.
  if (m_strNoData.empty()) m_strNoData = ui::LoadResString(IDS_NO_DATA);
  if (m_strOutOfRange.empty()) m_strOutOfRange = ui::LoadResString(IDS_OUT_OF_RANGE);
  HWND h = CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT, rc.left, rc.top,
                           rc.right - rc.left, rc.bottom - rc.top, hParent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(IDC_RECORD_LIST)), ui::ResourceModule(),
                           nullptr);
  if (!h) return false;
  if (!Attach(h)) {
    DestroyWindow(h);
    return false;
  }
  // The control destroys its image list with itself.
  m_hImages = ImageList_LoadImageA(ui::ResourceModule(), MAKEINTRESOURCEA(IDB_EVENT_ICONS), 16, 1,
                                   RGB(255, 0, 255), IMAGE_BITMAP, LR_CREATEDIBSECTION);
  if (m_hImages) SendMessageA(h, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(m_hImages));

  std::string event = ui::LoadResString(IDS_EVENT), time = ui::LoadResString(IDS_TIME);
  LVCOLUMNA col{};
  col.mask = LVCF_WIDTH | LVCF_FMT;
  col.fmt = LVCFMT_LEFT;
  // Column 0 has no title and is just wide enough for the 16 pixel event icon.
  col.cx = 16;
  SendMessageA(h, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
  col.mask = LVCF_WIDTH | LVCF_FMT | LVCF_TEXT;
  col.pszText = &event[0];
  SendMessageA(h, LVM_INSERTCOLUMNA, 1, reinterpret_cast<LPARAM>(&col));
  if (m_bShowTime) {
    col.pszText = &time[0];
    SendMessageA(h, LVM_INSERTCOLUMNA, 2, reinterpret_cast<LPARAM>(&col));
  }
  FitColumns();
  return true;
}

void CPosRecordList::FitColumns() {
  if (!m_hWnd) return;
  // The columns fill the area inside the border and the vertical scroll bar, so that no
  // horizontal scroll bar shows.
  RECT rc;
  GetWindowRect(m_hWnd, &rc);
  const int w = std::max(0, static_cast<int>(rc.right - rc.left) - 2 * GetSystemMetrics(SM_CXBORDER) -
                                GetSystemMetrics(SM_CXVSCROLL));
  const ColumnWidths c = ListColumnWidths(w, m_bShowTime);
  SendMessageA(m_hWnd, LVM_SETCOLUMNWIDTH, 0, 16);
  SendMessageA(m_hWnd, LVM_SETCOLUMNWIDTH, 1, c.nEvent);
  if (m_bShowTime) SendMessageA(m_hWnd, LVM_SETCOLUMNWIDTH, 2, c.nTime);
}

void CPosRecordList::Move(const RECT& rc) {
  if (!m_hWnd) return;
  MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, TRUE);
  FitColumns();
}

void CPosRecordList::SetNotifyTarget(HWND hWnd, UINT nCommand) {
  m_hNotify = hWnd;
  m_nNotifyCommand = nCommand;
}

bool CPosRecordList::AppendRecord(const std::string& text, const SYSTEMTIME& itemTime, int nEvent,
                                  const KeywordHighlight* pHighlights, int nCount, const SYSTEMTIME* pRecordTime,
                                  int nRecordId) {
  PosListItem* item = new PosListItem;
  item->nEvent = nEvent;
  item->ItemTime = itemTime;
  if (pRecordTime) item->RecordTime = *pRecordTime;
  item->nRecordId = nRecordId;
  item->strText = text;
  if (nCount >= 1 && pHighlights) {
    if (nCount > kMaxHighlights) nCount = kMaxHighlights;
    item->nHighlights = nCount;
    item->pHighlights = new KeywordHighlight[nCount];
    for (int i = 0; i < nCount; ++i) item->pHighlights[i] = pHighlights[i];
  }
  if (m_nState != LIST_NORMAL) {
    DeleteAllRows();
    m_nState = LIST_NORMAL;
  }
  if (!m_hWnd) {
    delete item;
    return true;
  }
  LVITEMA lv{};
  lv.mask = LVIF_IMAGE | LVIF_PARAM | LVIF_TEXT;
  lv.iItem = RowCount();
  lv.iImage = EventImageIndex(nEvent);
  lv.lParam = reinterpret_cast<LPARAM>(item);
  char empty[1] = {0};
  lv.pszText = empty;
  const int row = static_cast<int>(SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
  if (row < 0) {
    delete item;
    return true;
  }
  SendMessageA(m_hWnd, LVM_ENSUREVISIBLE, row, FALSE);
  LVITEMA sub{};
  if (m_bShowTime) {
    std::string t = FormatItemTime(itemTime);
    sub.iSubItem = 2;
    sub.pszText = &t[0];
    SendMessageA(m_hWnd, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
  }
  std::string s = text;
  sub.iSubItem = 1;
  sub.pszText = &s[0];
  SendMessageA(m_hWnd, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
  return true;
}

// Replaces all rows with a single message row and remembers its date for ClearStatusRow. A
// repeated call with the same state returns at once, so playback ticks do not rebuild the row; it
// also keeps the first date, which is why callers run ClearStatusRow first.
void CPosRecordList::ShowStatus(int nState, UINT nTextId, const SYSTEMTIME& t) {
  if (m_nState == nState) return;
  DeleteAllRows();
  m_nState = nState;
  m_StatusDate = t;
  if (!m_hWnd) return;
  std::string text = nTextId == IDS_NO_DATA ? m_strNoData : m_strOutOfRange;
  LVITEMA lv{};
  lv.mask = LVIF_PARAM | LVIF_TEXT | LVIF_IMAGE;
  lv.iItem = 0;
  lv.iImage = I_IMAGENONE;
  // A null item marks the status row: ItemAt returns null for it, so it has no time to select and
  // no highlights to draw.
  lv.lParam = 0;
  char empty[1] = {0};
  lv.pszText = empty;
  const int row = static_cast<int>(SendMessageA(m_hWnd, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&lv)));
  if (row < 0) return;
  LVITEMA sub{};
  sub.iSubItem = 1;
  sub.pszText = &text[0];
  SendMessageA(m_hWnd, LVM_SETITEMTEXTA, row, reinterpret_cast<LPARAM>(&sub));
}

void CPosRecordList::ShowNoData(const SYSTEMTIME& t) { ShowStatus(LIST_NO_DATA, IDS_NO_DATA, t); }
void CPosRecordList::ShowOutOfRange(const SYSTEMTIME& t) { ShowStatus(LIST_OUT_OF_RANGE, IDS_OUT_OF_RANGE, t); }

void CPosRecordList::ClearStatusRow(const SYSTEMTIME& t) {
  // The message stays while the date is the same and goes when another date is shown.
  if ((m_nState == LIST_NO_DATA || m_nState == LIST_OUT_OF_RANGE) && ts::CompareDate(t, m_StatusDate) != 0) {
    DeleteAllRows();
    m_nState = LIST_NORMAL;
  }
}

void CPosRecordList::DeleteAllRows() {
  if (!m_hWnd) return;
  const int n = RowCount();
  // The control knows nothing of the items behind lParam, so they are freed row by row first. Each
  // lParam is zeroed at once, so no row is left pointing to a deleted item before the rows
  // themselves go. Deleting the null item of a status row does nothing.
  for (int i = 0; i < n; ++i) {
    LVITEMA lv{};
    lv.mask = LVIF_PARAM;
    lv.iItem = i;
    if (SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv))) {
      delete reinterpret_cast<PosListItem*>(lv.lParam);
      lv.lParam = 0;
      SendMessageA(m_hWnd, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&lv));
    }
  }
  SendMessageA(m_hWnd, LVM_DELETEALLITEMS, 0, 0);
}

void CPosRecordList::Reset() {
  DeleteAllRows();
  m_nState = LIST_NORMAL;
}

int CPosRecordList::RowCount() const {
  return m_hWnd ? static_cast<int>(SendMessageA(m_hWnd, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

// The item still belongs to the row, so the pointer is good only until the rows are deleted. Null
// for a bad row, a status row or a missing window.
const PosListItem* CPosRecordList::ItemAt(int nRow) const {
  if (!m_hWnd) return nullptr;
  LVITEMA lv{};
  lv.mask = LVIF_PARAM;
  lv.iItem = nRow;
  if (!SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv))) return nullptr;
  return reinterpret_cast<const PosListItem*>(lv.lParam);
}

std::string CPosRecordList::RowText(int nRow, int nColumn) const {
  if (!m_hWnd) return std::string();
  // Text longer than 1023 bytes is cut, both here and in the custom drawing, which reads its text
  // through this method.
  char buf[1024] = {};
  LVITEMA lv{};
  lv.iSubItem = nColumn;
  lv.pszText = buf;
  lv.cchTextMax = sizeof buf;
  SendMessageA(m_hWnd, LVM_GETITEMTEXTA, nRow, reinterpret_cast<LPARAM>(&lv));
  return buf;
}

int CPosRecordList::ImageAt(int nRow) const {
  LVITEMA lv{};
  lv.mask = LVIF_IMAGE;
  lv.iItem = nRow;
  if (!m_hWnd || !SendMessageA(m_hWnd, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&lv))) return -1;
  return lv.iImage;
}

void CPosRecordList::SelectRow(int nRow) {
  if (!m_hWnd) return;
  LVITEMA lv{};
  lv.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  lv.state = 0;
  // Row -1 addresses all rows, so the old selection is removed first. A row out of range, such as
  // -1, therefore just clears the selection.
  SendMessageA(m_hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&lv));
  if (nRow < 0 || nRow >= RowCount()) return;
  lv.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageA(m_hWnd, LVM_SETITEMSTATE, nRow, reinterpret_cast<LPARAM>(&lv));
  SendMessageA(m_hWnd, LVM_ENSUREVISIBLE, nRow, FALSE);
}

int CPosRecordList::FirstSelected() const {
  if (!m_hWnd) return -1;
  return static_cast<int>(SendMessageA(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

// False when nothing is selected or the selected row is a status row. pOut may be null, which
// OnContextMenu uses to ask only whether there is a time.
bool CPosRecordList::SelectedItemTime(SYSTEMTIME* pOut) const {
  const int row = FirstSelected();
  if (row < 0) return false;
  const PosListItem* item = ItemAt(row);
  if (!item) return false;
  if (pOut) *pOut = item->ItemTime;
  return true;
}

void CPosRecordList::RunMenuCommand(UINT nId) {
  if (!m_hNotify) return;
  if (nId == ID_FIND_IMAGE)
    PostMessageA(m_hNotify, WM_COMMAND, MAKEWPARAM(m_nNotifyCommand ? m_nNotifyCommand : ID_FIND_IMAGE, 0),
                 reinterpret_cast<LPARAM>(m_hWnd));
  else if (nId == ID_LIST_DISPLAY || nId == ID_EXPORT_EVIDENCE || nId == ID_EXPORT_CANCEL)
    PostMessageA(m_hNotify, WM_COMMAND, MAKEWPARAM(nId, 0), reinterpret_cast<LPARAM>(m_hWnd));
  // "Columns..." has no action.
}

LRESULT CPosRecordList::OnLButtonDblClk(WPARAM, LPARAM) {
  if (m_hNotify && m_nNotifyCommand)
    PostMessageA(m_hNotify, WM_COMMAND, MAKEWPARAM(m_nNotifyCommand, 0), reinterpret_cast<LPARAM>(m_hWnd));
  return Default();
}

LRESULT CPosRecordList::OnContextMenu(WPARAM, LPARAM lParam) {
  POINT pt{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
  if (lParam == static_cast<LPARAM>(-1)) {  // keyboard: at the top left of the list
    pt = POINT{0, 0};
    ClientToScreen(m_hWnd, &pt);
  }
  HMENU menu = CreatePopupMenu();
  if (!menu) return 0;
  AppendMenuA(menu, MF_STRING, ID_LIST_COLUMNS, "Columns...");
  AppendMenuA(menu, MF_STRING, ID_LIST_DISPLAY, "Display...");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | (SelectedItemTime(nullptr) ? 0 : MF_GRAYED), ID_FIND_IMAGE, "Find Image");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  if (m_hNotify && SendMessageA(m_hNotify, WM_EXPORT_BUSY, 0, 0) == 1)
    AppendMenuA(menu, MF_STRING, ID_EXPORT_CANCEL, "Cancel export");
  else
    AppendMenuA(menu, MF_STRING | (SelectedItemTime(nullptr) ? 0 : MF_GRAYED), ID_EXPORT_EVIDENCE,
                "Export evidence...");
  ui::ModalScope modal(this);
  const UINT id = static_cast<UINT>(
      TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, pt.x, pt.y, 0, m_hWnd, nullptr));
  DestroyMenu(menu);
  if (id && modal.Alive()) RunMenuCommand(id);
  return 0;
}

LRESULT CPosRecordList::OnDestroy(WPARAM, LPARAM) {
  // The rows can still be read at this point, which is the last chance to free their items.
  DeleteAllRows();
  m_hImages = nullptr;
  return Default();
}

// Receives notifications that the control sent to its parent. Only custom drawing from this very
// list is taken; false leaves the others to their normal handling.
bool CPosRecordList::OnReflect(UINT msg, WPARAM, LPARAM lParam, LRESULT* pResult) {
  if (msg != WM_NOTIFY) return false;
  NMHDR* nm = reinterpret_cast<NMHDR*>(lParam);
  if (nm->hwndFrom != m_hWnd || nm->code != static_cast<UINT>(NM_CUSTOMDRAW)) return false;
  *pResult = OnCustomDraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
  return true;
}

// The control asks in stages. The first two answers request a call for each item and then for each
// subitem, and only the subitem stage paints.
LRESULT CPosRecordList::OnCustomDraw(NMLVCUSTOMDRAW* cd) {
  switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
      return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT:
      return CDRF_NOTIFYSUBITEMDRAW;
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
      break;
    default:
      return CDRF_DODEFAULT;
  }
  // The icon column is left to the control.
  if (cd->iSubItem == 0) return CDRF_DODEFAULT;
  const int row = static_cast<int>(cd->nmcd.dwItemSpec);
  HDC hdc = cd->nmcd.hdc;
  RECT rc{};
  // LVM_GETSUBITEMRECT takes its input in the rectangle: the subitem index in top and the wanted
  // part in left. Both are overwritten with the result.
  rc.top = cd->iSubItem;
  rc.left = LVIR_BOUNDS;
  SendMessageA(m_hWnd, LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&rc));
  const std::string text = RowText(row, cd->iSubItem);
  const UINT state = static_cast<UINT>(SendMessageA(m_hWnd, LVM_GETITEMSTATE, row, LVIS_SELECTED | LVIS_FOCUSED));
  const bool selected = (state & LVIS_SELECTED) != 0;
  const COLORREF bk = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF fg = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  HBRUSH brush = CreateSolidBrush(bk);
  FillRect(hdc, &rc, brush);
  DeleteObject(brush);
  const COLORREF oldFg = SetTextColor(hdc, fg);
  const int oldMode = SetBkMode(hdc, TRANSPARENT);
  const PosListItem* item = reinterpret_cast<const PosListItem*>(cd->nmcd.lItemlParam);
  RECT rcText = rc;
  rcText.left += 2;
  CHighlightTextDrawer drawer;
  drawer.Draw(hdc, text.c_str(), rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
              item ? item->pHighlights : nullptr, item ? item->nHighlights : 0);
  if (state & LVIS_FOCUSED) DrawFocusRect(hdc, &rc);
  SetBkMode(hdc, oldMode);
  SetTextColor(hdc, oldFg);
  // Text and background are already painted, so the control must not draw over them.
  return CDRF_SKIPDEFAULT;
}

// ---- PosRecordLists -------------------------------------------------------------------

PosRecordLists::PosRecordLists() : m_HighlightBuf(new KeywordHighlight[kMaxHighlights]) {
  m_RecordLists[1].SetShowTime(true);
}

PosRecordLists::~PosRecordLists() { delete[] m_HighlightBuf; }

bool PosRecordLists::CreateLists(HWND hParent, const RECT& rc, HFONT hFont, UINT nCommand) {
  bool ok = true;
  for (CPosRecordList& list : m_RecordLists) {
    if (!list.Create(rc, hParent)) {
      ok = false;
      continue;
    }
    if (hFont) SendMessageA(list.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
    list.SetNotifyTarget(hParent, nCommand);
    SendMessageA(list.m_hWnd, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    ShowWindow(list.m_hWnd, SW_HIDE);
  }
  ShowSourceMode(m_pRecords ? m_pRecords->SourceMode() : 0);
  return ok;
}

void PosRecordLists::MoveLists(const RECT& rc) {
  for (CPosRecordList& list : m_RecordLists) list.Move(rc);
}

void PosRecordLists::SetListFont(HFONT hFont) {
  for (CPosRecordList& list : m_RecordLists)
    if (list.m_hWnd) SendMessageA(list.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), TRUE);
}

void PosRecordLists::ShowSourceMode(int nSourceMode) {
  // Mode 1 selects the second list and all other values the first.
  const int cur = nSourceMode == 1 ? 1 : 0;
  for (int i = 0; i < 2; ++i)
    if (m_RecordLists[i].m_hWnd) ShowWindow(m_RecordLists[i].m_hWnd, i == cur ? SW_SHOW : SW_HIDE);
  m_pCurList = &m_RecordLists[cur];
}

bool PosRecordLists::InPeriod(const SYSTEMTIME& t) const {
  return ts::CompareDate(t, m_PeriodBegin) >= 0 && ts::CompareDate(t, m_PeriodEnd) <= 0;
}

void PosRecordLists::ClearRecordLists() {
  for (CPosRecordList& list : m_RecordLists) list.Reset();
  m_nRowsAdded = 0;
  m_nZeroEventRows = 0;
  m_FirstListed = SYSTEMTIME{};
  m_LastListed = SYSTEMTIME{};
  m_LastTick = SYSTEMTIME{};
  if (m_pRecords) m_pRecords->ClearMark();
}

void PosRecordLists::AddRecordToList(CTalDB* pDb, CPosRecordList& list, const SYSTEMTIME& itemTime,
                                     const SYSTEMTIME& recordTime, HANDLE hMutex) {
  if (!pDb || (pDb->IsEof() && pDb->IsBof())) return;
  m_LastListed = recordTime;
  if (m_FirstListed.wYear == 0) m_FirstListed = recordTime;

  int nEvent = 0;
  if (!ReadInt(pDb, "EVENT", &nEvent)) return;
  VARIANT v;
  VariantInit(&v);
  if (!pDb->GetFieldValue("CONTENT", &v) || v.vt == VT_NULL) {
    VariantClear(&v);
    return;
  }
  const std::string text = ContentText(v);
  VariantClear(&v);
  int nMask = 0;
  if (!ReadInt(pDb, "COLORKEY01_32", &nMask)) return;
  const int nHighlights = CollectHighlights(static_cast<DWORD>(nMask), pDb->GetKeywordColourTable(), m_HighlightBuf);
  int nId = -1;
  if (!ReadInt(pDb, "ID", &nId)) nId = -1;

  ++m_nRowsAdded;
  if (nEvent == 0) ++m_nZeroEventRows;
  if (m_pRecords) m_pRecords->MarkCurrent();
  if (hMutex) ReleaseMutex(hMutex);
  if (m_nRowsAdded > kMaxRowsBeforeClear || m_nZeroEventRows > kMaxRowsBeforeClear) ClearRecordLists();
  list.AppendRecord(text, itemTime, nEvent + 1, m_HighlightBuf, nHighlights, &recordTime, nId);
  if (hMutex) WaitHostMutex(hMutex);
}

void PosRecordLists::ShowRecordsAt(const SYSTEMTIME& t, int nPosition) {
  CPosRecordList& list = m_RecordLists[0];
  m_LastTick = SYSTEMTIME{};
  if (m_pRecords && m_pRecords->SourceMode() != 0) {  // monitor mode: nothing is listed for a jump
    ClearRecordLists();
    return;
  }
  list.ClearStatusRow(t);
  if (!InPeriod(t)) {
    list.ShowOutOfRange(t);
    return;
  }
  if (!m_pRecords || !m_pRecords->OpenDayExact(t, m_pRecords->SelectedCamera())) {
    list.ShowNoData(t);
    return;
  }
  SYSTEMTIME s{};
  if (!(m_PreviousFrame && m_PreviousFrame(&s))) {
    s = t;
    if (t.wMilliseconds)
      s.wMilliseconds = 0;
    else
      ts::AddSeconds(s, -1);
  }

  const RecordCursor& c = m_pRecords->Cursor();
  CTalDB* db = c.GetDb();
  Hold lock(c.GetMutex());
  if (nPosition >= 0 && db->SetAbsolutePosition(nPosition) && db->GetAbsolutePosition() == nPosition)
    m_pRecords->MarkCurrent();
  if (!m_pRecords->SeekFirstAtOrAfterMs(db, s, true, false)) return;
  if (db->GetRecordCount() < 1) return;
  if (db->IsEof()) db->MoveLast();
  if (db->IsBof()) db->MoveFirst();

  bool cleared = false;
  int added = 0;
  do {
    SYSTEMTIME r{};
    if (!ReadRecordTime(db, &r, true)) break;
    if (ts::CompareTime(r, t) > 0) break;
    // The seek takes the last record when it runs off the table; it may lie at s.
    if (ts::CompareTime(r, s) > 0 && ReadTimeline(db) == Timeline() &&
        (ts::CompareTime(t, m_FirstListed) < 0 || ts::CompareTime(t, m_LastListed) >= 0)) {
      if (nPosition != 0 && !cleared) {
        ClearRecordLists();
        cleared = true;
      }
      const int n = list.RowCount();
      AddRecordToList(db, list, t, r, nullptr);
      if (list.RowCount() > n) ++added;
    }
  } while (MoveOnTimeline(db, Timeline(), true, g_NoStop));
  if (added > 0) list.SelectRow(list.RowCount() - 1);
}

void PosRecordLists::AppendPlaybackRecords(const SYSTEMTIME& cur, const SYSTEMTIME& /*next*/) {
  if (!m_pRecords || m_pRecords->SourceMode() != 0) return;
  CPosRecordList& list = m_RecordLists[0];
  list.ClearStatusRow(cur);
  if (!InPeriod(cur)) {
    list.ShowOutOfRange(cur);
    return;
  }
  const SYSTEMTIME lastAtStart = m_LastListed;
  const RecordCursor& c = m_pRecords->Cursor();

  // Where the records playback passed begin: the previous tick when it is recent, else cur.
  SYSTEMTIME from = cur;
  if (m_LastTick.wYear != 0 && ts::CompareTime(m_LastTick, cur) <= 0) {
    SYSTEMTIME recent = m_LastTick;
    ts::AddMinutes(recent, kPlaybackGapMinutes);
    if (ts::CompareTime(cur, recent) <= 0) from = m_LastTick;
  }
  m_LastTick = cur;

  bool positioned = false;
  if (c.GetDb()) {
    Hold lock(c.GetMutex());
    if (m_pRecords->RestoreMark()) {
      if (MoveOnTimeline(c.GetDb(), Timeline(), true, g_NoStop)) {
        positioned = true;
      } else if (ts::CompareDate(c.GetDay(), m_pRecords->Today()) >= 0) {
        return;  // wait for new records of today
      }
    }
  }
  if (!positioned) {
    if (!m_pRecords->OpenDayAtOrAfter(cur)) return;
    for (;;) {
      {
        Hold lock(c.GetMutex());
        if (m_pRecords->SeekFirstAtOrAfterMs(c.GetDb(), from, true, true)) break;
      }
      if (!m_pRecords->MoveToNextDay()) return;
    }
  }

  CTalDB* db = c.GetDb();
  HANDLE hMutex = c.GetMutex();
  Hold lock(hMutex);
  SYSTEMTIME limit = m_LastListed;
  limit.wMilliseconds = 0;
  if (m_LastListed.wYear != 0) ts::AddMinutes(limit, kPlaybackGapMinutes);
  if (m_LastListed.wYear == 0 || ts::CompareToSecond(cur, limit) > 0) {
    if (!m_pRecords->SeekFirstAtOrAfterMs(db, from, true, true)) {
      lock.Give();
      ClearRecordLists();
      return;
    }
  }
  if (db->IsEof()) db->MoveLast();
  do {
    SYSTEMTIME r{};
    if (!ReadRecordTime(db, &r, true)) break;
    if (ts::CompareTime(r, cur) > 0) break;
    if (ReadTimeline(db) == Timeline() && (lastAtStart.wYear == 0 || ts::CompareTime(r, lastAtStart) > 0))
      AddRecordToList(db, list, r, r, hMutex);
  } while (MoveOnTimeline(db, Timeline(), true, g_NoStop));
}

void PosRecordLists::AppendRecordsBeforePlay(const SYSTEMTIME& curTime) {
  if (!m_pRecords || !InPeriod(curTime)) return;
  // The first tick lists from here, also when the jump listed nothing to mark.
  m_LastTick = curTime;
  const RecordCursor& c = m_pRecords->Cursor();
  if (!c.GetDb()) return;
  CTalDB* db = c.GetDb();
  HANDLE hMutex = c.GetMutex();
  Hold lock(hMutex);
  if (!m_pRecords->RestoreMark()) return;
  while (MoveOnTimeline(db, Timeline(), true, g_NoStop)) {
    SYSTEMTIME r{};
    if (!ReadRecordTime(db, &r, true)) return;
    if (ts::CompareTime(r, curTime) > 0) return;
    if (ReadTimeline(db) == Timeline()) AddRecordToList(db, m_RecordLists[0], r, r, hMutex);
  }
  m_pRecords->ClearMark();
}

// Replaces the rows of both lists with the single record at the cursor. A non-null hMutex must
// already be held by the caller, because AddRecordToList releases it and takes it again.
void PosRecordLists::ShowFoundRecord(CTalDB* pDb, const SYSTEMTIME& t, HANDLE hMutex) {
  ClearRecordLists();
  AddRecordToList(pDb, m_pCurList ? *m_pCurList : m_RecordLists[0], t, t, hMutex);
}
