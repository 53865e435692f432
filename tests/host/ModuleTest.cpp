// Module functions: database root with its network probing, host-mutex wait, user
// refresh, auxiliary library failures.
#include <gtest/gtest.h>

#include <vector>

#include "module/Globals.h"
#include "core/ModuleHooks.h"
#include "tests/host/HostFixture.h"
#include "tests/support/TestSupport.h"

namespace {

// Exercises module-level functions with their surroundings replaced: a hook answers the file
// probes, another supplies the process path, and function pointers stand in for the rights
// library. Tests set module globals, call one function, then compare its result with what the
// fakes recorded. The mutex tests use real threads, because mutex ownership belongs to a thread.
// Hooks and globals are process-wide, so TearDown puts them back before the next test, and loops
// over cases reset what the previous case left.
std::vector<std::string> g_probes;
std::string g_existing;  // the one pattern that matches, if any

// Logs patterns in call order, so a test can check the order of the search as well as its outcome.
// The match is an exact string comparison, with no wildcard handling.
bool RecordingProbe(const std::string& pattern) {
  g_probes.push_back(pattern);
  return pattern == g_existing;
}

class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = tstest::FreshDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    g_probes.clear();
    g_existing.clear();
    GetModuleHooks().fileMatches = &RecordingProbe;
  }
  // A network client: host folder on \\SRV\ with the given TalLAN.ini location.
  void NetworkClient(const std::string& location) {
    g_strAppPath = m_dir;  // TalLAN.ini is read from the host folder
    g_bNetwork = true;
    g_strServer = "SRV";
    tstest::WriteTextFile(m_dir + "TalLAN.ini", "[MDB]\r\nLocation=" + location + "\r\n");
  }
  std::string m_dir;
};

}  // namespace

TEST_F(ModuleTest, NetworkPathSetsServer) {
  struct Case { const char* path; bool network; const char* server; } cases[] = {
      {"\\\\SRV\\share\\dvr\\", true, "SRV"}, {"C:\\DVR\\", false, ""}, {"\\\\HOST\\", true, "HOST"}};
  for (const Case& c : cases) {
    g_bNetwork = false;
    g_strServer.clear();
    ApplyNetworkPath(c.path);
    EXPECT_EQ(c.network, g_bNetwork) << c.path;
    EXPECT_EQ(c.server, g_strServer) << c.path;
  }
}

TEST_F(ModuleTest, AppPathIsTheHostProgramsFolder) {
  GetModuleHooks().processPath = [] { return std::string("D:\\Recorder\\bin\\Host.exe"); };
  g_strAppPath.clear();
  EXPECT_EQ("D:\\Recorder\\bin\\", GetAppPath());
  // Deriving the folder again would now give E:\Other\, so the unchanged answer shows that the
  // first result was kept.
  GetModuleHooks().processPath = [] { return std::string("E:\\Other\\x.exe"); };
  EXPECT_EQ("D:\\Recorder\\bin\\", GetAppPath());  // computed once
}

TEST_F(ModuleTest, NetworkRootProbesLocationFromTheLongestPath) {
  struct Case {
    const char* location;
    const char* existing;
    std::vector<std::string> probes;
    const char* root;
  } cases[] = {
      {"E:\\DVR\\", "",
       {"\\\\SRV\\E\\DVR\\DataBase\\*.*", "\\\\SRV\\DVR\\DataBase\\*.*", "\\\\SRV\\DataBase\\*.*"}, "\\\\SRV\\"},
      {"E:\\DVR\\", "\\\\SRV\\DVR\\DataBase\\*.*",
       {"\\\\SRV\\E\\DVR\\DataBase\\*.*", "\\\\SRV\\DVR\\DataBase\\*.*"}, "\\\\SRV\\DVR\\"},
      {"D:\\Rec\\", "\\\\SRV\\D\\Rec\\DataBase\\*.*", {"\\\\SRV\\D\\Rec\\DataBase\\*.*"}, "\\\\SRV\\D\\Rec\\"},
      {"", "", {}, "//SRV\\"},
  };
  for (const Case& c : cases) {
    // GetDBRoot keeps its result here, so a leftover root would answer the next case without any
    // probe.
    g_strDBRoot.clear();
    g_probes.clear();
    NetworkClient(c.location);
    g_existing = c.existing;
    EXPECT_EQ(c.root, GetDBRoot()) << c.location;
    EXPECT_EQ(c.probes, g_probes) << c.location;
    // Cached: no further probes.
    g_probes.clear();
    EXPECT_EQ(c.root, GetDBRoot());
    EXPECT_TRUE(g_probes.empty());
  }
}

