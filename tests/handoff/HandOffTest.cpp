// Hand-off rules and the order of its steps, observed through a recording platform.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "handoff/ReplexHandOff.h"
#include "core/Config.h"
#include "core/TimeOps.h"
#include "tests/support/TestSupport.h"

namespace {

using Steps = std::vector<std::string>;

// Turns a time into fixed-width text such as "2008-11-02 23:58:30.250", so that a failed
// comparison prints readable times. The weekday is left out and therefore not compared.
std::string TimeText(const SYSTEMTIME& t) {
  char buf[40];
  snprintf(buf, sizeof(buf), "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond, t.wMilliseconds);
  return buf;
}

// ---- Pure rules -------------------------------------------------------------------------

TEST(ReplexRules, ProgramByModeAndForceFlags) {
  // Mode 4 selects the EzReplex programs and looks only at forceEz600; the other modes listed
  // select Replex and look only at force600. Both versions of a program share one mutex name, so a
  // running 500 also counts as running when 600 is asked for. With {2, true, true}, for example,
  // the Ez flag has no effect and Replex600.exe is chosen.
  const struct {
    WORD mode;
    bool force600, forceEz600;
    const char* exe;
    const char* mutex;
  } cases[] = {
      {4, false, false, "EzReplex500.exe", "TalmoorDatabaseEZReplexExFromRilo"},
      {4, false, true, "EzReplex600.exe", "TalmoorDatabaseEZReplexExFromRilo"},
      {4, true, false, "EzReplex500.exe", "TalmoorDatabaseEZReplexExFromRilo"},  // other flag ignored
      {1, false, false, "Replex500.exe", "TalmoorDatabaseReplexExFromNessa"},
      {1, true, false, "Replex600.exe", "TalmoorDatabaseReplexExFromNessa"},
      {1, false, true, "Replex500.exe", "TalmoorDatabaseReplexExFromNessa"},
      {2, true, true, "Replex600.exe", "TalmoorDatabaseReplexExFromNessa"},
      {8, false, false, "Replex500.exe", "TalmoorDatabaseReplexExFromNessa"},
  };
  for (const auto& c : cases) {
    const ts::ReplexProgram p = ts::ChooseReplexProgram(c.mode, c.force600, c.forceEz600);
    EXPECT_STREQ(p.pszExe, c.exe) << c.mode << c.force600 << c.forceEz600;
    EXPECT_STREQ(p.pszMutex, c.mutex) << c.mode << c.force600 << c.forceEz600;
  }
}

TEST(ReplexRules, RequestRangeAndTimeline) {
  // The end is the start plus five minutes, with carries through day, month and year. 23:59:59.999
  // on 28 February becomes 00:04:59.999 on the 29th in 2008, but 23:59:00.001 on the same day of
  // 2009 lands on 1 March. Negative timelines become 0; the others pass through unchanged.
  const struct {
    SYSTEMTIME cur;
    int timeline;
    const char* end;
    int dst;
  } cases[] = {
      {ts::MakeTime(2008, 11, 2, 23, 58, 30, 250), -1, "2008-11-03 00:03:30.250", 0},
      {ts::MakeTime(2008, 12, 31, 23, 57, 0, 0), 0, "2009-01-01 00:02:00.000", 0},
      {ts::MakeTime(2008, 2, 28, 23, 59, 59, 999), 2, "2008-02-29 00:04:59.999", 2},
      {ts::MakeTime(2009, 2, 28, 23, 59, 0, 1), 5, "2009-03-01 00:04:00.001", 5},
      {ts::MakeTime(2008, 6, 1, 12, 0, 0, 0), -7, "2008-06-01 12:05:00.000", 0},
  };
  for (const auto& c : cases) {
    const ts::ReplexRequest r = ts::MakeReplexRequest(3, c.cur, c.timeline);
    EXPECT_EQ(TimeText(r.start), TimeText(c.cur));
    EXPECT_EQ(TimeText(r.end), c.end) << TimeText(c.cur);
    EXPECT_EQ(r.nDst, c.dst) << c.timeline;
    EXPECT_EQ(r.nCamera, 3);
  }
}

TEST(ReplexRules, MutexWaitResults) {
  // Only a plain success counts as free. A failed wait is treated like a timeout, so a mutex that
  // can't be tested leads to signalling and not to a second program.
  EXPECT_EQ(ts::ClassifyMutexWait(WAIT_OBJECT_0), ts::ReplexMutexState::Free);
  EXPECT_EQ(ts::ClassifyMutexWait(WAIT_ABANDONED), ts::ReplexMutexState::Abandoned);
  EXPECT_EQ(ts::ClassifyMutexWait(WAIT_TIMEOUT), ts::ReplexMutexState::Held);
  EXPECT_EQ(ts::ClassifyMutexWait(WAIT_FAILED), ts::ReplexMutexState::Held);
}

TEST(ReplexRules, QuestionNamesTheProgramTwice) {
  EXPECT_EQ(ts::ReplexQuestion("Passing information to %s is false.\nDo you still want to execute %s?",
                               "Replex600.exe"),
            "Passing information to Replex600.exe is false.\nDo you still want to execute Replex600.exe?");
  // Other conversions stay text; nothing is interpreted.
  EXPECT_EQ(ts::ReplexQuestion("%d %s %n%", "A.exe"), "%d A.exe %n%");
}

TEST(ReplexRules, LaunchPathOnlyFromAbsoluteFolders) {
  // A folder is accepted if it starts with a drive and a backslash or is a network share, and ends
  // with a backslash. Spaces are fine, but a quote is refused, since it could end a quoted path
  // early on a command line.
  const struct {
    const char* folder;
    const char* path;  // empty: refused
  } cases[] = {
      {"C:\\DVR\\", "C:\\DVR\\Replex500.exe"},
      {"C:\\Program Files\\DVR Suite\\", "C:\\Program Files\\DVR Suite\\Replex500.exe"},
      {"\\\\SRV\\share\\dvr\\", "\\\\SRV\\share\\dvr\\Replex500.exe"},
      {"", ""},                    // host folder unknown: no search-path lookup
      {"dvr\\", ""},               // relative
      {"\\dvr\\", ""},             // rooted but no drive
      {"C:\\DVR", ""},             // no trailing backslash
      {"C:DVR\\", ""},             // drive-relative
      {"C:\\a\" \"b\\", ""},       // quote
  };
  for (const auto& c : cases)
    EXPECT_EQ(ts::ReplexLaunchPath(c.folder, "Replex500.exe"), c.path) << c.folder;
}

// ---- Order of the steps -----------------------------------------------------------------

HANDLE const kEzMutex = reinterpret_cast<HANDLE>(0x101);
// Made-up handle values that only have to differ from one another. RecordingPlatform turns them
// back into names and hands none of them to Windows.
HANDLE const kMutex = reinterpret_cast<HANDLE>(0x102);
HANDLE const kClick = reinterpret_cast<HANDLE>(0x103);
HANDLE const kRequest = reinterpret_cast<HANDLE>(0x104);
HWND const kDlg = reinterpret_cast<HWND>(0x201);
HWND const kHost = reinterpret_cast<HWND>(0x202);

// Writes each action down as text in call order, so a test can compare a whole hand-off with a
// list of strings. No program is started and no window is touched; the answers come from the
// fields the test sets beforehand.
class RecordingPlatform : public ts::ReplexPlatform {
 public:
  std::deque<DWORD> waits;  // results of successive mutex tests
  bool answerYes = false;
  bool hostIsWindow = true;
  Steps steps;
  std::string question;

  static std::string Name(HANDLE h) {
    if (h == kEzMutex) return "ez-mutex";
    if (h == kMutex) return "mutex";
    if (h == kClick) return "click";
    if (h == kRequest) return "request";
    return h ? "?" : "null";
  }
  // An HWND converts silently to a HANDLE, so without this overload the window calls would still
  // compile but record "?" for both windows.
  static std::string Name(HWND h) { return h == kDlg ? "dlg" : h == kHost ? "host" : "?"; }

  HANDLE OpenRequestEvent(const char* pszName) override {
    steps.push_back(std::string("open ") + pszName);
    // The same handle comes back every time, which lets the tests see that the event opened here
    // is also the one signalled and closed.
    return kRequest;
  }
  void CloseRequestEvent(HANDLE h) override { steps.push_back("close " + Name(h)); }
  DWORD TestMutex(HANDLE h) override {
    steps.push_back("test " + Name(h));
    // Each test of a mutex uses up one prepared result. Once none are left the wait fails, which
    // the hand-off reads as held, so an unexpected extra test shows up in the steps.
    DWORD r = waits.empty() ? WAIT_FAILED : waits.front();
    if (!waits.empty()) waits.pop_front();
    return r;
  }
  void ReleaseMutexOnce(HANDLE h) override { steps.push_back("release " + Name(h)); }
  void SignalEvent(HANDLE h) override { steps.push_back("signal " + Name(h)); }
  void Launch(const std::string& path, const char* params) override {
    steps.push_back("launch " + path + " " + params);
  }
  bool AskYesNo(HWND owner, const std::string& text) override {
    steps.push_back("ask " + Name(owner));
    question = text;
    return answerYes;
  }
  // Not recorded, so the expected step lists don't mention this check.
  bool IsWindowHandle(HWND h) override { return h == kHost && hostIsWindow; }
  void HideWindow(HWND h) override { steps.push_back("hide " + Name(h)); }
  void MinimizeWindow(HWND h) override { steps.push_back("minimize " + Name(h)); }
};

class ReplexSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_host = tstest::FreshDir(std::string("handoff_") + info->name());
    m_win = m_host + "Windows\\";
    CreateDirectoryA(m_win.c_str(), nullptr);
    ts::SetConfigPaths(ts::ConfigPaths{m_win, m_host});
  }
  // The configured paths are shared by the whole process, so they are put back to their defaults
  // for the tests that follow.
  void TearDown() override { ts::SetConfigPaths(ts::ConfigPaths{}); }

