// Any record stream through DispatchLogRecords and FreeLogRecordPayloads,
// then every query export over every record. The input is a list of
// records: a type byte (255: a 32-bit type follows), a length byte (0: a null
// payload) and that many payload bytes; a payload is never shorter than its
// type's minimum, as the device library guarantees. A leading byte n < 4
// also merges the n accidents of 24 bytes that follow it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "acquire/dispatch.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/sdk_session.h"
#include "sim/image.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t Byte() { return empty() ? 0 : data_[at_++]; }
  size_t Take(void* out, size_t n) {
    const size_t k = std::min(n, size_ - std::min(at_, size_));
    if (k) std::memcpy(out, data_ + at_, k);
    at_ += k;
    return k;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

}  // namespace

TV_FUZZ_TARGET(dispatch) {
  tvfuzz::BeginInput();
  Input in(data, size);

  std::vector<AccidentLogRecord> accidents;
  if (size > 0 && data[0] < 4) {
    accidents.resize(in.Byte());
    for (AccidentLogRecord& a : accidents) {
      std::memset(&a, 0, sizeof a);
      in.Take(&a, sizeof a);
    }
  }

  std::vector<LogRecordEntry> entries;
  while (!in.empty()) {
    LogRecordEntry entry;
    entry.type = in.Byte();
    if (entry.type == 255) {
      uint8_t wide[4] = {};
      in.Take(wide, 4);
      entry.type = wide[0] | wide[1] << 8 | wide[2] << 16 | static_cast<uint32_t>(wide[3]) << 24;
    }
    const size_t length = in.Byte();
    entry.payload = nullptr;
    if (TellvarIsSpeedEvent(entry.type)) {
      entry.payload = const_cast<void*>(tv::sim::EventPayloadBlock());
      uint8_t skipped[255];
      in.Take(skipped, length);
    } else if (length > 0) {
      const size_t bytes = std::max<size_t>(length, tv::sim::MinimumPayloadLength(entry.type));
      entry.payload = std::calloc(bytes, 1);
      in.Take(entry.payload, length);
    }
    entries.push_back(entry);
  }

  const auto count = static_cast<int32_t>(entries.size());
  tv::DispatchLogRecords(entries.data(), count);
  tv::FreeLogRecordPayloads(entries.data(), count);
  tv::StoreReceivers().mergeAccidents(accidents.data(), static_cast<int32_t>(accidents.size()));

  const std::string after = tvrel::SnapshotStores();
  TV_FUZZ_CHECK(tvrel::SnapshotStores() == after);
  TV_FUZZ_CHECK(GetNumAccidentRecs() <= static_cast<int32_t>(accidents.size()));
  ClearAllLogFiles();
  return 0;
}
