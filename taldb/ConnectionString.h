// Connection string templates of the record store (pure functions, header only).
#pragma once
#include <cwctype>
#include <string>

namespace taldb {

// Used when "TalDBPlus.ini" has no [Connection] ConnectionString.
inline const wchar_t* DefaultConnectionTemplate() {
  return L"Driver={SQLite3};Database={path};NoCreat=1;Timeout=300;";
}

// Milliseconds a statement waits for a file locked by its writer before it fails (the
// SQLite driver's own default is 100 s, which froze start-up and shut-down).
enum { kBusyTimeoutMs = 300 };

// The Microsoft Access driver takes Windows paths and Jet SQL as they are.
inline bool IsAccessTemplate(const std::wstring& templ) {
  std::wstring up(templ);
  for (wchar_t& c : up) c = static_cast<wchar_t>(towupper(c));
  return up.find(L"MICROSOFT ACCESS") != std::wstring::npos || up.find(L"*.MDB") != std::wstring::npos ||
         up.find(L"*.ACCDB") != std::wstring::npos;
}

// Whether the database path goes to the driver as a Unix path. Under Wine every driver but
// the Windows Access driver is a Unix library; the setting "UnixPath" (1 or 0; -1 when
// absent) overrides that guess. Outside Wine paths stay Windows paths.
inline bool UsesUnixPath(const std::wstring& templ, int setting, bool bUnderWine) {
  if (!bUnderWine) return false;
  if (setting == 0 || setting == 1) return setting == 1;
  return !IsAccessTemplate(templ);
}

// A path can be placed into a connection string only if it cannot end the attribute or
// add one of its own.
inline bool IsSafeConnectionValue(const std::wstring& v) {
  return !v.empty() && v.find_first_of(L";{}") == std::wstring::npos;
}

// Replaces every "{path}" of the template with the path.
inline std::wstring ExpandConnectionTemplate(const std::wstring& templ, const std::wstring& path) {
  static const wchar_t kToken[] = L"{path}";
  const size_t tokenLen = 6;
  std::wstring out;
  size_t i = 0;
  for (;;) {
    size_t p = templ.find(kToken, i);
    if (p == std::wstring::npos) break;
    out.append(templ, i, p - i);
    out += path;
    i = p + tokenLen;
  }
  out.append(templ, i, std::wstring::npos);
  return out;
}

// The template with a bounded busy timeout: a SQLite template without a "Timeout"
// attribute gets "Timeout=300;". Access templates stay as they are.
inline std::wstring WithBusyTimeout(const std::wstring& templ) {
  if (IsAccessTemplate(templ)) return templ;
  std::wstring up(templ);
  for (wchar_t& c : up) c = static_cast<wchar_t>(towupper(c));
  for (size_t at = up.find(L"TIMEOUT"); at != std::wstring::npos; at = up.find(L"TIMEOUT", at + 1)) {
    const bool starts = at == 0 || up[at - 1] == L';' || up[at - 1] == L' ';
    size_t k = at + 7;
    while (k < up.size() && up[k] == L' ') ++k;
    if (starts && k < up.size() && up[k] == L'=') return templ;
  }
  std::wstring out = templ;
  if (!out.empty() && out.back() != L';') out += L';';
  return out + L"Timeout=" + std::to_wstring(static_cast<int>(kBusyTimeoutMs)) + L";";
}

}  // namespace taldb
