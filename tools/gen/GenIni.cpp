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

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tools/gen/Artwork.h"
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

// ---- Button pictures ---------------------------------------------------------------

const COLORREF kKey = RGB(255, 0, 255);  // transparent key colour of the buttons

// Four states side by side: up, down, focus, disabled; key colour in the corners.
bool WriteButtonBitmap(const std::string& path, int w, int h, Art art, COLORREF base) {
  ButtonLook look;
  look.crBackdrop = Shade(base, -30);
  if (art == Art::Play) look.crGlyph = RGB(150, 240, 160);
  if (art == Art::Exit) look.crGlyph = RGB(255, 160, 150);
  return ButtonStrip(w, h, art, look).Save(path);
}

void Frame(Canvas& c, int x, int y, int w, int h, COLORREF col) {
  c.FillRect(x, y, w, 1, col);
  c.FillRect(x, y + h - 1, w, 1, col);
  c.FillRect(x, y, 1, h, col);
  c.FillRect(x + w - 1, y, 1, h, col);
}

// A check button of the advanced search window: an empty box, checked only in the pressed
// (down) state, so that the operator sees whether the condition is on.
bool WriteCheckBitmap(const std::string& path, int w, int h) {
  Canvas c(4 * w, h);
  const COLORREF faces[4] = {RGB(250, 250, 250), RGB(250, 250, 250), RGB(255, 255, 225), RGB(190, 190, 190)};
  for (int s = 0; s < 4; ++s) {
    const int ox = s * w;
    c.FillRect(ox, 0, w, h, faces[s]);
    Frame(c, ox, 0, w, h, RGB(70, 80, 100));
    Frame(c, ox + 1, 1, w - 2, h - 2, RGB(160, 170, 185));
    for (int cx : {0, w - 1})
      for (int cy : {0, h - 1}) c.Set(ox + cx, cy, kKey);
    if (s == 1) {
      // The check mark of the down state, two pixels thick.
      const COLORREF mark = RGB(20, 60, 150);
      const int cx = ox + w / 2, cy = h / 2, r = std::min(w, h) / 3;
      for (int i = 0; i <= r; ++i) c.FillRect(cx - r + i, cy + i / 2, 1, 2, mark);
      for (int i = 0; i <= r; ++i) c.FillRect(cx + i, cy + r / 2 - i, 1, 2, mark);
    }
  }
  return c.Save(path);
}

// Background of a dialog: a plain vertical gradient.
bool WriteBackground(const std::string& path, int w, int h, COLORREF top, COLORREF bottom) {
  Canvas c(w, h);
  for (int y = 0; y < h; ++y) {
    const int t = h > 1 ? y * 256 / (h - 1) : 0;
    auto mix = [t](int a, int b) { return a + (b - a) * t / 256; };
    c.FillRect(0, y, w, 1,
               RGB(mix(GetRValue(top), GetRValue(bottom)), mix(GetGValue(top), GetGValue(bottom)),
                   mix(GetBValue(top), GetBValue(bottom))));
  }
  return c.Save(path);
}

// ---- Skin layout -----------------------------------------------------------------------

struct Box {
  int x, y, w, h;
};

