// operator new for a tool whose heap is mimalloc. Its own operator new ends
// the process when memory runs out (it cannot see the C++ new handler); this
// one throws bad_alloc, which the tool reports as a failed run in one line.
// Everything else (nothrow and aligned forms, every delete) stays the heap's.
#include <cstdlib>
#include <new>

void* operator new(std::size_t size) {
  for (;;) {
    if (void* block = std::malloc(size != 0 ? size : 1)) return block;
    const std::new_handler handler = std::get_new_handler();
    if (handler == nullptr) throw std::bad_alloc();
    handler();
  }
}

void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
