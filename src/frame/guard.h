// Keeps C++ exceptions from crossing the C boundary: every export runs its
// body through Guarded and returns its documented failure value instead.
#ifndef TVSDK_FRAME_GUARD_H
#define TVSDK_FRAME_GUARD_H

#include <utility>

namespace tv {

template <class Result, class Body>
Result Guarded(Result onFailure, Body&& body) noexcept {
  try {
    return std::forward<Body>(body)();
  } catch (...) {
    return onFailure;
  }
}

template <class Body>
void GuardedVoid(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
  }
}

}  // namespace tv

#endif
