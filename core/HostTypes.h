// Types fixed by the host interface.
#pragma once
#include <windows.h>

class CTalDB;

#pragma pack(push, 4)
struct ForceGoRequest {
  INT32 Table;             // 0 = POS registers, 1 = monitor table
  INT32 Cam;               // camera index, 0-based
  SYSTEMTIME Time;         // high byte of wDayOfWeek: timeline index
  INT32 AbsolutePosition;  // -1 = select by time
  INT32 Reserved;
};

struct ShortGoRequest {
  INT32 Table;
  INT32 Cam;
  SYSTEMTIME Time;
};
#pragma pack(pop)

static_assert(sizeof(ForceGoRequest) == 32, "ForceGoRequest is 32 bytes");
static_assert(sizeof(ShortGoRequest) == 24, "ShortGoRequest is 24 bytes");

enum ForceGoFlags : WORD {
  SF_MODAL = 0x0001,
  SF_MODELESS = 0x0002,
  SF_EXPANDED = 0x0004,
  SF_BACKONEFRAME = 0x8010,
  SF_CLOSE = 9,
  SF_QUERY = 10,
  SF_RESHOW = 11,
};

struct HostDBPair {
  CTalDB* pDb = nullptr;   // owned by the host
  HANDLE hMutex = nullptr; // owned by the host
};

typedef void(CALLBACK* JumpNotifyProc)(DWORD nCamera, SYSTEMTIME time);

// Window messages of the quick search window.
enum : UINT {
  WM_SD_FORCEGO = 0x8003,
  ID_SD_TIMER = 0x8004,
  ID_SD_LIST = 0x8005,
  WM_SD_LOADDBEND = 0x800B,
  WM_SD_UPDATEDB = 0x800D,
  ID_SD_SEARCHTIMER = 0x800E,
  WM_SD_PRE1 = 0x8012,
  WM_SD_MSG_PRE1 = 0x801F,
  WM_SD_MSG_PRE10 = 0x8020,
  WM_SD_MSG_STOP = 0x8021,
  WM_SD_MSG_NEXT1 = 0x8022,
  WM_SD_MSG_NEXT10 = 0x8023,
  WM_SD_MSG_SIZE = 0x8024,
  WM_SD_MSG_SWITCH = 0x8025,
  WM_SD_MSG_REPLEX = 0x8026,
  WM_SD_MSG_PLAY = 0x8027,
  WM_SD_MSG_EXIT = 0x8029,
  // Minimise/restore of the host dialog, passed on to the quick search window (wParam: SC_ code).
  WM_SD_HOSTSYSCOMMAND = 0x8040,
  // Timer id, every second: a window left open notices a new day.
  ID_SD_DAYTIMER = 0x8042,
  // Sent by a module unload on another thread: the window's thread destroys its windows.
  WM_SD_ENDWINDOWS = 0x8043,
};
