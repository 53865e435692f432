/*
 * Collects coded samples in memory, then lays them out as one AVI file. The Add calls append to a
 * single chunk list in call order, which becomes the interleaving of the streams on disk, while
 * per-stream counters gather what the headers need. Build turns this state into bytes without
 * changing it, so it can be called again after more samples are added, and Write stores its
 * result. A stream must be added before its samples, because samples for an unknown index are
 * dropped.
 */
#include "tools/gen/AviWriter.h"

#include <stdio.h>
#include <string.h>

#include "recorder/talcodec/TalFormat.h"

namespace tsgen {
namespace {

// These two flags share a value but belong to different fields: this one to the flags of the main
// header, the next to those of an index entry.
const uint32_t kAvifHasIndex = 0x10;
const uint32_t kAviifKeyFrame = 0x10;

// Growing little-endian byte buffer. Chunk sizes are unknown when a chunk is opened, so Open
// writes a zero and Close patches it; nested chunks must be closed innermost first.
class Buf {
 public:
  std::vector<uint8_t> b;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
  }
  void U16(uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
  }
  // Copies exactly four characters, so s must hold at least four.
  void Tag(const char* s) { b.insert(b.end(), s, s + 4); }
  void Bytes(const void* p, size_t n) {
    const uint8_t* q = static_cast<const uint8_t*>(p);
    b.insert(b.end(), q, q + n);
  }
  size_t Size() const { return b.size(); }
  // Overwrites four bytes that must already exist; it never grows the buffer.
  void Put32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
  }
  // Opens a chunk (or LIST/RIFF with a form type); returns the size field's position.
  size_t Open(const char* id, const char* form = nullptr) {
    Tag(id);
    size_t at = Size();
    U32(0);
    if (form) Tag(form);
    return at;
  }
  void Close(size_t at) {
    // The size leaves out the id and the size field itself but includes a form type. The pad byte
    // comes after this, so it is not counted in the chunk's own size, only in that of the
    // enclosing chunk.
    Put32(at, uint32_t(Size() - at - 4));
    if (Size() & 1) b.push_back(0);
  }
  void Chunk(const char* id, const void* p, size_t n) {
    size_t at = Open(id);
    Bytes(p, n);
    Put32(at, uint32_t(n));
    if (n & 1) b.push_back(0);
  }
};

char HexDigit(int n) { return char(n < 10 ? '0' + n : 'A' + n - 10); }

// "NNxx" chunk id of a stream (two hex digits, as Video for Windows numbers them).
void ChunkId(int stream, const char* type, char out[5]) {
  // Stream 0 with "db" gives "00db"; stream 18 with "dc" gives "12dc".
  out[0] = HexDigit((stream >> 4) & 15);
  out[1] = HexDigit(stream & 15);
  out[2] = type[0];
  out[3] = type[1];
  out[4] = 0;
}

// Rounds a 24-bit row up to a multiple of 4 bytes: width 5 has 15 bytes of pixels and takes 16.
int DibStride(int width) { return (width * 3 + 3) & ~3; }

}  // namespace

int AviWriter::AddVideoStream(const AviVideoDesc& desc) {
  Stream s;
  s.video = true;
  s.desc = desc;
  // AddPicture takes the sample count modulo this interval, so it must not be zero.
  if (s.desc.keyInterval < 1) s.desc.keyInterval = 1;
  // Build divides by the rate and reads it from the stream, not from desc, so the fallback for
  // zero has to be stored here.
  s.rate = desc.rate ? desc.rate : 25;
  s.scale = desc.scale ? desc.scale : 1;
  m_streams.push_back(s);
  return static_cast<int>(m_streams.size()) - 1;
}

int AviWriter::AddTextStream(uint32_t rate, uint32_t scale) {
  Stream s;
  s.rate = rate ? rate : 25;
  s.scale = scale ? scale : 1;
  m_streams.push_back(s);
  return static_cast<int>(m_streams.size()) - 1;
}

