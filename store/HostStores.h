// The host's record stores of today (monitor table and registers, each with its mutex) and
// the root folder of the day databases.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "core/HostTypes.h"

extern HostDBPair g_MonitorDB;
extern std::vector<HostDBPair*> g_PosDBArray;
extern std::string g_strDBRoot;

// Root folder of the day databases (the recorder's, or the server's share on a network
// client); empty in local mode without a network.
std::string GetDBRoot();
// Takes a host mutex; an abandoned one counts as taken (one release pairs with the call).
bool WaitHostMutex(HANDLE hMutex, DWORD dwTimeout = INFINITE);
