// `tellvar device save --out FILE`: the logger's whole memory, as the device
// library delivers it, kept as a memory file (the log image, then both
// accident area images) that `report` imports and the simulated logger serves.
#include <cstdlib>
#include <memory>

#include <CLI/CLI.hpp>

#include "device.h"
#include "device/TellvarDevice.h"
#include "log.h"
#include "progress.h"
#include "safe_file.h"
#include "sim/hex.h"
#include "sim/image.h"
#include "sim/platform/sim_platform.h"
#include "sim/result_codes.h"

namespace tellvar {
namespace {

namespace sim = tv::sim;

// The images are released with free, and a unique_ptr to void needs a deleter of its own. It is
// not called for a null pointer, so an image that never arrived needs no special care.
struct Freed {
  void operator()(void* block) const { std::free(block); }
};
using Block = std::unique_ptr<void, Freed>;

// The extent of an image the device delivered, checked inside its heap block.
size_t LogExtent(const void* image, const std::string& port) {
  sim::LogImageView view;
  // The size of the heap block is the limit for the check, while the extent returned below comes
  // from the image's own header. The block may be larger than the image, and only the image is
  // saved.
  const int32_t rc = sim::CheckLogImage(image, sim::platform::HeapBlockSize(image), &view);
  if (rc != sim::kOk) {
    throw ToolError("the log delivered by " + port + " is not a log image: " +
                    std::string(TellvarResultDescription(rc)) + " (result " + std::to_string(rc) + ")");
  }
  return sim::kLogHeaderSize + view.bodyLength;
}

size_t AreaExtent(const void* image, int area, const std::string& port) {
  uint16_t count = 0;
  const int32_t rc = sim::CheckAccidentImage(image, sim::platform::HeapBlockSize(image), &count);
  if (rc != sim::kOk) {
    throw ToolError("accident area " + std::to_string(area) + " delivered by " + port +
                    " is not an accident image: " + TellvarResultDescription(rc) + " (result " +
                    std::to_string(rc) + ")");
  }
  // The count is widened before multiplying, so the product is worked out in size_t. The area
  // number serves only the error message.
  return sim::kAccidentHeaderSize + size_t{count} * sim::kAccidentRecordSize;
}

std::string Save(int32_t port, const std::string& out) {
  // Opened before the port, so a path that cannot be opened fails before the logger's memory is
  // read.
  OutputFile file = OutputFile::Open(out);
  PortSession session(port);
  void* log = nullptr;
  void* area1 = nullptr;
  void* area2 = nullptr;
  const int32_t rc = TellvarGetLogBuffer(1, &log, &area1, &area2);
  // The pointers get their owners before the result is checked, so images that did arrive are
  // freed whichever error is thrown below.
  const Block logBlock(log), area1Block(area1), area2Block(area2);
  if (rc != 0) {
    throw ToolError("reading the memory of " + session.name() + " failed: " +
                    TellvarResultDescription(rc) + " (result " + std::to_string(rc) + ")");
  }
  if (log == nullptr || area1 == nullptr || area2 == nullptr) {
    throw ToolError("reading the memory of " + session.name() + " failed: an image is missing");
  }
  // All three images are checked and measured here, before the first byte is written.
  const struct {
    const void* image;
    size_t size;
  } parts[3] = {{log, LogExtent(log, session.name())},
                {area1, AreaExtent(area1, 1, session.name())},
                {area2, AreaExtent(area2, 2, session.name())}};
  uint64_t total = 0;
  for (const auto& part : parts) total += part.size;
  Progress progress("writing " + out, total);
  uint64_t address = 0;
  std::string text;
  constexpr size_t kChunk = 1 << 16;
  // The three images run on as one byte sequence: its lines of 16 cross them.
  std::vector<uint8_t> pending;
  for (const auto& part : parts) {
    const auto* bytes = static_cast<const uint8_t*>(part.image);
    for (size_t at = 0; at < part.size; at += kChunk) {
      const size_t n = part.size - at < kChunk ? part.size - at : kChunk;
      pending.insert(pending.end(), bytes + at, bytes + at + n);
      // Only full lines of 16 bytes are written, and the rest waits for the next bytes. An image
      // of 100 bytes writes 96 and leaves 4, which begin the line that the next image completes.
      // The address counts written bytes only, so it stays a multiple of 16 here.
      const size_t whole = pending.size() / 16 * 16;
      text.clear();
      sim::AppendHexText(pending.data(), whole, address, &text);
      std::fwrite(text.data(), 1, text.size(), file.stream());
      address += whole;
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(whole));
      progress.Update(address);
    }
  }
  // At most 15 bytes are left after the last image; they form the short final line.
  text.clear();
  sim::AppendHexText(pending.data(), pending.size(), address, &text);
  std::fwrite(text.data(), 1, text.size(), file.stream());
  // Reached only when all images were checked and handed to the stream; an exception before this
  // leaves without committing.
  file.Commit();
  return "Memory of " + session.name() + " saved to " + out + ": log image of " +
         std::to_string(parts[0].size) + " bytes, accident areas of " + std::to_string(parts[1].size) +
         " and " + std::to_string(parts[2].size) + " bytes\n";
}

}  // namespace

// The callback runs after this function has returned. The output path is therefore shared with it,
// and `port` must stay valid until then; its value is read only when the command runs.
void AddDeviceSaveCommand(CLI::App* device, const int32_t* port) {
  auto out = std::make_shared<std::string>();
  CLI::App* save = device->add_subcommand(
      "save", "Save the logger's whole memory (log and accident areas) as a memory file.");
  save->add_option("--out", *out, "File to write (- for standard output)")->required();
  AddQuietOption(save);
  save->callback([out, port] {
    const std::string summary = Save(*port, *out);
    // With "-" the memory file itself goes to standard output, so the summary moves to standard
    // error to stay out of it.
    std::FILE* stream = *out == "-" ? stderr : stdout;
    // The flush brings out a write error that buffering would otherwise hide until the program
    // ends.
    if (std::fputs(summary.c_str(), stream) < 0 || std::fflush(stream) != 0) {
      throw ToolError("cannot write the output");
    }
  });
}

}  // namespace tellvar
