/*
 * Keeps a check-box tree as a flat list in display order, where an item's children are the deeper
 * items right after it. A check change enters through SetChecked, and ApplyRules settles the whole
 * list before the text methods read it. Add runs no rules, so items belong in before checks are
 * set.
 */
#include "advsearch/CheckComboItems.h"

void CheckComboItems::Add(const std::string& text, int nId, int nLevel) {
  if (m_items.empty()) {
    CheckComboItem all;
    all.strText = text;
    all.nId = -1;
    all.nLevel = 0;
    all.bSelectable = false;
    m_items.push_back(all);
  }
  CheckComboItem item;
  item.strText = text;
  item.nId = nId;
  item.nLevel = nLevel;
  m_items.push_back(item);
  if (nLevel > m_nMaxLevel) m_nMaxLevel = nLevel;
}

void CheckComboItems::SetChecked(int i, bool bChecked) {
  if (i < 0 || i >= Count()) return;
  m_items[i].bChecked = bChecked;
  ApplyRules(i);
}

void CheckComboItems::ApplyRules(int nChanged) {
  // Downwards: the deeper items right after the changed one take its state.
  const int level = m_items[nChanged].nLevel;
  // With levels 0, 1, 2, 2, 1, a change at index 1 reaches 2 and 3 and stops at 4.
  for (int i = nChanged + 1; i < Count() && m_items[i].nLevel > level; ++i) m_items[i].bChecked = m_items[nChanged].bChecked;
  // Upwards: a parent is checked exactly when all its children are.
  for (int L = m_nMaxLevel; L >= 1; --L) {
    int checked = 0, unchecked = 0;
    // Backwards, because children follow their parent: the counts are complete on reaching it.
    // Deepest level first, so each result feeds the next level up.
    for (int i = Count() - 1; i >= 0; --i) {
      if (m_items[i].nLevel == L) {
        if (m_items[i].bChecked) ++checked;
        else ++unchecked;
      } else if (m_items[i].nLevel == L - 1) {
        // An item without children keeps its own check.
        if (checked + unchecked > 0) m_items[i].bChecked = unchecked == 0;
        checked = unchecked = 0;
      }
    }
  }
}

int CheckComboItems::IndexOf(int nId) const {
  for (int i = 0; i < Count(); ++i)
    if (m_items[i].nId == nId) return i;
  return -1;
}

bool CheckComboItems::GetCheck(int nId) const {
  const int i = IndexOf(nId);
  return i >= 0 && m_items[i].bChecked;
}

std::string CheckComboItems::CheckedNames(const std::string& allText) const {
  if (GetCheck(-1)) return allText;
  std::string s;
  int n = 0;
  for (const CheckComboItem& it : m_items) {
    // A checked group is listed along with its children; only the root is skipped.
    if (!it.bSelectable || !it.bChecked) continue;
    if (n++) s += ", ";
    s += it.strText;
  }
  return n >= 2 ? "(" + s + ")" : s;
}

std::string CheckComboItems::CheckedIds(const std::string& allText) const {
  if (GetCheck(-1)) return allText;
  std::string s;
  int n = 0;
  for (const CheckComboItem& it : m_items) {
    if (!it.bSelectable || !it.bChecked) continue;
    if (n++) s += ", ";
    s += std::to_string(it.nId);
  }
  return n ? "(" + s + ")" : s;
}

std::string CheckComboToolTip(const std::string& names) {
  // 1,001 characters become 997 plus three dots, exactly 1,000.
  if (names.size() <= 1000) return names;
  return names.substr(0, 997) + "...";
}
