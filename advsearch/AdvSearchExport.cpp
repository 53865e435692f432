// The advanced search window's exports: a result row's evidence (carried out by the quick
// search window, which owns the camera's context) and the whole result as CSV, whose
// progress and outcome the title label shows.
#include "advsearch/AdvSearchDlg.h"
#include "advsearch/CsvExport.h"

#include "core/Config.h"

void CAdvSearchDlg::ShowExportStatus(const std::string& text) { m_lblTitle.SetText(text); }

void CAdvSearchDlg::OnExportEvidence() {
  const int row = m_listResult.GetFirstSelected();
  ExportTarget t;
  int device = -1;
  if (row < 0 || !m_listResult.GetRowRecord(row, &t.nRecordId, &t.RecordTime, &device, &t.nTimeline)) {
    ShowExportStatus("Select a loaded line to export.");
    return;
  }
  if (device < 1 || device > 64) {
    ShowExportStatus("This line has no register to export.");
    return;
  }
  t.nCamera = device - 1;
  if (!m_hQuickWnd || SendMessageA(m_hQuickWnd, WM_EXPORT_EVIDENCE_OF, 0, reinterpret_cast<LPARAM>(&t)) != 1)
    ShowExportStatus("The line could not be exported now (another export may be running).");
}

void CAdvSearchDlg::OnExportCsv() {
  if (m_Export.Busy()) return;
  if (TotalRows() <= 0) {
    ShowExportStatus("There are no results to export.");
    return;
  }
  const ts::ExportConfig cfg = ts::ReadExportConfig();
  CsvRequest q;
  if (!ChooseExportFolder(m_hWnd, cfg, &q.strFolder)) return;
  GetLocalTime(&q.Now);
  q.ProtectedFolders = RecorderFolders(nullptr);
  StartCsvExport(m_Export, m_hWnd, q);
  ShowExportStatus(m_Export.StatusText());
}

void CAdvSearchDlg::OnExportCancel() { m_Export.Cancel(); }

LRESULT CAdvSearchDlg::OnExportBusy(WPARAM, LPARAM) { return m_Export.Busy() ? 1 : 0; }

LRESULT CAdvSearchDlg::OnExportProgress(WPARAM, LPARAM) {
  if (m_Export.Busy()) ShowExportStatus(m_Export.StatusText());
  return 0;
}

LRESULT CAdvSearchDlg::OnExportDone(WPARAM, LPARAM) {
  m_Export.Finish();
  ShowExportStatus(m_Export.StatusText());
  return 0;
}
