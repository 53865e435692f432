#include "text/RecordLines.h"

#include <cstdio>
#include <cstring>

#include "taldb/TalDB.h"

int EventImageIndex(int e) {
  if ((e >= 12 && e <= 26) || e == 201) return 4;
  if (e >= 202 && e <= 211) return 3;
  if (e >= 0 && e <= 11) return e;
  return 0;
}

ColumnWidths ListColumnWidths(int nWidth, bool bShowTime) {
  if (!bShowTime) return ColumnWidths{nWidth - 16, 0};
  return ColumnWidths{nWidth - nWidth / 4 - 16, nWidth / 4};
}

std::string FormatItemTime(const SYSTEMTIME& t) {
  char buf[16];
  snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
  return buf;
}

namespace {

std::string Narrow(BSTR b) {
  if (!b) return std::string();
  int n = WideCharToMultiByte(CP_ACP, 0, b, static_cast<int>(SysStringLen(b)), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  if (n > 0) WideCharToMultiByte(CP_ACP, 0, b, static_cast<int>(SysStringLen(b)), &s[0], n, nullptr, nullptr);
  return s;
}

}  // namespace

std::string ContentText(const VARIANT& v) {
  if (v.vt == VT_EMPTY || v.vt == VT_NULL) return std::string();
  if (v.vt == VT_DATE) {
    SYSTEMTIME t{};
    if (!VariantTimeToSystemTime(v.date, &t)) return std::string();
    char buf[32];
    snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    return buf;
  }
  if (v.vt == VT_BSTR) return Narrow(v.bstrVal);
  VARIANT s;
  VariantInit(&s);
  std::string out;
  if (SUCCEEDED(VariantChangeType(&s, const_cast<VARIANT*>(&v), 0, VT_BSTR))) out = Narrow(s.bstrVal);
  VariantClear(&s);
  return out;
}

int CollectHighlights(DWORD dwMask, const KeywordColourTable& table, KeywordHighlight* pOut) {
  int n = 0;
  for (int key = 1; key <= 32 && n < kMaxHighlights; ++key) {
    if (!(dwMask & (1u << (key - 1)))) continue;
    for (int k = 0; k < table.nCount && k < KeywordColourTable::kMaxEntries; ++k) {
      const KeywordColour& e = table.aEntries[k];
      if (e.nKey != key) continue;
      KeywordHighlight& h = pOut[n++];
      h.nOrder = e.nOrder;
      lstrcpynA(h.szKeyword, e.szKeyword, sizeof h.szKeyword);
      h.crColour = e.crColour;
      break;
    }
  }
  return n;
}

std::vector<KeywordHighlight> SortHighlights(const KeywordHighlight* p, int n) {
  std::vector<KeywordHighlight> out;
  for (int i = 0; p && i < n; ++i) {
    auto it = out.begin();
    while (it != out.end() && it->nOrder <= p[i].nOrder) ++it;
    out.insert(it, p[i]);
  }
  return out;
}

std::vector<KeywordRun> KeywordRuns(const std::string& text, size_t nDrawn,
                                    const std::vector<KeywordHighlight>& sorted) {
  std::vector<KeywordRun> runs;
  if (nDrawn > text.size()) nDrawn = text.size();
  for (auto h = sorted.rbegin(); h != sorted.rend(); ++h) {
    const size_t len = strnlen(h->szKeyword, sizeof h->szKeyword);
    if (len == 0) continue;
    const std::string key(h->szKeyword, len);
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + 1)) {
      if (at >= nDrawn) break;
      runs.push_back({at, (at + len > nDrawn ? nDrawn - at : len), h->crColour});
    }
  }
  return runs;
}

std::vector<COLORREF> ResolveColours(size_t nDrawn, COLORREF crBase, const std::vector<KeywordRun>& runs) {
  std::vector<COLORREF> c(nDrawn, crBase);
  for (const KeywordRun& r : runs)
    for (size_t i = r.nStart; i < r.nStart + r.nLen && i < nDrawn; ++i) c[i] = r.crColour;
  return c;
}

size_t EllipsisPrefix(const std::string& text, int nMaxWidth, int nEllipsisWidth,
                      const std::function<int(size_t)>& measure, const std::function<bool(char)>& isLead) {
  size_t best = 0;
  size_t i = 0;
  while (i < text.size()) {
    size_t next = i + ((isLead && isLead(text[i]) && i + 1 < text.size()) ? 2 : 1);
    if (measure(next) + nEllipsisWidth >= nMaxWidth) break;
    best = next;
    i = next;
  }
  return best;
}
