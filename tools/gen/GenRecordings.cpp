// Recordings of the sample installation: per camera and time line a run of AVI
// files with a frame-time text stream and a "TIME" chunk, plus the index files the
// index loader reads.
//
// Layout: <root>Rec\CamNN\CamNN_YYYYMMDD_hhmmss.avi (NN = camera counted from 1),
// extra time lines under <root>Rec\CamNN\TLkk\. Each day from opt.from to opt.to is
// recorded from 08:00 to 20:00 in files of 5 to 15 minutes at 1 fps, mostly
// separated by gaps of 1 to 5 seconds, about every third file by a pause of 10 to 40
// minutes (about 90 s of generation and 500 MB per day with four cameras); with
// opt.recFrom set, one such run covers opt.recFrom..opt.recTo instead. With
// opt.bSmall only the first day is recorded, from 10:00, in three short files per
// camera.
//
// Special recordings (both sizes):
//   camera 1   a file across midnight (23:59:55 of the first day to 00:00:05 of the
//              next), stamped in the short form after its first frame;
//              time line 2 for the repeated hour 02:00 (file "Cam1.dst01" in the
//              root), recorded on both time lines; on a day the clock goes back,
//              small files around the edges of the repeat on both time lines;
//              a file without "TIME" chunk (frame 0 stamped "Event#1-...");
//              a 30 fps file (the first of the day) and an uncompressed one;
//   camera 2   a file still being recorded: listed with end == begin;
//   camera 3   a file listed in the index but never written (missing);
//   camera 4   a corrupt file (not an AVI) listed as usable.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "recorder/indexel/IndexFormat.h"
#include "tools/gen/AviWriter.h"
#include "tools/gen/Generator.h"
#include "recordings/VideoTime.h"

