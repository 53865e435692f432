/*
 * Maps the chunks of a RIFF file and makes damaged copies of it, one kind of damage for each call.
 * MapChunks walks the file once and records positions and parent indexes; Mutate then edits a copy
 * of the bytes at those positions, so the map has to belong to exactly the bytes passed in. After
 * an edit that moves data, a new map is needed before the next one. The random choices come from
 * the one generator in the mutator, which makes a run repeatable when the seed and the sequence of
 * calls are the same.
 */
#include "tests/fuzz/AviMutator.h"

#include <string.h>

#include <algorithm>

#include "tools/gen/AviWriter.h"

namespace fuzz {

namespace {

using tsgen::AviFourCC;

// Reads little-endian, as RIFF stores its numbers. A position with fewer than four bytes left
// gives 0, which a caller cannot tell from a stored 0.
uint32_t Get32(const Bytes& b, size_t at) {
  return at + 4 <= b.size() ? uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                                  uint32_t(b[at + 3]) << 24
                            : 0;
}
// Bytes that would fall behind the end are dropped, so a write near the end may be partial and the
// buffer does not grow.
void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = uint8_t(v >> (8 * i));
}
// Takes the low 16 bits of v, so 0x10000 is stored as 0.
void Put16(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 2 && at + i < b.size(); ++i) b[at + i] = uint8_t(v >> (8 * i));
}

// Adds the chunks between begin and end to out, going into a list before moving on to its next
// sibling. A parent therefore has a smaller index than its children.
void Walk(const Bytes& f, size_t begin, size_t end, int parent, int depth, std::vector<ChunkInfo>* out) {
  size_t pos = begin;
  while (pos + 8 <= end) {
    ChunkInfo c;
    c.pos = pos;
    c.id = Get32(f, pos);
    c.size = Get32(f, pos + 4);
    c.parent = parent;
    c.depth = depth;
    // A chunk that claims more than its enclosing range ends the walk at this level. Its size is
    // the only way to the next header, so the siblings behind it cannot be located either.
    if (pos + 8 + uint64_t(c.size) > end) break;
    // The index is taken before the push and handed to the children. An index stays valid when the
    // vector reallocates, unlike a pointer to the entry.
    const int me = int(out->size());
    if (c.IsList() && c.size >= 4) c.type = Get32(f, pos + 8);
    out->push_back(c);
    // The first four data bytes of a list are its type, so its children start 12 bytes after its
    // header.
    if (c.IsList() && c.size >= 4) Walk(f, pos + 12, pos + 8 + c.size, me, depth + 1, out);
    // Chunks are aligned to two bytes and the padding is not part of the size: size 5 advances by
    // 8 + 5 + 1 = 14.
    pos += 8 + size_t(c.size) + (c.size & 1);
  }
}

// The end of the data without the padding byte; callers that move whole chunks add that byte
// themselves.
size_t End(const ChunkInfo& c) { return c.pos + 8 + size_t(c.size); }

// Adds delta to the size field of every list around chunk i.
void FixParents(Bytes& b, const std::vector<ChunkInfo>& map, int i, int64_t delta) {
  // The old size is read from the buffer and not from the map, so it builds on what is there now.
  // The positions do come from the map, so the enclosing headers must not have moved.
  for (int p = map[i].parent; p >= 0; p = map[p].parent)
    Put32(b, map[p].pos + 4, uint32_t(int64_t(Get32(b, map[p].pos + 4)) + delta));
}

// Entries are copied as exactly four bytes without looking for a terminator, so a new one needs
// four characters. The last entry is four zero bytes and would have length 0 as a string.
const char* const kKnownIds[] = {"RIFF", "LIST", "JUNK", "idx1", "movi", "hdrl", "strl", "strh", "strf", "strd",
                                 "strn", "avih", "00dc", "00db", "01tx", "02dc", "09dc", "7Fix", "TIME", "rec ",
                                 "vids", "txts", "auds", "AVI ", "0 dc", "\0\0\0\0"};

}  // namespace

bool ChunkInfo::IsList() const { return id == AviFourCC("RIFF") || id == AviFourCC("LIST"); }

