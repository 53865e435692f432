// Pure pieces of the advanced search: the request, the clauses built from the operator's
// conditions, the register mask, the hour slots of a day and the SQL text of one slot.
// No windows and no database here.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

// Number of POS registers the advanced search offers (DATA_REGISTER01..16).
const int kAdvPosCount = 16;

// The search request (g_AdvSearchParams, under g_mtxSearchParams).
struct AdvSearchParams {
  SYSTEMTIME PeriodStart{};       // milliseconds 0
  SYSTEMTIME PeriodEnd{};         // milliseconds 999
  std::string strEventClause;     // "EVENT=%d" or empty
  std::string strTextClause;      // CONTENT LIKE '%...%' or empty
  std::vector<DWORD> RegisterMask;  // bit k of word 0: register k + 1
};

// Words of a register mask for nPosCount registers: ceil(nPosCount / 32).
int RegisterMaskWords(int nPosCount);

// CONTENT LIKE '%text%' with every single quote of the text doubled; the text is otherwise
// kept as typed (% and _ keep their wildcard meaning). Empty text: empty clause.
std::string BuildTextClause(const std::string& text);
// "EVENT=%d".
std::string BuildEventClause(int nEvent);
// " AND <event>" then " AND <text>", each only when given.
std::string BuildExtraConditions(const std::string& eventClause, const std::string& textClause);

// The mask from the POS combo's state: every bit of every word when bAll; otherwise the
// checked-id text "(0, 2, 5)" (0-based POS numbers, ascending) sets bits 0, 2 and 5.
void RegisterMaskFromIds(bool bAll, const std::string& checkedIds, std::vector<DWORD>* pMask);
// Registers 1..16 whose bit is set, ascending.
std::vector<int> MaskRegisters(const std::vector<DWORD>& mask);

// Start and end of the period from the pickers: date of one, time of the other;
// milliseconds 0 for the start, 999 for the end, day of week 0.
SYSTEMTIME PeriodTime(const SYSTEMTIME& date, const SYSTEMTIME& time, bool bEnd);

// One query of a search: the part of an hour slot that lies in the period.
struct AdvSlot {
  SYSTEMTIME From{};
  SYSTEMTIME To{};
};
// The slots of a day (00:00:00-00:59:59 ... 23:00:00-23:59:59) that meet the period,
// narrowed to it; empty when the day lies outside the period.
std::vector<AdvSlot> DaySlots(const SYSTEMTIME& day, const SYSTEMTIME& periodStart, const SYSTEMTIME& periodEnd);
// The number of days of the period, from the start's date to the end's date; 0 when a time
// is not valid or the end lies before the start's date. The pickers have no range: this may
// be millions.
long long PeriodDayCount(const SYSTEMTIME& periodStart, const SYSTEMTIME& periodEnd);
// Day d (0-based) of the period, time 00:00:00.000.
SYSTEMTIME PeriodDay(const SYSTEMTIME& periodStart, long long d);
// The days of the period (short periods: tests and tools).
std::vector<SYSTEMTIME> PeriodDays(const SYSTEMTIME& periodStart, const SYSTEMTIME& periodEnd);

// The query of one slot: one SELECT per register of the mask joined by UNION ALL, then
// ORDER BY TIME,ID. Empty when the mask selects no register.
std::string BuildSlotSql(const std::vector<DWORD>& mask, const AdvSlot& slot, const std::string& extra);
// The rows of that query, counted per register: one SELECT COUNT(*) AS N per register of
// the mask with the same conditions, joined by UNION ALL (one row per register; the sum is
// the row count of BuildSlotSql). Empty when the mask selects no register.
std::string BuildSlotCountSql(const std::vector<DWORD>& mask, const AdvSlot& slot, const std::string& extra);

// Path of a day's POS file: root + "DataBase\" + name, or root + name in database mode 4.
std::string AdvDayFilePath(const std::string& root, const SYSTEMTIME& day, WORD wDBMode);

// The recent-text list after a search for text: unchanged when the text is a favourite
// (ignoring case); otherwise the first equal recent entry (ignoring case) is removed and
// the text goes to the front. Then at most nMax entries remain.
void UpdateRecentTexts(std::vector<std::string>* pRecent, const std::vector<std::string>& favorites,
                       const std::string& text, size_t nMax = 10);
