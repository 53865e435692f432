// Demo host: loads Tillscope.dll from its own folder like the recorder does, hands it
// the search period, the live mode and today's open record stores, opens the quick
// search window modeless and, every few seconds, adds a POS line to today's table of
// camera 1 and announces it.
//
//   demohost.exe [--cameras N] [--png FILE] [--seconds S] [--at-recording]
// --at-recording: ask for the last receipt of register 1 inside camera 1's last recording
//   (else its last POS line there, else the recording's middle) instead of now.
// --png: play for a while like an operator, pause, and write pictures of the window at
//   sizes 320 (FILE), 640 (FILE_640) and 640Ex (FILE_640ex), chosen with the size menu,
//   and of that menu (FILE_menu); then exit. Exit code 4 when the record list showed no
//   POS line or the video area no picture.
// --seconds: close by itself after S seconds (0 = stay until the window is closed).
// --adv-png FILE: after those pictures, search the week in the advanced search window as
//   an operator would (all POS, the text of --adv-text, default "VOID") and write a
//   picture of that window with its results.
// --export: then export the evidence of the last line of the quick search window's list
//   (command 4301) and the advanced search's whole result as CSV (command 4302) to the "Folder" of "Tillscope.ini" [Export], and log where
//   they went. Exit code 5 when an export fails.
// --repeat-png FILE: then ask, on time line 2, for the first receipt of register 1 in the
//   hour that a day of the week whose clock went back recorded twice, and picture the
//   window there (exit code 4 when no line is listed).
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/HostTypes.h"
#include "recorder/indexel/IndexFormat.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "taldb/TalDB.h"
#include "tests/support/TestSupport.h"

namespace {

using ForceGoExFn = WORD(WINAPI*)(ForceGoRequest, DWORD, HWND);
using SetMdbLimitFn = WORD(WINAPI*)(SYSTEMTIME, SYSTEMTIME, DWORD);
using SetMdbPosFn = WORD(WINAPI*)(CTalDB**, DWORD, const HANDLE*, int);
using SetMdbFn = WORD(WINAPI*)(CTalDB*, DWORD, HANDLE);
using UpdateDbFn = WORD(WINAPI*)(DWORD, LONG);

struct Host {
  std::string folder;
  HMODULE hLib = nullptr;
  ForceGoExFn ForceGoEx = nullptr;
  SetMdbLimitFn SetMDBLimit = nullptr;
  SetMdbPosFn SetMDB_POS = nullptr;
  SetMdbFn SetMDB = nullptr;
  UpdateDbFn UpdateDB = nullptr;
  std::vector<CTalDB*> stores;
  std::vector<HANDLE> mutexes;
  CTalDB* monitor = nullptr;
  HANDLE monitorMutex = nullptr;
  HWND hWnd = nullptr;
  HWND hLog = nullptr;
  long nextId = 1000000;
  std::string png;
  int seconds = 0;
  DWORD started = 0;
  bool opened = false;
  bool atRecording = false;
  std::string advPng;
  std::string advText = "VOID";
  bool bExport = false;
  bool bExportFailed = false;
  ForceGoRequest request{};  // the request the window was opened with
  std::string repeatPng;
  SYSTEMTIME from{};
};
Host g;

enum : UINT_PTR { kTimerAppend = 1, kTimerScript = 2, kTimerWatch = 3 };
enum : int { kIdOpen = 100 };

void Log(const std::string& text) {
  OutputDebugStringA(("demohost: " + text + "\n").c_str());
  if (g.hLog) {
    SendMessageA(g.hLog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(g.hLog, LB_SETTOPINDEX, SendMessageA(g.hLog, LB_GETCOUNT, 0, 0) - 1, 0);
  }
  fprintf(stderr, "demohost: %s\n", text.c_str());
}

std::string DayFile(const char* prefix, const SYSTEMTIME& t) {
  char name[64];
  snprintf(name, sizeof(name), "DataBase\\%s%.4d%.2d%.2d.mdb", prefix, t.wYear, t.wMonth, t.wDay);
  return g.folder + name;
}

bool ReadInt(CTalDB& db, const char* field, int* pOut) {
  VARIANT v;
  VariantInit(&v);
  const bool ok = db.GetFieldValue(field, &v) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4));
  if (ok) *pOut = v.lVal;
  VariantClear(&v);
  return ok;
}

