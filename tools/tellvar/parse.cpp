/*
 * Turns whole strings into numbers, strictly: leading spaces, a plus sign in front or trailing
 * characters make the parse fail. Both parsers return false on bad input and write the result only
 * on success, so a caller's default survives.
 */
#include "parse.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale>
#include <sstream>

namespace tellvar {
namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* value) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  if (i == text.size()) return false;
  // Accumulated as a magnitude so that the most negative value fits.
  uint64_t magnitude = 0;
  for (; i < text.size(); ++i) {
    if (!Digit(text[i])) return false;
    const auto digit = static_cast<uint64_t>(text[i] - '0');
    // Tests before multiplying, so the magnitude can't wrap: after 1844674407370955161 a digit 5
    // still fits, a 6 is refused.
    if (magnitude > (UINT64_MAX - digit) / 10) return false;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    // The negative side reaches one further, to 9223372036854775808. That magnitude has no
    // positive int64_t to negate, so it maps to INT64_MIN directly.
    if (magnitude > static_cast<uint64_t>(INT64_MAX) + 1) return false;
    const int64_t result = magnitude == static_cast<uint64_t>(INT64_MAX) + 1
                               ? INT64_MIN
                               : -static_cast<int64_t>(magnitude);
    if (result < min || result > max) return false;
    *value = result;
    return true;
  }
  if (magnitude > static_cast<uint64_t>(INT64_MAX)) return false;
  const auto result = static_cast<int64_t>(magnitude);
  if (result < min || result > max) return false;
  *value = result;
  return true;
}

// The scan fixes the grammar first, which keeps out forms such as "inf" or hex; the stream then
// only converts.
bool ParseDecimal(const std::string& text, double* value) {
  size_t i = 0;
  if (i < text.size() && text[i] == '-') ++i;
  size_t digits = 0;
  while (i < text.size() && Digit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && Digit(text[i])) ++i, ++digits;
  }
  // Digits on either side of the point count together: "5." and ".5" pass, "-." doesn't.
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    size_t exponent = 0;
    while (i < text.size() && Digit(text[i])) ++i, ++exponent;
    if (exponent == 0) return false;
  }
  if (i != text.size()) return false;
  // The classic locale: a decimal point whatever the user's locale says.
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  double result = 0;
  in >> result;
  // Refuses values too large for a double, such as 1e999.
  if (in.fail() || !std::isfinite(result)) return false;
  *value = result;
  return true;
}

}  // namespace tellvar
