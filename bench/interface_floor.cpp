// What one import must do with memory whatever the code doing it, in a
// process of its own as a one-import host runs it, with none of the work
// that turns text into records: the file read in 1 MiB chunks (the floor's
// read) by as many threads as the import reads it with, each copying its
// share of the image bytes into a fresh heap block advised for huge pages
// as its text comes in; a record array of the same kind and one heap block per
// payload, each filled from the image; the image released; then record by
// record a sample's raw value appended to a growing array, while a second
// thread frees the payloads a batch behind; the array released and the heap
// trimmed. Prints the seconds.
//
//   tv_interface_floor LOG IMAGE
//
// IMAGE holds the decoded bytes of LOG (tv_bench writes it beside the log);
// it is read before the timing starts.
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "acquire/hex_parts.h"
#include "device/TellvarDevice.h"
#include "platform/platform.h"

namespace {

// One block of the file's size: a growing one would leave glibc's mmap
// threshold raised by its freed predecessors, and the timed part would then
// meet another allocator than a fresh host's.
bool ReadWhole(const char* path, std::vector<uint8_t>* bytes) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return false;
  bool read = std::fseek(f, 0, SEEK_END) == 0;
  const long size = read ? std::ftell(f) : -1;
  read = size >= 16 && std::fseek(f, 0, SEEK_SET) == 0;
  if (read) {
    bytes->resize(static_cast<size_t>(size));
    read = std::fread(bytes->data(), 1, bytes->size(), f) == bytes->size();
  }
  std::fclose(f);
  return read;
}

// As many threads as the import reads the file with.
size_t Readers(uint64_t fileBytes) {
  const uint64_t shares = fileBytes / tv::kFileReaderShare;
  const size_t cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t most = std::min(tv::kMostFileReaders, cores);
  return static_cast<size_t>(std::max<uint64_t>(1, std::min<uint64_t>(shares, most)));
}

// Reads [begin, end) of the file, the image's share [from, to) growing with
// the text read, as a decoder writes it. False when a read fails.
bool ReadShare(int fd, uint64_t begin, uint64_t end, const uint8_t* decoded, uint8_t* image,
               size_t from, size_t to) {
  std::vector<char> chunk(1 << 20);
  size_t written = from;
  for (uint64_t at = begin; at < end;) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk.size(), end - at));
    const ssize_t got = ::pread(fd, chunk.data(), want, static_cast<off_t>(at));
    if (got <= 0) return false;
    at += static_cast<uint64_t>(got);
    const size_t upto = from + static_cast<size_t>(static_cast<double>(at - begin) /
                                                   static_cast<double>(end - begin) *
                                                   static_cast<double>(to - from));
    const size_t stop = std::min(upto, to);
    std::memcpy(image + written, decoded + written, stop - written);
    written = stop;
  }
  std::memcpy(image + written, decoded + written, to - written);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s LOG IMAGE\n", argv[0]);
    return 2;
  }
  std::vector<uint8_t> decoded;
  if (!ReadWhole(argv[2], &decoded)) {
    std::fprintf(stderr, "cannot read the image %s\n", argv[2]);
    return 1;
  }
  const size_t imageBytes = decoded.size();
  // Counted before the timing: a decoder need not count first, it may size
  // the array by the most records the body can hold and touch only those
  // it fills.
  uint32_t body = 0;
  std::memcpy(&body, decoded.data() + 8, sizeof body);
  const size_t extent = 16 + static_cast<size_t>(body);
  if (extent > imageBytes) {
    std::fprintf(stderr, "%s: the image is shorter than its header says\n", argv[2]);
    return 1;
  }
  size_t records = 0;
  for (size_t at = 16; at + 3 <= extent; at += 3 + (decoded[at + 1] | decoded[at + 2] << 8)) ++records;

  const auto start = std::chrono::steady_clock::now();
  const int fd = ::open(argv[1], O_RDONLY);
  const off_t fileBytes = fd < 0 ? -1 : ::lseek(fd, 0, SEEK_END);
  if (fileBytes <= 0) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  auto* image = static_cast<uint8_t*>(std::calloc(imageBytes, 1));
  if (!image) return 1;
  tv::platform::AdviseHugePages(image, imageBytes);
  const size_t readers = Readers(static_cast<uint64_t>(fileBytes));
  const uint64_t text = static_cast<uint64_t>(fileBytes);
  std::vector<char> done(readers, 0);
  const auto share = [&](size_t k) {
    done[k] = ReadShare(fd, text / readers * k, k + 1 == readers ? text : text / readers * (k + 1),
                        decoded.data(), image, imageBytes / readers * k,
                        k + 1 == readers ? imageBytes : imageBytes / readers * (k + 1));
  };
  {
    std::vector<std::thread> threads;
    for (size_t k = 1; k < readers; ++k) threads.emplace_back(share, k);
    share(0);
    for (auto& t : threads) t.join();
  }
  ::close(fd);
  if (std::find(done.begin(), done.end(), 0) != done.end()) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }

  auto* entries = static_cast<LogRecordEntry*>(std::malloc(records * sizeof(LogRecordEntry) + 1));
  if (!entries) return 1;
  tv::platform::AdviseHugePages(entries, records * sizeof(LogRecordEntry));
  size_t i = 0;
  for (size_t at = 16; at + 3 <= extent && i < records; ++i) {
    const uint8_t type = image[at];
    const size_t n = image[at + 1] | image[at + 2] << 8;
    if (at + 3 + n > extent) break;
    void* payload = nullptr;
    if (n > 0 && !TellvarIsSpeedEvent(type)) {
      payload = std::malloc(n);
      if (!payload) return 1;
      std::memcpy(payload, image + at + 3, n);
    }
    entries[i].type = type;
    entries[i].payload = payload;
    at += 3 + n;
  }
  std::free(image);

  // As the import does: a second thread frees each batch of payloads once
  // the records before it are through.
  std::vector<uint32_t> kept;
  constexpr size_t kBatch = size_t{1} << 16;
  std::mutex mutex;
  std::condition_variable wake;
  size_t passed = 0;
  std::thread release([&] {
    for (size_t freed = 0; freed < i;) {
      size_t upto = 0;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [&] { return passed > freed; });
        upto = passed;
      }
      for (; freed < upto; ++freed) std::free(entries[freed].payload);
    }
  });
  for (size_t at = 0; at < i;) {
    const size_t end = std::min(i, at + kBatch);
    for (size_t k = at; k < end; ++k) {
      if (entries[k].type == kRecordSample && entries[k].payload) {
        uint32_t raw = 0;
        std::memcpy(&raw, static_cast<const uint8_t*>(entries[k].payload) + 4, sizeof raw);
        kept.push_back(raw);
      }
    }
    {
      std::lock_guard<std::mutex> lock(mutex);
      passed = end;
    }
    wake.notify_one();
    at = end;
  }
  release.join();
  std::free(entries);
  malloc_trim(0);
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
  // A figure for less than the whole log would mean nothing.
  if (i != records) {
    std::fprintf(stderr, "%s: the image ends inside a record\n", argv[2]);
    return 1;
  }
  volatile uint32_t last = kept.empty() ? 0 : kept.back();  // the kept values are a result
  (void)last;
  std::printf("%.6f\n", seconds.count());
  return 0;
}
