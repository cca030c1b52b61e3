/*
 * Turns a log's bytes and numbers into UTF-8 text and lays rows out in padded columns. Number
 * texts pass through ShortestChars, which tries an integer form, then a cache, and only then the
 * full digit search. Table learns its column widths in Measure and uses them in Line, so a row has
 * to be measured before any line is written if the columns are to agree. Both steps apply
 * Printable first, as escaping changes a cell's width.
 */
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace tellvar {
namespace {

// Code points of 0x80 to 0x9F; the rest of the upper half is Latin-1.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes at most three bytes, which is enough below 0x10000; the largest value in the table above
// is 0x2122. 0x20AC becomes E2 82 AC.
void AppendUtf8(char32_t cp, std::string* out) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

// Ends at the length or at a NUL, whichever comes first, so a fixed-size field filled to its last
// byte needs no terminator.
std::string Utf8FromCp1252(const char* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length && text[i] != '\0'; ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and miss the range test below.
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x80 && byte < 0xA0) {
      AppendUtf8(kHighControls[byte - 0x80], &out);
    } else {
      AppendUtf8(byte, &out);
    }
  }
  return out;
}

std::string Utf8FromCp1252(const char* text) { return Utf8FromCp1252(text, std::strlen(text)); }

size_t DisplayWidth(const std::string& utf8) {
  size_t width = 0;
  for (unsigned char c : utf8) {
    // Bytes of the form 10xxxxxx continue a character already counted.
    if ((c & 0xC0) != 0x80) ++width;
  }
  return width;
}

NumberTextCache::NumberTextCache() : entries_(kEntries) {
  // A NaN's bits: never looked up, as only finite values are kept.
  for (Entry& e : entries_) e = {0x7FF8DEADBEEF0001u, 0, {}};
}

char* NumberTextCache::Find(double value, char* at) const {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const Entry& e = entries_[Slot(bits)];
  // Comparing bits rather than values keeps 0.0 and -0.0 apart, as their texts differ.
  if (e.bits != bits) return nullptr;
  // Copies the whole array, whatever the text's size, so `at` needs room for all 31 bytes. What
  // follows the returned end is leftover and no terminator.
  std::memcpy(at, e.text, sizeof e.text);
  return at + e.size;
}

// Each slot holds one value, and a new one replaces whatever was there. A text too long for the
// entry is not kept and is simply formatted again next time.
void NumberTextCache::Keep(double value, const char* text, size_t size) {
  if (size > sizeof(Entry::text)) return;
  uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  Entry& e = entries_[Slot(bits)];
  e.bits = bits;
  e.size = static_cast<uint8_t>(size);
  std::memcpy(e.text, text, size);
}

char* ShortestChars(char* at, double value) {
  // One cache per thread needs no lock.
  static thread_local NumberTextCache cache;
  return ShortestChars(at, value, cache);
}

char* ShortestChars(char* at, double value, NumberTextCache& cache) {
  // Whole numbers below 1e5 are most samples and print as integers: their
  // fixed form is never longer than the exponent form, which to_chars would
  // otherwise prefer ("1e+05"). Zero goes the long way for its sign.
  if (value > -100000.0 && value < 100000.0 && value != 0.0) {
    // The range test makes this cast defined. 1234.0 survives the round trip and prints as 1234;
    // 2.5 becomes 2, differs, and goes on to the cache.
    const auto whole = static_cast<int32_t>(value);
    if (static_cast<double>(whole) == value) return std::to_chars(at, at + kShortestRoom, whole).ptr;
  }
  if (char* end = cache.Find(value, at)) return end;
  char* end = std::to_chars(at, at + kShortestRoom, value).ptr;
  cache.Keep(value, at, static_cast<size_t>(end - at));
  return end;
}

std::string ExactNumber(double value) {
  char buffer[kShortestRoom];
  return std::string(buffer, ShortestChars(buffer, value));
}

std::string FixedNumber(double value, int decimals) {
  // to_chars rather than printf: the same digits from every C runtime.
  char buffer[400];
  // The largest double has 309 digits before the point, so with sign and point the buffer leaves
  // room for 89 decimals.
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  // "-0.0" says nothing "0.0" does not.
  std::string text(buffer, result.ptr);
  // Drops the sign only when no other digit than 0 is present: "-0.00" becomes "0.00", while
  // "-0.01" stays.
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string Printable(const std::string& utf8) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size(); ++i) {
    auto byte = static_cast<unsigned char>(utf8[i]);
    // C1 controls are U+0080 to U+009F: C2 80 to C2 9F in UTF-8.
    const bool c1 = byte == 0xC2 && i + 1 < utf8.size() &&
                    static_cast<unsigned char>(utf8[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(utf8[i + 1]) <= 0x9F;
    // Steps over the lead byte, so that C2 85 comes out as the single escape \x85.
    if (c1) byte = static_cast<unsigned char>(utf8[++i]);
    if (byte < 0x20 || byte == 0x7F || c1) {
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
    } else {
      // Backslashes pass unchanged, so escaping a text a second time leaves it as it is.
      out += static_cast<char>(byte);
    }
  }
  return out;
}

Table::Table(std::vector<std::string> header, std::vector<bool> rightAligned)
    : header_(std::move(header)), right_(std::move(rightAligned)) {
  // Columns without a flag are left-aligned.
  right_.resize(header_.size(), false);
  widths_.resize(header_.size());
  for (size_t c = 0; c < header_.size(); ++c) widths_[c] = DisplayWidth(Printable(header_[c]));
}

void Table::AddRow(std::vector<std::string> row) {
  // A short row gets empty cells and a long one is cut, so stored rows match the header.
  row.resize(header_.size());
  Measure(row);
  rows_.push_back(std::move(row));
}

void Table::Measure(const std::vector<std::string>& row) {
  for (size_t c = 0; c < row.size() && c < widths_.size(); ++c) {
    widths_[c] = std::max(widths_[c], DisplayWidth(Printable(row[c])));
  }
  ++measured_;
}

void Table::Line(const std::vector<std::string>& cells, const std::string& indent,
                 std::string* out) const {
  std::string text = indent;
  for (size_t c = 0; c < cells.size() && c < widths_.size(); ++c) {
    const std::string cell = Printable(cells[c]);
    // The min keeps the unsigned subtraction from wrapping when a cell is wider than its column,
    // as in a row that was never measured; such a cell just sticks out.
    const std::string pad(widths_[c] - std::min(widths_[c], DisplayWidth(cell)), ' ');
    if (c > 0) text += "  ";
    text += right_[c] ? pad + cell : cell + pad;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  *out += text;
  *out += '\n';
}

std::string Table::Render(const std::string& indent) const {
  std::string out;
  WriteHeader(indent, &out);
  for (const auto& row : rows_) Write(row, indent, &out);
  return out;
}

}  // namespace tellvar