// Highest ID of a day table (0 when it cannot be read).
long LastId(const std::string& file, const char* table) {
  CTalDB db;
  db.SetAccessProvider(file.c_str(), table, "");
  db.SetSort("ID");
  long id = 0;
  if (!db.OpenEx(nullptr, 0, 0)) return 0;
  for (db.MoveFirst(); !db.IsEof(); db.MoveNext()) {
    int n = 0;
    if (ReadInt(db, "ID", &n) && n > id) id = n;
  }
  db.Close();
  return id;
}

// Today's stores as the recorder keeps them: open on today's tables, one mutex each.
void OpenTodaysStores(int nCameras, const SYSTEMTIME& now) {
  const std::string pos = DayFile("pos", now);
  for (int c = 0; c < nCameras; ++c) {
    char table[32];
    snprintf(table, sizeof(table), "DATA_REGISTER%.2d", c + 1);
    auto* db = new CTalDB;
    db->SetAccessProvider(pos.c_str(), table, "");
    db->SetSort("ID");
    if (!db->OpenEx(c == 0 ? nullptr : g.stores[0], 0, 0)) Log(std::string("today's ") + table + ": " + db->GetLastError());
    g.stores.push_back(db);
    g.mutexes.push_back(CreateMutexA(nullptr, FALSE, nullptr));
  }
  // Lines this host adds go after those of an earlier run.
  g.nextId = std::max(g.nextId, LastId(pos, "DATA_REGISTER01") + 1);
  g.monitor = new CTalDB;
  g.monitor->SetAccessProvider(DayFile("sys", now).c_str(), "DATA_MONITOR", "");
  g.monitor->SetSort("ID");
  if (!g.monitor->OpenEx(nullptr, 0, 0)) Log(std::string("today's DATA_MONITOR: ") + g.monitor->GetLastError());
  g.monitorMutex = CreateMutexA(nullptr, FALSE, nullptr);
}

bool LoadLibraryExports() {
  g.hLib = LoadLibraryA((g.folder + "Tillscope.dll").c_str());
  if (!g.hLib) return false;
  g.ForceGoEx = reinterpret_cast<ForceGoExFn>(GetProcAddress(g.hLib, "SearchDlg_ForceGoEx"));
  g.SetMDBLimit = reinterpret_cast<SetMdbLimitFn>(GetProcAddress(g.hLib, "SearchDlg_SetMDBLimit"));
  g.SetMDB_POS = reinterpret_cast<SetMdbPosFn>(GetProcAddress(g.hLib, "SearchDlg_SetMDB_POS"));
  g.SetMDB = reinterpret_cast<SetMdbFn>(GetProcAddress(g.hLib, "SearchDlg_SetMDB"));
  g.UpdateDB = reinterpret_cast<UpdateDbFn>(GetProcAddress(g.hLib, "SearchDlg_UpdateDB"));
  return g.ForceGoEx && g.SetMDBLimit && g.SetMDB_POS && g.SetMDB && g.UpdateDB;
}

// The last usable recording of camera 1 whose file exists (the recorder knows its own
// recordings); false when there is none.
bool LastRecording(SYSTEMTIME* pBegin, SYSTEMTIME* pEnd) {
  FILE* f = fopen((g.folder + indexel::IndexFileName(1, 0, 0)).c_str(), "r");
  if (!f) return false;
  char line[1024];
  bool found = false;
  while (fgets(line, sizeof(line), f)) {
    indexel::IndexLine l;
    SYSTEMTIME b, e;
    if (!indexel::ParseIndexLine(line, &l) || l.state != 1) continue;
    if (!ts::ParseTimeKey(l.begin.c_str(), &b) || !ts::ParseTimeKey(l.end.c_str(), &e)) continue;
    if (GetFileAttributesA(l.path.c_str()) == INVALID_FILE_ATTRIBUTES || ts::CompareTime(e, b) <= 0) continue;
    *pBegin = b;
    *pEnd = e;
    found = true;
  }
  fclose(f);
  return found;
}

