// The advanced search window (template 4132): search conditions, Search and Stop, the
// result list and a row of playback buttons that drive the quick search window beside
// which it slides in and out. The search itself runs on a worker thread
// (advsearch/AdvSearchWorker) into g_AdvResultStore; the list reads the rows lazily.
#pragma once
#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "advsearch/AdvResultList.h"
#include "advsearch/AdvSearchWorker.h"
#include "advsearch/CheckComboBox.h"
#include "export/ExportRunner.h"
#include "core/HostTypes.h"
#include "searchlink/AdvSearchPanel.h"
#include "skin/SkinButton.h"
#include "skin/SkinLabel.h"
#include "ui/Dialog.h"

// Timers of the window.
enum : UINT { ID_ADV_SEARCH_END_TIMER = 3001, ID_ADV_SLIDE_TIMER = 3002, ID_ADV_COUNT_TIMER = 3003 };

class CAdvSearchDlg : public ui::Dialog, public IAdvSearchPanel {
 public:
  CAdvSearchDlg();
  ~CAdvSearchDlg() override;

  // Creates the window hidden on template 4132 with the quick search window as parent;
  // pHost (may be null) answers for that window.
  bool CreateFor(HWND hQuickWnd, const IQuickSearchHost* pHost = nullptr);
  void SetQuickSearchWnd(HWND hWnd) { m_hQuickWnd = hWnd; }

  // ---- IAdvSearchPanel ------------------------------------------------------------
  HWND Hwnd() const override { return m_hWnd; }
  bool IsHidden() const override { return m_bHidden; }
  void ToggleShow(int nViewSize) override;
  void ShowFor(int nViewSize) override;
  void Reposition(int nViewSize) override;
  void ApplyViewSize(int nViewSize) override;
  void MoveBy(int dx, int dy) override;
  void FillTextCombo(const std::string& text) override;
  void SetResultListFont(HFONT hFont) override;
  void Close() override { OnClose(0, 0); }
  void EnablePlayback(AdvPlayback button, bool bEnable) override;
  void ShowPlaying(bool bPlaying, int nViewSize) override;

  void LayoutNormal() { ApplyViewSize(0); }
  void LayoutLarge() { ApplyViewSize(1); }
  void LayoutExtension() { ApplyViewSize(2); }

  // ---- Search -----------------------------------------------------------------------
  void OnSearch();
  void OnStopSearch();
  void UpdateResultCount();
  void UpdateSearchButton();
  void UpdateSearchButtonNoText();
  bool IsSearchRunning() const;
  // From Search until timer 3001 has seen the worker end.
  bool SearchActive() const { return m_pJob != nullptr; }
  int TotalRows();

  // ---- State seen by the quick search window and the tests ----------------------------
  int ViewSize() const { return m_nViewSize; }
  bool IsAnimating() const { return m_bAnimating; }
  bool TextCondition() const { return m_bTextCondition; }
  bool EventCondition() const { return m_bEventCondition; }
  bool ResultTabPressed() const { return m_btnResultTab.IsOn(); }
  const std::vector<std::string>& PosNames() const { return m_saPosNames; }
  CAdvResultList& ResultList() { return m_listResult; }
  CCheckComboBox& PosCombo() { return m_cbPos; }
  const CExportRunner& Exporter() const { return m_Export; }
  // The title label, which shows the CSV export's progress and outcome.
  const ts::CSkinLabel& TitleLabel() const { return m_lblTitle; }
  // The window rectangle beside the quick search window for a view size (screen).
  RECT TargetRect(int nViewSize) const;

  BOOL OnInitDialog() override;
  void OnOK() override {}
  void OnCancel() override {}

  UI_DECLARE_MESSAGE_MAP()

