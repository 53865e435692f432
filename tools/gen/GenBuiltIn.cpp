// The built-in pictures of Tillscope.dll (res/builtin, listed in res/Buttons.rc and
// res/AdvSearch.rc): what the quick search and advanced search windows show without a skin,
// and the hand cursors. The buttons are drawn
// with the skin's look and the built-in key colour, pure red.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/gen/Artwork.h"
#include "tools/gen/Generator.h"

namespace tsgen {

namespace {

struct BuiltInButton {
  const char* name;  // template text of the button
  int w, h;
  Art art;
};

// Sizes fit the built-in places: the frame buttons give the bottom row its height, two
// rows of time buttons fit into it, and the right-hand column keeps the template's sizes.
const BuiltInButton kButtons[] = {
    {"EXIT", 28, 28, Art::Exit},          {"PER10", 28, 28, Art::Left2},        {"PER1", 28, 28, Art::Left},
    {"PLAY", 28, 28, Art::Play},          {"PAUSE", 28, 28, Art::Pause},        {"NEXT1", 28, 28, Art::Right},
    {"NEXT10", 28, 28, Art::Right2},      {"REPLEX", 28, 28, Art::Replex},      {"NEXTDAY", 20, 14, Art::Right2},
    {"PREDAY", 20, 14, Art::Left2},       {"NEXTHOUR", 20, 14, Art::Right},     {"PREHOUR", 20, 14, Art::Left},
    {"NEXTMIN10", 20, 14, Art::Right2},   {"PREMIN10", 20, 14, Art::Left2},     {"NEXTMIN1", 20, 14, Art::Right},
    {"PREMIN1", 20, 14, Art::Left},       {"NEXTSEC10", 20, 14, Art::Right2},   {"PRESEC10", 20, 14, Art::Left2},
    {"NEXTSEC1", 20, 14, Art::Right},     {"PRESEC1", 20, 14, Art::Left},       {"SIZE", 28, 24, Art::Size},
    {"SWITCH", 28, 24, Art::Switch},      {"SEARCH", 114, 22, Art::Search},     {"SEARCHPRE", 55, 22, Art::SearchPrev},
    {"SEARCHNEXT", 55, 22, Art::SearchNext}, {"PRETRAN", 55, 22, Art::Left},    {"NEXTTRAN", 55, 22, Art::Right},
    {"PREVOID", 55, 22, Art::Left},       {"NEXTVOID", 55, 22, Art::Right},
};

// The advanced search window's buttons ("ADV<NAME>"), sized to fit the places of its dialog
// template: the big buttons 28 x 14 dialog units, the playback row 14 x 12, the check
// buttons 10 x 10. A check button shows an empty box, and a check mark when down (on).
const BuiltInButton kAdvButtons[] = {
    {"ADVSEARCH", 40, 20, Art::Search},   {"ADVSTOP", 40, 20, Art::Box},       {"ADVSETTING", 40, 20, Art::Dot},
    {"ADVCONDITION", 40, 20, Art::Check}, {"ADVRESULT", 40, 20, Art::Expand},  {"ADVREPLEX", 40, 20, Art::Replex},
    {"ADVPRE10", 20, 18, Art::Left2},     {"ADVPRE1", 20, 18, Art::Left},      {"ADVPLAY", 20, 18, Art::Play},
    {"ADVPAUSE", 20, 18, Art::Pause},     {"ADVNEXT1", 20, 18, Art::Right},    {"ADVNEXT10", 20, 18, Art::Right2},
    {"ADVSIZE", 20, 18, Art::Size},       {"ADVSWITCH", 20, 18, Art::Switch},  {"ADVCHECK", 14, 14, Art::Check},
};

const char kStateSuffix[4] = {'U', 'D', 'F', 'X'};

// The hand cursors: '#' outline (black), the inside white, the rest transparent; drawn at
// (8, 8) of a 32 x 32 two-colour cursor.
const char* const kHandOpen[16] = {
    ".......##.......", "...##.#..###....", "..#..##..#..#...", "..#..##..#..#.#.",
    "...#..#..#..##.#", "...#..#..#..#..#", ".##.#.......#..#", "#..##..........#",
    "#...#.........#.", ".#............#.", "..#...........#.", "..#..........#..",
    "...#.........#..", "....#.......#...", ".....#......#...", ".....#......#...",
};
const char* const kHandClosed[16] = {
    "................", "................", "................", "....##.##.##....",
    "...#..#..#..##..", "...#........#.#.", "....#.........#.", "...##.........#.",
    "..#.#.........#.", "..#...........#.", "...#..........#.", "....#........#..",
    ".....#.......#..", "......#.....#...", "......#.....#...", "................",
};

// A .cur file: one 32 x 32 monochrome image with its hot spot.
bool WriteCursor(const std::string& path, const char* const rows[16], int hotX, int hotY) {
  const int n = 32, ox = 8, oy = 8;
  // 0 transparent, 1 outline, 2 inside (flood from the border marks the outside).
  int cell[32][32] = {};
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (rows[y][x] == '#') cell[oy + y][ox + x] = 1;
  bool outside[32][32] = {};
  std::vector<std::pair<int, int>> todo = {{0, 0}};
  while (!todo.empty()) {
    const auto p = todo.back();
    todo.pop_back();
    const int x = p.first, y = p.second;
    if (x < 0 || y < 0 || x >= n || y >= n || outside[y][x] || cell[y][x] == 1) continue;
    outside[y][x] = true;
    todo.push_back({x + 1, y});
    todo.push_back({x - 1, y});
    todo.push_back({x, y + 1});
    todo.push_back({x, y - 1});
  }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (cell[y][x] == 0 && !outside[y][x]) cell[y][x] = 2;
  std::vector<BYTE> xorMask(n * 4, 0), andMask(n * 4, 0);
  for (int y = 0; y < n; ++y) {
    const int row = (n - 1 - y) * 4;  // bottom-up
    for (int x = 0; x < n; ++x) {
      const BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
      if (cell[y][x] == 2) xorMask[row + x / 8] |= bit;  // white
      if (cell[y][x] == 0) andMask[row + x / 8] |= bit;  // transparent
    }
  }
  std::vector<BYTE> file;
  auto put16 = [&file](int v) { file.push_back(static_cast<BYTE>(v)); file.push_back(static_cast<BYTE>(v >> 8)); };
  auto put32 = [&](DWORD v) { put16(v & 0xFFFF); put16(v >> 16); };
  const DWORD imageSize = 40 + 8 + static_cast<DWORD>(xorMask.size() + andMask.size());
  put16(0);  // ICONDIR
  put16(2);
  put16(1);
  file.push_back(n);  // ICONDIRENTRY
  file.push_back(n);
  file.push_back(2);
  file.push_back(0);
  put16(hotX);
  put16(hotY);
  put32(imageSize);
  put32(6 + 16);
  put32(40);  // BITMAPINFOHEADER, height of both masks
  put32(n);
  put32(2 * n);
  put16(1);
  put16(1);
  for (int i = 0; i < 6; ++i) put32(0);
  put32(0x000000);  // black
  put32(0xFFFFFF);  // white
  file.insert(file.end(), xorMask.begin(), xorMask.end());
  file.insert(file.end(), andMask.begin(), andMask.end());
  return WriteFileBytes(path, file.data(), file.size());
}

}  // namespace

bool GenBuiltInBitmaps(const std::string& folderIn, std::string* pError) {
  std::string folder = folderIn;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  CreateDirectoryA(folder.c_str(), nullptr);
  ButtonLook look;
  look.crKey = RGB(255, 0, 0);
  look.crBackdrop = RGB(46, 62, 86);  // the built-in background
  std::vector<BuiltInButton> all(std::begin(kButtons), std::end(kButtons));
  all.insert(all.end(), std::begin(kAdvButtons), std::end(kAdvButtons));
  for (const BuiltInButton& b : all) {
    ButtonLook l = look;
    if (b.art == Art::Play) l.crGlyph = RGB(150, 240, 160);
    if (b.art == Art::Exit) l.crGlyph = RGB(255, 170, 160);
    const bool check = std::string(b.name) == "ADVCHECK";
    Canvas strip = ButtonStrip(b.w, b.h, check ? Art::Box : b.art, l);
    if (check) DrawButton(strip, b.w, b.w, b.h, ART_DOWN, Art::Check, l);
    for (int s = 0; s < 4; ++s) {
      const std::string path = folder + b.name + kStateSuffix[s] + ".bmp";
      if (!strip.SavePart(path, s * b.w, b.w)) {
        if (pError) *pError = "cannot write " + path;
        return false;
      }
    }
  }
  struct {
    const char* name;
    Canvas picture;
  } panels[] = {{"PANELTIME.bmp", LcdPanel(324, 30)}, {"PANELSEEK.bmp", SeekPanel(6 * 20 + 42, 28)}};
  for (const auto& p : panels) {
    if (!p.picture.Save(folder + p.name)) {
      if (pError) *pError = "cannot write " + folder + p.name;
      return false;
    }
  }
  // Open hand over the background (hot spot 15,16), closed while dragging (15,17).
  if (!WriteCursor(folder + "HANDOPEN.cur", kHandOpen, 15, 16) ||
      !WriteCursor(folder + "HANDCLOSED.cur", kHandClosed, 15, 17)) {
    if (pError) *pError = "cannot write the cursors into " + folder;
    return false;
  }
  return true;
}

}  // namespace tsgen
