// The built-in bitmaps of Tillscope.dll (res/builtin, listed in res/Buttons.rc): what a
// quick search window shows without a skin. The buttons are drawn with the skin's look
// and the built-in key colour, pure red.
#include <string>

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

const char kStateSuffix[4] = {'U', 'D', 'F', 'X'};

}  // namespace

bool GenBuiltInBitmaps(const std::string& folderIn, std::string* pError) {
  std::string folder = folderIn;
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  CreateDirectoryA(folder.c_str(), nullptr);
  ButtonLook look;
  look.crKey = RGB(255, 0, 0);
  look.crBackdrop = RGB(46, 62, 86);  // the built-in background
  for (const BuiltInButton& b : kButtons) {
    ButtonLook l = look;
    if (b.art == Art::Play) l.crGlyph = RGB(150, 240, 160);
    if (b.art == Art::Exit) l.crGlyph = RGB(255, 170, 160);
    const Canvas strip = ButtonStrip(b.w, b.h, b.art, l);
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
  return true;
}

}  // namespace tsgen
