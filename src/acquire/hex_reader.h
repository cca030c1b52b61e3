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

// Inner loops of the reader, all giving the same bytes. The byte-at-a-time
// state machine is the reference; the others take 16 groups at a time where
// a run holds that many, pass from one line's run to the next within one
// call, and skip to a far colon with one search.
enum class HexKernel : uint8_t {
  kStateMachine,
  kTable,  // portable: a digit table per character
  kSsse3,  // x86 with SSSE3, chosen at run time
  kBest,   // the fastest this processor runs
};

// True when this build and processor can run `kernel`.
bool HexKernelAvailable(HexKernel kernel);

class HexLogReader {
 public:
  enum class State : uint8_t { kScan, kAfterColon, kGroupStart, kLowDigit, kSeparator };
  // All the reader carries from one character to the next: a reader made from
  // it goes on exactly where another stopped. kScan (looking for a colon) is
  // where a fresh reader starts and where a well-formed line ends.
  struct Resume {
    State state = State::kScan;
    uint8_t high = 0;
    size_t decoded = 0;
  };

  // Bytes go to image[0], image[1], ...; none is written at or past capacity.
  // An unavailable kernel falls back to the portable one.
  HexLogReader(uint8_t* image, size_t capacity, HexKernel kernel = HexKernel::kBest);
  // Goes on from `from`: its next byte goes to image[from.decoded].
  HexLogReader(uint8_t* image, size_t capacity, const Resume& from,
               HexKernel kernel = HexKernel::kBest);

  void Feed(const char* text, size_t length);
  // Bytes decoded so far, including any that did not fit.
  size_t BytesDecoded() const { return decoded_; }
  Resume Where() const { return Resume{state_, high_, decoded_}; }

  // From a group start, decodes as the state machine would for as long as
  // it meets only whole runs of 16 groups and, between them, a run end whose
  // next colon lies within kColonWindow characters (the end, the text up to
  // the colon, the one character skipped after it). Stops at a group start
  // before anything it cannot finish within `length` characters or `room`
  // image bytes; returns the characters consumed, *bytes the bytes written.
  using RunDecoder = size_t (*)(const char* text, size_t length, uint8_t* out, size_t room,
                                size_t* bytes);
  static constexpr size_t kColonWindow = 32;

 private:
  void Step(unsigned char c);

  uint8_t* image_;
  size_t capacity_;
  size_t decoded_ = 0;
  State state_ = State::kScan;
  uint8_t high_ = 0;
  RunDecoder runs_;  // null: the state machine alone
};

// Image buffer size for a file of `fileSize` characters: every byte but the
// last takes three characters and every run two more, so size / 3 + 1 always
// holds them. 0 when that does not fit in memory's address range.
size_t HexImageCapacity(uint64_t fileSize);

// One-shot form of the reader; returns the number of bytes decoded.
size_t DecodeHexLog(const char* text, size_t length, uint8_t* image, size_t capacity);

namespace hex_detail {
// Run decoders as HexLogReader::RunDecoder says; a block of 16 groups (48
// characters) holding a group that starts with "(" or a line feed is not
// written.
size_t DecodeRunsTable(const char* text, size_t length, uint8_t* out, size_t room, size_t* bytes);
// Null when the build has no SSSE3 kernel.
HexLogReader::RunDecoder Ssse3RunDecoder();
bool CpuHasSsse3();
}  // namespace hex_detail

}  // namespace tv

#endif