// The cache variable must stay empty too, or a later switch to another mode could be answered with
// the local result.
TEST_F(ModuleTest, LocalModeRootIsEmptyAndNotCached) {
  g_wDBMode = DBMODE_LOCAL;
  EXPECT_EQ("", GetDBRoot());
  EXPECT_EQ("", g_strDBRoot);
  EXPECT_TRUE(g_probes.empty());
}

namespace {

// Ending a thread that owns a mutex makes Windows mark it abandoned. The next wait reports that
// state but still hands over ownership.
DWORD WINAPI TakeAndLeave(void* p) {
  WaitForSingleObject(static_cast<HANDLE>(p), INFINITE);
  return 0;
}
struct Probe { HANDLE m; DWORD r; };
// The zero timeout makes this a test of the current state: a mutex owned by another thread gives
// WAIT_TIMEOUT at once.
DWORD WINAPI TryOnce(void* p) {
  auto* pr = static_cast<Probe*>(p);
  pr->r = WaitForSingleObject(pr->m, 0);
  if (pr->r == WAIT_OBJECT_0) ReleaseMutex(pr->m);
  return 0;
}
struct HoldCtx { HANDLE m, go, done; };
// Signals go once it owns the mutex and keeps it until done is set, so the test controls both ends
// of the holding time.
DWORD WINAPI HoldUntilDone(void* p) {
  auto* c = static_cast<HoldCtx*>(p);
  WaitForSingleObject(c->m, INFINITE);
  SetEvent(c->go);
  WaitForSingleObject(c->done, INFINITE);
  ReleaseMutex(c->m);
  return 0;
}

}  // namespace

