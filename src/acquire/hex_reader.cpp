#include "acquire/hex_reader.h"

#include <limits>

namespace tv {
namespace {

uint8_t DigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

}  // namespace

void HexLogReader::Feed(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (state_) {
      case State::kScan:
        if (c == ':') state_ = State::kAfterColon;
        break;
      case State::kAfterColon:
        state_ = State::kGroupStart;
        break;
      case State::kGroupStart:
        if (c == '(' || c == '\n') {
          state_ = State::kScan;
        } else {
          high_ = DigitValue(c);
          state_ = State::kLowDigit;
        }
        break;
      case State::kLowDigit:
        // The byte is complete here: a separator lost to the end of the file
        // does not cost it, while a lone high digit at the end yields nothing.
        if (decoded_ < capacity_) image_[decoded_] = static_cast<uint8_t>(high_ * 16 + DigitValue(c));
        ++decoded_;
        state_ = State::kSeparator;
        break;
      case State::kSeparator:
        state_ = State::kGroupStart;
        break;
    }
  }
}

size_t HexImageCapacity(uint64_t fileSize) {
  const uint64_t capacity = fileSize / 3 + 1;
  if (capacity > std::numeric_limits<size_t>::max()) return 0;
  return static_cast<size_t>(capacity);
}

size_t DecodeHexLog(const char* text, size_t length, uint8_t* image, size_t capacity) {
  HexLogReader reader(image, capacity);
  reader.Feed(text, length);
  return reader.BytesDecoded();
}

}  // namespace tv
