/*
 * Reads a file in chunks into a ring of slots, which Run fills on its own thread and Next hands
 * out in the same order. full_, guarded by mutex_, says whose turn a slot is: Run sets it after
 * reading, and Next clears it one call later, when the caller has finished with the chunk. Without
 * a thread, Next reads in place.
 */
#include "acquire/read_ahead.h"

#include <new>

namespace tv {

ReadAhead::ReadAhead(platform::FileHandle* file, size_t chunk, bool threaded)
    : file_(file), chunk_(chunk) {
  buffer_.reset(new (std::nothrow) char[threaded ? chunk * kSlots : chunk]);
  if (!buffer_ || !threaded) return;
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (...) {
    // Reads in place; the extra slots go unused.
  }
}

ReadAhead::~ReadAhead() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  emptied_.notify_one();
  // Run uses the buffer and the mutex, so it must have ended before the members are destroyed.
  thread_.join();
}

void ReadAhead::Run() {
  const platform::FileOps& files = platform::Files();
  for (int slot = 0;; slot = (slot + 1) % kSlots) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      emptied_.wait(lock, [&] { return stop_ || !full_[slot]; });
      if (stop_) return;
    }
    const int64_t got = files.read(file_, buffer_.get() + slot * chunk_, chunk_);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lengths_[slot] = got;
      full_[slot] = true;
    }
    filled_.notify_one();
    // The end or a failure is queued like a chunk, so Next returns it after the data read before
    // it.
    if (got <= 0) return;
  }
}

int64_t ReadAhead::Next(const char** data) {
  if (last_ <= 0) return last_;
  if (!thread_.joinable()) {
    const int64_t got = platform::Files().read(file_, buffer_.get(), chunk_);
    if (got <= 0) last_ = got;
    *data = buffer_.get();
    return got;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (holding_) {
    // The caller is done with the chunk handed out before.
    full_[(next_ + kSlots - 1) % kSlots] = false;
    emptied_.notify_one();
  }
  filled_.wait(lock, [&] { return full_[next_]; });
  const int64_t got = lengths_[next_];
  *data = buffer_.get() + next_ * chunk_;
  holding_ = true;
  next_ = (next_ + 1) % kSlots;
  if (got <= 0) last_ = got;
  return got;
}

}  // namespace tv
