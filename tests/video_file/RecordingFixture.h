// Small recordings for the video tests, written with the project's AVI writer.
#pragma once
#include <windows.h>
#include <vfw.h>

#include <string>
#include <vector>

#include "tools/gen/AviWriter.h"

namespace vfix {

struct Bgr {
  BYTE b, g, r;
  bool operator==(const Bgr& o) const { return b == o.b && g == o.g && r == o.r; }
};

// Colour of quadrant q (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right) in frame k.
inline Bgr QuadColour(int q, int k) {
  static const Bgr base[4] = {{30, 30, 200}, {30, 200, 30}, {200, 30, 30}, {30, 200, 200}};
  Bgr c = base[q];
  c.b = BYTE(c.b + 5 * (k % 8));
  return c;
}

// A picture of four solid quadrants, unpadded bottom-up BGR rows.
inline std::vector<BYTE> QuadPicture(int w, int h, int k) {
  std::vector<BYTE> p(size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const int yTop = h - 1 - y;
    for (int x = 0; x < w; ++x) {
      const int q = (yTop < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1);
      const Bgr c = QuadColour(q, k);
      BYTE* d = &p[(size_t(y) * w + x) * 3];
      d[0] = c.b;
      d[1] = c.g;
      d[2] = c.r;
    }
  }
  return p;
}

struct RecOptions {
  int width = 64, height = 48;
  int frames = 3;
  const char* handler = nullptr;  // nullptr: uncompressed 24-bit; else e.g. "TALV" (run-length format)
  int keyInterval = 1;
  bool textStream = true;
  std::vector<std::string> texts;  // one per frame; default: full text of 2008-11-02 12:05:00 + frame
  bool timeChunk = true;
  std::string timeStart = "20081102120500123";
  std::string timeEnd = "20081102120502000";
  int extraTextStreams = 0;        // further text streams after the first
};

inline std::string DefaultText(int k) { return tsgen::FullFrameText(k + 1, 2008, 11, 2, 12, 5, k); }

inline tsgen::AviWriter MakeRecording(const RecOptions& o) {
  tsgen::AviWriter w;
  tsgen::AviVideoDesc d;
  d.width = o.width;
  d.height = o.height;
  if (o.handler) {
    d.fccHandler = tsgen::AviFourCC(o.handler);
    d.biCompression = d.fccHandler;
  }
  d.keyInterval = o.keyInterval;
  const int vs = w.AddVideoStream(d);
  const int ts = o.textStream ? w.AddTextStream() : -1;
  for (int i = 0; i < o.extraTextStreams; ++i) w.AddTextStream();
  for (int k = 0; k < o.frames; ++k) {
    std::vector<BYTE> pic = QuadPicture(o.width, o.height, k);
    w.AddPicture(vs, pic.data());
    if (ts >= 0) w.AddText(ts, k < int(o.texts.size()) ? o.texts[k] : DefaultText(k));
  }
  if (o.timeChunk) w.SetTimeChunk(o.timeStart, o.timeEnd);
  return w;
}

inline bool WriteRecording(const std::string& path, const RecOptions& o) { return MakeRecording(o).Write(path); }

inline bool SameTime(const SYSTEMTIME& a, int y, int mo, int d, int h, int mi, int s, int ms) {
  return a.wYear == y && a.wMonth == mo && a.wDay == d && a.wHour == h && a.wMinute == mi && a.wSecond == s &&
         a.wMilliseconds == ms && a.wDayOfWeek == 0;
}

inline bool IsZeroTime(const SYSTEMTIME& t) {
  SYSTEMTIME z{};
  return memcmp(&t, &z, sizeof(z)) == 0;
}

inline std::string FileText(const std::string& path) {
  std::string s;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return s;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) s.append(buf, n);
  fclose(f);
  return s;
}

inline bool WriteBytes(const std::string& path, const std::string& data) {
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
  return fclose(f) == 0 && ok;
}

inline bool CopyTo(const std::string& from, const std::string& to) { return CopyFileA(from.c_str(), to.c_str(), FALSE) != 0; }

