// A writer holding a day file: another process (sqlite3, as a Unix child of Wine) takes an
// exclusive lock on the database file, as the recorder does while it writes, and keeps it
// until the test releases it. Readers then get "database is locked" once their busy timeout
// has passed.
#pragma once
#include <string>

namespace tstest {

class WriterLock {
 public:
  WriterLock() = default;
  ~WriterLock();  // Release()
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;

  // Starts the writer on the file and waits (at most limitMs) until it holds the lock.
  bool Lock(const std::string& dbPath, unsigned limitMs = 30000);
  // Tells the writer to commit and end, and waits (at most limitMs) until it has.
  bool Release(unsigned limitMs = 30000);
  bool Held() const { return m_held; }

 private:
  std::string m_base;  // marker files: <base>.locked, <base>.release, <base>.done
  bool m_held = false;
};

}  // namespace tstest
