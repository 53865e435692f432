/*
 * Paints button strips, window backgrounds and panels pixel by pixel in memory and saves them as
 * 24-bit bitmaps. The smooth shapes hand an inside test to FillShape, which measures how much of
 * each pixel is covered and lets Blend mix the colour in by that share. Later calls paint over
 * earlier ones, so the order of calls is the order of the layers. Buttons are built differently: a
 * square face is painted first, then cut to its rounded outline so that the area outside keeps the
 * exact key colour.
 */
#include "tools/gen/Artwork.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/gen/Generator.h"

namespace tsgen {

namespace {

// 4 by 4 gives 16 samples for a pixel, so coverage changes in steps of 1/16.
const int kSamples = 4;  // per axis

// Moves the point to the nearest spot of the rectangle that is r smaller on each side, then
// compares the distance with r. In a 10 by 10 box with r 3, the point (1, 1) is measured from (3,
// 3): 4 + 4 = 8 is within 9, so it is inside. (0.5, 0.5) gives 12.5 and is outside.
bool InRoundRect(double px, double py, double x, double y, double w, double h, double r) {
  if (px < x || py < y || px > x + w || py > y + h) return false;
  // Limits the radius to half the shorter side, so opposite corners can't overlap.
  r = std::min(r, std::min(w, h) / 2);
  // Away from the corners the nearest spot shares one or both coordinates with the point. With r 0
  // it is the point itself, which makes a plain rectangle.
  const double cx = px < x + r ? x + r : (px > x + w - r ? x + w - r : px);
  const double cy = py < y + r ? y + r : (py > y + h - r ? y + h - r : py);
  const double dx = px - cx, dy = py - cy;
  return dx * dx + dy * dy <= r * r;
}

}  // namespace

// t is held to 0..1, where 0 gives a and 1 gives b. Each channel is rounded on its own: from 100
// to 200 with t 0.25 gives 125.
COLORREF Mix(COLORREF a, COLORREF b, double t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  auto ch = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
  return RGB(ch(GetRValue(a), GetRValue(b)), ch(GetGValue(a), GetGValue(b)), ch(GetBValue(a), GetBValue(b)));
}

// Adds d to each channel and stops at 0 and 255, so a bright or dark colour can't wrap around into
// another one.
COLORREF Shade(COLORREF c, int d) {
  auto ch = [d](int v) { v += d; return v < 0 ? 0 : (v > 255 ? 255 : v); };
  return RGB(ch(GetRValue(c)), ch(GetGValue(c)), ch(GetBValue(c)));
}

Canvas::Canvas(int w, int h, COLORREF fill) : m_w(w), m_h(h), m_px(static_cast<size_t>(w) * h, fill) {}

// Outside the canvas the result is 0, which can't be told from a black pixel.
COLORREF Canvas::Get(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h) return 0;
  return m_px[static_cast<size_t>(y) * m_w + x];
}

// Positions outside are ignored, so callers may draw over the edge without clipping.
void Canvas::Set(int x, int y, COLORREF c) {
  if (x >= 0 && y >= 0 && x < m_w && y < m_h) m_px[static_cast<size_t>(y) * m_w + x] = c;
}

// Mixes c over the colour already there, so drawing the same soft edge twice makes it stronger.
void Canvas::Blend(int x, int y, COLORREF c, double a) {
  if (x < 0 || y < 0 || x >= m_w || y >= m_h || a <= 0) return;
  COLORREF& p = m_px[static_cast<size_t>(y) * m_w + x];
  p = a >= 1 ? c : Mix(p, c, a);
}

// The box sets which pixels are visited, and the inside test decides within them. Samples are not
// cut off at the box, so a test that accepts everything fills each pixel the box touches, even
// partly.
void Canvas::FillShape(double x0, double y0, double x1, double y1, const std::function<bool(double, double)>& inside,
                       COLORREF c, double alpha) {
  // Rounding down at the start and up at the end takes in partly touched pixels. The limits then
  // keep the loops within the canvas.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0))), iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(m_w, static_cast<int>(std::ceil(x1))), iy1 = std::min(m_h, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) {
      int n = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx)
          if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++n;
      // alpha is a double and comes first in the product, so the division isn't an integer one.
      // With 4 of 16 samples inside and alpha 0.5 the pixel gets 0.125 of the colour.
      if (n) Blend(x, y, c, alpha * n / (kSamples * kSamples));
    }
  }
}

