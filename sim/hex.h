// The hexadecimal text form of the logger's memory files, read by the same
// byte rules as the SDK's log import and written in the project's line form.
#ifndef TELLVAR_SIM_HEX_H
#define TELLVAR_SIM_HEX_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tv::sim {

// Reads text in pieces: a colon starts a run, the character after it is
// skipped, then groups of high digit, low digit and a skipped separator each
// yield a byte until a group starts with '(' or LF. A non-digit counts as 0.
// A group cut off after its high digit yields nothing.
class HexReader {
 public:
  void Feed(const char* text, size_t length);
  const std::vector<uint8_t>& bytes() const { return bytes_; }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

  // The first character read as a digit that is none (it counts as 0): its
  // offset in the text fed so far, and the index of the byte it went into.
  bool sawBadDigit() const { return badDigitOffset_ != kNone; }
  uint64_t badDigitOffset() const { return badDigitOffset_; }
  uint64_t badDigitByte() const { return badDigitByte_; }

 private:
  static constexpr uint64_t kNone = ~uint64_t{0};
  void NoteBadDigit(char c, size_t i);

  enum class State { kSeek, kSkipAfterColon, kHigh, kLow, kSeparator };
  State state_ = State::kSeek;
  uint8_t high_ = 0;
  std::vector<uint8_t> bytes_;
  uint64_t fed_ = 0;
  uint64_t badDigitOffset_ = kNone;
  uint64_t badDigitByte_ = kNone;
};

std::vector<uint8_t> ReadHexText(std::string_view text);

// Lines of 16 bytes: "AAAAAAAA: " then "XX " per byte, then the bytes as
// ASCII in parentheses ('.' for bytes outside 0x20..0x7E and for ':'), CR LF.
// Addresses count from `address` on.
void AppendHexText(const uint8_t* data, size_t length, uint64_t address, std::string* out);
std::string WriteHexText(const uint8_t* data, size_t length);
inline std::string WriteHexText(const std::vector<uint8_t>& data) {
  return WriteHexText(data.data(), data.size());
}
// Length of WriteHexText's result for `length` bytes.
uint64_t HexTextSize(uint64_t length);

}  // namespace tv::sim

#endif
