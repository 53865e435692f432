// Runs the body of a thread procedure so that nothing thrown in it (a failed allocation)
// leaves the thread: an exception there would end the host process. Header only, for every
// component of the project.
#pragma once
#include <windows.h>

template <class Body>
DWORD RunThreadBody(Body body) noexcept {
  try {
    body();
    return 0;
  } catch (...) {
    return 1;
  }
}
