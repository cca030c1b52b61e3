// `tellvar check FILE` and `tellvar recover FILE --out FIXED`.
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <CLI/CLI.hpp>

#include "check.h"
#include "input.h"
#include "log.h"
#include "os.h"
#include "progress.h"
#include "safe_file.h"
#include "sim/crc32.h"
#include "sim/hex.h"
#include "sim/image.h"

namespace tellvar {
namespace {

namespace sim = tv::sim;

// The flush makes a write error that shows only when the buffer empties, such as a full disk,
// surface here as a ToolError.
void Print(std::FILE* stream, const std::string& text) {
  if (std::fputs(text.c_str(), stream) < 0 || std::fflush(stream) != 0) {
    throw ToolError(std::string("cannot write the output: ") + std::strerror(errno));
  }
}

void Check(const std::string& file) {
  // "-" and other streams are read through a private copy, as report reads them.
  const PreparedInput input = PrepareInput(file);
  const LogCheck check = CheckLogFile(input.path(), input.name());
  if (check.fault != LogFault::kNone) throw ToolError(check.message);
  Print(stdout, check.message + "\n");
}

}  // namespace

std::string RecoverLog(const std::string& file, const std::string& out) {
  // Tested before anything is opened. The names are compared first, and SameFile is asked when
  // they differ; standard input has no name to compare.
  if (file != "-" && (out == file || SameFile(file, out))) {
    throw ToolError("recover never writes over the file it reads: give --out another file", 2);
  }
  const PreparedInput input = PrepareInput(file);
  LogCheck check = CheckLogFile(input.path(), input.name());
  // These four faults end the run with their own message. Any other result goes on, kNone
  // included, so a good log is simply written again whole.
  switch (check.fault) {
    case LogFault::kMissing:
    case LogFault::kDirectory:
    case LogFault::kUnreadable:
    case LogFault::kEmpty:
      throw ToolError(check.message);
    default:
      break;
  }
  // The sizes below subtract kLogHeaderSize from unsigned values, so they make sense only for an
  // image that has its header.
  if (!check.hasHeader) throw ToolError("nothing to recover: " + check.message);

  std::vector<uint8_t>& bytes = check.bytes;
  const uint8_t* body = bytes.data() + sim::kLogHeaderSize;
  uint64_t usable = bytes.size() - sim::kLogHeaderSize;
  // The walk gets the smallest of three lengths: the body bytes present, the length announced, and
  // the bytes before the damage. With 1000 present, 900 announced and damage 640 bytes into the
  // body, usable is 640.
  if (usable > check.announced) usable = check.announced;
  if (check.damageAt < sim::kLogHeaderSize + usable) usable = check.damageAt - sim::kLogHeaderSize;
  const sim::RecordWalk walk = sim::WalkLogRecords(body, static_cast<size_t>(usable));
  size_t tripsStarted = 0;
  // A record's payload length is in its second and third bytes, low byte first: 0x2C 0x01 means
  // 300. The loop relies on walk.end lying on a record boundary.
  for (size_t pos = 0; pos < walk.end; pos += sim::kRecordHeaderSize + (body[pos + 1] | body[pos + 2] << 8)) {
    tripsStarted += body[pos] == 7;
  }

  // The kept records under a header of their own, written over the old one.
  const auto keptLength = static_cast<uint32_t>(walk.end);
  // The length and CRC must describe the kept records, not the old body. body points into the same
  // buffer just past the header, so it stays valid and the header and records can be written out
  // as one image.
  sim::WriteLogHeader(bytes.data(), keptLength, sim::Crc32(body, keptLength));
  const uint64_t imageSize = sim::kLogHeaderSize + uint64_t{keptLength};
  OutputFile output = OutputFile::Open(out);
  Progress progress("writing " + out, imageSize);
  std::string text;
  constexpr size_t kChunk = 1 << 16;  // whole lines, so addresses run on
  for (uint64_t at = 0; at < imageSize; at += kChunk) {
    // The last chunk takes what remains: an image of 150000 bytes goes out as 65536, 65536 and
    // 18928.
    const size_t n = static_cast<size_t>(imageSize - at < kChunk ? imageSize - at : kChunk);
    text.clear();
    sim::AppendHexText(bytes.data() + at, n, at, &text);
    // A short write only ends the loop. The stream's error flag stays set, and Commit finds it and
    // throws, so no success is reported.
    if (std::fwrite(text.data(), 1, text.size(), output.stream()) != text.size()) break;
    progress.Update(at + n);
  }
  output.Commit();

  std::string report;
  const uint64_t dropped = bytes.size() - imageSize;
  const std::string kept = std::to_string(walk.records) + " records (" + std::to_string(tripsStarted) +
                           " of them trip starts)";
  if (check.fault == LogFault::kNone) {
    // The new header's CRC is computed from the kept bytes and so matches them even if they were
    // altered. That is why a bad CRC over whole records gets a warning below and not a plain
    // success.
    report = "kept all " + kept + ": " + input.name() + " was a good log\n";
  } else if (check.fault == LogFault::kBadCrc && check.recordsIntact) {
    report = "kept all " + kept + "\nwarning: " + check.message +
             "; every record is whole and kept, but its bytes cannot be verified\n";
  } else {
    report = "kept " + kept + "; dropped the records from byte " + std::to_string(imageSize) +
             " of the log image on (" + std::to_string(dropped) + " bytes decoded after them): " +
             check.message + "\n";
  }
  return "Recovered " + (out == "-" ? std::string("log") : out) + " from " + input.name() + ": " + report;
}


void AddCheckCommands(CLI::App& app) {
  // The callbacks run during parsing, after this function has returned, so they share ownership of
  // the strings the options fill.
  auto file = std::make_shared<std::string>();
  CLI::App* check = app.add_subcommand(
      "check", "Say whether FILE is a log the SDK imports, and if not, why (status 0: a good log).");
  check->add_option("FILE", *file, "Saved hexadecimal log or memory file")->required();
  AddQuietOption(check);
  check->callback([file] { Check(*file); });

  auto input = std::make_shared<std::string>();
  auto out = std::make_shared<std::string>();
  CLI::App* recover = app.add_subcommand(
      "recover", "Write the whole records before the damage of a damaged log FILE as a log.");
  recover->add_option("FILE", *input, "Damaged log or memory file (never written)")->required();
  recover->add_option("--out", *out, "File to write the recovered log to (- for standard output)")
      ->required();
  AddQuietOption(recover);
  recover->callback([input, out] {
    // With the log on standard output, the account goes beside it.
    Print(*out == "-" ? stderr : stdout, RecoverLog(*input, *out));
  });
}

}  // namespace tellvar
