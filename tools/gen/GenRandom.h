// Deterministic random numbers for the generator (splitmix64): the same seed gives the
// same sequence on every machine and build, unlike rand().
#pragma once
#include <cstdint>

namespace tsgen {

class GenRng {
 public:
  explicit GenRng(uint64_t seed) : m_state(seed) {}
  uint64_t Next() {
    uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [lo, hi] (inclusive); lo when hi < lo.
  long long Range(long long lo, long long hi) {
    if (hi <= lo) return lo;
    return lo + static_cast<long long>(Next() % static_cast<uint64_t>(hi - lo + 1));
  }
  bool Chance(int percent) { return Range(0, 99) < percent; }

 private:
  uint64_t m_state;
};

// Seed of an independent stream, so that one day or one table does not depend on the others.
inline uint64_t GenStreamSeed(uint64_t seed, long long a, long long b = 0) {
  GenRng r(seed * 0x100000001B3ull ^ static_cast<uint64_t>(a) * 0xC2B2AE3D27D4EB4Full ^
           static_cast<uint64_t>(b) * 0x165667B19E3779F9ull);
  r.Next();
  return r.Next();
}

}  // namespace tsgen
