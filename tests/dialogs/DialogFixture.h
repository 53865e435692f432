// Shared set-up of the dialog tests: a fresh settings folder per test and a way to drive
// a modal dialog from inside its own message loop.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dialogs/SearchWords.h"
#include "core/Config.h"
#include "tests/support/TestSupport.h"
#include "ui/Dialog.h"

namespace dlgtest {

class SettingsFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_host = tstest::FreshDir(std::string("dialogs_") + info->test_suite_name() + "_" + info->name());
    m_win = m_host + "Windows\\";
    CreateDirectoryA(m_win.c_str(), nullptr);
    ts::SetConfigPaths(ts::ConfigPaths{m_win, m_host});
    g_saRecentTexts.clear();
    g_saFavoriteTexts.clear();
  }
  void TearDown() override {
    ts::SetConfigPaths(ts::ConfigPaths{});
    g_saRecentTexts.clear();
    g_saFavoriteTexts.clear();
  }
  std::string IniPath() const { return m_win + "Tillscope.ini"; }
  void WriteIni(const std::string& text) { ASSERT_TRUE(tstest::WriteTextFile(IniPath(), text)); }
  std::string FileText() const {
    std::string s;
    HANDLE h = CreateFileA(IniPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return s;
    char buf[4096];
    DWORD n = 0;
    while (::ReadFile(h, buf, sizeof(buf), &n, nullptr) && n) s.append(buf, n);
    CloseHandle(h);
    return s;
  }
  std::string Ini(const char* section, const char* key) const {
    return ts::ReadIniText(IniPath(), section, key, "<none>");
  }
  std::string m_host, m_win;
};

// Runs the dialog modal and calls the script once the dialog is up, inside its loop.
// A dialog that is still running a while after the script is ended with -2.
inline INT_PTR RunModal(ui::Dialog& dlg, const std::function<void(HWND)>& script) {
  static ui::Dialog* s_dlg;
  static const std::function<void(HWND)>* s_script;
  static UINT_PTR s_guard;
  s_dlg = &dlg;
  s_script = &script;
  s_guard = 0;
  struct Timer {
    static void CALLBACK Guard(HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      if (HWND h = s_dlg->m_hWnd) ::EndDialog(h, -2);
    }
    static void CALLBACK Proc(HWND, UINT, UINT_PTR id, DWORD) {
      HWND h = s_dlg->m_hWnd;
      if (!h) return;
      if (!IsWindowVisible(h)) return;  // shown once its loop first runs idle
      KillTimer(nullptr, id);
      // Like a user's dialog, this one is active: focus changes inside it stay inside it.
      SetForegroundWindow(h);
      SetActiveWindow(h);
      tstest::PumpMessages(30);
      (*s_script)(h);
      s_guard = SetTimer(nullptr, 0, 500, &Guard);
    }
  };
  SetTimer(nullptr, 0, 20, &Timer::Proc);
  INT_PTR r = dlg.DoModal();
  if (s_guard) KillTimer(nullptr, s_guard);
  return r;
}

// Picture of the dialog once its pending painting is done.
inline void Capture(HWND hDlg, const std::string& name) {
  RedrawWindow(hDlg, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  tstest::PumpMessages(50);
  EXPECT_FALSE(tstest::CaptureWindowPng(hDlg, name).empty());
}

inline void Click(HWND hDlg, int id) { SendMessageA(GetDlgItem(hDlg, id), BM_CLICK, 0, 0); }
inline std::string Text(HWND hDlg, int id) {
  char sz[512] = {};
  GetDlgItemTextA(hDlg, id, sz, sizeof(sz));
  return sz;
}
inline bool Enabled(HWND hDlg, int id) { return IsWindowEnabled(GetDlgItem(hDlg, id)) != FALSE; }
inline bool Checked(HWND hDlg, int id) { return IsDlgButtonChecked(hDlg, id) == BST_CHECKED; }

// Clicks a button expecting a message box with the given caption; returns its text
// ("<no box>" when none came).
inline std::string ClickExpectingBox(HWND hDlg, int id, const std::string& caption) {
  tstest::BoxWatchdog box(caption, 5000);
  Click(hDlg, id);
  return box.Wait() ? box.Text() : std::string("<no box>");
}

}  // namespace dlgtest