bool ReadTime(CTalDB& db, SYSTEMTIME* pOut) {
  VARIANT v;
  VariantInit(&v);
  bool ok = db.GetFieldValue("TIME", &v) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_DATE)) &&
            VariantTimeToSystemTime(v.date, pOut);
  VariantClear(&v);
  int ms = 0;
  if (ok && ReadInt(db, "TIME_MS", &ms)) pOut->wMilliseconds = static_cast<WORD>(ms);
  return ok;
}

// A moment of the recording with POS lines of register 1: the last receipt start that
// leaves half a minute of the recording to play, else the last line in it.
bool PosMomentIn(const SYSTEMTIME& begin, const SYSTEMTIME& end, SYSTEMTIME* pOut) {
  SYSTEMTIME lastStart = end, lastStartLimit = end;
  ts::AddSeconds(lastStartLimit, -30);
  bool haveStart = false, haveLine = false;
  SYSTEMTIME lastLine{};
  for (SYSTEMTIME day = ts::DateOf(begin); ts::CompareDate(day, end) <= 0; ts::AddDays(day, 1)) {
    CTalDB db;
    db.SetAccessProvider(DayFile("pos", day).c_str(), "DATA_REGISTER01", "");
    db.SetSort("ID");
    if (!db.OpenEx(nullptr, 0, 0)) continue;
    for (db.MoveFirst(); !db.IsEof(); db.MoveNext()) {
      SYSTEMTIME t;
      int event = -1;
      if (!ReadTime(db, &t) || ts::CompareTime(t, begin) < 0 || ts::CompareTime(t, end) > 0) continue;
      ReadInt(db, "EVENT", &event);
      if (event == 0 && ts::CompareTime(t, lastStartLimit) <= 0 && (!haveStart || ts::CompareTime(t, lastStart) > 0)) {
        lastStart = t;
        haveStart = true;
      }
      if (!haveLine || ts::CompareTime(t, lastLine) > 0) {
        lastLine = t;
        haveLine = true;
      }
    }
    db.Close();
  }
  if (haveStart) *pOut = lastStart;
  else if (haveLine) *pOut = lastLine;
  return haveStart || haveLine;
}

void OpenSearchWindow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  SYSTEMTIME begin, end;
  if (g.atRecording) {
    if (!LastRecording(&begin, &end)) {
      Log("no recording of camera 1 found: asking for now");
    } else if (!PosMomentIn(begin, end, &now)) {
      Log("no POS line inside camera 1's last recording: asking for its middle");
      now = begin;
      ts::AddMilliseconds(now, ts::DiffMilliseconds(end, begin) / 2);
      now.wMilliseconds = 0;
    }
  }
  ForceGoRequest r{};
  r.Table = 0;
  r.Cam = 0;
  r.Time = now;
  r.Time.wDayOfWeek = 0;  // time line 0
  r.AbsolutePosition = -1;
  char at[64];
  snprintf(at, sizeof(at), "%04d-%02d-%02d %02d:%02d:%02d.%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
           now.wMinute, now.wSecond, now.wMilliseconds);
  Log(std::string("asking for ") + at);
  g.request = r;
  const WORD result = g.ForceGoEx(r, SF_MODELESS | SF_EXPANDED, g.hWnd);
  Log(result == 0 ? "POS Data Search opened" : "POS Data Search did not open");
  g.opened = result == 0;
}

// The first receipt start of register 1 on time line 1 (the repeated hour) in the week.
bool RepeatedHourMoment(SYSTEMTIME* pOut) {
  SYSTEMTIME today;
  GetLocalTime(&today);
  for (SYSTEMTIME day = ts::DateOf(g.from); ts::CompareDate(day, today) < 0; ts::AddDays(day, 1)) {
    CTalDB db;
    db.SetAccessProvider(DayFile("pos", day).c_str(), "DATA_REGISTER01", "");
    db.SetSort("ID");
    if (!db.OpenEx(nullptr, 0, 0)) continue;
    bool found = false;
    for (db.MoveFirst(); !db.IsEof() && !found; db.MoveNext()) {
      int dst = 0, event = -1;
      if (ReadInt(db, "DST", &dst) && dst == 1 && ReadInt(db, "EVENT", &event) && event == 0)
        found = ReadTime(db, pOut);
    }
    db.Close();
    if (found) return true;
  }
  return false;
}

