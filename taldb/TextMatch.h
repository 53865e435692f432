// The text rule of the record finds: the field's text, upper-cased, contains the search
// text, upper-cased (a plain substring: no wildcards, no escapes). Both sides are compared
// in UTF-16 with the system's upper-case mapping of each character, so a find looks at the
// stored text itself, without converting or allocating per record. Header only, shared by
// the record store and the code that finds with it.
#pragma once
#include <windows.h>

#include <string>

namespace taldb {

// Upper case of every UTF-16 unit, from the system's mapping (surrogates map to themselves).
class UpperTable {
 public:
  static const UpperTable& Get() {
    static const UpperTable t;
    return t;
  }
  wchar_t operator()(wchar_t c) const { return m_map[static_cast<unsigned short>(c)]; }
  // Whether the characters whose upper case is the ASCII character c are only c and its
  // ASCII lower case: a database that folds ASCII case only finds exactly what this rule finds.
  bool AsciiOnlyPreimage(wchar_t c) const { return c < 128 && m_asciiOnly[c]; }

 private:
  UpperTable() {
    for (unsigned i = 0; i < 65536; ++i) m_map[i] = static_cast<wchar_t>(i);
    // Surrogate halves stay as they are; everything else through the system in one call.
    CharUpperBuffW(m_map, 0xD800);
    CharUpperBuffW(m_map + 0xE000, 0x10000 - 0xE000);
    int preimages[128] = {};
    for (unsigned i = 0; i < 65536; ++i) {
      unsigned u = static_cast<unsigned short>(m_map[i]);
      if (u < 128) ++preimages[u];
    }
    for (unsigned c = 0; c < 128; ++c) {
      const bool letter = c >= 'A' && c <= 'Z';
      m_asciiOnly[c] = static_cast<unsigned short>(m_map[c]) == c &&
                       preimages[c] == (letter ? 2 : 1) &&
                       (!letter || static_cast<unsigned short>(m_map[c + 32]) == c);
    }
  }
  wchar_t m_map[65536];
  bool m_asciiOnly[128];
};

// The search text as the finds compare it: ANSI text to UTF-16, upper-cased.
inline std::wstring UpperSearchText(const char* pszText) {
  std::wstring w;
  if (!pszText || !*pszText) return w;
  int n = MultiByteToWideChar(CP_ACP, 0, pszText, -1, nullptr, 0);
  if (n <= 1) return w;
  w.resize(n - 1);
  MultiByteToWideChar(CP_ACP, 0, pszText, -1, &w[0], n);
  const UpperTable& up = UpperTable::Get();
  for (wchar_t& c : w) c = up(c);
  return w;
}

// Whether text[0..n) contains the upper-cased needle under the rule above.
inline bool ContainsUpper(const wchar_t* text, size_t n, const std::wstring& needle) {
  const size_t m = needle.size();
  if (m == 0 || n < m) return false;
  const UpperTable& up = UpperTable::Get();
  const wchar_t first = needle[0];
  for (size_t i = 0; i + m <= n; ++i) {
    if (up(text[i]) != first) continue;
    size_t j = 1;
    while (j < m && up(text[i + j]) == needle[j]) ++j;
    if (j == m) return true;
  }
  return false;
}

}  // namespace taldb