int AviWriter::SampleCount(int stream) const {
  if (stream < 0 || stream >= StreamCount()) return 0;
  return m_streams[stream].samples;
}

// Every sample passes through here, pictures and texts included, which keeps the count and the
// largest size in step with the chunk list.
void AviWriter::AddRawFrame(int stream, const void* data, size_t size, bool keyFrame) {
  if (stream < 0 || stream >= StreamCount()) return;
  Chunk c;
  c.stream = stream;
  c.key = keyFrame;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  c.data.assign(p, p + size);
  Stream& s = m_streams[stream];
  s.samples++;
  if (size > s.maxSample) s.maxSample = uint32_t(size);
  m_chunks.push_back(std::move(c));
}

void AviWriter::AddPicture(int stream, const uint8_t* bgr, int stride) {
  if (stream < 0 || stream >= StreamCount() || !m_streams[stream].video) return;
  Stream& s = m_streams[stream];
  const int w = s.desc.width, h = s.desc.height;
  const size_t rowBytes = size_t(w) * 3;
  // A zero or negative stride means tightly packed rows.
  if (stride <= 0) stride = int(rowBytes);
  // Uncompressed pictures depend on no earlier one, so each is a key frame. The buffer starts
  // zeroed, which leaves the row padding at 0.
  if (s.desc.biCompression == 0) {
    const int ds = DibStride(w);
    std::vector<uint8_t> dib(size_t(ds) * h, 0);
    for (int y = 0; y < h; ++y) memcpy(&dib[size_t(ds) * y], bgr + size_t(stride) * y, rowBytes);
    AddRawFrame(stream, dib.data(), dib.size(), true);
    return;
  }
  std::vector<uint8_t> pic(rowBytes * h);
  for (int y = 0; y < h; ++y) memcpy(&pic[rowBytes * y], bgr + size_t(stride) * y, rowBytes);
  // With an interval of 3, samples 0, 3 and 6 are keys. The first picture has no stored
  // predecessor, so the size test makes it a key too, even when raw frames came before it.
  const bool key = s.samples % s.desc.keyInterval == 0 || s.prevPicture.size() != pic.size();
  std::vector<uint8_t> coded = talfmt::Encode(pic.data(), w, h, key ? nullptr : s.prevPicture.data());
  // Must follow Encode, which reads the previous picture. The unencoded pixels are kept as the
  // base for the next delta.
  s.prevPicture.swap(pic);
  AddRawFrame(stream, coded.data(), coded.size(), key);
}

void AviWriter::AddText(int stream, const std::string& text) {
  AddRawFrame(stream, text.c_str(), text.size() + 1, true);
}

std::vector<uint8_t> TimeChunkData(const std::string& startKey, const std::string& endKey) {
  std::vector<uint8_t> t(36, 0);
  // Longer keys are cut to 17 characters, so bytes 17 and 35 stay NUL; shorter keys are filled up
  // with NULs.
  memcpy(&t[0], startKey.data(), startKey.size() < 17 ? startKey.size() : 17);
  memcpy(&t[18], endKey.data(), endKey.size() < 17 ? endKey.size() : 17);
  return t;
}

void AviWriter::SetTimeChunk(const std::string& startKey, const std::string& endKey) {
  const std::vector<uint8_t> t = TimeChunkData(startKey, endKey);
  SetTimeChunkBytes(t.data(), t.size());
}

