// POSIX implementation of the OS layer: the string table and version block are
// compiled in, files are read with open/read, the heap is glibc's.
#include <fcntl.h>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <cstring>
#include <iterator>
#include <limits>

#include "platform/platform.h"
#include "version.h"

namespace tv::platform {
namespace {

// Serves strings and version values from tables built at compile time, and files, heap and local
// time through system calls. Library code reaches the file functions through the FileOps table
// that SystemFiles returns. PosixOpen allocates the object behind each opaque handle, the other
// file functions cast the handle back to it, and PosixClose frees it, so a handle is dead after
// closing.
struct StringEntry {
  uint32_t id;
  const char* text;
};

constexpr StringEntry kStrings[] = {
#define TVSDK_STRING(id, text) {id, text},
#include "strings.inc"
#undef TVSDK_STRING
};

// LoadResourceString searches this table by halving, which could miss an entry if the ids were out
// of order. Checking at compile time stops a badly ordered list from building.
constexpr bool IdsAscending() {
  for (size_t i = 1; i < std::size(kStrings); ++i) {
    if (kStrings[i - 1].id >= kStrings[i].id) return false;
  }
  return true;
}
static_assert(IdsAscending(), "string ids must be unique and ascending");

struct VersionEntry {
  const char* key;
  const char* value;
};

constexpr VersionEntry kVersionStrings[] = {
#define TVSDK_VERSION_ENTRY(key, value) {key, value},
    TVSDK_VERSION_STRINGS(TVSDK_VERSION_ENTRY)
#undef TVSDK_VERSION_ENTRY
};

// The compiled-in keys hold only what follows this prefix, such as "Comments".
constexpr char kStringFileInfoPrefix[] = "\\StringFileInfo\\040904b0\\";

struct PosixFile {
  int fd;
};

FileHandle* PosixOpen(const char* path) {
  const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat info;
  // Opening a directory read-only succeeds on POSIX and only a later read fails, so directories
  // are refused here.
  if (::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    ::close(fd);
    return nullptr;
  }
  return reinterpret_cast<FileHandle*>(new (std::nothrow) PosixFile{fd});
}

bool PosixSize(FileHandle* file, uint64_t* bytes) {
  struct stat info;
  if (::fstat(reinterpret_cast<PosixFile*>(file)->fd, &info) != 0) return false;
  *bytes = static_cast<uint64_t>(info.st_size);
  return true;
}

int64_t PosixRead(FileHandle* file, void* buffer, size_t capacity) {
  const int fd = reinterpret_cast<PosixFile*>(file)->fd;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, capacity);
    if (got >= 0) return got;
    // A signal can interrupt the call before any byte arrives; that is retried, so -1 means a real
    // error. A count below capacity is passed on as it is.
    if (errno != EINTR) return -1;
  }
}

int64_t PosixReadAt(FileHandle* file, uint64_t offset, void* buffer, size_t capacity) {
  const int fd = reinterpret_cast<PosixFile*>(file)->fd;
  // A larger offset would not fit off_t in the cast below.
  if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return -1;
  for (;;) {
    // pread takes its own offset and leaves the descriptor's position alone, so threads can share
    // one file.
    const ssize_t got = ::pread(fd, buffer, capacity, static_cast<off_t>(offset));
    if (got >= 0) return got;
    if (errno != EINTR) return -1;
  }
}

void PosixClose(FileHandle* file) {
  PosixFile* f = reinterpret_cast<PosixFile*>(file);
  ::close(f->fd);
  delete f;
}

// The initialisers are positional and must follow the member order of FileOps.
constexpr FileOps kSystemFiles = {&PosixOpen, &PosixSize, &PosixRead, &PosixClose, &PosixReadAt};

}  // namespace

int32_t LoadResourceString(uint32_t id, char* buffer, int32_t limit) {
  if (limit <= 0) return 0;
  const auto* end = std::end(kStrings);
  const auto* it = std::lower_bound(std::begin(kStrings), end, id,
                                    [](const StringEntry& e, uint32_t v) { return e.id < v; });
  const char* text = (it != end && it->id == id) ? it->text : "";
  // Leaves room for the NUL: a 5-byte text with limit 4 copies 3 bytes, puts the NUL at buffer[3]
  // and returns 3.
  const size_t length = std::min(std::strlen(text), static_cast<size_t>(limit - 1));
  std::memcpy(buffer, text, length);
  buffer[length] = '\0';
  return static_cast<int32_t>(length);
}

bool QueryOwnVersionString(const char* path, std::string* value) {
  const size_t prefix = sizeof kStringFileInfoPrefix - 1;
  // A match also proves the path is at least prefix characters long, so path + prefix below stays
  // inside it.
  if (std::strncmp(path, kStringFileInfoPrefix, prefix) != 0) return false;
  for (const VersionEntry& entry : kVersionStrings) {
    if (std::strcmp(path + prefix, entry.key) == 0) {
      *value = entry.value;
      return true;
    }
  }
  return false;
}

const FileOps& SystemFiles() { return kSystemFiles; }

size_t HeapBlockSize(const void* block) {
  // The usable size can exceed the size that was requested.
  return block ? malloc_usable_size(const_cast<void*>(block)) : 0;
}

void ReturnFreedHeap() { malloc_trim(0); }

void AdviseHugePages(void* block, size_t bytes) {
#ifdef MADV_HUGEPAGE
  // glibc serves requests above 32 MiB (its largest mmap threshold) from a
  // mapping of their own, so the advice reaches no memory of other blocks
  // and goes away with the block.
  constexpr size_t kOwnMapping = size_t{32} << 20;
  constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
  if (!block || bytes < kOwnMapping) return;
  // Rounds the start up and the end down to whole 2 MiB pages. A 64 MiB block at 0x10000010 gives
  // 0x10200000 to 0x14000000, which is 62 MiB.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHugePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)block;
  (void)bytes;
#endif
}

bool LocalTime(int64_t stamp, std::tm* out) {
  const time_t t = static_cast<time_t>(stamp);
  // localtime_r, unlike localtime and mktime, may keep a zone the host has
  // since changed through TZ; both directions must follow the same zone.
  tzset();
  return localtime_r(&t, out) != nullptr;
}

// mktime rereads TZ itself, so no tzset is needed here.
int64_t MakeLocalTime(std::tm* fields) { return static_cast<int64_t>(std::mktime(fields)); }

}  // namespace tv::platform
