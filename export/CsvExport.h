// The advanced search's result as CSV: every row of the result store in list order, read
// chunk by chunk (one chunk's rows in memory at a time), written under a temporary name
// and renamed when complete.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "export/EvidenceExport.h"

struct CsvRequest {
  std::string strFolder;
  SYSTEMTIME Now{};  // local time of the command: the file's name
  std::vector<std::string> ProtectedFolders;
};

ExportOutcome RunResultCsvExport(const CsvRequest& req, IExportProgress* pProgress);
