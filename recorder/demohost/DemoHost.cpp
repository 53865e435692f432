// Demo host: loads Tillscope.dll from its own folder like the recorder does, hands it
// the search period, the live mode and today's open record stores, opens the quick
// search window modeless and, every few seconds, adds a POS line to today's table of
// camera 1 and announces it.
//
//   demohost.exe [--cameras N] [--png FILE] [--seconds S] [--at-recording]
// --png: write a picture of the window after it has settled, then exit (no display).
// --seconds: close by itself after S seconds (0 = stay until the window is closed).
// --at-recording: ask for the middle of camera 1's last recording instead of now.
// --adv-png FILE: after the picture of the window, search the week in the advanced search
//   window as an operator would (all POS, the text of --adv-text, default "VOID") and
//   write a picture of that window with its results.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/HostTypes.h"
#include "recorder/indexel/IndexFormat.h"
#include "skin/TimeOps.h"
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
  SYSTEMTIME from{};
  int advStep = 0;
  DWORD advStarted = 0;
};
Host g;

enum : UINT_PTR { kTimerAppend = 1, kTimerPicture = 2, kTimerWatch = 3, kTimerAdvanced = 4 };
enum : int { kIdOpen = 100 };

void Log(const std::string& text) {
  OutputDebugStringA(("demohost: " + text + "\n").c_str());
  if (g.hLog) {
    SendMessageA(g.hLog, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
    SendMessageA(g.hLog, LB_SETTOPINDEX, SendMessageA(g.hLog, LB_GETCOUNT, 0, 0) - 1, 0);
  } else {
    fprintf(stderr, "demohost: %s\n", text.c_str());
  }
}

std::string DayFile(const char* prefix, const SYSTEMTIME& t) {
  char name[64];
  snprintf(name, sizeof(name), "DataBase\\%s%.4d%.2d%.2d.mdb", prefix, t.wYear, t.wMonth, t.wDay);
  return g.folder + name;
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

// Middle of the last usable recording of camera 1 whose file exists (the recorder knows
// its own recordings); false when there is none.
bool LastRecordingMiddle(SYSTEMTIME* pOut) {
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
    *pOut = b;
    ts::AddMilliseconds(*pOut, ts::DiffMilliseconds(e, b) / 2);
    pOut->wMilliseconds = 0;
    found = true;
  }
  fclose(f);
  return found;
}

void OpenSearchWindow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  if (g.atRecording && !LastRecordingMiddle(&now)) Log("no recording of camera 1 found: asking for now");
  ForceGoRequest r{};
  r.Table = 0;
  r.Cam = 0;
  r.Time = now;
  r.Time.wDayOfWeek = 0;  // time line 0
  r.AbsolutePosition = -1;
  const WORD result = g.ForceGoEx(r, SF_MODELESS | SF_EXPANDED, g.hWnd);
  Log(result == 0 ? "POS Data Search opened" : "POS Data Search did not open");
  g.opened = result == 0;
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

// The quick search window: the visible top-level window of this thread that is not ours
// and not the advanced search window (the dialog with the result list 4161).
BOOL CALLBACK PickSearchWindow(HWND h, LPARAM lp) {
  RECT rc;
  if (h != g.hWnd && IsWindowVisible(h) && !GetDlgItem(h, 4161) && GetWindowRect(h, &rc) && rc.right - rc.left > 100) {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}

HWND FindSearchWindow() {
  HWND found = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &PickSearchWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The advanced search window: a dialog of this thread with the result list 4161.
BOOL CALLBACK PickAdvancedWindow(HWND h, LPARAM lp) {
  char cls[16] = {};
  GetClassNameA(h, cls, sizeof cls);
  if (lstrcmpA(cls, "#32770") == 0 && GetDlgItem(h, 4161)) {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK PickDropTree(HWND h, LPARAM lp) {
  char cls[32] = {};
  GetClassNameA(h, cls, sizeof cls);
  if (lstrcmpA(cls, WC_TREEVIEWA) == 0 && IsWindowVisible(h)) {
    *reinterpret_cast<HWND*>(lp) = h;
    return FALSE;
  }
  return TRUE;
}

void Press(HWND hButton) {
  SendMessageA(hButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  SendMessageA(hButton, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
}

// One step of the operator's search in the advanced window; false when done.
bool AdvancedSearchStep() {
  HWND adv = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &PickAdvancedWindow, reinterpret_cast<LPARAM>(&adv));
  if (!adv) {
    Log("no advanced search window");
    return false;
  }
  switch (g.advStep++) {
    case 0: {
      // The week: from the first day 00:00:00 to today 23:59:59.
      SYSTEMTIME a = g.from, b;
      GetLocalTime(&b);
      a.wHour = a.wMinute = a.wSecond = 0;
      b.wHour = 23;
      b.wMinute = b.wSecond = 59;
      a.wDayOfWeek = b.wDayOfWeek = a.wMilliseconds = b.wMilliseconds = 0;
      for (int id : {4155, 4156}) SendMessageA(GetDlgItem(adv, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&a));
      for (int id : {4157, 4158}) SendMessageA(GetDlgItem(adv, id), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&b));
      Press(GetDlgItem(adv, 4171));  // text condition on
      SetWindowTextA(GetDlgItem(adv, 4179), g.advText.c_str());
      Press(GetDlgItem(adv, 4178));  // drop the POS tree
      return true;
    }
    case 1: {
      HWND tree = nullptr;
      EnumThreadWindows(GetCurrentThreadId(), &PickDropTree, reinterpret_cast<LPARAM>(&tree));
      if (tree) {
        TreeView_SetCheckState(tree, TreeView_GetRoot(tree), TRUE);  // All POS
        SendMessageA(tree, WM_KEYDOWN, VK_HOME, 0);
      }
      SendMessageA(adv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));  // a click beside closes it
      SendMessageA(adv, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
      SendMessageA(adv, WM_COMMAND, MAKEWPARAM(4121, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(adv, 4121)));
      g.advStarted = GetTickCount();
      return true;
    }
    default: {
      // Until the Stop button is disabled again (the search ended), at most a minute.
      const bool running = IsWindowEnabled(GetDlgItem(adv, 4122)) != FALSE;
      if (running && GetTickCount() - g.advStarted < 60000) {
        --g.advStep;
        return true;
      }
      HWND list = GetDlgItem(adv, 4161);
      const int rows = static_cast<int>(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
      if (g.advStep < 6) return true;  // a few ticks for the rows to be copied and painted
      RedrawWindow(adv, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      const std::string path = tstest::CaptureWindowPng(adv, g.advPng);
      Log((path.empty() ? "no picture of the advanced search window" : "advanced search picture written: " + path) +
          " (" + std::to_string(rows) + " rows)");
      return false;
    }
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
      if (w == kTimerPicture) {
        KillTimer(h, kTimerPicture);
        HWND hSearch = FindSearchWindow();
        const std::string path = hSearch ? tstest::CaptureWindowPng(hSearch, g.png) : std::string();
        Log(path.empty() ? "no window to picture" : "picture written: " + path);
        if (g.advPng.empty()) PostMessageA(h, WM_CLOSE, 0, 0);
        else SetTimer(h, kTimerAdvanced, 300, nullptr);
      }
      if (w == kTimerAdvanced && !AdvancedSearchStep()) {
        KillTimer(h, kTimerAdvanced);
        PostMessageA(h, WM_CLOSE, 0, 0);
      }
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
    else if (a == "--at-recording") g.atRecording = true;
    else if (a == "--adv-png" && i + 1 < __argc) g.advPng = __argv[++i];
    else if (a == "--adv-text" && i + 1 < __argc) g.advText = __argv[++i];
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
  if (!g.png.empty()) SetTimer(g.hWnd, kTimerPicture, 3000, nullptr);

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
  return g.opened ? 0 : 3;
}