  // Arguments for a hand-off that can succeed. The network and force flags keep their defaults,
  // and each test changes only what it is about.
  ts::ReplexHandOffArgs Args(WORD mode = 1) const {
    ts::ReplexHandOffArgs a;
    a.hWnd = kDlg;
    a.nPos = 3;
    a.curTime = ts::MakeTime(2008, 11, 2, 23, 58, 30, 250);
    a.nTimeline = -1;
    a.wDBMode = mode;
    a.hHostWnd = kHost;
    a.hostFolder = m_host;
    a.objects = ts::ReplexModuleObjects{kEzMutex, kMutex, kClick};
    return a;
  }
  // The "<missing>" default tells an absent key from an empty value. The file name must be a full
  // path, since Windows would look up a bare name in its own folder.
  std::string Key(const std::string& file, const char* key) const {
    char buf[64] = {};
    GetPrivateProfileStringA("AdvanceDlg", key, "<missing>", buf, sizeof(buf), file.c_str());
    return buf;
  }

  std::string m_host, m_win;
};

// A wait that ends as free or abandoned makes the caller the owner, so each one is followed by a
// release, and always before the launch, so that the new program can take the mutex. After an
// abandoned result the mutex is tested again; a timeout there gives no ownership, hence no second
// release, yet the program is still started. In the signalled cases the click event comes before
// the request event.
TEST_F(ReplexSteps, MutexResultDecidesBetweenStartAndSignal) {
  const std::string launch = "launch " + m_host + "Replex500.exe /AdvMDB";
  const struct {
    const char* name;
    std::vector<DWORD> waits;
    ts::ReplexResult result;
    Steps steps;
  } cases[] = {
      {"free", {WAIT_OBJECT_0}, ts::ReplexResult::Launched,
       {"open TillscopeToReplexEx", "test mutex", "release mutex", launch, "close request"}},
      {"abandoned", {WAIT_ABANDONED, WAIT_OBJECT_0}, ts::ReplexResult::Launched,
       {"open TillscopeToReplexEx", "test mutex", "release mutex", "test mutex", "release mutex", launch,
        "close request"}},
      {"abandoned, then taken again", {WAIT_ABANDONED, WAIT_TIMEOUT}, ts::ReplexResult::Launched,
       {"open TillscopeToReplexEx", "test mutex", "release mutex", "test mutex", launch, "close request"}},
      {"running", {WAIT_TIMEOUT}, ts::ReplexResult::Signalled,
       {"open TillscopeToReplexEx", "test mutex", "signal click", "signal request", "close request"}},
      {"mutex unusable", {WAIT_FAILED}, ts::ReplexResult::Signalled,
       {"open TillscopeToReplexEx", "test mutex", "signal click", "signal request", "close request"}},
  };
  for (const auto& c : cases) {
    RecordingPlatform p;
    p.waits.assign(c.waits.begin(), c.waits.end());
    const ts::ReplexOutcome out = ts::ReplexHandOff(Args(), p);
    EXPECT_EQ(out.result, c.result) << c.name;
    EXPECT_EQ(p.steps, c.steps) << c.name;
    // The file is written outside the platform and so leaves no step; this flag is what shows that
    // it was written.
    EXPECT_TRUE(out.bRequestWritten) << c.name;
  }
}

