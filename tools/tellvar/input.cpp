/*
 * Turns the file name a user gave into something the SDK can import. PrepareInput decides: a
 * regular file is passed on by name, while a stream, or a file whose name has no import form, goes
 * through CopyStream into a private temporary file. The resulting PreparedInput owns that copy and
 * deletes it when destroyed, so it must outlive the reads of its path.
 */
#include "input.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "log.h"
#include "os.h"
#include "progress.h"
#include "sim/hex.h"
#include "sim/image.h"

namespace tellvar {
namespace {

namespace sim = tv::sim;

// Copies a stream to `to`. Text before the first colon is never read into a
// byte, so a stream copy keeps only its line ends (lines keep their numbers
// in messages): a stream of anything but a log, such as /dev/zero, reaches
// the bound without filling the disk.
void CopyStream(std::FILE* from, std::FILE* to, const std::string& name, const std::string& copy,
                bool stream) {
  const unsigned long long bound = LargestMemoryFileText();
  std::vector<char> buffer(1 << 20);
  unsigned long long total = 0;
  bool started = false;
  Progress progress("reading " + name, 0);
  for (;;) {
    const size_t got = std::fread(buffer.data(), 1, buffer.size(), from);
    if (got == 0) break;
    total += got;
    // Checked before the chunk is written, so the copy itself never grows past the bound.
    if (total > bound) {
      throw ToolError(name + " is longer than any log: more than " + std::to_string(bound) +
                      " bytes, the largest memory file the format holds");
    }
    const char* start = buffer.data();
    // For example "ab\ncd:10" has its colon at index 5 and a line end at 2: one "\n" is written,
    // then the copy goes on from "cd:10". Once a colon has been seen, later chunks are copied
    // whole.
    if (stream && !started) {
      const char* colon = static_cast<const char*>(std::memchr(buffer.data(), ':', got));
      const char* end = colon != nullptr ? colon : buffer.data() + got;
      const char* lineStart = buffer.data();
      std::string lineEnds;
      for (const char* p = buffer.data();
           (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr;
           ++p) {
        lineEnds += '\n';
        lineStart = p + 1;
      }
      if (std::fwrite(lineEnds.data(), 1, lineEnds.size(), to) != lineEnds.size()) {
        throw ToolError("cannot copy " + name + " to " + copy + ": " + std::strerror(errno));
      }
      started = colon != nullptr;
      start = lineStart;
    }
    if (started || !stream) {
      const size_t n = static_cast<size_t>(buffer.data() + got - start);
      if (std::fwrite(start, 1, n, to) != n) {
        throw ToolError("cannot copy " + name + " to " + copy + ": " + std::strerror(errno));
      }
    }
    progress.Update(total);
  }
  // fread returns 0 both at the end and on failure; only ferror tells them apart.
  if (std::ferror(from)) throw ToolError("cannot read " + name + ": " + std::strerror(errno));
  // Buffered bytes may reach the disk only now, so a full disk can first show here.
  if (std::fflush(to) != 0 || std::ferror(to)) {
    throw ToolError("cannot copy " + name + " to " + copy + ": " + std::strerror(errno));
  }
}

}  // namespace

unsigned long long LargestMemoryFileText() {
  // Both sums are made in 64 bits, as the header plus a full 32-bit size would wrap in 32.
  const uint64_t image = sim::kLogHeaderSize + uint64_t{0xFFFFFFFFu};
  const uint64_t area = sim::kAccidentHeaderSize + uint64_t{0xFFFF} * sim::kAccidentRecordSize;
  return sim::HexTextSize(image + 2 * area);
}

PreparedInput::PreparedInput(PreparedInput&& other) noexcept
    : importName_(std::move(other.importName_)),
      path_(std::move(other.path_)),
      name_(std::move(other.name_)),
      temp_(std::move(other.temp_)) {
  // A moved-from string has no promised content; without this the source's destructor could delete
  // the file that now belongs here.
  other.temp_.clear();
}

PreparedInput::~PreparedInput() {
  if (!temp_.empty()) RemoveFile(temp_);
}

PreparedInput PrepareInput(const std::string& file) {
  if (file.empty()) {
    throw ToolError("FILE is an empty name (an unset variable?): name a log file, or - for standard input",
                    2);
  }
  PreparedInput input;
  input.name_ = file == "-" ? "standard input" : file;
  input.path_ = file;
  std::string reason;
  // "-" is never looked up on disk; a file of that name has to be given as "./-".
  const PathKind kind = file == "-" ? PathKind::kOther : KindOfPath(file, &reason);
  if (kind != PathKind::kOther) {
    // A regular file, or one the checker will say why it cannot be read.
    input.importName_ = ImportName(file);
    if (!input.importName_.empty() || kind != PathKind::kRegular) {
      if (input.importName_.empty()) input.importName_ = file;
      return input;
    }
  }
  // A stream, or a name the SDK cannot be given: a private copy serves.
  std::string error;
  // The name goes straight into `input`, so a throw below still removes the file. `to` is declared
  // later and is thus closed before that removal.
  std::FILE* copy = CreatePrivateTemp(&input.temp_, &error);
  if (copy == nullptr) throw ToolError("cannot make a temporary copy of " + input.name_ + ": " + error);
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> to(copy, &std::fclose);
  if (file == "-") {
    CopyStream(stdin, to.get(), input.name_, input.temp_, true);
  } else {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> from(OpenFile(file, "rb"), &std::fclose);
    if (!from) throw ToolError("cannot read " + file + ": " + std::strerror(errno));
    CopyStream(from.get(), to.get(), input.name_, input.temp_, kind == PathKind::kOther);
  }
  // Released first so that the file is closed once, with the result of the close checked.
  if (std::fclose(to.release()) != 0) {
    throw ToolError("cannot copy " + input.name_ + " to " + input.temp_ + ": " + std::strerror(errno));
  }
  input.path_ = input.temp_;
  input.importName_ = ImportName(input.temp_);
  return input;
}

}  // namespace tellvar
