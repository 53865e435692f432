// The "Search" dialog of the quick search window: text, POS event, start time and
// direction of a search. Accepting it with a text also updates the recent texts.
#pragma once
#include <string>

#include "dialogs/SearchCondition.h"
#include "dialogs/SearchWords.h"
#include "ui/Dialog.h"

class CSearchConditionDlg : public ui::Dialog {
 public:
  explicit CSearchConditionDlg(HWND hParent = nullptr);
  ~CSearchConditionDlg() override;

  // The condition shown and, after OK, accepted (start time: local time of construction,
  // milliseconds 0).
  SearchCondition m_Condition;
  int m_nMode = 0;               // 0 POS records, 1 monitor records
  HWND m_cbFindText = nullptr;   // 4012
  HWND m_chkMotion = nullptr, m_chkAlarm = nullptr;         // 4075, 4077 (hidden)
  HWND m_chkAllCameras = nullptr;                           // 4072 (hidden)
  HWND m_chkPosEvent = nullptr, m_chkFindText = nullptr;    // 4074, 4073
  HWND m_cbEvent = nullptr;                                 // 4017
  HWND m_listMotion = nullptr, m_treeAlarm = nullptr;       // 4076, 4081 (hidden)
  HWND m_cbDirection = nullptr;                             // 4014
  HWND m_dtTime = nullptr, m_dtDate = nullptr;              // 1097, 1096
  HBITMAP m_bmpDefault = nullptr;  // bitmap resource 4119
  bool m_bBackLoaded = false;
  HBITMAP m_bmpBack = nullptr;     // the skin's background image
  HBRUSH m_brBack = nullptr;
  COLORREF m_crBack = 0;
  StringArray* m_psaRecentTexts = &g_saRecentTexts;
  StringArray* m_psaFavoriteTexts = &g_saFavoriteTexts;

  // Condition members into the controls (false) or back (true).
  bool UpdateData(bool bSaveAndValidate);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  UI_DECLARE_MESSAGE_MAP()

 private:
  void OnSelEndOkDirection();
  void OnStartTime();
  void OnMotion();
  void OnAlarm();
  void OnPosEvent();
  void OnFindText();
  void OnDropDownText();
  LRESULT OnCtlColorStatic(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlColorDlg(WPARAM wParam, LPARAM lParam);
  LRESULT OnEraseBkgnd(WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroy(WPARAM, LPARAM);
  void LoadBackground();
};
