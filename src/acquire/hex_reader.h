// The hex text form of a saved log: after each colon one character is
// skipped, then groups of high digit, low digit and separator follow until a
// group starts with "(" or a line feed. Non-digits in digit positions count
// as 0. The reader keeps its state between chunks, so the text may arrive in
// pieces of any size.
#ifndef TVSDK_ACQUIRE_HEX_READER_H
#define TVSDK_ACQUIRE_HEX_READER_H

#include <cstddef>
#include <cstdint>

namespace tv {

class HexLogReader {
 public:
  // Bytes go to image[0], image[1], ...; none is written at or past capacity.
  HexLogReader(uint8_t* image, size_t capacity) : image_(image), capacity_(capacity) {}

  void Feed(const char* text, size_t length);
  // Bytes decoded so far, including any that did not fit.
  size_t BytesDecoded() const { return decoded_; }

 private:
  enum class State : uint8_t { kScan, kAfterColon, kGroupStart, kLowDigit, kSeparator };

  uint8_t* image_;
  size_t capacity_;
  size_t decoded_ = 0;
  State state_ = State::kScan;
  uint8_t high_ = 0;
};

// Image buffer size for a file of `fileSize` characters: every byte but the
// last takes three characters and every run two more, so size / 3 + 1 always
// holds them. 0 when that does not fit in memory's address range.
size_t HexImageCapacity(uint64_t fileSize);

// One-shot form of the reader; returns the number of bytes decoded.
size_t DecodeHexLog(const char* text, size_t length, uint8_t* image, size_t capacity);

}  // namespace tv

#endif