struct ButtonDef {
  const char* name;  // section
  const char* file;
  int w, h;
  Art art;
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

// Quick search window geometry of one size: every section's box (buttons and pictures:
// the state size), in client coordinates.
struct QuickGeometry {
  std::map<std::string, Box> box;
  SIZE expand, unexpand;
  std::vector<RECT> raised;  // lighter groups of the background
  std::vector<RECT> sunk;    // recessed areas (video frame, list)
};

const int kFrameW = 28, kFrameH = 26;   // frame, play and exit buttons
const int kStepW = 20, kStepH = 16;     // time-step buttons
const int kSeekW = 6 * kStepW + 42, kSeekH = 2 * kStepH + 4;  // seek panel behind them
// Column offsets of the time buttons in the seek panel: day, hour, 10 min, min, 10 s, s.
const int kTimeCol[6] = {5, 5 + kStepW + 10, 5 + 2 * kStepW + 20, 5 + 3 * kStepW + 21, 5 + 4 * kStepW + 31,
                         5 + 5 * kStepW + 32};

// The bottom row at (x, y): Exit, the frame buttons, the seek panel with the time buttons
// and their labels, View by Replex.
void BottomRow(QuickGeometry& g, int x, int y) {
  const int by = y + (kSeekH - kFrameH) / 2;
  g.box["Button_Exit"] = {x, by, kFrameW, kFrameH};
  const char* frames[] = {"Button_Per10", "Button_Per1", "Button_Play", "Button_Next1", "Button_Next10"};
  int fx = x + kFrameW + 6;
  for (const char* f : frames) {
    g.box[f] = {fx, by, kFrameW, kFrameH};
    fx += kFrameW + 2;
  }
  g.box["Button_Pause"] = g.box["Button_Play"];  // only one of them shows
  const int sx = fx + 4;
  g.box["SeekPlant"] = {sx, y, kSeekW, kSeekH};
  const char* next[6] = {"Button_NextDay", "Button_NextHour", "Button_NextMin10", "Button_NextMin1", "Button_NextSec10",
                         "Button_NextSec1"};
  const char* prev[6] = {"Button_PreDay", "Button_PreHour", "Button_PreMin10", "Button_PreMin1", "Button_PreSec10",
                         "Button_PreSec1"};
  for (int c = 0; c < 6; ++c) {
    g.box[next[c]] = {sx + kTimeCol[c], y + 2, kStepW, kStepH};
    g.box[prev[c]] = {sx + kTimeCol[c], y + 2 + kStepH, kStepW, kStepH};
  }
  const int ly = y + kSeekH + 1;
  g.box["Text_Day"] = {sx + kTimeCol[0] - 2, ly, kStepW + 8, 14};
  g.box["Text_Hour"] = {sx + kTimeCol[1] - 2, ly, kStepW + 8, 14};
  g.box["Text_Min"] = {sx + kTimeCol[2], ly, 2 * kStepW + 1, 14};
  g.box["Text_Sec"] = {sx + kTimeCol[4], ly, 2 * kStepW + 1, 14};
  g.box["Button_Replex"] = {sx + kSeekW + 6, by, kFrameW, kFrameH};
}

// The right-hand column: combo boxes, GO, the find, transaction and void buttons. Buttons,
// GO and labels have one size for every window size, so the column is the same width in all.
const int kColW = 104, kThird = (kColW - 8) / 3, kHalf = (kColW - 4) / 2;

// The selection part at (x, y): source and POS combo boxes, date and time, GO.
int SelectionPart(QuickGeometry& g, int x, int y) {
  g.box["ComboBox_Mode"] = {x, y, kColW, 200};
  g.box["ComboBox_Cam"] = {x, y + 28, kColW, 240};
  g.box["ComboBox_Date"] = {x, y + 58, kColW, 24};
  g.box["ComboBox_Time"] = {x, y + 86, kColW, 24};
  g.box["Button_Go"] = {x, y + 116, kColW, 26};
  return y + 142;
}

// The search part at (x, y): find, transaction and void buttons with their labels.
void SearchPart(QuickGeometry& g, int x, int y) {
  g.box["Button_Search"] = {x, y, kThird, 26};
  g.box["Button_SearchPre"] = {x + kThird + 4, y, kThird, 26};
  g.box["Button_SearchNext"] = {x + 2 * kThird + 8, y, kThird, 26};
  g.box["Text_Tran"] = {x, y + 36, kColW, 16};
  g.box["Button_PreTran"] = {x, y + 54, kHalf, 26};
  g.box["Button_NextTran"] = {x + kHalf + 4, y + 54, kHalf, 26};
  g.box["Text_Void"] = {x, y + 88, kColW, 16};
  g.box["Button_PreVoid"] = {x, y + 106, kHalf, 26};
  g.box["Button_NextVoid"] = {x + kHalf + 4, y + 106, kHalf, 26};
}

void RightColumn(QuickGeometry& g, int x, int y) { SearchPart(g, x, SelectionPart(g, x, y) + 14); }

// Both parts side by side (size 640Ex, below the list).
void WideColumn(QuickGeometry& g, int x, int y) {
  SelectionPart(g, x, y);
  SearchPart(g, x + kColW + 16, y);
}

// The time display panel (one picture size for every window size): date and time above,
// camera and state below; the size and switch buttons right of it.
const int kLcdW = 270, kLcdH = 38;
void TimePanel(QuickGeometry& g, int x, int y) {
  g.box["DateTimeLCD"] = {x, y, kLcdW, kLcdH};
  g.box["Text_LCD_Date"] = {x + 8, y + 3, 92, 16};
  g.box["Text_LCD_Time"] = {x + 104, y + 3, 104, 16};
  g.box["Text_LCD_Cam"] = {x + 8, y + 19, 150, 16};
  g.box["Text_LCD_State"] = {x + 166, y + 19, 96, 16};
  const int by = y + (kLcdH - 28) / 2;
  g.box["Button_Size"] = {x + kLcdW + 6, by, 28, 28};
  g.box["Button_Switch"] = {x + kLcdW + 38, by, 28, 28};
}

RECT R(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

QuickGeometry Quick(int s) {
  QuickGeometry g;
  if (s == 0) {
    g.expand = {800, 380};
    g.unexpand = {402, 380};
    g.box["Avi Frame Area"] = {36, 8, 330, 250};
    g.box["Avi Area"] = {41, 13, 320, 240};
    TimePanel(g, 36, 264);
    BottomRow(g, 12, 312);
    g.box["Separate"] = {405, 8, 2, 364};
    g.box["Event List"] = {413, 10, 270, 360};  // a receipt line of 31 characters fits
    RightColumn(g, 690, 14);
    g.raised = {R(4, 306, 394, 66), R(686, 4, 112, 372)};
    g.sunk = {R(36, 8, 330, 250), R(413, 10, 270, 360)};
  } else {
    g.expand = s == 1 ? SIZE{800, 600} : SIZE{1024, 600};
    g.unexpand = {650, 600};
    g.box["Avi Frame Area"] = {0, 0, 650, 490};
    g.box["Avi Area"] = {5, 5, 640, 480};
    TimePanel(g, 5, 494);
    BottomRow(g, 128, 538);
    g.box["Separate"] = {650, 0, 1, 600};
    g.raised = {R(0, 530, 650, 70)};
    g.sunk = {R(0, 0, 650, 490)};
    if (s == 1) {
      g.box["Event List"] = {656, 4, 140, 290};
      RightColumn(g, 674, 302);
      g.raised.push_back(R(652, 298, 148, 298));
      g.sunk.push_back(R(656, 4, 140, 290));
    } else {
      // Wide: the list above, the column below it in two parts side by side.
      g.box["Event List"] = {658, 6, 358, 428};
      WideColumn(g, 718, 452);
      g.raised.push_back(R(654, 444, 366, 152));
      g.sunk.push_back(R(658, 6, 358, 428));
    }
  }
  return g;
}

Box QuickBox(int s, const char* name) {
  static const QuickGeometry g[kSizes] = {Quick(0), Quick(1), Quick(2)};
  auto it = g[s].box.find(name);
  return it == g[s].box.end() ? Box{0, 0, 0, 0} : it->second;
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


std::vector<ButtonDef> Buttons() {
  std::vector<ButtonDef> b;
  auto add = [&b](const char* name, const char* file, int w, int h, Art g, const char* tip,
                  Box a0, Box a1, Box a2) { b.push_back({name, file, w, h, g, tip, {a0, a1, a2}}); };
  // The quick search window's buttons, placed by its geometry.
  const struct {
    const char* name;
    const char* file;
    Art art;
    const char* tip;
  } quick[] = {
      {"Button_Exit", "Exit.bmp", Art::Exit, "Exit"},
      {"Button_Per10", "Per10.bmp", Art::Left2, "Previous Ten Frames"},
      {"Button_Per1", "Per1.bmp", Art::Left, "Previous Frame"},
      {"Button_Play", "Play.bmp", Art::Play, "Play"},
      {"Button_Pause", "Pause.bmp", Art::Pause, "Pause"},
      {"Button_Next1", "Next1.bmp", Art::Right, "Next Frame"},
      {"Button_Next10", "Next10.bmp", Art::Right2, "Next Ten Frames"},
      {"Button_Replex", "Replex.bmp", Art::Replex, "View by Replex"},
      // Time buttons inside the seek panel: Next in the upper row, Previous in the lower.
      {"Button_NextDay", "NextDay.bmp", Art::Right2, "Next Day"},
      {"Button_PreDay", "PreDay.bmp", Art::Left2, "Previous Day"},
      {"Button_NextHour", "NextHour.bmp", Art::Right, "Next Hour"},
      {"Button_PreHour", "PreHour.bmp", Art::Left, "Previous Hour"},
      {"Button_NextMin10", "NextMin10.bmp", Art::Right2, "Next Ten Minutes"},
      {"Button_PreMin10", "PreMin10.bmp", Art::Left2, "Previous Ten Minutes"},
      {"Button_NextMin1", "NextMin1.bmp", Art::Right, "Next Minute"},
      {"Button_PreMin1", "PreMin1.bmp", Art::Left, "Previous Minute"},
      {"Button_NextSec10", "NextSec10.bmp", Art::Right2, "Next Ten Seconds"},
      {"Button_PreSec10", "PreSec10.bmp", Art::Left2, "Previous Ten Seconds"},
      {"Button_NextSec1", "NextSec1.bmp", Art::Right, "Next Second"},
      {"Button_PreSec1", "PreSec1.bmp", Art::Left, "Previous Second"},
      {"Button_Size", "Size.bmp", Art::Size, "320 <-> 640"},
      {"Button_Switch", "Switch.bmp", Art::Switch, "Expand/shrink Dialog"},
      {"Button_Search", "Search.bmp", Art::Search, "Find Condition"},
      {"Button_SearchPre", "SearchPre.bmp", Art::SearchPrev, "Find Previous"},
      {"Button_SearchNext", "SearchNext.bmp", Art::SearchNext, "Find Next"},
      {"Button_PreTran", "PreTran.bmp", Art::Left, "Previous Transaction"},
      {"Button_NextTran", "NextTran.bmp", Art::Right, "Next Transaction"},
      {"Button_PreVoid", "PreVoid.bmp", Art::Left, "Previous Void"},
      {"Button_NextVoid", "NextVoid.bmp", Art::Right, "Next Void"},
  };
  for (const auto& q : quick) {
    const Box a0 = QuickBox(0, q.name), a1 = QuickBox(1, q.name), a2 = QuickBox(2, q.name);
    add(q.name, q.file, a0.w, a0.h, q.art, q.tip, a0, a1, a2);
  }

  // Advanced search window.
  auto adv = [](int s, int dx, int y) { return Box{Adv(s).groupX + dx, y, 0, 0}; };
  auto advButton = [&](const char* name, const char* file, int w, int h, Art g, const char* tip,
                       int dx, int y) {
    add(name, file, w, h, g, tip, adv(0, dx, y), adv(1, dx, y), adv(2, dx, y));
  };
  advButton("Button_AdvSearch", "AdvSearch.bmp", 28, 24, Art::Search, "Search", 0, 4);
  advButton("Button_AdvSearch_Stop", "AdvSearch_Stop.bmp", 28, 24, Art::Box, "Stop Search", 30, 4);
  advButton("Button_AdvSearch_Setting", "AdvSearch_Setting.bmp", 28, 24, Art::Dot, "Preferences", 60, 4);
  advButton("Button_AdvSearch_Exit", "AdvSearch_Exit.bmp", 28, 24, Art::Exit, "Exit", 90, 4);
  advButton("Button_AdvSearch_Condition", "AdvSearch_Condition.bmp", 28, 24, Art::Check, "Search Condition",
            0, 34);
  advButton("Button_AdvSearch_Result", "AdvSearch_Result.bmp", 28, 24, Art::Expand, "Search Result", 30,
            34);
  advButton("Button_ADVSearch_Replex", "ADVSearch_Replex.bmp", 28, 24, Art::Box, "View by Replex", 60, 34);
  // The easy panel: one row from the group's left edge; two rows at size 320, whose group is narrow.
  auto easy = [&](const char* name, const char* file, Art g, const char* tip, int k) {
    auto at = [k](int s) {
      if (s == 0) return Box{Adv(0).groupX + (k % 4) * 26, k < 4 ? 64 : 90, 0, 0};
      return Box{Adv(s).groupX + k * 26, 70, 0, 0};
    };
    add(name, file, 24, 20, g, tip, at(0), at(1), at(2));
  };
  easy("Button_ADVSearch_Pre10Frame", "ADVSearch_Pre10Frame.bmp", Art::Left2, "Previous Ten Frames", 0);
  easy("Button_ADVSearch_Pre1Frame", "ADVSearch_Pre1Frame.bmp", Art::Left, "Previous Frame", 1);
  easy("Button_ADVSearch_Play", "ADVSearch_Play.bmp", Art::Play, "Play", 2);
  easy("Button_ADVSearch_Pause", "ADVSearch_Pause.bmp", Art::Pause, "Pause", 2);
  easy("Button_ADVSearch_Next1Frame", "ADVSearch_Next1Frame.bmp", Art::Right, "Next Frame", 3);
  easy("Button_ADVSearch_Next10Frame", "ADVSearch_Next10Frame.bmp", Art::Right2, "Next Ten Frames", 4);
  easy("Button_ADVSearch_Size", "ADVSearch_Size.bmp", Art::Expand, "320 <-> 640", 5);
  easy("Button_ADVSearch_Switch", "ADVSearch_Switch.bmp", Art::Right2, "Expand/shrink Dialog", 6);

  // Check buttons in front of the condition labels.
  auto check = [](int, bool event) { return event ? Box{206, 57, 0, 0} : Box{8, 86, 0, 0}; };
  add("Button_ADVSearch_Check_Text", "ADVSearch_Check_Text.bmp", 16, 16, Art::Check, "", check(0, false),
      check(1, false), check(2, false));
  add("Button_ADVSearch_Check_Event", "ADVSearch_Check_Event.bmp", 16, 16, Art::Check, "", check(0, true),
      check(1, true), check(2, true));
  return b;
}

std::vector<AreaDef> Areas() {
  std::vector<AreaDef> a;
  auto same = [&a](const char* name, Box b) { a.push_back({name, {b, b, b}}); };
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
  for (const char* name : {"Avi Area", "Avi Frame Area", "ComboBox_Mode", "ComboBox_Cam", "ComboBox_Date",
                           "ComboBox_Time", "Event List", "Separate"})
    a.push_back({name, {QuickBox(0, name), QuickBox(1, name), QuickBox(2, name)}});
  return a;
}

std::vector<LabelDef> Labels() {
  std::vector<LabelDef> l;
  auto add = [&l](const char* name, int w, int h, const char* text, const char* font, const char* color,
                  bool back, Box (*f)(int)) { l.push_back({name, w, h, text, font, color, back, {f(0), f(1), f(2)}}); };
  const char* white = "255,255,255";
  add("Text_FindText", 64, 16, "Find Text", "Arial,8", white, false, [](int) { return Box{28, 86, 0, 0}; });
  add("Text_POSEvent", 60, 16, "POS Event", "Arial,8", white, false, [](int) { return Box{226, 57, 0, 0}; });
  // The quick search window's labels, placed by its geometry (one size for all three).
  const struct {
    const char* name;
    const char* text;
    const char* font;
    const char* color;
  } quick[] = {
      {"Text_LCD_Date", "", "Arial,9", "110,240,160"},  {"Text_LCD_Time", "", "Arial,9", "110,240,160"},
      {"Text_LCD_Cam", "", "Arial,9", "110,240,160"},   {"Text_LCD_State", "", "Arial,9", "255,214,90"},
      {"Text_Day", "Day", "Arial,8", "205,214,228"},    {"Text_Hour", "Hour", "Arial,8", "205,214,228"},
      {"Text_Min", "Min", "Arial,8", "205,214,228"},    {"Text_Sec", "Sec", "Arial,8", "205,214,228"},
      {"Text_Tran", "Transaction", "Arial,8", "205,214,228"},
      {"Text_Void", "Void", "Arial,8", "205,214,228"},
  };
  for (const auto& q : quick) {
    const Box b = QuickBox(0, q.name);
    l.push_back({q.name, b.w, b.h, q.text, q.font, q.color, false, {QuickBox(0, q.name), QuickBox(1, q.name),
                                                                   QuickBox(2, q.name)}});
  }
  add("Text_Search_POS_Data", 200, 18, "Search POS Data", "Arial,10", "128,255,255", false,
      [](int) { return Box{8, 4, 0, 0}; });
  return l;
}

void Positions(IniText& ini, const Box (&at)[kSizes]) {
  for (int s = 0; s < kSizes; ++s) ini.Set(std::string("Pos") + kSuffix[s], Pair(at[s].x, at[s].y));
}

bool Fail(std::string* pError, const std::string& what) {
  if (pError) *pError = what;
  return false;
}

bool WriteSkin(const std::string& root, std::string* pError) {
  const std::string folder = root + kStyle + "\\QuickSearch_CommRes\\";
  MakeDirs(folder);
  IniText ini;

  for (int s = 0; s < kSizes; ++s) {
    const std::string file = std::string("Back") + kSuffix[s] + ".bmp";
    const QuickGeometry q = Quick(s);
    if (!WindowBackground(q.expand.cx, q.expand.cy, q.raised, q.sunk).Save(folder + file)) return Fail(pError, "cannot write " + folder + file);
    ini.Section(std::string("Main_") + kSuffix[s])
        .Set("Skin", file)
        .Set("SizeExpand", Pair(q.expand.cx, q.expand.cy))
        .Set("SizeUnExpand", Pair(q.unexpand.cx, q.unexpand.cy));
  }

  if (!WriteBackground(folder + "SearchSet.bmp", 400, 300, RGB(230, 230, 215), RGB(200, 200, 185)))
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
    if (!WriteBackground(folder + file, a.w, a.h, RGB(80, 88, 100), RGB(48, 52, 60)))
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
    if (!(check ? WriteCheckBitmap(folder + b.file, b.w, b.h) : WriteButtonBitmap(folder + b.file, b.w, b.h, b.art, buttonFace)))
      return Fail(pError, std::string("cannot write ") + folder + b.file);
    ini.Section(b.name)
        .Set("Skin", std::to_string(b.w) + "," + std::to_string(b.h) + "," + b.file)
        .Set("SkinKeyColor", Rgb(255, 0, 255));
    Positions(ini, b.at);
    if (*b.tip) ini.Set("ToolTip", b.tip);
  }

  {
    const Box go = QuickBox(0, "Button_Go");
    ini.Section("Button_Go").Set("Size", Pair(go.w, go.h)).Set("ToolTip", "Go to Date and Time").Set("Text", "GO");
    Box at[kSizes];
    for (int s = 0; s < kSizes; ++s) at[s] = QuickBox(s, "Button_Go");
    Positions(ini, at);
  }

  for (const AreaDef& a : Areas()) {
    ini.Section(a.name);
    Positions(ini, a.at);
    for (int s = 0; s < kSizes; ++s) ini.Set(std::string("Size") + kSuffix[s], Pair(a.at[s].w, a.at[s].h));
  }

  // Pictures: the time display panel and the seek bar panel behind the time buttons.
  for (const char* name : {"DateTimeLCD", "SeekPlant"}) {
    const Box b = QuickBox(0, name);
    const bool lcd = std::string(name) == "DateTimeLCD";
    const std::string file = std::string(name) + ".bmp";
    if (!(lcd ? LcdPanel(b.w, b.h) : SeekPanel(b.w, b.h)).Save(folder + file))
      return Fail(pError, "cannot write " + folder + file);
    Box at[kSizes];
    for (int s = 0; s < kSizes; ++s) at[s] = QuickBox(s, name);
    ini.Section(name).Set("Skin", Pair(b.w, b.h) + "," + file);
    Positions(ini, at);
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

bool WriteFileBytes(const std::string& path, const void* data, size_t size) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(data, 1, size, f) == size;
  return fclose(f) == 0 && ok;
}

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
