// Users and rights of the sample installation: "Sentrel.ini" beside the host program,
// read by the user/rights stand-in (recorder/sentrel).
#include <cstdio>
#include <cstring>

#include "tools/gen/Generator.h"

namespace tsgen {

bool GenUsers(const GenOptions& opt, std::string* pError) {
  if (opt.root.empty()) {
    if (pError) *pError = "no installation folder given";
    return false;
  }
  if (opt.nCameras < 1 || opt.nCameras > 64) {
    if (pError) *pError = "the number of cameras must be 1 to 64";
    return false;
  }
  std::string root = opt.root;
  if (root.back() != '\\' && root.back() != '/') root += '\\';
  CreateDirectoryA(root.c_str(), nullptr);
  const std::string path = root + "Sentrel.ini";
  // The mask holds the first 16 cameras; the user may view every camera of the installation.
  const unsigned mask = opt.nCameras >= 16 ? 0xFFFFu : ((1u << opt.nCameras) - 1);
  char text[1024];
  snprintf(text, sizeof text,
           "[Version]\r\n"
           "A=%lu\r\n"
           "B=0\r\n"
           "[CurrentUser]\r\n"
           "Name=operator\r\n"
           "Text=Front office\r\n"
           "CameraMask=%u\r\n"
           "[Rights]\r\n"
           "1000=65535\r\n"
           "1001=65535\r\n"
           "1002=65535\r\n",
           static_cast<unsigned long>(MAKELONG(20, 5)), mask);  // password module 5.20.0.0
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  const DWORD len = static_cast<DWORD>(strlen(text));
  const bool ok = h != INVALID_HANDLE_VALUE && WriteFile(h, text, len, &written, nullptr) && written == len;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  if (!ok && pError) *pError = "cannot write " + path;
  return ok;
}

}  // namespace tsgen
