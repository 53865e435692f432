// Decoding engine benchmark (run by hand under Wine: wine build/bin/video_bench.exe).
// Every figure is printed next to a baseline measured in the same run.
#include <windows.h>
#include <vfw.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "tests/video_file/RecordingFixture.h"
#include "recordings/AviCheck.h"
#include "recordings/Tillscope_AVI.h"

#include "bench/support/BenchSupport.h"

namespace {

using bench::ExeDir;
using bench::Now;

const int kW = 640, kH = 480, kFrames = 300, kKeyInterval = 10;



// Off-screen 24-bit drawing surface shared by the engine and the baseline, so both draw to the
// same kind of target and no visible window affects the times.
struct Target {
  HDC dc;
  HBITMAP bmp;
  HGDIOBJ old;
  Target() {
    BITMAPINFO bi{};
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), kW, kH, 1, 24, BI_RGB};
    void* bits;
    dc = CreateCompatibleDC(nullptr);
    bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    old = SelectObject(dc, bmp);
  }
  ~Target() {
    // GDI does not delete a bitmap that is selected into a device context, so the original one
    // goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
};

// Stand-alone owner for the engine: it reports frame 0 and no window, because the benchmark passes
// each frame number itself.
class NoOwner : public CTillscopeAviOwner {
 public:
  int AviCurrentFrame() const override { return 0; }
  HWND AviOwnerHwnd() const override { return nullptr; }
};

// Seek positions shared by every variant.
std::vector<int> SeekFrames(int n) {
  std::vector<int> v;
  unsigned s = 12345;
  for (int i = 0; i < n; ++i) {
    // The fixed seed repeats the same positions on every run, and unsigned arithmetic wraps by
    // definition. The low 8 bits are dropped because they repeat quickly in this kind of
    // generator. The first step gives 3554416254, shifted to 13884438, and % 300 makes frame 138.
    s = s * 1103515245u + 12345u;
    v.push_back(int((s >> 8) % kFrames));
  }
  return v;
}

// Plain Video for Windows: AVIStreamGetFrame + DrawDibDraw.
double BaselineDraw(const std::string& path, const std::vector<int>& frames, HDC dc) {
  PAVIFILE pf = nullptr;
  PAVISTREAM ps = nullptr;
  if (AVIFileOpenA(&pf, path.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) return -1;
  AVIFileGetStream(pf, &ps, streamtypeVIDEO, 0);
  PGETFRAME gf = ps ? AVIStreamGetFrameOpen(ps, nullptr) : nullptr;
  HDRAWDIB dd = DrawDibOpen();
  // The clock starts once file, stream and decoder are open, so only fetching and drawing frames
  // is measured.
  double t0 = Now();
  for (int f : frames) {
    BITMAPINFOHEADER* bi = static_cast<BITMAPINFOHEADER*>(gf ? AVIStreamGetFrame(gf, f) : nullptr);
    // The frame comes back as a packed bitmap, header first, so the pixels are taken from biSize
    // bytes after its start. A frame that cannot be decoded is not drawn, but its time still
    // counts.
    if (bi)
      DrawDibDraw(dd, dc, 0, 0, kW, kH, bi, reinterpret_cast<BYTE*>(bi) + bi->biSize, 0, 0, bi->biWidth, bi->biHeight,
                  0);
  }
  double t = Now() - t0;
  DrawDibClose(dd);
  if (gf) AVIStreamGetFrameClose(gf);
  if (ps) AVIStreamRelease(ps);
  AVIFileRelease(pf);
  // The decoder is already closed here; the pointer serves only as a flag that it had been opened.
  // Without one nothing was drawn, and -1 marks the figure as missing.
  return gf ? t : -1;
}

// Times the engine over the given frames, or returns -1 when the file does not open. With direct
// set, the codec libraries are loaded from the program folder before Open. The result is computed
// before the engine object is destroyed, so neither opening nor teardown is included.
double EngineDraw(const std::string& path, bool direct, const std::vector<int>& frames, bool sequential, HDC dc) {
  CTillscope_AVI e;
  NoOwner owner;
  if (direct) e.LoadCodecs(ExeDir());
  if (e.Open(path.c_str(), RECT{0, 0, kW, kH}, &owner, 0) <= 0) return -1;
  double t0 = Now();
  for (int f : frames) e.DrawFrame(dc, f, kW, kH, sequential);
  return Now() - t0;
}

// Takes total seconds for n operations and prints microseconds for each: 0.2 s over 400 seeks
// shows as 500.0 us. A ratio below 1 means the engine was faster. A negative time on either side
// prints n/a.
void Ratio(const char* what, double engine, double base, int n) {
  if (engine < 0 || base < 0) {
    printf("%-44s  n/a\n", what);
    return;
  }
  printf("%-44s  engine %8.1f us  baseline %8.1f us  ratio %.2f\n", what, engine * 1e6 / n, base * 1e6 / n,
         engine / base);
}

}  // namespace

