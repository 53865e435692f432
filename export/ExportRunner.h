// The window side of the exports: command ids and messages, one export at a time on a
// worker thread, the folder dialog, and the request built from the module state.
//
// Use from a window that owns a list (both search windows):
//   WM_COMMAND ID_EXPORT_EVIDENCE / ID_EXPORT_CSV   start an export of the selected line / the result
//   WM_COMMAND ID_EXPORT_CANCEL                     cancel the running one
//   WM_EXPORT_BUSY (sent by the list's menu)        returns 1 while an export runs
//   WM_EXPORT_PROGRESS (wParam: percent)            show m_Export.StatusText()
//   WM_EXPORT_DONE                                  m_Export.Finish(), then show StatusText()
//   OnDestroy                                       m_Export.Stop() (cancels and waits)
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "export/EvidenceExport.h"
#include "core/Config.h"

enum : UINT {
  ID_EXPORT_EVIDENCE = 4301,  // "Export evidence..."
  ID_EXPORT_CSV = 4302,       // "Export results as CSV..."
  ID_EXPORT_CANCEL = 4303,    // "Cancel export"
};
enum : UINT {
  WM_EXPORT_PROGRESS = WM_APP + 0x430,
  WM_EXPORT_DONE = WM_APP + 0x431,
  WM_EXPORT_BUSY = WM_APP + 0x432,
  // Sent to the quick search window: export the line of lParam (const ExportTarget*).
  WM_EXPORT_EVIDENCE_OF = WM_APP + 0x433,
};

class CExportRunner {
 public:
  CExportRunner() = default;
  ~CExportRunner() { Stop(); }
  CExportRunner(const CExportRunner&) = delete;
  CExportRunner& operator=(const CExportRunner&) = delete;

  bool Busy() const { return m_pJob != nullptr; }
  // Start on a thread of their own with a copy of the request; false while one runs.
  bool StartEvidence(HWND hNotify, const EvidenceRequest& req);
  // Runs another export (such as a result's CSV) the same way; it gets the progress to report
  // to and to ask for a cancel.
  bool StartTask(HWND hNotify, std::function<ExportOutcome(IExportProgress*)> task);
  // Asks the running export to stop at its next frame or chunk.
  void Cancel();
  // Cancels and waits for the thread (serving sent messages); nothing is left running.
  void Stop();
  // On WM_EXPORT_DONE: waits for the thread's end and keeps its outcome.
  void Finish();
  const ExportOutcome& Last() const { return m_Last; }
  // "Exporting... 45%", "Exported to <path>", the reason of a failure, or "".
  std::string StatusText() const;
  void SetStatus(const std::string& s) { m_strStatus = s; }
  // Tests: called on the worker at every progress step, before it is posted (null: none).
  typedef void (*ProgressGate)(IExportProgress* pJob, int nPercent);
  static void SetProgressGate(ProgressGate pfn);

 private:
  struct Job;
  bool Start(Job* pJob);
  static DWORD WINAPI Proc(void* p);
  Job* m_pJob = nullptr;
  HANDLE m_hThread = nullptr;
  ExportOutcome m_Last;
  std::string m_strStatus;
};

// A line to export, as a window knows it.
struct ExportTarget {
  int nCamera = 0;     // camera index (and register table)
  int nTimeline = 0;
  int nRecordId = -1;  // ID, -1 when unknown (then the time finds it)
  SYSTEMTIME RecordTime{};
};

// The folder to write into: "Folder" of the settings, or, unless "Ask" = 0, the one the
// operator picks in the system's folder dialog (then kept as "Folder"). False on cancel.
bool ChooseExportFolder(HWND hOwner, const ts::ExportConfig& cfg, std::string* pFolder);
// The recorder's folders an export never writes into: the host and database folders and
// the folders of the recording files of the index.
std::vector<std::string> RecorderFolders(const RecordingIndex* pIndex);
// The request for a line from the module state (database root and mode, the camera's
// recording index for the time line, names). A camera the mask does not allow gets no
// video. wCameraMask: bit c allows camera c; 0xFFFF every camera.
EvidenceRequest BuildEvidenceRequest(const ExportTarget& t, WORD wCameraMask, const std::string& folder,
                                     const ts::ExportConfig& cfg);