// Asks for that moment on time line 2 (index 1 in the high byte of the day of week).
bool AskForRepeatedHour() {
  SYSTEMTIME t;
  if (!RepeatedHourMoment(&t)) {
    Log("no day of the week recorded an hour twice");
    return false;
  }
  ForceGoRequest r{};
  r.Table = 0;
  r.Cam = 0;
  r.Time = t;
  r.Time.wDayOfWeek = 1 << 8;
  r.AbsolutePosition = -1;
  char at[80];
  snprintf(at, sizeof(at), "asking for %04d-%02d-%02d %02d:%02d:%02d.%03d on time line 2", t.wYear, t.wMonth, t.wDay,
           t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  Log(at);
  return g.ForceGoEx(r, SF_MODELESS | SF_EXPANDED, g.hWnd) == 0;
}

// Adds one POS line to today's table of camera 1, as the recorder does while it runs.
void AppendLine() {
  if (g.stores.empty()) return;
  SYSTEMTIME now;
  GetLocalTime(&now);
  char sql[512];
  snprintf(sql, sizeof(sql),
           "INSERT INTO DATA_REGISTER01 (ID, TIME, TIME_MS, DST, EVENT, DEVICE, CAMERA, CONTENT, NOTE, COLORKEY01_32) "
           "VALUES (%ld, #%d-%d-%d %d:%d:%d#, %d, 0, 9, 1, 1, 'DEMO ITEM %ld        1.00', '', 0)",
           g.nextId, now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
           g.nextId);
  WaitForSingleObject(g.mutexes[0], INFINITE);
  const bool ok = g.stores[0]->Execute(sql) != 0;
  ReleaseMutex(g.mutexes[0]);
  ++g.nextId;
  if (!ok) {
    Log(std::string("append failed: ") + g.stores[0]->GetLastError());
    return;
  }
  g.UpdateDB(0, 0);
}

// The first window that accept() takes among the top-level windows of this thread
// (hParent null) or the children of hParent; null when there is none.
struct WindowPick {
  std::function<bool(HWND)> accept;
  HWND found = nullptr;
};

BOOL CALLBACK PickFirst(HWND h, LPARAM lp) {
  WindowPick* p = reinterpret_cast<WindowPick*>(lp);
  if (!p->accept(h)) return TRUE;
  p->found = h;
  return FALSE;
}

HWND FirstWindow(HWND hParent, std::function<bool(HWND)> accept) {
  WindowPick pick{std::move(accept)};
  if (hParent) EnumChildWindows(hParent, &PickFirst, reinterpret_cast<LPARAM>(&pick));
  else EnumThreadWindows(GetCurrentThreadId(), &PickFirst, reinterpret_cast<LPARAM>(&pick));
  return pick.found;
}

bool HasClass(HWND h, const char* pszClass) {
  char cls[32] = {};
  GetClassNameA(h, cls, sizeof(cls));
  return strcmp(cls, pszClass) == 0;
}

// The quick search window: the visible dialog of this thread with the video area.
HWND FindSearchWindow() {
  return FirstWindow(nullptr, [](HWND h) { return h != g.hWnd && IsWindowVisible(h) && GetDlgItem(h, IDC_VIDEO_AREA); });
}

// The pop-up menu being shown.
HWND FindMenu() {
  return FirstWindow(nullptr, [](HWND h) { return HasClass(h, "#32768") && IsWindowVisible(h); });
}

// Rows of the visible record list that hold POS lines (a status row has no item data).
int ListedLines(HWND hSearch) {
  HWND hList = FirstWindow(hSearch, [](HWND h) { return HasClass(h, "SysListView32") && IsWindowVisible(h); });
  if (!hList) return 0;
  const int n = static_cast<int>(SendMessageA(hList, LVM_GETITEMCOUNT, 0, 0));
  int lines = 0;
  for (int i = 0; i < n; ++i) {
    LVITEMA it{};
    it.mask = LVIF_PARAM;
    it.iItem = i;
    if (SendMessageA(hList, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it)) && it.lParam) ++lines;
  }
  return lines;
}