// Reads the file back key by key. Position 3 is stored as the mask 1 << 3 = 8, the end falls on
// the next day at 00:03:30.250, and the timeline of -1 is stored as 0.
TEST_F(ReplexSteps, RequestFileHoldsCameraMaskRangeAndTimeline) {
  RecordingPlatform p;
  p.waits = {WAIT_OBJECT_0};
  const ts::ReplexOutcome out = ts::ReplexHandOff(Args(), p);
  ASSERT_EQ(out.requestPath, m_host + "ReplexService.ini");
  const std::string f = out.requestPath;
  const struct {
    const char* key;
    const char* value;
  } keys[] = {{"Camera", "8"},         {"AutoPlay", "0"},        {"Start_Year", "2008"},
              {"Start_Month", "11"},   {"Start_Day", "2"},       {"Start_Hour", "23"},
              {"Start_Minute", "58"},  {"Start_Second", "30"},   {"Start_Millisecond", "250"},
              {"End_Year", "2008"},    {"End_Month", "11"},      {"End_Day", "3"},
              {"End_Hour", "0"},       {"End_Minute", "3"},      {"End_Second", "30"},
              {"End_Millisecond", "250"}, {"DST", "0"}};
  for (const auto& k : keys) EXPECT_EQ(Key(f, k.key), k.value) << k.key;
}

