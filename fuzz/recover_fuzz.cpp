// The tool's checker and recover over any file: neither crashes, the checker
// calls a file good exactly when the device library's decoder takes its
// bytes, and whatever recover writes the SDK imports, holding the whole
// records before the damage. Input that starts with the log image magic gets
// a fitting CRC and is written as hex text, so that damage deep in a
// well-formed image is reached too; the last input byte then cuts it short.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TellvarSDK.h"
#include "check.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sdk_session.h"
#include "log.h"
#include "platform/platform.h"
#include "sim/crc32.h"
#include "sim/hex.h"
#include "sim/image.h"
#include "sim/platform/sim_platform.h"
#include "sim/result_codes.h"

namespace {

const std::string& Directory() {
  static const std::string dir = [] {
    // Memory-backed where there is one: every input is written, synced and renamed.
    const char* base = std::getenv("TMPDIR");
    const std::string root = base != nullptr && *base ? base : access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string pattern = root + "/tv-fuzz-recover-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern;
  }();
  // Registered after `dir` is made, so it runs before `dir` is destroyed.
  static const bool cleanup = (std::atexit([] {
    unlink((Directory() + "/in.hex").c_str());
    unlink((Directory() + "/out.hex").c_str());
    rmdir(Directory().c_str());
  }), true);
  (void)cleanup;
  return dir;
}

void Write(const std::string& path, const std::string& text) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  TV_FUZZ_CHECK(file != nullptr);
  TV_FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  std::fclose(file);
}

}  // namespace

TV_FUZZ_TARGET(recover) {
  tvfuzz::BeginInput();
  // The system's files (the replay runs the import target's memory file first).
  tv::platform::SetFilesForTesting(nullptr);
  std::string text;
  if (size > tv::sim::kLogHeaderSize && std::memcmp(data, "TVLG", 4) == 0) {
    std::string image(reinterpret_cast<const char*>(data), size - 1);
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    const size_t body = image.size() - tv::sim::kLogHeaderSize;
    tv::sim::WriteLogHeader(bytes, static_cast<uint32_t>(body), tv::sim::Crc32(bytes + 16, body));
    const size_t cut = image.size() - data[size - 1] % (body + 1);
    text = tv::sim::WriteHexText(bytes, cut);
  } else {
    text.assign(reinterpret_cast<const char*>(data), size);
  }
  const std::string in = Directory() + "/in.hex";
  const std::string out = Directory() + "/out.hex";
  Write(in, text);
  unlink(out.c_str());

  const tellvar::LogCheck check = tellvar::CheckLogFile(in, "in.hex");
  TV_FUZZ_CHECK(!check.message.empty());
  const std::vector<uint8_t> bytes = tv::sim::ReadHexText(text);
  tv::sim::LogImageView view;
  const bool decodes = tv::sim::CheckLogImage(bytes.data(), bytes.size(), &view) == tv::sim::kOk;
  TV_FUZZ_CHECK(decodes == (check.fault == tellvar::LogFault::kNone));
  // The SDK decodes its buffer, zeroed past the decoded bytes to a third of
  // the file's size: an image whose header or body runs into those zeros can
  // import although the checker, going by the text, refuses it.
  // (and to the end of its heap block).
  std::vector<uint8_t> padded = bytes;
  if (void* block = std::calloc(text.size() / 3 + 1, 1)) {
    padded.resize(std::max(padded.size(), tv::sim::platform::HeapBlockSize(block)), 0);
    std::free(block);
  }
  const bool paddedDecodes = tv::sim::CheckLogImage(padded.data(), padded.size(), &view) == tv::sim::kOk;
  const TvBool imported = ImportLogs(in.c_str());
  if (decodes) TV_FUZZ_CHECK(imported == 1);
  if (imported) TV_FUZZ_CHECK(paddedDecodes);
  ClearAllLogFiles();

  bool recovered = false;
  try {
    tellvar::RecoverLog(in, out);
    recovered = true;
  } catch (const tellvar::ToolError&) {
    TV_FUZZ_CHECK(access(out.c_str(), F_OK) != 0);
  }
  if (!recovered) return 0;
  TV_FUZZ_CHECK(ImportLogs(out.c_str()) == 1);
  ClearAllLogFiles();
  // The recovered body is the original's first whole records, byte for byte.
  std::FILE* file = std::fopen(out.c_str(), "rb");
  TV_FUZZ_CHECK(file != nullptr);
  std::string written;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) written.append(buffer, n);
  std::fclose(file);
  const std::vector<uint8_t> kept = tv::sim::ReadHexText(written);
  TV_FUZZ_CHECK(tv::sim::CheckLogImage(kept.data(), kept.size(), &view) == tv::sim::kOk);
  TV_FUZZ_CHECK(kept.size() == tv::sim::kLogHeaderSize + view.bodyLength);
  TV_FUZZ_CHECK(view.bodyLength <= bytes.size() - tv::sim::kLogHeaderSize);
  TV_FUZZ_CHECK(std::memcmp(kept.data() + 16, bytes.data() + 16, view.bodyLength) == 0);
  if (decodes) TV_FUZZ_CHECK(view.recordCount == check.wholeRecords);
  return 0;
}
