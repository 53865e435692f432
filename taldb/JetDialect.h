// Jet SQL helpers shared by the record store and the code that builds its queries.
// Header only: pure functions, no ODBC.
#pragma once
#include <cctype>
#include <cstdio>
#include <string>

namespace taldb {

namespace jetdetail {

inline bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

inline int DaysInMonth(int y, int m) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return (m == 2 && IsLeap(y)) ? 29 : kDays[m - 1];
}

// Reads an unsigned decimal number of 1..4 digits; returns the digit count (0: none).
inline int ReadNumber(const std::string& s, size_t& i, int& value) {
  int digits = 0;
  value = 0;
  while (i < s.size() && isdigit(static_cast<unsigned char>(s[i])) && digits < 5) {
    value = value * 10 + (s[i] - '0');
    ++i;
    ++digits;
  }
  return digits > 4 ? 0 : digits;
}

inline void SkipSpaces(const std::string& s, size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

}  // namespace jetdetail

// Parses the text between the '#' of a Jet date literal: "y-m-d", "y/m/d", "m/d/y" or
// "m-d-y", optionally followed by "h:m" or "h:m:s" and "AM"/"PM". Two-digit years are
// 1930..2029 as in Jet. Fills year, month, day, hour, minute, second.
inline bool ParseJetDateLiteral(const std::string& s, int out[6]) {
  using namespace jetdetail;
  size_t i = 0;
  SkipSpaces(s, i);
  int a = 0, b = 0, c = 0;
  int da = ReadNumber(s, i, a);
  if (!da || i >= s.size() || (s[i] != '-' && s[i] != '/')) return false;
  char sep = s[i++];
  if (!ReadNumber(s, i, b) || i >= s.size() || s[i] != sep) return false;
  ++i;
  int dc = ReadNumber(s, i, c);
  if (!dc) return false;
  int y, m, d;
  if (da == 4) {
    y = a, m = b, d = c;
  } else {
    m = a, d = b, y = c;
    if (dc <= 2) y += y < 30 ? 2000 : 1900;
    else if (dc != 4) return false;
  }
  if (y < 100 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
  int h = 0, mi = 0, se = 0;
  size_t before = i;
  SkipSpaces(s, i);
  if (i < s.size()) {
    if (i == before) return false;  // date and time need a space between them
    if (!ReadNumber(s, i, h) || i >= s.size() || s[i] != ':') return false;
    ++i;
    if (!ReadNumber(s, i, mi)) return false;
    if (i < s.size() && s[i] == ':') {
      ++i;
      if (!ReadNumber(s, i, se)) return false;
    }
    SkipSpaces(s, i);
    if (i + 1 < s.size() && toupper(static_cast<unsigned char>(s[i + 1])) == 'M') {
      char ap = static_cast<char>(toupper(static_cast<unsigned char>(s[i])));
      if ((ap != 'A' && ap != 'P') || h < 1 || h > 12) return false;
      if (ap == 'A' && h == 12) h = 0;
      if (ap == 'P' && h != 12) h += 12;
      i += 2;
      SkipSpaces(s, i);
    }
    if (i != s.size()) return false;
    if (h > 23 || mi > 59 || se > 59) return false;
  }
  out[0] = y, out[1] = m, out[2] = d, out[3] = h, out[4] = mi, out[5] = se;
  return true;
}

// Rewrites Jet date literals (#2024-01-02 03:04:05#, #1/2/2024 3:04 PM#) found outside
// quoted strings and bracketed names as 'YYYY-MM-DD HH:MM:SS'. A '#' that does not open a
// literal it can parse is left as it is.
inline std::string RewriteJetDates(const std::string& sql) {
  std::string out;
  out.reserve(sql.size() + 16);
  size_t i = 0;
  const size_t n = sql.size();
  while (i < n) {
    char ch = sql[i];
    if (ch == '\'' || ch == '"' || ch == '[') {
      char close = ch == '[' ? ']' : ch;
      size_t j = i + 1;
      for (;;) {
        if (j >= n) break;
        if (sql[j] == close) {
          if (close != ']' && j + 1 < n && sql[j + 1] == close) {
            j += 2;  // doubled quote inside the string
            continue;
          }
          break;
        }
        ++j;
      }
      size_t end = j < n ? j + 1 : n;
      out.append(sql, i, end - i);
      i = end;
      continue;
    }
    if (ch == '#') {
      size_t j = sql.find('#', i + 1);
      int f[6];
      if (j != std::string::npos && j - i <= 40 && ParseJetDateLiteral(sql.substr(i + 1, j - i - 1), f)) {
        char buf[32];
        snprintf(buf, sizeof buf, "'%04d-%02d-%02d %02d:%02d:%02d'", f[0], f[1], f[2], f[3], f[4], f[5]);
        out += buf;
        i = j + 1;
        continue;
      }
    }
    out += ch;
    ++i;
  }
  return out;
}

// A plain SQL name: a letter or '_' followed by letters, digits or '_', at most 64 characters.
inline bool IsSqlIdentifier(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  if (!isalpha(static_cast<unsigned char>(s[0])) && s[0] != '_') return false;
  for (unsigned char c : s) {
    if (!isalnum(c) && c != '_') return false;
  }
  return true;
}

// Turns a sort list ("ID", "TIME, ID DESC") into an ORDER BY list of bracketed names;
// false when an entry is not a plain name with an optional ASC or DESC.
inline bool BuildOrderBy(const std::string& sort, std::string& out) {
  out.clear();
  size_t i = 0;
  while (i <= sort.size()) {
    size_t comma = sort.find(',', i);
    std::string item = sort.substr(i, comma == std::string::npos ? std::string::npos : comma - i);
    size_t b = item.find_first_not_of(" \t");
    size_t e = item.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    item = item.substr(b, e - b + 1);
    std::string name = item, dir;
    size_t sp = item.find_first_of(" \t");
    if (sp != std::string::npos) {
      name = item.substr(0, sp);
      dir = item.substr(item.find_first_not_of(" \t", sp));
      for (char& c : dir) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      if (dir != "ASC" && dir != "DESC") return false;
    }
    if (!IsSqlIdentifier(name)) return false;
    if (!out.empty()) out += ", ";
    out += "[" + name + "]";
    if (!dir.empty()) out += " " + dir;
    if (comma == std::string::npos) break;
    i = comma + 1;
  }
  return !out.empty();
}

// LIKE pattern for "contains the upper-cased needle": a character that the database's
// own case folding matches exactly (bExact) stands for itself, every other one for the
// one-character wildcard, so the pattern finds at least every text the find rule finds
// (the caller checks each row found). Wildcard characters of the needle are matched
// literally: as [x] for Access (which also knows *, ?, # and [ as wildcards), with '\'
// as escape character otherwise (*pEscape tells that an ESCAPE clause is needed).
// *pLiterals: characters standing for themselves.
template <class Exact>
inline std::wstring BuildContainsPattern(const std::wstring& upperNeedle, bool bAccess, Exact bExact, bool* pEscape,
                                         int* pLiterals) {
  std::wstring out = L"%";
  *pEscape = false;
  *pLiterals = 0;
  for (wchar_t c : upperNeedle) {
    if (!bExact(c)) {
      out += L'_';
      continue;
    }
    ++*pLiterals;
    if (bAccess) {
      if (c == L'%' || c == L'_' || c == L'*' || c == L'?' || c == L'#' || c == L'[') {
        out += L'[';
        out += c;
        out += L']';
      } else {
        out += c;
      }
    } else {
      if (c == L'%' || c == L'_' || c == L'\\') {
        out += L'\\';
        *pEscape = true;
      }
      out += c;
    }
  }
  out += L'%';
  return out;
}

// The first (bForward) or last key of the rows with keys from the first parameter to the
// second whose field is LIKE the third; NULL when there is none. Names must be plain SQL names.
inline std::string BuildFindKeyQuery(const std::string& table, const std::string& key, const std::string& field,
                                     bool bForward, bool bEscape) {
  return std::string("SELECT ") + (bForward ? "MIN" : "MAX") + "([" + key + "]) FROM [" + table + "] WHERE [" + key +
         "] >= ? AND [" + key + "] <= ? AND [" + field + "] LIKE ?" + (bEscape ? " ESCAPE '\\'" : "");
}

// One row of the table, if it has any: of the key column, or of every column without one.
inline std::string BuildFirstRowQuery(const std::string& table, const std::string& key, bool bAccess) {
  const std::string what = key.empty() ? std::string("*") : "[" + key + "]";
  if (bAccess) return "SELECT TOP 1 " + what + " FROM [" + table + "]";
  return "SELECT " + what + " FROM [" + table + "] LIMIT 1";
}

}  // namespace taldb
