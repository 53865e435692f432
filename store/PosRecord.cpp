/*
 * Copies the table's current record into a PosRecord, turning VARIANT fields into plain numbers
 * and ANSI text. ReadPosRecord drives the field readers and fills a local record first, so a
 * failed read leaves the caller's record as it was.
 */
#include "store/PosRecord.h"

#include <oleauto.h>

#include "store/RecordAccess.h"
#include "taldb/TalDB.h"

namespace {

// 0 when the field is missing, null or not a number.
int ReadInt(CTalDB* pDb, const char* pszField) {
  int n = 0;
  return ReadIntField(pDb, pszField, &n) ? n : 0;
}

}  // namespace

std::string ReadTextField(CTalDB* pDb, const char* pszField) {
  VARIANT v;
  VariantInit(&v);
  std::string s;
  if (pDb && pDb->GetFieldValue(pszField, &v) && v.vt != VT_NULL && v.vt != VT_EMPTY &&
      (v.vt == VT_BSTR || SUCCEEDED(VariantChangeType(&v, &v, 0, VT_BSTR))) && v.bstrVal) {
    // SysStringLen counts characters past an embedded null too. With an explicit length, n
    // includes no terminator; an empty text gives n = 0 and skips the second call.
    int len = static_cast<int>(SysStringLen(v.bstrVal));
    int n = WideCharToMultiByte(CP_ACP, 0, v.bstrVal, len, nullptr, 0, nullptr, nullptr);
    s.assign(n, '\0');
    if (n) WideCharToMultiByte(CP_ACP, 0, v.bstrVal, len, &s[0], n, nullptr, nullptr);
  }
  VariantClear(&v);
  return s;
}

bool ReadPosRecord(CTalDB* pDb, PosRecord* pOut) {
  if (!pDb || !pOut) return false;
  PosRecord r;
  r.AbsolutePosition = pDb->GetAbsolutePosition();
  if (!r.AbsolutePosition || !ReadRecordTime(pDb, &r.Time, true)) return false;
  r.Timeline = static_cast<short>(ReadInt(pDb, "DST"));
  r.Event = ReadInt(pDb, "EVENT");
  r.Device = ReadInt(pDb, "DEVICE");
  r.Camera = ReadInt(pDb, "CAMERA");
  r.Content = ReadTextField(pDb, "CONTENT");
  r.Note = ReadTextField(pDb, "NOTE");
  r.ColorKey = ReadInt(pDb, "COLORKEY01_32");
  VARIANT b;
  VariantInit(&b);
  // A bookmark of another type leaves Bookmark at 0 and the read still succeeds.
  if (pDb->GetBookmark(&b) && b.vt == VT_I4) r.Bookmark = b.lVal;
  VariantClear(&b);
  *pOut = r;
  return true;
}
