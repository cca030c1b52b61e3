/*
 * Turns the hex text of a saved log into bytes, one character at a time in Step or 16 groups at a
 * time in a run decoder. Feed looks for the colon itself, calls the run decoder at each group
 * start and gives Step the characters the decoder left. The position is held in state_, high_ and
 * decoded_, so chunks must be fed in the order of the text.
 */
#include "acquire/hex_reader.h"

#include <cstring>
#include <limits>

namespace tv {
namespace {

uint8_t DigitValue(unsigned char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

// Both tables are indexed by the raw character; endsRun is meant for the first character of a
// group alone.
struct DigitTables {
  uint8_t value[256];
  uint8_t endsRun[256];
};

constexpr DigitTables MakeDigitTables() {
  DigitTables t{};
  for (int c = 0; c < 256; ++c) {
    uint8_t v = 0;
    if (c >= '0' && c <= '9') v = static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') v = static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') v = static_cast<uint8_t>(c - 'a' + 10);
    t.value[c] = v;
    t.endsRun[c] = (c == '(' || c == '\n') ? 1 : 0;
  }
  return t;
}

constexpr DigitTables kDigits = MakeDigitTables();

constexpr size_t kBlockChars = 48;
constexpr size_t kBlockBytes = 16;

HexLogReader::RunDecoder ChooseRuns(HexKernel kernel) {
  switch (kernel) {
    case HexKernel::kStateMachine:
      return nullptr;
    case HexKernel::kTable:
      return &hex_detail::DecodeRunsTable;
    case HexKernel::kSsse3:
    case HexKernel::kBest:
      // kBest takes the same path as kSsse3, with the table decoder as the fallback.
      if (HexKernelAvailable(HexKernel::kSsse3)) return hex_detail::Ssse3RunDecoder();
      return &hex_detail::DecodeRunsTable;
  }
  return &hex_detail::DecodeRunsTable;
}

}  // namespace

namespace hex_detail {

size_t DecodeRunsTable(const char* text, size_t length, uint8_t* out, size_t room, size_t* bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  size_t at = 0;
  size_t written = 0;
  // at never passes length and written never passes room, so these unsigned subtractions cannot
  // wrap.
  while (length - at >= kBlockChars && room - written >= kBlockBytes) {
    const unsigned char* block = s + at;
    unsigned ends = 0;
    // Offsets 0, 3, up to 45 are the groups' first characters. One end among them leaves the whole
    // block to Step, before any of it is written.
    for (size_t k = 0; k < kBlockBytes; ++k) ends |= kDigits.endsRun[block[3 * k]];
    if (ends) break;
    for (size_t k = 0; k < kBlockBytes; ++k) {
      out[written + k] =
          static_cast<uint8_t>(kDigits.value[block[3 * k]] << 4 | kDigits.value[block[3 * k + 1]]);
    }
    written += kBlockBytes;
    at += kBlockChars;
    // The length test comes first, since s[at] would lie past the text when the block ended it.
    if (at == length || !kDigits.endsRun[s[at]]) continue;
    // A run end: the next run starts two characters after the next colon.
    const size_t window = length - at - 1 < HexLogReader::kColonWindow
                              ? length - at - 1
                              : HexLogReader::kColonWindow;
    const void* colon = std::memchr(s + at + 1, ':', window);
    if (!colon) break;
    const size_t next = static_cast<size_t>(static_cast<const unsigned char*>(colon) - s) + 2;
    // A colon as the last character gives length + 1. Stopping with at still on the run end lets
    // Feed find that colon again and carry kAfterColon into the next chunk.
    if (next > length) break;
    at = next;
  }
  *bytes = written;
  return at;
}

}  // namespace hex_detail

bool HexKernelAvailable(HexKernel kernel) {
  if (kernel != HexKernel::kSsse3) return true;
  static const bool available = hex_detail::Ssse3RunDecoder() != nullptr && hex_detail::CpuHasSsse3();
  return available;
}

HexLogReader::HexLogReader(uint8_t* image, size_t capacity, HexKernel kernel)
    : image_(image), capacity_(capacity), runs_(ChooseRuns(kernel)) {}

HexLogReader::HexLogReader(uint8_t* image, size_t capacity, const Resume& from, HexKernel kernel)
    : image_(image),
      capacity_(capacity),
      decoded_(from.decoded),
      state_(from.state),
      high_(from.high),
      runs_(ChooseRuns(kernel)) {}

inline void HexLogReader::Step(unsigned char c) {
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
    // Only a group start can end a run: "4(" here gives 0x40, and a line feed taken as the
    // separator leaves the run open.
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

void HexLogReader::Feed(const char* text, size_t length) {
  if (!runs_) {
    for (size_t i = 0; i < length; ++i) Step(static_cast<unsigned char>(text[i]));
    return;
  }
  size_t i = 0;
  while (i < length) {
    if (state_ == State::kScan) {
      // Nothing but a colon matters here: the text column and the next
      // line's address go by in one search.
      const void* colon = std::memchr(text + i, ':', length - i);
      if (!colon) return;
      i = static_cast<size_t>(static_cast<const char*>(colon) - text) + 1;
      state_ = State::kAfterColon;
      continue;
    }
    if (state_ == State::kGroupStart) {
      // Whole blocks only while they fit both the text at hand and the image:
      // the state machine alone handles the edges.
      const size_t room = decoded_ < capacity_ ? capacity_ - decoded_ : 0;
      size_t bytes = 0;
      // The decoder may consume nothing; Step below then takes one character, so the loop still
      // moves on. It stops at a group start, so state_ stays right without an update.
      i += runs_(text + i, length - i, image_ + decoded_, room, &bytes);
      decoded_ += bytes;
      // The decoder may have used up the text, and text[i] below would be past its end.
      if (i >= length) return;
    }
    Step(static_cast<unsigned char>(text[i]));
    ++i;
  }
}

size_t HexImageCapacity(uint64_t fileSize) {
  // ":x4A 7B" has 7 characters and 2 bytes, and gets 7 / 3 + 1 = 3. The added one also keeps the
  // result above 0, which is left to mean too large.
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
