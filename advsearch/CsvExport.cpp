/*
 * Copies the result store into a CSV file while other threads may go on using the store.
 * RunResultCsvExport notes the store's generation and chunk count, then gives each chunk a
 * CChunkReader, whose Next appends one slice of lines to a shared text buffer that is written out
 * as it fills. CSlicedQuery supplies the SQL of each slice by putting a narrower time range into
 * the chunk's query. The store's lock is held for one slice at a time, so Next compares the
 * generation on every call before it touches a chunk.
 */
#include "advsearch/CsvExport.h"

#include <objbase.h>
#include <stdio.h>


#include "advsearch/AdvResultList.h"
#include "advsearch/AdvResultStore.h"
#include "core/CsLock.h"
#include "export/ExportFile.h"
#include "export/ExportText.h"
#include "core/TimeOps.h"
#include "store/RecordAccess.h"
#include "taldb/TalDB.h"

namespace {

// True for a folder too, so a name taken by a folder also counts as taken when a unique file name
// is sought.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Tested after a whole slice, so the buffer can grow past this by one slice; a smaller rest is
// carried into the next slice or chunk.
const size_t kFlushBytes = 256 * 1024;

// "#y-m-d h:m:s#" as the search writes its times (no other form is taken).
bool ParseJetTime(const std::string& s, SYSTEMTIME* pOut) {
  int y, mo, d, h, mi, sec;
  char end = 0;
  if (sscanf(s.c_str(), "#%d-%d-%d %d:%d:%d%c", &y, &mo, &d, &h, &mi, &sec, &end) != 7 || end != '#') return false;
  *pOut = ts::MakeTime(y, mo, d, h, mi, sec);
  // Writing the time again must give the same text. "#2024-6-2 10:0:0#" passes; "#2024-06-02
  // 10:00:00#" also scans to seven values but fails here, as does text after the closing "#",
  // which sscanf ignores.
  return JetTime(*pOut) == s;
}

}  // namespace

