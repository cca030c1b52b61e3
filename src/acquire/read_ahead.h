// A file read in chunks by a second thread, a few chunks ahead of the caller:
// the system's copy of the file then overlaps the caller's work on it.
#ifndef TVSDK_ACQUIRE_READ_AHEAD_H
#define TVSDK_ACQUIRE_READ_AHEAD_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/platform.h"

namespace tv {

class ReadAhead {
 public:
  // Reads `file` (which must outlive this) from where it stands. Without
  // `threaded`, or when no thread can be had, each Next reads in place.
  ReadAhead(platform::FileHandle* file, size_t chunk, bool threaded);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // False when the buffers could not be allocated.
  bool ok() const { return buffer_ != nullptr; }
  // The next chunk: its length with *data pointing at it (valid until the
  // next call), 0 at the end of the file, -1 when the file cannot be read.
  // After 0 or -1 every further call returns the same.
  int64_t Next(const char** data);

 private:
  static constexpr int kSlots = 4;

  void Run();

  platform::FileHandle* file_;
  size_t chunk_;
  std::unique_ptr<char[]> buffer_;
  std::mutex mutex_;
  std::condition_variable filled_;
  std::condition_variable emptied_;
  int64_t lengths_[kSlots] = {};
  bool full_[kSlots] = {};
  int next_ = 0;       // the slot Next hands out
  bool holding_ = false;  // Next's last slot is still the caller's
  bool stop_ = false;
  int64_t last_ = 1;   // 0 or -1 once the file has ended
  std::thread thread_;
};

}  // namespace tv

#endif
