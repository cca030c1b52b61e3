/*
 * Turns a result code into text by indexing a table whose order must follow the ResultCode values;
 * other codes, negatives included, are formatted into one shared buffer.
 */
#include "sim/result_codes.h"

#include <cstdio>
#include <iterator>

namespace tv::sim {
namespace {

constexpr const char* kDescriptions[] = {
    "Success",
    "Port not open",
    "Invalid port",
    "Invalid argument",
    "Unrecognised image",
    "Unsupported image version",
    "Image extends past its block",
    "Image checksum mismatch",
    "Record runs past the end of the log",
    "Record shorter than its type requires",
    "Memory file cannot be read",
    "Memory file cannot be decoded",
    "Out of memory",
    "Log memory full",
    "Invalid clock setting",
    "Internal error",
};
static_assert(std::size(kDescriptions) == kInternalError + 1, "one description per code");

}  // namespace

const char* ResultDescription(int32_t code) {
  if (code >= 0 && code < static_cast<int32_t>(std::size(kDescriptions))) {
    return kDescriptions[code];
  }
  // The prefix takes 20 characters and a 32-bit code at most 11 with its sign, so 32 of the 48
  // bytes are enough with the terminator.
  static char unknown[48];
  std::snprintf(unknown, sizeof unknown, "Unknown result code %ld", static_cast<long>(code));
  return unknown;
}

}  // namespace tv::sim