// Works on whole pixels without samples or blending, for sharp lines and areas. A width or height
// of 0 or less draws nothing.
void Canvas::FillRect(int x, int y, int w, int h, COLORREF c) {
  for (int j = std::max(0, y); j < std::min(m_h, y + h); ++j)
    for (int i = std::max(0, x); i < std::min(m_w, x + w); ++i) m_px[static_cast<size_t>(j) * m_w + i] = c;
}

void Canvas::FillRoundRect(double x, double y, double w, double h, double r, COLORREF c, double alpha) {
  FillShape(x, y, x + w, y + h, [=](double px, double py) { return InRoundRect(px, py, x, y, w, h, r); }, c, alpha);
}

void Canvas::GradientRoundRect(double x, double y, double w, double h, double r, COLORREF top, COLORREF bottom) {
  const int iy0 = std::max(0, static_cast<int>(std::floor(y)));
  const int iy1 = std::min(m_h, static_cast<int>(std::ceil(y + h)));
  // Each row is filled as a box one pixel high in its own colour, but tested against the whole
  // shape, so the corners stay round across rows.
  for (int row = iy0; row < iy1; ++row) {
    // Measured at the middle of the row: with a height of 10 the first row gets 0.05 and the last
    // 0.95. A shape no higher than 1 takes the top colour.
    const double t = h > 1 ? (row + 0.5 - y) / h : 0;
    const COLORREF c = Mix(top, bottom, t);
    FillShape(x, row, x + w, row + 1, [=](double px, double py) { return InRoundRect(px, py, x, y, w, h, r); }, c);
  }
}

void Canvas::StrokeRoundRect(double x, double y, double w, double h, double r, double t, COLORREF c, double alpha) {
  FillShape(x, y, x + w, y + h,
            [=](double px, double py) {
              // The border lies inside the outline: within the shape, but not within the one
              // smaller by t on each side. The inner radius shrinks by t as well, so the border is
              // equally thick around the corners. If nothing is left of the inner shape, the whole
              // shape is filled.
              return InRoundRect(px, py, x, y, w, h, r) &&
                     !InRoundRect(px, py, x + t, y + t, w - 2 * t, h - 2 * t, std::max(0.0, r - t));
            },
            c, alpha);
}

// The last point is joined to the first, so callers don't repeat it. Fewer than three points
// enclose no area and draw nothing.
void Canvas::FillPolygon(const std::vector<Pt>& pts, COLORREF c, double alpha) {
  if (pts.size() < 3) return;
  double x0 = pts[0].x, x1 = x0, y0 = pts[0].y, y1 = y0;
  for (const Pt& p : pts) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  FillShape(x0, y0, x1, y1,
            [&pts](double px, double py) {
              bool in = false;
              // Counts the edges crossed to the right of the point, where an odd number means
              // inside. j trails i and starts at the last point, which brings in the closing edge.
              for (size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
                // Edges with both ends on the same side of py are skipped. That includes level
                // ones, so the division below can't be by zero.
                if ((pts[i].y > py) != (pts[j].y > py) &&
                    px < (pts[j].x - pts[i].x) * (py - pts[i].y) / (pts[j].y - pts[i].y) + pts[i].x)
                  in = !in;
              }
              return in;
            },
            c, alpha);
}

void Canvas::FillCircle(double cx, double cy, double r, COLORREF c, double alpha) {
  FillShape(cx - r, cy - r, cx + r, cy + r,
            [=](double px, double py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy) <= r * r; }, c, alpha);
}

// The ring reaches from r inwards to r - t, so the outer size doesn't change with the stroke.
void Canvas::StrokeCircle(double cx, double cy, double r, double t, COLORREF c, double alpha) {
  FillShape(cx - r, cy - r, cx + r, cy + r,
            [=](double px, double py) {
              const double d = (px - cx) * (px - cx) + (py - cy) * (py - cy);
              return d <= r * r && d >= (r - t) * (r - t);
            },
            c, alpha);
}

