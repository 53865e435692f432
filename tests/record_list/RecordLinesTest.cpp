// Row texts, event icons, keyword highlights and where each keyword is painted.
#include <gtest/gtest.h>

#include <cstring>

#include "text/HighlightTextDrawer.h"
#include "text/RecordLines.h"
#include "core/TimeOps.h"
#include "taldb/TalDB.h"

namespace {

// lstrcpynA cuts a long keyword to the buffer and still terminates it.
KeywordHighlight H(int order, const char* kw, COLORREF c) {
  KeywordHighlight h{};
  h.nOrder = order;
  lstrcpynA(h.szKeyword, kw, sizeof h.szKeyword);
  h.crColour = c;
  return h;
}

const COLORREF kBase = RGB(0, 0, 0), kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255), kGreen = RGB(0, 128, 0);

TEST(RecordLines, EventImages) {
  // The codes sit on both sides of each change: 11 gives 11 but 12 gives 4, 26 gives 4 but 27
  // gives 0, 211 gives 3 but 212 gives 0.
  struct Case {
    int code, image;
  } cases[] = {{0, 0},  {1, 1},   {3, 3},   {11, 11}, {12, 4},  {26, 4}, {27, 0},
               {-5, 0}, {200, 0}, {201, 4}, {202, 3}, {211, 3}, {212, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.image, EventImageIndex(c.code)) << c.code;
}

TEST(RecordLines, ItemTimeAndContentTexts) {
  // Milliseconds are cut off, not rounded: 9:05:03.999 stays at second 03.
  EXPECT_EQ("09:05:03", FormatItemTime(ts::MakeTime(2024, 1, 2, 9, 5, 3, 999)));

  VARIANT v;
  // VariantInit sets VT_EMPTY, so an empty variant and VT_NULL are both shown to give an empty
  // text.
  VariantInit(&v);
  EXPECT_EQ("", ContentText(v));
  v.vt = VT_NULL;
  EXPECT_EQ("", ContentText(v));
  SYSTEMTIME t = ts::MakeTime(2024, 3, 9, 14, 7, 5);
  v.vt = VT_DATE;
  ASSERT_TRUE(SystemTimeToVariantTime(&t, &v.date));
  EXPECT_EQ("2024/03/09 14:07:05", ContentText(v));
  v.vt = VT_I4;
  v.lVal = -42;
  EXPECT_EQ("-42", ContentText(v));
  v.vt = VT_BSTR;
  // Overwriting vt by hand was fine so far because dates and integers own no memory. The BSTR
  // does, and VariantClear below frees it.
  v.bstrVal = SysAllocString(L"TOTAL 12.00");
  EXPECT_EQ("TOTAL 12.00", ContentText(v));
  VariantClear(&v);
}

TEST(RecordLines, HighlightsFollowTheColourKeyInKeyOrder) {
  KeywordColourTable table{};
  // Appends at nCount, which starts at 0 because the table is zeroed.
  auto add = [&](int key, int order, const char* kw, COLORREF c) {
    KeywordColour& e = table.aEntries[table.nCount++];
    e.nKey = key;
    e.nOrder = order;
    lstrcpynA(e.szKeyword, kw, sizeof e.szKeyword);
    e.crColour = c;
  };
  add(3, 1, "VOID", kRed);
  add(1, 7, "TOTAL", kBlue);
  add(32, 2, "CASH", kGreen);
  // Bit n of the mask stands for key n + 1: 0x5 has bits 0 and 2 set and selects keys 1 and 3.
  struct Case {
    DWORD mask;
    std::vector<std::string> keywords;
  } cases[] = {
      {0, {}},
      {0x1, {"TOTAL"}},
      {0x5, {"TOTAL", "VOID"}},          // ascending key number, not table order
      {0x2, {}},                         // key 2 has no definition
      {0x80000000u, {"CASH"}},           // bit 31 is key 32
      {0xFFFFFFFFu, {"TOTAL", "VOID", "CASH"}},
  };
  for (const Case& c : cases) {
    KeywordHighlight out[kMaxHighlights];
    int n = CollectHighlights(c.mask, table, out);
    // Must be an ASSERT: with a larger n the loop below would index past the end of c.keywords.
    ASSERT_EQ(c.keywords.size(), static_cast<size_t>(n)) << std::hex << c.mask;
    for (int i = 0; i < n; ++i) EXPECT_EQ(c.keywords[i], out[i].szKeyword);
  }
  KeywordHighlight out[kMaxHighlights];
  // 0x4 is bit 2, so key 3. Its order 1 and red must be copied along with the text "VOID".
  ASSERT_EQ(1, CollectHighlights(0x4, table, out));
  EXPECT_EQ(1, out[0].nOrder);
  EXPECT_EQ(kRed, out[0].crColour);
}

// The orders 5, 1, 5, 1, 3 sort to 1, 1, 3, 5, 5. Within a tie the input order holds, b before d
// and a before c, which gives "bdeac".
TEST(RecordLines, SortKeepsEqualOrdersAsGiven) {
  KeywordHighlight in[] = {H(5, "a", kRed), H(1, "b", kRed), H(5, "c", kRed), H(1, "d", kRed), H(3, "e", kRed)};
  std::vector<KeywordHighlight> s = SortHighlights(in, 5);
  std::string got;
  for (const KeywordHighlight& h : s) got += h.szKeyword;
  EXPECT_EQ("bdeac", got);
  // A null array yields an empty result even though the count says 3.
  EXPECT_TRUE(SortHighlights(nullptr, 3).empty());
}

// Runs the whole chain: sort by order, find the keyword runs, then resolve one colour per drawn
// character. In "ABC", "AB" with order 2 covers A and B, "BC" with order 1 covers B and C; B goes
// to the smaller order, hence "RBB". In "AAAA" the keyword "AAA" must be found at 0 and again at 1
// for the last A to turn green.
TEST(RecordLines, KeywordColoursPerCharacter) {
  struct Case {
    const char* name;
    std::string text;
    // Number of leading characters that are painted. "12.00" starts at index 6 of "TOTAL 12.00",
    // so 7 drawn characters colour just its "1".
    size_t drawn;
    std::vector<KeywordHighlight> highlights;
    std::string expect;  // per character: . base, R red, B blue, G green
  } cases[] = {
      {"smaller order wins the overlap", "ABC", 3, {H(2, "AB", kRed), H(1, "BC", kBlue)}, "RBB"},
      {"given order does not matter", "ABC", 3, {H(1, "BC", kBlue), H(2, "AB", kRed)}, "RBB"},
      {"every occurrence", "AB xx AB", 8, {H(1, "AB", kRed)}, "RR....RR"},
      {"overlapping occurrences", "AAAA", 4, {H(1, "AAA", kGreen)}, "GGGG"},
      {"case-sensitive", "Total TOTAL", 11, {H(1, "TOTAL", kRed)}, "......RRRRR"},
      {"cut at the drawn prefix", "TOTAL 12.00", 7, {H(1, "12.00", kRed)}, "......R"},
      {"starting beyond the prefix", "TOTAL 12.00", 6, {H(1, "12", kRed)}, "......"},
      {"no highlights", "abc", 3, {}, "..."},
  };
  for (const Case& c : cases) {
    std::vector<KeywordHighlight> sorted = SortHighlights(c.highlights.data(), static_cast<int>(c.highlights.size()));
    std::vector<COLORREF> col = ResolveColours(c.drawn, kBase, KeywordRuns(c.text, c.drawn, sorted));
    std::string got;
    // Any colour other than the three keyword colours prints as a dot, the base colour included.
    for (COLORREF x : col) got += x == kRed ? 'R' : x == kBlue ? 'B' : x == kGreen ? 'G' : '.';
    EXPECT_EQ(c.expect, got) << c.name;
  }
}

TEST(RecordLines, EllipsisPrefix) {
  // Every character 10 wide, "..." 9 wide.
  auto measure = [](size_t n) { return static_cast<int>(n) * 10; };
  auto noLead = [](char) { return false; };
  EXPECT_EQ(4u, EllipsisPrefix("TOTAL 12.00", 50, 9, measure, noLead));  // 40 + 9 < 50
  EXPECT_EQ(3u, EllipsisPrefix("TOTAL 12.00", 49, 9, measure, noLead));  // 40 + 9 is not below 49
  // One character needs 10 + 9 = 19, which is more than 12, so no text is kept.
  EXPECT_EQ(0u, EllipsisPrefix("TOTAL", 12, 9, measure, noLead));
  // A double-byte character is kept whole: lead bytes are '\x81'.
  auto lead = [](char c) { return c == '\x81'; };
  // The pair is '\x81' and 'x'; 'x' is no hex digit, so it ends the escape. By width alone two
  // bytes would fit (20 + 9 < 35), but that would split the pair, so the prefix falls back to 1.
  // At 40 the whole pair fits, as 30 + 9 < 40.
  EXPECT_EQ(1u, EllipsisPrefix("A\x81xB", 35, 9, measure, lead));  // "A" + whole pair would be 30 + 9
  EXPECT_EQ(3u, EllipsisPrefix("A\x81xB", 40, 9, measure, lead));
}

// The drawer paints the keyword's pixels in its colour and nothing else.
TEST(HighlightTextDrawer, PaintsOnlyTheKeywordSpan) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = 300;
  // A negative height makes the bitmap top-down, so row y starts at pixel y * 300. At 32 bits per
  // pixel the rows have no padding.
  bi.bmiHeader.biHeight = -20;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(bmp);
  HGDIOBJ old = SelectObject(dc, bmp);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  RECT rc{0, 0, 300, 20};
  FillRect(dc, &rc, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  KeywordHighlight hl[] = {H(1, "12", kRed)};
  CHighlightTextDrawer drawer;
  EXPECT_EQ(0, drawer.Draw(dc, "TOTAL 12.00", rc, DT_LEFT, hl, 1));
  // The drawer must put the caller's text colour back after painting in red.
  EXPECT_EQ(RGB(0, 0, 0), GetTextColor(dc));
  SIZE pre{}, key{};
  // Measuring the text before the keyword and the text up to its end gives the half-open column
  // span [pre.cx, key.cx) that should be red.
  GetTextExtentPoint32A(dc, "TOTAL ", 6, &pre);
  GetTextExtentPoint32A(dc, "TOTAL 12", 8, &key);
  // GDI may batch drawing calls; without the flush the pixels read below could be stale.
  GdiFlush();
  const DWORD* px = static_cast<const DWORD*>(bits);
  int redIn = 0, redOut = 0, blackOut = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 300; ++x) {
      // The mask drops the unused high byte. Red is 0xFF0000 here, whereas the COLORREF from
      // RGB(255, 0, 0) is 0x0000FF.
      DWORD p = px[y * 300 + x] & 0xFFFFFF;  // 0x00RRGGBB
      bool inSpan = x >= pre.cx && x < key.cx;
      if (p == 0xFF0000) (inSpan ? redIn : redOut)++;
      if (p == 0x000000 && !inSpan) ++blackOut;
      // Black inside the span would mean the keyword was also painted in the base colour, for
      // example underneath the red.
      if (p == 0x000000 && inSpan) ADD_FAILURE() << "black pixel inside the keyword at " << x;
    }
  // The limits of 10 only prove that text was painted at all; exact counts depend on the font.
  EXPECT_GT(redIn, 10);
  EXPECT_EQ(0, redOut);
  EXPECT_GT(blackOut, 10);
  // A bitmap cannot be deleted while it is selected into a DC, so the old objects go back first.
  SelectObject(dc, oldFont);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

// Left to right and right to left, whole and shortened: where the keyword's colour lands,
// and where "..." goes (after the prefix, or at its start on the left for right to left).
TEST(HighlightTextDrawer, RightToLeftPutsTheEllipsisAtThePrefixStart) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  const int W = 300, kH = 20;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = W;
  bi.bmiHeader.biHeight = -kH;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  ASSERT_TRUE(bmp);
  HGDIOBJ old = SelectObject(dc, bmp);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
  SetBkMode(dc, TRANSPARENT);
  auto width = [dc](const char* t) {
    SIZE sz{};
    GetTextExtentPoint32A(dc, t, lstrlenA(t), &sz);
    return static_cast<int>(sz.cx);
  };
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const int ell = width("..."), pre = width("TOTAL "), key = width("TOTAL 12");
  // The extra pixel leaves the prefix and dots strictly narrower than the rectangle, the condition
  // the EllipsisPrefix cases use.
  const int narrow = key + ell + 1;  // room for "TOTAL 12" and "...", not for the whole text
  struct Case {
    UINT format;
    int right;      // of the rectangle
    // Dots on the left push the prefix right by their width, so the red span becomes [pre + ell,
    // key + ell). Right-to-left reading without shortening shifts nothing.
    int keyShift;   // the keyword's span moves right by this
    bool dotsLeft;  // "..." in the first columns
  } cases[] = {
      {DT_LEFT, W, 0, false},
      {DT_LEFT | DT_RTLREADING, W, 0, false},
      {DT_LEFT | DT_END_ELLIPSIS, narrow, 0, false},
      {DT_LEFT | DT_END_ELLIPSIS | DT_RTLREADING, narrow, ell, true},
  };
  KeywordHighlight hl[] = {H(1, "12", kRed)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    RECT all{0, 0, W, kH};
    // The cases share one bitmap, so each starts from white; otherwise ink from the case before
    // would be counted.
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(0, 0, 0));
    // For the shortened cases the rectangle is narrower than the bitmap, which leaves columns on
    // the right where overflow can be seen.
    RECT rc{0, 0, c.right, kH};
    CHighlightTextDrawer drawer;
    EXPECT_EQ(0, drawer.Draw(dc, "TOTAL 12.00 CASH", rc, c.format, hl, 1));
    GdiFlush();
    const DWORD* px = static_cast<const DWORD*>(bits);
    int redIn = 0, redOut = 0, tallInFirst = 0, inkFirst = 0, inkBeyond = 0;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < W; ++x) {
        const DWORD p = px[y * W + x] & 0xFFFFFF;
        const bool inSpan = x >= pre + c.keyShift && x < key + c.keyShift;
        if (p == 0xFF0000) (inSpan ? redIn : redOut)++;
        if (p == 0x000000 && x < ell) {
          ++inkFirst;
          if (y < tm.tmAscent / 2) ++tallInFirst;  // dots sit on the base line; "T" does not
        }
        // Counts any colour but white, so keyword ink past the edge is caught as well as black.
        if (p != 0xFFFFFF && x >= c.right) ++inkBeyond;
      }
    EXPECT_GT(redIn, 10);
    EXPECT_EQ(0, redOut);
    // Guards the next check: an empty first strip would also have no tall ink and would pass for
    // dots.
    EXPECT_GT(inkFirst, 0);
    EXPECT_EQ(c.dotsLeft, tallInFirst == 0) << tallInFirst;
    EXPECT_EQ(0, inkBeyond) << "clipped to the rectangle";
  }
  SelectObject(dc, oldFont);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
}

}  // namespace