 private:
  LRESULT OnDestroy(WPARAM, LPARAM);
  LRESULT OnClose(WPARAM, LPARAM);
  LRESULT OnTimer(WPARAM, LPARAM);
  LRESULT OnEraseBkgnd(WPARAM, LPARAM);
  LRESULT OnCtlColorStatic(WPARAM, LPARAM);
  LRESULT OnLButtonDown(WPARAM, LPARAM);
  LRESULT OnLButtonUp(WPARAM, LPARAM);
  LRESULT OnMouseMove(WPARAM, LPARAM);
  LRESULT OnRButtonUp(WPARAM, LPARAM);
  // Exports (AdvSearchExport.cpp).
  void OnExportEvidence();
  void OnExportCsv();
  void OnExportCancel();
  LRESULT OnExportBusy(WPARAM, LPARAM);
  LRESULT OnExportProgress(WPARAM, LPARAM);
  LRESULT OnExportDone(WPARAM, LPARAM);
  void ShowExportStatus(const std::string& text);
  LRESULT OnMeasureItem(WPARAM, LPARAM);
  LRESULT OnDrawItem(WPARAM, LPARAM);
  LRESULT OnKeyDown(WPARAM, LPARAM);
  LRESULT OnSetCursor(WPARAM, LPARAM);
  LRESULT OnPosComboClosed(WPARAM, LPARAM);
  LRESULT OnFirstRows(WPARAM, LPARAM);
  LRESULT OnResultDblClk(NMHDR*);
  void OnEventCheck();
  void OnTextCheck();
  void OnResultTab();
  void OnConditionTab();
  void OnPosCombo() {}
  void OnTextEditChange() { UpdateSearchButton(); }
  void OnTextSelEndOk() { UpdateSearchButtonNoText(); }
  void OnTextDropDown();
  void OnSetting();
  void OnPre1() { Forward(WM_SD_MSG_PRE1); }
  void OnPre10() { Forward(WM_SD_MSG_PRE10); }
  void OnPause() { Forward(WM_SD_MSG_STOP); }
  void OnNext1() { Forward(WM_SD_MSG_NEXT1); }
  void OnNext10() { Forward(WM_SD_MSG_NEXT10); }
  void OnSize() { Forward(WM_SD_MSG_SIZE); }
  void OnSwitch() { Forward(WM_SD_MSG_SWITCH); }
  void OnReplex() { Forward(WM_SD_MSG_REPLEX); }
  void OnPlay() { Forward(WM_SD_MSG_PLAY); }
  void OnExit() { Forward(WM_SD_MSG_EXIT); }
  void Forward(UINT msg);

  void SetupButtons();
  void SetupLabels();
  void LoadBackgrounds();
  void LoadPosNames();
  void MoveControl(int nId, const RECT& rc);
  void UpdateVisibility();
  void ShowConditionControls(bool bShow);
  void EnableConditionControls(bool bEnable);
  void UpdateSearchButton(bool bWithText);
  void EndOfSearch();
  void OnSlideTick();
  std::string TextComboText() const;

  CAdvResultList m_listResult;
  HWND m_hEventCombo = nullptr;
  ts::CSkinLabel m_lblTitle, m_lblFindText, m_lblPosEvent;
  CExportRunner m_Export;
  ts::CSkinButton m_btnSearch, m_btnConditionTab, m_btnResultTab, m_btnStop, m_btnSetting, m_btnExit,
      m_btnTextCheck, m_btnEventCheck, m_btnPre1, m_btnPre10, m_btnPlay, m_btnPause, m_btnNext1, m_btnNext10,
      m_btnSize, m_btnSwitch, m_btnPlayback;
  // The running search (its thread, stop request and row count); null when none.
  AdvSearchJob* m_pJob = nullptr;
  HBRUSH m_brHollow = nullptr;
  std::vector<std::string> m_saPosNames;
  std::vector<std::string>* m_psaRecentTexts = nullptr;
  std::vector<std::string>* m_psaFavoriteTexts = nullptr;
  HBITMAP m_bmpBack[3] = {};
  int m_nViewSize = 0;
  CCheckComboBox m_cbPos;
  HIMAGELIST m_hPosImages = nullptr;
  int m_nTotalRows = 0;  // rows the list was last told of
  std::string m_strPosPrefix;
  HWND m_hQuickWnd = nullptr;
  const IQuickSearchHost* m_pQuickHost = nullptr;
  bool m_bTextCondition = false;
  bool m_bPeriodCondition = true;
  bool m_bEventCondition = false;
  bool m_bBackLoaded[3] = {};
  bool m_bDragging = false;
  bool m_bHidden = true;
  bool m_bAnimating = false;
  int m_nAnimStep = 0;
  POINT m_ptDrag{};
  int m_nPosCount = 16;
};

// Factory registered at module start-up (searchlink/AdvSearchPanel.h).
IAdvSearchPanel* CreateAdvSearchDlg(HWND hQuickWnd, const IQuickSearchHost* pHost);
