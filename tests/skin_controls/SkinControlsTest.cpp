// The skinned controls in a dialog of their own, with the generated skin.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <string>
#include <vector>

#include "res/resource.h"
#include "skin/NotifyButton.h"
#include "skin/Skin.h"
#include "skin/SkinButton.h"
#include "skin/SkinFrame.h"
#include "skin/SkinLabel.h"
#include "skin/SkinPicture.h"
#include "tests/support/TestSupport.h"
#include "tools/gen/Generator.h"
#include "ui/Dialog.h"

namespace {

// Passed as child window ids and later handed to Attach, which finds the control in the dialog by
// its id.
enum : UINT { kBtn = 3001, kBtn2, kNotifyBtn, kPicture, kLabel, kFrame };

// Records the commands it receives, with their arrival times.
class CommandSink {
 public:
  CommandSink() {
    // A window class can be registered once per process under a given name, while several tests
    // create a sink, so the flag limits registration to the first one.
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc = {};
      wc.lpfnWndProc = &Proc;
      wc.hInstance = GetModuleHandleA(nullptr);
      wc.lpszClassName = "SkinControlsSink";
      RegisterClassA(&wc);
      registered = true;
    }
    // The window has no WS_VISIBLE and is never shown. It exists to have a handle that commands
    // can be sent to.
    hWnd = CreateWindowA("SkinControlsSink", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
    // Set after creation, so messages that arrive during CreateWindowA find a null pointer. Proc
    // reads the pointer for WM_COMMAND alone and tests it first.
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }
  ~CommandSink() { DestroyWindow(hWnd); }
  HWND hWnd = nullptr;
  std::vector<DWORD> times;
  std::vector<WPARAM> ids;
  std::vector<LPARAM> senders;

 private:
  // The three vectors grow together, so the same index in each describes one command.
  static LRESULT CALLBACK Proc(HWND h, UINT m, WPARAM w, LPARAM l) {
    if (m == WM_COMMAND) {
      auto* self = reinterpret_cast<CommandSink*>(GetWindowLongPtrA(h, GWLP_USERDATA));
      if (self) {
        self->times.push_back(GetTickCount());
        self->ids.push_back(w);
        self->senders.push_back(l);
      }
      return 0;
    }
    return DefWindowProcA(h, m, w, l);
  }
};

// Counts the commands the dialog itself receives from the controls.
class HostDlg : public ui::Dialog {
 public:
  HostDlg() : ui::Dialog(IDD_OVERLAPPED, nullptr) {}
  int nCommands = 0;
  int nDraws = 0;           // owner-draw items drawn
  UINT nLastDrawState = 0;  // the item state of the last one

 protected:
  LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
    // lParam holds the sender's window for control notifications and is zero for menus and
    // accelerators, which are not counted.
    if (msg == WM_COMMAND && l) ++nCommands;
    // Only counted here; the message still goes on to the base class below.
    if (msg == WM_DRAWITEM) {
      ++nDraws;
      nLastDrawState = reinterpret_cast<const DRAWITEMSTRUCT*>(l)->itemState;
    }
    // Answers for static controls with fixed text and background colours, so their painting does
    // not depend on the system theme. The brush is a stock object, so nobody has to delete it.
    if (msg == WM_CTLCOLORSTATIC) {
      HDC hdc = reinterpret_cast<HDC>(w);
      SetBkColor(hdc, RGB(250, 250, 240));
      SetTextColor(hdc, RGB(60, 60, 60));
      return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    }
    return ui::Dialog::WindowProc(msg, w, l);
  }
};

// Client coordinates as mouse messages carry them. Each goes into 16 bits, so -5 arrives as 0xFFFB
// and has to be read back as a signed value.
LPARAM Pt(int x, int y) { return MAKELPARAM(x, y); }

