// Draws a line of text with its keywords painted in their own colours (record lists).
#pragma once
#include <windows.h>

#include <vector>

#include "text/RecordLines.h"

class CHighlightTextDrawer {
 public:
  // Draws text in rc with the device context's font and text colour, then every occurrence
  // of each highlight's keyword in the highlight's colour (smaller order values on top).
  // Format: DT_CENTER / DT_RIGHT, DT_VCENTER / DT_BOTTOM, DT_END_ELLIPSIS, DT_RTLREADING
  // (right-to-left reading order: ETO_RTLREADING, "..." at the start of a shortened text's
  // prefix, keywords at their reordered places). Returns 0.
  int Draw(HDC hdc, const char* pszText, const RECT& rc, UINT uFormat, const KeywordHighlight* pHighlights,
           int nCount);

 private:
  std::vector<KeywordHighlight> m_List;
};