void Canvas::Line(double x0, double y0, double x1, double y1, double t, COLORREF c, double alpha) {
  const double dx = x1 - x0, dy = y1 - y0, len = std::sqrt(dx * dx + dy * dy);
  if (len <= 0) return;
  // A step of half the thickness at right angles to the line, which turns it into a four-cornered
  // shape with flat ends. From (0, 0) to (10, 0) with t 2 this is (0, 1), giving corners at y 1
  // and -1. A line without length has no direction and was dropped above.
  const double nx = -dy / len * t / 2, ny = dx / len * t / 2;
  FillPolygon({{x0 + nx, y0 + ny}, {x1 + nx, y1 + ny}, {x1 - nx, y1 - ny}, {x0 - nx, y0 - ny}}, c, alpha);
}

// Saves w columns from x0 at full height. A part that reaches outside the canvas is refused before
// anything is written.
bool Canvas::SavePart(const std::string& path, int x0, int w) const {
  if (x0 < 0 || w <= 0 || x0 + w > m_w) return false;
  // Bitmap rows are padded to a multiple of 4 bytes: 5 pixels need 15 bytes and take 16.
  const int stride = (w * 3 + 3) & ~3;
  const DWORD bits = static_cast<DWORD>(stride) * m_h;
  BITMAPFILEHEADER fh = {};
  BITMAPINFOHEADER ih = {};
  fh.bfType = 0x4D42;  // "BM"
  // A 24-bit bitmap needs no palette, so the pixels follow the two headers directly.
  fh.bfOffBits = sizeof(fh) + sizeof(ih);
  fh.bfSize = fh.bfOffBits + bits;
  ih.biSize = sizeof(ih);
  ih.biWidth = w;
  // A positive height means the rows are stored from the bottom up, which is why the loop below
  // puts row 0 of the canvas last.
  ih.biHeight = m_h;
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = bits;
  // Filled with zeros, so the padding at the end of each row has a fixed value and equal pictures
  // give equal files.
  std::vector<BYTE> data(fh.bfSize, 0);
  memcpy(data.data(), &fh, sizeof(fh));
  memcpy(data.data() + sizeof(fh), &ih, sizeof(ih));
  for (int y = 0; y < m_h; ++y) {
    BYTE* row = data.data() + fh.bfOffBits + static_cast<size_t>(m_h - 1 - y) * stride;
    for (int x = 0; x < w; ++x) {
      const COLORREF c = m_px[static_cast<size_t>(y) * m_w + x0 + x];
      // The file wants blue, green, red, while COLORREF keeps red in its lowest byte, so the
      // channels are written one by one.
      row[x * 3 + 0] = GetBValue(c);
      row[x * 3 + 1] = GetGValue(c);
      row[x * 3 + 2] = GetRValue(c);
    }
  }
  return WriteFileBytes(path, data.data(), data.size());
}

bool Canvas::Save(const std::string& path) const { return SavePart(path, 0, m_w); }

// ---- Buttons ------------------------------------------------------------------------------

