// The log image decoder on any bytes: it delivers exactly when the image
// passes every check, delivers nothing otherwise, and what it delivers
// encodes back to the same image.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "sim/image.h"

namespace {

void Release(LogRecordEntry* entries, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (TellvarIsSpeedEvent(entries[i].type)) {
      TV_FUZZ_CHECK(entries[i].payload == tv::sim::EventPayloadBlock());
      continue;
    }
    std::free(entries[i].payload);
  }
  std::free(entries);
}

}  // namespace

TV_FUZZ_TARGET(log_image) {
  tv::sim::LogImageView view;
  const int32_t checked = tv::sim::CheckLogImage(data, size, &view);

  LogRecordEntry* entries = nullptr;
  int32_t count = -1;
  const int32_t delivered = tv::sim::DeliverLogRecords(data, size, &entries, &count);
  TV_FUZZ_CHECK(delivered == checked);
  if (delivered != 0) {
    TV_FUZZ_CHECK(entries == nullptr && count == -1);
  } else {
    TV_FUZZ_CHECK(static_cast<size_t>(count) == view.recordCount);
    TV_FUZZ_CHECK((count == 0) == (entries == nullptr));
    std::vector<tv::sim::Record> records;
    TV_FUZZ_CHECK(tv::sim::DecodeLogImage(data, size, &records) == 0);
    TV_FUZZ_CHECK(records.size() == view.recordCount);
    for (int32_t i = 0; i < count; ++i) {
      const tv::sim::Record& record = records[static_cast<size_t>(i)];
      TV_FUZZ_CHECK(entries[i].type == record.type);
      TV_FUZZ_CHECK(record.payload.size() >= tv::sim::MinimumPayloadLength(record.type));
      if (TellvarIsSpeedEvent(record.type)) continue;
      TV_FUZZ_CHECK((entries[i].payload == nullptr) == record.payload.empty());
      if (!record.payload.empty()) {
        TV_FUZZ_CHECK(std::memcmp(entries[i].payload, record.payload.data(),
                                  record.payload.size()) == 0);
      }
    }
    // Same body, length and CRC; the flags are not checked, so not compared.
    const std::vector<uint8_t> again = tv::sim::EncodeLogImage(records);
    TV_FUZZ_CHECK(again.size() == tv::sim::kLogHeaderSize + view.bodyLength);
    TV_FUZZ_CHECK(std::memcmp(again.data(), data, 6) == 0);
    TV_FUZZ_CHECK(std::memcmp(again.data() + 8, data + 8, again.size() - 8) == 0);
    Release(entries, count);
  }

  // The device library's form: bounded by the heap block, not by a length.
  if (size > 0) {
    void* block = std::malloc(size);
    std::memcpy(block, data, size);
    entries = nullptr;
    count = -1;
    if (tv::sim::DeliverLogRecordsFromHeap(block, &entries, &count) == 0) {
      Release(entries, count);
    } else {
      TV_FUZZ_CHECK(entries == nullptr && count == -1);
    }
    std::free(block);
  }
  return 0;
}
