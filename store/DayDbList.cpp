#include "store/DayDbList.h"

#include "taldb/TalDB.h"

std::vector<DayDbList*> g_RegisterDayLists;
DayDbList g_MonitorDayList;

void DayDbList::Release() {
  for (DayDbEntry& e : Days) {
    if (e.pDb) {
      e.pDb->Close();
      delete e.pDb;
    }
  }
  Days.clear();
  bRebuild = true;
  bChanged = true;
  From = SYSTEMTIME{};
  To = SYSTEMTIME{};
}

void EnsureRegisterDayLists() {
  while (g_RegisterDayLists.size() < kRegisterDayListCount) g_RegisterDayLists.push_back(new DayDbList);
}

void DeleteRegisterDayLists() {
  for (DayDbList* p : g_RegisterDayLists) delete p;
  g_RegisterDayLists.clear();
}
