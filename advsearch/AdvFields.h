// Text field reads of the advanced search (worker and result list) from a record store's
// current record; numbers and times go through store/RecordAccess.h.
#pragma once
#include <windows.h>

#include <string>

class CTalDB;

// The field as text in the ANSI code page; empty when null, empty or unreadable.
std::string AdvFieldText(CTalDB* pDb, const char* pszField);
