/*
 * Runs one export at a time on a worker thread and gathers what it needs from the module state and
 * the settings. The window's thread creates a Job and starts Proc with it; the worker fills
 * Job::Out and posts progress and completion to the window, which then calls Finish to wait, copy
 * the outcome and free the Job. A non-null m_pJob means busy, so no other export can start until
 * Finish or Stop has run. ChooseExportFolder and BuildEvidenceRequest prepare the input
 * beforehand, so the worker has its own copy of the request.
 */
#include "export/ExportRunner.h"

#include <shlobj.h>

#include "core/CsLock.h"
#include "core/ThreadBody.h"
#include "core/ModulePaths.h"
#include "store/HostStores.h"
#include "core/TimeOps.h"
#include "ui/Window.h"
#include "recordings/RecordingIndex.h"

namespace {
CExportRunner::ProgressGate g_pfnGate = nullptr;
}  // namespace

void CExportRunner::SetProgressGate(ProgressGate pfn) { g_pfnGate = pfn; }

// Shared by both threads until the worker ends: the window's thread sets lCancel, and the worker
// polls it through Cancelled. Out belongs to the worker until Finish has waited for it.
struct CExportRunner::Job : IExportProgress {
  HWND hNotify = nullptr;
  EvidenceRequest Evidence;
  std::function<ExportOutcome(IExportProgress*)> Task;  // set: runs in place of the evidence
  volatile LONG lCancel = 0;
  int nLastPercent = -1;
  ExportOutcome Out;

  bool Cancelled() override { return InterlockedCompareExchange(&lCancel, 0, 0) != 0; }
  void Progress(int n) override {
    if (g_pfnGate) g_pfnGate(this, n);
    // Repeated percentages are dropped to keep the message queue short; starting from -1 lets the
    // first 0 through.
    if (n == nLastPercent) return;
    nLastPercent = n;
    PostMessageA(hNotify, WM_EXPORT_PROGRESS, WPARAM(n), 0);
  }
};

DWORD WINAPI CExportRunner::Proc(void* p) {
  Job* j = static_cast<Job*>(p);
  const DWORD rc = RunThreadBody([j] {
    j->Out = j->Task ? j->Task(j) : RunEvidenceExport(j->Evidence, j);
  });
  if (rc != 0) {
    // A nonzero code means the body did not run to its end, so a partly filled outcome is replaced
    // as a whole.
    j->Out = ExportOutcome{};
    j->Out.strError = "The export failed: not enough memory.";
  }
  PostMessageA(j->hNotify, WM_EXPORT_DONE, 0, 0);
  return rc;
}

// Takes ownership of pJob in every case: it is deleted here when the start fails, otherwise by
// Finish.
bool CExportRunner::Start(Job* pJob) {
  if (Busy()) {
    delete pJob;
    return false;
  }
  m_pJob = pJob;
  m_strStatus = "Exporting...";
  m_hThread = CreateThread(nullptr, 0, Proc, pJob, 0, nullptr);
  if (!m_hThread) {
    delete m_pJob;
    m_pJob = nullptr;
    m_strStatus = "The export could not be started.";
    return false;
  }
  return true;
}

bool CExportRunner::StartEvidence(HWND hNotify, const EvidenceRequest& req) {
  Job* j = new Job;
  j->hNotify = hNotify;
  j->Evidence = req;
  return Start(j);
}

bool CExportRunner::StartTask(HWND hNotify, std::function<ExportOutcome(IExportProgress*)> task) {
  Job* j = new Job;
  j->hNotify = hNotify;
  j->Task = std::move(task);
  return Start(j);
}

void CExportRunner::Cancel() {
  if (m_pJob) InterlockedExchange(&m_pJob->lCancel, 1);
}

void CExportRunner::Finish() {
  if (!m_pJob) return;
  // The worker uses the Job up to its last PostMessageA, so the Job may be freed only after the
  // thread has ended. Sent messages are served meanwhile, so a SendMessage to this thread's
  // windows is not held up by the wait.
  ui::WaitServingSent(m_hThread);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
  m_Last = m_pJob->Out;
  delete m_pJob;
  m_pJob = nullptr;
  if (m_Last.bOk) {
    m_strStatus = "Exported to " + m_Last.strPath;
    if (!m_Last.strNote.empty()) m_strStatus += " (" + m_Last.strNote + ")";
  } else {
    m_strStatus = m_Last.strError;
  }
}

void CExportRunner::Stop() {
  // The cancel goes first, or the wait in Finish would last for the whole export. A WM_EXPORT_DONE
  // still queued afterwards finds no Job and does nothing.
  Cancel();
  Finish();
}

std::string CExportRunner::StatusText() const {
  if (m_pJob && m_pJob->nLastPercent >= 0) return "Exporting... " + std::to_string(m_pJob->nLastPercent) + "%";
  return m_strStatus;
}

