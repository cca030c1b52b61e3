// Where a rendering goes: a bounded buffer that is handed to a stream
// whenever it fills, so that a report of any size costs the same memory.
// Without a stream the buffer keeps everything (short texts, tests).
#ifndef TELLVAR_TOOL_OUTPUT_BUFFER_H
#define TELLVAR_TOOL_OUTPUT_BUFFER_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace tellvar {

class OutputBuffer {
 public:
  // Large enough that the system sees few writes, small enough to stay in cache.
  static constexpr size_t kCapacity = size_t{1} << 20;

  // Keeps everything in memory; str() gives it back.
  OutputBuffer();
  // Hands the bytes to `sink` whenever the buffer fills and at Flush. A write
  // that fails throws ToolError naming `what` (a closed pipe a quiet one, see
  // WriteFailure).
  explicit OutputBuffer(std::FILE* sink, size_t capacity = kCapacity,
                        std::string what = "the output");
  // Hands the bytes to `take` whenever the buffer fills and at Flush: a
  // stage of a pipeline rather than a file.
  using Take = std::function<void(const char* data, size_t size)>;
  OutputBuffer(Take take, size_t capacity);
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Append(const char* data, size_t size) {
    if (size <= static_cast<size_t>(end_ - cursor_)) {
      // A buffer that holds nothing yet has no storage: memcpy takes no null.
      if (size == 0) return;
      std::memcpy(cursor_, data, size);
      cursor_ += size;
    } else {
      AppendSlow(data, size);
    }
  }
  void Append(const std::string& text) { Append(text.data(), text.size()); }
  void Append(char c) {
    if (cursor_ == end_) MakeRoom(1);
    *cursor_++ = c;
  }

  // Room for `size` contiguous bytes: write them at the pointer returned,
  // then hand the end of what was written to Commit.
  char* Claim(size_t size) {
    if (size > static_cast<size_t>(end_ - cursor_)) MakeRoom(size);
    return cursor_;
  }
  void Commit(char* end) { cursor_ = end; }

  // Everything appended so far reaches the sink and the sink is flushed.
  void Flush();

  // In-memory buffers only: what was appended.
  std::string str() const { return std::string(data_.get(), cursor_); }
  const char* data() const { return data_.get(); }
  size_t size() const { return static_cast<size_t>(cursor_ - data_.get()); }
  // Empty again, keeping the storage for the next use.
  void Clear() { cursor_ = data_.get(); }

 private:
  void AppendSlow(const char* data, size_t size);
  void MakeRoom(size_t size);
  void Drain();
  void Grow(size_t atLeast);

  bool streams() const { return sink_ != nullptr || take_ != nullptr; }

  std::FILE* sink_ = nullptr;
  Take take_;
  std::string what_;
  std::unique_ptr<char[]> data_;
  size_t capacity_ = 0;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
};

// A short fixed text written often (a separator, a key): copied as a whole
// block of kRoom bytes, which compiles to a few stores instead of a call, and
// the write position advanced by its size. Needs kRoom bytes of room.
class Piece {
 public:
  static constexpr size_t kRoom = 32;
  explicit Piece(const std::string& text);
  size_t size() const { return size_; }
  char* Put(char* at) const {
    if (size_ <= kRoom) {
      std::memcpy(at, block_, kRoom);
    } else {
      std::memcpy(at, long_.data(), size_);
    }
    return at + size_;
  }

 private:
  char block_[kRoom] = {};
  std::string long_;  // a text longer than the block, copied as it is
  size_t size_ = 0;
};

// Throws the ToolError for a failed write of `what` with the errno of the
// failure: one line, status 1; for a reader that went away (EPIPE) no
// message and the status a shell gives a process ended by SIGPIPE.
[[noreturn]] void WriteFailure(const std::string& what, int error);

}  // namespace tellvar

#endif
