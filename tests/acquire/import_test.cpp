/*
 * Tests reading a hex log file and handing its image to the decoder, from the file calls up to the
 * stores and receivers. Real files written by TextFile serve where the path or the system's reads
 * matter; FakeFiles swaps in an in-memory file whose open, size or k-th read can be made to fail.
 * FakeLogger stands in for the decoder and plays a prepared stream, while BlockLedger shows
 * whether the payload blocks were released. The stores and the fake file are shared by the whole
 * process, so tests clear or reset them before use.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "acquire/fakes.h"
#include "acquire/hex_reader.h"
#include "acquire/import.h"
#include "frame/state.h"
#include "platform/platform.h"
#include "stores/accident_store.h"
#include "stores/activity_store.h"

namespace {

using tvtest::BlockLedger;
using tvtest::FakeLogger;
using tvtest::RecordingReceivers;
using tvtest::StampPayload;

// A file on disk for the length of a test.
class TextFile {
 public:
  // Binary mode keeps CR LF as written on every platform, so the size and the decoded groups match
  // the string.
  TextFile(const std::string& name, const std::string& text) : name_(name) {
    std::FILE* f = std::fopen(name.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    if (f) {
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
    }
  }
  ~TextFile() { std::remove(name_.c_str()); }
  const char* path() const { return name_.c_str(); }

 private:
  std::string name_;
};

bool Exists(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

// A file held in memory whose steps can be made to fail.
struct FakeFile {
  // The state is static because FileOps holds plain function pointers with no object to pass; it
  // outlives a test, so Reset must run before each use.
  static inline std::string text;
  static inline bool failOpen = false, failSize = false;
  static inline int failReadAt = 0;  // k-th read fails (from 1); 0 never
  static inline int reads = 0, opens = 0, closes = 0;
  static inline size_t offset = 0, largestRequest = 0;

  static void Reset(const std::string& content) {
    text = content;
    failOpen = failSize = false;
    failReadAt = reads = opens = closes = 0;
    offset = largestRequest = 0;
  }
  static tv::platform::FileHandle* Open(const char*) {
    if (failOpen) return nullptr;
    ++opens;
    offset = 0;
    // The handle is just a non-null token. The other functions ignore it and work on the static
    // text.
    return reinterpret_cast<tv::platform::FileHandle*>(&text);
  }
  static bool Size(tv::platform::FileHandle*, uint64_t* bytes) {
    if (failSize) return false;
    *bytes = text.size();
    return true;
  }
  static int64_t Read(tv::platform::FileHandle*, void* buffer, size_t capacity) {
    largestRequest = std::max(largestRequest, capacity);
    // Reads are counted before the comparison, so the first is number 1 and failReadAt 0 matches
    // none.
    if (++reads == failReadAt) return -1;
    // At the end of the text n is 0, which the reader takes as end of file.
    const size_t n = std::min(capacity, text.size() - offset);
    std::memcpy(buffer, text.data() + offset, n);
    offset += n;
    return static_cast<int64_t>(n);
  }
  static void Close(tv::platform::FileHandle*) { ++closes; }
};

// In order only: these tests count and fail the reads `read` makes.
const tv::platform::FileOps kFakeFiles = {&FakeFile::Open, &FakeFile::Size, &FakeFile::Read,
                                          &FakeFile::Close, nullptr};

class FakeFiles {
 public:
  explicit FakeFiles(const std::string& content) {
    FakeFile::Reset(content);
    // The content is reset first, so the fake never serves the previous test's text or failures.
    // The destructor puts the earlier file functions back, even when an ASSERT leaves the test
    // early.
    previous_ = tv::platform::SetFilesForTesting(&kFakeFiles);
  }
  ~FakeFiles() { tv::platform::SetFilesForTesting(previous_); }

 private:
  const tv::platform::FileOps* previous_;
};

TEST(Import, ImageHoldsTheFileBytesInAZeroedBlockOfAThirdOfTheSize) {
  // 300 characters: a run of 4A 4B, then padding that holds no colon.
  std::string text = "00000000: 4A 4B\r\n";
  // Padding to exactly 300 characters gives a capacity of 300 / 3 + 1 = 101.
  text += std::string(300 - text.size(), '.');
  TextFile file("import_image_size.hex", text);
  uint8_t* image = nullptr;
  size_t capacity = 0;
  ASSERT_TRUE(tv::ReadLogFile(file.path(), &image, &capacity));
  EXPECT_EQ(capacity, 101u);
  // The heap may give a block larger than asked for, so the zero check below runs over the real
  // block size and not over 101.
  ASSERT_GE(tv::platform::HeapBlockSize(image), 101u);
  EXPECT_EQ(image[0], 0x4A);
  EXPECT_EQ(image[1], 0x4B);
  // The decoder may read the whole block: nothing past the bytes is garbage.
  for (size_t i = 2; i < tv::platform::HeapBlockSize(image); ++i) ASSERT_EQ(image[i], 0) << i;
  // ReadLogFile passes ownership of the block to its caller, who frees it with free.
  std::free(image);
}

TEST(Import, MissingFileFailsAndCreatesNothing) {
  const char* path = "import_no_such_file.hex";
  std::remove(path);
  BlockLedger ledger;
  FakeLogger logger(ledger);
  EXPECT_EQ(ImportLogs(path), 0);
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(logger.logRecordsCalls, 0);
  EXPECT_EQ(ImportLogs(nullptr), 0);
}

TEST(Import, FileStepFailuresEndTheImportBeforeTheDecoder) {
  struct Case {
    const char* name;
    bool failOpen, failSize;
    int failReadAt;
  };
  const Case cases[] = {
      {"open", true, false, 0},
      {"size", false, true, 0},
      {"first read", false, false, 1},
      {"a read after data", false, false, 2},
      {"a third read", false, false, 3},
  };
  // Large enough to take more than one read; the larger one is read ahead
  // by a second thread.
  std::string small;
  while (small.size() < 600 * 1024) small += "00000000: 4A 4B 4C 4D\r\n";
  std::string large;
  while (large.size() < 9 * 1024 * 1024) large += small;
  tv::ClearAllStores();
  for (const std::string* text : {&small, &large}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + std::string(text == &large ? ", large" : ""));
      BlockLedger ledger;
      FakeLogger logger(ledger);
      logger.stream = {{kRecordVehicleConnected, StampPayload(1)}};
      FakeFiles files(*text);
      FakeFile::failOpen = c.failOpen;
      FakeFile::failSize = c.failSize;
      FakeFile::failReadAt = c.failReadAt;
      // 99 is a marker: finding it again after the import shows that a failed file step leaves the
      // last result code alone.
      tv::SetLastResultCode(99);
      EXPECT_EQ(ImportLogs("any"), 0);
      EXPECT_EQ(logger.logRecordsCalls, 0);
      // Every opened file must be closed, whichever step failed. When the open itself fails, both
      // counts stay 0.
      EXPECT_EQ(FakeFile::closes, FakeFile::opens);
      EXPECT_EQ(tv::Activities().GetNumRecs(), 0);
      EXPECT_EQ(tv::LastResultCode(), 99);
    }
  }
}

TEST(Import, ReadsTheFileInLargeBlocks) {
  std::string text;
  while (text.size() < 1024 * 1024) text += "00000000: 4A 4B 4C 4D 4E 4F 50 51 (JKLMNOPQ)\r\n";
  BlockLedger ledger;
  FakeLogger logger(ledger);
  logger.imageBytesToKeep = 3;
  FakeFiles files(text);
  ASSERT_EQ(ImportLogs("big"), 1);
  EXPECT_GE(FakeFile::largestRequest, 64u * 1024);
  // Allows the full blocks, one partial block and one read that finds the end. A text just over 1
  // MiB read in 256 KiB blocks may take 4 + 2 = 6 reads.
  EXPECT_LE(FakeFile::reads, 1 + static_cast<int>(text.size() / FakeFile::largestRequest) + 1);
  EXPECT_EQ(logger.lastImage, (std::vector<uint8_t>{0x4A, 0x4B, 0x4C}));
  EXPECT_EQ(FakeFile::closes, 1);
}

// Runs of every length, so that chunk edges fall everywhere in a line.
std::string EveryRunLength(size_t bytes) {
  std::string text;
  for (uint32_t line = 0; text.size() < bytes; ++line) {
    char head[16];
    std::snprintf(head, sizeof head, "%08X:", line * 16);
    text += head;
    for (uint32_t i = 0; i <= line % 16; ++i) {
      char group[4];
      std::snprintf(group, sizeof group, " %02X", (line * 7 + i * 13) & 0xFF);
      text += group;
    }
    text += " (................)\r\n";
  }
  return text;
}

TEST(Import, ImageOfAFileReadInChunksIsTheOneShotDecode) {
  const std::string text = EveryRunLength(9 * 1024 * 1024);
  std::vector<uint8_t> expected(tv::HexImageCapacity(text.size()));
  // The decode finishes before resize runs, so the vector is cut to the decoded count only after
  // it has been filled at full capacity.
  expected.resize(tv::DecodeHexLog(text.data(), text.size(), expected.data(), expected.size()));
  BlockLedger ledger;
  FakeLogger logger(ledger);
  logger.imageBytesToKeep = expected.size();
  FakeFiles files(text);
  ASSERT_EQ(ImportLogs("large"), 1);
  EXPECT_TRUE(logger.lastImage == expected);
  // The offset at the end of the text shows that every character was read, not just enough for a
  // matching image.
  EXPECT_EQ(FakeFile::offset, text.size());
  EXPECT_EQ(FakeFile::closes, 1);
}

TEST(Import, ALargeFileReadInPartsByTheSystemIsTheOneShotDecode) {
  // Large enough for two threads' shares: the system's reads by offset.
  const std::string text = EveryRunLength(17 * 1024 * 1024);
  // Zero filled and left at full capacity, so the comparison also covers the tail past the decoded
  // bytes, which must be zero in the image too.
  std::vector<uint8_t> expected(tv::HexImageCapacity(text.size()), 0);
  tv::DecodeHexLog(text.data(), text.size(), expected.data(), expected.size());
  TextFile file("import_large_parts.hex", text);
  uint8_t* image = nullptr;
  size_t capacity = 0;
  ASSERT_TRUE(tv::ReadLogFile(file.path(), &image, &capacity));
  ASSERT_EQ(capacity, expected.size());
  EXPECT_EQ(std::memcmp(image, expected.data(), capacity), 0);
  std::free(image);
}

TEST(Import, DecodedStreamIsDispatchedAndReleasedWithoutTouchingAccidents) {
  tv::ClearAllStores();
  BlockLedger ledger;
  FakeLogger logger(ledger);
  logger.stream = {{kRecordVehicleConnected, StampPayload(10)}, {kRecordExtremeBrake, {}},
                   {kRecordEventSpeed, StampPayload(80)}, {kRecordUnassigned, {1}}};
  logger.area1 = {AccidentLogRecord{77, {}}};
  logger.imageBytesToKeep = 2;
  TextFile file("import_dispatch.hex", "00000000: 54 56\r\n");
  {
    // The receivers live only in this block; the ledger is checked after they are gone.
    RecordingReceivers rec;
    tv::SetLastResultCode(55);
    ASSERT_EQ(ImportLogs(file.path()), 1);
    EXPECT_EQ(rec.log, (std::vector<std::string>{"A0", "T12", "T19", "S12:19"}));
    EXPECT_EQ(tv::LastResultCode(), 55);
  }
  EXPECT_EQ(logger.lastImage, (std::vector<uint8_t>{0x54, 0x56}));
  EXPECT_EQ(ledger.Outstanding(), 0u);
}

TEST(Import, RejectedImageReleasesWhatTheDecoderLeftAndChangesNothing) {
  TextFile file("import_rejected.hex", "00000000: 54 56\r\n");
  // Rejection is tried with and without the stream having been delivered first. In both cases no
  // receiver may be called and every block must be given back.
  for (bool delivered : {false, true}) {
    SCOPED_TRACE(delivered ? "stream delivered anyway" : "nothing delivered");
    tv::ClearAllStores();
    BlockLedger ledger;
    FakeLogger logger(ledger);
    logger.stream = {{kRecordVehicleConnected, StampPayload(10)},
                     {kRecordSample, {1, 2, 3, 4, 5, 6, 7, 8}}};
    logger.failAt = FakeLogger::kLogRecords;
    logger.deliverBeforeFailing = delivered;
    RecordingReceivers rec;
    EXPECT_EQ(ImportLogs(file.path()), 0);
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(ledger.Outstanding(), 0u);
  }
}

TEST(Import, TwoImportsHoldEveryActivityTwice) {
  tv::ClearAllStores();
  BlockLedger ledger;
  FakeLogger logger(ledger);
  logger.stream = {{kRecordVehicleConnected, StampPayload(10)},
                   {kRecordVehicleDisconnected, StampPayload(20)},
                   {kRecordLoggerCleared, StampPayload(30)}};
  TextFile file("import_twice.hex", "00000000: 54 56\r\n");
  ASSERT_EQ(ImportLogs(file.path()), 1);
  ASSERT_EQ(ImportLogs(file.path()), 1);
  // Two imports of three records add up to 6, since an import appends and does not replace. The
  // codes therefore repeat as 0, 1, 5, 0, 1, 5.
  ASSERT_EQ(GetNumActivityRecs(), 6);
  for (int32_t i = 0; i < 6; ++i) {
    ActivityRecord record;
    ASSERT_EQ(GetActivityRecord(i, &record), 1);
    EXPECT_EQ(record.activityCode, (std::vector<int32_t>{0, 1, 5})[static_cast<size_t>(i % 3)]);
  }
  EXPECT_EQ(tv::Accidents().Count(), 0);
  ClearAllLogFiles();
  EXPECT_EQ(GetNumActivityRecs(), 0);
}

}  // namespace
