// The quick search window's side of the advanced search window: creating and destroying
// it, keeping its playback buttons in step with their twins here, and the POS font of its
// result list.
#include "quicksearch/Tillscope_Dlg.h"

#include <cstring>

#include "module/Globals.h"
#include "res/resource.h"
#include "skin/Config.h"
#include "skin/Skin.h"

namespace {

// Advanced window buttons and their twins in this window.
const struct {
  int nAdv;
  int nTwin;
} kTwins[] = {{4188, IDC_REPLEX},        {4184, IDC_PREV_FRAME}, {4182, IDC_PREV_10FRAMES}, {4180, IDC_PLAY},
              {4181, IDC_PAUSE},         {4185, IDC_NEXT_10FRAMES}, {4183, IDC_NEXT_FRAME}};

}  // namespace

int Tillscope_Dlg::AdvSizeMode() const { return ts::InitialSizeMode(ts::GetPanelResClass(), m_nViewSize); }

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
  const int mode = AdvSizeMode();
  if (ts::GetSkinTable().advDlg[mode < 0 || mode > 2 ? 0 : mode].nUseEasyPanel == 0) return;
  ShowWindow(AdvItem(4180), bPlaying ? SW_HIDE : SW_SHOW);
  ShowWindow(AdvItem(4181), bPlaying ? SW_SHOW : SW_HIDE);
}

void Tillscope_Dlg::CreateAdvSearchWindow() {
  m_pAdvSearchDlg = CreateAdvSearchPanel(m_hWnd);
  if (!m_pAdvSearchDlg) return;
  const int mode = AdvSizeMode();
  m_pAdvSearchDlg->ApplyViewSize(mode);
  ApplyPosFont(true);
  if (m_bShowAdvSearch && m_bExpanded) m_pAdvSearchDlg->ShowFor(mode);
}

void Tillscope_Dlg::DestroyAdvSearchWindow() {
  delete m_pAdvSearchDlg;  // destroys its window
  m_pAdvSearchDlg = nullptr;
}

void Tillscope_Dlg::ApplyPosFont(bool bAlways) {
  // The window's own font, with the configured face and character set.
  LOGFONTA lf{};
  HFONT hBase = reinterpret_cast<HFONT>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
  if (!hBase || !GetObjectA(hBase, sizeof(lf), &lf)) return;
  if (!ts::ReadPosListFont(ts::UseTalLanFont(g_bNetwork, g_wDBMode), &lf)) return;
  if (!bAlways && m_ListFont && memcmp(&lf, &m_ListLogFont, sizeof(lf)) == 0) return;
  HFONT hNew = CreateFontIndirectA(&lf);
  if (!hNew) return;  // the old font stays
  for (CPosRecordList& list : m_Lists.m_RecordLists)
    if (list.m_hWnd) SendMessageA(list.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hNew), TRUE);
  if (m_pAdvSearchDlg) m_pAdvSearchDlg->SetResultListFont(hNew);
  if (m_ListFont) DeleteObject(m_ListFont);
  m_ListFont = hNew;
  m_ListLogFont = lf;
}