// A mutex counts repeated waits by its owner and needs as many releases. If WaitHostMutex took the
// abandoned mutex twice, the single release below would leave it owned.
TEST_F(ModuleTest, AbandonedHostMutexIsOwnedExactlyOnce) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  // A host thread takes the mutex and ends without releasing it.
  HANDLE t = CreateThread(nullptr, 0, &TakeAndLeave, m, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  ASSERT_TRUE(WaitHostMutex(m, 1000));
  ReleaseMutex(m);
  // One release gave it back: another thread gets it at once.
  Probe probe{m, WAIT_FAILED};
  // The check needs a second thread, since the owner could take its own mutex again and hide a
  // missing release.
  t = CreateThread(nullptr, 0, &TryOnce, &probe, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_EQ(WAIT_OBJECT_0, probe.r);
  CloseHandle(m);
}

TEST_F(ModuleTest, HostMutexHeldElsewhereTimesOut) {
  HANDLE m = CreateMutexA(nullptr, FALSE, nullptr);
  HANDLE go = CreateEventA(nullptr, TRUE, FALSE, nullptr), done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HoldCtx ctx{m, go, done};
  HANDLE t = CreateThread(nullptr, 0, &HoldUntilDone, &ctx, 0, nullptr);
  // Waiting for go ensures the other thread owns the mutex before the 30 ms attempt starts.
  WaitForSingleObject(go, INFINITE);
  EXPECT_FALSE(WaitHostMutex(m, 30));
  SetEvent(done);
  // Once the thread has ended its release is done, so the next wait tests a free mutex.
  WaitForSingleObject(t, INFINITE);
  EXPECT_TRUE(WaitHostMutex(m, 1000));
  ReleaseMutex(m);
  for (HANDLE h : {t, go, done, m}) CloseHandle(h);
}

namespace {

DWORD g_versionA, g_versionB;
int g_userApp, g_userCalls;
const char* g_userName;

int __cdecl FakeVersion(DWORD* a, DWORD* b) {
  *a = g_versionA;
  *b = g_versionB;
  return 1;
}
// Calls are counted before the code is checked, so a request with a wrong code still shows up in
// g_userCalls. The mask 0x0005 sets bits 0 and 2, which differs from the full mask 0xFFFF.
int __cdecl FakeUser(int app, int code, UserRecord* p, int, int) {
  ++g_userCalls;
  g_userApp = app;
  UserRecord* u = p;
  if (code != 2015) return 0;
  lstrcpynA(u->szName, g_userName, sizeof(u->szName));
  lstrcpynA(u->szText, "desk", sizeof(u->szText));
  u->wCameraMask = 0x0005;
  return 1;
}

}  // namespace

// The text is four decimal fields of 3, 2, 2 and 2 digits: high and low word of a, then high and
// low word of b. MAKELONG takes the low word first, so (20, 5) and (3, 2) give 005, 20, 02, 03.
TEST_F(ModuleTest, PasswordVersionText) {
  struct Case { DWORD a, b; const char* text; } cases[] = {
      {MAKELONG(0, 5), MAKELONG(0, 1), "005000100"}, {MAKELONG(1, 5), 0, "005010000"},
      {MAKELONG(20, 5), MAKELONG(3, 2), "005200203"}};
  for (const Case& c : cases) EXPECT_EQ(c.text, FormatPasswordVersion(c.a, c.b));
}

TEST_F(ModuleTest, UserRefreshFollowsVersionModeAndName) {
  g_pfnGetTalPWVersion = &FakeVersion;
  g_pfnGetCurUser = &FakeUser;
  struct Case {
    WORD mode; bool network; DWORD a; const char* name;
    bool ok; WORD mask; int calls; int app; const char* extra;
  } cases[] = {
      {DBMODE_LOCAL, false, MAKELONG(20, 5), "anna", true, 0xFFFF, 0, 0, ""},
      {1, true, MAKELONG(20, 5), "anna", true, 0xFFFF, 0, 0, ""},
      {1, false, MAKELONG(1, 5), "anna", true, 0xFFFF, 0, 0, ""},  // "005010000" is too old
      {1, false, MAKELONG(2, 5), "anna", true, 0x0005, 1, 1001, "anna:desk"},
      {2, false, MAKELONG(20, 5), "anna", true, 0x0005, 1, 1002, "anna:desk"},
      {8, false, MAKELONG(20, 5), "bo", true, 0x0005, 1, 1000, "bo:desk"},
      {1, false, MAKELONG(20, 5), "", false, 0x0000, 1, 1001, ""},
  };
  for (const Case& c : cases) {
    g_wDBMode = c.mode;
    g_bNetwork = c.network;
    g_versionA = c.a;
    g_versionB = 0;
    g_userName = c.name;
    g_userCalls = 0;
    g_userApp = 0;
    UserRecord user{};
    user.wCameraMask = 0x1234;
    UserRefresh r = RefreshUserRecord(user);
    SCOPED_TRACE(std::to_string(c.mode) + " " + c.name);
    EXPECT_EQ(c.ok, r.bOk);
    EXPECT_EQ(c.mask, user.wCameraMask);
    EXPECT_EQ(c.calls, g_userCalls);
    if (c.calls) { EXPECT_EQ(c.app, g_userApp); }
    EXPECT_EQ(c.extra[0] != 0, r.bHasExtraData);
    if (r.bHasExtraData) {
      EXPECT_STREQ(c.extra, reinterpret_cast<const char*>(r.aExtraData));
      EXPECT_EQ(0, r.aExtraData[sizeof(r.aExtraData) - 1]);  // zero-filled block
    }
  }
}

TEST_F(ModuleTest, AuxLibraryFailureNamesThePathOrFunction) {
  // A library that lacks the entry points stands in for a wrong "Sentrel.Dll" or "Indexel.dll".
  const std::string foreign = tstest::ExeDir() + "TalDBPlus.dll";
  struct Case {
    WORD mode;
    std::vector<std::string> files;  // copied into the host folder under these names
    std::string tail;                // expected end of the message
  } cases[] = {
      {1, {}, "Sentrel.Dll"},
      {DBMODE_LOCAL, {}, "Indexel.dll"},
      {1, {"Sentrel.Dll", "Indexel.dll"}, "GetCurUser"},
      {1, {"Sentrel.Dll"}, "Indexel.dll"},  // both libraries load before any look-up
      {DBMODE_LOCAL, {"Indexel.dll"}, "LoadDB"},
  };
  for (const Case& c : cases) {
    const std::string dir = tstest::FreshDir("aux" + std::to_string(&c - cases));
    for (const std::string& f : c.files) ASSERT_TRUE(CopyFileA(foreign.c_str(), (dir + f).c_str(), FALSE));
    hosttest::ForgetAuxLibraries();
    g_strAppPath = dir;
    g_wDBMode = c.mode;
    tstest::BoxWatchdog box("Search Dialog");
    EXPECT_FALSE(LoadAuxLibraries());
    ASSERT_TRUE(box.Wait()) << c.tail;
    const std::string& text = box.Text();
    const std::string tail = c.files.empty() ? dir + c.tail : c.tail;
    ASSERT_GE(text.size(), tail.size()) << text;
    EXPECT_EQ(tail, text.substr(text.size() - tail.size())) << text;
    EXPECT_GT(text.size(), tail.size()) << "system text of the error first";
    if (c.mode == DBMODE_LOCAL) { EXPECT_EQ(nullptr, g_hSentrelDll); }
    if (g_hSentrelDll) FreeLibrary(g_hSentrelDll);
    if (g_hLoadDBDll) FreeLibrary(g_hLoadDBDll);
  }
}
