// Result codes of the simulated logger's functions. 0 is success; the SDK
// keeps any other value as the device's error and asks for its description.
#ifndef TELLVAR_SIM_RESULT_CODES_H
#define TELLVAR_SIM_RESULT_CODES_H

#include <cstdint>

namespace tv::sim {

enum ResultCode : int32_t {
  kOk = 0,
  kPortNotOpen = 1,           // any device operation while the port is closed
  kInvalidPort = 2,           // port value outside 1..255
  kBadArgument = 3,           // null output pointer or image, or a first argument other than 1
  kBadImageMagic = 4,         // image does not start with "TVLG" / "TVAC"
  kBadImageVersion = 5,       // image format version is not 1
  kImageExtent = 6,           // image shorter than its header, or body past its block
  kBadImageCrc = 7,           // CRC-32 of the body or records does not match
  kRecordOverrun = 8,         // a record runs past the image body
  kShortRecord = 9,           // a payload shorter than its type's minimum
  kMemoryFileUnreadable = 10, // TELLVAR_SIM_MEMORY names a file that cannot be read
  kMemoryFileUndecodable = 11,// the memory file's bytes are not a valid memory
  kAllocationFailed = 12,     // the runtime heap refused a block
  kLogMemoryFull = 13,        // an appended record would not fit the image format
  kBadClockSetting = 14,      // TELLVAR_SIM_CLOCK is not a decimal 32-bit time stamp
  kInternalError = 15,        // an unexpected failure inside the device library
};

// Description of a result code, kept by the library: a fixed text for the
// codes above, "Unknown result code N" for any other (that text lives until
// the next call for an unknown code).
const char* ResultDescription(int32_t code);

}  // namespace tv::sim

#endif
