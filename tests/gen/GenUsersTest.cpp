// Users file of the generator and the tsgen program.
#include <gtest/gtest.h>

#include "tests/support/TestSupport.h"
#include "tools/gen/Generator.h"

namespace {

// The cases share one root, so each run has to replace the mask written by the one before it. The
// mask has one bit per camera from bit 0 and stops at 16 bits: 4 cameras give 0xF, 15 give 0x7FFF,
// and 40 give the same 0xFFFF as 16.
TEST(GenUsers, WritesTheUserOfTheInstallation) {
  struct Case {
    int nCameras;
    UINT mask;
  } cases[] = {{1, 0x1}, {4, 0xF}, {15, 0x7FFF}, {16, 0xFFFF}, {40, 0xFFFF}};
  const std::string root = tstest::FreshDir("genusers");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nCameras);
    tsgen::GenOptions opt;
    opt.root = root;
    opt.nCameras = c.nCameras;
    std::string err;
    ASSERT_TRUE(tsgen::GenUsers(opt, &err)) << err;
    const std::string ini = root + "Sentrel.ini";
    // The default 12345 equals none of the expected masks, so a missing key fails here instead of
    // passing by chance.
    EXPECT_EQ(c.mask, GetPrivateProfileIntA("CurrentUser", "CameraMask", 12345, ini.c_str()));
    char name[64] = {};
    GetPrivateProfileStringA("CurrentUser", "Name", "", name, sizeof name, ini.c_str());
    EXPECT_STRNE("", name);
    // The library trusts the user record only from password module versions above 5.10.
    const UINT a = GetPrivateProfileIntA("Version", "A", 0, ini.c_str());
    char version[32];
    // Zero-padded fields of fixed width let the string comparison order versions as numbers would.
    // Words 5 and 2 give "005020000", which is greater than "005010000".
    snprintf(version, sizeof version, "%.3d%.2d%.2d%.2d", HIWORD(a), LOWORD(a), 0, 0);
    EXPECT_GT(std::string(version), "005010000");
  }
  // With no root set, GenUsers has to return false and also fill in the error text.
  tsgen::GenOptions none;
  std::string err;
  EXPECT_FALSE(tsgen::GenUsers(none, &err));
  EXPECT_FALSE(err.empty());
}

// Runs tsgen.exe from the test folder; returns its exit code (-1 when it does not start).
int RunTsgen(const std::string& args) {
  // The program path is quoted here, but args is appended as it is, so callers quote their own
  // paths.
  std::string cmd = "\"" + tstest::ExeDir() + "tsgen.exe\" " + args;
  STARTUPINFOA si = {sizeof si};
  si.dwFlags = STARTF_USESTDHANDLES;
  HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  // CreateFileA without security attributes returns a handle that is not inheritable. The child
  // can use it as standard output only with this flag and with TRUE for handle inheritance in
  // CreateProcessA.
  SetHandleInformation(nul, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  si.hStdOutput = si.hStdError = nul;
  PROCESS_INFORMATION pi = {};
  if (!CreateProcessA(nullptr, &cmd[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
    CloseHandle(nul);
    return -1;
  }
  DWORD code = 0;
  // A run longer than 60 seconds is ended so that a hang cannot block the tests.
  if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 99);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  CloseHandle(nul);
  return static_cast<int>(code);
}

TEST(Tsgen, WritesAnInstallationOrExplainsTheError) {
  const std::string root = tstest::FreshDir("tsgen_run");
  const std::string arg = "\"" + root.substr(0, root.size() - 1) + "\"";  // a trailing \ would escape the quote
  ASSERT_EQ(0, RunTsgen(arg + " --from 20240513 --to 20240514 --cameras 2 --seed 5 --small"));
  EXPECT_TRUE(tstest::FileExists(root + "Sentrel.ini"));
  EXPECT_TRUE(tstest::FileExists(root + "DataBase\\pos20240514.mdb"));
  EXPECT_TRUE(tstest::FileExists(root + "DataBase\\sys20240513.mdb"));
  // Mode 4 puts the day file directly under the root, while the run above used the DataBase
  // folder.
  ASSERT_EQ(0, RunTsgen("\"" + root + "local\" --from 20240514 --to 20240514 --mode 4 --small"));
  EXPECT_TRUE(tstest::FileExists(root + "local\\pos20240514.mdb"));
  const char* bad[] = {
      "",                                       // no root
      "--cameras 2",                            // still no root
      "\"" "X:\\a\" --cameras 0",               // camera count out of range
      "\"X:\\a\" --from 20241301",              // no such month
      "\"X:\\a\" --from 20240510 --to 20240501",  // reversed period
      "\"X:\\a\" --colour red",                 // unknown option
      "\"X:\\a\" \"X:\\b\"",                    // two roots
  };
  // The code must be exactly 1, so a program that did not start (-1) does not pass as a rejected
  // command line.
  for (const char* args : bad) EXPECT_EQ(1, RunTsgen(args)) << args;
}

}  // namespace