namespace {

struct StateColours {
  COLORREF top, bottom, border, highlight, glyph;
  double dx, dy;  // glyph offset
};

StateColours ColoursOf(ArtState s, const ButtonLook& look) {
  switch (s) {
    case ART_DOWN:
      // Pressed: the gradient runs from dark to light, the reverse of the other states, and the
      // glyph is darker and moved one pixel right and down.
      return {RGB(46, 53, 64), RGB(70, 80, 96), RGB(18, 21, 26), RGB(40, 46, 56), Shade(look.crGlyph, -30), 1, 1};
    case ART_FOCUS:
      return {RGB(124, 140, 162), RGB(78, 90, 108), RGB(92, 178, 255), RGB(168, 182, 202), look.crGlyph, 0, 0};
    case ART_DISABLED:
      // Disabled uses a fixed grey for the glyph and ignores the colour in look.
      return {RGB(78, 82, 90), RGB(60, 63, 70), RGB(40, 42, 47), RGB(92, 96, 104), RGB(118, 123, 131), 0, 0};
    default:
      return {RGB(110, 124, 146), RGB(66, 76, 92), RGB(22, 26, 32), RGB(150, 164, 186), look.crGlyph, 0, 0};
  }
}

using Pt = Canvas::Pt;

// Fills the box with a triangle whose tip is half way down the right or the left side.
void Triangle(Canvas& c, double x, double y, double w, double h, bool right, COLORREF col) {
  if (right) c.FillPolygon({{x, y}, {x + w, y + h / 2}, {x, y + h}}, col);
  else c.FillPolygon({{x + w, y}, {x, y + h / 2}, {x + w, y + h}}, col);
}

// The glyph inside the box (gx, gy, gw, gh).
void DrawArt(Canvas& c, double gx, double gy, double gw, double gh, Art art, COLORREF col) {
  // Taken from the shorter side, and the shapes below are fractions of it around the centre, so a
  // glyph keeps its proportions in a wide button.
  const double s = std::min(gw, gh);  // glyph size
  const double cx = gx + gw / 2, cy = gy + gh / 2;
  // One ninth of the glyph size, so 2 pixels for a glyph of 18, but at least 1.2 so that small
  // buttons keep visible lines.
  const double t = std::max(1.2, s / 9);  // stroke
  switch (art) {
    case Art::Left:
    case Art::Right:
      Triangle(c, cx - s * 0.28, cy - s * 0.36, s * 0.56, s * 0.72, art == Art::Right, col);
      break;
    case Art::Left2:
    case Art::Right2: {
      // The two triangles meet at the centre: one spans cx - w to cx, the other cx to cx + w.
      const double w = s * 0.42, h = s * 0.66;
      Triangle(c, cx - w, cy - h / 2, w, h, art == Art::Right2, col);
      Triangle(c, cx, cy - h / 2, w, h, art == Art::Right2, col);
      break;
    }
    case Art::Play:
      // Runs from -0.26 to +0.36 of the size. It sits a little to the right because most of a
      // triangle's area is near its base.
      Triangle(c, cx - s * 0.26, cy - s * 0.4, s * 0.62, s * 0.8, true, col);
      break;
    case Art::Pause:
      c.FillRoundRect(cx - s * 0.3, cy - s * 0.36, s * 0.2, s * 0.72, 1, col);
      c.FillRoundRect(cx + s * 0.1, cy - s * 0.36, s * 0.2, s * 0.72, 1, col);
      break;
    case Art::Exit: {
      const double r = s * 0.3;
      c.Line(cx - r, cy - r, cx + r, cy + r, t * 1.3, col);
      c.Line(cx - r, cy + r, cx + r, cy - r, t * 1.3, col);
      break;
    }
    case Art::Replex: {
      // A monitor with a play mark: hand the moment to the playback program.
      const double w = s * 0.8, h = s * 0.56;
      c.StrokeRoundRect(cx - w / 2, cy - h / 2 - s * 0.06, w, h, 1.5, t, col);
      Triangle(c, cx - s * 0.1, cy - s * 0.2, s * 0.24, s * 0.26, true, col);
      // FillRect takes whole pixels, so the foot's position and width are cut to integers. Its
      // height is kept at 1 or more so that it doesn't vanish.
      c.FillRect(static_cast<int>(cx - s * 0.2), static_cast<int>(cy + h / 2 + s * 0.02), static_cast<int>(s * 0.4),
                 std::max(1, static_cast<int>(t)), col);
      break;
    }
    case Art::Size: {
      // A small and a large screen.
      c.StrokeRoundRect(cx - s * 0.42, cy - s * 0.34, s * 0.84, s * 0.68, 1, t, col);
      c.FillRoundRect(cx - s * 0.3, cy - s * 0.2, s * 0.3, s * 0.24, 0.5, col);
      break;
    }
    case Art::Switch: {
      // A panel opening to the right.
      c.StrokeRoundRect(cx - s * 0.42, cy - s * 0.32, s * 0.5, s * 0.64, 1, t, col);
      Triangle(c, cx + s * 0.14, cy - s * 0.22, s * 0.28, s * 0.44, true, col);
      break;
    }
    case Art::Search:
    case Art::SearchPrev:
    case Art::SearchNext: {
      // A magnifier; the previous and next finds with an arrow beside it.
      const double r = s * 0.27;
      // Centred when alone. With an arrow the lens moves away from it, right for the previous find
      // and left for the next, to make room.
      double mx = cx - s * 0.08;
      if (art == Art::SearchPrev) mx = cx + s * 0.3;
      if (art == Art::SearchNext) mx = cx - s * 0.42;
      const double my = cy - s * 0.08;
      c.StrokeCircle(mx, my, r, t * 1.2, col);
      // 0.7 of the radius in both directions lands almost exactly on the circle, so the handle
      // joins the ring.
      c.Line(mx + r * 0.7, my + r * 0.7, mx + r * 1.75, my + r * 1.75, t * 1.7, col);
      const double aw = s * 0.36, ah = s * 0.56;
      if (art == Art::SearchPrev) Triangle(c, mx - r - s * 0.2 - aw, cy - ah / 2, aw, ah, false, col);
      // The handle reaches out to the right by 1.75 radii, so this arrow starts beyond it. The
      // arrow on the left has just the ring to clear.
      if (art == Art::SearchNext) Triangle(c, mx + r * 1.75 + s * 0.2, cy - ah / 2, aw, ah, true, col);
      break;
    }
    case Art::Check:
      c.Line(cx - s * 0.3, cy, cx - s * 0.08, cy + s * 0.24, t * 1.4, col);
      // Starts slightly left of where the first stroke ends, so the two overlap and leave no notch
      // at the corner.
      c.Line(cx - s * 0.1, cy + s * 0.24, cx + s * 0.32, cy - s * 0.26, t * 1.4, col);
      break;
    case Art::Box:
      c.StrokeRoundRect(cx - s * 0.32, cy - s * 0.32, s * 0.64, s * 0.64, 1, t, col);
      break;
    case Art::Dot:
      c.FillCircle(cx, cy, s * 0.2, col);
      break;
    case Art::Expand:
      c.StrokeRoundRect(cx - s * 0.36, cy - s * 0.36, s * 0.72, s * 0.72, 1, t, col);
      c.FillRoundRect(cx - s * 0.36, cy - s * 0.36, s * 0.36, s * 0.36, 1, col);
      break;
  }
}

}  // namespace

