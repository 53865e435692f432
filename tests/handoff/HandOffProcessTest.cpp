// The hand-off against the real playback stand-in: the first hand-off starts it, the next
// one wakes the running instance; its log tells what it received.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "handoff/ReplexHandOff.h"
#include "core/Config.h"
#include "core/TimeOps.h"
#include "tests/support/TestSupport.h"

namespace {

using Lines = std::vector<std::string>;

Lines ReadLines(const std::string& path) {
  Lines lines;
  std::ifstream f(path, std::ios::binary);
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Compares whole lines, so a line that is only partly written when the log is read does not count
// yet.
int Count(const Lines& lines, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line;
  return n;
}

std::string WindowsFolder() {
  char buf[MAX_PATH + 1] = {};
  GetWindowsDirectoryA(buf, sizeof(buf));
  return std::string(buf) + "\\";
}

// The real platform, counting the programs it starts.
class CountingPlatform : public ts::ReplexPlatform {
 public:
  HANDLE OpenRequestEvent(const char* pszName) override { return m_real.OpenRequestEvent(pszName); }
  void CloseRequestEvent(HANDLE hEvent) override { m_real.CloseRequestEvent(hEvent); }
  DWORD TestMutex(HANDLE hMutex) override { return m_real.TestMutex(hMutex); }
  void ReleaseMutexOnce(HANDLE hMutex) override { m_real.ReleaseMutexOnce(hMutex); }
  void SignalEvent(HANDLE hEvent) override { m_real.SignalEvent(hEvent); }
  void Launch(const std::string& path, const char* pszParameters) override {
    // Counted before the real call, so the number stands for attempts to start a program, whether
    // or not the start succeeds.
    ++launches;
    m_real.Launch(path, pszParameters);
  }
  bool AskYesNo(HWND hOwner, const std::string& text) override { return m_real.AskYesNo(hOwner, text); }
  bool IsWindowHandle(HWND hWnd) override { return m_real.IsWindowHandle(hWnd); }
  void HideWindow(HWND hWnd) override { m_real.HideWindow(hWnd); }
  void MinimizeWindow(HWND hWnd) override { m_real.MinimizeWindow(hWnd); }
  int launches = 0;

 private:
  ts::ReplexPlatform& m_real = ts::Win32ReplexPlatform();
};

// Every stand-in program lives in a fresh host folder whose path holds a space.
class ReplexProcess : public ::testing::Test {
 protected:
  // The test's name becomes part of the folder name, which keeps the logs of different tests
  // apart. A failed copy is fatal: the test body is then skipped, but TearDown still runs.
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_host = tstest::FreshDir(std::string("hand off ") + info->name());
    for (const char* exe : {"Replex500.exe", "Replex600.exe", "EzReplex500.exe", "EzReplex600.exe"})
      ASSERT_TRUE(CopyFileA((tstest::ExeDir() + exe).c_str(), (m_host + exe).c_str(), FALSE)) << exe;
    ts::SetConfigPaths(ts::ConfigPaths{"", m_host});
    // The local-mode test writes its request into the real Windows folder, which outlives the
    // fresh host folder. A leftover is therefore removed before and after each test; if there is
    // none, the failed delete is ignored.
    DeleteFileA((WindowsFolder() + "ReplexService.ini").c_str());
  }
  void TearDown() override {
    KillAll();
    ts::SetConfigPaths(ts::ConfigPaths{});
    DeleteFileA((WindowsFolder() + "ReplexService.ini").c_str());
  }

  // Ends every stand-in that has written its process id into a log of this folder.
  void KillAll() {
    for (const char* log : {"Replex500.log", "Replex600.log", "EzReplex500.log", "EzReplex600.log"}) {
      for (const std::string& line : ReadLines(m_host + log)) {
        unsigned pid = 0;
        // A log can hold several start lines, one for each instance that ran in this folder, so
        // every line is tried and the others are skipped.
        if (sscanf(line.c_str(), "start pid=%u", &pid) != 1) continue;
        HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
        if (!h) continue;
        TerminateProcess(h, 9);
        // TerminateProcess returns before the process is gone. The wait, which needs the
        // SYNCHRONIZE right asked for above, makes sure its mutex is really abandoned before the
        // caller goes on.
        WaitForSingleObject(h, 10000);
        CloseHandle(h);
      }
    }
  }

  // Waits until the log has `count` copies of `line`; returns the log.
  Lines WaitFor(const std::string& log, const std::string& line, int count = 1, DWORD ms = 20000) {
    // The log is read at least once, then again every 50 ms. On a timeout the failure is not fatal
    // and the last log read is returned, so callers must check its size before indexing. The
    // unsigned tick difference stays right when the counter wraps.
    const DWORD start = GetTickCount();
    Lines lines;
    do {
      lines = ReadLines(m_host + log);
      if (Count(lines, line) >= count) return lines;
      Sleep(50);
    } while (GetTickCount() - start < ms);
    ADD_FAILURE() << "no " << count << " x '" << line << "' in " << log;
    return lines;
  }

  // Starts from the module's own arguments and then pins the mode, the network and force flags and
  // the host window, so that the outcome depends on the test alone. The host folder stays as the
  // module filled it in.
  ts::ReplexHandOffArgs Args(WORD mode, int nPos, const SYSTEMTIME& t, int nTimeline) const {
    ts::ReplexHandOffArgs a = ts::ReplexArgsFromModule(nullptr, nPos, t, nTimeline);
    a.wDBMode = mode;
    a.bNetwork = false;
    a.bForceReplex600 = false;
    a.bForceEzReplex600 = false;
    a.hHostWnd = nullptr;
    return a;
  }

  static std::string RequestLine(const char* where, const std::string& file, const char* values) {
    return std::string("request ") + where + " " + file + " " + values;
  }

  std::string m_host;
};

// Camera is a bit mask: position 3 gives 1 << 3 = 8. The range is five minutes, so 23:58:30.250 on
// 2 November ends at 00:03:30.250 on the 3rd. The timeline of -1 is written as DST=0.
const char kFirstRequest[] =
    "Camera=8 AutoPlay=0 Start_Year=2008 Start_Month=11 Start_Day=2 Start_Hour=23 Start_Minute=58 "
    "Start_Second=30 Start_Millisecond=250 End_Year=2008 End_Month=11 End_Day=3 End_Hour=0 "
    "End_Minute=3 End_Second=30 End_Millisecond=250 DST=0";
// Position 0 gives mask 1, 08:00 runs to 08:05, and timeline 1 is kept as DST=1. The values differ
// from the first request, so the log shows which one was read.
const char kSecondRequest[] =
    "Camera=1 AutoPlay=0 Start_Year=2009 Start_Month=1 Start_Day=15 Start_Hour=8 Start_Minute=0 "
    "Start_Second=0 Start_Millisecond=0 End_Year=2009 End_Month=1 End_Day=15 End_Hour=8 "
    "End_Minute=5 End_Second=0 End_Millisecond=0 DST=1";

TEST_F(ReplexProcess, FirstHandOffStartsSecondWakesTheRunningProgram) {
  const std::string log = "Replex500.log";
  const std::string file = m_host + "ReplexService.ini";
  const std::string readyLine = "ready";

  ts::ReplexOutcome out = ts::ReplexHandOff(
      Args(1, 3, ts::MakeTime(2008, 11, 2, 23, 58, 30, 250), -1), ts::Win32ReplexPlatform());
  ASSERT_EQ(out.result, ts::ReplexResult::Launched);
  Lines lines = WaitFor(log, readyLine);
  // Fatal, because lines[0] is used next and WaitFor may return a short log after a timeout.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_NE(lines[0].find(" exe=" + m_host + "Replex500.exe"), std::string::npos) << lines[0];
  // Exactly one argument: the folder with its space did not split the command line.
  EXPECT_EQ(Count(lines, "arg=/AdvMDB"), 1);
  int args = 0;
  for (const std::string& l : lines) args += l.rfind("arg=", 0) == 0;
  EXPECT_EQ(args, 1);
  // The name already existed when the program came up, and the program could still take ownership,
  // so the hand-off had let go of the mutex before the start.
  EXPECT_EQ(Count(lines, "mutex TalmoorDatabaseReplexExFromNessa existed=1 state=acquired"), 1);
  EXPECT_EQ(Count(lines, RequestLine("host", file, kFirstRequest)), 1);

  out = ts::ReplexHandOff(Args(1, 0, ts::MakeTime(2009, 1, 15, 8, 0, 0, 0), 1), ts::Win32ReplexPlatform());
  ASSERT_EQ(out.result, ts::ReplexResult::Signalled);
  // Waits for the last line expected, so everything that should come before it is already in the
  // log.
  lines = WaitFor(log, RequestLine("host", file, kSecondRequest));
  // One start, both events once, click first, then the new request read.
  Lines tail;
  // Set only after the push has been decided, which keeps the ready line itself out of the tail.
  bool afterReady = false;
  for (const std::string& l : lines) {
    if (afterReady) tail.push_back(l);
    afterReady = afterReady || l == readyLine;
  }
  EXPECT_EQ(tail, (Lines{"signal TalClickReplex", "signal TillscopeToReplexEx",
                         RequestLine("host", file, kSecondRequest)}));
  int starts = 0;
  for (const std::string& l : lines) starts += l.rfind("start pid=", 0) == 0;
  EXPECT_EQ(starts, 1);
}

TEST_F(ReplexProcess, ProgramKilledWhileHoldingItsMutexIsStartedAgain) {
  const std::string log = "Replex500.log";
  const SYSTEMTIME t = ts::MakeTime(2008, 11, 2, 23, 58, 30, 250);
  ASSERT_EQ(ts::ReplexHandOff(Args(1, 3, t, -1), ts::Win32ReplexPlatform()).result,
            ts::ReplexResult::Launched);
  WaitFor(log, "ready");
  KillAll();  // the mutex is left abandoned

  ASSERT_EQ(ts::ReplexHandOff(Args(1, 3, t, -1), ts::Win32ReplexPlatform()).result,
            ts::ReplexResult::Launched);
  // The log already holds the first instance's ready line, so waiting for a single copy would
  // return before the second instance is up.
  Lines lines = WaitFor(log, "ready", 2);
  // The hand-off gave back every ownership it took, so the new instance got the mutex...
  const std::string acquired = "mutex TalmoorDatabaseReplexExFromNessa existed=1 state=acquired";
  EXPECT_EQ(Count(lines, acquired), 2);
  // ...and a further hand-off finds it running.
  ASSERT_EQ(ts::ReplexHandOff(Args(1, 3, t, -1), ts::Win32ReplexPlatform()).result,
            ts::ReplexResult::Signalled);
  WaitFor(log, "signal TillscopeToReplexEx");
}

TEST_F(ReplexProcess, LocalModeStartsEzReplexWithTheWindowsFolderRequest) {
  const std::string log = "EzReplex600.log";
  // Same position, time and timeline as in the first test, so kFirstRequest describes this request
  // too.
  ts::ReplexHandOffArgs a = Args(4, 3, ts::MakeTime(2008, 11, 2, 23, 58, 30, 250), -1);
  a.bForceEzReplex600 = true;
  const ts::ReplexOutcome out = ts::ReplexHandOff(a, ts::Win32ReplexPlatform());
  ASSERT_EQ(out.result, ts::ReplexResult::Launched);
  EXPECT_EQ(out.requestPath, WindowsFolder() + "ReplexService.ini");
  const Lines lines = WaitFor(log, "ready");
  EXPECT_EQ(Count(lines, "arg=/AdvMDB"), 1);
  EXPECT_EQ(Count(lines, "mutex TalmoorDatabaseEZReplexExFromRilo existed=1 state=acquired"), 1);
  EXPECT_EQ(Count(lines, RequestLine("windows", WindowsFolder() + "ReplexService.ini", kFirstRequest)), 1);
  // Neither a request in the host folder nor a log of the other program may appear, which shows
  // that mode 4 took only the Windows-folder route.
  EXPECT_FALSE(tstest::FileExists(m_host + "ReplexService.ini"));
  EXPECT_FALSE(tstest::FileExists(m_host + "Replex500.log"));
}


TEST_F(ReplexProcess, UnwritableRequestAsksTheOperator) {
  const std::string log = "Replex500.log";
  for (int button : {IDNO, IDYES}) {
    // The request goes into a folder that does not exist; the program is in m_host.
    ts::SetConfigPaths(ts::ConfigPaths{"", m_host + "gone\\"});
    ts::ReplexHandOffArgs a = Args(1, 3, ts::MakeTime(2008, 11, 2, 23, 58, 30, 250), -1);
    // The program folder is set apart from the request folder, so only writing the request fails
    // and the start can still work.
    a.hostFolder = m_host;
    ts::ReplexOutcome out;
    std::string text;
    bool found = false;
    CountingPlatform platform;
    {
      // A box without a caption of its own is captioned "Error".
      tstest::BoxWatchdog answer("Error", 30000, button, false);
      // The message box blocks this call until it is answered, so the watchdog has to exist
      // beforehand.
      out = ts::ReplexHandOff(a, platform);
      found = answer.Wait();
      text = answer.Text();
    }
    ASSERT_TRUE(found) << button;
    EXPECT_EQ(text,
              "Passing information to Replex500.exe is false.\nDo you still want to execute Replex500.exe?");
    EXPECT_FALSE(out.bRequestWritten);
    if (button == IDNO) {
      EXPECT_EQ(out.result, ts::ReplexResult::Cancelled);
      EXPECT_EQ(0, platform.launches) << "No starts nothing";
    } else {
      // Yes starts the program anyway; it finds no request.
      EXPECT_EQ(out.result, ts::ReplexResult::Launched);
      EXPECT_EQ(1, platform.launches);
      // A request found at start is logged before the ready line, as the first test shows, so its
      // absence can be judged as soon as ready appears.
      const Lines lines = WaitFor(log, "ready");
      for (const std::string& l : lines) EXPECT_NE(l.rfind("request ", 0), 0u) << l;
    }
  }
}

}  // namespace
