// Nothing grows while recordings are shown and played: kernel handles, GDI objects and
// windows stay where they were over 200 opens and closes of the quick search window on a
// recording coded with the project's codec, and over playing files to their end and
// opening the next.
#include "tests/host/HostFixture.h"

#include <string>
#include <vector>

#include "quicksearch/Tillscope_Dlg.h"
#include "res/resource.h"
#include "core/TimeOps.h"
#include "tests/video_file/RecordingFixture.h"
#include "tests/video_leak/ResourceCount.h"
#include "tools/gen/AviWriter.h"

namespace {

SYSTEMTIME At(int h, int m, int s, int ms = 0) { return ts::MakeTime(2024, 5, 3, h, m, s, ms); }

// Three TalCodec files of 12 frames at 25 frames a second, 2 s apart from 10:00:00.
const int kFiles = 3, kFrames = 12, kFrameMs = 40;

std::string Key(const SYSTEMTIME& t) { return ts::TimeKey(t); }

class LeakTest : public hosttest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ASSERT_TRUE(vfix::RegisterTalCodec(tstest::ExeDir(), "TALV"));
    for (int f = 0; f < kFiles; ++f) {
      const SYSTEMTIME begin = At(10, 0, 2 * f);
      tsgen::AviWriter w;
      tsgen::AviVideoDesc d;
      d.width = 320;
      d.height = 240;
      d.fccHandler = d.biCompression = tsgen::AviFourCC("TALV");
      d.keyInterval = 5;
      const int v = w.AddVideoStream(d);
      const int t = w.AddTextStream();
      SYSTEMTIME last = begin;
      for (int k = 0; k < kFrames; ++k) {
        const std::vector<BYTE> pic = vfix::QuadPicture(320, 240, k);
        w.AddPicture(v, pic.data());
        SYSTEMTIME ft = begin;
        ts::AddMilliseconds(ft, k * kFrameMs);
        w.AddText(t, k == 0 ? tsgen::FullFrameText(1, ft.wYear, ft.wMonth, ft.wDay, ft.wHour, ft.wMinute, ft.wSecond)
                            : tsgen::ShortFrameText(1, ft.wHour, ft.wMinute, ft.wSecond, ft.wMilliseconds));
        last = ft;
      }
      w.SetTimeChunk(Key(begin), Key(last));
      const std::string path = m_dir + "Cam01_" + std::to_string(f) + ".avi";
      ASSERT_TRUE(w.Write(path));
      hosttest::g_fakeRecordings.push_back({"rec", Key(begin), Key(last), path});
      m_paths.push_back(path);
    }
    g_wDBMode = 2;
    SearchDlg_SetMDBLimit(ts::MakeTime(2024, 5, 1), ts::MakeTime(2024, 5, 3, 23, 59, 59), 2);
  }

  // Opens the window on the first recording and closes it again, as the host does.
  void OpenShowClose() {
    ForceGoRequest r = hosttest::Request(0, 0);
    r.Time = At(10, 0, 0, 200);
    ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
    ASSERT_TRUE(g_pSearchDlg && g_pSearchDlg->VideoOpen());
    ASSERT_EQ(0, SearchDlg_ForceGoEx(r, SF_CLOSE, nullptr));
    ASSERT_EQ(nullptr, g_pSearchDlg);
    tstest::PumpMessages(0);
  }

  // Plays from the first frame of the first file through the last file.
  void PlayAll() {
    SYSTEMTIME p = At(10, 0, 0);
    HWND w = g_hSearchWnd;
    SendMessageA(GetDlgItem(w, IDC_PICK_DATE), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&p));
    SendMessageA(GetDlgItem(w, IDC_PICK_TIME), DTM_SETSYSTEMTIME, GDT_VALID, reinterpret_cast<LPARAM>(&p));
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_GO, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDC_GO)));
    WaitIdle();
    ASSERT_EQ(m_paths[0], g_pSearchDlg->VideoFile());
    SendMessageA(w, WM_COMMAND, MAKEWPARAM(IDC_PLAY, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, IDC_PLAY)));
    ASSERT_EQ(CTillscope_LCD::STATE_PLAYING, g_pSearchDlg->Player().GetState());
    for (int i = 0; i < 200 && g_pSearchDlg->Player().GetState() == CTillscope_LCD::STATE_PLAYING; ++i)
      tstest::PumpMessages(25);
    ASSERT_NE(CTillscope_LCD::STATE_PLAYING, g_pSearchDlg->Player().GetState());
    // Played to the end of the last file.
    ASSERT_EQ(m_paths[kFiles - 1], g_pSearchDlg->VideoFile());
  }

  std::vector<std::string> m_paths;
};

TEST_F(LeakTest, OpeningAndClosingTheWindowOnACodedRecording) {
  // The first rounds fill what the system keeps for the process (classes, codecs, fonts).
  for (int i = 0; i < 10; ++i) {
    OpenShowClose();
    if (HasFatalFailure()) return;
  }
  const leak::Resources before = leak::Count();
  const DWORD start = GetTickCount();
  for (int i = 0; i < 200; ++i) {
    OpenShowClose();
    if (HasFatalFailure()) return;
  }
  const leak::Resources after = leak::Count();
  printf("200 cycles in %lu ms\nbefore: %s\nafter:  %s\n", GetTickCount() - start, leak::Describe(before).c_str(),
         leak::Describe(after).c_str());
  EXPECT_EQ("", leak::Growth(before, after));
}

TEST_F(LeakTest, PlayingFilesToTheirEndAndOpeningTheNext) {
  ForceGoRequest r = hosttest::Request(0, 0);
  r.Time = At(10, 0, 0, 200);
  ASSERT_EQ(0, Go(r, SF_MODELESS, m_host));
  ASSERT_TRUE(g_pSearchDlg && g_pSearchDlg->VideoOpen());
  for (int i = 0; i < 2; ++i) {
    PlayAll();
    if (HasFatalFailure()) return;
  }
  const leak::Resources before = leak::Count();
  for (int i = 0; i < 8; ++i) {
    PlayAll();
    if (HasFatalFailure()) return;
  }
  const leak::Resources after = leak::Count();
  printf("8 rounds of %d files\nbefore: %s\nafter:  %s\n", kFiles, leak::Describe(before).c_str(),
         leak::Describe(after).c_str());
  EXPECT_EQ("", leak::Growth(before, after));
}

// The counters see what they are meant to see.
TEST(ResourceCount, SeesHandlesGdiObjectsAndWindows) {
  HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(nullptr, parent);
  tstest::PumpMessages(50);
  const leak::Resources a = leak::Count();
  HANDLE ev = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HBRUSH br = CreateSolidBrush(RGB(1, 2, 3));
  HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 10, 10, parent, nullptr, nullptr, nullptr);
  const leak::Resources b = leak::Count();
  printf("%s\n%s\n", leak::Describe(a).c_str(), leak::Describe(b).c_str());
  EXPECT_EQ("Event +1 GDI +1 windows +1 ", leak::Growth(a, b));
  CloseHandle(ev);
  DeleteObject(br);
  DestroyWindow(child);
  const leak::Resources c = leak::Count();
  printf("%s\n", leak::Describe(c).c_str());
  EXPECT_EQ("", leak::Growth(a, c));
  DestroyWindow(parent);
}

}  // namespace