bool AppendRiffChunk(std::vector<uint8_t>* file, const char* id, const void* data, size_t size) {
  std::vector<uint8_t>& f = *file;
  // 12 bytes are the smallest form: tag, size and form type.
  if (f.size() < 12 || memcmp(f.data(), "RIFF", 4) != 0) return false;
  const uint32_t riff = uint32_t(f[4]) | uint32_t(f[5]) << 8 | uint32_t(f[6]) << 16 | uint32_t(f[7]) << 24;
  size_t end = 8 + size_t(riff);
  // A form that claims more bytes than the file holds is refused, and the file stays unchanged.
  if (end > f.size()) return false;
  Buf c;
  if (end & 1) c.b.push_back(0);  // the RIFF form's last chunk had its pad byte left out
  c.Chunk(id, data, size);
  // Inserts at the end of the form, not of the file, so bytes after the form move back and stay
  // outside it.
  f.insert(f.begin() + end, c.b.begin(), c.b.end());
  // Counts the repair byte as well: a form size of 101 plus a 36-byte payload grows by 1 + 8 + 36
  // to 146.
  const uint32_t grown = uint32_t(riff + c.Size());
  for (int i = 0; i < 4; ++i) f[4 + i] = uint8_t(grown >> (8 * i));
  return true;
}

void AviWriter::SetTimeChunkBytes(const void* data, size_t size) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_time.assign(p, p + size);
  // Build leaves the chunk out when this is false, so an empty call undoes an earlier one.
  m_hasTime = size > 0;
}

std::vector<uint8_t> AviWriter::Build() const {
  Buf f;
  size_t riff = f.Open("RIFF", "AVI ");

  // Main header from the first video stream.
  const Stream* first = nullptr;
  for (const Stream& s : m_streams)
    if (s.video) {
      first = &s;
      break;
    }
  uint32_t maxSample = 0;
  for (const Stream& s : m_streams)
    if (s.maxSample > maxSample) maxSample = s.maxSample;

  size_t hdrl = f.Open("LIST", "hdrl");
  {
    Buf a;
    // Microseconds per frame: rate 25 and scale 1 give 40000, also the value used when there is no
    // video stream.
    a.U32(first ? uint32_t(1000000.0 * first->scale / first->rate) : 40000);  // dwMicroSecPerFrame
    a.U32(0);                                                                 // dwMaxBytesPerSec
    a.U32(0);                                                                 // dwPaddingGranularity
    a.U32(kAvifHasIndex);                                                     // dwFlags
    a.U32(first ? uint32_t(first->samples) : 0);                              // dwTotalFrames
    a.U32(0);                                                                 // dwInitialFrames
    a.U32(uint32_t(m_streams.size()));                                        // dwStreams
    // One above the largest sample, which leaves room for the pad byte of an odd-sized one.
    a.U32(maxSample + 1);                                                     // dwSuggestedBufferSize
    a.U32(first ? uint32_t(first->desc.width) : 0);
    a.U32(first ? uint32_t(first->desc.height) : 0);
    for (int i = 0; i < 4; ++i) a.U32(0);
    f.Chunk("avih", a.b.data(), a.Size());
  }
  for (const Stream& s : m_streams) {
    size_t strl = f.Open("LIST", "strl");
    Buf h;
    if (s.video) {
      h.Tag("vids");
      h.U32(s.desc.fccHandler ? s.desc.fccHandler : AviFourCC("DIB "));
    } else {
      h.Tag("txts");
      h.U32(0);
    }
    h.U32(0);                       // dwFlags
    h.U16(0);                       // wPriority
    h.U16(0);                       // wLanguage
    h.U32(0);                       // dwInitialFrames
    h.U32(s.scale);                 // dwScale
    h.U32(s.rate);                  // dwRate
    // Only video streams carry a start offset; text streams begin at 0.
    h.U32(s.video ? s.desc.start : 0);  // dwStart
    h.U32(uint32_t(s.samples));     // dwLength
    h.U32(s.maxSample + 1);         // dwSuggestedBufferSize
    h.U32(0xFFFFFFFFu);             // dwQuality
    h.U32(0);                       // dwSampleSize (variable)
    h.U16(0);                       // rcFrame
    h.U16(0);
    h.U16(uint16_t(s.video ? s.desc.width : 0));
    h.U16(uint16_t(s.video ? s.desc.height : 0));
    f.Chunk("strh", h.b.data(), h.Size());
    Buf fmt;
    if (s.video) {
      const bool rgb = s.desc.biCompression == 0;
      fmt.U32(40);
      fmt.U32(uint32_t(s.desc.width));
      fmt.U32(uint32_t(s.desc.height));
      fmt.U16(1);
      fmt.U16(24);
      fmt.U32(s.desc.biCompression);
      // The image size is fixed only for uncompressed frames; run-length frames vary, so 0 is
      // written.
      fmt.U32(rgb ? uint32_t(DibStride(s.desc.width) * s.desc.height) : 0);
      for (int i = 0; i < 4; ++i) fmt.U32(0);
    } else {
      fmt.U32(0);  // text streams carry no format of interest; keep a small even chunk
    }
    f.Chunk("strf", fmt.b.data(), fmt.Size());
    f.Close(strl);
  }
  f.Close(hdrl);

  size_t movi = f.Open("LIST", "movi");
  // Open returned the position of the size field, and the tag follows its 4 bytes. The first
  // sample chunk therefore gets offset 4.
  const size_t moviTag = movi + 4;  // index offsets count from the 'movi' tag
  Buf idx;
  for (const Chunk& c : m_chunks) {
    const Stream& s = m_streams[c.stream];
    char id[5];
    ChunkId(c.stream, s.video ? (s.desc.biCompression ? "dc" : "db") : "tx", id);
    // Taken before the chunk is written, so the entry points at the chunk's id, not at its data.
    const size_t at = f.Size();
    f.Chunk(id, c.data.data(), c.data.size());
    idx.Tag(id);
    idx.U32(c.key ? kAviifKeyFrame : 0);
    idx.U32(uint32_t(at - moviTag));
    // The index holds the unpadded size, the same as in the chunk header.
    idx.U32(uint32_t(c.data.size()));
  }
  f.Close(movi);
  // The index is gathered in its own buffer because it must come after the closed movi list.
  f.Chunk("idx1", idx.b.data(), idx.Size());
  if (m_hasTime) f.Chunk("TIME", m_time.data(), m_time.size());
  f.Close(riff);
  return f.b;
}

