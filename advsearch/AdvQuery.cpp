/*
 * Turns the operator's search conditions into SQL text, one statement for each hour of a day, and
 * keeps the list of recent search texts. The clause builders feed BuildExtraConditions, whose
 * result ends the WHERE part of every register's SELECT. DaySlots cuts a day into hour pieces, and
 * BuildSlotSql or BuildSlotCountSql turns a piece into a query. Both go through JoinRegisterParts,
 * so rows and counts come from the same conditions.
 */
#include "advsearch/AdvQuery.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/TimeOps.h"
#include "store/DayDbList.h"

// Rounds up: 16 registers give (16 + 31) / 32 = 1 word, 33 give 2.
int RegisterMaskWords(int nPosCount) { return nPosCount <= 0 ? 0 : (nPosCount + 31) / 32; }

std::string BuildTextClause(const std::string& text) {
  if (text.empty()) return std::string();
  std::string s = "CONTENT LIKE '%";
  for (char c : text) {
    s += c;
    // A lone quote would end the SQL literal early: O'Neil becomes LIKE '%O''Neil%'.
    if (c == '\'') s += '\'';
  }
  s += "%'";
  return s;
}

std::string BuildEventClause(int nEvent) { return "EVENT=" + std::to_string(nEvent); }

// Each clause brings its own leading AND because the result is appended straight after the BETWEEN
// condition; with both clauses empty the statement is still complete.
std::string BuildExtraConditions(const std::string& eventClause, const std::string& textClause) {
  std::string s;
  if (!eventClause.empty()) s += " AND " + eventClause;
  if (!textClause.empty()) s += " AND " + textClause;
  return s;
}

void RegisterMaskFromIds(bool bAll, const std::string& checkedIds, std::vector<DWORD>* pMask) {
  for (DWORD& w : *pMask) w = bAll ? 0xFFFFFFFFu : 0;
  if (bAll || pMask->empty() || checkedIds.size() < 2) return;
  // "(0, 2, 5)": the numbers between the parentheses, in ascending order.
  std::vector<long> tokens;
  const std::string inner = checkedIds.substr(1, checkedIds.size() - 2);
  size_t at = 0;
  // The last number has no comma behind it: comma is then set to the end of the text and at to one
  // past it, which ends the loop.
  while (at <= inner.size()) {
    size_t comma = inner.find(',', at);
    if (comma == std::string::npos) comma = inner.size();
    // strtol skips the blank after a comma, so " 2" reads as 2.
    tokens.push_back(strtol(inner.substr(at, comma - at).c_str(), nullptr, 10));
    at = comma + 1;
  }
  size_t next = 0;
  // Bits and numbers advance together, which needs ascending numbers without duplicates: one that
  // is out of order never matches and blocks those behind it. For 0, 2, 5 the word becomes 1 + 4 +
  // 32 = 37.
  for (int bit = 0; bit < 32 && next < tokens.size(); ++bit) {
    if (bit == tokens[next]) {  // POS number bit + 1 = id + 1
      (*pMask)[0] |= 1u << bit;
      ++next;
    }
  }
}

std::vector<int> MaskRegisters(const std::vector<DWORD>& mask) {
  std::vector<int> regs;
  if (mask.empty()) return regs;
  // Stops at kAdvPosCount, so bits 16 to 31, which an all-registers mask sets too, name no
  // register.
  for (int r = 1; r <= kAdvPosCount; ++r)
    if (mask[0] & (1u << (r - 1))) regs.push_back(r);
  return regs;
}

SYSTEMTIME PeriodTime(const SYSTEMTIME& date, const SYSTEMTIME& time, bool bEnd) {
  SYSTEMTIME t{};
  t.wYear = date.wYear;
  t.wMonth = date.wMonth;
  t.wDay = date.wDay;
  t.wHour = time.wHour;
  t.wMinute = time.wMinute;
  t.wSecond = time.wSecond;
  t.wMilliseconds = bEnd ? 999 : 0;
  return t;
}

std::vector<AdvSlot> DaySlots(const SYSTEMTIME& day, const SYSTEMTIME& periodStart, const SYSTEMTIME& periodEnd) {
  std::vector<AdvSlot> slots;
  SYSTEMTIME s = ts::DateOf(day);
  for (int h = 0; h < 24; ++h) {
    s.wHour = static_cast<WORD>(h);
    SYSTEMTIME e = s;
    // The slot ends one second before the next begins: BETWEEN includes both ends, so a shared
    // boundary would return a row in two slots.
    e.wMinute = 59;
    e.wSecond = 59;
    if (ts::CompareTime(s, periodEnd) > 0 || ts::CompareTime(e, periodStart) < 0) continue;
    AdvSlot slot;
    // A period from 09:30:00 to 11:15:00 gives 09:30:00-09:59:59, 10:00:00-10:59:59 and
    // 11:00:00-11:15:00.
    slot.From = ts::CompareTime(s, periodStart) < 0 ? periodStart : s;
    slot.To = ts::CompareTime(e, periodEnd) > 0 ? periodEnd : e;
    slots.push_back(slot);
  }
  return slots;
}

