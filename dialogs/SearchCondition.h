// What a find of the quick search window looks for: the condition the search dialog edits
// and the window keeps between searches.
#pragma once
#include <windows.h>

#include <string>

struct SearchCondition {
  bool bStartTime = false;   // start at stStart, else at the first (last) record of the period
  bool bFindText = false;    // CONTENT contains strText
  bool bPosEvent = false;    // EVENT is nEvent
  bool bAllCameras = false;  // a hit of another camera switches to it
  bool bMotion = false, bAlarm = false;  // monitor records
  int nDirection = 0;        // 0 forward, 1 backward
  int nEvent = 0;            // 0 start, 1 stop, 2 void
  SYSTEMTIME stStart{};
  std::string strText;
};
