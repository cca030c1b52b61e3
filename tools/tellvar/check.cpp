/*
 * Decodes the hexadecimal text of a log and decides whether the result is an image the SDK
 * imports, with a message saying where a rule broke. CheckLogFile feeds the file in chunks to a
 * HexReader while it counts lines, then hands the decoded bytes to sim::CheckLogImage. If that
 * refuses them, a chain of tests turns the result code into a LogFault, with a walk over the
 * records to find how many are whole. The order of the tests matters: later ones read header
 * fields and body bytes that earlier ones have shown to be present.
 */
#include "check.h"

#include <cerrno>
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include <CLI/CLI.hpp>

#include "log.h"
#include "os.h"
#include "progress.h"
#include "safe_file.h"
#include "sim/bytes.h"
#include "sim/crc32.h"
#include "sim/hex.h"
#include "sim/image.h"
#include "sim/result_codes.h"

namespace tellvar {
namespace {

namespace sim = tv::sim;

constexpr uint8_t kLogMagic[4] = {'T', 'V', 'L', 'G'};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Cuts its result at 511 characters, so callers join file names, which can be long, outside the
// call.
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Space and the apostrophe are given as numbers because they would be hard to read between quotes:
// 'G' stays 'G', a space becomes byte 0x20.
std::string Printable(uint8_t c) {
  if (c >= 0x21 && c <= 0x7E && c != '\'') return Format("'%c'", c);
  return Format("byte 0x%02X", c);
}

// Offset 0 is a valid place, the first byte of the file, so "not found" is the largest 64-bit
// value instead.
struct Position {
  uint64_t offset = ~uint64_t{0};
  uint64_t line = 0;
  uint64_t column = 0;
  uint8_t character = 0;
  bool found() const { return offset != ~uint64_t{0}; }
};

// Bytes from 0x80 up pass, so UTF-8 in a file counts as text; control characters other than tab,
// CR and LF do not.
bool IsText(uint8_t c) { return c >= 0x20 || c == '\t' || c == '\r' || c == '\n'; }

// Moves the check out with its verdict, so a large decoded text is not copied.
LogCheck Fail(LogCheck* check, LogFault fault, std::string message) {
  check->fault = fault;
  check->message = std::move(message);
  return std::move(*check);
}

}  // namespace

LogCheck CheckLogFile(const std::string& path, const std::string& name) {
  LogCheck check;
  std::string reason;
  switch (KindOfPath(path, &reason)) {
    case PathKind::kMissing: return Fail(&check, LogFault::kMissing, name + " does not exist");
    case PathKind::kDirectory: return Fail(&check, LogFault::kDirectory, name + " is a directory");
    case PathKind::kError: return Fail(&check, LogFault::kUnreadable, "cannot read " + name + ": " + reason);
    default: break;
  }
  // Closes the file on each of the returns below; fclose is not called when the open gave null.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(OpenFile(path, "rb"), &std::fclose);
  if (!file) return Fail(&check, LogFault::kUnreadable, "cannot read " + name + ": " + std::strerror(errno));

  sim::HexReader reader;
  Position badDigit, nonText;
  uint64_t offset = 0, line = 1, lineStart = 0;
  std::vector<char> buffer(1 << 16);
  std::error_code sizeError;
  const uintmax_t size = std::filesystem::file_size(std::filesystem::u8path(path), sizeError);
  // The size serves the progress display alone, so failing to get it passes 0 and does not stop
  // the check.
  Progress progress("checking " + name, sizeError ? 0 : static_cast<uint64_t>(size));
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), file.get());
    if (got == 0) break;
    // Taken before Feed, so that newBadDigit is true just for the chunk in which the first bad
    // digit turns up, while its characters are still in the buffer.
    const bool hadBadDigit = reader.sawBadDigit();
    reader.Feed(buffer.data(), got);
    const bool newBadDigit = !hadBadDigit && reader.sawBadDigit();
    // The reader gives the bad digit as a file offset; this pass turns it into a line and column.
    // It also looks for the first non-text byte, so it runs on every chunk until one is found.
    if (newBadDigit || !nonText.found()) {
      for (size_t i = 0; i < got; ++i) {
        const auto c = static_cast<uint8_t>(buffer[i]);
        const uint64_t at = offset + i;
        if (newBadDigit && at == reader.badDigitOffset()) {
          badDigit = Position{at, line, at - lineStart + 1, c};
        }
        if (!nonText.found() && !IsText(c)) nonText = Position{at, line, at - lineStart + 1, c};
        if (c == '\n') {
          ++line;
          lineStart = at + 1;
        }
      }
    } else {
      // With the non-text byte known and no new bad digit here, just the line count has to be kept
      // up, for a bad digit in a later chunk.
      for (const char* p = buffer.data(); (p = static_cast<const char*>(std::memchr(
                                               p, '\n', buffer.data() + got - p))) != nullptr;
           ++p) {
        ++line;
        lineStart = offset + static_cast<uint64_t>(p - buffer.data()) + 1;
      }
    }
    offset += got;
    progress.Update(offset);
  }
  // fread returns 0 at the end of the file and on an error alike, so this comes before the test
  // for an empty file; otherwise a failed first read would be reported as empty.
  if (std::ferror(file.get())) {
    return Fail(&check, LogFault::kUnreadable, "cannot read " + name + ": " + std::strerror(errno));
  }
  if (offset == 0) return Fail(&check, LogFault::kEmpty, name + " is empty");

  check.bytes = reader.Take();
  const std::vector<uint8_t>& bytes = check.bytes;
  const auto notHex = [&](const Position& at, const std::string& what) {
    return Fail(&check, LogFault::kNotHex,
                 name + Format(" is not hexadecimal text: line %" PRIu64 ", column %" PRIu64 ": ",
                               at.line, at.column) +
                     what);
  };
  // A non-text byte is reported only when nothing was decoded; it then tells a binary file from
  // text without any hex lines.
  if (bytes.empty()) {
    if (nonText.found()) return notHex(nonText, Printable(nonText.character) + " is not text");
    return Fail(&check, LogFault::kNotHex,
                 name + " is not hexadecimal text: no line holds bytes after an address and a colon "
                        "(\"00000000: 54 56 4C 47 ...\")");
  }

  // The image's extent as far as its header tells it.
  const uint64_t extent = bytes.size() >= sim::kLogHeaderSize
                              ? sim::kLogHeaderSize + uint64_t{sim::LoadU32(bytes.data() + 8)}
                              : sim::kLogHeaderSize;
  // Stays in force for a wrong magic, a cut header or an unknown version, where no records are
  // walked.
  check.damageAt = bytes.size();
  sim::LogImageView view;
  const int32_t rc = sim::CheckLogImage(bytes.data(), bytes.size(), &view);
  if (rc == sim::kOk) {
    check.hasHeader = true;
    check.announced = view.bodyLength;
    check.crc = view.crc;
    check.wholeRecords = view.recordCount;
    check.wholeEnd = view.bodyLength;
    check.damageAt = extent;
    check.recordsIntact = true;
    check.message = name + Format(": a log image of %" PRIu64 " records, %" PRIu32 " body bytes, CRC 0x%08" PRIX32,
                                  static_cast<uint64_t>(view.recordCount), view.bodyLength, view.crc);
    return check;
  }

  // A character read as a digit inside the image is the damage, whatever rule it broke.
  if (reader.sawBadDigit() && reader.badDigitByte() < extent) {
    check.damageAt = reader.badDigitByte();
    // The length and CRC are reported only if the damage comes after the header, since a bad digit
    // within it could have altered them.
    if (bytes.size() >= sim::kLogHeaderSize && std::memcmp(bytes.data(), kLogMagic, 4) == 0 &&
        check.damageAt >= sim::kLogHeaderSize) {
      check.hasHeader = true;
      check.announced = sim::LoadU32(bytes.data() + 8);
      check.crc = sim::LoadU32(bytes.data() + 12);
    }
    const uint8_t c = badDigit.character;
    return notHex(badDigit, Printable(c) + " is not a hexadecimal digit");
  }

  // Compares as many bytes as there are, so a file holding just 54 56 is reported as truncated and
  // not as lacking the magic.
  const size_t prefix = bytes.size() < 4 ? bytes.size() : 4;
  if (std::memcmp(bytes.data(), kLogMagic, prefix) != 0) {
    std::string start;
    for (size_t i = 0; i < prefix; ++i) start += Format("%s%02X", i ? " " : "", bytes[i]);
    return Fail(&check, LogFault::kNoImage,
                 name + " holds no log image: it starts with " + start +
                     ", not the log magic 54 56 4C 47 (\"TVLG\")");
  }
  if (bytes.size() < sim::kLogHeaderSize) {
    return Fail(&check, LogFault::kTruncated,
                 name + Format(" is truncated: it holds %" PRIu64 " bytes of the 16-byte log header", static_cast<uint64_t>(bytes.size())));
  }
  if (rc == sim::kBadImageVersion) {
    return Fail(&check, LogFault::kNoImage,
                 name + Format(" holds no log image this tool reads: format version %u, not 1",
                               sim::LoadU16(bytes.data() + 4)));
  }
  check.hasHeader = true;
  check.announced = sim::LoadU32(bytes.data() + 8);
  check.crc = sim::LoadU32(bytes.data() + 12);
  const uint8_t* body = bytes.data() + sim::kLogHeaderSize;
  const uint64_t present = bytes.size() - sim::kLogHeaderSize;
  // The smaller of the two keeps the walk inside both the buffer and the body: with 100 bytes
  // announced it covers 60 if 60 are present, and 100 if 120 are.
  const size_t walked = static_cast<size_t>(present < check.announced ? present : check.announced);
  const sim::RecordWalk walk = sim::WalkLogRecords(body, walked);
  // Filled in before the result code is looked at, so a truncated log also tells how many whole
  // records it has.
  check.wholeRecords = walk.records;
  check.wholeEnd = walk.end;
  check.damageAt = sim::kLogHeaderSize + walk.end;
  if (rc == sim::kImageExtent) {
    return Fail(&check, LogFault::kTruncated,
                 name + Format(" is truncated: the header announces a body of %" PRIu32
                               " bytes, %" PRIu64 " are present",
                               check.announced, present));
  }
  if (rc == sim::kBadImageCrc) {
    // If the walk met no fault, the CRC shows that something changed but not where, so damageAt
    // moves from the walk's end to the image's end.
    check.recordsIntact = walk.fault == sim::kOk;
    if (check.recordsIntact) check.damageAt = extent;
    // Computing this CRC reads all announced bytes, so the truncation test has to come first.
    return Fail(&check, LogFault::kBadCrc,
                 name + Format(" fails its CRC: the header holds 0x%08" PRIX32
                               ", the body's CRC is 0x%08" PRIX32,
                               check.crc, sim::Crc32(body, check.announced)));
  }
  // Both are offsets in the image, header included, to match damageAt. The broken record is the
  // one after the whole ones, hence records + 1 in the messages.
  const uint64_t at = sim::kLogHeaderSize + walk.end;
  const uint64_t end = sim::kLogHeaderSize + uint64_t{check.announced};
  if (rc == sim::kRecordOverrun) {
    // Without all 3 header bytes the type and payload length are unknown. With the record at 114
    // and the body ending at 116, the message says 2 of 3.
    if (!walk.headerWhole) {
      return Fail(&check, LogFault::kRecordOverrun,
                   name + Format(" holds a record that runs past the body: record %" PRIu64 " at byte %" PRIu64
                                 " of the log image has %" PRIu64
                                 " of its 3 header bytes before the body ends at byte %" PRIu64,
                                 static_cast<uint64_t>(walk.records + 1), at, end - at, end));
    }
    // A record at byte 100 with 20 payload bytes ends at 100 + 3 + 20 = 123, past a body that ends
    // at 116.
    return Fail(&check, LogFault::kRecordOverrun,
                 name + Format(" holds a record that runs past the body: record %" PRIu64 " at byte %" PRIu64
                               " of the log image (type %u, %" PRIu32
                               " payload bytes) ends at byte %" PRIu64 ", the body at byte %" PRIu64,
                               static_cast<uint64_t>(walk.records + 1), at, walk.type, walk.payloadLength,
                               at + sim::kRecordHeaderSize + walk.payloadLength, end));
  }
  if (rc == sim::kShortRecord) {
    return Fail(&check, LogFault::kShortRecord,
                 name + Format(" holds a record shorter than its type allows: record %" PRIu64 " at byte %" PRIu64
                               " of the log image (type %u) has %" PRIu32
                               " payload bytes, at least %u are needed",
                               static_cast<uint64_t>(walk.records + 1), at, walk.type, walk.payloadLength,
                               sim::MinimumPayloadLength(walk.type)));
  }
  // Catches result codes that have no test of their own above, so a refused image never leaves
  // with kNone.
  return Fail(&check, LogFault::kNoImage,
               name + Format(" holds no log image (rule %d broken)", static_cast<int>(rc)));
}

// Reads the file again from the start. Both paths throw, as [[noreturn]] requires, even when the
// check finds nothing wrong.
void ThrowImportRefusal(const std::string& path, const std::string& name) {
  const LogCheck check = CheckLogFile(path, name);
  if (check.fault != LogFault::kNone) throw ToolError(check.message);
  throw ToolError(name + " holds a good log image, yet the SDK could not import it "
                  "(not enough memory?)");
}

}  // namespace tellvar
