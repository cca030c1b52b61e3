// Numbers from the command line, read strictly: the whole text, decimal, in
// range. A value that would wrap, trailing text, hexadecimal, blanks, nan and
// inf are all refused, so what the logger gets is what was typed.
#ifndef TELLVAR_TOOL_PARSE_H
#define TELLVAR_TOOL_PARSE_H

#include <cstdint>
#include <string>

namespace tellvar {

// An optional '-' then decimal digits, within [min, max].
bool ParseInteger(const std::string& text, int64_t min, int64_t max, int64_t* value);
// A finite decimal number: optional '-', digits with an optional fraction,
// an optional exponent; no hexadecimal, nan or inf, nothing after it.
bool ParseDecimal(const std::string& text, double* value);

}  // namespace tellvar

#endif
