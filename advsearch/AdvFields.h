// Field reads of the advanced search (worker and result list) from a record store's
// current record.
#pragma once
#include <windows.h>

#include <string>

class CTalDB;

// The field as a 32-bit integer; false when it cannot be read, is null or is empty text.
bool AdvFieldInt(CTalDB* pDb, const char* pszField, int* pOut);
// The field as text in the ANSI code page; empty when null, empty or unreadable.
std::string AdvFieldText(CTalDB* pDb, const char* pszField);
// TIME as a SYSTEMTIME (milliseconds and day of week 0); false when it has no date value.
bool AdvFieldTime(CTalDB* pDb, const char* pszField, SYSTEMTIME* pOut);
