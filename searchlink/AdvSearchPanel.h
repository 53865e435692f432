// What the quick search window asks of the advanced search window beside it. The
// advanced search window implements this; the quick search window creates it through
// the factory registered at module start-up. With no factory (or when creation fails)
// the quick search window simply has no advanced search window.
#pragma once
#include <windows.h>

#include <string>

// The advanced search window's playback buttons that follow their twins in the quick
// search window.
enum class AdvPlayback { Replex, Pre1, Pre10, Play, Pause, Next10, Next1 };

class IAdvSearchPanel {
 public:
  virtual ~IAdvSearchPanel() = default;  // destroys the window

  // The window; created hidden, owned by the quick search window.
  virtual HWND Hwnd() const = 0;
  // Hidden, or becoming hidden (m_bHidden).
  virtual bool IsHidden() const = 0;
  // Slides in when hidden, out when shown; ignored while a slide runs.
  virtual void ToggleShow(int nViewSize) = 0;
  // Refreshes and shows the window for the view size (set-up and requests).
  virtual void ShowFor(int nViewSize) = 0;
  // Follows the quick search window: when shown, moves to its place for the view size.
  virtual void Reposition(int nViewSize) = 0;
  // Lays the window out for view size 0, 1 or 2 (LayoutNormal, LayoutLarge, LayoutExtension).
  virtual void ApplyViewSize(int nViewSize) = 0;
  // Moves the window by an offset (dragged together with the quick search window).
  virtual void MoveBy(int dx, int dy) = 0;
  // Refills the search text combo from the recent and favourite texts.
  virtual void FillTextCombo(const std::string& text) = 0;
  // Gives the result list the POS font (redrawn).
  virtual void SetResultListFont(HFONT hFont) = 0;
  // Hides the window (its OnClose).
  virtual void Close() = 0;
  // Enables or disables one of its playback buttons, as its twin is.
  virtual void EnablePlayback(AdvPlayback button, bool bEnable) = 0;
  // While the video plays its easy panel shows Pause in place of Play (when the window is
  // shown and the view size has the easy panel).
  virtual void ShowPlaying(bool bPlaying, int nViewSize) = 0;
};

// What the advanced search window asks of the quick search window that owns it.
class IQuickSearchHost {
 public:
  virtual ~IQuickSearchHost() = default;
  // Whether the quick search window is in its expanded size (a jump to a result keeps it).
  virtual bool Expanded() const = 0;
};

// Creates the advanced search window for a quick search window; null on failure. pHost
// outlives the window (the quick search window destroys it with itself); may be null.
using AdvSearchPanelFactory = IAdvSearchPanel* (*)(HWND hQuickWnd, const IQuickSearchHost* pHost);
void SetAdvSearchPanelFactory(AdvSearchPanelFactory pfn);
// Null when no factory is registered or creation failed.
IAdvSearchPanel* CreateAdvSearchPanel(HWND hQuickWnd, const IQuickSearchHost* pHost);