// The skin files and their table are generated once for the suite and only read by the tests. Each
// test gets a fresh dialog, so control ids can be used again from test to test.
class SkinControls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The path is joined with names directly, so it has to end in a separator.
    s_root = new std::string(tstest::FreshDir("skin_controls"));
    tsgen::GenOptions opt;
    opt.root = *s_root;
    std::string error;
    ASSERT_TRUE(tsgen::GenIniFiles(opt, &error)) << error;
    s_table = new ts::SkinTable();
    const std::string folder = *s_root + "Metal_Style\\QuickSearch_CommRes\\";
    ts::LoadSkinFile(*s_table, folder + "QS_skin_Metal_Style.ini", folder);
  }
  static void TearDownTestSuite() {
    delete s_table;
    delete s_root;
    s_table = nullptr;
    s_root = nullptr;
  }
  void SetUp() override {
    // The tooltip window class belongs to this set and must be registered before a control creates
    // its tooltip.
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    ASSERT_TRUE(m_dlg.Create(IDD_OVERLAPPED, nullptr)) << GetLastError();
    // Leaves room for the controls placed by the tests; the largest extents, 280 by 170, come from
    // the frame in the capture test.
    SetWindowPos(m_dlg.m_hWnd, nullptr, 40, 40, 420, 220, SWP_NOZORDER);
    // The window must be visible, because a hidden window collects no update region and
    // UpdateWindow would paint nothing.
    ShowWindow(m_dlg.m_hWnd, SW_SHOW);
  }
  // Runs after the test body, whose local control objects are gone by then. Unless a test destroys
  // a child itself, the object therefore ends while its window still exists.
  void TearDown() override { m_dlg.DestroyWindow(); }

  HWND MakeChild(const char* cls, const char* text, DWORD style, UINT id, int x, int y, int w, int h) {
    // For a child window the menu parameter carries the control id.
    return CreateWindowA(cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, m_dlg.m_hWnd,
                         reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), GetModuleHandleA(nullptr),
                         nullptr);
  }
  const ts::SkinEntry& Exit() const { return s_table->Entry("Button_Exit"); }
  // Creates and attaches a bitmap button from the "Button_Exit" entry.
  void AttachExit(ts::CSkinButton& b, UINT id, int x, int y) {
    // The 10 x 10 size is a placeholder that Attach replaces with the size of one state. The
    // helper returns void because the ASSERT macros need that; a failure ends the helper, not the
    // calling test.
    ASSERT_TRUE(MakeChild("BUTTON", "", BS_PUSHBUTTON, id, x, y, 10, 10));
    const ts::SkinEntry& e = Exit();
    ASSERT_TRUE(e.bHasBitmap);
    ASSERT_TRUE(b.Attach(id, m_dlg.m_hWnd, e.strBitmap, e.szState.cx, e.szState.cy));
  }

  static std::string* s_root;
  static ts::SkinTable* s_table;
  HostDlg m_dlg;
};
std::string* SkinControls::s_root = nullptr;
ts::SkinTable* SkinControls::s_table = nullptr;

// Pixels of a bitmap drawn by fn into a memory DC of w x h filled with the given colour.
template <class Fn>
std::vector<COLORREF> Render(int w, int h, COLORREF fill, Fn fn) {
  // The bitmap is made compatible with the screen, because a new memory DC holds a 1 x 1
  // monochrome bitmap and one made from it would have two colours.
  HDC hScreen = GetDC(nullptr);
  HDC hMem = CreateCompatibleDC(hScreen);
  HBITMAP hBmp = CreateCompatibleBitmap(hScreen, w, h);
  ReleaseDC(nullptr, hScreen);
  HGDIOBJ old = SelectObject(hMem, hBmp);
  HBRUSH br = CreateSolidBrush(fill);
  RECT rc = {0, 0, w, h};
  FillRect(hMem, &rc, br);
  DeleteObject(br);
  // Drawing starts from a known fill, so a pixel that fn leaves alone can be told from one it
  // painted.
  fn(hMem, rc);
  // Rows from the top, left to right: pixel (x, y) is at y * w + x.
  std::vector<COLORREF> px;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(GetPixel(hMem, x, y));
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(hMem, old);
  DeleteObject(hBmp);
  DeleteDC(hMem);
  return px;
}

