// Pictures of the generated skin and of the library's built-in bitmaps: a small RGB
// canvas with anti-aliased shapes (4 x 4 samples per pixel), the button look in its four
// states, glyphs, panels and backgrounds.
#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace tsgen {

class Canvas {
 public:
  Canvas(int w, int h, COLORREF fill = RGB(0, 0, 0));
  int Width() const { return m_w; }
  int Height() const { return m_h; }
  COLORREF Get(int x, int y) const;
  void Set(int x, int y, COLORREF c);
  // Mixes c into the pixel with weight a (0..1).
  void Blend(int x, int y, COLORREF c, double a);

  // Fills the area where inside(x, y) holds (pixel centres at +0.5), within the box.
  void FillShape(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
                 COLORREF c, double alpha = 1.0);
  void FillRect(int x, int y, int w, int h, COLORREF c);
  void FillRoundRect(double x, double y, double w, double h, double r, COLORREF c, double alpha = 1.0);
  // Vertical gradient from top to bottom colour inside a rounded rectangle (r 0: square).
  void GradientRoundRect(double x, double y, double w, double h, double r, COLORREF top, COLORREF bottom);
  // Outline of width t along the inside of a rounded rectangle.
  void StrokeRoundRect(double x, double y, double w, double h, double r, double t, COLORREF c, double alpha = 1.0);
  struct Pt {
    double x, y;
  };
  void FillPolygon(const std::vector<Pt>& pts, COLORREF c, double alpha = 1.0);
  void FillCircle(double cx, double cy, double r, COLORREF c, double alpha = 1.0);
  void StrokeCircle(double cx, double cy, double r, double t, COLORREF c, double alpha = 1.0);
  void Line(double x0, double y0, double x1, double y1, double t, COLORREF c, double alpha = 1.0);

  // 24-bit Windows bitmap of the whole canvas or of the part (x, 0, w, Height()).
  bool Save(const std::string& path) const;
  bool SavePart(const std::string& path, int x, int w) const;

 private:
  int m_w, m_h;
  std::vector<COLORREF> m_px;
};

COLORREF Mix(COLORREF a, COLORREF b, double t);  // t 0: a, 1: b
COLORREF Shade(COLORREF c, int d);               // every channel + d, clamped

// Pictures drawn on the buttons.
enum class Art {
  Left, Right, Left2, Right2, Play, Pause, Exit, Replex, Size, Switch,
  Search, SearchPrev, SearchNext, Check, Box, Dot, Expand,
};

// Button states in the order of a skin strip.
enum ArtState { ART_UP = 0, ART_DOWN = 1, ART_FOCUS = 2, ART_DISABLED = 3 };

struct ButtonLook {
  COLORREF crKey = RGB(255, 0, 255);  // outside the rounded corners
  COLORREF crBackdrop = RGB(40, 46, 56);  // what the corners' edge pixels blend towards
  COLORREF crGlyph = RGB(240, 244, 248);  // glyph colour of the up state
  double radius = 4.0;
};

// One button state of w x h at (ox, 0) of the canvas.
void DrawButton(Canvas& c, int ox, int w, int h, ArtState s, Art art, const ButtonLook& look);
// A strip of the four states side by side (the skin's bitmap button file).
Canvas ButtonStrip(int w, int h, Art art, const ButtonLook& look);

// Window background: a dark brushed-metal gradient with raised groups (lighter, rounded)
// and recessed areas (dark, with an inset edge).
Canvas WindowBackground(int w, int h, const std::vector<RECT>& raised, const std::vector<RECT>& sunk);
// The time display panel: a dark green LCD face in a bevelled frame.
Canvas LcdPanel(int w, int h);
// The panel behind the time-step buttons: a recessed tray.
Canvas SeekPanel(int w, int h);

}  // namespace tsgen
