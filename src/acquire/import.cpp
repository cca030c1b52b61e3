// ImportLogs: a saved log file stands in for the logger's main log. It has no
// accident data, so the accident store is never touched.
#include "acquire/import.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "TellvarSDK.h"
#include "acquire/dispatch.h"
#include "acquire/hex_parts.h"
#include "acquire/hex_reader.h"
#include "device/device.h"
#include "frame/guard.h"
#include "platform/platform.h"

namespace tv {
namespace {

// Large reads: a log file of a few megabytes takes a handful of system calls,
// and a chunk still fits the cache the decoder reads it from.
constexpr size_t kReadChunk = 256 * 1024;

// The next chunk; by offset where the table can, as the split read may have
// moved the position `read` goes on from.
int64_t ReadNext(const platform::FileOps& files, platform::FileHandle* file, uint64_t* offset,
                 char* chunk) {
  const int64_t got = files.readAt ? files.readAt(file, *offset, chunk, kReadChunk)
                                   : files.read(file, chunk, kReadChunk);
  if (got > 0) *offset += static_cast<uint64_t>(got);
  return got;
}

class OpenFile {
 public:
  explicit OpenFile(platform::FileHandle* handle) : handle_(handle) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (handle_) platform::Files().close(handle_);
  }
  platform::FileHandle* get() const { return handle_; }

 private:
  platform::FileHandle* handle_;
};

struct ImageBlock {
  void* block = nullptr;
  ~ImageBlock() { Release(); }
  void Release() {
    std::free(block);
    block = nullptr;
  }
};

bool ImportLog(const char* path) {
  uint8_t* image = nullptr;
  size_t capacity = 0;
  if (!ReadLogFile(path, &image, &capacity)) return false;
  ImageBlock imageBlock{image};

  LogRecordEntry* entries = nullptr;
  int32_t count = -1;
  const int32_t decoded = Device().TellvarGetLogRecords(image, &entries, &count);
  // The stream holds copies of everything: the image's pages can go back
  // before the stores start to grow.
  imageBlock.Release();
  struct StreamRelease {
    LogRecordEntry*& entries;
    int32_t& count;
    bool payloadsHeld = true;
    ~StreamRelease() {
      if (payloadsHeld) FreeLogRecordPayloads(entries, count);
      ReleaseDeviceBlock(entries);
    }
  } stream{entries, count};
  if (decoded != 0) return false;

  stream.payloadsHeld = false;
  DispatchAndReleasePayloads(entries, count);
  return true;
}

}  // namespace

bool ReadLogFile(const char* path, uint8_t** image, size_t* capacity) {
  *image = nullptr;
  *capacity = 0;
  if (!path) return false;
  const platform::FileOps& files = platform::Files();
  OpenFile file(files.open(path));
  if (!file.get()) return false;
  uint64_t size = 0;
  if (!files.size(file.get(), &size)) return false;
  const size_t bytes = HexImageCapacity(size);
  if (bytes == 0) return false;

  // Zeroed to the end of its usable size: the decoder may look at the whole
  // block, and only the decoded bytes at its start are defined.
  auto* buffer = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (!buffer) return false;
  platform::AdviseHugePages(buffer, bytes);
  const size_t usable = platform::HeapBlockSize(buffer);
  if (usable > bytes) std::memset(buffer + bytes, 0, usable - bytes);
  // A large file is read by several threads, a stretch of lines each, so
  // that the system's copies of the file and the first touches of the
  // image's pages run side by side (one thread reading ahead of the decoder
  // did not gain: the reads in order are the cost, not the decode).
  const unsigned cores = std::thread::hardware_concurrency();
  const HexSplit split{std::min<size_t>(kMostFileReaders, cores), kFileReaderShare, kReadChunk};
  switch (DecodeHexFileInParts(files, file.get(), size, buffer, bytes, split)) {
    case HexPartsResult::kDecoded:
      *image = buffer;
      *capacity = bytes;
      return true;
    case HexPartsResult::kReadFailed:
      std::free(buffer);
      return false;
    case HexPartsResult::kNotSplit:
      break;
  }
  std::unique_ptr<char[]> chunk(new (std::nothrow) char[kReadChunk]);
  if (!chunk) {
    std::free(buffer);
    return false;
  }
  HexLogReader reader(buffer, bytes);
  for (uint64_t offset = 0;;) {
    const int64_t got = ReadNext(files, file.get(), &offset, chunk.get());
    if (got == 0) break;
    if (got < 0) {
      // A file that cannot be read to its end gives no image at all: half a
      // log would go to the stores as if it were the whole one.
      std::free(buffer);
      return false;
    }
    reader.Feed(chunk.get(), static_cast<size_t>(got));
  }
  *image = buffer;
  *capacity = bytes;
  return true;
}

}  // namespace tv

TVSDK_API TvBool TVSDK_CALL ImportLogs(const char* fileName) {
  const TvBool imported =
      tv::Guarded<TvBool>(0, [fileName] { return static_cast<TvBool>(tv::ImportLog(fileName)); });
  tv::platform::ReturnFreedHeap();
  return imported;
}
