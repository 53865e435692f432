/*
 * Turns a bitmap file into button pictures and paints them, and holds the rules for which picture
 * shows and how fast a held button repeats. LoadSkinDib checks a file and keeps its header and
 * rows in memory, SkinDibToBitmap cuts one cell out of them as a GDI bitmap, and DrawSkinBitmap
 * puts such a bitmap on a device context. The functions share no state; the repeat counters live
 * in the caller's SkinRepeat, which needs Start() at each press.
 */
#include "skin/SkinDraw.h"

#include <vfw.h>

#include <cstdio>
#include <cstring>

namespace ts {

// Pressed wins over disabled, and disabled over focus or hover. A missing picture passes the
// choice on: a disabled button with focus but no disabled picture shows the focus picture.
SkinButtonState ChooseSkinButtonState(const SkinButtonLook& look, const bool bHave[SBS_COUNT]) {
  if (look.bSelected && bHave[SBS_DOWN]) return SBS_DOWN;
  const bool disabled = look.bDisabled && bHave[SBS_DISABLED];
  if (disabled) return SBS_DISABLED;
  if ((look.bFocus || look.bHover) && bHave[SBS_FOCUS]) return SBS_FOCUS;
  return SBS_UP;
}

RECT SkinStateCell(SkinButtonState state, int nWidth, int nHeight) {
  RECT rc = {static_cast<LONG>(state) * nWidth, 0, static_cast<LONG>(state + 1) * nWidth, nHeight};
  return rc;
}

// The first two calls return nFirstDelay, later ones nInterval. The second call sets bFast but
// still returns the long delay, so with the delay armed at the press there are three long waits.
UINT SkinRepeat::NextDelay(UINT nFirstDelay, UINT nInterval) {
  if (bFast) return nInterval;
  if (++nCount >= 2) bFast = true;
  return nFirstDelay;
}

// Follows the same schedule as the live timer: 250, 100 and 900 ms held give 0, 250, 500, 750 and
// 850; the next, 950, is past the end.
std::vector<DWORD> SkinRepeatTimes(UINT nFirstDelay, UINT nInterval, DWORD nHeldMs) {
  std::vector<DWORD> times;
  if (nFirstDelay == 0 && nInterval == 0) return times;
  SkinRepeat rep;
  rep.Start();
  DWORD t = 0;
  times.push_back(t);
  UINT delay = nFirstDelay;
  // A zero delay ends the list, as time would no longer advance and the loop would not finish.
  while (delay > 0 && t + delay <= nHeldMs) {
    t += delay;
    times.push_back(t);
    delay = rep.NextDelay(nFirstDelay, nInterval);
  }
  return times;
}

int SkinDib::Width() const {
  return info.size() >= sizeof(BITMAPINFOHEADER) ? Info()->bmiHeader.biWidth : 0;
}
int SkinDib::Height() const {
  if (info.size() < sizeof(BITMAPINFOHEADER)) return 0;
  const LONG h = Info()->bmiHeader.biHeight;
  // A negative biHeight marks rows stored top-down; callers get the plain row count.
  return h < 0 ? -h : h;
}

// The output is written only after every check has passed, so a failed load leaves *pDib as it
// was.
bool LoadSkinDib(const std::string& path, SkinDib* pDib) {
  if (path.empty()) return false;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<BYTE> data;
  BYTE buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
    data.insert(data.end(), buf, buf + n);
    if (data.size() > (64u << 20)) break;  // no skin bitmap is that large
  }
  fclose(f);
  if (data.size() < sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)) return false;
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER ih;
  // The headers are copied out because the info header starts at byte 14, which is not aligned for
  // its 32-bit fields.
  memcpy(&fh, data.data(), sizeof(fh));
  memcpy(&ih, data.data() + sizeof(fh), sizeof(ih));
  if (fh.bfType != 0x4D42 || ih.biSize != sizeof(BITMAPINFOHEADER)) return false;
  if (ih.biWidth <= 0 || ih.biHeight == 0 || ih.biWidth > 32768 || ih.biHeight > 32768 ||
      ih.biHeight < -32768)
    return false;
  if (ih.biCompression != BI_RGB) return false;
  int colors = 0;
  switch (ih.biBitCount) {
    case 1: colors = 2; break;
    case 4: colors = 16; break;
    case 8: colors = 256; break;
    case 16: case 24: case 32: break;
    default: return false;
  }
  if (ih.biClrUsed && colors && static_cast<int>(ih.biClrUsed) < colors) colors = ih.biClrUsed;
  // For 16 bits and up there is no palette and this is 40 bytes; a full 8-bit palette makes it 40
  // + 256 * 4 = 1064.
  const size_t infoSize = sizeof(ih) + colors * sizeof(RGBQUAD);
  if (sizeof(fh) + infoSize > data.size()) return false;
  // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 words,
  // so 32 bytes rather than 30.
  const size_t stride = ((static_cast<size_t>(ih.biBitCount) * ih.biWidth + 31) / 32) * 4;
  const size_t height = ih.biHeight < 0 ? -ih.biHeight : ih.biHeight;
  const size_t bitsSize = stride * height;
  // The offset is compared with the file size first, so the unsigned subtraction cannot wrap.
  if (fh.bfOffBits < sizeof(fh) + sizeof(ih) || fh.bfOffBits > data.size() ||
      data.size() - fh.bfOffBits < bitsSize)
    return false;
  pDib->info.assign(data.begin() + sizeof(fh), data.begin() + sizeof(fh) + infoSize);
  // The header is made to match what is stored: the palette entries kept, and the row bytes, which
  // uncompressed files may give as 0.
  reinterpret_cast<BITMAPINFOHEADER*>(pDib->info.data())->biClrUsed = colors;
  reinterpret_cast<BITMAPINFOHEADER*>(pDib->info.data())->biSizeImage = static_cast<DWORD>(bitsSize);
  pDib->bits.assign(data.begin() + fh.bfOffBits, data.begin() + fh.bfOffBits + bitsSize);
  return true;
}

