// The items of the POS selection combo and their pure rules: the check propagation down
// to the children and up to the parents, the face text and the checked-id text.
#pragma once
#include <string>
#include <vector>

struct CheckComboItem {
  std::string strText;
  int nId = -1;      // -1 for the "all" item
  int nLevel = 0;    // 0 for the "all" item
  bool bChecked = false;
  bool bSelectable = true;  // false for the "all" item
};

class CheckComboItems {
 public:
  // Appends an item; the first call first appends the "all" item (id -1, level 0).
  void Add(const std::string& text, int nId, int nLevel);
  int Count() const { return static_cast<int>(m_items.size()); }
  const CheckComboItem& At(int i) const { return m_items[i]; }
  int MaxLevel() const { return m_nMaxLevel; }

  // Sets the check of item i and runs the rules (children take it, parents follow).
  void SetChecked(int i, bool bChecked);
  // Check state of the first item with the id (-1: the "all" item); false without one.
  bool GetCheck(int nId) const;
  // Index of the first item with the id, -1 without one.
  int IndexOf(int nId) const;

  // allText when the "all" item is checked; else the checked names joined by ", ", in
  // parentheses from two names on; empty when none is checked.
  std::string CheckedNames(const std::string& allText) const;
  // allText when the "all" item is checked; else "(0, 3)" of the checked ids (also for
  // one id); empty when none is checked.
  std::string CheckedIds(const std::string& allText) const;

 private:
  void ApplyRules(int nChanged);
  std::vector<CheckComboItem> m_items;
  int m_nMaxLevel = 0;
};

// Tool tip text of a selection: cut to 997 characters and "..." when longer than 1,000.
std::string CheckComboToolTip(const std::string& names);