// Distinct colours in the video screen (the child of the video area) of a picture.
int VideoColours(HWND hSearch, const tstest::WindowPicture& pic) {
  HWND hScreen = GetWindow(GetDlgItem(hSearch, IDC_VIDEO_AREA), GW_CHILD);
  if (!hScreen) return 0;
  RECT rc, win;
  GetWindowRect(hScreen, &rc);
  GetWindowRect(hSearch, &win);
  std::vector<COLORREF> seen;
  for (int y = rc.top; y < rc.bottom; y += 3)
    for (int x = rc.left; x < rc.right; x += 3) {
      const COLORREF c = pic.At(x - win.left, y - win.top);
      if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
      if (seen.size() > 64) return static_cast<int>(seen.size());
    }
  return static_cast<int>(seen.size());
}

void Click(HWND hSearch, int id) {
  if (HWND h = GetDlgItem(hSearch, id)) PostMessageA(h, BM_CLICK, 0, 0);
}

bool Picture(HWND hSearch, const std::string& name, tstest::WindowPicture* pPic) {
  tstest::WindowPicture pic;
  if (!hSearch || !tstest::CaptureWindow(hSearch, &pic)) return false;
  const std::string path = tstest::SavePicturePng(pic, name);
  Log(path.empty() ? "picture not written: " + name : "picture written: " + path);
  if (pPic) *pPic = pic;
  return !path.empty();
}