// The caller owns the returned bitmap and frees it with DeleteObject.
HBITMAP SkinDibToBitmap(const SkinDib& dib, int x, int w, int h) {
  if (dib.info.empty() || w <= 0 || h <= 0) return nullptr;
  HDC hScreen = GetDC(nullptr);
  HBITMAP hBmp = CreateCompatibleBitmap(hScreen, w, h);
  HDC hMem = CreateCompatibleDC(hScreen);
  ReleaseDC(nullptr, hScreen);
  if (!hBmp || !hMem) {
    if (hBmp) DeleteObject(hBmp);
    if (hMem) DeleteDC(hMem);
    return nullptr;
  }
  HGDIOBJ old = SelectObject(hMem, hBmp);
  // Parts of the cell that the picture does not cover stay black.
  PatBlt(hMem, 0, 0, w, h, BLACKNESS);
  bool drawn = false;
  if (HDRAWDIB hdd = DrawDibOpen()) {
    drawn = DrawDibDraw(hdd, hMem, 0, 0, w, h, const_cast<BITMAPINFOHEADER*>(&dib.Info()->bmiHeader),
                        const_cast<BYTE*>(dib.bits.data()), x, 0, w, h, 0) != FALSE;
    DrawDibClose(hdd);
  }
  // Plain GDI takes over when DrawDib cannot draw. For a bottom-up picture 40 rows high and h =
  // 30, srcY is 10, which picks the top 30 rows as DrawDib does from y = 0.
  if (!drawn) {
    // Source rows of a bottom-up picture count from the bottom.
    const int srcY = dib.Info()->bmiHeader.biHeight > 0 ? dib.Height() - h : 0;
    SetDIBitsToDevice(hMem, 0, 0, w, h, x, srcY, 0, dib.Height(), dib.bits.data(), dib.Info(),
                      DIB_RGB_COLORS);
  }
  // The bitmap must leave this context before it is returned, since it cannot be selected into two
  // at once.
  SelectObject(hMem, old);
  DeleteDC(hMem);
  return hBmp;
}

void DrawSkinBitmap(HDC hdc, const RECT& rc, HBITMAP hBitmap, bool bTransparent, COLORREF crKey) {
  if (!hBitmap) return;
  BITMAP bm = {};
  if (!GetObjectA(hBitmap, sizeof(bm), &bm)) return;
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return;
  HDC hSrc = CreateCompatibleDC(hdc);
  HGDIOBJ oldSrc = SelectObject(hSrc, hBitmap);
  if (!bTransparent) {
    if (bm.bmWidth == w && bm.bmHeight == h) BitBlt(hdc, rc.left, rc.top, w, h, hSrc, 0, 0, SRCCOPY);
    else StretchBlt(hdc, rc.left, rc.top, w, h, hSrc, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
    SelectObject(hSrc, oldSrc);
    DeleteDC(hSrc);
    return;
  }
  // Picture at the target size.
  HDC hPic = CreateCompatibleDC(hdc);
  HBITMAP hPicBmp = CreateCompatibleBitmap(hdc, w, h);
  HGDIOBJ oldPic = SelectObject(hPic, hPicBmp);
  if (bm.bmWidth == w && bm.bmHeight == h) BitBlt(hPic, 0, 0, w, h, hSrc, 0, 0, SRCCOPY);
  else StretchBlt(hPic, 0, 0, w, h, hSrc, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  // One-bit mask: key colour white (background), the rest black.
  HDC hMask = CreateCompatibleDC(hdc);
  HBITMAP hMaskBmp = CreateBitmap(w, h, 1, 1, nullptr);
  HGDIOBJ oldMask = SelectObject(hMask, hMaskBmp);
  const COLORREF oldPicBk = SetBkColor(hPic, crKey);
  // Copying colour to one bit turns pixels equal to the source's background colour white, hence
  // crKey there. The mask is taken from the scaled copy so that it lines up with what is drawn.
  BitBlt(hMask, 0, 0, w, h, hPic, 0, 0, SRCCOPY);
  SetBkColor(hPic, oldPicBk);
  // One-bit sources are painted with the target's text and background colours, so black and white
  // are needed for the mask to work as an AND value.
  const COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
  const COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
  // XOR, AND, XOR: with target 5A and picture 0F the first step gives 55. Under white it stays 55
  // and the last step restores 5A; under black it becomes 00 and the last step leaves 0F.
  BitBlt(hdc, rc.left, rc.top, w, h, hPic, 0, 0, SRCINVERT);
  BitBlt(hdc, rc.left, rc.top, w, h, hMask, 0, 0, SRCAND);
  BitBlt(hdc, rc.left, rc.top, w, h, hPic, 0, 0, SRCINVERT);
  SetTextColor(hdc, oldText);
  SetBkColor(hdc, oldBk);
  SelectObject(hMask, oldMask);
  DeleteObject(hMaskBmp);
  DeleteDC(hMask);
  SelectObject(hPic, oldPic);
  DeleteObject(hPicBmp);
  DeleteDC(hPic);
  SelectObject(hSrc, oldSrc);
  DeleteDC(hSrc);
}

}  // namespace ts