namespace tsgen {

namespace {

// ---- Pictures ------------------------------------------------------------------------

// 5 x 7 glyphs, one byte per row (bit 4 = leftmost pixel).
const uint8_t* Glyph(char c) {
  static const uint8_t digits[10][7] = {
      {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
      {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
      {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
      {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
      {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}};
  static const uint8_t colon[7] = {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00};
  static const uint8_t C[7] = {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E};
  static const uint8_t A[7] = {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11};
  static const uint8_t M[7] = {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11};
  static const uint8_t T[7] = {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04};
  static const uint8_t L[7] = {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F};
  static const uint8_t dot[7] = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C};
  if (c >= '0' && c <= '9') return digits[c - '0'];
  switch (c) {
    case ':': return colon;
    case 'C': return C;
    case 'A': return A;
    case 'M': return M;
    case 'T': return T;
    case 'L': return L;
    case '.': return dot;
    default: return nullptr;
  }
}

// Bottom-up 24-bit picture; y counted from the top here.
struct Picture {
  int w = 0, h = 0;
  std::vector<uint8_t> bgr;
  void Fill(int x0, int y0, int cx, int cy, uint8_t b, uint8_t g, uint8_t r) {
    const int x1 = std::min(w, x0 + cx), y1 = std::min(h, y0 + cy);
    for (int y = std::max(0, y0); y < y1; ++y) {
      uint8_t* row = &bgr[size_t(h - 1 - y) * w * 3];
      for (int x = std::max(0, x0); x < x1; ++x) {
        row[x * 3] = b;
        row[x * 3 + 1] = g;
        row[x * 3 + 2] = r;
      }
    }
  }
  void Text(const std::string& s, int x, int y, int scale) {
    for (char c : s) {
      if (const uint8_t* g = Glyph(c)) {
        for (int gy = 0; gy < 7; ++gy)
          for (int gx = 0; gx < 5; ++gx)
            if (g[gy] & (0x10 >> gx)) Fill(x + gx * scale, y + gy * scale, scale, scale, 255, 255, 255);
      }
      x += 6 * scale;
    }
  }
};

// Background per camera: a vertical colour ramp.
Picture Background(int w, int h, int nCamera) {
  Picture p;
  p.w = w;
  p.h = h;
  p.bgr.assign(size_t(w) * h * 3, 0);
  const uint8_t base[][3] = {{120, 40, 20}, {30, 100, 40}, {30, 40, 120}, {100, 90, 30}, {90, 30, 100}};
  const uint8_t* c = base[nCamera % 5];
  for (int y = 0; y < h; ++y) {
    const int k = 60 + 140 * y / h;
    p.Fill(0, y, w, 1, uint8_t(c[0] * k / 200), uint8_t(c[1] * k / 200), uint8_t(c[2] * k / 200));
  }
  return p;
}

// ---- Recording plan ------------------------------------------------------------------------

struct CameraFormat {
  int width, height, fps;
};

CameraFormat FormatOf(int nCamera) {
  static const CameraFormat formats[] = {{320, 240, 5}, {640, 480, 1}, {704, 480, 2}, {720, 288, 1}};
  return formats[nCamera % 4];
}

struct FilePlan {
  int nCamera = 0, nTimeline = 0;
  SYSTEMTIME begin{};
  int nFrames = 0;
  int fps = 1;
  int width = 0, height = 0;
  bool bUncompressed = false;
  bool bTimeChunk = true;
  bool bShortAfterFirst = false;  // only frame 0 carries the full form
  bool bOpen = false;
  bool bMissing = false;
  bool bCorrupt = false;
};

SYSTEMTIME FrameTime(const FilePlan& f, int i) { return vtime::AddMs(f.begin, 1000LL * i / f.fps); }

std::string Key(const SYSTEMTIME& t) {
  return AviTimeKey(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

std::string TwoDigits(int n) {
  char sz[8];
  snprintf(sz, sizeof(sz), "%02d", n);
  return sz;
}

std::string CameraFolder(const GenOptions& opt, int nCamera, int nTimeline) {
  std::string dir = opt.root + "Rec\\Cam" + TwoDigits(nCamera + 1) + "\\";
  if (nTimeline > 0) dir += "TL" + TwoDigits(nTimeline + 1) + "\\";
  return dir;
}

std::string FileName(const FilePlan& f) {
  char sz[64];
  snprintf(sz, sizeof(sz), "Cam%02d_%04d%02d%02d_%02d%02d%02d.avi", f.nCamera + 1, f.begin.wYear, f.begin.wMonth,
           f.begin.wDay, f.begin.wHour, f.begin.wMinute, f.begin.wSecond);
  return sz;
}

bool MakeDirs(const std::string& dir) {
  for (size_t i = 3; i <= dir.size(); ++i) {
    if (i == dir.size() || dir[i] == '\\') {
      const std::string part = dir.substr(0, i);
      if (!CreateDirectoryA(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
  }
  return true;
}

// Small deterministic generator (LCG) so the output depends only on the seed.
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed * 2654435761u + 12345u) {}
  int Next(int lo, int hi) {  // inclusive
    s = s * 1664525u + 1013904223u;
    return lo + static_cast<int>((s >> 8) % uint32_t(hi - lo + 1));
  }
};

void PlanRegularDay(const GenOptions& opt, int nCamera, const SYSTEMTIME& day, Rng& rng, std::vector<FilePlan>* pOut) {
  const CameraFormat fmt = FormatOf(nCamera);
  if (opt.bSmall) {
    const int lengths[] = {20, 30, 20};
    const int gaps[] = {2, 5};
    SYSTEMTIME t = vtime::Make(day.wYear, day.wMonth, day.wDay, 10, 0, 0);
    for (int i = 0; i < 3; ++i) {
      FilePlan f;
      f.nCamera = nCamera;
      f.begin = t;
      f.fps = fmt.fps;
      f.width = fmt.width;
      f.height = fmt.height;
      if (nCamera == 0 && i == 0) f.fps = 30;
      if (nCamera == 0 && i == 1) f.bUncompressed = true;
      if (nCamera == 0 && i == 2) f.bTimeChunk = false;
      int seconds = f.fps == 30 ? 4 : lengths[i];
      if (f.bUncompressed) {  // raw pictures are large: a short, slow file
        f.fps = 1;
        seconds = 10;
      }
      f.nFrames = seconds * f.fps + 1;
      pOut->push_back(f);
      t = vtime::AddMs(FrameTime(f, f.nFrames - 1), 1000LL * (i < 2 ? gaps[i] : 0));
    }
    return;
  }
  SYSTEMTIME t = vtime::Make(day.wYear, day.wMonth, day.wDay, 8, 0, 0);
  SYSTEMTIME stop = vtime::Make(day.wYear, day.wMonth, day.wDay, 20, 0, 0);
  if (opt.recFrom.wYear) {
    t = opt.recFrom;
    t.wMilliseconds = 0;
    stop = opt.recTo;
  }
  int n = 0;
  while (vtime::Compare(t, stop) < 0) {
    FilePlan f;
    f.nCamera = nCamera;
    f.begin = t;
    f.fps = 1;  // a full set is large: 1 fps but for one 30 fps file a day
    f.width = fmt.width;
    f.height = fmt.height;
    if (nCamera == 0 && n == 0) f.fps = 30;
    if (nCamera == 0 && n == 1) f.bUncompressed = true;
    if (n % 3 == 2) f.bTimeChunk = false;
    int seconds = rng.Next(5, 15) * 60;
    if (f.fps == 30) seconds = 5 * 60;
    if (f.bUncompressed) {  // raw pictures are large: a short, slow file
      f.fps = 1;
      seconds = 60;
    }
    f.nFrames = seconds * f.fps;
    pOut->push_back(f);
    // Mostly back to back; about every third file is followed by a pause of 10 to 40 minutes.
    const int gap = rng.Next(0, 9) < 3 ? rng.Next(10, 40) * 60 : rng.Next(1, 5);
    t = vtime::AddMs(FrameTime(f, f.nFrames - 1), 1000LL * gap);
    ++n;
  }
}

// A day on which the clock goes back 03:00 -> 02:00, recorded around the edges of the
// repeated hour in small files (160 x 120, 1 fps) on camera 1: time line 1 runs
// 01:59:50-02:00:10, 02:59:45-02:59:59 (the clock goes back after it) and from 03:00:00
// on; the repeat (time line 2) 02:00:00-02:00:15 and 02:59:45-02:59:59. A file that
// would overlap a planned one of its time line is left out.
void PlanRepeatBoundaries(const SYSTEMTIME& day, std::vector<FilePlan>* pPlan) {
  const struct {
    int nTimeline, h, m, s, nFrames;
  } files[] = {{0, 1, 59, 50, 21}, {0, 2, 59, 45, 15}, {0, 3, 0, 0, 16}, {1, 2, 0, 0, 16}, {1, 2, 59, 45, 15}};
  for (const auto& e : files) {
    FilePlan f;
    f.nCamera = 0;
    f.nTimeline = e.nTimeline;
    f.begin = vtime::Make(day.wYear, day.wMonth, day.wDay, e.h, e.m, e.s);
    f.nFrames = e.nFrames;
    f.fps = 1;
    f.width = 160;
    f.height = 120;
    const SYSTEMTIME end = FrameTime(f, f.nFrames - 1);
    const bool overlaps = std::any_of(pPlan->begin(), pPlan->end(), [&](const FilePlan& o) {
      return o.nCamera == f.nCamera && o.nTimeline == f.nTimeline &&
             vtime::Compare(o.begin, end) <= 0 && vtime::Compare(f.begin, FrameTime(o, o.nFrames - 1)) <= 0;
    });
    if (!overlaps) pPlan->push_back(f);
  }
}

std::vector<FilePlan> Plan(const GenOptions& opt) {
  std::vector<FilePlan> plan;
  Rng rng(opt.seed);
  const int nCameras = std::max(1, std::min(opt.nCameras, 64));
  const SYSTEMTIME first = vtime::Make(opt.from.wYear, opt.from.wMonth, opt.from.wDay);
  SYSTEMTIME last = vtime::Make(opt.to.wYear, opt.to.wMonth, opt.to.wDay);
  if (opt.bSmall || vtime::Compare(last, first) < 0) last = first;
  for (int c = 0; c < nCameras; ++c) {
    if (opt.recFrom.wYear && !opt.bSmall) {
      PlanRegularDay(opt, c, opt.recFrom, rng, &plan);  // one run over the recording window
    } else {
      for (SYSTEMTIME d = first; vtime::Compare(d, last) <= 0; d = vtime::AddMs(d, 86400000)) {
        PlanRegularDay(opt, c, d, rng, &plan);
      }
    }
    const CameraFormat fmt = FormatOf(c);
    auto special = [&](int nTimeline, const SYSTEMTIME& begin, int nFrames) -> FilePlan& {
      FilePlan f;
      f.nCamera = c;
      f.nTimeline = nTimeline;
      f.begin = begin;
      f.fps = 1;
      f.width = fmt.width;
      f.height = fmt.height;
      f.nFrames = nFrames;
      plan.push_back(f);
      return plan.back();
    };
    const int y = first.wYear, m = first.wMonth, d = first.wDay;
    if (c == 0) {
      special(0, vtime::Make(y, m, d, 23, 59, 55), 11).bShortAfterFirst = true;
      // The hour recorded twice: once on each time line (a clock-back day has its own below).
      if (ClockChangeOn(opt, first) != kClockBack) {
        special(0, vtime::Make(y, m, d, 2, 0, 0), opt.bSmall ? 11 : 600);
        special(1, vtime::Make(y, m, d, 2, 0, 0), opt.bSmall ? 11 : 600);
      }
      for (SYSTEMTIME day = first; vtime::Compare(day, last) <= 0; day = vtime::AddMs(day, 86400000)) {
        if (ClockChangeOn(opt, day) == kClockBack) PlanRepeatBoundaries(day, &plan);
      }
    }
    // With fewer than four cameras the last camera takes the remaining special files.
    if (c == std::min(1, nCameras - 1)) special(0, vtime::Make(y, m, d, 21, 0, 0), 5).bOpen = true;
    if (c == std::min(2, nCameras - 1)) special(0, vtime::Make(y, m, d, 21, 10, 0), 10).bMissing = true;
    if (c == std::min(3, nCameras - 1)) special(0, vtime::Make(y, m, d, 21, 20, 0), 10).bCorrupt = true;
  }
  return plan;
}

bool WriteRecording(const GenOptions& opt, const FilePlan& f, const std::string& path, std::string* pError) {
  if (f.bCorrupt) {
    // Starts like a RIFF file but is cut short and filled with noise.
    static const char kHead[] = "RIFF\x10\x00\x00\x00" "AVI LIST";
    std::string junk(kHead, sizeof(kHead) - 1);
    Rng rng(opt.seed + 77);
    for (int i = 0; i < 3000; ++i) junk += static_cast<char>(rng.Next(0, 255));
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp) {
      if (pError) *pError = "cannot write " + path;
      return false;
    }
    fwrite(junk.data(), 1, junk.size(), fp);
    fclose(fp);
    return true;
  }
  AviWriter w;
  AviVideoDesc desc;
  desc.width = f.width;
  desc.height = f.height;
  desc.rate = static_cast<uint32_t>(f.fps);
  desc.scale = 1;
  if (f.bUncompressed) {
    desc.fccHandler = 0;
    desc.biCompression = 0;
  } else {
    desc.fccHandler = AviFourCC("TALV");
    desc.biCompression = AviFourCC("TALV");
    desc.keyInterval = std::max(10, f.fps * 10);
  }
  const int video = w.AddVideoStream(desc);
  const int text = w.AddTextStream(static_cast<uint32_t>(f.fps), 1);
  const Picture bg = Background(f.width, f.height, f.nCamera);
  Picture pic = bg;
  const int scale = std::max(2, f.width / 80);       // camera label
  const int clockScale = std::max(2, f.width / 160);  // time digits: small changes keep deltas small
  const std::string camText = "CAM" + std::to_string(f.nCamera + 1) + (f.nTimeline ? " TL" + std::to_string(f.nTimeline + 1) : "");
  const int timeY = f.height / 2 - 4 * clockScale;
  const int boxY = f.height - 5 * clockScale, box = 3 * clockScale;
  int nEvent = 1;
  for (int i = 0; i < f.nFrames; ++i) {
    const SYSTEMTIME t = FrameTime(f, i);
    // Only the changing parts are drawn again: the time line and the moving box row.
    if (i == 0) {
      pic = bg;
      pic.Text(camText, scale * 2, scale * 2, scale);
    }
    for (int yy = timeY; yy < timeY + 8 * clockScale && yy < f.height; ++yy)
      memcpy(&pic.bgr[size_t(f.height - 1 - yy) * f.width * 3], &bg.bgr[size_t(f.height - 1 - yy) * f.width * 3],
             size_t(f.width) * 3);
    for (int yy = boxY; yy < boxY + box && yy < f.height; ++yy)
      memcpy(&pic.bgr[size_t(f.height - 1 - yy) * f.width * 3], &bg.bgr[size_t(f.height - 1 - yy) * f.width * 3],
             size_t(f.width) * 3);
    char clock[32];
    if (f.fps > 2)
      snprintf(clock, sizeof(clock), "%02d:%02d:%02d.%d", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds / 100);
    else
      snprintf(clock, sizeof(clock), "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
    pic.Text(clock, scale * 2, timeY, clockScale);
    const int travel = std::max(1, f.width - box);
    pic.Fill((i * 2 * clockScale) % travel, boxY, box, box, 0, 220, 255);
    w.AddPicture(video, pic.bgr.data());

    // Full form at frame 0 and on every tenth whole second, the short form otherwise.
    const bool full = i == 0 || (!f.bShortAfterFirst && t.wMilliseconds == 0 && t.wSecond % 10 == 0);
    if (full) {
      w.AddText(text, FullFrameText(nEvent, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond));
    } else {
      w.AddText(text, ShortFrameText(nEvent, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds));
    }
    if (i % 50 == 49) ++nEvent;
  }
  if (f.bTimeChunk) w.SetTimeChunk(Key(f.begin), f.bOpen ? std::string() : Key(FrameTime(f, f.nFrames - 1)));
  return w.Write(path, pError);
}

}  // namespace

bool GenRecordings(const GenOptions& opt, std::vector<GenRecording>* pOut, std::string* pError) {
  if (opt.root.empty()) {
    if (pError) *pError = "no root folder";
    return false;
  }
  const std::vector<FilePlan> plan = Plan(opt);
  for (const FilePlan& f : plan) {
    const std::string dir = CameraFolder(opt, f.nCamera, f.nTimeline);
    if (!MakeDirs(dir)) {
      if (pError) *pError = "cannot create " + dir;
      return false;
    }
    GenRecording r;
    r.nCamera = f.nCamera;
    r.nTimeline = f.nTimeline;
    r.path = dir + FileName(f);
    r.beginKey = Key(f.begin);
    r.endKey = f.bOpen ? r.beginKey : Key(FrameTime(f, f.nFrames - 1));
    r.bOpen = f.bOpen;
    r.bWritten = !f.bMissing;
    r.state = 1;
    if (!f.bMissing) {
      DeleteFileA(r.path.c_str());
      if (!WriteRecording(opt, f, r.path, pError)) return false;
    }
    if (pOut) pOut->push_back(r);
  }
  // Camera 1 has a second time line: the recorder marks it with "Cam1.dst01".
  const std::string dst = opt.root + (opt.wDBMode == 4 ? "Backup1.dst01" : "Cam1.dst01");
  FILE* fp = fopen(dst.c_str(), "wb");
  if (!fp) {
    if (pError) *pError = "cannot write " + dst;
    return false;
  }
  fputs("repeated hour 02:00\r\n", fp);
  fclose(fp);
  return true;
}

bool GenRecordingIndex(const GenOptions& opt, const std::vector<GenRecording>& recs, std::string* pError) {
  std::map<std::pair<int, int>, std::vector<const GenRecording*>> groups;
  for (const GenRecording& r : recs) groups[{r.nCamera, r.nTimeline}].push_back(&r);
  if (!MakeDirs(opt.root + "Index\\")) {
    if (pError) *pError = "cannot create " + opt.root + "Index";
    return false;
  }
  const int nLogMode = opt.wDBMode == 4 ? 2 : 1;
  for (auto& g : groups) {
    std::vector<const GenRecording*>& list = g.second;
    std::stable_sort(list.begin(), list.end(),
                     [](const GenRecording* a, const GenRecording* b) { return a->beginKey < b->beginKey; });
    const std::string path = opt.root + indexel::IndexFileName(nLogMode, g.first.first, g.first.second);
    std::string text = "# recordings of camera " + std::to_string(g.first.first + 1) + ", time line " +
                       std::to_string(g.first.second + 1) + "\r\n";
    for (const GenRecording* r : list) {
      indexel::IndexLine l;
      l.state = r->state;
      l.begin = r->beginKey;
      l.end = r->bOpen ? r->beginKey : r->endKey;
      WIN32_FILE_ATTRIBUTE_DATA fa;
      if (r->bWritten && GetFileAttributesExA(r->path.c_str(), GetFileExInfoStandard, &fa))
        l.value = (fa.nFileSizeLow + 1023) / 1024;
      const size_t slash = r->path.find_last_of('\\');
      l.label = slash == std::string::npos ? r->path : r->path.substr(slash + 1);
      l.path = r->path;
      text += indexel::FormatIndexLine(l) + "\r\n";
    }
    FILE* fp = fopen(path.c_str(), "wb");
    if (!fp || fwrite(text.data(), 1, text.size(), fp) != text.size()) {
      if (fp) fclose(fp);
      if (pError) *pError = "cannot write " + path;
      return false;
    }
    fclose(fp);
  }
  return true;
}

}  // namespace tsgen
