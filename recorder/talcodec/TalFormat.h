// Bitstream of TalCodec: run-length coded 24-bit rows with key and delta frames.
// Header-only so that the codec library, the generator and the tests share it; the
// decoding half needs no C++ library (the codec library links none, see TalCodec.cpp).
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

// Largest picture a frame may declare (the decoder's reference picture is this big).
const uint32_t kMaxPixels = 4096u * 4096u;

inline bool ReadHeader(const void* p, size_t n, FrameHeader* h) {
  if (!p || n < sizeof(FrameHeader)) return false;
  memcpy(h, p, sizeof(*h));
  if (memcmp(h->magic, "TLV1", 4) != 0) return false;
  if (h->width == 0 || h->height == 0 || h->type > kDeltaFrame) return false;
  if (uint32_t(h->width) * h->height > kMaxPixels) return false;
  return h->payload <= n - sizeof(FrameHeader);
}

// Bytes of the unpadded picture of a frame header.
inline size_t PictureBytes(const FrameHeader& h) { return size_t(h.width) * 3 * h.height; }

// Decodes the frame src (n bytes, header checked by ReadHeader into *h) into ref, the
// unpadded bottom-up picture of exactly PictureBytes(*h) bytes. A delta frame applies to
// what ref holds, so it needs bRefValid (ref holds the previous picture of this size).
// Returns false on any malformed input; ref may then be partly overwritten.
inline bool DecodeInto(const void* src, const FrameHeader& h, uint8_t* ref, bool bRefValid) {
  if (h.type == kDeltaFrame && !bRefValid) return false;
  const size_t rowBytes = size_t(h.width) * 3;
  const uint8_t* p = static_cast<const uint8_t*>(src) + sizeof(FrameHeader);
  const uint8_t* end = p + h.payload;
  for (int y = 0; y < h.height; ++y) {
    uint8_t* row = ref + rowBytes * y;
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
  return p == end;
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

// Copies an unpadded bottom-up picture into DIB rows (stride padded to 4) of a buffer of
// cap bytes, doubling every line when outHeight is twice the picture's height
// (half-height fields). False (nothing written) when the rows do not fit.
inline bool ToDib(const uint8_t* pic, int width, int height, uint8_t* dib, size_t cap, int outHeight) {
  if (width <= 0 || height <= 0 || (outHeight != height && outHeight != 2 * height)) return false;
  const size_t rowBytes = size_t(width) * 3;
  const size_t stride = (rowBytes + 3) & ~size_t(3);
  if (!dib || uint64_t(stride) * uint64_t(outHeight) > cap) return false;
  for (int y = 0; y < outHeight; ++y) {
    const uint8_t* s = pic + rowBytes * (outHeight == height ? y : y / 2);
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