// The request goes to the Windows folder in network operation or in mode 4, and otherwise to the
// host folder. The program is launched from the host folder in every row, so the two places are
// checked separately.
TEST_F(ReplexSteps, PlacementAndProgramFollowTheMode) {
  const struct {
    WORD mode;
    bool network, forceEz600;
    bool inWindows;     // request file in the Windows folder
    const char* exe;
    const char* mutex;  // name the recording platform gives the tested handle
  } cases[] = {
      {1, false, false, false, "Replex500.exe", "mutex"},
      {1, true, false, true, "Replex500.exe", "mutex"},
      {4, false, true, true, "EzReplex600.exe", "ez-mutex"},
      {4, true, false, true, "EzReplex500.exe", "ez-mutex"},
  };
  for (const auto& c : cases) {
    RecordingPlatform p;
    p.waits = {WAIT_OBJECT_0};
    ts::ReplexHandOffArgs a = Args(c.mode);
    a.bNetwork = c.network;
    a.bForceEzReplex600 = c.forceEz600;
    // Position 0 gives the mask 1 << 0 = 1, the lowest camera bit, and timeline 2 has to reach the
    // file unchanged.
    a.nPos = 0;
    a.nTimeline = 2;
    const ts::ReplexOutcome out = ts::ReplexHandOff(a, p);
    const std::string file = (c.inWindows ? m_win : m_host) + "ReplexService.ini";
    EXPECT_EQ(out.requestPath, file) << c.mode << c.network;
    EXPECT_EQ(Key(file, "Camera"), "1") << c.mode << c.network;
    EXPECT_EQ(Key(file, "DST"), "2") << c.mode << c.network;
    ASSERT_GE(p.steps.size(), 2u);
    EXPECT_EQ(p.steps[1], std::string("test ") + c.mutex) << c.mode;
    // With a free mutex the steps are open, test, release and launch, so the launch has index 3.
    EXPECT_EQ(p.steps[3], "launch " + m_host + c.exe + " /AdvMDB") << c.mode << c.network;
    // Several rows write to the same file. Deleting it keeps a row from passing on what an earlier
    // one left behind.
    DeleteFileA(file.c_str());
  }
}

