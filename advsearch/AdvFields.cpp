#include "advsearch/AdvFields.h"

#include <oleauto.h>

#include "taldb/TalDB.h"

bool AdvFieldInt(CTalDB* pDb, const char* pszField, int* pOut) {
  VARIANT v;
  VariantInit(&v);
  bool ok = false;
  if (pDb && pDb->GetFieldValue(pszField, &v) && v.vt != VT_NULL && v.vt != VT_EMPTY &&
      !(v.vt == VT_BSTR && (!v.bstrVal || !*v.bstrVal)) && SUCCEEDED(VariantChangeType(&v, &v, 0, VT_I4))) {
    *pOut = v.lVal;
    ok = true;
  }
  VariantClear(&v);
  return ok;
}

std::string AdvFieldText(CTalDB* pDb, const char* pszField) {
  VARIANT v;
  VariantInit(&v);
  std::string s;
  if (pDb && pDb->GetFieldValue(pszField, &v) && v.vt != VT_NULL && v.vt != VT_EMPTY &&
      (v.vt == VT_BSTR || SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR))) && v.bstrVal) {
    const int len = static_cast<int>(SysStringLen(v.bstrVal));
    const int n = WideCharToMultiByte(CP_ACP, 0, v.bstrVal, len, nullptr, 0, nullptr, nullptr);
    s.assign(n, '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, len, &s[0], n, nullptr, nullptr);
  }
  VariantClear(&v);
  return s;
}

bool AdvFieldTime(CTalDB* pDb, const char* pszField, SYSTEMTIME* pOut) {
  VARIANT v;
  VariantInit(&v);
  bool ok = false;
  SYSTEMTIME t{};
  if (pDb && pDb->GetFieldValue(pszField, &v) && v.vt == VT_DATE && VariantTimeToSystemTime(v.date, &t)) {
    t.wMilliseconds = 0;
    t.wDayOfWeek = 0;
    *pOut = t;
    ok = true;
  }
  VariantClear(&v);
  return ok;
}
