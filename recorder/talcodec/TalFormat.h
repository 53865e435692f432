// Bitstream of TalCodec: run-length coded 24-bit rows with key and delta frames.
// Header-only so that the codec library, the generator and the tests share it.
//
// Frame = 16-byte header + rows, bottom row first, each row covering exactly
// `width` pixels with these operations:
//   0x00-0x7F  run:     (c + 1) pixels of the following 3-byte B,G,R value
//   0x80-0xBF  literal: (c - 0x7F) pixels follow, 3 bytes each
//   0xC0-0xFF  skip:    (c - 0xBF) pixels kept from the previous picture (delta frames only)
#pragma once
#include <stdint.h>
#include <string.h>
#include <vector>

namespace talfmt {

enum : uint8_t { kKeyFrame = 0, kDeltaFrame = 1 };

#pragma pack(push, 1)
struct FrameHeader {
  char magic[4];     // "TLV1"
  uint16_t width;
  uint16_t height;
  uint8_t type;      // kKeyFrame or kDeltaFrame
  uint8_t reserved[3];
  uint32_t payload;  // bytes of row data after the header
};
#pragma pack(pop)
static_assert(sizeof(FrameHeader) == 16, "frame header is 16 bytes");

inline bool ReadHeader(const void* p, size_t n, FrameHeader* h) {
  if (!p || n < sizeof(FrameHeader)) return false;
  memcpy(h, p, sizeof(*h));
  if (memcmp(h->magic, "TLV1", 4) != 0) return false;
  if (h->width == 0 || h->height == 0 || h->type > kDeltaFrame) return false;
  return h->payload <= n - sizeof(FrameHeader);
}

// Decodes into `ref` (width*3 bytes per row, unpadded, bottom-up), which holds the
// previous picture for delta frames. Returns false on any malformed input; `ref`
// may then be partly overwritten.
inline bool Decode(const void* src, size_t n, std::vector<uint8_t>* ref, int* pWidth, int* pHeight) {
  FrameHeader h;
  if (!ReadHeader(src, n, &h)) return false;
  const size_t rowBytes = size_t(h.width) * 3;
  const size_t total = rowBytes * h.height;
  if (ref->size() != total) {
    if (h.type == kDeltaFrame) return false;  // no picture of this size to apply it to
    ref->assign(total, 0);
  }
  const uint8_t* p = static_cast<const uint8_t*>(src) + sizeof(FrameHeader);
  const uint8_t* end = p + h.payload;
  uint8_t* out = ref->data();
  for (int y = 0; y < h.height; ++y) {
    uint8_t* row = out + rowBytes * y;
    int x = 0;
    while (x < h.width) {
      if (p >= end) return false;
      uint8_t c = *p++;
      int count;
      if (c < 0x80) {
        count = c + 1;
        if (x + count > h.width || end - p < 3) return false;
        for (int i = 0; i < count; ++i) memcpy(row + 3 * (x + i), p, 3);
        p += 3;
      } else if (c < 0xC0) {
        count = c - 0x7F;
        if (x + count > h.width || end - p < 3 * count) return false;
        memcpy(row + 3 * x, p, size_t(3) * count);
        p += 3 * count;
      } else {
        if (h.type != kDeltaFrame) return false;
        count = c - 0xBF;
        if (x + count > h.width) return false;
      }
      x += count;
    }
  }
  if (p != end) return false;
  *pWidth = h.width;
  *pHeight = h.height;
  return true;
}

// Encodes a picture (width*3 bytes per row, unpadded, bottom-up). With `prev`
// (same size) a delta frame is written that skips unchanged pixels.
inline std::vector<uint8_t> Encode(const uint8_t* pic, int width, int height, const uint8_t* prev) {
  std::vector<uint8_t> out(sizeof(FrameHeader));
  const size_t rowBytes = size_t(width) * 3;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = pic + rowBytes * y;
    const uint8_t* prow = prev ? prev + rowBytes * y : nullptr;
    int x = 0;
    while (x < width) {
      if (prow) {
        int s = 0;
        while (x + s < width && s < 64 && memcmp(row + 3 * (x + s), prow + 3 * (x + s), 3) == 0) ++s;
        if (s > 0) {
          out.push_back(uint8_t(0xBF + s));
          x += s;
          continue;
        }
      }
      int r = 1;
      while (x + r < width && r < 128 && memcmp(row + 3 * (x + r), row + 3 * x, 3) == 0) ++r;
      if (r >= 2) {
        out.push_back(uint8_t(r - 1));
        out.insert(out.end(), row + 3 * x, row + 3 * x + 3);
        x += r;
        continue;
      }
      // Literal until a run of two or an unchanged pixel starts.
      int l = 1;
      while (x + l < width && l < 64) {
        const uint8_t* q = row + 3 * (x + l);
        if (x + l + 1 < width && memcmp(q, q + 3, 3) == 0) break;
        if (prow && memcmp(q, prow + 3 * (x + l), 3) == 0) break;
        ++l;
      }
      out.push_back(uint8_t(0x7F + l));
      out.insert(out.end(), row + 3 * x, row + 3 * (x + l));
      x += l;
    }
  }
  FrameHeader h{};
  memcpy(h.magic, "TLV1", 4);
  h.width = uint16_t(width);
  h.height = uint16_t(height);
  h.type = prev ? kDeltaFrame : kKeyFrame;
  h.payload = uint32_t(out.size() - sizeof(FrameHeader));
  memcpy(out.data(), &h, sizeof(h));
  return out;
}

// Copies an unpadded bottom-up picture into DIB rows (stride padded to 4), doubling
// every line when outHeight is twice the picture's height (half-height fields).
inline bool ToDib(const std::vector<uint8_t>& pic, int width, int height, uint8_t* dib, int outHeight) {
  if (outHeight != height && outHeight != 2 * height) return false;
  const size_t rowBytes = size_t(width) * 3;
  const size_t stride = (rowBytes + 3) & ~size_t(3);
  for (int y = 0; y < outHeight; ++y) {
    const uint8_t* s = pic.data() + rowBytes * (outHeight == height ? y : y / 2);
    uint8_t* d = dib + stride * y;
    memcpy(d, s, rowBytes);
    if (stride > rowBytes) memset(d + rowBytes, 0, stride - rowBytes);
  }
  return true;
}

// The handler codes TalCodec serves (compared as written).
inline bool IsServedCode(uint32_t fcc) {
  static const char* const kCodes[] = {"TALV", "TalV", "Talv", "talv", "TALX", "TalX", "Talx", "talx"};
  for (const char* c : kCodes) {
    uint32_t v;
    memcpy(&v, c, 4);
    if (v == fcc) return true;
  }
  return false;
}

}  // namespace talfmt