// Returns an empty map below 12 bytes, the length of the RIFF header with its type. From there on
// entry 0 is the outer form, whose id is not checked.
std::vector<ChunkInfo> MapChunks(const Bytes& f) {
  std::vector<ChunkInfo> out;
  if (f.size() < 12) return out;
  ChunkInfo riff;
  riff.id = Get32(f, 0);
  riff.size = Get32(f, 4);
  riff.type = Get32(f, 8);
  out.push_back(riff);
  // The file's own length limits the walk too, so a size in the header that is too large cannot
  // lead it past the end.
  Walk(f, 12, std::min(f.size(), size_t(8) + riff.size), 0, 1, &out);
  return out;
}

// The names stand in the order of the enum. A mutation added there without a name here would leave
// a null pointer in the table.
const char* MutationName(int m) {
  static const char* const names[MUT_COUNT] = {"bit flips",    "truncation",   "size field",
                                               "swapped ids",  "duplicated",   "removed",
                                               "header field", "index entry",  "frame data"};
  return m >= 0 && m < MUT_COUNT ? names[m] : "?";
}

std::vector<size_t> AviMutator::ChunkBoundaries(const std::vector<ChunkInfo>& map) {
  std::vector<size_t> cuts;
  for (const ChunkInfo& c : map) {
    // Cuts fall before the header, between id and size, at the data, in its middle, one byte short
    // of its end and at its end. A chunk at 12 with 4 data bytes gives 12, 16, 20, 22, 23 and 24.
    // An empty chunk has no last byte to lose, so nothing is subtracted.
    for (size_t at : {c.pos, c.pos + 4, c.pos + 8, c.pos + 8 + c.size / 2, End(c) - (c.size ? 1 : 0), End(c)})
      cuts.push_back(at);
  }
  // Neighbouring chunks share positions, as one ends where the next begins. unique removes only
  // adjacent equals, so the sort has to come first.
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
  return cuts;
}

uint32_t AviMutator::Extreme() {
  static const uint32_t v[] = {0, 1, 2, 3, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000, 0xFFFF, 0x10000, 0x7FFFFFFF,
                               0x80000000u, 0xFFFFFFF0u, 0xFFFFFFFFu, 0xFFFFFFFEu};
  // Two results beyond the table are drawn as well: with 17 entries, 17 means a small number below
  // 64 and 18 means any 32-bit value.
  const uint32_t k = Next(sizeof(v) / sizeof(v[0]) + 2);
  if (k < sizeof(v) / sizeof(v[0])) return v[k];
  return k == sizeof(v) / sizeof(v[0]) ? Next(64) : uint32_t(m_rng());
}

