/*
 * Builds a two-stream AVI in one forward pass and patches its sizes at the end. Create writes
 * provisional headers and opens the movi list. AddFrame then appends a JPEG chunk and a text chunk
 * through WriteChunk, which also extends the in-memory index. Finish appends the index and times,
 * then rewrites the headers from the lengths and largest samples gathered in m_streams. AddFrame
 * and Finish refuse when no file is open, so Create must come first.
 */
#include "export/ClipWriter.h"

#include "core/TimeOps.h"

namespace {

const uint64_t kMaxClipBytes = 0x7FFF0000u;  // the readers seek with 32-bit signed offsets

std::string Key(const SYSTEMTIME& t) { return ts::TimeKey(t); }

}  // namespace

CClipWriter::~CClipWriter() = default;

bool CClipWriter::Write(const void* p, size_t n) {
  // Finish appends the index through this check too, so a clip near the limit can still be refused
  // there.
  if (m_file.Size() + n > kMaxClipBytes) {
    m_dwError = ERROR_FILE_TOO_LARGE;
    return false;
  }
  return m_file.Write(p, n);
}

bool CClipWriter::WriteAt(uint32_t at, const void* p, size_t n) { return m_file.WriteAt(at, p, n); }

bool CClipWriter::Create(const std::string& path, int width, int height, uint32_t rate, uint32_t scale) {
  m_file.Abandon();
  m_streams.assign(2, avi::StreamLayout());
  avi::StreamLayout& v = m_streams[0];
  v.video = true;
  v.handler = avi::FourCC("MJPG");
  v.compression = avi::FourCC("MJPG");
  v.width = width;
  v.height = height;
  v.rate = rate ? rate : 25;
  v.scale = scale ? scale : 1;
  // The text stream shares the video's rate and scale, which keeps sample n of both at the same
  // moment.
  m_streams[1].rate = v.rate;
  m_streams[1].scale = v.scale;
  m_index.b.clear();
  m_nFrames = 0;
  m_nEvent = 1;
  m_dwError = 0;
  if (!m_file.Create(path)) return false;
  // The header list has the same size whatever its counts: written now, rewritten at the end.
  avi::RiffBuffer h;
  h.Open("RIFF", "AVI ");
  avi::AppendHeaderList(h, m_streams);
  m_nMoviSize = uint32_t(h.Open("LIST", "movi"));
  return Write(h.b.data(), h.Size());
}

bool CClipWriter::WriteChunk(int stream, const void* p, size_t n, bool key) {
  char id[5];
  avi::ChunkId(stream, avi::SampleType(m_streams[stream]), id);
  avi::RiffBuffer c;
  c.Tag(id);
  c.U32(uint32_t(n));
  // The first chunk starts 8 bytes after the size field, so its offset is 4, just past the tag.
  const uint32_t at = uint32_t(m_file.Size()) - (m_nMoviSize + 4);  // from the 'movi' tag
  static const uint8_t pad = 0;
  // An odd-sized chunk gets a pad byte so the next starts on an even offset; the recorded size
  // leaves it out.
  if (!Write(c.b.data(), c.Size()) || !Write(p, n) || ((n & 1) && !Write(&pad, 1))) return false;
  m_index.Tag(id);
  m_index.U32(key ? avi::kAviifKeyFrame : 0);
  m_index.U32(at);
  m_index.U32(uint32_t(n));
  avi::StreamLayout& s = m_streams[stream];
  s.length++;
  if (n > s.maxSample) s.maxSample = uint32_t(n);
  return true;
}

bool CClipWriter::AddFrame(const void* jpeg, size_t size, const SYSTEMTIME& t) {
  if (!m_file.IsOpen()) return false;
  // Full form on the first frame, on a new date and every tenth whole second, as the
  // recorder writes them (a short form takes the date of the last full one).
  const bool full = m_nFrames == 0 || ts::CompareDate(t, m_LastFullDate) != 0 ||
                    (t.wMilliseconds == 0 && t.wSecond % 10 == 0);
  const std::string text = full ? avi::FullFrameText(m_nEvent, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond)
                                : avi::ShortFrameText(m_nEvent, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  if (full) m_LastFullDate = t;
  if (!WriteChunk(0, jpeg, size, true) || !WriteChunk(1, text.c_str(), text.size() + 1, true)) return false;
  if (m_nFrames == 0) m_First = t;
  m_Last = t;
  ++m_nFrames;
  // Frames 1 to 50 carry event 1, frame 51 is the first with event 2.
  if (m_nFrames % 50 == 0) ++m_nEvent;
  return true;
}

bool CClipWriter::Finish() {
  if (!m_file.IsOpen()) return false;
  // Taken before the tail is appended, because the index and times lie outside the movi list.
  const uint32_t moviEnd = uint32_t(m_file.Size());
  avi::RiffBuffer tail;
  tail.Chunk("idx1", m_index.b.data(), m_index.Size());
  const std::vector<uint8_t> time = avi::TimeChunkData(m_nFrames ? Key(m_First) : "", m_nFrames ? Key(m_Last) : "");
  tail.Chunk("TIME", time.data(), time.size());
  if (!Write(tail.b.data(), tail.Size())) return false;
  avi::RiffBuffer h;
  h.Open("RIFF", "AVI ");
  // The RIFF size excludes its own 8-byte tag and size, and needs the tail already written.
  h.Put32(4, uint32_t(m_file.Size() - 8));
  avi::AppendHeaderList(h, m_streams);
  avi::RiffBuffer movi;
  movi.U32(moviEnd - m_nMoviSize - 4);
  return WriteAt(0, h.b.data(), h.Size()) && WriteAt(m_nMoviSize, movi.b.data(), 4) && m_file.Finish();
}
