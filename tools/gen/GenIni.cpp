// INI files of a sample installation and a complete skin with generated bitmaps.
//
// Files in the host folder (opt.root): POSTailor.ini, TalLAN.ini, TalPal.INI (skin style
// "Metal_Style") and the skin Metal_Style\QuickSearch_CommRes\QS_skin_Metal_Style.ini with
// its bitmaps.
// Files the recorder keeps in the Windows folder go to opt.root + "Windows\" instead, so
// that the generator never writes into the real Windows folder: Tillscope.ini,
// POSWatch.ini, talwt.ini, TalMulti.INI, TalLan.ini, TalPal.ini. Point the catalogue's
// Windows folder there (ts::SetConfigPaths) or copy them into the Windows folder.
//
// POSWatch.ini uses layout version 1 for odd seeds and version 2 for even seeds; both
// name POS device n (n = 1..nCameras, at most 16) "Till n". talwt.ini renames device 1
// "Front Till" and carries a flag-0 device and a skipped port that change nothing.
// TalMulti.INI names cameras 1..nCameras (64 in local database mode at most).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tools/gen/Generator.h"

namespace tsgen {
namespace {

const char kStyle[] = "Metal_Style";
const int kSizes = 3;
const char* const kSuffix[kSizes] = {"320", "640", "640Ex"};

// ---- Small writers ------------------------------------------------------------------

void MakeDirs(const std::string& dir) {
  for (size_t i = 3; i < dir.size(); ++i) {
    if (dir[i] == '\\') CreateDirectoryA(dir.substr(0, i).c_str(), nullptr);
  }
}

bool WriteFileBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

// INI text in the order the sections and keys were added.
class IniText {
 public:
  IniText& Section(const std::string& name) {
    m_sections.push_back({name, {}});
    return *this;
  }
  IniText& Set(const std::string& key, const std::string& value) {
    m_sections.back().second.push_back({key, value});
    return *this;
  }
  IniText& Set(const std::string& key, int value) { return Set(key, std::to_string(value)); }
  bool Save(const std::string& path) const {
    std::string text;
    for (const auto& s : m_sections) {
      text += "[" + s.first + "]\r\n";
      for (const auto& kv : s.second) text += kv.first + "=" + kv.second + "\r\n";
      text += "\r\n";
    }
    return WriteFileBytes(path, text.data(), text.size());
  }

