/*
 * Walks the structure of an AVI file before the reader gets it and yields either success or the
 * reason for the first rule broken. Checker splits each range into chunks, fills its list of
 * streams from the header list, then counts samples from the index, the movi list or both, and
 * last compares those counts with the lengths the headers declare, so the header list has to be
 * handled first. It reaches the bytes through IAviBytes, which is backed here by a memory range or
 * by a file with a small block cache. CCheckedRecording runs the check on a path and keeps the
 * file open for its own lifetime, so the content that was checked is still the content when the
 * reader opens it.
 */
#include "recordings/AviCheck.h"

#include <windows.h>

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <vector>

#include "recordings/RecordingCodecs.h"

namespace {

const uint32_t kRiff = MakeFourCC("RIFF"), kList = MakeFourCC("LIST"), kAvi = MakeFourCC("AVI "),
               kHdrl = MakeFourCC("hdrl"), kMovi = MakeFourCC("movi"), kAvih = MakeFourCC("avih"),
               kStrl = MakeFourCC("strl"), kStrh = MakeFourCC("strh"), kStrf = MakeFourCC("strf"),
               kStrd = MakeFourCC("strd"), kStrn = MakeFourCC("strn"), kJunk = MakeFourCC("JUNK"),
               kPadd = MakeFourCC("padd"), kIdx1 = MakeFourCC("idx1"), kTime = MakeFourCC("TIME"),
               kRec = MakeFourCC("rec "), kVids = MakeFourCC("vids"), kAuds = MakeFourCC("auds"),
               kTxts = MakeFourCC("txts");

const uint32_t kAvifHasIndex = 0x10;
const size_t kMainHeaderSize = 56;
const size_t kStreamHeaderSize = 56;
const size_t kBitmapHeaderSize = 40;
const size_t kWaveFormatSize = 16;
// Two fields of 18 bytes, each with room for a 17-character key and its NUL.
const size_t kTimeChunkBytes = 36;
const size_t kMaxStreamName = 4096;
// Bounds the vector that Children builds, since a file made of empty 8-byte chunks would otherwise
// cost one Chunk in memory for every 8 bytes.
const size_t kMaxChildren = kAviMaxIndexEntries;
// The movi list itself is depth 0, so lists may be entered from depth 0 and 1, and a list found at
// depth 2 is refused. This also bounds the recursion of WalkMovi.
const int kMaxMoviDepth = 2;

// Assembled byte by byte, so the pointer needs no alignment; callers pass offsets inside raw
// header buffers.
uint32_t U32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Takes the low byte first, which is the order of the characters in the file. Bytes outside
// printable ASCII become '?', so an id taken from a damaged file cannot put control characters
// into the reason text.
std::string FccText(uint32_t f) {
  std::string s;
  for (int i = 0; i < 4; ++i) {
    const char c = char((f >> (8 * i)) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return s;
}

// The stream number the reader takes from a chunk id ("00dc" -> 0), computed as it does
// (the two characters as upper-case hex digits, anything else gives odd numbers).
uint16_t StreamOfChunk(uint32_t ckid) {
  // Lower-case letters are not folded: 'a' gives 97 + 10 - 65 = 42. "01wb" gives stream 1, while
  // "ix00" gives 50 * 16 + 65 = 865. A character below '0' gives a negative digit, which the cast
  // to 16 bits can turn into a large number: "0 " becomes 65520. Callers therefore compare the
  // result with the number of streams before using it as a subscript.
  auto hex = [](int c) { return c >= 'A' ? c + 10 - 'A' : c - '0'; };
  return uint16_t((hex(int(ckid & 0xFF)) << 4) + hex(int((ckid >> 8) & 0xFF)));
}

// Positions are 64-bit so that adding a 32-bit size cannot wrap. End() leaves out the pad byte
// that follows an odd-sized chunk. For lists, Data() points at the 4-byte type, so their children
// start at Data() + 4.
struct Chunk {
  uint32_t id = 0;
  uint32_t type = 0;  // form or list type of RIFF and LIST chunks
  uint32_t size = 0;
  int64_t pos = 0;    // of the chunk header
  int64_t Data() const { return pos + 8; }
  int64_t End() const { return pos + 8 + int64_t(size); }
  bool IsList(uint32_t t) const { return id == kList && type == t; }
  bool IsPadding() const { return id == kJunk || id == kPadd; }
};

struct Stream {
  uint32_t type = 0;
  uint32_t scale = 0, rate = 0, start = 0, length = 0, sampleSize = 0;
  uint32_t samples = 0;  // what the reader's index gives the stream
};

class Checker {
 public:
  explicit Checker(IAviBytes& b) : m_b(b) {}

  AviCheck Run() {
    m_r.bOk = Check();
    if (m_r.bOk) m_r.strReason.clear();
    return m_r;
  }

 private:
  // Returns false in every case, so a check can record its reason and leave in one statement. Text
  // beyond 255 characters is cut off.
  bool Fail(const char* fmt, ...) {
    char sz[256];
    va_list a;
    va_start(a, fmt);
    vsnprintf(sz, sizeof(sz), fmt, a);
    va_end(a);
    m_r.strReason = sz;
    return false;
  }

  bool ReadAt(int64_t pos, void* p, size_t n) { return m_b.Read(pos, p, n); }

  // The chunks of [begin, end): every header and every chunk lies inside the range,
  // lists hold at least their type, and nothing is left over between them.
  bool Children(int64_t begin, int64_t end, const char* where, std::vector<Chunk>* out) {
    // On failure the vector may hold the chunks found so far; callers leave at once and do not use
    // it.
    out->clear();
    int64_t pos = begin;
    while (pos < end) {
      // A chunk header takes 8 bytes, so a shorter rest cannot be a chunk.
      if (end - pos < 8) return Fail("%lld stray bytes at the end of %s", (long long)(end - pos), where);
      if (out->size() >= kMaxChildren) return Fail("more than %u chunks in %s", unsigned(kMaxChildren), where);
      // Holds the 8 header bytes plus the 4 bytes of a list type, which are read separately
      // because an ordinary chunk may have no data.
      uint8_t h[12];
      if (!ReadAt(pos, h, 8)) return Fail("%s cut short at %lld", where, (long long)pos);
      Chunk c;
      c.id = U32(h);
      c.size = U32(h + 4);
      c.pos = pos;
      // Tested before the type is read and before pos moves on, so later code can rely on Data()
      // and End() lying within the parent.
      if (c.End() > end)
        return Fail("chunk '%s' at %lld of %u bytes reaches beyond %s", FccText(c.id).c_str(), (long long)pos,
                    c.size, where);
      if (c.id == kList || c.id == kRiff) {
        if (c.size < 4) return Fail("list at %lld of %u bytes has no type", (long long)pos, c.size);
        if (!ReadAt(pos + 8, h + 8, 4)) return Fail("%s cut short at %lld", where, (long long)pos);
        c.type = U32(h + 8);
      }
      out->push_back(c);
      // Chunks start at even distances, so 5 bytes of data are followed by one pad byte. If the
      // last chunk is odd-sized and its pad byte is missing, pos ends at end + 1; the loop stops
      // there and the range is accepted.
      pos = c.End() + (c.size & 1);
    }
    return true;
  }

  // A chunk the reader keeps among the file's extra chunks (it skips padding).
  void Keep(const Chunk& c) {
    if (!c.IsPadding()) m_extras.push_back(c);
  }

  bool Check() {
    const int64_t size = m_b.Size();
    if (size < 12) return Fail("%lld bytes: shorter than a RIFF header", (long long)size);
    if (size > kAviMaxFileSize) return Fail("%lld bytes: larger than the reader's offsets reach", (long long)size);
    uint8_t h[12];
    if (!ReadAt(0, h, 12)) return Fail("unreadable");
    if (U32(h) != kRiff || U32(h + 8) != kAvi) return Fail("not a RIFF 'AVI ' file");
    const uint32_t riffSize = U32(h + 4);
    // The RIFF size counts from the form type, hence the minimum of 4 and the 8 added for the id
    // and size fields. Bytes after the form are allowed and are not looked at.
    if (riffSize < 4 || 8 + int64_t(riffSize) > size)
      return Fail("RIFF size %u beyond the file of %lld bytes", riffSize, (long long)size);

    std::vector<Chunk> top;
    if (!Children(12, 8 + int64_t(riffSize), "the RIFF form", &top)) return false;

    // One index runs through all the steps below, which enforces the order: header list, then movi
    // list, then index. Chunks passed over on the way go to m_extras in file order, which the pad
    // check at the end depends on.
    size_t i = 0;
    while (i < top.size() && !top[i].IsList(kHdrl)) Keep(top[i++]);
    if (i == top.size()) return Fail("no 'hdrl' list");
    if (!CheckHeaderList(top[i++])) return false;

    while (i < top.size() && !top[i].IsList(kMovi)) Keep(top[i++]);
    if (i == top.size()) return Fail("no 'movi' list after the header list");
    const Chunk movi = top[i++];

    // The first index after the movi list is the reader's; it keeps every other chunk.
    const Chunk* idx1 = nullptr;
    // idx1 points into top, which must not grow or shrink from here on. A second index counts as
    // an extra chunk.
    for (; i < top.size(); ++i) {
      if (!idx1 && top[i].id == kIdx1) idx1 = &top[i];
      else Keep(top[i]);
    }

    const bool hasIndexFlag = (m_mainFlags & kAvifHasIndex) != 0;
    // An empty index counts as none: with the flag set the file is refused, without it the movi
    // walk has to supply the samples.
    if (idx1 && idx1->size > 0) {
      if (!CheckIndex(*idx1, movi)) return false;
    } else if (hasIndexFlag) {
      return Fail("the main header announces an index the file does not have");
    }
    // Without the flag the reader also walks the movi list itself.
    if (!hasIndexFlag && !WalkMovi(movi.Data() + 4, movi.End(), movi, 0)) return false;

    for (size_t s = 0; s < m_streams.size(); ++s) {
      const Stream& st = m_streams[s];
      // With a fixed sample size the length counts units of that size, not chunks, so it cannot be
      // compared with the number of index entries. Audio streams leave here because
      // CheckStreamList gives them their block size.
      if (st.sampleSize != 0) continue;
      // Widened to 64 bits because the lengths of stream types other than video and text have not
      // been limited, and a 32-bit sum could wrap to a small value.
      if (uint64_t(st.start) + st.length > st.samples)
        return Fail("stream %u: %u samples from %u, but %u in the index", unsigned(s), st.length, st.start,
                    st.samples);
    }

    // Looking for the "TIME" chunk the reader steps over its extra chunks without their
    // pad bytes: every chunk before it (all of them when there is none) must be even-sized.
    for (const Chunk& c : m_extras) {
      // Chunks after the first "TIME" chunk may be odd-sized, because the search ends here.
      if (c.id == kTime) {
        m_r.bTimeChunk = true;
        if (!CheckTimeChunk(c)) return false;
        break;
      }
      if (c.size & 1)
        return Fail("odd-sized chunk '%s' at %lld among the file's extra chunks", FccText(c.id).c_str(),
                    (long long)c.pos);
    }
    return true;
  }

  bool CheckHeaderList(const Chunk& hdrl) {
    std::vector<Chunk> c;
    if (!Children(hdrl.Data() + 4, hdrl.End(), "the 'hdrl' list", &c)) return false;
    size_t i = 0;
    while (i < c.size() && c[i].id != kAvih) Keep(c[i++]);
    if (i == c.size()) return Fail("no main header 'avih'");
    // The size must match exactly, unlike stream headers, which may be longer than the part read.
    if (c[i].size != kMainHeaderSize) return Fail("main header of %u bytes, not %u", c[i].size, unsigned(kMainHeaderSize));
    uint8_t avih[kMainHeaderSize];
    if (!ReadAt(c[i].Data(), avih, sizeof(avih))) return Fail("main header cut short");
    // Flags are at byte 12 of the main header and the stream count at byte 24. Check uses the
    // flags later to choose between the index and the movi walk.
    m_mainFlags = U32(avih + 12);
    const uint32_t nStreams = U32(avih + 24);
    if (nStreams < 1 || nStreams > uint32_t(kAviMaxStreams)) return Fail("%u streams", nStreams);
    ++i;
    // The reader takes the chunks right after the main header as the stream lists.
    for (uint32_t s = 0; s < nStreams; ++s, ++i) {
      if (i == c.size()) return Fail("%u stream lists for %u streams", s, nStreams);
      if (!c[i].IsList(kStrl))
        return Fail("chunk '%s' where the list of stream %u belongs", FccText(c[i].id).c_str(), s);
      if (!CheckStreamList(c[i], s)) return false;
    }
    // Extra chunks are accepted after the last stream list, but not between the lists.
    for (; i < c.size(); ++i) Keep(c[i]);
    if (m_r.nVideoStreams == 0) return Fail("no video stream");
    return true;
  }

  bool CheckStreamList(const Chunk& strl, uint32_t s) {
    std::vector<Chunk> c;
    if (!Children(strl.Data() + 4, strl.End(), "a stream list", &c)) return false;
    Stream st;
    // Points into c, so c must stay unchanged until the format has been checked below.
    const Chunk* strf = nullptr;
    bool haveHeader = false, haveData = false;
    for (const Chunk& k : c) {
      if (k.id == kStrh) {
        // Duplicates are refused, so it does not matter whether the reader would take the first or
        // the last one.
        if (haveHeader) return Fail("stream %u has two headers", s);
        if (k.size < kStreamHeaderSize) return Fail("stream %u header of %u bytes", s, k.size);
        uint8_t h[kStreamHeaderSize];
        if (!ReadAt(k.Data(), h, sizeof(h))) return Fail("stream %u header cut short", s);
        st.type = U32(h);
        st.scale = U32(h + 20);
        st.rate = U32(h + 24);
        st.start = U32(h + 28);
        st.length = U32(h + 32);
        st.sampleSize = U32(h + 44);
        haveHeader = true;
      } else if (k.id == kStrf) {
        if (!haveHeader) return Fail("stream %u format before its header", s);
        if (strf) return Fail("stream %u has two formats", s);
        strf = &k;
      } else if (k.id == kStrd) {
        if (haveData) return Fail("stream %u has two codec data chunks", s);
        haveData = true;
      } else if (k.id == kStrn) {
        // Read as text up to its NUL.
        if (k.size > kMaxStreamName) return Fail("stream %u name of %u bytes", s, k.size);
        std::vector<uint8_t> name(k.size);
        if (k.size && !ReadAt(k.Data(), name.data(), name.size())) return Fail("stream %u name cut short", s);
        // The empty test comes first because data() of an empty vector may be null. A name that
        // fills its chunk without a NUL would make a text read run on past its end.
        if (name.empty() || !memchr(name.data(), 0, name.size())) return Fail("stream %u name without its NUL", s);
      }
    }
    if (!haveHeader) return Fail("stream %u without a header", s);

    // Other stream types skip these limits, but if their sample size is 0 their length is still
    // compared with the counted samples in Check.
    if (st.type == kVids || st.type == kTxts) {
      if (st.sampleSize != 0) return Fail("stream %u: fixed sample size %u", s, st.sampleSize);
      if (!CheckRate(st, s)) return false;
      // Each value is limited on its own, which also keeps their sum small.
      if (st.length > kAviMaxSamples || st.start > kAviMaxSamples)
        return Fail("stream %u: %u samples from %u", s, st.length, st.start);
    }
    if (st.type == kVids) {
      if (!strf) return Fail("video stream %u without a format", s);
      if (!CheckVideoFormat(*strf, s)) return false;
      ++m_r.nVideoStreams;
    } else if (st.type == kAuds) {
      if (!strf || strf->size < kWaveFormatSize) return Fail("audio stream %u without a sound format", s);
      uint8_t w[kWaveFormatSize];
      if (!ReadAt(strf->Data(), w, sizeof(w))) return Fail("stream %u format cut short", s);
      const uint32_t samplesPerSec = U32(w + 4);
      const uint16_t blockAlign = U16(w + 12);
      if (blockAlign == 0 || samplesPerSec == 0) return Fail("audio stream %u: block %u, %u per second", s, blockAlign, samplesPerSec);
      // Replaces whatever the stream header said. The value is not 0 at this point, so Check
      // leaves the stream out of the sample comparison.
      st.sampleSize = blockAlign;  // the reader takes the block size as the sample size
    }
    // The position in m_streams is the stream number. CheckHeaderList calls this in file order,
    // and StreamOfChunk results are used as subscripts into the vector.
    m_streams.push_back(st);
    return true;
  }

  bool CheckRate(const Stream& st, uint32_t s) {
    if (st.scale == 0 || st.rate == 0) return Fail("stream %u: rate %u / scale %u", s, st.rate, st.scale);
    // Between one sample a day and kAviMaxFps a second.
    if (uint64_t(st.rate) > uint64_t(st.scale) * kAviMaxFps || uint64_t(st.rate) * 86400 < st.scale)
      return Fail("stream %u: rate %u / scale %u", s, st.rate, st.scale);
    return true;
  }

  bool CheckVideoFormat(const Chunk& strf, uint32_t s) {
    if (strf.size < kBitmapHeaderSize) return Fail("video stream %u format of %u bytes", s, strf.size);
    uint8_t b[kBitmapHeaderSize];
    if (!ReadAt(strf.Data(), b, sizeof(b))) return Fail("stream %u format cut short", s);
    const uint32_t biSize = U32(b);
    const int32_t w = int32_t(U32(b + 4)), h = int32_t(U32(b + 8));
    const uint16_t planes = U16(b + 12), bits = U16(b + 14);
    const uint32_t clrUsed = U32(b + 32);
    if (biSize < kBitmapHeaderSize || biSize > strf.size)
      return Fail("video stream %u header size %u in a format of %u bytes", s, biSize, strf.size);
    // Negative heights, which mark top-down pictures in a bitmap header, are refused too. The area
    // is computed in 64 bits after both sides have been limited.
    if (w < 1 || h < 1 || w > kAviMaxDimension || h > kAviMaxDimension || int64_t(w) * h > kAviMaxPixels)
      return Fail("video stream %u picture of %d x %d", s, w, h);
    if (planes != 1) return Fail("video stream %u with %u planes", s, planes);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
      return Fail("video stream %u with %u bits per pixel", s, bits);
    // The colour table the reader and the decoders take after the header.
    const uint32_t maxColours = bits <= 8 ? (1u << bits) : 256u;
    if (clrUsed > maxColours) return Fail("video stream %u with %u colours", s, clrUsed);
    // A count of 0 means a full table for palette depths. With 8 bits and a 40-byte header that is
    // 256 * 4 = 1024 bytes, so the format chunk must have at least 1064; with 24 bits and a count
    // of 0 the header alone is enough.
    const uint32_t colours = (bits <= 8 && clrUsed == 0) ? (1u << bits) : clrUsed;
    if (uint64_t(biSize) + uint64_t(colours) * 4 > strf.size)
      return Fail("video stream %u colour table beyond its format", s);
    return true;
  }

  bool CheckIndex(const Chunk& idx1, const Chunk& movi) {
    if (idx1.size % 16) return Fail("index of %u bytes", idx1.size);
    const uint32_t n = idx1.size / 16;
    if (n > kAviMaxIndexEntries) return Fail("index of %u entries", n);
    // Offsets are from the 'movi' type (or absolute); the reader bases them on the first entry.
    const uint32_t moviTag = uint32_t(movi.Data());
    const int64_t first = movi.Data() + 4, end = movi.End();
    uint32_t base = 0;
    // Assumed until an offset lower than the movi type turns up; from that entry on all offsets
    // are treated as relative.
    bool absolute = true;
    std::vector<uint8_t> block;
    // Reads 64 KB at a time, so a large index is never held in memory as a whole.
    const uint32_t kPerBlock = 4096;
    for (uint32_t done = 0; done < n;) {
      const uint32_t k = n - done < kPerBlock ? n - done : kPerBlock;
      block.resize(size_t(k) * 16);
      if (!ReadAt(idx1.Data() + int64_t(done) * 16, block.data(), block.size())) return Fail("index cut short");
      for (uint32_t j = 0; j < k; ++j) {
        const uint8_t* e = &block[size_t(j) * 16];
        const uint32_t ckid = U32(e), off = U32(e + 8), len = U32(e + 12);
        const uint32_t entry = done + j;
        // Makes the first entry land on the first chunk of the list. With the type at 2048, a
        // relative offset of 4 gives base 2048 and position 2052. The subtraction may wrap, which
        // the later 32-bit addition undoes. It is taken before the skip below, so a "rec " entry
        // in first place sets the base as well.
        if (entry == 0) base = moviTag - off + 4;
        const uint16_t stream = StreamOfChunk(ckid);
        // These entries belong to no stream and are neither counted nor checked for position.
        if (ckid == kRec || stream == 0x7F) continue;
        if (stream >= m_streams.size())
          return Fail("index entry %u '%s' of no stream", entry, FccText(ckid).c_str());
        if (absolute && off < moviTag) absolute = false;
        const uint32_t at = absolute ? off : off + base;
        // The 8 covers the chunk header, since the index length counts data alone. The sum is
        // 64-bit because the length comes straight from the file.
        if (int64_t(at) < first || int64_t(at) + 8 + int64_t(len) > end)
          return Fail("index entry %u at %u of %u bytes outside the movi list", entry, at, len);
        ++m_streams[stream].samples;
        ++m_r.nIndexEntries;
      }
      done += k;
    }
    return true;
  }

  // The reader's own walk of the movi list: every chunk belongs to a stream; lists are
  // entered (their chunks follow as if in the movi list).
  bool WalkMovi(int64_t begin, int64_t end, const Chunk& movi, int depth) {
    std::vector<Chunk> c;
    if (!Children(begin, end, "the 'movi' list", &c)) return false;
    // Padding gets no exception here: "JUNK" computes to stream 334, so a file with fewer streams
    // than that is refused.
    for (const Chunk& k : c) {
      if (k.id == kList) {
        if (depth >= kMaxMoviDepth) return Fail("lists nested too deep in the movi list");
        if (!WalkMovi(k.Data() + 4, k.End(), movi, depth + 1)) return false;
        continue;
      }
      const uint16_t stream = StreamOfChunk(k.id);
      if (stream >= m_streams.size())
        return Fail("chunk '%s' at %lld in the movi list of no stream", FccText(k.id).c_str(), (long long)k.pos);
      ++m_streams[stream].samples;
    }
    return true;
  }

  // As the project reads it: 36 bytes, start key at 0 and end key at 18, each taken when
  // exactly 17 characters long; a taken key must be a real time.
  bool CheckTimeChunk(const Chunk& c) {
    // Zero-filled, so a shorter chunk reads as if NULs followed it; a chunk of exactly 17 bytes
    // still yields a terminated start key.
    char buf[kTimeChunkBytes] = {};
    const size_t n = c.size < kTimeChunkBytes ? c.size : kTimeChunkBytes;
    if (n && !ReadAt(c.Data(), buf, n)) return Fail("'TIME' chunk cut short");
    for (size_t at : {size_t(0), size_t(18)}) {
      const char* key = buf + at;
      // The limit of 18 keeps the second key inside the buffer, as 18 + 18 = 36. A length of 18
      // means no NUL was found. Keys of another length, including empty ones, are ignored and do
      // not fail the file.
      if (strnlen(key, 18) != 17) continue;
      if (!ValidKey(key)) return Fail("'TIME' chunk key '%.17s' is no time", key);
    }
    return true;
  }

  // Layout is year 4, month 2, day 2, hour 2, minute 2, second 2 and three more digits, which may
  // be any value: "20240131235959999" passes. The digit test comes first, so the numbers cannot be
  // negative and need no lower limit for the hour, minute and second.
  static bool ValidKey(const char* k) {
    for (int i = 0; i < 17; ++i)
      if (k[i] < '0' || k[i] > '9') return false;
    auto num = [k](int at, int len) {
      int v = 0;
      for (int i = 0; i < len; ++i) v = v * 10 + (k[at + i] - '0');
      return v;
    };
    const int year = num(0, 4), month = num(4, 2), day = num(6, 2), hour = num(8, 2), minute = num(10, 2),
              second = num(12, 2);
    return year >= 1980 && year <= 2100 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour <= 23 &&
           minute <= 59 && second <= 59;
  }

  // A reference, so the byte source has to outlive the Checker.
  IAviBytes& m_b;
  AviCheck m_r;
  uint32_t m_mainFlags = 0;
  std::vector<Stream> m_streams;
  std::vector<Chunk> m_extras;  // in the order the reader keeps them
};

// Refers to the caller's memory without copying it, so the memory must stay valid while the object
// is in use.
class MemoryBytes : public IAviBytes {
 public:
  MemoryBytes(const void* p, size_t n) : m_p(static_cast<const uint8_t*>(p)), m_n(n) {}
  int64_t Size() const override { return int64_t(m_n); }
  bool Read(int64_t offset, void* p, size_t n) override {
    // The offset is tested first so that the subtraction cannot wrap. Reading 0 bytes right at the
    // end succeeds.
    if (offset < 0 || uint64_t(offset) > m_n || n > m_n - size_t(offset)) return false;
    memcpy(p, m_p + offset, n);
    return true;
  }

 private:
  const uint8_t* m_p;
  size_t m_n;
};

// A read-only file read in blocks. The check reads small headers at the start of the
// file, at its index and after it, and comes back to each: a few blocks are kept, and a
// read that runs past a kept block takes what the block holds, so no byte is read twice
// (every ReadFile is a server round trip under Wine).
class FileBytes : public IAviBytes {
 public:
  // Borrows the handle and does not close it.
  FileBytes(HANDLE h, int64_t size) : m_h(h), m_size(size) {}
  int64_t Size() const override { return m_size; }
  bool Read(int64_t offset, void* p, size_t n) override {
    if (offset < 0 || offset > m_size || int64_t(n) > m_size - offset) return false;
    uint8_t* q = static_cast<uint8_t*>(p);
    for (Block& b : m_blocks) {
      // An unused block has length 0 and can never match.
      if (offset < b.at || offset >= b.at + int64_t(b.len)) continue;
      const size_t k = std::min(n, size_t(b.at + int64_t(b.len) - offset));
      memcpy(q, b.data.data() + (offset - b.at), k);
      b.used = ++m_clock;
      q += k;
      offset += int64_t(k);
      n -= k;
      // What is left starts where this block ends. With a block covering 0 to 16383, a read of 8
      // bytes at 16380 takes 4 here and the other 4 from a new block that starts at 16384.
      break;
    }
    if (n == 0) return true;
    // Large reads go straight to the caller's buffer, so the blocks of an index do not push out
    // the kept headers.
    if (n >= kBlock) return ReadRaw(offset, q, n);
    // Picks the block used longest ago. Blocks never filled have a use time of 0 and go first.
    Block* b = &m_blocks[0];
    for (Block& c : m_blocks)
      if (c.used < b->used) b = &c;
    // Shortened at the end of the file, yet at least n: the range was checked on entry and n is
    // below the block size here.
    const size_t want = size_t(std::min<int64_t>(kBlock, m_size - offset));
    b->data.resize(kBlock);
    // Emptied before the read, so a failed read cannot leave a block that claims its old range
    // over overwritten data.
    b->len = 0;
    if (!ReadRaw(offset, b->data.data(), want)) return false;
    b->at = offset;
    b->len = want;
    b->used = ++m_clock;
    memcpy(q, b->data.data(), n);
    return true;
  }

 private:
  static const size_t kBlock = 16 * 1024;
  struct Block {
    std::vector<uint8_t> data;
    int64_t at = 0;
    size_t len = 0;
    uint32_t used = 0;  // m_clock of the last use
  };

  // The position travels in the OVERLAPPED structure, so each call reads at its own offset
  // whatever the file pointer is. Long reads are split into pieces of 1 MB, and a short piece
  // counts as failure.
  bool ReadRaw(int64_t offset, void* p, size_t n) {
    uint8_t* q = static_cast<uint8_t*>(p);
    while (n > 0) {
      OVERLAPPED ov{};
      ov.Offset = DWORD(offset);
      ov.OffsetHigh = DWORD(uint64_t(offset) >> 32);
      const DWORD want = n > 0x100000 ? 0x100000 : DWORD(n);
      DWORD got = 0;
      if (!ReadFile(m_h, q, want, &got, &ov) || got != want) return false;
      q += got;
      offset += got;
      n -= got;
    }
    return true;
  }

  HANDLE m_h;
  int64_t m_size;
  Block m_blocks[4];
  uint32_t m_clock = 0;
};

// Counts the characters after the last separator, so "C:\rec\a.avi" gives 5. The colon covers
// drive-relative names such as "C:a.avi".
size_t BaseNameLength(const std::string& path) {
  const size_t slash = path.find_last_of("\\/:");
  return slash == std::string::npos ? path.size() : path.size() - slash - 1;
}

}  // namespace

AviCheck CheckAviStructure(IAviBytes& bytes) { return Checker(bytes).Run(); }

AviCheck CheckAviMemory(const void* p, size_t n) {
  MemoryBytes b(p, n);
  return CheckAviStructure(b);
}

std::string AviReaderPath(const char* pszPath) {
  if (!pszPath || !*pszPath) return std::string();
  const std::string path = pszPath;
  if (BaseNameLength(path) <= kAviMaxReaderBaseName) return path;
  char sz[MAX_PATH];
  const DWORD n = GetShortPathNameA(pszPath, sz, sizeof(sz));
  // The function returns 0 on failure and the size it needs when the buffer is too small, so both
  // cases leave sz unusable.
  if (n == 0 || n >= sizeof(sz)) return std::string();
  const std::string shortPath = sz;
  return BaseNameLength(shortPath) <= kAviMaxReaderBaseName ? shortPath : std::string();
}

// A null path is printed as empty, and a message that exceeds the buffer is cut off.
void TraceRefusedRecording(const char* pszPath, const AviCheck& check) {
  char sz[512];
  snprintf(sz, sizeof(sz), "(Tillscope) recording refused (%s): %s\n", check.strReason.c_str(), pszPath ? pszPath : "");
  OutputDebugStringA(sz);
}

CCheckedRecording::CCheckedRecording(const char* pszPath) : m_hFile(INVALID_HANDLE_VALUE) {
  if (!pszPath || !*pszPath) {
    m_check.strReason = "no path";
    return;
  }
  // Others may read while the reader opens the file, nobody may change it.
  HANDLE h = CreateFileA(pszPath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    m_check.strReason = "cannot be opened";
    return;
  }
  // Stored before the next steps can return early, so the destructor closes the file on every
  // later path. A refused file also stays open until then.
  m_hFile = h;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(h, &size)) {
    m_check.strReason = "size unknown";
    return;
  }
  FileBytes bytes(h, size.QuadPart);
  m_check = CheckAviStructure(bytes);
  if (!m_check.bOk) return;
  // Set after a passed check, so for a refused structure the reader path is not filled in.
  m_strReaderPath = AviReaderPath(pszPath);
  if (m_strReaderPath.empty()) {
    m_check.bOk = false;
    m_check.strReason = "file name too long for the reader";
  }
}

CCheckedRecording::~CCheckedRecording() {
  if (m_hFile != INVALID_HANDLE_VALUE) CloseHandle(static_cast<HANDLE>(m_hFile));
}