int main() {
  // The AVIFile library must be initialised before the first AVIFile call; AVIFileExit at the end
  // is its counterpart.
  AVIFileInit();
  const std::string dir = ExeDir() + "..\\tmp\\video_bench\\";
  // CreateDirectoryA makes one level at a time, so the parent comes first. A folder left from an
  // earlier run makes the call fail harmlessly, hence the ignored results.
  CreateDirectoryA((ExeDir() + "..\\tmp").c_str(), nullptr);
  CreateDirectoryA(dir.c_str(), nullptr);
  if (!vfix::RegisterTalCodec(ExeDir(), "TALV")) printf("note: could not register the installed codec\n");

  vfix::RecOptions o;
  o.width = kW;
  o.height = kH;
  o.frames = kFrames;
  o.keyInterval = kKeyInterval;
  const std::string rgbPath = dir + "rgb.avi", talvPath = dir + "talv.avi";
  if (!vfix::WriteRecording(rgbPath, o)) return 1;
  // Only the handler changes between the two recordings; size, frame count and key interval stay
  // equal, so their figures can be compared.
  o.handler = "TALV";
  if (!vfix::WriteRecording(talvPath, o)) return 1;

  Target target;
  printf("Video engine, %dx%d, %d frames, key frame every %d (TALV)\n", kW, kH, kFrames, kKeyInterval);

  // Frame step: seek to scattered frames and draw.
  const std::vector<int> seeks = SeekFrames(400);
  // Both measurements are arguments of one call, and C++ leaves open which of them is evaluated
  // first, so neither can be assumed to meet a warm file cache.
  Ratio("seek+draw, uncompressed (installed path)", EngineDraw(rgbPath, false, seeks, false, target.dc),
        BaselineDraw(rgbPath, seeks, target.dc), int(seeks.size()));
  Ratio("seek+draw, TALV installed codec", EngineDraw(talvPath, false, seeks, false, target.dc),
        BaselineDraw(talvPath, seeks, target.dc), int(seeks.size()));
  Ratio("seek+draw, TALV direct codec library", EngineDraw(talvPath, true, seeks, false, target.dc),
        BaselineDraw(talvPath, seeks, target.dc), int(seeks.size()));

  // Playback: every frame in order, sequential decoding, no timer.
  std::vector<int> all;
  // Three passes make 3 * 300 = 900 frames. Each new pass jumps from frame 299 back to 0 although
  // the engine is told the access is sequential.
  for (int r = 0; r < 3; ++r)
    for (int f = 0; f < kFrames; ++f) all.push_back(f);
  struct Play {
    const char* name;
    const std::string* path;
    bool direct;
  } plays[] = {{"uncompressed", &rgbPath, false}, {"TALV installed", &talvPath, false}, {"TALV direct", &talvPath, true}};
  for (const Play& p : plays) {
    const double t = EngineDraw(*p.path, p.direct, all, true, target.dc);
    const double b = BaselineDraw(*p.path, all, target.dc);
    // These are frame rates, so the ratio is b / t and a value above 1 means the engine is faster,
    // the reverse of the time ratios elsewhere. A clip that failed on either side gets no line.
    if (t > 0 && b > 0)
      printf("frames/s %-16s  engine %7.0f  baseline %7.0f  ratio %.2f\n", p.name, all.size() / t, all.size() / b,
             b / t);
  }

  // Opening a file and reading its first and last frame times.
  const int kOpens = 200;
  // One engine object is reused for all opens and its codecs are loaded before the clock starts,
  // so the time covers Open, two time lookups and Close. Open returns the frame count, which makes
  // n - 1 the last frame.
  auto engineOpen = [&](const std::string& path, bool direct) {
    CTillscope_AVI e;
    NoOwner owner;
    if (direct) e.LoadCodecs(ExeDir());
    double t = Now();
    for (int i = 0; i < kOpens; ++i) {
      const int n = e.Open(path.c_str(), RECT{0, 0, kW, kH}, &owner, 0);
      e.FrameTime(0);
      e.FrameTime(n - 1);
      e.Close();
    }
    return Now() - t;
  };
  const double tEngine = engineOpen(talvPath, false);
  const double tEngineDirect = engineOpen(talvPath, true);
  const double tEngineRgb = engineOpen(rgbPath, false);
  double t0 = Now();
  for (int i = 0; i < kOpens; ++i) {
    CRecordingFile f;
    f.Open(talvPath.c_str());
    f.Time(0);
    f.Time(f.TextLength() - 1);
    f.Close();
  }
  const double tReader = Now() - t0;
  t0 = Now();
  // Baseline for the same work with plain AVIFile calls: the TIME chunk and the last sample of the
  // text stream are read, with no video decoder involved.
  for (int i = 0; i < kOpens; ++i) {
    PAVIFILE pf = nullptr;
    if (AVIFileOpenA(&pf, talvPath.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) break;
    PAVISTREAM ps = nullptr;
    AVIFileGetStream(pf, &ps, streamtypeTEXT, 0);
    char buf[256];
    LONG bytes, samples;
    char chunk[36];
    // The call takes the buffer size in cb and hands back the number of bytes read, so cb has to
    // be set again in each round.
    LONG cb = sizeof(chunk);
    AVIFileReadData(pf, mmioFOURCC('T', 'I', 'M', 'E'), chunk, &cb);
    if (ps) {
      AVIStreamRead(ps, AVIStreamLength(ps) - 1, 1, buf, sizeof(buf), &bytes, &samples);
      AVIStreamRelease(ps);
    }
    AVIFileRelease(pf);
  }
  const double tBase = Now() - t0;
  // The same with a frame decoder opened on the video stream, as the engine must.
  t0 = Now();
  for (int i = 0; i < kOpens; ++i) {
    PAVIFILE pf = nullptr;
    if (AVIFileOpenA(&pf, talvPath.c_str(), OF_READ | OF_SHARE_DENY_WRITE, nullptr) != 0) break;
    PAVISTREAM pv = nullptr, ps = nullptr;
    AVIFileGetStream(pf, &pv, streamtypeVIDEO, 0);
    AVIFileGetStream(pf, &ps, streamtypeTEXT, 0);
    PGETFRAME gf = pv ? AVIStreamGetFrameOpen(pv, nullptr) : nullptr;
    char buf[256], chunk[36];
    LONG bytes, samples, cb = sizeof(chunk);
    AVIFileReadData(pf, mmioFOURCC('T', 'I', 'M', 'E'), chunk, &cb);
    if (ps) {
      AVIStreamRead(ps, AVIStreamLength(ps) - 1, 1, buf, sizeof(buf), &bytes, &samples);
      AVIStreamRelease(ps);
    }
    // The decoder was opened on the video stream, so it is closed before that stream is released,
    // and the file goes last.
    if (gf) AVIStreamGetFrameClose(gf);
    if (pv) AVIStreamRelease(pv);
    AVIFileRelease(pf);
  }
  const double tBaseDecoder = Now() - t0;
  // The structure check every open runs before the system's reader.
  t0 = Now();
  for (int i = 0; i < kOpens; ++i) {
    const CCheckedRecording c(talvPath.c_str());
    if (!c.Ok()) break;
  }
  const double tCheck = Now() - t0;
  // The first two rows share one engine time: the first is set against the opens without a
  // decoder, the second against those with one, which shows how much of the gap the decoder's
  // set-up explains. The remaining rows use the baseline without a decoder.
  Ratio("open + times, engine, TALV installed codec", tEngine, tBase, kOpens);
  Ratio("  same, baseline with a frame decoder opened", tEngine, tBaseDecoder, kOpens);
  Ratio("open + times, engine, TALV direct", tEngineDirect, tBase, kOpens);
  Ratio("open + times, engine, uncompressed", tEngineRgb, tBase, kOpens);
  Ratio("open + times, CRecordingFile", tReader, tBase, kOpens);
  Ratio("structure check of the file alone", tCheck, tBase, kOpens);
  AVIFileExit();
  return 0;
}
