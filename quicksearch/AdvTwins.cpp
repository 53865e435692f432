// The quick search window's side of the controller's button states: every managed control
// takes its state, and each playback button of the advanced search window the state of its
// twin here; Play and Pause swap in the advanced window's easy panel.
#include "quicksearch/Tillscope_Dlg.h"

#include "res/resource.h"
#include "core/TimeOps.h"
#include "recordings/RecordingIndex.h"

Tillscope_Dlg::PlayerView Tillscope_Dlg::ReadPlayer() const {
  PlayerView v;
  const CTillscope_LCD::Snapshot s = m_Player.State();
  v.nFrames = s.nFrames;
  v.nCurFrame = s.nCurFrame;
  v.FileBegin = s.FileBegin;
  v.FileEnd = s.FileEnd;
  v.bPlaying = s.nState == CTillscope_LCD::STATE_PLAYING;
  return v;
}

VideoPosition Tillscope_Dlg::ReadVideoPosition() {
  const PlayerView p = ReadPlayer();
  VideoPosition v;
  v.nFrames = p.nFrames;
  v.nCurFrame = p.nCurFrame;
  v.nFileIndex = m_Lookup.FileIndex();
  v.nFileCount = m_Lookup.FileCount();
  const int k = v.nFileIndex;
  RecordingIndex* x = m_Records.CurrentRecordingIndex();
  if (v.nFileCount >= 1 && k == v.nFileCount - 1 && x && k >= 0 && k < static_cast<int>(x->aEnd.size()) &&
      k < static_cast<int>(x->aBegin.size()) && k < static_cast<int>(x->aPath.size())) {
    if (x->aBegin[k] == x->aEnd[k]) {
      // A file still being recorded: its end as the file shows it now.
      std::string begin = x->aBegin[k], end = x->aEnd[k];
      if (m_Lookup.RefreshSpan(m_Lookup.Resolve(x->aPath[k]), &begin, &end)) x->aEnd[k] = end;
    }
    v.bLastEndKnown = true;
    v.lastEndKey = x->aEnd[k];
    v.curTimeKey = ts::TimeKey(m_CurTime);
  }
  return v;
}

void Tillscope_Dlg::ApplyButtons() {
  if (!m_hWnd) return;
  const QuickButtons& b = m_Ctl.Buttons();
  // Under Wine a look-up of a control by id is a server round trip, and disabling a disabled
  // control still does work: the controls are looked up once, and only changes are applied.
  if (m_ManagedControls.empty())
    for (int n = 0; n < QuickButtons::Count(); ++n) m_ManagedControls.push_back(Item(QuickButtons::Ids()[n]));
  for (int n = 0; n < QuickButtons::Count(); ++n) {
    const HWND h = m_ManagedControls[n];
    const bool on = b.Enabled(QuickButtons::Ids()[n]);
    if (h && (IsWindowEnabled(h) != FALSE) != on) EnableWindow(h, on ? TRUE : FALSE);
  }
  if (!m_pAdvSearchDlg) return;
  static const AdvPlayback kTwins[] = {AdvPlayback::Replex, AdvPlayback::Pre1,   AdvPlayback::Pre10, AdvPlayback::Play,
                                       AdvPlayback::Pause,  AdvPlayback::Next10, AdvPlayback::Next1};
  // Only this window sets the twins' states: those it set last stand.
  for (int i = 0; i < static_cast<int>(sizeof kTwins / sizeof kTwins[0]); ++i) {
    const int bit = 1 << i;
    const int on = b.TwinEnabled(kTwins[i]) ? bit : 0;
    if ((m_nTwinsGiven & bit) && (m_nTwinsOn & bit) == on) continue;
    m_pAdvSearchDlg->EnablePlayback(kTwins[i], on != 0);
    m_nTwinsGiven |= bit;
    m_nTwinsOn = (m_nTwinsOn & ~bit) | on;
  }
}

void Tillscope_Dlg::ShowAdvPlayPause(bool bPlaying) {
  if (m_pAdvSearchDlg) m_pAdvSearchDlg->ShowPlaying(bPlaying, m_nSizeMode < 0 || m_nSizeMode > 2 ? 0 : m_nSizeMode);
}