// What a window shows on the surface of its top-level window (what the operator sees),
// top row first; empty when it cannot be read.
struct Shot {
  int w = 0, h = 0;
  std::vector<Bgr> px;
  Bgr At(int x, int y) const { return px[size_t(y) * w + x]; }
  int CountOf(Bgr c) const {
    int n = 0;
    for (const Bgr& p : px) n += p == c;
    return n;
  }
  bool operator==(const Shot& o) const {
    return w == o.w && h == o.h && memcmp(px.data(), o.px.data(), px.size() * sizeof(Bgr)) == 0;
  }
};

inline Shot ScreenShot(HWND hWnd) {
  Shot s;
  HWND hTop = GetAncestor(hWnd, GA_ROOT);
  RECT rc, top;
  if (!hTop || !GetWindowRect(hWnd, &rc) || !GetWindowRect(hTop, &top)) return s;
  s.w = rc.right - rc.left;
  s.h = rc.bottom - rc.top;
  if (s.w <= 0 || s.h <= 0) return Shot();
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), s.w, -s.h, 1, 24, BI_RGB};
  void* bits = nullptr;
  HDC hdcTop = GetWindowDC(hTop);
  HBITMAP hbm = CreateDIBSection(hdcTop, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC hdcMem = CreateCompatibleDC(hdcTop);
  HGDIOBJ old = SelectObject(hdcMem, hbm);
  BitBlt(hdcMem, 0, 0, s.w, s.h, hdcTop, rc.left - top.left, rc.top - top.top, SRCCOPY);
  GdiFlush();
  const int stride = (s.w * 3 + 3) & ~3;
  s.px.resize(size_t(s.w) * s.h);
  for (int y = 0; y < s.h; ++y) memcpy(&s.px[size_t(y) * s.w], static_cast<BYTE*>(bits) + size_t(stride) * y, size_t(s.w) * 3);
  SelectObject(hdcMem, old);
  DeleteDC(hdcMem);
  DeleteObject(hbm);
  ReleaseDC(hTop, hdcTop);
  return s;
}

// A visible top-level window of a plain class, to hold or own the windows under test.
inline HWND MakeTopWindow(int w, int h, DWORD style = WS_OVERLAPPEDWINDOW | WS_VISIBLE) {
  static const ATOM cls = [] {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "VideoTestTop";
    return RegisterClassA(&wc);
  }();
  return cls ? CreateWindowExA(0, "VideoTestTop", "", style, 0, 0, w, h, nullptr, nullptr, GetModuleHandleA(nullptr),
                               nullptr)
             : nullptr;
}

// n bytes that end where an inaccessible page begins: reading or writing one byte too
// far faults at once.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t n) : m_n(n) {
    const size_t page = 4096, pages = (n + page - 1) / page + 1;
    m_base = static_cast<BYTE*>(VirtualAlloc(nullptr, pages * page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old;
    VirtualProtect(m_base + (pages - 1) * page, page, PAGE_NOACCESS, &old);
    m_p = m_base + (pages - 1) * page - n;
  }
  ~GuardedBuffer() { VirtualFree(m_base, 0, MEM_RELEASE); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;
  BYTE* Data() const { return m_p; }
  size_t Size() const { return m_n; }

 private:
  BYTE* m_base;
  BYTE* m_p;
  size_t m_n;
};

// Registers TalCodec.dll (beside the test program) as the system's decompressor for fourcc.
inline bool RegisterTalCodec(const std::string& exeDir, const char* fourcc) {
  HKEY h = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Drivers32", 0, nullptr,
                      0, KEY_WRITE, nullptr, &h, nullptr) != ERROR_SUCCESS)
    return false;
  const std::string name = std::string("vidc.") + fourcc;
  const std::string dll = exeDir + "TalCodec.dll";
  const bool ok = RegSetValueExA(h, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(dll.c_str()),
                                 DWORD(dll.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(h);
  return ok;
}

}  // namespace vfix