// Paints one state into c with its left edge at column ox. The face has a canvas of its own
// because the outline is applied to the finished face, pixel by pixel.
void DrawButton(Canvas& c, int ox, int w, int h, ArtState s, Art art, const ButtonLook& look) {
  const StateColours k = ColoursOf(s, look);
  const double r = look.radius, ri = std::max(0.0, r - 1);
  // The face: gradient, a highlight along the top, the glyph with a soft shadow below it.
  Canvas face(w, h, k.bottom);
  // Radius 0 fills the whole square, and the loop below cuts the corners. Rounding here as well
  // would soften them twice.
  face.GradientRoundRect(0, 0, w, h, 0, k.top, k.bottom);
  // Placed in row 1 because the border ring takes row 0.
  face.FillRect(0, 1, w, 1, Mix(k.top, k.highlight, 0.8));
  // 18% of the shorter side, at least 2 pixels: a 40 by 30 button gets 5.4.
  const double pad = std::max(2.0, std::min(w, h) * 0.18);
  // The shadow is the same glyph one pixel lower. It must be painted first, or it would cover the
  // glyph.
  DrawArt(face, pad + k.dx, pad + k.dy + 1, w - 2 * pad, h - 2 * pad, art, Mix(k.bottom, RGB(0, 0, 0), 0.55));
  DrawArt(face, pad + k.dx, pad + k.dy, w - 2 * pad, h - 2 * pad, art, k.glyph);
  // Border ring and face by coverage; outside the rounded shape the key colour, its edge
  // pixels softened towards the backdrop.
  const int full = kSamples * kSamples;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      int outer = 0, inner = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double px = x + (sx + 0.5) / kSamples, py = y + (sy + 0.5) / kSamples;
          // outer counts samples within the button's outline and inner those within the outline
          // less the border of one pixel.
          if (InRoundRect(px, py, 0, 0, w, h, r)) ++outer;
          if (InRoundRect(px, py, 1, 1, w - 2, h - 2, ri)) ++inner;
        }
      }
      // full / 3 is 5 in whole numbers. Pixels with 5 samples or fewer keep the exact key colour,
      // and those with 6 to 15 blend backdrop and border. The key colour is not mixed into an edge
      // pixel, since a near match would no longer count as key.
      COLORREF px = look.crKey;
      // Fully inside the outline: 16 inner samples give the face, none gives the border, and
      // anything between mixes the two.
      if (outer == full) px = Mix(k.border, face.Get(x, y), static_cast<double>(inner) / full);
      else if (outer > full / 3) px = Mix(look.crBackdrop, k.border, static_cast<double>(outer) / full);
      c.Set(ox + x, y, px);
    }
  }
}

// The states stand side by side in the order of their ArtState values 0 to 3, each w wide, so the
// picture for state s starts at s * w.
Canvas ButtonStrip(int w, int h, Art art, const ButtonLook& look) {
  Canvas c(4 * w, h, look.crKey);
  for (int s = 0; s < 4; ++s) DrawButton(c, s * w, w, h, static_cast<ArtState>(s), art, look);
  return c;
}

