// The test program's allocator (it replaces the global operator new and delete; this file's
// source): watches freed objects and refuses large allocations on demand.
//
// FreedMemoryWatch makes a use of freed memory certain to be seen: while a watch is armed, every allocation
// of its size comes from pages of its own; deleting such an object frees nothing but makes
// its pages inaccessible, and the first touch after that is recorded (the pages are then
// readable again, holding what the object left, so the program goes on as it would).
#pragma once
#include <cstddef>

namespace tstest {

class FreedMemoryWatch {
 public:
  explicit FreedMemoryWatch(size_t nSize);
  ~FreedMemoryWatch();
  FreedMemoryWatch(const FreedMemoryWatch&) = delete;
  FreedMemoryWatch& operator=(const FreedMemoryWatch&) = delete;
  // Objects of the size allocated / deleted while armed.
  int Allocated() const;
  int Freed() const;
  // Whether freed memory of a watched object was read or written.
  bool Touched() const;
};

// While it lives, allocations of at least nBytes fail with std::bad_alloc on every thread but
// the one that made it, as in a host whose address space is crowded; the largest allocation
// asked for on those threads is recorded.
class AllocationCeiling {
 public:
  explicit AllocationCeiling(size_t nBytes);
  ~AllocationCeiling();
  AllocationCeiling(const AllocationCeiling&) = delete;
  AllocationCeiling& operator=(const AllocationCeiling&) = delete;
  size_t Largest() const;
  int Refused() const;
};

}  // namespace tstest
