// The quick search window's side of the advanced search window's playback buttons: each
// takes the state of its twin here; Play and Pause swap in its easy panel.
#include "quicksearch/Tillscope_Dlg.h"

#include "res/resource.h"

namespace {

// Advanced window buttons and their twins in this window.
const struct {
  AdvPlayback button;
  int nTwin;
} kTwins[] = {{AdvPlayback::Replex, IDC_REPLEX},       {AdvPlayback::Pre1, IDC_PREV_FRAME},
              {AdvPlayback::Pre10, IDC_PREV_10FRAMES}, {AdvPlayback::Play, IDC_PLAY},
              {AdvPlayback::Pause, IDC_PAUSE},         {AdvPlayback::Next10, IDC_NEXT_10FRAMES},
              {AdvPlayback::Next1, IDC_NEXT_FRAME}};

}  // namespace

void Tillscope_Dlg::EnableAdvTwin(AdvPlayback button, bool bEnable) {
  if (m_pAdvSearchDlg) m_pAdvSearchDlg->EnablePlayback(button, bEnable);
}

void Tillscope_Dlg::SyncAdvTwins() {
  for (const auto& t : kTwins) EnableAdvTwin(t.button, IsItemEnabled(t.nTwin));
}

void Tillscope_Dlg::DisableAdvTwins() {
  for (const auto& t : kTwins) EnableAdvTwin(t.button, false);
}

void Tillscope_Dlg::ShowAdvPlayPause(bool bPlaying) {
  if (m_pAdvSearchDlg) m_pAdvSearchDlg->ShowPlaying(bPlaying, m_nSizeMode < 0 || m_nSizeMode > 2 ? 0 : m_nSizeMode);
}
