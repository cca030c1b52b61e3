// Why a file is or is not a log the SDK imports: the image rules of the
// simulated logger's image code applied to the file's hexadecimal text, with
// where each rule broke. `tellvar check`, the refusals of `report` and
// `recover` all read files through here.
#ifndef TELLVAR_TOOL_CHECK_H
#define TELLVAR_TOOL_CHECK_H

#include <cstdint>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace tellvar {

enum class LogFault {
  kNone,           // a log image the SDK imports
  kMissing,        // does not exist
  kDirectory,      // is a directory
  kUnreadable,     // cannot be opened or read (the OS's reason)
  kEmpty,          // no bytes at all
  kNotHex,         // a character where a hexadecimal digit belongs, or no bytes in the text
  kNoImage,        // wrong magic or format version
  kTruncated,      // fewer bytes than the header announces (or than a header)
  kBadCrc,         // the body does not have the CRC the header holds
  kRecordOverrun,  // a record runs past the body
  kShortRecord,    // a record shorter than its type's minimum
};

struct LogCheck {
  LogFault fault = LogFault::kNone;
  std::string message;          // one line naming the file; for kNone a summary
  std::vector<uint8_t> bytes;   // what the text decodes to
  // The image, when its header is there.
  bool hasHeader = false;
  uint32_t announced = 0;       // body length the header announces
  uint32_t crc = 0;             // CRC the header holds
  // Where the first damage to the records starts, as a byte of the decoded
  // text (the image starts at 0), and the whole records before it.
  uint64_t damageAt = 0;
  size_t wholeRecords = 0;
  uint64_t wholeEnd = 0;        // body bytes those records take
  bool recordsIntact = false;   // for kBadCrc: every record whole and well formed
};

// `name` is how messages call the file ("standard input" for a copy of it).
LogCheck CheckLogFile(const std::string& path, const std::string& name);

// After ImportLogs refused `path`, which it does without a reason: throws
// ToolError with the checker's reason.
[[noreturn]] void ThrowImportRefusal(const std::string& path, const std::string& name);

// Writes the whole records of `file` before its damage to `out` as a log the
// SDK imports (never over `file`); returns the account of what was kept and
// dropped. Throws ToolError when nothing can be kept.
std::string RecoverLog(const std::string& file, const std::string& out);

// `tellvar check` and `tellvar recover`.
void AddCheckCommands(CLI::App& app);

}  // namespace tellvar

#endif
