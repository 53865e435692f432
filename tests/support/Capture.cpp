// Window pictures: BitBlt from the window DC into a 24-bit DIB section, saved as PNG
// (stored deflate blocks: no compression library needed).
#include <cstdio>
#include <cstring>
#include <vector>

#include "tests/support/TestSupport.h"

namespace tstest {

namespace {

// CRC-32 as PNG uses it, one table lookup per byte; the table is filled on the first call. The
// inversions at start and end cancel when an earlier result is passed as crc, so a checksum can be
// continued over a second buffer.
unsigned long Crc32(const unsigned char* p, size_t n, unsigned long crc = 0) {
  static unsigned long table[256];
  static bool init = false;
  if (!init) {
    for (unsigned long i = 0; i < 256; ++i) {
      unsigned long c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
      table[i] = c;
    }
    init = true;
  }
  crc ^= 0xFFFFFFFFUL;
  for (size_t i = 0; i < n; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFUL;
}

// PNG stores numbers with the high byte first: 0x01020304 becomes 01 02 03 04.
void Put32(std::vector<unsigned char>& v, unsigned long x) {
  v.push_back((x >> 24) & 0xFF);
  v.push_back((x >> 16) & 0xFF);
  v.push_back((x >> 8) & 0xFF);
  v.push_back(x & 0xFF);
}

// The length counts the data alone, while the CRC covers type and data, hence the joined body.
// IEND has length 0 and a CRC over its four letters.
void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data) {
  Put32(out, static_cast<unsigned long>(data.size()));
  std::vector<unsigned char> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  Put32(out, Crc32(body.data(), body.size()));
}

}  // namespace

bool WritePng(const std::string& path, const BYTE* pBits, int w, int h, int stride) {
  std::vector<unsigned char> raw;
  raw.reserve(static_cast<size_t>(h) * (w * 3 + 1));
  for (int y = 0; y < h; ++y) {
    const BYTE* row = pBits + static_cast<size_t>(h - 1 - y) * stride;  // bottom-up
    // Each PNG row starts with its filter type; 0 means the bytes are unfiltered.
    raw.push_back(0);
    for (int x = 0; x < w; ++x) {
      // DIB pixels are stored blue, green, red; PNG wants red first.
      raw.push_back(row[x * 3 + 2]);
      raw.push_back(row[x * 3 + 1]);
      raw.push_back(row[x * 3 + 0]);
    }
  }
  std::vector<unsigned char> z = {0x78, 0x01};
  size_t pos = 0;
  // Adler-32 over the uncompressed bytes, which ends the zlib stream. Reducing at each step keeps
  // both sums below 65521.
  unsigned long a = 1, b = 0;
  for (unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block has a 16-bit length, so longer data is split: 100 x 300 pixels make 300 * 301 =
  // 90300 bytes, in blocks of 65535 and 24765. Each length is written low byte first, then again
  // inverted, and the last block alone has its final bit set.
  do {
    size_t n = raw.size() - pos;
    if (n > 65535) n = 65535;
    bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(n & 0xFF);
    z.push_back((n >> 8) & 0xFF);
    z.push_back(~n & 0xFF);
    z.push_back((~n >> 8) & 0xFF);
    z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
    pos += n;
  } while (pos < raw.size());
  Put32(z, (b << 16) | a);

  std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<unsigned char> ihdr;
  Put32(ihdr, w);
  Put32(ihdr, h);
  // 8 bits per sample, colour type 2 (RGB), then the standard compression and filter methods and
  // no interlacing.
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});
  Chunk(png, "IHDR", ihdr);
  Chunk(png, "IDAT", z);
  Chunk(png, "IEND", {});
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) return false;
  fwrite(png.data(), 1, png.size(), f);
  fclose(f);
  return true;
}

bool CaptureWindow(HWND hWnd, WindowPicture* pOut) {
  RECT rc;
  if (!GetWindowRect(hWnd, &rc)) return false;
  int w = rc.right - rc.left, h = rc.bottom - rc.top;
  if (w <= 0 || h <= 0) return false;
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = w;
  // A positive height makes the rows bottom-up, as WritePng and WindowPicture::At expect.
  bi.bmiHeader.biHeight = h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HDC hdcWin = GetWindowDC(hWnd);
  HBITMAP hbm = CreateDIBSection(hdcWin, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC hdcMem = CreateCompatibleDC(hdcWin);
  HGDIOBJ old = SelectObject(hdcMem, hbm);
  BitBlt(hdcMem, 0, 0, w, h, hdcWin, 0, 0, SRCCOPY);
  // GDI may batch the BitBlt; the flush makes it finish before bits is read directly.
  GdiFlush();
  // DIB rows are padded to 4 bytes: 5 pixels take 15 bytes and a stride of 16.
  const int stride = ((w * 3) + 3) & ~3;
  pOut->nWidth = w;
  pOut->nHeight = h;
  pOut->nStride = stride;
  pOut->bits.assign(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + static_cast<size_t>(stride) * h);
  // The pixels belong to hbm, so they are copied out before it is deleted, and it must leave the
  // DC before that.
  SelectObject(hdcMem, old);
  DeleteDC(hdcMem);
  DeleteObject(hbm);
  ReleaseDC(hWnd, hdcWin);
  return true;
}

COLORREF WindowPicture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= nWidth || y >= nHeight) return CLR_INVALID;
  const BYTE* p = bits.data() + static_cast<size_t>(nHeight - 1 - y) * nStride + x * 3;
  return RGB(p[2], p[1], p[0]);
}

std::string SavePicturePng(const WindowPicture& pic, const std::string& name) {
  std::string dir = ExeDir() + "..\\captures\\";
  CreateDirectoryA(dir.c_str(), nullptr);
  std::string path = dir + name + ".png";
  return WritePng(path, pic.bits.data(), pic.nWidth, pic.nHeight, pic.nStride) ? path : "";
}

std::string CaptureWindowPng(HWND hWnd, const std::string& name) {
  WindowPicture pic;
  if (!CaptureWindow(hWnd, &pic)) return "";
  return SavePicturePng(pic, name);
}

}  // namespace tstest