// ---- Panels and backgrounds -----------------------------------------------------------------

Canvas WindowBackground(int w, int h, const std::vector<RECT>& raised, const std::vector<RECT>& sunk) {
  Canvas c(w, h);
  const COLORREF top = RGB(66, 75, 90), bottom = RGB(30, 34, 41);
  for (int y = 0; y < h; ++y) {
    // Dividing by h - 1 gives the last row exactly the bottom colour. A height of 1 would divide
    // by zero and takes the top colour instead.
    const COLORREF row = Mix(top, bottom, h > 1 ? static_cast<double>(y) / (h - 1) : 0);
    // A faint horizontal grain, the same for every run.
    const int grain = ((y * 7919) % 5) - 2;
    c.FillRect(0, y, w, 1, Shade(row, grain));
  }
  // A light top and left edge with a dark bottom and right one make the window look raised.
  c.FillRect(0, 0, w, 1, RGB(110, 120, 136));
  c.FillRect(0, h - 1, w, 1, RGB(16, 18, 22));
  c.FillRect(0, 0, 1, h, RGB(96, 106, 122));
  c.FillRect(w - 1, 0, 1, h, RGB(16, 18, 22));
  for (const RECT& r : raised) {
    const double x = r.left, y = r.top, rw = r.right - r.left, rh = r.bottom - r.top;
    // Lies one pixel lower than the panel painted over it next, so what remains visible is a thin
    // line along the bottom.
    c.FillRoundRect(x, y + 1, rw, rh, 7, RGB(12, 14, 18), 0.5);  // shadow
    c.GradientRoundRect(x, y, rw, rh, 7, RGB(82, 93, 110), RGB(48, 55, 66));
    c.StrokeRoundRect(x, y, rw, rh, 7, 1, RGB(24, 28, 34));
    // The test accepts everything, so the box alone shapes this line. It stops 4 pixels short of
    // each side to stay clear of the rounded corners.
    c.FillShape(x + 4, y + 1, x + rw - 4, y + 2, [](double, double) { return true; }, RGB(130, 142, 160), 0.7);
  }
  for (const RECT& r : sunk) {
    const int x = r.left, y = r.top, rw = r.right - r.left, rh = r.bottom - r.top;
    // A dark frame 2 pixels wide goes around the area. The light lines then replace its outermost
    // row at the bottom and column at the right, which makes the area look sunk.
    c.FillRect(x - 2, y - 2, rw + 4, rh + 4, RGB(16, 18, 22));
    c.FillRect(x - 2, y + rh + 1, rw + 4, 1, RGB(104, 114, 130));
    c.FillRect(x + rw + 1, y - 2, 1, rh + 4, RGB(84, 94, 110));
    c.FillRect(x, y, rw, rh, RGB(10, 12, 15));
  }
  return c;
}

Canvas LcdPanel(int w, int h) {
  Canvas c(w, h, RGB(20, 24, 30));
  c.GradientRoundRect(0, 0, w, h, 5, RGB(92, 102, 118), RGB(40, 46, 56));
  // Starts 2 pixels in on each side, so a rim of the lighter gradient stays visible around the
  // dark green glass.
  c.GradientRoundRect(2, 2, w - 4, h - 4, 4, RGB(6, 22, 14), RGB(12, 36, 22));
  c.StrokeRoundRect(2, 2, w - 4, h - 4, 4, 1, RGB(2, 8, 4));
  // A soft glare across the upper half of the glass.
  c.FillShape(4, 4, w - 4, h / 2.0, [=](double, double py) { return py < h / 2.0; }, RGB(120, 200, 150), 0.06);
  return c;
}

Canvas SeekPanel(int w, int h) {
  // This fill shows outside the rounded corners. It is the same colour as the bottom of the window
  // gradient.
  Canvas c(w, h, RGB(30, 34, 41));
  c.GradientRoundRect(0, 0, w, h, 5, RGB(20, 23, 28), RGB(38, 43, 52));
  c.StrokeRoundRect(0, 0, w, h, 5, 1, RGB(12, 14, 17));
  // Painted after the border so that it lightens the bottom row, and kept 3 pixels away from the
  // corners.
  c.FillShape(3, h - 1.0, w - 3, h, [](double, double) { return true; }, RGB(110, 120, 136), 0.8);
  return c;
}

}  // namespace tsgen
