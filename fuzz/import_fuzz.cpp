// The whole import path: a file's text through the reader, the device
// library's decoder and the dispatch to the stores, then every query export
// over every record. Input that starts with the log image magic is taken as
// an image instead: its length and CRC are set to fit and it is written as
// the hex text of a saved log, so that the stores see decodable streams too.
#include <algorithm>
#include <cstring>
#include <string>

#include "TellvarSDK.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sdk_session.h"
#include "platform/platform.h"
#include "sim/crc32.h"
#include "sim/hex.h"
#include "sim/image.h"

namespace {

// One file, held in memory: no disk traffic per input.
struct MemoryFile {
  static inline std::string text;
  static inline size_t offset = 0;
  static inline int open = 0;

  static tv::platform::FileHandle* Open(const char*) {
    offset = 0;
    ++open;
    return reinterpret_cast<tv::platform::FileHandle*>(&text);
  }
  static bool Size(tv::platform::FileHandle*, uint64_t* bytes) {
    *bytes = text.size();
    return true;
  }
  static int64_t Read(tv::platform::FileHandle*, void* buffer, size_t capacity) {
    const size_t n = std::min(capacity, text.size() - offset);
    std::memcpy(buffer, text.data() + offset, n);
    offset += n;
    return static_cast<int64_t>(n);
  }
  static void Close(tv::platform::FileHandle*) { --open; }
};
// No reads by offset: the text is read in order, as a small file is.
const tv::platform::FileOps kMemoryFile = {&MemoryFile::Open, &MemoryFile::Size,
                                           &MemoryFile::Read, &MemoryFile::Close, nullptr};

void PutU32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

TV_FUZZ_TARGET(import) {
  const std::string& empty = tvfuzz::BeginInput();
  static const bool files = (tv::platform::SetFilesForTesting(&kMemoryFile), true);
  (void)files;

  if (size >= tv::sim::kLogHeaderSize && std::memcmp(data, "TVLG", 4) == 0) {
    std::string image(reinterpret_cast<const char*>(data), size);
    auto* bytes = reinterpret_cast<uint8_t*>(image.data());
    const size_t body = size - tv::sim::kLogHeaderSize;
    PutU32(bytes + 8, static_cast<uint32_t>(body));
    PutU32(bytes + 12, tv::sim::Crc32(bytes + tv::sim::kLogHeaderSize, body));
    MemoryFile::text = tv::sim::WriteHexText(bytes, size);
  } else {
    MemoryFile::text.assign(reinterpret_cast<const char*>(data), size);
  }

  int32_t codeBefore = 0;
  GetLastResultCode(&codeBefore);
  const TvBool imported = ImportLogs("saved.hex");
  TV_FUZZ_CHECK(imported == 0 || imported == 1);
  TV_FUZZ_CHECK(MemoryFile::open == 0);
  int32_t codeAfter = 0;
  GetLastResultCode(&codeAfter);
  TV_FUZZ_CHECK(codeAfter == codeBefore);

  const std::string after = tvrel::SnapshotStores();
  if (!imported) TV_FUZZ_CHECK(after == empty);
  // A file carries no accidents.
  TV_FUZZ_CHECK(GetNumAccidentRecs() == 0);
  // The walk reads the same stores the same way twice.
  TV_FUZZ_CHECK(tvrel::SnapshotStores() == after);
  ClearAllLogFiles();
  return 0;
}