// Mode 8 hides the dialog and minimizes the host window, but only after a start: with a running
// program it just signals, like the other modes. The host is minimized only if its handle still
// names a window, while the dialog is hidden either way.
TEST_F(ReplexSteps, TakeoverModeHidesTheWindowAfterAStartOnly) {
  const struct {
    WORD mode;
    DWORD wait;
    bool hostIsWindow;
    Steps tail;  // steps after the mutex test
  } cases[] = {
      {8, WAIT_OBJECT_0, true, {"release mutex", "launch", "hide dlg", "minimize host", "close request"}},
      {8, WAIT_OBJECT_0, false, {"release mutex", "launch", "hide dlg", "close request"}},
      {8, WAIT_TIMEOUT, true, {"signal click", "signal request", "close request"}},
      {1, WAIT_OBJECT_0, true, {"release mutex", "launch", "close request"}},
  };
  for (const auto& c : cases) {
    RecordingPlatform p;
    p.waits = {c.wait};
    p.hostIsWindow = c.hostIsWindow;
    ts::ReplexHandOff(Args(c.mode), p);
    // The first two steps, opening the event and testing the mutex, are the same in all rows and
    // are left out.
    Steps tail(p.steps.begin() + 2, p.steps.end());
    // The launch step contains this test's folder, so it is cut down to the bare word to match the
    // fixed table.
    for (std::string& s : tail)
      if (s.rfind("launch ", 0) == 0) s = "launch";
    EXPECT_EQ(tail, c.tail) << c.mode << " " << c.wait << " " << c.hostIsWindow;
  }
}

TEST_F(ReplexSteps, UnwritableRequestAsksAndNoAbandons) {
  for (bool yes : {false, true}) {
    RecordingPlatform p;
    p.answerYes = yes;
    p.waits = {WAIT_OBJECT_0};
    ts::ReplexHandOffArgs a = Args();
    // Makes the program name differ from the default, which shows that the question and the launch
    // both use the chosen program.
    a.bForceReplex600 = true;
    // Only the configured request folder is missing; the arguments still carry the real host
    // folder, so after a yes the launch can go ahead. The question is asked before the mutex is
    // tested, so after a no the prepared wait result stays unused.
    ts::SetConfigPaths(ts::ConfigPaths{m_win, m_host + "missing\\folder\\"});
    const ts::ReplexOutcome out = ts::ReplexHandOff(a, p);
    EXPECT_FALSE(out.bRequestWritten);
    EXPECT_EQ(p.question,
              "Passing information to Replex600.exe is false.\nDo you still want to execute Replex600.exe?");
    if (yes) {
      EXPECT_EQ(out.result, ts::ReplexResult::Launched);
      EXPECT_EQ(p.steps, (Steps{"open TillscopeToReplexEx", "ask dlg", "test mutex", "release mutex",
                                "launch " + m_host + "Replex600.exe /AdvMDB", "close request"}));
    } else {
      // The request event is given back on this path too.
      EXPECT_EQ(out.result, ts::ReplexResult::Cancelled);
      EXPECT_EQ(p.steps, (Steps{"open TillscopeToReplexEx", "ask dlg", "close request"}));
    }
  }
}

TEST_F(ReplexSteps, RelativeHostFolderStartsNothing) {
  RecordingPlatform p;
  p.waits = {WAIT_OBJECT_0};
  ts::ReplexHandOffArgs a = Args();
  a.hostFolder = "";
  const ts::ReplexOutcome out = ts::ReplexHandOff(a, p);
  EXPECT_EQ(out.result, ts::ReplexResult::LaunchRefused);
  // The refusal comes only after the mutex has been tested and released, and the event is still
  // closed. No question appears in the steps, because the request goes to the configured folder,
  // which is intact.
  EXPECT_EQ(p.steps, (Steps{"open TillscopeToReplexEx", "test mutex", "release mutex", "close request"}));
}

}  // namespace
