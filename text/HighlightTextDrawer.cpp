#include "text/HighlightTextDrawer.h"

#include <algorithm>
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
  if (TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(cs)), &csi, TCI_SRCCHARSET))
    return csi.ciACP;
  return CP_ACP;
}

// Horizontal spans, from x, of the characters [start, start + len) of the first n characters
// as drawn right to left: the visual positions of the characters (GetCharacterPlacement with
// reordering) and the advances in display order. False when the placement is not known.
bool VisualSpan(HDC hdc, const std::string& text, size_t n, size_t start, size_t len, int* pLeft, int* pRight) {
  if (n == 0 || start + len > n) return false;
  std::vector<UINT> order(n);
  std::vector<int> dx(n);
  GCP_RESULTSA r{};
  r.lStructSize = sizeof r;
  r.lpOrder = order.data();
  r.lpDx = dx.data();
  r.nGlyphs = static_cast<UINT>(n);
  if (!GetCharacterPlacementA(hdc, text.c_str(), static_cast<int>(n), 0, &r, GCP_REORDER)) return false;
  UINT lo = ~0u, hi = 0;
  for (size_t i = start; i < start + len; ++i) {
    if (order[i] >= n) return false;
    lo = std::min(lo, order[i]);
    hi = std::max(hi, order[i]);
  }
  int x = 0;
  for (UINT v = 0; v <= hi; ++v) {
    if (v == lo) *pLeft = x;
    x += dx[v];
  }
  *pRight = x;
  return true;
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
  if (w > ext.cx) {
    if (uFormat & DT_CENTER) x = rc.left + (w - ext.cx) / 2;
    else if (uFormat & DT_RIGHT) x = rc.right - ext.cx;
  }
  if (h > ext.cy) {
    if (uFormat & DT_VCENTER) y = rc.top + (h - ext.cy) / 2;
    else if (uFormat & DT_BOTTOM) y = rc.bottom - ext.cy;
  }

  const bool rtl = (uFormat & DT_RTLREADING) != 0;
  const UINT options = ETO_CLIPPED | (rtl ? ETO_RTLREADING : 0);
  size_t nDrawn = text.size();
  const COLORREF crOld = GetTextColor(hdc);
  if ((uFormat & DT_END_ELLIPSIS) && ext.cx > w) {
    const UINT cp = FontCodePage(hdc);
    const int ell = Width(hdc, "...", 3);
    nDrawn = EllipsisPrefix(
        text, w, ell, [&](size_t n) { return Width(hdc, text.c_str(), n); },
        [cp](char c) { return IsDBCSLeadByteEx(cp, static_cast<BYTE>(c)) != FALSE; });
    x = rc.left;
    // Right to left the text ends on the left: "..." at the start of the prefix, which follows it.
    if (rtl) {
      ExtTextOutA(hdc, x, y, options, &rc, "...", 3, nullptr);
      x += ell;
    } else {
      ExtTextOutA(hdc, x + Width(hdc, text.c_str(), nDrawn), y, options, &rc, "...", 3, nullptr);
    }
    if (nDrawn == 0) return 0;
  }
  ExtTextOutA(hdc, x, y, options, &rc, text.c_str(), static_cast<UINT>(nDrawn), nullptr);

  for (const KeywordRun& r : KeywordRuns(text, nDrawn, m_List)) {
    RECT clip = rc;
    int left = Width(hdc, text.c_str(), r.nStart), right = Width(hdc, text.c_str(), r.nStart + r.nLen);
    if (rtl) VisualSpan(hdc, text, nDrawn, r.nStart, r.nLen, &left, &right);
    clip.left = x + left;
    clip.right = x + right;
    if (clip.left < rc.left) clip.left = rc.left;
    if (clip.right > rc.right) clip.right = rc.right;
    if (clip.right <= clip.left) continue;
    SetTextColor(hdc, r.crColour);
    ExtTextOutA(hdc, x, y, options, &clip, text.c_str(), static_cast<UINT>(nDrawn), nullptr);
  }
  SetTextColor(hdc, crOld);
  return 0;
}
