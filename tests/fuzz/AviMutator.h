// Mutations of valid recordings for the randomised-input runs: bit flips, truncation at
// chunk boundaries, size fields set to odd and extreme values, swapped chunk ids,
// duplicated and removed lists, header fields and index entries set to extremes, and
// damaged frame data.
#pragma once
#include <stdint.h>

#include <random>
#include <string>
#include <vector>

namespace fuzz {

typedef std::vector<uint8_t> Bytes;

// One chunk of a valid file, as found by walking it.
struct ChunkInfo {
  size_t pos = 0;    // of the header
  uint32_t id = 0;
  uint32_t size = 0;
  uint32_t type = 0;  // RIFF and LIST
  int parent = -1;    // index of the enclosing list, -1 for the RIFF form
  int depth = 0;
  bool IsList() const;
};

// The chunks of a well-formed RIFF file in file order (the RIFF form first).
std::vector<ChunkInfo> MapChunks(const Bytes& file);

enum Mutation {
  MUT_BIT_FLIPS = 0,
  MUT_TRUNCATE,      // at a chunk boundary (header, data, middle, end)
  MUT_SIZE_FIELD,    // 0, odd, one less, one more, huge, 0xFFFFFFF0, 0xFFFFFFFF
  MUT_SWAP_IDS,      // two chunk ids (or list types) exchanged, or an id replaced by another known one
  MUT_DUPLICATE,     // a chunk or list copied next to itself, parents' sizes fixed or not
  MUT_REMOVE,        // a chunk or list cut out, parents' sizes fixed or not
  MUT_HEADER_FIELD,  // a field of avih, strh or strf set to an extreme
  MUT_INDEX_ENTRY,   // an idx1 entry's id, offset, size or flags set to an extreme
  MUT_FRAME_DATA,    // bytes of a frame's data, or the codec frame header, damaged
  MUT_COUNT
};
const char* MutationName(int m);

class AviMutator {
 public:
  explicit AviMutator(uint32_t seed) : m_rng(seed) {}
  // A mutated copy of file (whose chunk map is map); describes what was done.
  Bytes Mutate(const Bytes& file, const std::vector<ChunkInfo>& map, int mutation, std::string* pWhat);
  // Every truncation at a chunk boundary of a file: header start, data start, middle and end.
  static std::vector<size_t> ChunkBoundaries(const std::vector<ChunkInfo>& map);
  uint32_t Next(uint32_t n) { return n ? uint32_t(m_rng() % n) : 0; }
  std::mt19937& Rng() { return m_rng; }

 private:
  uint32_t Extreme();
  std::mt19937 m_rng;
};

}  // namespace fuzz