long long PeriodDayCount(const SYSTEMTIME& periodStart, const SYSTEMTIME& periodEnd) {
  if (!ts::IsValidTime(periodStart) || !ts::IsValidTime(periodEnd)) return 0;
  // Both end dates count: the 3rd to the 5th of a month gives 5 - 3 + 1 = 3 days.
  const long long n = ts::DayNumber(periodEnd) - ts::DayNumber(periodStart) + 1;
  return n > 0 ? n : 0;
}

SYSTEMTIME PeriodDay(const SYSTEMTIME& periodStart, long long d) {
  SYSTEMTIME t = ts::DateOf(periodStart);
  ts::AddDays(t, d);
  return t;
}

std::vector<SYSTEMTIME> PeriodDays(const SYSTEMTIME& periodStart, const SYSTEMTIME& periodEnd) {
  std::vector<SYSTEMTIME> days;
  const long long n = PeriodDayCount(periodStart, periodEnd);
  for (long long d = 0; d < n; ++d) days.push_back(PeriodDay(periodStart, d));
  return days;
}

namespace {

// 5 March 2024, 09:00:00 becomes #2024-3-5 9:0:0#. Milliseconds are not written, so a period end
// with 999 goes out as its whole second.
void AppendJetTime(std::string* s, const SYSTEMTIME& t) {
  char buf[48];
  snprintf(buf, sizeof buf, "#%d-%d-%d %d:%d:%d#", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  *s += buf;
}

// "<select> FROM DATA_REGISTERrr WHERE TIME BETWEEN ... AND ...<extra>" per register of the
// mask, ascending, joined by UNION ALL.
std::string JoinRegisterParts(const std::vector<DWORD>& mask, const AdvSlot& slot, const std::string& extra,
                              const char* select) {
  std::string sql;
  for (int r : MaskRegisters(mask)) {
    std::string part = std::string(select) + " FROM " + RegisterTableName(r - 1) + " WHERE TIME BETWEEN ";
    AppendJetTime(&part, slot.From);
    part += " AND ";
    AppendJetTime(&part, slot.To);
    part += extra;
    // UNION ALL keeps equal rows of two registers; a plain UNION would merge them, and the counted
    // sum would no longer match the rows.
    sql += sql.empty() ? part : " UNION ALL " + part;
  }
  return sql;
}

}  // namespace

std::string BuildSlotSql(const std::vector<DWORD>& mask, const AdvSlot& slot, const std::string& extra) {
  std::string sql = JoinRegisterParts(mask, slot, extra, "SELECT *");
  // The sort applies to the whole union, so it stands once at the end; an empty query must stay
  // empty rather than become a bare ORDER BY.
  if (!sql.empty()) sql += " ORDER BY TIME,ID";
  return sql;
}

std::string BuildSlotCountSql(const std::vector<DWORD>& mask, const AdvSlot& slot, const std::string& extra) {
  return JoinRegisterParts(mask, slot, extra, "SELECT COUNT(*) AS N");
}

std::string AdvDayFilePath(const std::string& root, const SYSTEMTIME& day, WORD wDBMode) {
  const std::string name = FormatDayFileName(kPosFilePattern, day);
  return wDBMode == 4 ? root + name : root + "DataBase\\" + name;
}

void UpdateRecentTexts(std::vector<std::string>* pRecent, const std::vector<std::string>& favorites,
                       const std::string& text, size_t nMax) {
  bool favorite = false;
  for (const std::string& f : favorites)
    if (_stricmp(f.c_str(), text.c_str()) == 0) favorite = true;
  if (!favorite) {
    // With recent entries A, B, C and the text b, the list becomes b, A, C: the new spelling
    // replaces the old one.
    for (size_t i = 0; i < pRecent->size(); ++i) {
      if (_stricmp((*pRecent)[i].c_str(), text.c_str()) == 0) {
        pRecent->erase(pRecent->begin() + i);
        break;
      }
    }
    pRecent->insert(pRecent->begin(), text);
  }
  while (pRecent->size() > nMax) pRecent->pop_back();
}