// The cell of one state read from the strip file by the system's own loader.
std::vector<COLORREF> FileCell(const std::string& file, int state, int w, int h) {
  // As a DIB section the bitmap keeps the colours of the file and is not converted to the screen
  // format.
  HBITMAP hFile = static_cast<HBITMAP>(LoadImageA(nullptr, file.c_str(), IMAGE_BITMAP, 0, 0,
                                                  LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  std::vector<COLORREF> px;
  // An unreadable file gives an empty vector, which callers catch by comparing its size or
  // content.
  if (!hFile) return px;
  HDC hMem = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(hMem, hFile);
  // States lie side by side in the strip. With cells 60 wide, state 2 starts at x = 120.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) px.push_back(GetPixel(hMem, state * w + x, y));
  SelectObject(hMem, old);
  DeleteDC(hMem);
  DeleteObject(hFile);
  return px;
}

TEST_F(SkinControls, ButtonDrawsTheCellOfEachState) {
  ts::CSkinButton b;
  AttachExit(b, kBtn, 10, 10);
  const ts::SkinEntry& e = Exit();
  const int w = e.szState.cx, h = e.szState.cy;
  RECT wr;
  GetWindowRect(b.m_hWnd, &wr);
  // The child was created 10 x 10, so the new size comes from Attach.
  EXPECT_EQ(w, wr.right - wr.left);  // sized to one state
  EXPECT_EQ(h, wr.bottom - wr.top);
  EXPECT_EQ(BS_OWNERDRAW, GetWindowLongA(b.m_hWnd, GWL_STYLE) & BS_TYPEMASK);

  // The last two rows fix the precedence when flags combine: disabled wins over focus, and
  // selected wins over focus.
  const struct { UINT itemState; int cell; } cases[] = {
      {0, 0}, {ODS_SELECTED, 1}, {ODS_FOCUS, 2}, {ODS_DISABLED, 3},
      {ODS_SELECTED | ODS_FOCUS, 1}, {ODS_DISABLED | ODS_FOCUS, 3}};
  std::vector<COLORREF> cells[4];
  for (int s = 0; s < 4; ++s) {
    cells[s] = FileCell(e.strBitmap, s, w, h);
    ASSERT_EQ(static_cast<size_t>(w * h), cells[s].size());
  }
  // Without this, a button that drew the same cell for up and down could still pass the loop
  // below.
  EXPECT_NE(cells[0], cells[1]);  // the fixture's states differ
  for (const auto& c : cases) {
    // The green fill stands for the background, so a pixel the button failed to cover would show
    // up as a difference.
    const auto px = Render(w, h, RGB(0, 128, 0), [&](HDC hdc, const RECT& rc) { b.DrawItem(hdc, rc, c.itemState); });
    EXPECT_EQ(cells[c.cell], px) << "item state " << c.itemState;
  }
  // Hover shows the focus picture.
  SendMessageA(b.m_hWnd, WM_MOUSEMOVE, 0, Pt(3, 3));
  EXPECT_TRUE(b.IsHover());
  // The item state is 0, so the focus cell can come just from the hover flag the button keeps
  // itself.
  auto px = Render(w, h, RGB(0, 128, 0), [&](HDC hdc, const RECT& rc) { b.DrawItem(hdc, rc, 0); });
  EXPECT_EQ(cells[2], px);
  // Sent by hand, as the real message depends on where the mouse pointer is. SendMessageA returns
  // after the handler has run, so the state can be checked at once.
  SendMessageA(b.m_hWnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_FALSE(b.IsHover());
  px = Render(w, h, RGB(0, 128, 0), [&](HDC hdc, const RECT& rc) { b.DrawItem(hdc, rc, 0); });
  EXPECT_EQ(cells[0], px);
}

TEST_F(SkinControls, TransparentButtonLeavesTheKeyColourOut) {
  ts::CSkinButton b;
  AttachExit(b, kBtn, 10, 10);
  const ts::SkinEntry& e = Exit();
  // Falls back to magenta when the skin entry names no key colour.
  const COLORREF key = e.bHasKeyColor ? e.crKey : RGB(255, 0, 255);
  b.SetTransparent(true, key);
  const int w = e.szState.cx, h = e.szState.cy;
  const auto cell = FileCell(e.strBitmap, 0, w, h);
  const COLORREF back = RGB(0, 128, 0);
  const auto px = Render(w, h, back, [&](HDC hdc, const RECT& rc) { b.DrawItem(hdc, rc, 0); });
  ASSERT_EQ(cell.size(), px.size());
  int keyed = 0;
  for (size_t i = 0; i < px.size(); ++i) {
    // Key-coloured pixels must show the background and all others the exact cell colour, so
    // neither blending nor a tolerance is accepted.
    if (cell[i] == key) {
      ++keyed;
      EXPECT_EQ(back, px[i]) << i;
    } else {
      EXPECT_EQ(cell[i], px[i]) << i;
    }
  }
  EXPECT_GT(keyed, 0);  // the fixture has key-coloured corners
  // Stretched to a larger rectangle, the corners stay the background too.
  const auto big = Render(2 * w, 2 * h, back, [&](HDC hdc, const RECT& rc) { b.DrawItem(hdc, rc, 0); });
  EXPECT_EQ(back, big[0]);
  // At twice the size, pixel (w, h) comes from cell pixel (w / 2, h / 2). For a 28 x 24 cell that
  // is index 28 + 24 * 56 = 1372 against 14 + 12 * 28 = 350.
  EXPECT_EQ(cell[w / 2 + (h / 2) * w], big[w + h * 2 * w]);
}

TEST_F(SkinControls, ClickGoesOnlyToTheNotifyWindow) {
  ts::CSkinButton b;
  AttachExit(b, kBtn, 10, 10);
  CommandSink sink;
  b.SetNotify(sink.hWnd);
  SendMessageA(b.m_hWnd, WM_MOUSEMOVE, 0, Pt(4, 4));
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  EXPECT_TRUE(b.IsPressed());
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  // Gives posted messages time to arrive, so a second command or one for the dialog would be seen
  // as well.
  tstest::PumpMessages(50);
  ASSERT_EQ(1u, sink.ids.size());
  EXPECT_EQ(MAKEWPARAM(kBtn, BN_CLICKED), sink.ids[0]);
  EXPECT_EQ(reinterpret_cast<LPARAM>(b.m_hWnd), sink.senders[0]);
  // A plain button reports BN_CLICKED to its parent. With a notify window set, the dialog must get
  // nothing, or one click would act twice.
  EXPECT_EQ(0, m_dlg.nCommands);
  // Released outside, or released without a press: nothing.
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  // x = 200 lies outside the button.
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(200, 4));
  EXPECT_FALSE(b.IsHover());
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  // Dragged out and back before the release: the press is dropped.
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  // Moving out with the button down cancels the press for good; coming back in does not restore
  // it, so the release that follows is no click.
  SendMessageA(b.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, Pt(300, 4));
  EXPECT_FALSE(b.IsPressed());
  EXPECT_FALSE(SendMessageA(b.m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessageA(b.m_hWnd, WM_MOUSEMOVE, MK_LBUTTON, Pt(4, 4));
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  tstest::PumpMessages(50);
  // Still the one command from the first click, after three sequences that must not count.
  EXPECT_EQ(1u, sink.ids.size());
  // The right button only shows the pushed look.
  SendMessageA(b.m_hWnd, WM_RBUTTONDOWN, MK_RBUTTON, Pt(4, 4));
  EXPECT_TRUE(SendMessageA(b.m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessageA(b.m_hWnd, WM_RBUTTONUP, 0, Pt(4, 4));
  EXPECT_FALSE(SendMessageA(b.m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED);
  tstest::PumpMessages(50);
  // A press and release of the right button changes the look but sends no command.
  EXPECT_EQ(1u, sink.ids.size());
}

// A strip of n states of w x h, each filled with its own colour.
bool WriteStrip(const std::string& path, int n, int w, int h, const COLORREF* colors) {
  // Bitmap rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored as 12.
  const int W = n * w, stride = (W * 3 + 3) & ~3;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  // The letters BM in little-endian order, which mark a bitmap file.
  fh.bfType = 0x4D42;
  // The pixels follow the two headers directly, as a 24-bit image has no palette.
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + stride * h;
  ih.biSize = sizeof(ih);
  ih.biWidth = W;
  // A positive height means the bottom row is stored first. That makes no difference here, as all
  // rows are alike.
  ih.biHeight = h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  // Filled with zeros, so the padding at the end of a row has a defined value.
  std::string data(fh.bfSize, '\0');
  memcpy(&data[0], &fh, sizeof(fh));
  memcpy(&data[sizeof(fh)], &ih, sizeof(ih));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < W; ++x) {
      char* p = &data[fh.bfOffBits + y * stride + x * 3];
      // Integer division finds the state a column belongs to: with w = 60, x = 130 gives colour 2.
      const COLORREF c = colors[x / w];
      // The file stores blue, green, red, while RGB() takes red first.
      p[0] = static_cast<char>(GetBValue(c));
      p[1] = static_cast<char>(GetGValue(c));
      p[2] = static_cast<char>(GetRValue(c));
    }
  // The data contains zero bytes, so it has to travel as a string with its length and not as a C
  // string.
  return tstest::WriteTextFile(path, data);
}

TEST_F(SkinControls, StripHoldsUpToFourStates) {
  const COLORREF colors[4] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200), RGB(90, 90, 90)};
  const std::string dir = tstest::FreshDir("skin_strips");
  ASSERT_TRUE(WriteStrip(dir + "four.bmp", 4, 60, 24, colors));  // 240 x 24
  ASSERT_TRUE(WriteStrip(dir + "two.bmp", 2, 60, 24, colors));   // up and down only
  const struct { const char* file; bool have[4]; } cases[] = {
      {"four.bmp", {true, true, true, true}}, {"two.bmp", {true, true, false, false}}};
  // The expected colour index for each strip. With two states there is no focus or disabled
  // picture, and the button shows the up picture instead.
  const struct { UINT state; int four, two; } looks[] = {
      {0, 0, 0}, {ODS_SELECTED, 1, 1}, {ODS_FOCUS, 2, 0}, {ODS_DISABLED, 3, 0}};
  UINT id = kBtn;
  for (const auto& c : cases) {
    ts::CSkinButton b;
    ASSERT_TRUE(MakeChild("BUTTON", "", BS_PUSHBUTTON, id, 10, 10, 10, 10));
    // The id moves on after the control is attached, so each control in this test has its own.
    ASSERT_TRUE(b.Attach(id++, m_dlg.m_hWnd, dir + c.file, 60, 24)) << c.file;
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(c.have[s], b.StateBitmap(static_cast<ts::SkinButtonState>(s)) != nullptr) << c.file << s;
    for (const auto& l : looks) {
      const auto px = Render(60, 24, RGB(1, 1, 1), [&](HDC hdc, const RECT& rc) { b.DrawItem(hdc, rc, l.state); });
      // have[3] is true for the four-state strip only, so it selects the column.
      const COLORREF want = colors[c.have[3] ? l.four : l.two];
      EXPECT_EQ(want, px[0]) << c.file << " state " << l.state;
      // The first and last pixels are opposite corners, so a cell drawn too small or shifted is
      // noticed.
      EXPECT_EQ(want, px[px.size() - 1]) << c.file << " state " << l.state;
    }
    DestroyWindow(b.m_hWnd);
  }
  // A strip narrower than one state has no up picture.
  ts::CSkinButton narrow;
  ASSERT_TRUE(MakeChild("BUTTON", "", BS_PUSHBUTTON, id, 10, 10, 10, 10));
  // The strip is 120 pixels wide, less than the 200 asked for one state, so Attach reports
  // failure.
  EXPECT_FALSE(narrow.Attach(id, m_dlg.m_hWnd, dir + "two.bmp", 200, 24));
}

TEST_F(SkinControls, ToggleFlipsOnlyWhenReleasedInside) {
  ts::CSkinButton b;
  AttachExit(b, kBtn, 10, 10);
  CommandSink sink;
  // Repeat is off, so the two delays have no effect; the last argument turns on toggling.
  b.SetNotify(sink.hWnd, false, 250, 100, true);
  EXPECT_FALSE(b.IsOn());
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  EXPECT_TRUE(b.IsOn());
  // Checked without pumping messages: the command has reached the sink by the time the button-up
  // message returns.
  EXPECT_EQ(1u, sink.ids.size());
  EXPECT_TRUE(SendMessageA(b.m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED);  // stays pushed while on
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  // A negative x is left of the button. Read as unsigned it would be 65531, still outside, but a
  // release there must leave both the state and the count alone.
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(-5, 4));
  EXPECT_TRUE(b.IsOn());
  EXPECT_EQ(1u, sink.ids.size());
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  EXPECT_FALSE(b.IsOn());
  EXPECT_EQ(2u, sink.ids.size());
  EXPECT_FALSE(SendMessageA(b.m_hWnd, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

// The repeat timer as the test drives it: the delay last asked for, 0 when not armed.
UINT g_nArmedDelay = 0;

// Swaps the button's timer functions for ones that only record the delay, so no real time passes
// and the tests send WM_TIMER themselves. It must be declared before the button: locals are
// destroyed in reverse, so the replacement stays in place until the button is gone.
struct DrivenRepeatTimer {
  DrivenRepeatTimer() {
    g_nArmedDelay = 0;
    ts::GetSkinButtonTimer() = {[](HWND, UINT nDelay) { g_nArmedDelay = nDelay; },
                                [](HWND) { g_nArmedDelay = 0; }};
  }
  // The functions are shared by all buttons, so the default value is put back for the tests that
  // follow.
  ~DrivenRepeatTimer() { ts::GetSkinButtonTimer() = {}; }
};

TEST_F(SkinControls, DisabledButtonIgnoresClicks) {
  DrivenRepeatTimer timer;
  ts::CSkinButton b;
  AttachExit(b, kBtn, 10, 10);
  CommandSink sink;
  b.SetNotify(sink.hWnd, true, 250, 100);
  // Windows keeps real mouse input from a disabled window, but messages sent directly still
  // arrive. The button therefore has to check its own state.
  EnableWindow(b.m_hWnd, FALSE);
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  EXPECT_EQ(0u, g_nArmedDelay);  // no repeat armed
  // A tick without a press must not produce a command either.
  SendMessageA(b.m_hWnd, WM_TIMER, ts::CSkinButton::kRepeatTimer, 0);
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  // The same attempt again without repeat, as that mode sends its command on release instead of on
  // press.
  b.SetNotify(sink.hWnd);
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  tstest::PumpMessages(50);
  EXPECT_TRUE(sink.ids.empty());
}

// A window that enables or disables a row of buttons must not wait for their drawing: the
// new state is drawn on the next paint.
TEST_F(SkinControls, EnablingDrawsTheNewStateOnTheNextPaint) {
  ts::CSkinButton b;
  AttachExit(b, kBtn, 10, 10);
  // Finishes the first paint, so the draw count below is not disturbed by it.
  UpdateWindow(b.m_hWnd);
  for (const BOOL enable : {FALSE, TRUE}) {
    const int drawn = m_dlg.nDraws;
    EnableWindow(b.m_hWnd, enable);
    EXPECT_EQ(drawn, m_dlg.nDraws) << "drawn at once, enable " << enable;
    // The button must be marked for painting, or it would keep showing the old state.
    EXPECT_TRUE(GetUpdateRect(b.m_hWnd, nullptr, FALSE)) << "not drawn again, enable " << enable;
    UpdateWindow(b.m_hWnd);
    // Exactly one more drawing, made when the paint is asked for.
    EXPECT_EQ(drawn + 1, m_dlg.nDraws) << enable;
    EXPECT_EQ(!enable, (m_dlg.nLastDrawState & ODS_DISABLED) != 0) << enable;
  }
}

TEST_F(SkinControls, HeldButtonRepeatsOnSchedule) {
  DrivenRepeatTimer timer;
  ts::CSkinButton b;
  AttachExit(b, kBtn, 10, 10);
  CommandSink sink;
  b.SetNotify(sink.hWnd, true, 250, 100);
  // Stands for the timer firing. It sends the message whether or not a delay is armed, which lets
  // the test try late ticks too.
  auto tick = [&] { SendMessageA(b.m_hWnd, WM_TIMER, ts::CSkinButton::kRepeatTimer, 0); };

  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  // In repeat mode the command comes on the press, unlike the plain click, which waits for the
  // release.
  ASSERT_EQ(1u, sink.times.size());  // the first command comes at once
  // Commands at 0, 250, 500, 750, then every 100 ms: the delay armed after each command.
  const UINT plan[] = {250, 250, 250, 100, 100, 100, 100};
  for (size_t i = 0; i < sizeof plan / sizeof plan[0]; ++i) {
    // The first three waits are 250 and the later ones 100, the two delays given to SetNotify.
    EXPECT_EQ(plan[i], g_nArmedDelay) << "after command " << i;
    tick();
    // One command from the press and one for each tick so far: after the first tick (i = 0) there
    // are 2.
    EXPECT_EQ(i + 2, sink.times.size());
  }
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  EXPECT_EQ(0u, g_nArmedDelay);  // released: the timer is off
  const size_t held = sink.times.size();
  // Killing a timer does not remove a WM_TIMER already in the queue, so the handler has to ignore
  // one that comes after the release.
  tick();  // a tick already on its way does nothing
  EXPECT_EQ(held, sink.times.size());

  // Leaving the button stops the repeat as well.
  sink.times.clear();
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  EXPECT_EQ(250u, g_nArmedDelay);
  SendMessageA(b.m_hWnd, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(0u, g_nArmedDelay);
  tick();
  // Just the command from the press; the tick after leaving adds none.
  EXPECT_EQ(1u, sink.times.size());
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
}

std::string ToolText(const ts::SkinToolTip& tip, HWND hControl) {
  // Zeroed, so an unknown tool reads as an empty text.
  char buf[256] = {};
  TTTOOLINFOA ti = {};
  // The size without the newest trailing field, which older versions of the common controls accept
  // as well.
  ti.cbSize = TTTOOLINFOA_V2_SIZE;
  // A tool is found by the pair of owner window and id. Here these are the parent and the
  // control's own handle, so they must match the values used when the tool was added.
  ti.hwnd = GetParent(hControl);
  ti.uId = reinterpret_cast<UINT_PTR>(hControl);
  ti.lpszText = buf;
  SendMessageA(tip.Handle(), TTM_GETTEXTA, sizeof(buf), reinterpret_cast<LPARAM>(&ti));
  return buf;
}

TEST_F(SkinControls, ToolTipIsAddedOnceAndUpdated) {
  ts::CSkinButton b;
  AttachExit(b, kBtn, 10, 10);
  EXPECT_FALSE(b.ToolTip().Added());
  // The unsigned argument selects the overload that takes a string resource id; the text is
  // checked below.
  ASSERT_TRUE(b.SetToolTip(4085u));
  ASSERT_TRUE(b.ToolTip().Added());
  EXPECT_EQ(1, SendMessageA(b.ToolTip().Handle(), TTM_GETTOOLCOUNT, 0, 0));
  EXPECT_EQ("Previous Frame", ToolText(b.ToolTip(), b.m_hWnd));
  ASSERT_TRUE(b.SetToolTip(Exit().strToolTip));
  // Setting another text must change the existing tool; adding it again would raise the count to
  // 2.
  EXPECT_EQ(1, SendMessageA(b.ToolTip().Handle(), TTM_GETTOOLCOUNT, 0, 0));
  EXPECT_EQ(Exit().strToolTip, ToolText(b.ToolTip(), b.m_hWnd));
  // Makes the comparison above meaningful, since two empty texts would be equal too.
  EXPECT_FALSE(Exit().strToolTip.empty());
  // The tooltip goes with the control's window.
  HWND hTip = b.ToolTip().Handle();
  // The handle was saved first, because the button no longer offers it once its window is gone.
  DestroyWindow(b.m_hWnd);
  EXPECT_FALSE(IsWindow(hTip));
  EXPECT_FALSE(b.ToolTip().Added());
}

TEST_F(SkinControls, ButtonWithoutPictureFails) {
  ts::CSkinButton b;
  ASSERT_TRUE(MakeChild("BUTTON", "NoSuchPicture", BS_PUSHBUTTON, kBtn, 10, 10, 10, 10));
  // False reports the missing picture, yet the control is attached all the same, as the checks
  // below use its handle and its notifications.
  EXPECT_FALSE(b.Attach(kBtn, m_dlg.m_hWnd, *s_root + "missing.bmp", 28, 24));
  // It keeps the look of the template's button and still reports its clicks.
  EXPECT_EQ(BS_PUSHBUTTON, GetWindowLongA(b.m_hWnd, GWL_STYLE) & BS_TYPEMASK);
  CommandSink sink;
  b.SetNotify(sink.hWnd);
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(4, 4));
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(4, 4));
  EXPECT_EQ(1u, sink.ids.size());
  ts::CSkinButton c;
  // No child with the id kBtn2 was created in this test.
  EXPECT_FALSE(c.Attach(kBtn2, m_dlg.m_hWnd, Exit().strBitmap, 28, 24));  // no such control
}

TEST_F(SkinControls, NotifyButtonReportsClicksInside) {
  ts::CNotifyButton b;
  ASSERT_TRUE(MakeChild("BUTTON", "Go", BS_PUSHBUTTON, kNotifyBtn, 10, 10, 60, 20));
  ASSERT_TRUE(b.Attach(kNotifyBtn, m_dlg.m_hWnd));
  CommandSink sink;
  b.SetNotify(sink.hWnd);
  ASSERT_TRUE(b.SetToolTip("Go on"));
  EXPECT_EQ("Go on", ToolText(b.ToolTip(), b.m_hWnd));
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
  // With the mouse captured, the button also receives a release outside its area and can end the
  // press. The capture has to be given up on release, or other windows would get no mouse input.
  EXPECT_EQ(b.m_hWnd, GetCapture());
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(5, 5));
  EXPECT_NE(b.m_hWnd, GetCapture());
  SendMessageA(b.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, Pt(5, 5));
  SendMessageA(b.m_hWnd, WM_LBUTTONUP, 0, Pt(500, 5));
  tstest::PumpMessages(50);
  // One command from two presses: the release at x = 500 is beyond the 60 pixel width.
  ASSERT_EQ(1u, sink.ids.size());
  EXPECT_EQ(MAKEWPARAM(kNotifyBtn, BN_CLICKED), sink.ids[0]);
}

TEST_F(SkinControls, PictureSizesItselfToItsBitmap) {
  const ts::SkinEntry& e = s_table->Entry("DateTimeLCD");
  ASSERT_TRUE(e.bHasBitmap);
  ts::SkinDib dib;
  // Loaded a second time on its own to supply the expected size.
  ASSERT_TRUE(ts::LoadSkinDib(e.strBitmap, &dib));
  ts::CSkinPicture p;
  ASSERT_TRUE(MakeChild("STATIC", "", SS_LEFT, kPicture, 10, 60, 5, 5));
  ASSERT_TRUE(p.Attach(kPicture, m_dlg.m_hWnd));
  // Resource id 0 means no fallback picture, so a missing file is a failure.
  EXPECT_FALSE(p.SetBitmap(0, *s_root + "missing.bmp"));
  ASSERT_TRUE(p.SetBitmap(0, e.strBitmap));
  EXPECT_EQ(dib.Width(), p.BitmapWidth());
  EXPECT_EQ(dib.Height(), p.BitmapHeight());
  RECT wr;
  GetWindowRect(p.m_hWnd, &wr);
  // The control was created 5 x 5, so this size was taken from the bitmap.
  EXPECT_EQ(dib.Width(), wr.right - wr.left);
  EXPECT_EQ(dib.Height(), wr.bottom - wr.top);
  // The resource picture when the file is missing.
  ASSERT_TRUE(p.SetBitmap(IDB_DEFAULT_BACK, *s_root + "missing.bmp"));
  EXPECT_GT(p.BitmapWidth(), 0);
}

TEST_F(SkinControls, LabelTakesTheWindowTextAndDrawsInItsColour) {
  ts::CSkinLabel l;
  ASSERT_TRUE(MakeChild("STATIC", "Date", SS_LEFT, kLabel, 10, 100, 120, 20));
  ASSERT_TRUE(l.Attach(kLabel, m_dlg.m_hWnd));
  UpdateWindow(l.m_hWnd);
  EXPECT_EQ("Date", l.Text());
  // A new text has the parent repaint its background under the label.
  UpdateWindow(m_dlg.m_hWnd);
  RECT upd = {};
  // Nothing may be waiting for paint beforehand, or the update region found after SetText would
  // prove nothing.
  EXPECT_FALSE(GetUpdateRect(m_dlg.m_hWnd, &upd, FALSE));
  l.SetText("12:00");
  EXPECT_EQ("12:00", l.Text());
  // The label draws on a transparent background, so without the parent's repaint the new text
  // would appear on top of the old.
  ASSERT_TRUE(GetUpdateRect(m_dlg.m_hWnd, &upd, FALSE));
  RECT lr;
  GetWindowRect(l.m_hWnd, &lr);
  // A RECT is two points in memory, which lets one call convert both corners from screen to the
  // dialog's client coordinates.
  MapWindowPoints(nullptr, m_dlg.m_hWnd, reinterpret_cast<POINT*>(&lr), 2);
  RECT both;
  EXPECT_TRUE(IntersectRect(&both, &upd, &lr));
  UpdateWindow(m_dlg.m_hWnd);
  EXPECT_EQ("12:00", l.Text());  // painting keeps the set text
  // A negative height asks for the character height in logical units and not the cell height, as
  // in LOGFONT.
  ASSERT_TRUE(l.SetFont(-16, RGB(200, 0, 0)));
  LOGFONTA lf = {};
  GetObjectA(l.Font(), sizeof(lf), &lf);
  // Weight and face are not passed to SetFont, so bold (700) and Arial are its own choice.
  EXPECT_EQ(700, lf.lfWeight);
  EXPECT_STREQ("Arial", lf.lfFaceName);
  const COLORREF back = RGB(10, 10, 10);
  const auto px = Render(120, 20, back, [&](HDC hdc, const RECT& rc) { l.Draw(hdc, rc); });
  int red = 0, other = 0;
  // Smoothed edges mix (200, 0, 0) with (10, 10, 10), so their green stays at 10 or below. Any
  // other pixel with green above 20 would be a colour that belongs neither to the text nor to the
  // background.
  for (COLORREF c : px) {
    if (c == RGB(200, 0, 0)) ++red;
    else if (c != back && GetGValue(c) > 20) ++other;
  }
  EXPECT_GT(red, 10);     // text in its colour on a transparent background
  EXPECT_EQ(0, other);
  // Right-aligned: nothing at the left edge.
  l.SetFormat(DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  // The short text sits at the right of the 120 pixels, so the left 40 columns must keep the fill
  // in every row.
  const auto right = Render(120, 20, back, [&](HDC hdc, const RECT& rc) { l.Draw(hdc, rc); });
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 40; ++x) EXPECT_EQ(back, right[y * 120 + x]);
}

TEST_F(SkinControls, FrameStylesFillAndEdge) {
  ts::CSkinFrame f;
  ASSERT_TRUE(MakeChild("STATIC", "", SS_LEFT, kFrame, 150, 60, 80, 50));
  ASSERT_TRUE(f.Attach(kFrame, m_dlg.m_hWnd));
  const COLORREF fill = RGB(1, 2, 3), bk = RGB(250, 250, 240), text = RGB(60, 60, 60);
  // Sets the colours on the DC before drawing, as the dialog does when it answers
  // WM_CTLCOLORSTATIC, because the frame takes its edge and background colours from there. The
  // fill differs from both, so unpainted pixels stand out.
  auto draw = [&](int style) {
    f.SetStyle(style);
    return Render(80, 50, fill, [&](HDC hdc, const RECT&) {
      SetBkColor(hdc, bk);
      SetTextColor(hdc, text);
      f.Draw(hdc, 80, 50);
    });
  };
  // The rendering is 80 pixels wide, so a row is 80 entries.
  auto at = [](const std::vector<COLORREF>& px, int x, int y) { return px[y * 80 + x]; };
  const auto s0 = draw(0);
  EXPECT_EQ(text, at(s0, 0, 25));
  EXPECT_EQ(fill, at(s0, 40, 25));  // outline only
  EXPECT_EQ(fill, at(s0, 0, 0));    // rounded corner
  const auto s1 = draw(1);
  EXPECT_EQ(text, at(s1, 0, 25));
  // Style 1 fills the inside with the background colour, where style 0 leaves it untouched.
  EXPECT_EQ(bk, at(s1, 40, 25));
  EXPECT_EQ(bk, at(s1, 76, 25));
  const auto s3 = draw(3);
  // Last column and row of the region: the frame; the bands lie inside it.
  int r = 79, b = 49;
  while (r > 0 && at(s3, r, 25) == fill) --r;
  while (b > 0 && at(s3, 40, b) == fill) --b;
  // The region may stop short of the rectangle by up to two pixels, so the scan above finds its
  // last column and row, and the bands are measured from there.
  EXPECT_GE(r, 77);
  EXPECT_GE(b, 47);
  EXPECT_EQ(text, at(s3, r, 25));
  EXPECT_EQ(text, at(s3, 40, b));
  EXPECT_EQ(bk, at(s3, 40, 25));
  // Counting inwards from the frame line: two pixels of the outer colour, three of the inner, then
  // background. With r = 78 they are 77 and 76, then 75 to 73, and 72 is background again.
  for (int d = 1; d <= 2; ++d) {
    EXPECT_EQ(ts::kSkinFrameOuterEdge, at(s3, r - d, 25)) << d;
    EXPECT_EQ(ts::kSkinFrameOuterEdge, at(s3, 40, b - d)) << d;
  }
  for (int d = 3; d <= 5; ++d) {
    EXPECT_EQ(ts::kSkinFrameInnerEdge, at(s3, r - d, 25)) << d;
    EXPECT_EQ(ts::kSkinFrameInnerEdge, at(s3, 40, b - d)) << d;
  }
  EXPECT_EQ(bk, at(s3, r - 6, 25));
  EXPECT_EQ(bk, at(s3, 40, b - 6));
  EXPECT_EQ(bk, at(s3, 3, 25));  // no band on the left
}

TEST_F(SkinControls, CaptureOfAllControls) {
  ts::CSkinButton b1, b2;
  AttachExit(b1, kBtn, 10, 10);
  const ts::SkinEntry& play = s_table->Entry("Button_Play");
  ASSERT_TRUE(MakeChild("BUTTON", "", BS_PUSHBUTTON, kBtn2, 50, 10, 10, 10));
  ASSERT_TRUE(b2.Attach(kBtn2, m_dlg.m_hWnd, play.strBitmap, play.szState.cx, play.szState.cy));
  b2.SetTransparent(true, RGB(255, 0, 255));
  // Disabled, so the capture includes the fourth picture of a strip next to the normal one.
  EnableWindow(b2.m_hWnd, FALSE);
  ts::CSkinPicture p;
  MakeChild("STATIC", "", SS_LEFT, kPicture, 10, 60, 5, 5);
  ASSERT_TRUE(p.Attach(kPicture, m_dlg.m_hWnd));
  ASSERT_TRUE(p.SetBitmap(0, s_table->Entry("DateTimeLCD").strBitmap));
  ts::CSkinLabel l;
  MakeChild("STATIC", "POS Data", SS_LEFT, kLabel, 10, 100, 140, 20);
  ASSERT_TRUE(l.Attach(kLabel, m_dlg.m_hWnd));
  l.SetFont(-14, RGB(0, 0, 160));
  ts::CSkinFrame f;
  MakeChild("STATIC", "", SS_LEFT, kFrame, 160, 120, 120, 50);
  ASSERT_TRUE(f.Attach(kFrame, m_dlg.m_hWnd));
  f.SetStyle(3);
  // Has the whole dialog painted again, now that all controls have their final settings.
  InvalidateRect(m_dlg.m_hWnd, nullptr, TRUE);
  UpdateWindow(m_dlg.m_hWnd);
  tstest::PumpMessages(200);
  // The pictures painted on screen are the skin's.
  HDC hdc = GetDC(b1.m_hWnd);
  const auto cell = FileCell(Exit().strBitmap, 0, Exit().szState.cx, Exit().szState.cy);
  // The middle of the top row is used because the corners hold the key colour. Reading from the
  // window's DC checks what really reached the screen, so the button must not be covered.
  EXPECT_EQ(cell[Exit().szState.cx / 2], GetPixel(hdc, Exit().szState.cx / 2, 0));
  ReleaseDC(b1.m_hWnd, hdc);
  // An empty name means that the capture failed. The picture itself is not compared.
  const std::string png = tstest::CaptureWindowPng(m_dlg.m_hWnd, "skin_controls");
  EXPECT_FALSE(png.empty());
}

}  // namespace
