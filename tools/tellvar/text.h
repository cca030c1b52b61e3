// Text helpers: the SDK's Windows-1252 texts to UTF-8, number formatting and
// aligned tables.
#ifndef TELLVAR_TOOL_TEXT_H
#define TELLVAR_TOOL_TEXT_H

#include <cstddef>
#include <string>
#include <vector>

namespace tellvar {

// Converts NUL-terminated (or `length`-bounded) Windows-1252 bytes to UTF-8.
// The five code points the code page leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) map to the C1 controls of the same value, as Windows does.
std::string Utf8FromCp1252(const char* text, size_t length);
std::string Utf8FromCp1252(const char* text);

// Code points in a UTF-8 string: what a terminal column counts.
size_t DisplayWidth(const std::string& utf8);

// Shortest text that reads back as the same double.
std::string ExactNumber(double value);
// Fixed number of decimals, for people.
std::string FixedNumber(double value, int decimals);

// Columns separated by two blanks; a column is right-aligned when its flag is set.
class Table {
 public:
  Table(std::vector<std::string> header, std::vector<bool> rightAligned);
  void AddRow(std::vector<std::string> row);
  size_t rows() const { return rows_.size(); }
  // Each line starts with `indent`.
  std::string Render(const std::string& indent) const;

 private:
  std::vector<std::string> header_;
  std::vector<bool> right_;
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace tellvar

#endif
