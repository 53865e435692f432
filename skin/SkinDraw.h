// Drawing pieces shared by the skinned controls: the state picture of a bitmap button,
// its cell in the state strip, the auto-repeat schedule, bitmap files and masked drawing.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace ts {

// State pictures of a bitmap button, in the order of the strip (x = state * width).
enum SkinButtonState { SBS_UP = 0, SBS_DOWN = 1, SBS_FOCUS = 2, SBS_DISABLED = 3, SBS_COUNT = 4 };

struct SkinButtonLook {
  bool bSelected = false;
  bool bDisabled = false;
  bool bFocus = false;
  bool bHover = false;
};

// Picture to show; bHave tells which state pictures exist (the up picture always does).
SkinButtonState ChooseSkinButtonState(const SkinButtonLook& look, const bool bHave[SBS_COUNT]);

// Source rectangle of a state in a strip of states of nWidth x nHeight side by side.
RECT SkinStateCell(SkinButtonState state, int nWidth, int nHeight);

// Auto-repeat while a button is held: a command at once, then one per timer tick.
struct SkinRepeat {
  int nCount = 0;
  bool bFast = false;
  void Start() { nCount = 0; bFast = false; }
  // Called after the command of a tick: the delay until the next tick.
  UINT NextDelay(UINT nFirstDelay, UINT nInterval);
};

// Times (ms from the press) of the commands sent while held for nHeldMs.
std::vector<DWORD> SkinRepeatTimes(UINT nFirstDelay, UINT nInterval, DWORD nHeldMs);

// A Windows bitmap file in memory: info header (with palette) and pixel rows.
struct SkinDib {
  std::vector<BYTE> info;  // BITMAPINFOHEADER + palette
  std::vector<BYTE> bits;
  int Width() const;
  int Height() const;  // absolute
  const BITMAPINFO* Info() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// Reads and checks a bitmap file ("BM", 40-byte info header, 1/4/8/16/24/32 bits, palette
// of 2/16/256 entries for 1/4/8 bits, rows up to the file's end); false when unusable.
bool LoadSkinDib(const std::string& path, SkinDib* pDib);

// Screen-compatible bitmap of w x h holding the part of the picture at (x, 0); null on failure.
HBITMAP SkinDibToBitmap(const SkinDib& dib, int x, int w, int h);

// Draws a bitmap into the rectangle: copied (stretched when the size differs), or with
// the key colour left out when bTransparent.
void DrawSkinBitmap(HDC hdc, const RECT& rc, HBITMAP hBitmap, bool bTransparent, COLORREF crKey);

}  // namespace ts
