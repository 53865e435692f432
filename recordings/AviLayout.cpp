#include "recordings/AviLayout.h"

#include <stdio.h>
#include <string.h>

namespace avi {

void RiffBuffer::U32(uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

void RiffBuffer::U16(uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}

void RiffBuffer::Bytes(const void* p, size_t n) {
  const uint8_t* q = static_cast<const uint8_t*>(p);
  b.insert(b.end(), q, q + n);
}

void RiffBuffer::Put32(size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}

size_t RiffBuffer::Open(const char* id, const char* form) {
  Tag(id);
  size_t at = Size();
  U32(0);
  if (form) Tag(form);
  return at;
}

void RiffBuffer::Close(size_t at) {
  Put32(at, uint32_t(Size() - at - 4));
  if (Size() & 1) b.push_back(0);
}

void RiffBuffer::Chunk(const char* id, const void* p, size_t n) {
  size_t at = Open(id);
  Bytes(p, n);
  Put32(at, uint32_t(n));
  if (n & 1) b.push_back(0);
}

void AppendHeaderList(RiffBuffer& f, const std::vector<StreamLayout>& streams) {
  const StreamLayout* first = nullptr;
  for (const StreamLayout& s : streams)
    if (s.video) {
      first = &s;
      break;
    }
  uint32_t maxSample = 0;
  for (const StreamLayout& s : streams)
    if (s.maxSample > maxSample) maxSample = s.maxSample;

  size_t hdrl = f.Open("LIST", "hdrl");
  {
    RiffBuffer a;
    a.U32(first ? uint32_t(1000000.0 * first->scale / first->rate) : 40000);  // dwMicroSecPerFrame
    a.U32(0);                                                                 // dwMaxBytesPerSec
    a.U32(0);                                                                 // dwPaddingGranularity
    a.U32(kAvifHasIndex);                                                     // dwFlags
    a.U32(first ? first->length : 0);                                         // dwTotalFrames
    a.U32(0);                                                                 // dwInitialFrames
    a.U32(uint32_t(streams.size()));                                          // dwStreams
    a.U32(maxSample + 1);                                                     // dwSuggestedBufferSize
    a.U32(first ? uint32_t(first->width) : 0);
    a.U32(first ? uint32_t(first->height) : 0);
    for (int i = 0; i < 4; ++i) a.U32(0);
    f.Chunk("avih", a.b.data(), a.Size());
  }
  for (const StreamLayout& s : streams) {
    size_t strl = f.Open("LIST", "strl");
    RiffBuffer h;
    if (s.video) {
      h.Tag("vids");
      h.U32(s.handler ? s.handler : FourCC("DIB "));
    } else {
      h.Tag("txts");
      h.U32(0);
    }
    h.U32(0);                           // dwFlags
    h.U16(0);                           // wPriority
    h.U16(0);                           // wLanguage
    h.U32(0);                           // dwInitialFrames
    h.U32(s.scale);                     // dwScale
    h.U32(s.rate);                      // dwRate
    h.U32(s.video ? s.start : 0);       // dwStart
    h.U32(s.length);                    // dwLength
    h.U32(s.maxSample + 1);             // dwSuggestedBufferSize
    h.U32(0xFFFFFFFFu);                 // dwQuality
    h.U32(0);                           // dwSampleSize (variable)
    h.U16(0);                           // rcFrame
    h.U16(0);
    h.U16(uint16_t(s.video ? s.width : 0));
    h.U16(uint16_t(s.video ? s.height : 0));
    f.Chunk("strh", h.b.data(), h.Size());
    RiffBuffer fmt;
    if (s.video) {
      const bool rgb = s.compression == 0;
      fmt.U32(40);
      fmt.U32(uint32_t(s.width));
      fmt.U32(uint32_t(s.height));
      fmt.U16(1);
      fmt.U16(24);
      fmt.U32(s.compression);
      fmt.U32(rgb ? uint32_t(DibStride24(s.width) * s.height) : 0);
      for (int i = 0; i < 4; ++i) fmt.U32(0);
    } else {
      fmt.U32(0);  // text streams carry no format of interest; keep a small even chunk
    }
    f.Chunk("strf", fmt.b.data(), fmt.Size());
    f.Close(strl);
  }
  f.Close(hdrl);
}

namespace {
char HexDigit(int n) { return char(n < 10 ? '0' + n : 'A' + n - 10); }
}  // namespace

void ChunkId(int stream, const char* type, char out[5]) {
  out[0] = HexDigit((stream >> 4) & 15);
  out[1] = HexDigit(stream & 15);
  out[2] = type[0];
  out[3] = type[1];
  out[4] = 0;
}

const char* SampleType(const StreamLayout& s) { return s.video ? (s.compression ? "dc" : "db") : "tx"; }

std::vector<uint8_t> TimeChunkData(const std::string& startKey, const std::string& endKey) {
  std::vector<uint8_t> t(36, 0);
  memcpy(&t[0], startKey.data(), startKey.size() < 17 ? startKey.size() : 17);
  memcpy(&t[18], endKey.data(), endKey.size() < 17 ? endKey.size() : 17);
  return t;
}

std::string FullFrameText(int nEvent, int year, int month, int day, int hour, int minute, int second) {
  char s[96];
  snprintf(s, sizeof(s), "Event#%d-%02d:%02d:%02d(%04d/%02d/%02d)", nEvent, hour, minute, second, year, month,
           day);
  return s;
}

std::string ShortFrameText(int nEvent, int hour, int minute, int second, int millisecond) {
  char s[64];
  snprintf(s, sizeof(s), "#%d-%02d:%02d:%02d.%03d(", nEvent, hour, minute, second, millisecond);
  return s;
}

}  // namespace avi
