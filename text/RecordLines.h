// Pure pieces of the POS record list: row data, event icons, time and content texts,
// keyword highlights picked by a record's colour key, and where each highlight paints.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <functional>
#include <string>
#include <vector>

struct KeywordColourTable;

// One keyword to paint in its own colour (copied as a whole).
struct KeywordHighlight {
  int nOrder;          // smaller values win where keywords overlap
  char szKeyword[64];  // NUL-terminated
  COLORREF crColour;
};

enum { kMaxHighlights = 32 };

// Image of the event icon strip for an event code (EVENT + 1).
int EventImageIndex(int nEventCode);

// Column widths of a list whose columns share nWidth pixels: the icon column 16, the
// time column (when shown) a quarter, the "Event" column the rest.
struct ColumnWidths {
  int nEvent;
  int nTime;
};
ColumnWidths ListColumnWidths(int nWidth, bool bShowTime);

// "hh:mm:ss" of a time.
std::string FormatItemTime(const SYSTEMTIME& t);

// CONTENT as row text: a date as "%Y/%m/%d %H:%M:%S", a string as is, any other value
// converted to a string; null or empty gives "".
std::string ContentText(const VARIANT& v);

// The definitions whose key number's bit (key i: bit i-1) is set in the mask, in
// ascending key number; at most kMaxHighlights. Returns the number written.
int CollectHighlights(DWORD dwMask, const KeywordColourTable& table, KeywordHighlight* pOut);

// Highlights sorted by order value, ascending; equal values keep their given order.
std::vector<KeywordHighlight> SortHighlights(const KeywordHighlight* p, int n);

// One painted occurrence: characters [nStart, nStart + nLen) in a colour.
struct KeywordRun {
  size_t nStart;
  size_t nLen;
  COLORREF crColour;
};

// Occurrences to paint over the drawn part of the text (its first nDrawn characters),
// in paint order: highlights from the largest order value down, so later runs win.
// Matching is exact and case-sensitive; occurrences may overlap; an occurrence starting
// at or beyond nDrawn ends that keyword, and one crossing it is cut there.
std::vector<KeywordRun> KeywordRuns(const std::string& text, size_t nDrawn, const std::vector<KeywordHighlight>& sorted);

// Colour of every drawn character after painting the runs over the base colour.
std::vector<COLORREF> ResolveColours(size_t nDrawn, COLORREF crBase, const std::vector<KeywordRun>& runs);

// Length of the longest prefix whose width plus the ellipsis width stays below nMaxWidth;
// double-byte characters (isLead true for their first byte) are kept whole.
// measure(n) is the width of the first n characters.
size_t EllipsisPrefix(const std::string& text, int nMaxWidth, int nEllipsisWidth,
                      const std::function<int(size_t)>& measure, const std::function<bool(char)>& isLead);
