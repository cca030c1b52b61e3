// The accident area decoder on any bytes: it delivers exactly the records of
// an image that passes every check, nothing otherwise, and what it delivers
// encodes back to the same image.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "sim/image.h"

TV_FUZZ_TARGET(accident_image) {
  uint16_t expected = 0;
  const int32_t checked = tv::sim::CheckAccidentImage(data, size, &expected);

  AccidentLogRecord* records = nullptr;
  // An impossible count, so that a refused image can be shown to leave both outputs untouched.
  int32_t count = -7;
  const int32_t delivered = tv::sim::DeliverAccidentRecords(data, size, &records, &count);
  TV_FUZZ_CHECK(delivered == checked);
  if (delivered != 0) {
    TV_FUZZ_CHECK(records == nullptr && count == -7);
  } else {
    TV_FUZZ_CHECK(count == expected);
    // An image with no records is a success that delivers a null pointer, not an empty block.
    TV_FUZZ_CHECK((count == 0) == (records == nullptr));
    const size_t bytes = tv::sim::kAccidentRecordSize * static_cast<size_t>(count);
    // Must precede the memcmp, which reads that many bytes of `data`. Bytes beyond the records are
    // allowed, so the comparisons cover only the encoded length.
    TV_FUZZ_CHECK(tv::sim::kAccidentHeaderSize + bytes <= size);
    if (count > 0) {
      TV_FUZZ_CHECK(std::memcmp(records, data + tv::sim::kAccidentHeaderSize, bytes) == 0);
    }
    std::vector<AccidentLogRecord> decoded;
    TV_FUZZ_CHECK(tv::sim::DecodeAccidentImage(data, size, &decoded) == 0);
    TV_FUZZ_CHECK(decoded.size() == static_cast<size_t>(count));
    const std::vector<uint8_t> again = tv::sim::EncodeAccidentImage(decoded);
    TV_FUZZ_CHECK(again.size() == tv::sim::kAccidentHeaderSize + bytes);
    TV_FUZZ_CHECK(std::memcmp(again.data(), data, again.size()) == 0);
    // The caller owns the delivered block and releases it with free.
    std::free(records);
  }

  // This form gets no length, so the input is copied into a heap block of its own size. Empty
  // input is skipped, since malloc(0) may return null.
  if (size > 0) {
    void* block = std::malloc(size);
    std::memcpy(block, data, size);
    // Reset because the pointer may still hold the block freed above, which would fail the null
    // check below.
    records = nullptr;
    count = -7;
    if (tv::sim::DeliverAccidentRecordsFromHeap(block, &records, &count) == 0) {
      std::free(records);
    } else {
      TV_FUZZ_CHECK(records == nullptr && count == -7);
    }
    std::free(block);
  }
  return 0;
}