 private:
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> m_sections;
};

std::string Pair(int a, int b) { return std::to_string(a) + "," + std::to_string(b); }
std::string Rgb(int r, int g, int b) {
  return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

// 24-bit picture, rows top-down, written as a bottom-up Windows bitmap.
class Image {
 public:
  Image(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h, 0) {}
  int Width() const { return m_w; }
  int Height() const { return m_h; }
  void Set(int x, int y, COLORREF c) {
    if (x >= 0 && y >= 0 && x < m_w && y < m_h) m_px[static_cast<size_t>(y) * m_w + x] = c;
  }
  void Fill(int x, int y, int w, int h, COLORREF c) {
    for (int j = y; j < y + h; ++j)
      for (int i = x; i < x + w; ++i) Set(i, j, c);
  }
  void Frame(int x, int y, int w, int h, COLORREF c) {
    Fill(x, y, w, 1, c);
    Fill(x, y + h - 1, w, 1, c);
    Fill(x, y, 1, h, c);
    Fill(x + w - 1, y, 1, h, c);
  }
  bool Save(const std::string& path) const {
    const int stride = (m_w * 3 + 3) & ~3;
    const DWORD bits = static_cast<DWORD>(stride) * m_h;
    BITMAPFILEHEADER fh = {};
    BITMAPINFOHEADER ih = {};
    fh.bfType = 0x4D42;  // "BM"
    fh.bfOffBits = sizeof(fh) + sizeof(ih);
    fh.bfSize = fh.bfOffBits + bits;
    ih.biSize = sizeof(ih);
    ih.biWidth = m_w;
    ih.biHeight = m_h;
    ih.biPlanes = 1;
    ih.biBitCount = 24;
    ih.biCompression = BI_RGB;
    ih.biSizeImage = bits;
    std::vector<BYTE> data(fh.bfSize, 0);
    memcpy(data.data(), &fh, sizeof(fh));
    memcpy(data.data() + sizeof(fh), &ih, sizeof(ih));
    for (int y = 0; y < m_h; ++y) {
      BYTE* row = data.data() + fh.bfOffBits + static_cast<size_t>(m_h - 1 - y) * stride;
      for (int x = 0; x < m_w; ++x) {
        const COLORREF c = m_px[static_cast<size_t>(y) * m_w + x];
        row[x * 3 + 0] = GetBValue(c);
        row[x * 3 + 1] = GetGValue(c);
        row[x * 3 + 2] = GetRValue(c);
      }
    }
    return WriteFileBytes(path, data.data(), data.size());
  }

 private:
  int m_w, m_h;
  std::vector<COLORREF> m_px;
};

// ---- Button pictures ---------------------------------------------------------------

const COLORREF kKey = RGB(255, 0, 255);  // transparent key colour of the buttons

enum Glyph { G_LEFT, G_RIGHT, G_LEFT2, G_RIGHT2, G_PLAY, G_PAUSE, G_CROSS, G_BOX, G_DOT, G_CHECK,
             G_EXPAND, G_SEARCH };

// Triangles of r + 1 columns around the row cy, pointing right or left.
void TriangleRight(Image& im, int x0, int cy, int r, COLORREF c) {
  for (int i = 0; i <= r; ++i) im.Fill(x0 + i, cy - (r - i) / 2, 1, (r - i) / 2 * 2 + 1, c);
}
void TriangleLeft(Image& im, int x0, int cy, int r, COLORREF c) {
  for (int i = 0; i <= r; ++i) im.Fill(x0 + i, cy - i / 2, 1, i / 2 * 2 + 1, c);
}

void DrawGlyph(Image& im, int ox, int w, int h, Glyph g, COLORREF c) {
  const int cx = ox + w / 2, cy = h / 2;
  const int r = (h < w ? h : w) / 3;
  switch (g) {
    case G_RIGHT: TriangleRight(im, cx - r / 2, cy, r, c); break;
    case G_LEFT: TriangleLeft(im, cx - r / 2, cy, r, c); break;
    case G_RIGHT2:
      TriangleRight(im, cx - r, cy, r, c);
      TriangleRight(im, cx, cy, r, c);
      break;
    case G_LEFT2:
      TriangleLeft(im, cx - r, cy, r, c);
      TriangleLeft(im, cx, cy, r, c);
      break;
    case G_PLAY: TriangleRight(im, cx - r / 2, cy, r + 1, c); break;
    case G_PAUSE:
      im.Fill(cx - r, cy - r, r * 2 / 3 + 1, 2 * r, c);
      im.Fill(cx + r / 3, cy - r, r * 2 / 3 + 1, 2 * r, c);
      break;
    case G_CROSS:
      for (int i = -r; i <= r; ++i) {
        im.Fill(cx + i, cy + i, 2, 1, c);
        im.Fill(cx + i, cy - i, 2, 1, c);
      }
      break;
    case G_BOX: im.Frame(cx - r, cy - r, 2 * r + 1, 2 * r + 1, c); break;
    case G_DOT: im.Fill(cx - r / 2, cy - r / 2, r + 1, r + 1, c); break;
    case G_CHECK:
      for (int i = 0; i <= r; ++i) im.Fill(cx - r + i, cy + i / 2, 1, 2, c);
      for (int i = 0; i <= r; ++i) im.Fill(cx + i, cy + r / 2 - i, 1, 2, c);
      break;
    case G_EXPAND:
      im.Frame(cx - r, cy - r, 2 * r + 1, 2 * r + 1, c);
      im.Fill(cx - r, cy - r, r + 1, r + 1, c);
      break;
    case G_SEARCH:
      im.Frame(cx - r, cy - r, r + 2, r + 2, c);
      for (int i = 0; i < r; ++i) im.Fill(cx + 1 + i, cy + 1 + i, 2, 2, c);
      break;
  }
}

// Four states side by side: up, down, focus, disabled; key colour in the corners.
bool WriteButtonBitmap(const std::string& path, int w, int h, Glyph g, COLORREF base) {
  Image im(4 * w, h);
  auto shade = [](COLORREF c, int d) {
    auto ch = [d](int v) { v += d; return v < 0 ? 0 : (v > 255 ? 255 : v); };
    return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
  };
  const COLORREF faces[4] = {base, shade(base, -40), shade(base, 45), RGB(128, 128, 128)};
  const COLORREF inks[4] = {RGB(255, 255, 255), RGB(220, 220, 220), RGB(255, 255, 200),
                            RGB(180, 180, 180)};
  for (int s = 0; s < 4; ++s) {
    const int ox = s * w;
    im.Fill(ox, 0, w, h, faces[s]);
    im.Frame(ox, 0, w, h, shade(faces[s], s == 1 ? -50 : 60));
    const int corner[][2] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (const auto& p : corner) im.Set(ox + p[0], p[1], kKey);
    DrawGlyph(im, ox, w, h, g, inks[s]);
  }
  return im.Save(path);
}

// A check button of the advanced search window: an empty box, checked only in the pressed
// (down) state, so that the operator sees whether the condition is on.
bool WriteCheckBitmap(const std::string& path, int w, int h) {
  Image im(4 * w, h);
  const COLORREF faces[4] = {RGB(250, 250, 250), RGB(250, 250, 250), RGB(255, 255, 225), RGB(190, 190, 190)};
  for (int s = 0; s < 4; ++s) {
    const int ox = s * w;
    im.Fill(ox, 0, w, h, faces[s]);
    im.Frame(ox, 0, w, h, RGB(70, 80, 100));
    im.Frame(ox + 1, 1, w - 2, h - 2, RGB(160, 170, 185));
    for (int cx : {0, w - 1})
      for (int cy : {0, h - 1}) im.Set(ox + cx, cy, kKey);
    if (s == 1) DrawGlyph(im, ox, w, h, G_CHECK, RGB(20, 60, 150));  // the down state
  }
  return im.Save(path);
}

// Background: vertical gradient with darker panels behind the given rectangles.
bool WriteBackground(const std::string& path, int w, int h, COLORREF top, COLORREF bottom,
                     const std::vector<RECT>& panels) {
  Image im(w, h);
  for (int y = 0; y < h; ++y) {
    const int t = h > 1 ? y * 256 / (h - 1) : 0;
    auto mix = [t](int a, int b) { return a + (b - a) * t / 256; };
    im.Fill(0, y, w, 1,
            RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                mix(GetBValue(top), GetBValue(bottom))));
  }
  for (const RECT& r : panels) {
    im.Fill(r.left, r.top, r.right - r.left, r.bottom - r.top, RGB(36, 40, 48));
    im.Frame(r.left - 1, r.top - 1, r.right - r.left + 2, r.bottom - r.top + 2, RGB(150, 160, 175));
  }
  return im.Save(path);
}

// ---- Skin layout -----------------------------------------------------------------------

struct Box {
  int x, y, w, h;
};

struct ButtonDef {
  const char* name;  // section
  const char* file;
  int w, h;
  Glyph glyph;
  const char* tip;
  Box at[kSizes];  // position per size (w, h unused)
};

struct AreaDef {
  const char* name;
  Box at[kSizes];
};

struct LabelDef {
  const char* name;
  int w, h;
  const char* text;
  const char* font;
  const char* color;
  bool backColor;
  Box at[kSizes];
};

// Quick search window geometry of one size.
struct QuickGeometry {
  Box frame, avi, lcd;
  int rowX, rowY;   // bottom row of frame buttons
  Box separator, list;
  int colX, colY, colW;  // right-hand column
};

QuickGeometry Quick(int s) {
  QuickGeometry g;
  if (s == 0) {
    g.frame = {36, 5, 330, 250};
    g.avi = {41, 10, 320, 240};
    g.lcd = {36, 258, 280, 30};
    g.rowX = 13;
    g.rowY = 293;
    g.separator = {404, 5, 2, 370};
    g.list = {410, 10, 225, 360};
    g.colX = 640;
    g.colY = 10;
    g.colW = 150;
  } else {
    g.frame = {0, 0, 650, 490};
    g.avi = {5, 5, 640, 480};
    g.lcd = {5, 492, 280, 30};
    g.rowX = (640 - 376) / 2;
    g.rowY = 525;
    g.separator = {650, 0, 1, 600};
    if (s == 1) {
      g.list = {654, 1, 144, 330};
      g.colX = 656;
      g.colY = 340;
      g.colW = 140;
    } else {
      g.list = {654, 1, 210, 590};
      g.colX = 870;
      g.colY = 10;
      g.colW = 150;
    }
  }
  return g;
}

// Advanced search window geometry of one size (its own client coordinates). The conditions
// fill the left 400 pixels (period, POS and event, text); the result list lies beside them,
// or behind them at size 640, where conditions and results alternate behind tabs.
struct AdvGeometry {
  int w, h;   // window size
  Box pos;    // offset from the quick search window
  int groupX; // button group
  Box list;   // result list
};

AdvGeometry Adv(int s) {
  switch (s) {
    case 0: return {800, 120, {0, 380, 0, 0}, 676, {404, 4, 268, 112}};
    case 1: return {600, 110, {0, 600, 0, 0}, 416, {4, 24, 408, 82}};
    default: return {1024, 168, {0, 600, 0, 0}, 820, {404, 4, 412, 160}};
  }
}

const int kSeekW = 180, kSeekH = 48;
// Column offsets of the time buttons in the seek panel: day, hour, 10 min, min, 10 s, s.
const int kTimeCol[6] = {5, 37, 69, 92, 124, 147};

std::vector<ButtonDef> Buttons() {
  std::vector<ButtonDef> b;
  auto add = [&b](const char* name, const char* file, int w, int h, Glyph g, const char* tip,
                  Box a0, Box a1, Box a2) { b.push_back({name, file, w, h, g, tip, {a0, a1, a2}}); };
  auto quick = [](int s, int dx, int dy) {  // relative to the bottom row
    const QuickGeometry q = Quick(s);
    return Box{q.rowX + dx, q.rowY + dy, 0, 0};
  };
  auto row = [&](const char* name, const char* file, Glyph g, const char* tip, int dx) {
    add(name, file, 28, 24, g, tip, quick(0, dx, 0), quick(1, dx, 0), quick(2, dx, 0));
  };
  row("Button_Exit", "Exit.bmp", G_CROSS, "Exit", 0);
  row("Button_Per10", "Per10.bmp", G_LEFT2, "Previous Ten Frames", 28);
  row("Button_Per1", "Per1.bmp", G_LEFT, "Previous Frame", 56);
  row("Button_Play", "Play.bmp", G_PLAY, "Play", 84);
  row("Button_Pause", "Pause.bmp", G_PAUSE, "Pause", 84);
  row("Button_Next1", "Next1.bmp", G_RIGHT, "Next Frame", 112);
  row("Button_Next10", "Next10.bmp", G_RIGHT2, "Next Ten Frames", 140);
  row("Button_Replex", "Replex.bmp", G_BOX, "View by Replex", 168 + kSeekW);

  // Time buttons inside the seek panel: Next in the upper row, Previous in the lower.
  const struct {
    const char* pre;
    const char* next;
    const char* preFile;
    const char* nextFile;
    const char* preTip;
    const char* nextTip;
  } cols[6] = {
      {"Button_PreDay", "Button_NextDay", "PreDay.bmp", "NextDay.bmp", "Previous Day", "Next Day"},
      {"Button_PreHour", "Button_NextHour", "PreHour.bmp", "NextHour.bmp", "Previous Hour", "Next Hour"},
      {"Button_PreMin10", "Button_NextMin10", "PreMin10.bmp", "NextMin10.bmp", "Previous Ten Minutes",
       "Next Ten Minutes"},
      {"Button_PreMin1", "Button_NextMin1", "PreMin1.bmp", "NextMin1.bmp", "Previous Minute",
       "Next Minute"},
      {"Button_PreSec10", "Button_NextSec10", "PreSec10.bmp", "NextSec10.bmp", "Previous Ten Seconds",
       "Next Ten Seconds"},
      {"Button_PreSec1", "Button_NextSec1", "PreSec1.bmp", "NextSec1.bmp", "Previous Second",
       "Next Second"},
  };
  for (int c = 0; c < 6; ++c) {
    const int dx = 168 + kTimeCol[c];
    const Glyph pre = c % 2 == 0 ? G_LEFT2 : G_LEFT;
    const Glyph next = c % 2 == 0 ? G_RIGHT2 : G_RIGHT;
    add(cols[c].next, cols[c].nextFile, 22, 18, next, cols[c].nextTip, quick(0, dx, 3),
        quick(1, dx, 3), quick(2, dx, 3));
    add(cols[c].pre, cols[c].preFile, 22, 18, pre, cols[c].preTip, quick(0, dx, 25),
        quick(1, dx, 25), quick(2, dx, 25));
  }

  auto lcd = [](int s, int dx) {
    const QuickGeometry q = Quick(s);
    return Box{q.lcd.x + q.lcd.w + dx, q.lcd.y + 3, 0, 0};
  };
  add("Button_Size", "Size.bmp", 24, 24, G_EXPAND, "320 <-> 640", lcd(0, 4), lcd(1, 4), lcd(2, 4));
  add("Button_Switch", "Switch.bmp", 24, 24, G_RIGHT2, "Expand/shrink Dialog", lcd(0, 30), lcd(1, 30),
      lcd(2, 30));

  auto col = [](int s, int dx, int dy) {
    const QuickGeometry q = Quick(s);
    return Box{q.colX + dx, q.colY + dy, 0, 0};
  };
  auto colButton = [&](const char* name, const char* file, Glyph g, const char* tip, int dx, int dy) {
    add(name, file, 24, 22, g, tip, col(0, dx, dy), col(1, dx, dy), col(2, dx, dy));
  };
  colButton("Button_Search", "Search.bmp", G_SEARCH, "Find Condition", 0, 146);
  colButton("Button_SearchPre", "SearchPre.bmp", G_LEFT, "Find Previous", 28, 146);
  colButton("Button_SearchNext", "SearchNext.bmp", G_RIGHT, "Find Next", 56, 146);
  colButton("Button_PreTran", "PreTran.bmp", G_LEFT, "Previous Transaction", 0, 192);
  colButton("Button_NextTran", "NextTran.bmp", G_RIGHT, "Next Transaction", 28, 192);
  colButton("Button_PreVoid", "PreVoid.bmp", G_LEFT, "Previous Void", 70, 192);
  colButton("Button_NextVoid", "NextVoid.bmp", G_RIGHT, "Next Void", 98, 192);

  // Advanced search window.
  auto adv = [](int s, int dx, int y) { return Box{Adv(s).groupX + dx, y, 0, 0}; };
  auto advButton = [&](const char* name, const char* file, int w, int h, Glyph g, const char* tip,
                       int dx, int y) {
    add(name, file, w, h, g, tip, adv(0, dx, y), adv(1, dx, y), adv(2, dx, y));
  };
  advButton("Button_AdvSearch", "AdvSearch.bmp", 28, 24, G_SEARCH, "Search", 0, 4);
  advButton("Button_AdvSearch_Stop", "AdvSearch_Stop.bmp", 28, 24, G_BOX, "Stop Search", 30, 4);
  advButton("Button_AdvSearch_Setting", "AdvSearch_Setting.bmp", 28, 24, G_DOT, "Preferences", 60, 4);
  advButton("Button_AdvSearch_Exit", "AdvSearch_Exit.bmp", 28, 24, G_CROSS, "Exit", 90, 4);
  advButton("Button_AdvSearch_Condition", "AdvSearch_Condition.bmp", 28, 24, G_CHECK, "Search Condition",
            0, 34);
  advButton("Button_AdvSearch_Result", "AdvSearch_Result.bmp", 28, 24, G_EXPAND, "Search Result", 30,
            34);
  advButton("Button_ADVSearch_Replex", "ADVSearch_Replex.bmp", 28, 24, G_BOX, "View by Replex", 60, 34);
  // The easy panel: one row from the group's left edge; two rows at size 320, whose group is narrow.
  auto easy = [&](const char* name, const char* file, Glyph g, const char* tip, int k) {
    auto at = [k](int s) {
      if (s == 0) return Box{Adv(0).groupX + (k % 4) * 26, k < 4 ? 64 : 90, 0, 0};
      return Box{Adv(s).groupX + k * 26, 70, 0, 0};
    };
    add(name, file, 24, 20, g, tip, at(0), at(1), at(2));
  };
  easy("Button_ADVSearch_Pre10Frame", "ADVSearch_Pre10Frame.bmp", G_LEFT2, "Previous Ten Frames", 0);
  easy("Button_ADVSearch_Pre1Frame", "ADVSearch_Pre1Frame.bmp", G_LEFT, "Previous Frame", 1);
  easy("Button_ADVSearch_Play", "ADVSearch_Play.bmp", G_PLAY, "Play", 2);
  easy("Button_ADVSearch_Pause", "ADVSearch_Pause.bmp", G_PAUSE, "Pause", 2);
  easy("Button_ADVSearch_Next1Frame", "ADVSearch_Next1Frame.bmp", G_RIGHT, "Next Frame", 3);
  easy("Button_ADVSearch_Next10Frame", "ADVSearch_Next10Frame.bmp", G_RIGHT2, "Next Ten Frames", 4);
  easy("Button_ADVSearch_Size", "ADVSearch_Size.bmp", G_EXPAND, "320 <-> 640", 5);
  easy("Button_ADVSearch_Switch", "ADVSearch_Switch.bmp", G_RIGHT2, "Expand/shrink Dialog", 6);

  // Check buttons in front of the condition labels.
  auto check = [](int, bool event) { return event ? Box{206, 57, 0, 0} : Box{8, 86, 0, 0}; };
  add("Button_ADVSearch_Check_Text", "ADVSearch_Check_Text.bmp", 16, 16, G_CHECK, "", check(0, false),
      check(1, false), check(2, false));
  add("Button_ADVSearch_Check_Event", "ADVSearch_Check_Event.bmp", 16, 16, G_CHECK, "", check(0, true),
      check(1, true), check(2, true));
  return b;
}

std::vector<AreaDef> Areas() {
  std::vector<AreaDef> a;
  auto same = [&a](const char* name, Box b) { a.push_back({name, {b, b, b}}); };
  auto quick = [&a](const char* name, Box (*f)(int)) { a.push_back({name, {f(0), f(1), f(2)}}); };
  same("ADVSearch_Period_StartDate", {8, 26, 100, 22});
  same("ADVSearch_Period_StartTime", {112, 26, 80, 22});
  same("ADVSearch_Period_FromTo", {196, 26, 14, 22});
  same("ADVSearch_Period_EndDate", {214, 26, 100, 22});
  same("ADVSearch_Period_EndTime", {318, 26, 80, 22});
  same("ADVSearch_Select_Camera", {8, 54, 190, 22});
  same("ADVSearch_Text_Condition_Frame", {94, 78, 304, 30});
  same("ADVSearch_Text_Condition", {98, 83, 296, 200});
  same("ADVSearch_Event_Condition_Frame", {290, 50, 108, 28});
  same("ADVSearch_Event_Condition", {294, 53, 100, 200});
  quick("Avi Area", [](int s) { return Quick(s).avi; });
  quick("Avi Frame Area", [](int s) { return Quick(s).frame; });
  quick("ComboBox_Mode", [](int s) { const QuickGeometry q = Quick(s); return Box{q.colX, q.colY, q.colW, 200}; });
  quick("ComboBox_Cam", [](int s) { const QuickGeometry q = Quick(s); return Box{q.colX, q.colY + 28, q.colW, 200}; });
  quick("ComboBox_Date", [](int s) { const QuickGeometry q = Quick(s); return Box{q.colX, q.colY + 56, q.colW, 22}; });
  quick("ComboBox_Time", [](int s) { const QuickGeometry q = Quick(s); return Box{q.colX, q.colY + 84, q.colW, 22}; });
  quick("Event List", [](int s) { return Quick(s).list; });
  quick("Separate", [](int s) { return Quick(s).separator; });
  return a;
}

std::vector<LabelDef> Labels() {
  std::vector<LabelDef> l;
  auto add = [&l](const char* name, int w, int h, const char* text, const char* font, const char* color,
                  bool back, Box (*f)(int)) { l.push_back({name, w, h, text, font, color, back, {f(0), f(1), f(2)}}); };
  const char* white = "255,255,255";
  add("Text_FindText", 64, 16, "Find Text", "Arial,8", white, false, [](int) { return Box{28, 86, 0, 0}; });
  add("Text_POSEvent", 60, 16, "POS Event", "Arial,8", white, false, [](int) { return Box{226, 57, 0, 0}; });
  add("Text_LCD_Date", 80, 20, "", "Arial,10", "0,255,0", true,
      [](int s) { const Box b = Quick(s).lcd; return Box{b.x + 4, b.y + 5, 0, 0}; });
  add("Text_LCD_Time", 70, 20, "", "Arial,10", "0,255,0", true,
      [](int s) { const Box b = Quick(s).lcd; return Box{b.x + 86, b.y + 5, 0, 0}; });
  add("Text_LCD_Cam", 70, 20, "", "Arial,10", "0,255,0", true,
      [](int s) { const Box b = Quick(s).lcd; return Box{b.x + 158, b.y + 5, 0, 0}; });
  add("Text_LCD_State", 46, 20, "", "Arial,8", "255,255,0", true,
      [](int s) { const Box b = Quick(s).lcd; return Box{b.x + 230, b.y + 5, 0, 0}; });
  // Under the Previous buttons of the day, hour, ten minutes and ten seconds columns.
  add("Text_Day", 30, 14, "Day", "Arial,7", white, false,
      [](int s) { const QuickGeometry q = Quick(s); return Box{q.rowX + 168 + kTimeCol[0], q.rowY + 49, 0, 0}; });
  add("Text_Hour", 30, 14, "Hour", "Arial,7", white, false,
      [](int s) { const QuickGeometry q = Quick(s); return Box{q.rowX + 168 + kTimeCol[1], q.rowY + 49, 0, 0}; });
  add("Text_Min", 30, 14, "Min", "Arial,7", white, false,
      [](int s) { const QuickGeometry q = Quick(s); return Box{q.rowX + 168 + kTimeCol[2], q.rowY + 49, 0, 0}; });
  add("Text_Sec", 30, 14, "Sec", "Arial,7", white, false,
      [](int s) { const QuickGeometry q = Quick(s); return Box{q.rowX + 168 + kTimeCol[4], q.rowY + 49, 0, 0}; });
  add("Text_Tran", 40, 14, "Tran", "Arial,8", white, false,
      [](int s) { const QuickGeometry q = Quick(s); return Box{q.colX, q.colY + 176, 0, 0}; });
  add("Text_Void", 40, 14, "Void", "Arial,8", white, false,
      [](int s) { const QuickGeometry q = Quick(s); return Box{q.colX + 70, q.colY + 176, 0, 0}; });
  add("Text_Search_POS_Data", 200, 18, "Search POS Data", "Arial,10", "128,255,255", false,
      [](int) { return Box{8, 4, 0, 0}; });
  return l;
}

void Positions(IniText& ini, const Box (&at)[kSizes]) {
  for (int s = 0; s < kSizes; ++s) ini.Set(std::string("Pos") + kSuffix[s], Pair(at[s].x, at[s].y));
}

RECT ToRect(const Box& b) { return RECT{b.x, b.y, b.x + b.w, b.y + b.h}; }

bool Fail(std::string* pError, const std::string& what) {
  if (pError) *pError = what;
  return false;
}

bool WriteSkin(const std::string& root, std::string* pError) {
  const std::string folder = root + kStyle + "\\QuickSearch_CommRes\\";
  MakeDirs(folder);
  IniText ini;

  const SIZE expand[kSizes] = {{800, 380}, {800, 600}, {1024, 600}};
  const SIZE unexpand[kSizes] = {{402, 380}, {650, 600}, {650, 600}};
  for (int s = 0; s < kSizes; ++s) {
    const std::string file = std::string("Back") + kSuffix[s] + ".bmp";
    const QuickGeometry q = Quick(s);
    const std::vector<RECT> panels = {ToRect(q.frame), ToRect(q.list)};
    if (!WriteBackground(folder + file, expand[s].cx, expand[s].cy, RGB(92, 100, 114), RGB(52, 58, 68),
                         panels))
      return Fail(pError, "cannot write " + folder + file);
    ini.Section(std::string("Main_") + kSuffix[s])
        .Set("Skin", file)
        .Set("SizeExpand", Pair(expand[s].cx, expand[s].cy))
        .Set("SizeUnExpand", Pair(unexpand[s].cx, unexpand[s].cy));
  }

  if (!WriteBackground(folder + "SearchSet.bmp", 400, 300, RGB(230, 230, 215), RGB(200, 200, 185), {}))
    return Fail(pError, "cannot write " + folder + "SearchSet.bmp");
  ini.Section("SearchSetDlg").Set("Skin", "SearchSet.bmp").Set("TextBKColor", Rgb(240, 240, 210));

  ini.Section("Main")
      .Set("UseAdvSearch", 1)
      .Set("MenuNormal", "Normal")
      .Set("MenuLarge", "Large")
      .Set("MenuExtension", "Extension")
      .Set("MenuExpand", "Expand/shrink Dialog")
      .Set("MenuAdvSearch", "Advanced Search");

  const int appear[kSizes] = {1, 2, 1};
  const int flag[kSizes] = {0, 1, 0};
  for (int s = 0; s < kSizes; ++s) {
    const AdvGeometry a = Adv(s);
    const std::string file = std::string("AdvBack") + kSuffix[s] + ".bmp";
    if (!WriteBackground(folder + file, a.w, a.h, RGB(80, 88, 100), RGB(48, 52, 60), {}))
      return Fail(pError, "cannot write " + folder + file);
    ini.Section(std::string("ADVSearchDlg_") + kSuffix[s])
        .Set("Skin", file)
        .Set(std::string("Size") + kSuffix[s], Pair(a.w, a.h))
        .Set(std::string("Pos") + kSuffix[s], Pair(a.pos.x, a.pos.y))
        .Set("AppearType", appear[s])
        .Set("UseTab", flag[s])
        .Set("UseEasyPanel", flag[s])
        .Set("UseExit", flag[s]);
  }
  ini.Section("ADVSearchList");
  for (int s = 0; s < kSizes; ++s) {
    const AdvGeometry a = Adv(s);
    ini.Set(std::string("Size") + kSuffix[s], Pair(a.list.w, a.list.h));
    ini.Set(std::string("Pos") + kSuffix[s], Pair(a.list.x, a.list.y));
  }

  const COLORREF buttonFace = RGB(70, 90, 120);
  for (const ButtonDef& b : Buttons()) {
    const bool check = strncmp(b.name, "Button_ADVSearch_Check_", 23) == 0;
    if (!(check ? WriteCheckBitmap(folder + b.file, b.w, b.h) : WriteButtonBitmap(folder + b.file, b.w, b.h, b.glyph, buttonFace)))
      return Fail(pError, std::string("cannot write ") + folder + b.file);
    ini.Section(b.name)
        .Set("Skin", std::to_string(b.w) + "," + std::to_string(b.h) + "," + b.file)
        .Set("SkinKeyColor", Rgb(255, 0, 255));
    Positions(ini, b.at);
    if (*b.tip) ini.Set("ToolTip", b.tip);
  }

  ini.Section("Button_Go").Set("Size", Pair(140, 24)).Set("ToolTip", "Go to Date and Time").Set("Text", "GO");
  {
    Box at[kSizes];
    for (int s = 0; s < kSizes; ++s) {
      const QuickGeometry q = Quick(s);
      at[s] = Box{q.colX, q.colY + 112, 0, 0};
    }
    Positions(ini, at);
  }

  for (const AreaDef& a : Areas()) {
    ini.Section(a.name);
    Positions(ini, a.at);
    for (int s = 0; s < kSizes; ++s) ini.Set(std::string("Size") + kSuffix[s], Pair(a.at[s].w, a.at[s].h));
  }

  // Pictures: the time display panel and the seek bar panel behind the time buttons.
  {
    Image lcd(280, 30);
    lcd.Fill(0, 0, 280, 30, RGB(10, 24, 12));
    lcd.Frame(0, 0, 280, 30, RGB(120, 140, 120));
    lcd.Frame(1, 1, 278, 28, RGB(30, 60, 34));
    if (!lcd.Save(folder + "DateTimeLCD.bmp")) return Fail(pError, "cannot write DateTimeLCD.bmp");
    Image seek(kSeekW, kSeekH);
    seek.Fill(0, 0, kSeekW, kSeekH, RGB(58, 66, 80));
    seek.Frame(0, 0, kSeekW, kSeekH, RGB(140, 150, 165));
    if (!seek.Save(folder + "SeekPlant.bmp")) return Fail(pError, "cannot write SeekPlant.bmp");
    Box lcdAt[kSizes], seekAt[kSizes];
    for (int s = 0; s < kSizes; ++s) {
      const QuickGeometry q = Quick(s);
      lcdAt[s] = q.lcd;
      seekAt[s] = Box{q.rowX + 168, q.rowY, 0, 0};
    }
    ini.Section("DateTimeLCD").Set("Skin", "280,30,DateTimeLCD.bmp").Set("SkinKeyColor", Rgb(255, 0, 255));
    Positions(ini, lcdAt);
    ini.Section("SeekPlant").Set("Skin", Pair(kSeekW, kSeekH) + ",SeekPlant.bmp");
    Positions(ini, seekAt);
  }

  for (const LabelDef& l : Labels()) {
    ini.Section(l.name).Set("Size", Pair(l.w, l.h));
    Positions(ini, l.at);
    ini.Set("AlignRight", 0).Set("Color", l.color);
    if (l.backColor) {
      for (int s = 0; s < kSizes; ++s) ini.Set(std::string("BackColor") + kSuffix[s], Rgb(10, 24, 12));
    }
    ini.Set("Font", l.font);
    if (*l.text) ini.Set("Text", l.text);
  }

  const std::string file = folder + "QS_skin_" + kStyle + ".ini";
  if (!ini.Save(file)) return Fail(pError, "cannot write " + file);
  return true;
}

const char* const kCameraNames[] = {"Entrance", "Till 1 Overview", "Till 2 Overview", "Stock Room",
                                    "Back Door", "Car Park", "Office", "Deli Counter"};

}  // namespace

bool GenIniFiles(const GenOptions& opt, std::string* pError) {
  if (opt.root.empty()) return Fail(pError, "no installation folder given");
  std::string root = opt.root;
  if (root.back() != '\\') root += '\\';
  const std::string win = root + "Windows\\";
  MakeDirs(win);

  const int nCameras = opt.nCameras < 0 ? 0 : (opt.nCameras > 64 ? 64 : opt.nCameras);
  const int nDevices = nCameras > 16 ? 16 : nCameras;
  const char kFont[] = "Courier New,-12,0,0,400,0,0";
  struct Out {
    std::string path;
    IniText ini;
  };
  std::vector<Out> files;

  // The library's own settings, as the preferences would leave them.
  {
    IniText ini;
    ini.Section("DefaultSetting")
        .Set("ViewSize", 0)
        .Set("ShowAdvSearch", 0)
        .Set("nFavoriteText", 3)
        .Set("Text1", "TOTAL")
        .Set("Text2", "VOID")
        .Set("Text3", "CASH");
    ini.Section("SearchWord").Set("Num", 2).Set("1", "TOTAL").Set("2", "CHANGE");
    ini.Section("Debug").Set("LoadUI", 0).Set("UseMenu", 0);
    files.push_back({win + "Tillscope.ini", ini});
  }
  {
    const int version = (opt.seed % 2 == 1) ? 1 : 2;
    IniText ini;
    ini.Section("Listen_Setup").Set("Version", version);
    for (int n = 1; n <= nDevices; ++n) {
      const std::string name = "Till " + std::to_string(n);
      const std::string dev = std::to_string(n);
      std::string entry;
      if (version == 1) {
        entry = "1,9600,8," + dev + ",COM1," + name;
      } else if (n % 2 == 1) {
        entry = "0,0,1,9600,8," + dev + ",COM1," + name;
      } else {
        entry = "0,2,1," + dev + ",LAN," + name;
      }
      ini.Set(std::to_string(n), entry);
    }
    if (version == 2 && nDevices < 16) {
      // A disabled listener: its flag is not 0, so it names nothing.
      ini.Set(std::to_string(nDevices + 1), "1,0,1,9600,8," + std::to_string(nDevices + 1) + ",COM2,Disabled");
    }
    ini.Section("Typer_Setup").Set("Font", kFont);
    files.push_back({win + "POSWatch.ini", ini});
  }
  {
    IniText ini;
    ini.Section("Main").Set("PortNum", 2);
    ini.Section("Port1")
        .Set("Setup", "0,9600,8,N,1")
        .Set("DeviceNum", 2)
        .Set("Device1", "TPOS,1,Front Till,1,0")
        .Set("Device2", "TPOS,2,Spare Printer,0,1");
    ini.Section("Port2").Set("Setup", "").Set("DeviceNum", 1).Set("Device1", "TPOS,1,Unused Port,1,2");
    files.push_back({win + "talwt.ini", ini});
  }
  {
    IniText ini;
    for (int c = 1; c <= nCameras; ++c) {
      const int n = static_cast<int>(sizeof(kCameraNames) / sizeof(kCameraNames[0]));
      const std::string name =
          c <= n ? kCameraNames[c - 1] : "Aisle " + std::to_string(c - n);
      ini.Section("Camera " + std::to_string(c)).Set("Naming", name);
    }
    ini.Section("MDB").Set("Location", root);
    files.push_back({win + "TalMulti.INI", ini});
  }
  {
    IniText ini;
    ini.Section("Typer_Setup").Set("Font", kFont);
    files.push_back({win + "TalLan.ini", ini});
  }
  {
    IniText ini;
    ini.Section("Skin").Set("Style", kStyle);
    files.push_back({win + "TalPal.ini", ini});
    files.push_back({root + "TalPal.INI", ini});
  }
  {
    IniText ini;
    ini.Section("DeivceNewModify").Set("IsUseCusText", 0).Set("POS", "Till");
    files.push_back({root + "POSTailor.ini", ini});
  }
  {
    IniText ini;
    ini.Section("MDB").Set("Location", root);
    ini.Section("SearchDlg Seting").Set("ForceReplex600", 0).Set("ForceEzReplex600", 0);
    files.push_back({root + "TalLAN.ini", ini});
  }

  for (const Out& f : files) {
    if (!f.ini.Save(f.path)) return Fail(pError, "cannot write " + f.path);
  }
  return WriteSkin(root, pError);
}

}  // namespace tsgen
