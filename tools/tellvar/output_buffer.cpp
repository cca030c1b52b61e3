#include "output_buffer.h"

#include <algorithm>

namespace tellvar {

OutputBuffer& OutputBuffer::operator=(OutputBuffer&& other) noexcept {
  if (this != &other) {
    blocks_ = std::move(other.blocks_);
    cursor_ = std::exchange(other.cursor_, nullptr);
    end_ = std::exchange(other.end_, nullptr);
    other.blocks_.clear();
  }
  return *this;
}

void OutputBuffer::StartBlock(size_t atLeast) {
  if (!blocks_.empty()) blocks_.back().size = static_cast<size_t>(cursor_ - blocks_.back().data.get());
  const size_t capacity = std::max(kBlockSize, atLeast);
  Block block;
  block.data.reset(new char[capacity]);
  cursor_ = block.data.get();
  end_ = cursor_ + capacity;
  blocks_.push_back(std::move(block));
}

void OutputBuffer::AppendAcrossBlocks(const char* data, size_t size) {
  while (size > 0) {
    if (cursor_ == end_) StartBlock(1);
    const size_t part = std::min(size, static_cast<size_t>(end_ - cursor_));
    std::memcpy(cursor_, data, part);
    cursor_ += part;
    data += part;
    size -= part;
  }
}

size_t OutputBuffer::BlockSize(size_t index) const {
  if (index + 1 < blocks_.size()) return blocks_[index].size;
  return static_cast<size_t>(cursor_ - blocks_[index].data.get());
}

size_t OutputBuffer::size() const {
  size_t total = 0;
  for (size_t i = 0; i < blocks_.size(); ++i) total += BlockSize(i);
  return total;
}

std::string OutputBuffer::str() const {
  std::string text;
  text.reserve(size());
  for (size_t i = 0; i < blocks_.size(); ++i) text.append(blocks_[i].data.get(), BlockSize(i));
  return text;
}

bool OutputBuffer::WriteTo(std::FILE* file) const {
  for (size_t i = 0; i < blocks_.size(); ++i) {
    const size_t size = BlockSize(i);
    if (std::fwrite(blocks_[i].data.get(), 1, size, file) != size) return false;
  }
  return true;
}

}  // namespace tellvar