bool AviWriter::Write(const std::string& path, std::string* pError) const {
  std::vector<uint8_t> data = Build();
  FILE* fp = fopen(path.c_str(), "wb");
  if (!fp) {
    if (pError) *pError = "cannot create " + path;
    return false;
  }
  const bool ok = fwrite(data.data(), 1, data.size(), fp) == data.size();
  // Buffered bytes may reach the disk only on closing, so a failed close counts as a failed write.
  // It runs even after a short write, so the handle is released.
  const bool closed = fclose(fp) == 0;
  if (!(ok && closed)) {
    if (pError) *pError = "cannot write " + path;
    return false;
  }
  return true;
}

std::string FullFrameText(int nEvent, int year, int month, int day, int hour, int minute, int second) {
  char s[96];
  // Event 7 at 09:08:01 on 5 March 2024 gives "Event#7-09:08:01(2024/03/05)".
  snprintf(s, sizeof(s), "Event#%d-%02d:%02d:%02d(%04d/%02d/%02d)", nEvent, hour, minute, second, year, month,
           day);
  return s;
}

std::string ShortFrameText(int nEvent, int hour, int minute, int second, int millisecond) {
  char s[64];
  // Ends with the opening parenthesis, as in "#7-09:08:01.045(".
  snprintf(s, sizeof(s), "#%d-%02d:%02d:%02d.%03d(", nEvent, hour, minute, second, millisecond);
  return s;
}

std::string AviTimeKey(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  char s[32];
  // Zero padding keeps each field in place, so keys with in-range fields sort by time as plain
  // text: "20240305090801045".
  snprintf(s, sizeof(s), "%04d%02d%02d%02d%02d%02d%03d", year, month, day, hour, minute, second, millisecond);
  return s;
}

}  // namespace tsgen
