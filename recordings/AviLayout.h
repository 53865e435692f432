// RIFF/AVI layout shared by the writers of AVI files (the generator's recordings and the
// evidence clips): a little-endian chunk buffer, the header list with its stream lists,
// chunk ids and the "TIME" chunk. Portable C++.
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace avi {

const uint32_t kAvifHasIndex = 0x10;
const uint32_t kAviifKeyFrame = 0x10;

inline uint32_t FourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

// Bytes of RIFF chunks, written little-endian.
class RiffBuffer {
 public:
  std::vector<uint8_t> b;
  void U32(uint32_t v);
  void U16(uint16_t v);
  void Tag(const char* s) { b.insert(b.end(), s, s + 4); }
  void Bytes(const void* p, size_t n);
  size_t Size() const { return b.size(); }
  void Put32(size_t at, uint32_t v);
  // Opens a chunk (or LIST/RIFF with a form type); returns the size field's position.
  size_t Open(const char* id, const char* form = nullptr);
  // Sets the size of the chunk opened at `at` and pads it to even size.
  void Close(size_t at);
  void Chunk(const char* id, const void* p, size_t n);
};

// One stream of the header list.
struct StreamLayout {
  bool video = false;        // "vids", else "txts"
  uint32_t handler = 0;      // video: stream handler code (0 writes "DIB ")
  uint32_t compression = 0;  // video: biCompression (0 = BI_RGB)
  int width = 0, height = 0;
  uint32_t rate = 25, scale = 1;
  uint32_t start = 0;        // dwStart
  uint32_t length = 0;       // samples
  uint32_t maxSample = 0;    // largest sample in bytes
};

// Appends LIST 'hdrl': avih from the first video stream, then one LIST 'strl' per stream.
// Its size depends only on the number of streams.
void AppendHeaderList(RiffBuffer& f, const std::vector<StreamLayout>& streams);

// "NNxx" chunk id of a stream (two upper-case hex digits, as Video for Windows numbers them).
void ChunkId(int stream, const char* type, char out[5]);
// Chunk type of a stream's samples: "db" uncompressed video, "dc" compressed, "tx" text.
const char* SampleType(const StreamLayout& s);

// The 36 bytes of a "TIME" chunk: start key, NUL, end key, NUL (each up to 17 characters).
std::vector<uint8_t> TimeChunkData(const std::string& startKey, const std::string& endKey);

// Frame time texts of a "txts" stream, in the recorder's forms.
// Full: "Event#<n>-HH:MM:SS(YYYY/MM/DD)".
std::string FullFrameText(int nEvent, int year, int month, int day, int hour, int minute, int second);
// Short: "#<n>-HH:MM:SS.mmm(" (seconds with three decimals).
std::string ShortFrameText(int nEvent, int hour, int minute, int second, int millisecond);

// Row stride of a bottom-up 24-bit DIB.
inline int DibStride24(int width) { return (width * 3 + 3) & ~3; }

}  // namespace avi
