// The global operator new and delete of a test program, replaced by malloc
// and free behind a hook, so that a test can count allocations or refuse
// one. Include in exactly one source file of the program, which defines
//   bool tvtest::AllowAllocation(std::size_t bytes);
// (false: that allocation fails as the heap would, with bad_alloc).
#ifndef TV_TESTS_SUPPORT_REPLACED_NEW_H
#define TV_TESTS_SUPPORT_REPLACED_NEW_H

#include <cstddef>
#include <cstdlib>
#include <new>

namespace tvtest {

bool AllowAllocation(std::size_t bytes);

namespace replaced_new {

inline void* Allocate(std::size_t bytes) {
  if (!AllowAllocation(bytes)) throw std::bad_alloc();
  if (void* block = std::malloc(bytes ? bytes : 1)) return block;
  throw std::bad_alloc();
}

inline void* AllocateNoThrow(std::size_t bytes) noexcept {
  try {
    return Allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

}  // namespace replaced_new
}  // namespace tvtest

void* operator new(std::size_t bytes) { return tvtest::replaced_new::Allocate(bytes); }
void* operator new[](std::size_t bytes) { return tvtest::replaced_new::Allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  return tvtest::replaced_new::AllocateNoThrow(bytes);
}
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept {
  return tvtest::replaced_new::AllocateNoThrow(bytes);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }

#endif
