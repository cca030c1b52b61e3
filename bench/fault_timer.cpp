// First touch of fresh anonymous memory in a process of its own: what the
// machine charges a one-import process for memory it has never used, which
// a benchmark repeating inside one process does not see. Maps HUGE bytes
// advised for huge pages and SMALL bytes in 4 KiB pages, touches each page
// once, and prints the seconds.
#include <sys/mman.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

bool Touch(size_t bytes, bool huge) {
  if (bytes == 0) return true;
  constexpr size_t kHuge = size_t{2} << 20;
  const size_t mapped = bytes + kHuge;
  void* map = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) return false;
  auto* base = reinterpret_cast<volatile char*>((reinterpret_cast<uintptr_t>(map) + kHuge - 1) & ~(kHuge - 1));
  if (huge) ::madvise(const_cast<char*>(base), bytes & ~(kHuge - 1), MADV_HUGEPAGE);
  for (size_t i = 0; i < bytes; i += 4096) base[i] = 1;
  // Kept mapped: an import holds these bytes at once.
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s HUGE-BYTES SMALL-BYTES\n", argv[0]);
    return 2;
  }
  const size_t huge = std::strtoull(argv[1], nullptr, 10);
  const size_t small = std::strtoull(argv[2], nullptr, 10);
  const auto start = std::chrono::steady_clock::now();
  if (!Touch(huge, true) || !Touch(small, false)) {
    std::perror("mmap");
    return 1;
  }
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  std::printf("%.6f\n", seconds.count());
  return 0;
}
