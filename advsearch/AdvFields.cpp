/*
 * Turns one field of a store's current record into ANSI text, coercing non-string variants to BSTR
 * first.
 */
#include "advsearch/AdvFields.h"

#include <oleauto.h>

#include "taldb/TalDB.h"

std::string AdvFieldText(CTalDB* pDb, const char* pszField) {
  VARIANT v;
  VariantInit(&v);
  std::string s;
  if (pDb && pDb->GetFieldValue(pszField, &v) && v.vt != VT_NULL && v.vt != VT_EMPTY &&
      (v.vt == VT_BSTR || SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR))) && v.bstrVal) {
    const int len = static_cast<int>(SysStringLen(v.bstrVal));
    // Measures first: a wide character can take more than one byte in a double-byte code page.
    const int n = WideCharToMultiByte(CP_ACP, 0, v.bstrVal, len, nullptr, 0, nullptr, nullptr);
    s.assign(n, '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, len, &s[0], n, nullptr, nullptr);
  }
  VariantClear(&v);
  return s;
}
