// What the video player window tells the window that shows it (the quick search
// window) while it plays.
#pragma once
#include <windows.h>

class IPlayerHost {
 public:
  virtual ~IPlayerHost() = default;
  // A played frame is shown: the time display and record list follow it.
  virtual void ShowTime(const SYSTEMTIME& t) = 0;
  // Records between the frame just shown and the next frame's time are due.
  virtual void AppendPlaybackRecords(const SYSTEMTIME& shown, const SYSTEMTIME& next) = 0;
  // Playback left its bounds.
  virtual void OnPlaybackEnd() = 0;
};