void Press(HWND hButton) {
  SendMessageA(hButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageA(hButton, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

// The operator's search in the advanced window, one step per call (nStep from 0); false
// when it is done or cannot go on.
bool AdvancedSearchStep(int nStep, DWORD waited) {
  // The advanced search window: a dialog of this thread with the result list.
  HWND adv = FirstWindow(nullptr, [](HWND h) { return HasClass(h, "#32770") && GetDlgItem(h, IDC_AS_RESULT); });
  if (!adv) {
    Log("no advanced search window");
    return false;
  }
  switch (nStep) {
    case 0: {
      // The week: from the first day 00:00:00 to today 23:59:59; the text condition; the POS tree.
      SYSTEMTIME a = g.from, b;
      GetLocalTime(&b);
      a.wHour = a.wMinute = a.wSecond = 0;
      b.wHour = 23;
      b.wMinute = b.wSecond = 59;
      a.wDayOfWeek = b.wDayOfWeek = a.wMilliseconds = b.wMilliseconds = 0;
      for (int id : {IDC_AS_START_DATE, IDC_AS_START_TIME})
        SendMessageA(GetDlgItem(adv, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&a));
      for (int id : {IDC_AS_END_DATE, IDC_AS_END_TIME})
        SendMessageA(GetDlgItem(adv, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&b));
      Press(GetDlgItem(adv, IDC_AS_TEXT_CHECK));
      SetWindowTextA(GetDlgItem(adv, IDC_AS_TEXT), g.advText.c_str());
      Press(GetDlgItem(adv, IDC_AS_POS));
      return true;
    }
    case 1: {
      // The drop-down POS tree.
      HWND tree = FirstWindow(nullptr, [](HWND h) { return HasClass(h, WC_TREEVIEWA) && IsWindowVisible(h); });
      if (tree) {
        TreeView_SetCheckState(tree, TreeView_GetRoot(tree), TRUE);  // All POS
        SendMessageA(tree, WM_KEYDOWN, VK_HOME, 0);
      }
      SendMessageA(adv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));  // a click beside closes it
      SendMessageA(adv, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
      SendMessageA(adv, WM_COMMAND, MAKEWPARAM(IDC_AS_SEARCH, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(adv, IDC_AS_SEARCH)));
      return true;
    }
    default: {
      // Until the Stop button is disabled again (the search ended), at most a minute, and
      // a second more for the rows to be copied and painted.
      if (IsWindowEnabled(GetDlgItem(adv, IDC_AS_STOP)) && waited < 60000) return true;
      if (waited < 1000) return true;
      const int rows = static_cast<int>(SendMessageA(GetDlgItem(adv, IDC_AS_RESULT), LVM_GETITEMCOUNT, 0, 0));
      RedrawWindow(adv, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      Picture(adv, g.advPng, nullptr);
      Log("advanced search rows: " + std::to_string(rows));
      return false;
    }
  }
}

std::string ItemText(HWND hParent, int nId) {
  char text[1024] = {};
  GetDlgItemTextA(hParent, nId, text, sizeof(text));
  return text;
}

// The exports from the advanced search window, one step per call: 1 stays on the step, 2
// goes on to the next, 0 ends.
int ExportStep(int nStep, DWORD waited) {
  HWND adv = FirstWindow(nullptr, [](HWND h) { return HasClass(h, "#32770") && GetDlgItem(h, IDC_AS_RESULT); });
  HWND hSearch = FindSearchWindow();
  if (!adv || !hSearch) return 0;
  auto done = [](const std::string& t) { return t.compare(0, 12, "Exported to ") == 0; };
  switch (nStep) {
    case 0:  // back to the moment the window was opened at (inside the recording)
      g.ForceGoEx(g.request, SF_MODELESS, g.hWnd);
      return 2;
    case 1: {  // once listed: the last line of the POS list
      HWND pos = FirstWindow(hSearch, [](HWND h) { return GetDlgCtrlID(h) == 32773 && IsWindowVisible(h); });
      const int rows = pos ? static_cast<int>(SendMessageA(pos, LVM_GETITEMCOUNT, 0, 0)) : 0;
      if (rows < 1 && waited < 30000) return 1;
      if (rows < 1) {
        Log("no POS line listed to export");
        g.bExportFailed = true;
        return 0;
      }
      LVITEMA it{};
      it.stateMask = it.state = LVIS_SELECTED | LVIS_FOCUSED;
      SendMessageA(pos, LVM_SETITEMSTATE, rows - 1, reinterpret_cast<LPARAM>(&it));
      SendMessageA(hSearch, WM_COMMAND, MAKEWPARAM(4301, 0), 0);  // its evidence
      return 2;
    }
    case 2: {
      const std::string t = ItemText(GetDlgItem(hSearch, IDC_PANEL_TIME), IDC_LABEL_STATUS);
      if (!done(t) && waited < 120000) return 1;
      Log("evidence export: " + t);
      if (t.compare(0, 12, "Exported to ") != 0) g.bExportFailed = true;
      SendMessageA(adv, WM_COMMAND, MAKEWPARAM(4302, 0), 0);
      return 2;
    }
    default: {
      const std::string t = ItemText(adv, IDC_AS_TITLE);
      if (!done(t) && waited < 120000) return 1;
      Log("CSV export: " + t);
      if (t.compare(0, 12, "Exported to ") != 0) g.bExportFailed = true;
      return 0;
    }
  }
}

// Picture mode, one step per tick: let the window settle, play a while, pause, picture
// it, then choose the other sizes in the size menu and picture each.
struct Script {
  std::string useMenu;  // "UseMenu" before the script changed it ("" when it was not set)
  bool useMenuChanged = false;
  int step = 0;
  DWORD since = 0;
  int menuPick = 0;  // menu item to choose when the menu shows (1-based), 0: none
  bool failed = false;
};
Script s_script;

void RunScript(HWND hHost) {
  Script& sc = s_script;
  const DWORD now = GetTickCount();
  if (!sc.since) sc.since = now;
  const DWORD waited = now - sc.since;
  auto next = [&sc, now]() {
    ++sc.step;
    sc.since = now;
  };
  if (sc.menuPick) {
    // The size menu is open (its loop runs this timer): picture it once, then choose.
    HWND hMenu = FindMenu();
    if (!hMenu) return;
    if (sc.menuPick == 2) Picture(hMenu, g.png + "_menu", nullptr);
    for (int i = 0; i < sc.menuPick; ++i) PostMessageA(hMenu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageA(hMenu, WM_KEYDOWN, VK_RETURN, 0);
    sc.menuPick = 0;
    return;
  }
  HWND hSearch = FindSearchWindow();
  switch (sc.step) {
    case 0:  // the window opened and loaded
      if (hSearch && waited >= 2000) {
        Click(hSearch, IDC_PLAY);
        next();
      }
      break;
    case 1:  // pictures while it plays
      if (waited >= 12000) {
        tstest::WindowPicture pic;
        const bool ok = Picture(hSearch, g.png, &pic);
        const int lines = ListedLines(hSearch);
        const int colours = ok ? VideoColours(hSearch, pic) : 0;
        Log("POS lines listed: " + std::to_string(lines) + ", colours in the video: " + std::to_string(colours));
        if (!ok || lines < 1 || colours < 8) sc.failed = true;
        // The other sizes through the size menu.
        char was[32] = {};
        GetPrivateProfileStringA("Debug", "UseMenu", "", was, sizeof(was), "Tillscope.ini");
        sc.useMenu = was;
        sc.useMenuChanged = true;
        WritePrivateProfileStringA("Debug", "UseMenu", "1", "Tillscope.ini");
        sc.menuPick = 2;  // "Large"
        Click(hSearch, IDC_SIZE_BUTTON);
        next();
      }
      break;
    case 2:
      if (waited >= 1500) {
        Picture(hSearch, g.png + "_640", nullptr);
        sc.menuPick = 3;  // "Extension"
        Click(hSearch, IDC_SIZE_BUTTON);
        next();
      }
      break;
    case 3:
      if (waited >= 1500) {
        Picture(hSearch, g.png + "_640ex", nullptr);
        Click(hSearch, IDC_PAUSE);
        next();
        if (g.advPng.empty()) {
          sc.step = 7;
          if (g.repeatPng.empty()) PostMessageA(hHost, WM_CLOSE, 0, 0);
        }
      }
      break;
    case 4:  // the advanced search window beside it: set up the search
    case 5:  // start it
    case 6:  // picture the results
      if (waited >= 500 && !AdvancedSearchStep(sc.step - 4, waited)) {
        next();
        if (!g.bExport && g.repeatPng.empty()) PostMessageA(hHost, WM_CLOSE, 0, 0);
      } else if (waited >= 500 && sc.step < 6) {
        next();
      }
      break;
    case 7:   // the exports: back to the moment of the recording
    case 8:   // the last line listed, its evidence
    case 9:   // wait for it, then export the result as CSV
    case 10: {  // wait for that
      if (!g.bExport) {
        sc.step = 11;
        break;
      }
      const int r = ExportStep(sc.step - 7, waited);
      if (r == 2) next();
      if (r == 0) {
        sc.step = 11;
        sc.since = now;
        if (g.repeatPng.empty()) PostMessageA(hHost, WM_CLOSE, 0, 0);
      }
      break;
    }
    case 11:  // the hour recorded twice, on its second time line
      if (g.repeatPng.empty()) break;
      if (!AskForRepeatedHour()) sc.failed = true;
      next();
      break;
    case 12:
      if (waited >= 2000) {
        const bool ok = Picture(hSearch, g.repeatPng, nullptr);
        const int lines = ListedLines(hSearch);
        Log("POS lines listed in the repeated hour: " + std::to_string(lines));
        if (!ok || lines < 1) sc.failed = true;
        next();
        PostMessageA(hHost, WM_CLOSE, 0, 0);
      }
      break;
  }
}

LRESULT CALLBACK HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  switch (m) {
    case WM_CREATE:
      CreateWindowA("BUTTON", "POS Data Search", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10, 160, 28, h,
                    reinterpret_cast<HMENU>(kIdOpen), nullptr, nullptr);
      g.hLog = CreateWindowA("LISTBOX", "", WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | LBS_NOINTEGRALHEIGHT, 10,
                             48, 460, 200, h, nullptr, nullptr, nullptr);
      return 0;
    case WM_COMMAND:
      if (LOWORD(w) == kIdOpen) OpenSearchWindow();
      return 0;
    case WM_TIMER:
      if (w == kTimerAppend) AppendLine();
      if (w == kTimerScript) RunScript(h);
      if (w == kTimerWatch && g.seconds > 0 && GetTickCount() - g.started > static_cast<DWORD>(g.seconds) * 1000)
        PostMessageA(h, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      if (g.ForceGoEx) {
        ForceGoRequest r{};
        r.Table = -1;
        r.AbsolutePosition = -1;
        g.ForceGoEx(r, SF_CLOSE, h);
      }
      DestroyWindow(h);
      return 0;
    case WM_DESTROY:
      g.hLog = nullptr;
      if (s_script.useMenuChanged)
        WritePrivateProfileStringA("Debug", "UseMenu", s_script.useMenu.empty() ? nullptr : s_script.useMenu.c_str(),
                                   "Tillscope.ini");
      PostQuitMessage(0);
      return 0;
  }
  return DefWindowProcA(h, m, w, l);
}

}  // namespace

int WINAPI WinMain(HINSTANCE hInst, HINSTANCE, LPSTR, int) {
  int nCameras = 4;
  for (int i = 1; i < __argc; ++i) {
    std::string a = __argv[i];
    if (a == "--cameras" && i + 1 < __argc) nCameras = atoi(__argv[++i]);
    else if (a == "--png" && i + 1 < __argc) g.png = __argv[++i];
    else if (a == "--seconds" && i + 1 < __argc) g.seconds = atoi(__argv[++i]);
    else if (a == "--adv-png" && i + 1 < __argc) g.advPng = __argv[++i];
    else if (a == "--adv-text" && i + 1 < __argc) g.advText = __argv[++i];
    else if (a == "--repeat-png" && i + 1 < __argc) g.repeatPng = __argv[++i];
    else if (a == "--at-recording") g.atRecording = true;
    else if (a == "--export") g.bExport = true;
  }
  if (nCameras < 1) nCameras = 1;
  if (nCameras > 64) nCameras = 64;
  char exe[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, exe, MAX_PATH);
  g.folder = exe;
  g.folder.erase(g.folder.find_last_of('\\') + 1);
  g.started = GetTickCount();

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = hInst;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = "TillscopeDemoHost";
  RegisterClassA(&wc);
  g.hWnd = CreateWindowA("TillscopeDemoHost", "Demo recorder", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 490, 300,
                         nullptr, nullptr, hInst, nullptr);
  if (!g.hWnd) {
    fprintf(stderr, "demohost: cannot create the host window (error %lu)\n", GetLastError());
    return 1;
  }
  if (!LoadLibraryExports()) {
    Log("cannot load Tillscope.dll from " + g.folder);
    return 2;
  }

  SYSTEMTIME now, from;
  GetLocalTime(&now);
  FILETIME ft;
  SystemTimeToFileTime(&now, &ft);
  ULARGE_INTEGER u{{ft.dwLowDateTime, ft.dwHighDateTime}};
  u.QuadPart -= 6ULL * 24 * 3600 * 10000000ULL;  // a week back
  ft = {u.LowPart, u.HighPart};
  FileTimeToSystemTime(&ft, &from);
  from.wHour = from.wMinute = from.wSecond = from.wMilliseconds = 0;
  g.from = from;
  g.SetMDBLimit(from, now, 1);  // live: today's tables come from the host
  OpenTodaysStores(nCameras, now);
  g.SetMDB_POS(g.stores.data(), 0, g.mutexes.data(), nCameras);
  g.SetMDB(g.monitor, 0, g.monitorMutex);
  OpenSearchWindow();

  SetTimer(g.hWnd, kTimerAppend, 5000, nullptr);
  SetTimer(g.hWnd, kTimerWatch, 500, nullptr);
  if (!g.png.empty()) SetTimer(g.hWnd, kTimerScript, 100, nullptr);

  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The library first: it may still hold the stores it was given.
  FreeLibrary(g.hLib);
  for (CTalDB* p : g.stores) delete p;
  delete g.monitor;
  for (HANDLE h : g.mutexes) CloseHandle(h);
  if (g.monitorMutex) CloseHandle(g.monitorMutex);
  if (!g.opened) return 3;
  return s_script.failed ? 4 : g.bExportFailed ? 5 : 0;
}
