// The one way the exports write files: a new file (never over an existing one), written in
// order or patched in place, flushed when finished, deleted when abandoned. A test can make
// the writes fail after some bytes as a full or protected volume would.
#pragma once
#include <windows.h>
#include <stdint.h>

#include <string>

class CExportFile {
 public:
  CExportFile() = default;
  ~CExportFile();  // an unfinished file is closed and deleted
  CExportFile(const CExportFile&) = delete;
  CExportFile& operator=(const CExportFile&) = delete;

  bool Create(const std::string& path);
  bool Write(const void* p, size_t n);
  bool Write(const std::string& s) { return Write(s.data(), s.size()); }
  // Overwrites bytes already written at the offset; the next Write goes on at the end.
  bool WriteAt(uint64_t at, const void* p, size_t n);
  // Flushes and closes: the file is complete when this returns true.
  bool Finish();
  // Closes and deletes an unfinished file.
  void Abandon();

  bool IsOpen() const { return m_h != INVALID_HANDLE_VALUE; }
  uint64_t Size() const { return m_nEnd; }
  const std::string& Path() const { return m_strPath; }
  // GetLastError of the failed call (ERROR_DISK_FULL and the like), 0 when none failed.
  DWORD Error() const { return m_dwError; }

 private:
  bool Put(const void* p, size_t n);

  HANDLE m_h = INVALID_HANDLE_VALUE;
  std::string m_strPath;
  uint64_t m_nEnd = 0;
  DWORD m_dwError = 0;
};

// Test hook: from now on, the writes of all export files together take nBytes more bytes,
// then fail with dwError (the bytes up to the limit are written). dwError 0 turns it off.
void SetExportWriteFault(DWORD dwError, uint64_t nBytes);
