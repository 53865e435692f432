// Small RIFF/AVI writer for recordings: video streams (uncompressed 24-bit or the
// TalCodec run-length format), "txts" frame-time text streams, and the file-level
// "TIME" chunk after the index. Portable C++ (no Windows headers).
//
// File layout (what Video for Windows readers, Wine's included, expect):
//   RIFF 'AVI '
//     LIST 'hdrl'  avih (AVIF_HASINDEX), then one LIST 'strl' (strh, strf) per stream
//     LIST 'movi'  'NNdb'/'NNdc' frames, 'NNtx' texts, in the order added, padded to even size
//     idx1         one entry per chunk, offsets relative to the 'movi' tag
//     TIME         36 bytes: start key, NUL, end key, NUL
#pragma once
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "recordings/AviLayout.h"

namespace tsgen {

inline uint32_t AviFourCC(const char* s) {
  return uint32_t(uint8_t(s[0])) | uint32_t(uint8_t(s[1])) << 8 | uint32_t(uint8_t(s[2])) << 16 |
         uint32_t(uint8_t(s[3])) << 24;
}

struct AviVideoDesc {
  int width = 0;               // picture size as stored
  int height = 0;
  uint32_t fccHandler = 0;     // stream handler code; 0 writes "DIB " for uncompressed
  uint32_t biCompression = 0;  // 0 (BI_RGB) or AviFourCC("TALV")/("TALX")... for the run-length format
  uint32_t rate = 25;          // frames per second = rate / scale
  uint32_t scale = 1;
  uint32_t start = 0;          // first frame number (dwStart)
  int keyInterval = 1;         // run-length pictures: every n-th picture is a key frame
};

class AviWriter {
 public:
  // Streams are numbered in the order they are added.
  int AddVideoStream(const AviVideoDesc& desc);
  int AddTextStream(uint32_t rate = 25, uint32_t scale = 1);

  // Appends a picture: bottom-up 24-bit BGR rows, `stride` bytes apart (0 = width * 3).
  // Uncompressed streams store DIB rows padded to 4 bytes; run-length streams encode
  // key or delta frames by the stream's key interval.
  void AddPicture(int stream, const uint8_t* bgr, int stride = 0);
  // Appends an already coded sample as it stands.
  void AddRawFrame(int stream, const void* data, size_t size, bool keyFrame);
  // Appends a text sample, stored with its terminating NUL.
  void AddText(int stream, const std::string& text);

  // The "TIME" chunk from two 17-digit keys (each written up to 17 characters, NUL-padded).
  void SetTimeChunk(const std::string& startKey, const std::string& endKey);
  // Any "TIME" chunk content (for damaged files); empty removes the chunk.
  void SetTimeChunkBytes(const void* data, size_t size);

  std::vector<uint8_t> Build() const;
  bool Write(const std::string& path, std::string* pError = nullptr) const;

  int StreamCount() const { return static_cast<int>(m_streams.size()); }
  int SampleCount(int stream) const;

 private:
  struct Stream {
    bool video = false;
    AviVideoDesc desc;
    uint32_t rate = 25, scale = 1;
    int samples = 0;
    uint32_t maxSample = 0;
    std::vector<uint8_t> prevPicture;  // last picture, unpadded rows (run-length deltas)
  };
  struct Chunk {
    int stream;
    bool key;
    std::vector<uint8_t> data;
  };
  static avi::StreamLayout Layout(const Stream& s);
  std::vector<Stream> m_streams;
  std::vector<Chunk> m_chunks;
  std::vector<uint8_t> m_time;
  bool m_hasTime = false;
};

// Frame time texts in the recorder's forms.
// Full: "Event#<n>-HH:MM:SS(YYYY/MM/DD)".
std::string FullFrameText(int nEvent, int year, int month, int day, int hour, int minute, int second);
// Short: "#<n>-HH:MM:SS.mmm(" (seconds with three decimals).
std::string ShortFrameText(int nEvent, int hour, int minute, int second, int millisecond);
// The 36 bytes of a "TIME" chunk: start key, NUL, end key, NUL.
std::vector<uint8_t> TimeChunkData(const std::string& startKey, const std::string& endKey);
// Adds a chunk at the end of the RIFF form of a file written elsewhere (another writer's
// recording), growing the form's size; false when file holds no RIFF form.
bool AppendRiffChunk(std::vector<uint8_t>* file, const char* id, const void* data, size_t size);

// 17-digit time key "YYYYMMDDhhmmssmmm".
std::string AviTimeKey(int year, int month, int day, int hour, int minute, int second, int millisecond);

}  // namespace tsgen
