// Rules of the secondary dialogs kept apart from their windows: the favourite list of
// the preferences, the recent-text list and the condition test of the search dialog,
// the number fields and spins of the display time dialog.
#pragma once
#include <string>
#include <vector>

#include "dialogs/SearchCondition.h"

namespace dlg {

typedef std::vector<std::string> Texts;

bool EqualNoCase(const std::string& a, const std::string& b);
// Index of the first text equal to t ignoring case, skipping index `skip`; -1 if none.
int FindNoCase(const Texts& texts, const std::string& t, int skip = -1);
// True when two entries are equal ignoring case.
bool HasDuplicateNoCase(const Texts& texts);

// ---- Favourite texts (preferences) -------------------------------------------------

const int kFavoriteLimit = 100;
// "%s %d" of base and 1, 2, 3 ... : the first that equals no entry ignoring case.
std::string MakeNewText(const Texts& texts, const std::string& base);
// "%d / %d" of count and the limit.
std::string FavoriteCounter(int nCount);
// An in-place edit replaces the item only when the text changed (case-sensitive) and is
// not empty or blanks only.
bool EditReplacesItem(const std::string& before, const std::string& after);

// ---- Recent texts (search condition) -------------------------------------------------

const int kRecentLimit = 10;
// Remembers an accepted find text: a favourite text (ignoring case) only cuts the list to
// 10; otherwise the first equal entry (ignoring case) goes, the text is put in front and
// the list is cut to 10.
void RememberText(Texts* recent, const Texts& favorites, const std::string& text);

// Whether the search dialog's condition can be accepted for POS (nMode 0) or monitor
// records (1).
enum class ConditionCheck { Ok, NoCondition, NoText };
ConditionCheck CheckCondition(const SearchCondition& c, int nMode);

// Width the drop-down list of a combo needs: the widest item plus two window edges and a
// scroll bar; 0 when the current width is enough.
int DropDownWidth(int nWidestText, int cxEdge, int cxVScroll, int nCurrentWidth);

// ---- Number fields (display time) ------------------------------------------------------

enum class UIntField { Ok, NotNumber, OutOfRange };
// An unsigned decimal number, blanks around it allowed, within lo..hi.
UIntField ParseUIntField(const std::string& text, unsigned lo, unsigned hi, unsigned* pValue);
// New value of a spin: position plus change, kept within lo..hi.
int SpinValue(int nPos, int nDelta, int lo, int hi);

}  // namespace dlg
