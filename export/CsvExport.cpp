/*
 * Exports the advanced search's rows to a UTF-8 CSV file without holding the result store locked
 * throughout. RunResultCsvExport notes the store's generation and chunk count, then calls
 * ChunkLines once per chunk; that takes the lock, checks the generation and turns rows into text.
 * CFileOut writes the text to a partial file, which gets its final name only after a successful
 * close. On failure or cancel the partial file is deleted.
 */
#include "export/CsvExport.h"

#include <objbase.h>

#include <functional>

#include "advsearch/AdvResultList.h"
#include "advsearch/AdvResultStore.h"
#include "base/CsLock.h"
#include "export/ExportText.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"

namespace {

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Appends the CSV lines of chunk k to *pOut, handing them to flush whenever they pass
// kFlushBytes; false when the store changed since `generation` or flush failed.
const size_t kFlushBytes = 256 * 1024;
bool ChunkLines(size_t k, unsigned generation, std::string* pOut, int* pRows,
                const std::function<bool(const std::string&)>& flush) {
  // Held for the whole chunk, including file writes made by flush, because the rows are read from
  // the store's own recordset. Between chunks the lock is free and the store may change, which the
  // generation test catches.
  CsLock lock(g_mtxResultStore);
  if (g_AdvResultStore.Generation() != generation || k >= g_AdvResultStore.Chunks().size()) return false;
  AdvResultChunk* c = g_AdvResultStore.Chunks()[k];
  CTalDB_V81* db = c->pRecordset;
  if (c->nRowCount <= 0 || !db) return true;
  if (!c->bOpen) c->bOpen = db->Open(c->pConnectionOwner, c->strQuery.c_str(), 17, 1) != 0;
  if (!c->bOpen) return true;
  db->MoveFirst();
  const KeywordColourTable* keywords = &db->GetKeywordColourTable();
  AdvResultRow r;
  std::vector<std::string> f(8);
  for (int i = 0; i < c->nRowCount && !db->IsEof(); ++i, db->MoveNext()) {
    ReadAdvResultRow(db, *c, keywords, &r);
    int camera = 0;
    const bool hasCamera = ReadIntField(db, "CAMERA", &camera);
    f[0] = r.strId;
    f[1] = r.bHasTime ? ExportTimeText(r.Time) : std::string();
    f[2] = AnsiToUtf8(r.strContent);
    f[3] = AnsiToUtf8(r.strEvent);
    f[4] = AnsiToUtf8(r.strDevice);
    f[5] = AnsiToUtf8(r.strNote);
    f[6] = r.nDevice >= 1 ? std::to_string(r.nDevice) : std::string();
    f[7] = hasCamera ? std::to_string(camera) : std::string();
    *pOut += CsvLine(f);
    ++*pRows;
    // Text below the threshold stays in *pOut when the function returns; the caller writes that
    // remainder.
    if (pOut->size() >= kFlushBytes) {
      if (!flush(*pOut)) return false;
      pOut->clear();
    }
  }
  // Only chunks with a connection owner are closed again; the others keep their recordset open for
  // later use.
  if (c->pConnectionOwner) {
    db->Close();
    c->bOpen = false;
  }
  return true;
}

class CFileOut {
 public:
  ~CFileOut() {
    if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
  }
  bool Create(const std::string& path) {
    // CREATE_NEW fails on an existing file, and the zero share mode keeps others from opening or
    // renaming it while the handle is open.
    m_h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    m_dwError = m_h == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    return m_h != INVALID_HANDLE_VALUE;
  }
  bool Write(const std::string& s) {
    DWORD done = 0;
    if (WriteFile(m_h, s.data(), DWORD(s.size()), &done, nullptr) && done == s.size()) return true;
    m_dwError = GetLastError() ? GetLastError() : ERROR_DISK_FULL;
    return false;
  }
  bool Close() {
    // A second call finds no handle and succeeds, so the cleanup path may call Close whatever
    // happened before.
    if (m_h == INVALID_HANDLE_VALUE) return true;
    const bool ok = FlushFileBuffers(m_h) != 0;
    if (!ok) m_dwError = GetLastError();
    CloseHandle(m_h);
    m_h = INVALID_HANDLE_VALUE;
    return ok;
  }
  DWORD Error() const { return m_dwError; }

 private:
  HANDLE m_h = INVALID_HANDLE_VALUE;
  DWORD m_dwError = 0;
};

}  // namespace

ExportOutcome RunResultCsvExport(const CsvRequest& req, IExportProgress* pProgress) {
  ExportOutcome out;
  if (req.strFolder.empty()) {
    out.strError = "No export folder is set.";
    return out;
  }
  const std::string folder = WithSlash(req.strFolder);
  if (PathInside(folder, req.ProtectedFolders)) {
    out.strError = "The export folder " + folder + " lies in the recorder's folders; choose another folder.";
    return out;
  }
  // Only a successful initialisation may be balanced by CoUninitialize; it fails if the thread
  // already uses another COM mode.
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  unsigned generation = 0;
  size_t chunks = 0;
  int total = 0;
  {
    CsLock lock(g_mtxResultStore);
    generation = g_AdvResultStore.Generation();
    chunks = g_AdvResultStore.Chunks().size();
    total = g_AdvResultStore.NextRow();
  }
  const std::string base = CsvFileName(req.Now);
  // Drops the four-character extension, which is added back when the final name is chosen.
  const std::string stem = base.substr(0, base.size() - 4);
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string temp = folder + UniqueName("~" + stem, ".partial", [&](const std::string& n) {
                             return Exists(folder + n);
                           });
  CFileOut file;
  if (!file.Create(temp)) {
    out.strError = FileErrorText(file.Error(), temp);
  } else {
    bool ok = file.Write(std::string(kUtf8Bom) + kCsvHeader);
    std::string buf;
    int rows = 0;
    for (size_t k = 0; ok && k < chunks; ++k) {
      if (pProgress && pProgress->Cancelled()) {
        out.bCancelled = true;
        out.strError = "The export was cancelled.";
        ok = false;
        break;
      }
      buf.clear();
      // Tells the two failures of ChunkLines apart: still true means the store changed, false
      // means flush could not write.
      bool written = true;
      auto flush = [&](const std::string& b) { return written = file.Write(b); };
      if (!ChunkLines(k, generation, &buf, &rows, flush)) {
        out.strError = written ? "The search result changed during the export; export it again."
                               : FileErrorText(file.Error(), temp);
        ok = false;
        break;
      }
      if (!file.Write(buf)) {
        out.strError = FileErrorText(file.Error(), temp);
        ok = false;
      }
      // The 64-bit factor keeps the product from overflowing on large results; 50 of 200 rows
      // gives 25.
      if (pProgress && total > 0) pProgress->Progress(int(100LL * rows / total));
    }
    // The file must be closed before the rename, since its handle shares no access.
    if (ok && !file.Close()) {
      out.strError = FileErrorText(file.Error(), temp);
      ok = false;
    }
    if (ok) {
      // The free name is looked up only now, and MoveFileA fails rather than replace a file that
      // appeared since.
      const std::string final = folder + UniqueName(stem, ".csv", [&](const std::string& n) { return Exists(folder + n); });
      if (MoveFileA(temp.c_str(), final.c_str())) {
        out.bOk = true;
        out.strPath = final;
        out.nRows = rows;
      } else {
        out.strError = FileErrorText(GetLastError(), final);
      }
    }
    if (!out.bOk) {
      file.Close();
      DeleteFileA(temp.c_str());
    }
  }
  if (com) CoUninitialize();
  return out;
}
