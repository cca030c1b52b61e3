// Text helpers: the SDK's Windows-1252 texts to UTF-8, number formatting and
// aligned tables.
#ifndef TELLVAR_TOOL_TEXT_H
#define TELLVAR_TOOL_TEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tellvar {

// Converts NUL-terminated (or `length`-bounded) Windows-1252 bytes to UTF-8.
// The five code points the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string Utf8FromCp1252(const char* text, size_t length);
std::string Utf8FromCp1252(const char* text);

// The text with every control character (C0, DEL and C1) written as \xHH, so
// that a text from a log cannot move the cursor or drive the terminal.
std::string Printable(const std::string& utf8);

// Code points in a UTF-8 string: what a terminal column counts.
size_t DisplayWidth(const std::string& utf8);

// Shortest text that reads back as the same double.
std::string ExactNumber(double value);

// The last texts of a number formatter by value: a log's samples are readings
// of one or two bytes scaled, so a few thousand values recur millions of
// times, and a copy is cheaper than the shortest-digits search. One thread's
// own: formatting threads each keep theirs.
class NumberTextCache {
 public:
  NumberTextCache();
  // The cached text of `value` written at `at`, or nullptr when not cached.
  char* Find(double value, char* at) const;
  void Keep(double value, const char* text, size_t size);

 private:
  struct Entry {
    uint64_t bits;
    uint8_t size;
    char text[31];
  };
  static constexpr size_t kEntries = 4096;
  static size_t Slot(uint64_t bits) { return (bits ^ (bits >> 29) ^ (bits >> 43)) % kEntries; }
  std::vector<Entry> entries_;
};

// ExactNumber's text written at `at` (room for kShortestRoom bytes); returns
// the end. The first form uses the calling thread's cache.
inline constexpr size_t kShortestRoom = 32;
char* ShortestChars(char* at, double value);
char* ShortestChars(char* at, double value, NumberTextCache& cache);
// Fixed number of decimals, for people.
std::string FixedNumber(double value, int decimals);

// Columns separated by two blanks; a column is right-aligned when its flag is
// set. Cells are shown Printable. Either add every row and Render, or, for a
// table of any length without holding it, Measure every row, then Write the
// header and Write every row again in the same order.
class Table {
 public:
  Table(std::vector<std::string> header, std::vector<bool> rightAligned);
  void AddRow(std::vector<std::string> row);
  size_t rows() const { return rows_.size(); }
  // Each line starts with `indent`.
  std::string Render(const std::string& indent) const;

  void Measure(const std::vector<std::string>& row);
  size_t measured() const { return measured_; }
  void WriteHeader(const std::string& indent, std::string* out) const { Line(header_, indent, out); }
  void Write(const std::vector<std::string>& row, const std::string& indent, std::string* out) const {
    Line(row, indent, out);
  }

 private:
  void Line(const std::vector<std::string>& cells, const std::string& indent, std::string* out) const;

  std::vector<std::string> header_;
  std::vector<bool> right_;
  std::vector<size_t> widths_;
  size_t measured_ = 0;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace tellvar

#endif