namespace {

int CALLBACK BrowseProc(HWND h, UINT msg, LPARAM, LPARAM data) {
  // The dialog can take a selection only once it is initialised; TRUE says that data is a path
  // string and not an item list.
  if (msg == BFFM_INITIALIZED && data) SendMessageA(h, BFFM_SETSELECTIONA, TRUE, data);
  return 0;
}

std::string FolderOf(const std::string& path) {
  const size_t at = path.find_last_of("\\/");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace

bool ChooseExportFolder(HWND hOwner, const ts::ExportConfig& cfg, std::string* pFolder) {
  *pFolder = cfg.strFolder;
  // Without asking, the configured folder is the answer, and an empty one counts as a failure.
  if (!cfg.bAsk) return !pFolder->empty();
  char name[MAX_PATH] = {};
  BROWSEINFOA bi{};
  bi.hwndOwner = hOwner;
  bi.pszDisplayName = name;
  bi.lpszTitle = "Export to this folder:";
  bi.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
  bi.lpfn = BrowseProc;
  bi.lParam = reinterpret_cast<LPARAM>(cfg.strFolder.c_str());
  LPITEMIDLIST pidl = SHBrowseForFolderA(&bi);
  if (!pidl) return false;
  char path[MAX_PATH] = {};
  // An item without a file system path gives no usable folder and is treated like a cancel, so the
  // stored setting stays as it was.
  const bool ok = SHGetPathFromIDListA(pidl, path) && path[0];
  CoTaskMemFree(pidl);
  if (!ok) return false;
  *pFolder = path;
  ts::WriteExportFolder(*pFolder);
  return true;
}

std::vector<std::string> RecorderFolders(const RecordingIndex* pIndex) {
  std::vector<std::string> f;
  f.push_back(GetAppPath());
  const std::string root = GetDBRoot();
  if (!root.empty()) f.push_back(root);
  if (pIndex)
    for (const std::string& p : pIndex->aPath) {
      // Many recordings share a folder, so each is added once; a bare file name has no folder and
      // is skipped.
      const std::string d = FolderOf(p);
      if (!d.empty() && std::find(f.begin(), f.end(), d) == f.end()) f.push_back(d);
    }
  return f;
}

EvidenceRequest BuildEvidenceRequest(const ExportTarget& t, WORD wCameraMask, const std::string& folder,
                                     const ts::ExportConfig& cfg) {
  EvidenceRequest q;
  q.Settings.strFolder = folder;
  q.Settings.nMarginSec = cfg.nMarginSec;
  q.Settings.nVideoMarginSec = cfg.nVideoMarginSec;
  q.Settings.nJpegQuality = cfg.nJpegQuality;
  q.strDbRoot = GetDBRoot().empty() ? GetAppPath() : GetDBRoot();
  q.wDBMode = g_wDBMode;
  q.nRegister = t.nCamera;
  q.nCamera = t.nCamera;
  q.nTimeline = t.nTimeline;
  q.Day = ts::DateOf(t.RecordTime);
  q.nRecordId = t.nRecordId;
  q.LineTime = t.RecordTime;
  const std::vector<std::string> pos = ts::ReadPosDeviceNames();
  q.strRegisterName = t.nCamera < int(pos.size()) && !pos[t.nCamera].empty()
                          ? pos[t.nCamera]
                          : ts::DefaultPosName(ts::ReadPosWord(), t.nCamera + 1);
  const std::vector<std::string> cams = ts::ReadCameraNames(ts::CameraNameCount(g_wDBMode));
  q.strCameraName = t.nCamera < int(cams.size()) && !cams[t.nCamera].empty() ? cams[t.nCamera]
                                                                             : "Camera " + std::to_string(t.nCamera + 1);
  const bool inRange = t.nCamera >= 0 && t.nCamera < 64 && t.nTimeline >= 0 && t.nTimeline < 100;
  // The mask has 16 bits: 0x0005 allows cameras 0 and 2, while camera 16 and above need the full
  // 0xFFFF. In DBMODE_LOCAL the index is taken whatever the mask says.
  const bool viewable = t.nCamera < 16 ? (wCameraMask & (1u << t.nCamera)) != 0 : wCameraMask == 0xFFFF;
  if (inRange && (viewable || g_wDBMode == DBMODE_LOCAL)) {
    bool have = false;
    {
      // The cached index is copied under the lock, since the request outlives it. An entry marked
      // bReload is passed over, and the fetch below runs after the lock is released.
      CsLock lock(g_csLogData);
      const int idx = g_LogDbIndex[t.nCamera][t.nTimeline];
      if (idx >= 0 && idx < int(g_LogDB_AllLData.size()) && g_LogDB_AllLData[idx] && !g_LogDB_AllLData[idx]->bReload) {
        q.Recordings = *g_LogDB_AllLData[idx];
        have = true;
      }
    }
    if (!have)
      FetchRecordingIndex(g_pfnLoadDBNoReLoad, reinterpret_cast<PFN_GetDBArray>(g_pfnGetDBArray), t.nCamera,
                          t.nTimeline, &q.Recordings);
  }
  q.PathContext = RecordingPathContext::FromModule();
  q.strHostFolder = GetAppPath();
  q.ProtectedFolders = RecorderFolders(&q.Recordings);
  q.strVersion = "1.0";
  return q;
}
