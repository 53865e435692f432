#include "tests/support/WriterLock.h"

#include <windows.h>

#include "tests/support/TestSupport.h"
#include "tools/gen/SqliteFile.h"

namespace tstest {

namespace {

// Polls for a file another process writes (its own time, not an order of this test's events).
bool WaitForFile(const std::string& path, unsigned limitMs) {
  const ULONGLONG start = GetTickCount64();
  while (!FileExists(path)) {
    if (GetTickCount64() - start > limitMs) return false;
    Sleep(20);
  }
  return true;
}

}  // namespace

WriterLock::~WriterLock() { Release(); }

bool WriterLock::Lock(const std::string& dbPath, unsigned limitMs) {
  if (m_held) return false;
  static int n = 0;
  m_base = dbPath + ".writer" + std::to_string(++n);
  for (const char* ext : {".locked", ".release", ".done"}) DeleteFileA((m_base + ext).c_str());
  const std::string db = tsgen::DriverPath(dbPath), locked = tsgen::DriverPath(m_base + ".locked"),
                    release = tsgen::DriverPath(m_base + ".release"), done = tsgen::DriverPath(m_base + ".done");
  // sqlite3 runs each line as it reads it: the lock is held from BEGIN EXCLUSIVE (marked by
  // the file .locked) until the release file appears and COMMIT is read.
  const std::string script = "(printf 'BEGIN EXCLUSIVE;\\n.shell touch " + locked +
                             "\\n'; while [ ! -e " + release + " ]; do sleep 0.05; done; printf 'COMMIT;\\n') | "
                             "/usr/bin/sqlite3 -batch " + db + " > /dev/null 2>&1; touch " + done;
  if (!tsgen::StartUnixShell(script)) return false;
  m_held = WaitForFile(m_base + ".locked", limitMs);
  if (!m_held) {
    WriteTextFile(m_base + ".release", "");
    WaitForFile(m_base + ".done", limitMs);
  }
  return m_held;
}

bool WriterLock::Release(unsigned limitMs) {
  if (!m_held) return true;
  m_held = false;
  WriteTextFile(m_base + ".release", "");
  return WaitForFile(m_base + ".done", limitMs);
}

}  // namespace tstest
