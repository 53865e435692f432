/*
 * Makes the dialogs' decisions as plain functions on strings and numbers, with no window calls.
 * EqualNoCase carries the text rules: FindNoCase searches with it, and the duplicate check, the
 * naming of new items and the recent list build on that search.
 */
#include "dialogs/DialogRules.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>

namespace dlg {

bool EqualNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower needs a value in the unsigned char range; a negative char would be undefined
    // behaviour.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

int FindNoCase(const Texts& texts, const std::string& t, int skip) {
  for (size_t i = 0; i < texts.size(); ++i) {
    if (static_cast<int>(i) != skip && EqualNoCase(texts[i], t)) return static_cast<int>(i);
  }
  return -1;
}

bool HasDuplicateNoCase(const Texts& texts) {
  for (size_t i = 0; i < texts.size(); ++i) {
    if (FindNoCase(texts, texts[i], static_cast<int>(i)) > static_cast<int>(i)) return true;
  }
  return false;
}

std::string MakeNewText(const Texts& texts, const std::string& base) {
  for (int n = 1;; ++n) {
    std::string t = base + " " + std::to_string(n);
    // Takes the first free number: with "Text 1" and "text 2" present, the base "Text" gives "Text
    // 3".
    if (FindNoCase(texts, t) < 0) return t;
  }
}

std::string FavoriteCounter(int nCount) {
  char sz[32];
  snprintf(sz, sizeof(sz), "%d / %d", nCount, kFavoriteLimit);
  return sz;
}

bool EditReplacesItem(const std::string& before, const std::string& after) {
  if (after == before) return false;
  return after.find_first_not_of(" \t\r\n") != std::string::npos;
}

void RememberText(Texts* recent, const Texts& favorites, const std::string& text) {
  // A text among the favorites leaves the order of the recent ones alone; another text moves to
  // the front, without a second copy.
  if (FindNoCase(favorites, text) < 0) {
    int i = FindNoCase(*recent, text);
    if (i >= 0) recent->erase(recent->begin() + i);
    recent->insert(recent->begin(), text);
  }
  if (recent->size() > static_cast<size_t>(kRecentLimit)) recent->resize(kRecentLimit);
}

ConditionCheck CheckCondition(const SearchCondition& c, int nMode) {
  const bool any = nMode == 0 ? (c.bPosEvent || c.bFindText || c.bStartTime)
                              : (c.bMotion || c.bAlarm || c.bStartTime);
  if (!any) return ConditionCheck::NoCondition;
  if (c.bFindText && c.strText.empty()) return ConditionCheck::NoText;
  return ConditionCheck::Ok;
}

int DropDownWidth(int nWidestText, int cxEdge, int cxVScroll, int nCurrentWidth) {
  // A text of 180, edges of 2 and a scroll bar of 17 need 201. A current width of 150 returns 201,
  // and one of 220 returns 0.
  const int need = nWidestText + 2 * cxEdge + cxVScroll;
  return nCurrentWidth < need ? need : 0;
}

UIntField ParseUIntField(const std::string& text, unsigned lo, unsigned hi, unsigned* pValue) {
  size_t b = text.find_first_not_of(" \t");
  if (b == std::string::npos) return UIntField::NotNumber;
  size_t e = text.find_last_not_of(" \t") + 1;
  unsigned long long v = 0;
  for (size_t i = b; i < e; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return UIntField::NotNumber;
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
    // Tested after each digit, so v cannot overflow its 64 bits however long the text is.
    if (v > UINT_MAX) return UIntField::NotNumber;
  }
  // *pValue is left untouched unless the result is Ok.
  if (v < lo || v > hi) return UIntField::OutOfRange;
  *pValue = static_cast<unsigned>(v);
  return UIntField::Ok;
}

int SpinValue(int nPos, int nDelta, int lo, int hi) {
  // Added as long long, so that a position near INT_MAX cannot overflow before it is clamped.
  long long v = static_cast<long long>(nPos) + nDelta;
  if (v < lo) v = lo;
  if (v > hi) v = hi;
  return static_cast<int>(v);
}

}  // namespace dlg
