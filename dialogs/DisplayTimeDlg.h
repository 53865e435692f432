// The "Display" dialog: begin margin (early or delay, 1 to 60 s) and end margin
// (continued for 2 to 60 s), each switched on by its check box.
#pragma once
#include "ui/Dialog.h"

class CDisplayTimeDlg : public ui::Dialog {
 public:
  explicit CDisplayTimeDlg(HWND hParent = nullptr);
  ~CDisplayTimeDlg() override;

  HWND m_spinEnd = nullptr;    // 4054
  HWND m_spinBegin = nullptr;  // 4053
  BOOL m_bBeginTime = FALSE;   // 4052
  BOOL m_bEndTime = FALSE;     // 4051
  UINT m_nBeginSeconds = 1;    // 4049, 1 to 60
  UINT m_nEndSeconds = 2;      // 4050, 2 to 60
  int m_nBeginMode = 0;        // 4047 early (0) / 4048 delay (1)
  HBRUSH m_brBack = nullptr;

  // Moves the fields into the controls (false) or reads and validates them (true); a
  // refused field shows the range message, gets the focus and ends the read.
  bool UpdateData(bool bSaveAndValidate);

  BOOL OnInitDialog() override;
  void OnOK() override;

  UI_DECLARE_MESSAGE_MAP()

 private:
  void OnBeginTime();
  void OnEndTime();
  LRESULT OnBeginSpin(NMHDR* pNMHDR);
  LRESULT OnEndSpin(NMHDR* pNMHDR);
  void OnChangeBeginSeconds();
  void OnChangeEndSeconds();
  LRESULT OnCtlColor(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlColorStatic(WPARAM wParam, LPARAM lParam);
  LRESULT OnCtlColorEdit(WPARAM wParam, LPARAM lParam);
  LRESULT OnDestroy(WPARAM, LPARAM);
  void EnableBeginGroup(bool bEnable);
  void EnableEndGroup(bool bEnable);
  LRESULT Spin(NMHDR* pNMHDR, UINT* pnValue, int lo, int hi);
  bool ReadSeconds(int id, unsigned lo, unsigned hi, UINT* pnValue);

  bool m_bWriting = false;  // the fields are being written: their change notices are ours
};
