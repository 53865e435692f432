#include "tools/gen/AviWriter.h"

#include <stdio.h>
#include <string.h>

#include "recorder/talcodec/TalFormat.h"
#include "recordings/AviLayout.h"

namespace tsgen {
namespace {

using Buf = avi::RiffBuffer;

int DibStride(int width) { return avi::DibStride24(width); }

}  // namespace

avi::StreamLayout AviWriter::Layout(const Stream& s) {
  avi::StreamLayout l;
  l.video = s.video;
  l.handler = s.desc.fccHandler;
  l.compression = s.desc.biCompression;
  l.width = s.desc.width;
  l.height = s.desc.height;
  l.rate = s.rate;
  l.scale = s.scale;
  l.start = s.desc.start;
  l.length = uint32_t(s.samples);
  l.maxSample = s.maxSample;
  return l;
}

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
  return avi::TimeChunkData(startKey, endKey);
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

  std::vector<avi::StreamLayout> layout;
  for (const Stream& st : m_streams) layout.push_back(Layout(st));
  avi::AppendHeaderList(f, layout);

  size_t movi = f.Open("LIST", "movi");
  const size_t moviTag = movi + 4;  // index offsets count from the 'movi' tag
  Buf idx;
  for (const Chunk& c : m_chunks) {
    char id[5];
    avi::ChunkId(c.stream, avi::SampleType(layout[c.stream]), id);
    const size_t at = f.Size();
    f.Chunk(id, c.data.data(), c.data.size());
    idx.Tag(id);
    idx.U32(c.key ? avi::kAviifKeyFrame : 0);
    idx.U32(uint32_t(at - moviTag));
    idx.U32(uint32_t(c.data.size()));
  }
  f.Close(movi);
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
  return avi::FullFrameText(nEvent, year, month, day, hour, minute, second);
}

std::string ShortFrameText(int nEvent, int hour, int minute, int second, int millisecond) {
  return avi::ShortFrameText(nEvent, hour, minute, second, millisecond);
}

std::string AviTimeKey(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  char s[32];
  // Zero padding keeps each field in place, so keys with in-range fields sort by time as plain
  // text: "20240305090801045".
  snprintf(s, sizeof(s), "%04d%02d%02d%02d%02d%02d%03d", year, month, day, hour, minute, second, millisecond);
  return s;
}

}  // namespace tsgen
