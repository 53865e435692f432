// Stand-in of the recorder's user/rights library. The logged-in user, the password
// module version and the rights come from "Sentrel.ini" beside the host program:
//   [Version]      A=<hi:lo as decimal DWORD>  B=<...>   (defaults give 5.20.0.0)
//   [CurrentUser]  Name=<up to 32 chars>  Text=<up to 32 chars>  CameraMask=<0..65535>
//   [Rights]       <app number>=<right mask>
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

#pragma pack(push, 1)
struct UserRecord {
  char szName[33];
  char szText[33];
  WORD wCameraMask;
};
#pragma pack(pop)

std::string IniPath() {
  char buf[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, buf, MAX_PATH);
  std::string s(buf);
  return s.substr(0, s.find_last_of('\\') + 1) + "Sentrel.ini";
}

}  // namespace

extern "C" {

__declspec(dllexport) int __cdecl GetTalPWVersion(DWORD* a, DWORD* b) {
  const std::string ini = IniPath();
  if (a) *a = static_cast<DWORD>(GetPrivateProfileIntA("Version", "A", MAKELONG(20, 5), ini.c_str()));
  if (b) *b = static_cast<DWORD>(GetPrivateProfileIntA("Version", "B", 0, ini.c_str()));
  return 1;
}

__declspec(dllexport) int __cdecl GetCurUser(int nApp, int nCode, void* pUser, int, int) {
  if (!pUser || nCode != 2015) return 0;
  const std::string ini = IniPath();
  UserRecord* u = static_cast<UserRecord*>(pUser);
  char name[64] = {}, text[64] = {};
  GetPrivateProfileStringA("CurrentUser", "Name", "", name, sizeof(name), ini.c_str());
  GetPrivateProfileStringA("CurrentUser", "Text", "", text, sizeof(text), ini.c_str());
  lstrcpynA(u->szName, name, sizeof(u->szName));
  lstrcpynA(u->szText, text, sizeof(u->szText));
  u->wCameraMask = static_cast<WORD>(GetPrivateProfileIntA("CurrentUser", "CameraMask", 0xFFFF, ini.c_str()));
  (void)nApp;
  return name[0] != 0;
}

__declspec(dllexport) int __cdecl GetPrivilege(int nApp, int nRight) {
  char key[16];
  snprintf(key, sizeof(key), "%d", nApp);
  UINT mask = GetPrivateProfileIntA("Rights", key, 0xFFFFFFFF, IniPath().c_str());
  return (mask & (1u << (nRight & 31))) != 0;
}

}  // extern "C"