std::string JetTime(const SYSTEMTIME& t) {
  // Six WORD values of at most five digits and seven separators make 37 characters, so the text is
  // never cut.
  char buf[48];
  snprintf(buf, sizeof buf, "#%d-%d-%d %d:%d:%d#", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
  return buf;
}

// Splits the query at its ranges, giving one piece more than there are ranges. Slice starts from
// m_pieces[0], so call it only after this has returned true.
bool CSlicedQuery::Parse(const std::string& sql) {
  static const char kRange[] = "TIME BETWEEN ";
  m_pieces.clear();
  size_t from = 0;
  bool quoted = false;
  for (size_t i = 0; i < sql.size(); ++i) {
    if (sql[i] == '\'') quoted = !quoted;  // a doubled quote toggles twice
    if (quoted || sql.compare(i, sizeof kRange - 1, kRange) != 0) continue;
    // TIME BETWEEN #a# AND #b#
    const size_t a = i + sizeof kRange - 1, aEnd = sql.find('#', a + 1);
    if (aEnd == std::string::npos || sql.compare(aEnd + 1, 5, " AND ") != 0) return false;
    // Six characters on from the closing "#" of the first time: that "#" itself and the five of "
    // AND ".
    const size_t b = aEnd + 6, bEnd = sql.find('#', b + 1);
    if (bEnd == std::string::npos) return false;
    SYSTEMTIME ta, tb;
    if (!ParseJetTime(sql.substr(a, aEnd + 1 - a), &ta) || !ParseJetTime(sql.substr(b, bEnd + 1 - b), &tb)) return false;
    if (m_pieces.empty()) {
      m_From = ta;
      m_To = tb;
    } else if (ts::CompareTime(ta, m_From) != 0 || ts::CompareTime(tb, m_To) != 0) {
      return false;
    }
    m_pieces.push_back(sql.substr(from, i - from));
    from = bEnd + 1;
    i = bEnd;
  }
  // A quote left open means that the quoted and unquoted parts cannot be told apart, so the query
  // is refused.
  if (m_pieces.empty() || quoted || ts::CompareTime(m_From, m_To) > 0) {
    m_pieces.clear();
    return false;
  }
  m_pieces.push_back(sql.substr(from));
  return true;
}

// The end is exclusive except in the last slice, so a row exactly on a boundary falls into one
// slice only, while a row at To is still found, as with BETWEEN.
std::string CSlicedQuery::Slice(const SYSTEMTIME& first, const SYSTEMTIME* pEnd) const {
  const std::string range =
      "TIME >= " + JetTime(first) + " AND TIME " + (pEnd ? "< " + JetTime(*pEnd) : "<= " + JetTime(m_To));
  std::string sql = m_pieces[0];
  for (size_t i = 1; i < m_pieces.size(); ++i) sql += range + m_pieces[i];
  return sql;
}

namespace {

// Reads chunk k of the store a slice of its time range at a time, each slice under the
// store's lock, so that the rows in memory follow the slice, not the chunk.
class CChunkReader {
 public:
  CChunkReader(size_t k, unsigned generation, int nSliceRows)
      : m_k(k), m_nGeneration(generation), m_nSliceRows(nSliceRows > 0 ? nSliceRows : 1) {}

  // kDone can come with lines: the last slice's rows are appended in the same call, so the caller
  // must take the text before it stops.
  enum Result { kMore, kDone, kChanged, kUnreadable };
  // Appends the CSV lines of the next slice to *pOut and counts them in *pRows.
  Result Next(std::string* pOut, int* pRows) {
    CsLock lock(g_mtxResultStore);
    // The chunk is looked up by index on each call, since the lock was free in between and a
    // pointer kept from the last call might no longer hold.
    if (g_AdvResultStore.Generation() != m_nGeneration || m_k >= g_AdvResultStore.Chunks().size()) return kChanged;
    AdvResultChunk* c = g_AdvResultStore.Chunks()[m_k];
    CTalDB_V81* db = c->pRecordset;
    if (c->nRowCount <= 0 || !db || m_nRead >= c->nRowCount) return kDone;
    if (!m_bStarted) Start(*c);
    // The recordset is the chunk's: the list reopens it on its query when it needs it.
    if (c->bOpen) db->Close();
    c->bOpen = false;
    SYSTEMTIME end = m_At;
    bool last = !m_bSliced;
    if (m_bSliced) {
      ts::AddSeconds(end, m_nWidthSec);
      // An end equal to To is not the last slice, because its range excludes To: one more slice
      // then reads the rows of that final second.
      last = ts::CompareTime(end, m_Query.To()) > 0;
    }
    const std::string sql = m_bSliced ? m_Query.Slice(m_At, last ? nullptr : &end) : c->strQuery;
    if (!db->Open(c->pConnectionOwner, sql.c_str(), 17, 1)) return kUnreadable;
    const KeywordColourTable* keywords = &db->GetKeywordColourTable();
    int n = 0;
    if (db->GetRecordCount() > 0) {
      db->MoveFirst();
      // m_nRead runs on over the slices, so a chunk never gives more lines than its nRowCount,
      // even if its query now finds more rows.
      for (; m_nRead < c->nRowCount && !db->IsEof(); db->MoveNext(), ++n, ++m_nRead) Line(db, *c, keywords, pOut);
    }
    db->Close();
    *pRows += n;
    if (last) return kDone;
    // The next slice as wide as this one's density gives the rows wanted, at most twice as wide.
    const long long w = n > 0 ? m_nWidthSec * m_nSliceRows / n : m_nWidthSec * 2;
    m_At = end;
    // With 2,048 rows wanted, a 600 s slice that gave 4,096 rows is followed by one of 300 s; 512
    // rows would ask for 2,400 s but get 1,200. The minimum of one second keeps the slices moving
    // forward.
    m_nWidthSec = w < 1 ? 1 : w > 2 * m_nWidthSec ? 2 * m_nWidthSec : w;
    return m_nRead >= c->nRowCount ? kDone : kMore;
  }

 private:
  void Start(const AdvResultChunk& c) {
    m_bStarted = true;
    m_bSliced = m_Query.Parse(c.strQuery);  // else one read of the whole query
    if (!m_bSliced) return;
    m_At = m_Query.From();
    // Both ends count: 10:00:00 to 10:59:59 is 3,600 s. With 7,200 rows and 2,048 wanted the first
    // slice is 1,024 s wide; with 1,000 rows it is the whole span, read at once. Next has already
    // ruled out a row count of zero.
    const long long span = ts::DiffMilliseconds(m_Query.To(), m_Query.From()) / 1000 + 1;
    const long long w = span * m_nSliceRows / c.nRowCount;
    m_nWidthSec = w < 1 ? 1 : w > span ? span : w;
  }

  static void Line(CTalDB_V81* db, const AdvResultChunk& c, const KeywordColourTable* keywords, std::string* pOut) {
    AdvResultRow r;
    ReadAdvResultRow(db, c, keywords, &r);
    int camera = 0;
    // A missing camera or a device number below 1 becomes an empty field, not a 0.
    const bool hasCamera = ReadIntField(db, "CAMERA", &camera);
    std::vector<std::string> f(8);
    f[0] = r.strId;
    f[1] = r.bHasTime ? ExportTimeText(r.Time) : std::string();
    f[2] = AnsiToUtf8(r.strContent);
    f[3] = AnsiToUtf8(r.strEvent);
    f[4] = AnsiToUtf8(r.strDevice);
    f[5] = AnsiToUtf8(r.strNote);
    f[6] = r.nDevice >= 1 ? std::to_string(r.nDevice) : std::string();
    f[7] = hasCamera ? std::to_string(camera) : std::string();
    *pOut += CsvLine(f);
  }

  size_t m_k;
  unsigned m_nGeneration;
  long long m_nSliceRows;
  bool m_bStarted = false, m_bSliced = false;
  CSlicedQuery m_Query;
  SYSTEMTIME m_At{};
  long long m_nWidthSec = 1;
  int m_nRead = 0;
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
  // Only a successful call, S_FALSE included, may be paired with CoUninitialize. The early returns
  // above come before it and owe nothing.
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
  const std::string stem = base.substr(0, base.size() - 4);
  // The result is not needed: an existing folder is fine, and a missing one shows up when the file
  // is created.
  CreateDirectoryA(folder.c_str(), nullptr);
  const std::string temp = folder + UniqueName("~" + stem, ".partial", [&](const std::string& n) {
                             return Exists(folder + n);
                           });
  CExportFile file;
  if (!file.Create(temp)) {
    out.strError = FileErrorText(file.Error(), temp);
  } else {
    bool ok = file.Write(std::string(kUtf8Bom) + kCsvHeader);
    if (!ok) out.strError = FileErrorText(file.Error(), temp);
    std::string buf;
    int rows = 0;
    for (size_t k = 0; ok && k < chunks; ++k) {
      CChunkReader chunk(k, generation, req.nSliceRows);
      for (CChunkReader::Result r = CChunkReader::kMore; ok && r == CChunkReader::kMore;) {
        // Asked between slices, so a cancel waits for the slice being read.
        if (pProgress && pProgress->Cancelled()) {
          out.bCancelled = true;
          out.strError = "The export was cancelled.";
          ok = false;
          break;
        }
        r = chunk.Next(&buf, &rows);
        if (r == CChunkReader::kChanged || r == CChunkReader::kUnreadable) {
          out.strError = r == CChunkReader::kChanged ? "The search result changed during the export; export it again."
                                                     : "A part of the search result could not be read from its day's "
                                                       "database; export it again.";
          ok = false;
        } else if (buf.size() >= kFlushBytes) {
          ok = file.Write(buf);
          if (!ok) out.strError = FileErrorText(file.Error(), temp);
          buf.clear();
        }
        if (pProgress && total > 0) pProgress->Progress(int(100LL * rows / total));
      }
    }
    if (ok && !buf.empty() && !file.Write(buf)) {
      out.strError = FileErrorText(file.Error(), temp);
      ok = false;
    }
    if (ok && !file.Finish()) {
      out.strError = FileErrorText(file.Error(), temp);
      ok = false;
    }
    if (ok) {
      // The name is chosen only now, since another file may have taken it during the export;
      // MoveFileA fails rather than replace an existing file.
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
      file.Abandon();
      DeleteFileA(temp.c_str());
    }
  }
  if (com) CoUninitialize();
  return out;
}

bool StartCsvExport(CExportRunner& runner, HWND hNotify, const CsvRequest& req) {
  return runner.StartTask(hNotify, [req](IExportProgress* p) { return RunResultCsvExport(req, p); });
}
