// A rendering assembled in full before any of it is written, so that a
// failure leaves nothing on standard output. It grows in blocks rather than
// as one string: a report of hundreds of megabytes then needs neither a
// contiguous copy of itself (a 32-bit process may not find one) nor the
// copying of repeated doubling.
#ifndef TELLVAR_TOOL_OUTPUT_BUFFER_H
#define TELLVAR_TOOL_OUTPUT_BUFFER_H

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tellvar {

class OutputBuffer {
 public:
  OutputBuffer() = default;
  OutputBuffer(OutputBuffer&& other) noexcept { *this = std::move(other); }
  OutputBuffer& operator=(OutputBuffer&& other) noexcept;
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  void Append(const char* data, size_t size) {
    if (size <= static_cast<size_t>(end_ - cursor_)) {
      std::memcpy(cursor_, data, size);
      cursor_ += size;
    } else {
      AppendAcrossBlocks(data, size);
    }
  }
  void Append(const std::string& text) { Append(text.data(), text.size()); }
  void Append(char c) {
    if (cursor_ == end_) StartBlock(1);
    *cursor_++ = c;
  }

  // Room for `size` contiguous bytes: write them at the pointer returned,
  // then hand the end of what was written to Commit.
  char* Claim(size_t size) {
    if (size > static_cast<size_t>(end_ - cursor_)) StartBlock(size);
    return cursor_;
  }
  void Commit(char* end) { cursor_ = end; }

  size_t size() const;
  std::string str() const;
  // Writes every byte in order; false when the system took fewer.
  bool WriteTo(std::FILE* file) const;

 private:
  struct Block {
    std::unique_ptr<char[]> data;
    size_t size = 0;  // bytes in use; the last block's are up to cursor_
  };
  static constexpr size_t kBlockSize = size_t{1} << 20;

  void StartBlock(size_t atLeast);
  void AppendAcrossBlocks(const char* data, size_t size);
  size_t BlockSize(size_t index) const;

  std::vector<Block> blocks_;
  char* cursor_ = nullptr;
  char* end_ = nullptr;
};

}  // namespace tellvar

#endif
