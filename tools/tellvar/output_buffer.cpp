#include "output_buffer.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "log.h"

namespace tellvar {

void WriteFailure(const std::string& what, int error) {
  // `tellvar report | head` is not a failure worth a message.
  if (error == EPIPE) throw ToolError("", 128 + 13);
  throw ToolError("cannot write " + what + ": " +
                  (error != 0 ? std::strerror(error) : "the system took fewer bytes than given"));
}

Piece::Piece(const std::string& text) : size_(text.size()) {
  if (size_ <= kRoom) {
    std::memcpy(block_, text.data(), size_);
  } else {
    long_ = text;
  }
}

OutputBuffer::OutputBuffer() { Grow(4096); }

OutputBuffer::OutputBuffer(std::FILE* sink, size_t capacity, std::string what)
    : sink_(sink), what_(std::move(what)) {
  Grow(capacity);
}

OutputBuffer::OutputBuffer(Take take, size_t capacity) : take_(std::move(take)) { Grow(capacity); }

void OutputBuffer::Grow(size_t atLeast) {
  const size_t used = data_ ? size() : 0;
  const size_t capacity = std::max({atLeast, capacity_ * 2, size_t{4096}});
  std::unique_ptr<char[]> data(new char[capacity]);
  if (used > 0) std::memcpy(data.get(), data_.get(), used);
  data_ = std::move(data);
  capacity_ = capacity;
  cursor_ = data_.get() + used;
  end_ = data_.get() + capacity_;
}

void OutputBuffer::Drain() {
  const size_t used = size();
  if (used == 0) return;
  if (take_) {
    take_(data_.get(), used);
  } else {
    errno = 0;
    if (std::fwrite(data_.get(), 1, used, sink_) != used) WriteFailure(what_, errno);
  }
  cursor_ = data_.get();
}

void OutputBuffer::MakeRoom(size_t size) {
  if (!streams()) {
    Grow(this->size() + size);
    return;
  }
  Drain();
  // A single claim larger than the buffer: rare, and only as large as asked.
  if (size > capacity_) Grow(size);
}

void OutputBuffer::AppendSlow(const char* data, size_t size) {
  if (!streams()) {
    Grow(this->size() + size);
    Append(data, size);
    return;
  }
  // A block as large as the buffer (a formatted chunk of samples) goes to the
  // file as it is: copying it through the buffer first gains nothing.
  if (sink_ != nullptr && size >= capacity_) {
    Drain();
    errno = 0;
    if (std::fwrite(data, 1, size, sink_) != size) WriteFailure(what_, errno);
    return;
  }
  while (size > 0) {
    if (cursor_ == end_) Drain();
    const size_t part = std::min(size, static_cast<size_t>(end_ - cursor_));
    std::memcpy(cursor_, data, part);
    cursor_ += part;
    data += part;
    size -= part;
  }
}

void OutputBuffer::Flush() {
  if (!streams()) return;
  Drain();
  if (sink_ == nullptr) return;
  errno = 0;
  if (std::fflush(sink_) != 0 || std::ferror(sink_)) WriteFailure(what_, errno);
}

}  // namespace tellvar
