// The quick search window's side of the advanced search window's playback buttons: each
// takes the state of its twin here; Play and Pause swap in its easy panel.
#include "quicksearch/Tillscope_Dlg.h"

#include "module/Globals.h"
#include "res/advsearch_resource.h"
#include "res/resource.h"
#include "skin/Skin.h"

namespace {

// Advanced window buttons and their twins in this window.
const struct {
  int nAdv;
  int nTwin;
} kTwins[] = {{IDC_AS_REPLEX, IDC_REPLEX},          {IDC_AS_PRE1, IDC_PREV_FRAME},
              {IDC_AS_PRE10, IDC_PREV_10FRAMES},    {IDC_AS_PLAY, IDC_PLAY},
              {IDC_AS_PAUSE, IDC_PAUSE},            {IDC_AS_NEXT10, IDC_NEXT_10FRAMES},
              {IDC_AS_NEXT1, IDC_NEXT_FRAME}};

}  // namespace

HWND Tillscope_Dlg::AdvItem(int nId) const {
  HWND h = m_pAdvSearchDlg ? m_pAdvSearchDlg->Hwnd() : nullptr;
  return h ? GetDlgItem(h, nId) : nullptr;
}

void Tillscope_Dlg::EnableAdvItem(int nId, bool bEnable) {
  if (HWND h = AdvItem(nId)) EnableWindow(h, bEnable ? TRUE : FALSE);
}

void Tillscope_Dlg::SyncAdvTwins() {
  for (const auto& t : kTwins) EnableAdvItem(t.nAdv, IsItemEnabled(t.nTwin));
}

void Tillscope_Dlg::DisableAdvTwins() {
  for (const auto& t : kTwins) EnableAdvItem(t.nAdv, false);
}

void Tillscope_Dlg::ShowAdvPlayPause(bool bPlaying) {
  HWND hAdv = m_pAdvSearchDlg ? m_pAdvSearchDlg->Hwnd() : nullptr;
  if (!hAdv || !IsWindowVisible(hAdv)) return;
  const int mode = m_nSizeMode < 0 || m_nSizeMode > 2 ? 0 : m_nSizeMode;
  if (ts::GetSkinTable().advDlg[mode].nUseEasyPanel == 0) return;
  ShowWindow(AdvItem(IDC_AS_PLAY), bPlaying ? SW_HIDE : SW_SHOW);
  ShowWindow(AdvItem(IDC_AS_PAUSE), bPlaying ? SW_SHOW : SW_HIDE);
}

bool QuickSearchExpanded(HWND hQuickWnd) {
  return hQuickWnd && g_pSearchDlg && g_pSearchDlg->m_hWnd == hQuickWnd && g_pSearchDlg->Expanded();
}
