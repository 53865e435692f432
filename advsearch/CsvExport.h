// The advanced search's result as CSV: every row of the result store in list order, read
// chunk by chunk and each chunk in slices of its time range (about nSliceRows rows in
// memory at a time), written under a temporary name and renamed when complete.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "export/EvidenceExport.h"
#include "export/ExportRunner.h"

struct CsvRequest {
  std::string strFolder;
  SYSTEMTIME Now{};  // local time of the command: the file's name
  std::vector<std::string> ProtectedFolders;
  int nSliceRows = 2048;  // rows one read of the database aims at
};

// A search query whose every "TIME BETWEEN #from# AND #to#" (outside quoted texts, all
// with the same times) can be narrowed to a slice of that range. The rows of the slices
// of [from, to], in turn, are the query's rows in its order (TIME is the first sort key).
class CSlicedQuery {
 public:
  // False when the query has no such range or another form of it.
  bool Parse(const std::string& sql);
  const SYSTEMTIME& From() const { return m_From; }
  const SYSTEMTIME& To() const { return m_To; }
  // The query for TIME in [first, *pEnd), or [first, to] when pEnd is null.
  std::string Slice(const SYSTEMTIME& first, const SYSTEMTIME* pEnd) const;

 private:
  std::vector<std::string> m_pieces;  // the text around the ranges
  SYSTEMTIME m_From{}, m_To{};
};
// "#y-m-d h:m:s#", the search's form of a time in its queries.
std::string JetTime(const SYSTEMTIME& t);

ExportOutcome RunResultCsvExport(const CsvRequest& req, IExportProgress* pProgress);
// Runs it on the runner's thread with a copy of the request; false while an export runs.
bool StartCsvExport(CExportRunner& runner, HWND hNotify, const CsvRequest& req);