// The input file is left alone. When the chosen mutation finds no target, the copy comes back
// unchanged and the description says so.
Bytes AviMutator::Mutate(const Bytes& file, const std::vector<ChunkInfo>& map, int mutation, std::string* pWhat) {
  Bytes b = file;
  char what[160] = {};
  const int n = int(map.size());
  // Without a chunk to aim at (the RIFF header itself is damaged) only flips remain.
  if (n == 0 && mutation != MUT_TRUNCATE) mutation = MUT_BIT_FLIPS;
  // Leaves out entry 0, the RIFF form, unless it is allowed or is the only chunk there is.
  auto pick = [&](bool allowRiff) { return allowRiff || n < 2 ? int(Next(n)) : 1 + int(Next(n - 1)); };
  auto find = [&](const char* id) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i)
      if (map[i].id == AviFourCC(id)) v.push_back(i);
    return v;
  };
  switch (mutation) {
    case MUT_BIT_FLIPS: {
      const int flips = 1 + int(Next(8));
      // Half of the time in the headers, where a flip changes the most.
      const size_t span = Next(2) ? std::min(b.size(), size_t(4096)) : b.size();
      for (int i = 0; i < flips && span; ++i) b[Next(uint32_t(span))] ^= uint8_t(1u << Next(8));
      snprintf(what, sizeof(what), "%d bit flips in the first %u bytes", flips, unsigned(span));
      break;
    }
    case MUT_TRUNCATE: {
      const std::vector<size_t> cuts = ChunkBoundaries(map);
      const size_t at = cuts.empty() ? 0 : cuts[Next(uint32_t(cuts.size()))];
      // The smaller of the two lengths is used, because resize would otherwise extend the copy
      // with zeros.
      b.resize(std::min(at, b.size()));
      snprintf(what, sizeof(what), "cut at %u", unsigned(at));
      break;
    }
    case MUT_SIZE_FIELD: {
      const int i = pick(true);
      const uint32_t s = map[i].size;
      // The second value is the next larger odd size: 4 becomes 5, and 5 becomes 7. For size 0 the
      // value one less wraps to 0xFFFFFFFF. The data itself does not move, so the field stops
      // agreeing with it.
      const uint32_t values[] = {0,          (s & 1) ? s + 2 : s + 1, s - 1, s + 1, s + 8,
                                 0x7FFFFFFF, uint32_t(b.size() * 2),                0xFFFFFFF0u, 0xFFFFFFFFu,
                                 Extreme()};
      const uint32_t v = values[Next(sizeof(values) / sizeof(values[0]))];
      Put32(b, map[i].pos + 4, v);
      snprintf(what, sizeof(what), "size of chunk %d '%.4s' %u -> %u", i, reinterpret_cast<const char*>(&map[i].id),
               s, v);
      break;
    }
    case MUT_SWAP_IDS: {
      const int i = pick(true), j = pick(true);
      // Types are exchanged only between two lists, since other chunks have plain data at offset
      // 8.
      const bool types = map[i].IsList() && map[j].IsList() && Next(2);
      const size_t ai = map[i].pos + (types ? 8 : 0), aj = map[j].pos + (types ? 8 : 0);
      if (Next(3) == 0) {
        const char* id = kKnownIds[Next(sizeof(kKnownIds) / sizeof(kKnownIds[0]))];
        memcpy(&b[ai], id, 4);
        snprintf(what, sizeof(what), "%s of chunk %d set to '%.4s'", types ? "type" : "id", i, id);
      } else {
        uint8_t t[4];
        memcpy(t, &b[ai], 4);
        memcpy(&b[ai], &b[aj], 4);
        memcpy(&b[aj], t, 4);
        snprintf(what, sizeof(what), "%s of chunks %d and %d swapped", types ? "types" : "ids", i, j);
      }
      break;
    }
    case MUT_DUPLICATE: {
      // Lists most of the time, any chunk otherwise.
      std::vector<int> lists;
      for (int i = 1; i < n; ++i)
        if (map[i].IsList()) lists.push_back(i);
      // When there are lists, three draws in four pick one of them.
      const int i = (!lists.empty() && Next(4)) ? lists[Next(uint32_t(lists.size()))] : pick(false);
      const size_t from = map[i].pos, to = std::min(b.size(), End(map[i]) + (map[i].size & 1));
      // The bytes are copied out first because insert may not take its source from the vector it
      // is changing.
      const Bytes copy(b.begin() + from, b.begin() + to);
      b.insert(b.begin() + to, copy.begin(), copy.end());
      const bool fix = Next(2) != 0;
      // This can follow the insertion because the enclosing headers lie before the inserted bytes
      // and have not moved. Without it the lists around the copy are too short for their content.
      if (fix) FixParents(b, map, i, int64_t(copy.size()));
      snprintf(what, sizeof(what), "chunk %d '%.4s' duplicated%s", i, reinterpret_cast<const char*>(&map[i].id),
               fix ? ", sizes fixed" : "");
      break;
    }
    case MUT_REMOVE: {
      const int i = pick(false);
      const size_t from = map[i].pos, to = std::min(b.size(), End(map[i]) + (map[i].size & 1));
      const bool fix = Next(2) != 0;
      // Fix first: the parents lie before the chunk.
      if (fix) FixParents(b, map, i, -int64_t(to - from));
      b.erase(b.begin() + from, b.begin() + to);
      snprintf(what, sizeof(what), "chunk %d '%.4s' removed%s", i, reinterpret_cast<const char*>(&map[i].id),
               fix ? ", sizes fixed" : "");
      break;
    }
    case MUT_HEADER_FIELD: {
      std::vector<int> heads = find("avih");
      for (const char* id : {"strh", "strf"})
        for (int k : find(id)) heads.push_back(k);
      if (heads.empty()) break;
      const int i = heads[Next(uint32_t(heads.size()))];
      // Fields are drawn from the first 56 bytes at most, and from fewer in a shorter chunk.
      const uint32_t span = std::min<uint32_t>(map[i].size, 56);
      if (span < 2) break;
      const uint32_t v = Extreme();
      if (Next(3) == 0) {
        const size_t at = map[i].pos + 8 + 2 * Next(span / 2);
        Put16(b, at, v);
        snprintf(what, sizeof(what), "16 bits at %u of '%.4s' set to %u", unsigned(at - map[i].pos - 8),
                 reinterpret_cast<const char*>(&map[i].id), v & 0xFFFF);
      } else {
        const size_t at = map[i].pos + 8 + 4 * Next(std::max<uint32_t>(span / 4, 1));
        Put32(b, at, v);
        snprintf(what, sizeof(what), "field at %u of '%.4s' set to %u", unsigned(at - map[i].pos - 8),
                 reinterpret_cast<const char*>(&map[i].id), v);
      }
      break;
    }
    case MUT_INDEX_ENTRY: {
      const std::vector<int> idx = find("idx1");
      if (idx.empty() || map[idx[0]].size < 16) break;
      const ChunkInfo& c = map[idx[0]];
      const uint32_t entry = Next(c.size / 16), field = Next(4);
      // An index entry is 16 bytes of four 32-bit fields. Entry 2, field 3 lies at 8 + 32 + 12 =
      // 52 from the chunk's header.
      const size_t at = c.pos + 8 + 16 * size_t(entry) + 4 * field;
      uint32_t v = Extreme();
      if (field == 0 && Next(2)) v = AviFourCC(kKnownIds[Next(sizeof(kKnownIds) / sizeof(kKnownIds[0]))]);
      // The draw from 0 to 32 less 16 moves the present value by -16 to +16, which stays plausible
      // where an extreme would be refused at once.
      if (field >= 2 && Next(2)) v = Get32(b, at) + uint32_t(int(Next(33)) - 16);  // a little off
      Put32(b, at, v);
      snprintf(what, sizeof(what), "index entry %u field %u set to %u", entry, field, v);
      break;
    }
    case MUT_FRAME_DATA: {
      std::vector<int> frames;
      // Frames are the non-empty chunks directly inside a movi list; chunks in a list nested
      // within it are passed over.
      for (int i = 1; i < n; ++i)
        if (map[i].parent >= 0 && map[map[i].parent].type == AviFourCC("movi") && !map[i].IsList() && map[i].size > 0)
          frames.push_back(i);
      if (frames.empty()) break;
      const int i = frames[Next(uint32_t(frames.size()))];
      const size_t data = map[i].pos + 8;
      const uint32_t size = map[i].size;
      const uint32_t how = Next(3);
      if (how == 0 && size >= 16) {
        // The run-length frame header: magic, width, height, type, payload.
        static const uint32_t offsets[] = {0, 4, 6, 8, 12};
        const uint32_t off = offsets[Next(5)];
        // The write is as wide as the field, two bytes for width and height and one for the type,
        // so that the neighbouring fields stay intact.
        if (off == 4 || off == 6) Put16(b, data + off, Extreme());
        else if (off == 8) b[data + off] = uint8_t(Extreme());
        else Put32(b, data + off, Extreme());
        snprintf(what, sizeof(what), "frame chunk %d header field %u", i, off);
      } else if (how == 1) {
        const uint32_t k = 1 + Next(16);
        for (uint32_t j = 0; j < k; ++j) b[data + Next(size)] = uint8_t(m_rng());
        snprintf(what, sizeof(what), "frame chunk %d: %u random bytes", i, k);
      } else {
        // The length is limited by what follows the start: with 10 bytes and a start at 7 it is 1
        // to 3, so the fill stays inside the frame.
        const uint32_t from = Next(size), len = 1 + Next(size - from);
        memset(&b[data + from], int(Extreme() & 0xFF), len);
        snprintf(what, sizeof(what), "frame chunk %d: %u bytes from %u filled", i, len, from);
      }
      break;
    }
  }
  // The name is that of the mutation carried out, which is bit flips when an empty map forced the
  // change.
  if (pWhat) *pWhat = std::string(MutationName(mutation)) + ": " + (what[0] ? what : "nothing to change");
  return b;
}

}  // namespace fuzz
