/*
 * Writes one new file through a Win32 handle and removes it again unless it was finished. Write
 * appends and WriteAt patches, both through Put, which first asks a process-wide fault budget how
 * many bytes may pass. An open handle marks the file as unfinished: Finish closes it and keeps the
 * file, while Abandon, the destructor or another Create deletes it.
 */
#include "export/ExportFile.h"

namespace {

// The fault hook: an error and the bytes left before it (read on the exporting thread).
volatile LONG g_nFaultError = 0;
volatile LONG64 g_nFaultLeft = 0;

// How much of n bytes may be written before the fault; sets *pError when it strikes.
size_t FaultAllows(size_t n, DWORD* pError) {
  const DWORD err = DWORD(InterlockedCompareExchange(&g_nFaultError, 0, 0));
  if (!err) return n;
  // The budget is taken before the write and may fall below zero: with 10 bytes left, a write of 4
  // passes, the next of 8 gets 6 and leaves -2, and later ones get 0.
  const LONG64 before = InterlockedExchangeAdd64(&g_nFaultLeft, -LONG64(n));
  if (before >= LONG64(n)) return n;
  *pError = err;
  return before > 0 ? size_t(before) : 0;
}

}  // namespace

void SetExportWriteFault(DWORD dwError, uint64_t nBytes) {
  InterlockedExchange64(&g_nFaultLeft, LONG64(nBytes));
  InterlockedExchange(&g_nFaultError, LONG(dwError));
}

CExportFile::~CExportFile() { Abandon(); }

void CExportFile::Abandon() {
  if (m_h == INVALID_HANDLE_VALUE) return;
  CloseHandle(m_h);
  m_h = INVALID_HANDLE_VALUE;
  DeleteFileA(m_strPath.c_str());
}

bool CExportFile::Create(const std::string& path) {
  Abandon();
  m_strPath = path;
  m_nEnd = 0;
  m_dwError = 0;
  // CREATE_NEW fails on an existing file; no handle is then held, so Abandon leaves that file
  // alone.
  m_h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (m_h == INVALID_HANDLE_VALUE) m_dwError = GetLastError();
  return m_h != INVALID_HANDLE_VALUE;
}

bool CExportFile::Put(const void* p, size_t n) {
  if (m_h == INVALID_HANDLE_VALUE) return false;
  DWORD fault = 0;
  const size_t allowed = FaultAllows(n, &fault);
  DWORD done = 0;
  if (allowed > 0 && (!WriteFile(m_h, p, DWORD(allowed), &done, nullptr) || done != allowed)) {
    m_dwError = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
    return false;
  }
  if (fault) {
    m_dwError = fault;
    return false;
  }
  return true;
}

bool CExportFile::Write(const void* p, size_t n) {
  if (!Put(p, n)) return false;
  m_nEnd += n;
  return true;
}

bool CExportFile::WriteAt(uint64_t at, const void* p, size_t n) {
  if (m_h == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER li;
  li.QuadPart = LONGLONG(at);
  if (!SetFilePointerEx(m_h, li, nullptr, FILE_BEGIN)) {
    m_dwError = GetLastError();
    return false;
  }
  bool ok = Put(p, n);
  // Write has no seek of its own, so the position returns to the end even after a failed patch;
  // the error from Put is then kept.
  li.QuadPart = LONGLONG(m_nEnd);
  if (!SetFilePointerEx(m_h, li, nullptr, FILE_BEGIN) && ok) {
    m_dwError = GetLastError();
    ok = false;
  }
  return ok;
}

bool CExportFile::Finish() {
  if (m_h == INVALID_HANDLE_VALUE) return false;
  // After a failed flush the handle stays open, so Abandon can still delete the file.
  if (!FlushFileBuffers(m_h)) {
    m_dwError = GetLastError();
    return false;
  }
  CloseHandle(m_h);
  m_h = INVALID_HANDLE_VALUE;
  return true;
}
