// The quick search window's evidence export: the selected line of the POS record list (or
// a line the advanced search window hands over) exported on a worker thread, progress and
// the outcome in the status label.
#include "quicksearch/Tillscope_Dlg.h"

#include "core/Config.h"

void Tillscope_Dlg::OnExportEvidence() {
  CPosRecordList& list = m_Lists.List(0);
  const PosListItem* item = m_nSourceMode == 0 ? list.ItemAt(list.FirstSelected()) : nullptr;
  if (!item || item->RecordTime.wYear == 0) {
    m_Export.SetStatus("Select a line of a register to export.");
    m_lblStatus.SetText(m_Export.StatusText());
    return;
  }
  ExportTarget t;
  t.nCamera = m_nPos;
  t.nTimeline = m_nTimeline < 0 ? 0 : m_nTimeline;
  t.nRecordId = item->nRecordId;
  t.RecordTime = item->RecordTime;
  StartEvidenceExport(t);
}

LRESULT Tillscope_Dlg::OnExportEvidenceOf(WPARAM, LPARAM lParam) {
  const ExportTarget* t = reinterpret_cast<const ExportTarget*>(lParam);
  return t && StartEvidenceExport(*t) ? 1 : 0;
}

bool Tillscope_Dlg::StartEvidenceExport(const ExportTarget& t) {
  if (m_Export.Busy()) return false;
  const ts::ExportConfig cfg = ts::ReadExportConfig();
  std::string folder;
  if (!ChooseExportFolder(m_hWnd, cfg, &folder)) return false;
  const bool started = m_Export.StartEvidence(m_hWnd, BuildEvidenceRequest(t, m_User.wCameraMask, folder, cfg));
  m_lblStatus.SetText(m_Export.StatusText());
  return started;
}

void Tillscope_Dlg::OnExportCancel() { m_Export.Cancel(); }

LRESULT Tillscope_Dlg::OnExportBusy(WPARAM, LPARAM) { return m_Export.Busy() ? 1 : 0; }

LRESULT Tillscope_Dlg::OnExportProgress(WPARAM, LPARAM) {
  if (m_Export.Busy()) m_lblStatus.SetText(m_Export.StatusText());
  return 0;
}

LRESULT Tillscope_Dlg::OnExportDone(WPARAM, LPARAM) {
  m_Export.Finish();
  m_lblStatus.SetText(m_Export.StatusText());
  return 0;
}
