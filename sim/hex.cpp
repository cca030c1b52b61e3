/*
 * Converts between bytes and hex dump text. HexReader takes the text one character at a time
 * through a state machine whose state lives in the object, so a text can be split between calls
 * anywhere; ReadHexText feeds it a whole text at once. The writer formats each line in a stack
 * buffer and reserves the total from HexTextSize, which must follow any change to the line form.
 */
#include "sim/hex.h"

namespace tv::sim {
namespace {

uint8_t DigitValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

bool IsDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr size_t kBytesPerLine = 16;
// "AAAAAAAA: " + "XX " per byte + "(" + ASCII + ")" + CR LF
constexpr uint64_t kLineOverhead = 10 + 1 + 1 + 2;

}  // namespace

// Keeps just the first bad digit. It runs before the byte is pushed, so bytes_.size() is the index
// of the byte being built, for its high and low digit alike.
void HexReader::NoteBadDigit(char c, size_t i) {
  if (badDigitOffset_ != kNone || IsDigit(c)) return;
  badDigitOffset_ = fed_ + i;
  badDigitByte_ = bytes_.size();
}

void HexReader::Feed(const char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    const char c = text[i];
    switch (state_) {
      case State::kSeek:
        if (c == ':') state_ = State::kSkipAfterColon;
        break;
      case State::kSkipAfterColon:
        state_ = State::kHigh;
        break;
      case State::kHigh:
        // The end is tested only where a group starts: in ": 41 (" the 4 and 1 give 0x41, the
        // blank is the separator, and the parenthesis ends the run.
        if (c == '(' || c == '\n') {
          state_ = State::kSeek;
        } else {
          high_ = DigitValue(c);
          NoteBadDigit(c, i);
          state_ = State::kLow;
        }
        break;
      case State::kLow:
        NoteBadDigit(c, i);
        bytes_.push_back(static_cast<uint8_t>(high_ * 16 + DigitValue(c)));
        state_ = State::kSeparator;
        break;
      case State::kSeparator:
        state_ = State::kHigh;
        break;
    }
  }
  fed_ += length;
}

std::vector<uint8_t> ReadHexText(std::string_view text) {
  HexReader reader;
  reader.Feed(text.data(), text.size());
  return reader.Take();
}

void AppendHexText(const uint8_t* data, size_t length, uint64_t address, std::string* out) {
  out->reserve(out->size() + HexTextSize(length));
  for (size_t line = 0; line < length; line += kBytesPerLine, address += kBytesPerLine) {
    const size_t n = length - line < kBytesPerLine ? length - line : kBytesPerLine;
    char buffer[kLineOverhead + 4 * kBytesPerLine];
    char* p = buffer;
    // Prints the low 32 bits alone: address 0x100000010 comes out as 00000010.
    for (int shift = 28; shift >= 0; shift -= 4) *p++ = kHexDigits[(address >> shift) & 0xF];
    *p++ = ':';
    *p++ = ' ';
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = data[line + i];
      *p++ = kHexDigits[b >> 4];
      *p++ = kHexDigits[b & 0xF];
      *p++ = ' ';
    }
    *p++ = '(';
    for (size_t i = 0; i < n; ++i) {
      const uint8_t b = data[line + i];
      // A colon in the ASCII column would start a new run when read back.
      *p++ = (b >= 0x20 && b <= 0x7E && b != ':') ? static_cast<char>(b) : '.';
    }
    *p++ = ')';
    *p++ = '\r';
    *p++ = '\n';
    out->append(buffer, static_cast<size_t>(p - buffer));
  }
}

std::string WriteHexText(const uint8_t* data, size_t length) {
  std::string out;
  AppendHexText(data, length, 0, &out);
  return out;
}

// Each byte costs four characters, three in hex and one in ASCII. For 20 bytes: a full line of 14
// + 64 = 78 and a rest of 14 + 16 = 30, so 108.
uint64_t HexTextSize(uint64_t length) {
  const uint64_t full = length / kBytesPerLine;
  const uint64_t rest = length % kBytesPerLine;
  return full * (kLineOverhead + 4 * kBytesPerLine) + (rest > 0 ? kLineOverhead + 4 * rest : 0);
}

}  // namespace tv::sim
