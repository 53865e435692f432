/*
 * Paints one line of text, then paints its keywords over it in their own colours. Draw measures
 * the text, places it in the rectangle, shortens it if asked to, and repeats the same output once
 * for each keyword run with a narrower clip.
 */
#include "quicksearch/HighlightTextDrawer.h"

#include <string>

namespace {

int Width(HDC hdc, const char* p, size_t n) {
  SIZE sz{};
  if (n == 0) return 0;
  GetTextExtentPoint32A(hdc, p, static_cast<int>(n), &sz);
  return sz.cx;
}

UINT FontCodePage(HDC hdc) {
  CHARSETINFO csi{};
  const int cs = GetTextCharset(hdc);
  // With TCI_SRCCHARSET the first argument carries the character set value itself, not an address,
  // hence the cast.
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(cs)), &csi, TCI_SRCCHARSET))
    return csi.ciACP;
  return CP_ACP;
}

}  // namespace

int CHighlightTextDrawer::Draw(HDC hdc, const char* pszText, const RECT& rc, UINT uFormat,
                               const KeywordHighlight* pHighlights, int nCount) {
  m_List = SortHighlights(pHighlights, nCount);
  const std::string text = pszText ? pszText : "";
  SIZE ext{};
  GetTextExtentPoint32A(hdc, text.c_str(), static_cast<int>(text.size()), &ext);
  const int w = rc.right - rc.left, h = rc.bottom - rc.top;
  int x = rc.left, y = rc.top;
  // Alignment applies only when the text fits. With a width of 100 and a text of 40, DT_CENTER
  // starts 30 to the right of rc.left; wider text starts at rc.left.
  if (w > ext.cx) {
    if (uFormat & DT_CENTER) x = rc.left + (w - ext.cx) / 2;
    else if (uFormat & DT_RIGHT) x = rc.right - ext.cx;
  }
  if (h > ext.cy) {
    if (uFormat & DT_VCENTER) y = rc.top + (h - ext.cy) / 2;
    else if (uFormat & DT_BOTTOM) y = rc.bottom - ext.cy;
  }

  size_t nDrawn = text.size();
  const COLORREF crOld = GetTextColor(hdc);
  if ((uFormat & DT_END_ELLIPSIS) && ext.cx > w) {
    const UINT cp = FontCodePage(hdc);
    const int ell = Width(hdc, "...", 3);
    // The lead byte test lets the cut respect double-byte characters of the font's code page.
    nDrawn = EllipsisPrefix(
        text, w, ell, [&](size_t n) { return Width(hdc, text.c_str(), n); },
        [cp](char c) { return IsDBCSLeadByteEx(cp, static_cast<BYTE>(c)) != FALSE; });
    x = rc.left;
    ExtTextOutA(hdc, x + Width(hdc, text.c_str(), nDrawn), y, ETO_CLIPPED, &rc, "...", 3, nullptr);
    if (nDrawn == 0) return 0;
  }
  ExtTextOutA(hdc, x, y, ETO_CLIPPED, &rc, text.c_str(), static_cast<UINT>(nDrawn), nullptr);

  for (const KeywordRun& r : KeywordRuns(text, nDrawn, m_List)) {
    RECT clip = rc;
    // The whole line is drawn again from the same x and only the clip shows the keyword, so the
    // coloured glyphs land exactly on those already drawn.
    clip.left = x + Width(hdc, text.c_str(), r.nStart);
    clip.right = x + Width(hdc, text.c_str(), r.nStart + r.nLen);
    if (clip.left < rc.left) clip.left = rc.left;
    if (clip.right > rc.right) clip.right = rc.right;
    if (clip.right <= clip.left) continue;
    SetTextColor(hdc, r.crColour);
    ExtTextOutA(hdc, x, y, ETO_CLIPPED, &clip, text.c_str(), static_cast<UINT>(nDrawn), nullptr);
  }
  SetTextColor(hdc, crOld);
  return 0;
}
