/*
 * Builds, checks and unpacks two image formats: a log of variable-length records and a list of
 * fixed-size accident records, each with a magic, a version and a CRC over what follows the
 * header. LogBody collects log records and keeps bytes, CRC and count in step, so an image can be
 * written at any moment. The readers first pass the image through its Check function and then step
 * through the body without repeating the bounds tests. Decode functions fill vectors, Deliver
 * functions hand out malloc'd arrays, and both set their outputs only on success.
 */
#include "sim/image.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "sim/bytes.h"
#include "sim/crc32.h"
#include "sim/platform/sim_platform.h"
#include "sim/result_codes.h"

namespace tv::sim {
namespace {

constexpr uint8_t kLogMagic[4] = {'T', 'V', 'L', 'G'};
constexpr uint8_t kAccidentMagic[4] = {'T', 'V', 'A', 'C'};

// Speed-event entries all point here; the SDK neither reads nor frees it.
alignas(8) const uint8_t kEventPayload[16] = {};

// Undoes a partial delivery. `filled` counts finished entries, so slots not yet written are never
// read. Speed events are skipped because their payload is the static block; a null payload of an
// empty record is harmless to free.
void FreeDelivered(LogRecordEntry* entries, size_t filled) {
  for (size_t i = 0; i < filled; ++i) {
    if (!TellvarIsSpeedEvent(entries[i].type)) std::free(entries[i].payload);
  }
  std::free(entries);
}

// Sets a lower bound only: longer payloads pass, and a type not listed gets 0, so records of
// unknown types are accepted at any length.
constexpr uint16_t MinimumFor(uint32_t type) {
  switch (type) {
    case kRecordVehicleConnected:
    case kRecordVehicleDisconnected:
    case kRecordDisconnectedInTrip:
    case kRecordClockChanged:
    case kRecordLoggerCleared:
    case kRecordLogsDownloaded:
    case kRecordPcConnected:
    case kRecordEmissionsChecked:
    case kRecordTripEnd:
    case kRecordSampleGap:
    case kRecordFreezeFrameHeader:
    case kRecordTripMaxSpeed:
    case kRecordEventSpeed:
      return 4;
    case kRecordSample:
    case kRecordTroubleCode:
    case kRecordFreezeFrameItem:
      return 8;
    case kRecordConfigurationChanged:
      return 200;
    case kRecordTripStart:
      return 136;
    default:
      return 0;
  }
}

// The walk looks one up per record: a table, not a switch.
struct MinimumTable {
  // One slot for each value of the one-byte type field, so the walk can index it without a range
  // test.
  uint16_t of[256];
};

constexpr MinimumTable MakeMinimumTable() {
  MinimumTable t{};
  for (uint32_t type = 0; type < 256; ++type) t.of[type] = MinimumFor(type);
  return t;
}

constexpr MinimumTable kMinimum = MakeMinimumTable();

}  // namespace

uint16_t MinimumPayloadLength(uint32_t type) { return type < 256 ? kMinimum.of[type] : 0; }

// Both limits are tested before anything changes, so a throw leaves the body as it was. The second
// exists because the image header stores the body length in 32 bits.
void LogBody::Append(uint8_t type, const void* payload, size_t length) {
  if (length > kMaxPayloadLength) throw std::length_error("record payload too long");
  if (bytes_.size() + kRecordHeaderSize + length > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("log body too long");
  }
  const size_t start = bytes_.size();
  bytes_.resize(start + kRecordHeaderSize + length);
  bytes_[start] = type;
  StoreU16(&bytes_[start + 1], static_cast<uint16_t>(length));
  if (length > 0) std::memcpy(&bytes_[start + kRecordHeaderSize], payload, length);
  // Continues the CRC over the new header and payload only, so WriteImage needs no further pass
  // over the body.
  crc_ = Crc32(&bytes_[start], kRecordHeaderSize + length, crc_);
  ++records_;
}

// Zero is the CRC of no bytes, which makes a cleared body a valid start for the next Append.
void LogBody::Clear() {
  bytes_.clear();
  crc_ = 0;
  records_ = 0;
}

// Layout: magic at 0, version at 4, a zero field at 6, body length at 8, CRC at 12. CheckLogImage
// reads the same offsets.
void WriteLogHeader(uint8_t* out, uint32_t bodyLength, uint32_t crc) {
  std::memcpy(out, kLogMagic, 4);
  StoreU16(out + 4, kImageVersion);
  StoreU16(out + 6, 0);
  StoreU32(out + 8, bodyLength);
  StoreU32(out + 12, crc);
}

namespace {

// Continues `walk` over the records that start before `until`; the checks
// look at the whole body of `length` bytes.
void WalkRecordsBefore(const uint8_t* body, size_t length, size_t until, RecordWalk* walk) {
  // Resumes where the last call stopped. A record may start before `until` and end beyond it;
  // `end` then already lies past that window, and the next call goes on from there. On a fault it
  // stays at the start of the faulty record.
  size_t pos = walk->end;
  size_t records = walk->records;
  while (pos < until) {
    if (length - pos < kRecordHeaderSize) {
      walk->fault = kRecordOverrun;
      break;
    }
    const uint8_t type = body[pos];
    const uint16_t n = LoadU16(body + pos + 1);
    // Comparing with what is left, not adding to pos, avoids overflow and keeps pos within length.
    // Overrun wins over shortness: a kRecordSample of length 6 that fits is kShortRecord, while a
    // length of 200 with 50 bytes left is kRecordOverrun.
    if (n > length - pos - kRecordHeaderSize || n < kMinimum.of[type]) {
      walk->fault = n > length - pos - kRecordHeaderSize ? kRecordOverrun : kShortRecord;
      walk->type = type;
      walk->payloadLength = n;
      walk->headerWhole = true;
      break;
    }
    pos += kRecordHeaderSize + n;
    ++records;
  }
  walk->end = pos;
  walk->records = records;
}

}  // namespace

RecordWalk WalkLogRecords(const uint8_t* body, size_t length) {
  RecordWalk walk;
  WalkRecordsBefore(body, length, length, &walk);
  return walk;
}

void LogBody::WriteImage(uint8_t* out) const {
  WriteLogHeader(out, static_cast<uint32_t>(bytes_.size()), crc_);
  if (!bytes_.empty()) std::memcpy(out + kLogHeaderSize, bytes_.data(), bytes_.size());
}

std::vector<uint8_t> LogBody::Image() const {
  std::vector<uint8_t> image(imageSize());
  WriteImage(image.data());
  return image;
}

std::vector<uint8_t> EncodeLogImage(const std::vector<Record>& records) {
  LogBody body;
  for (const Record& r : records) body.Append(r);
  return body.Image();
}

// The first failing test decides the code. `available` is an upper limit, not the exact size:
// bytes after the body are ignored, so a block larger than its image is accepted.
int32_t CheckLogImage(const void* image, size_t available, LogImageView* view) {
  if (image == nullptr) return kBadArgument;
  if (available < kLogHeaderSize) return kImageExtent;
  const uint8_t* p = static_cast<const uint8_t*>(image);
  if (std::memcmp(p, kLogMagic, 4) != 0) return kBadImageMagic;
  if (LoadU16(p + 4) != kImageVersion) return kBadImageVersion;
  const uint32_t length = LoadU32(p + 8);
  if (length > available - kLogHeaderSize) return kImageExtent;
  const uint8_t* body = p + kLogHeaderSize;
  const uint32_t crc = LoadU32(p + 12);
  // One pass over the body: the walk follows the CRC a window at a time and
  // reads what the CRC has just brought into the cache. A bad CRC still
  // outranks a faulty record, so the CRC always runs to the end.
  constexpr size_t kWindow = 64 * 1024;
  uint32_t running = 0;
  RecordWalk walk;
  // A body of 150000 bytes runs in windows of 65536, 65536 and 18928. An empty body skips the loop
  // and needs a stored CRC of 0.
  for (size_t done = 0; done < length;) {
    const size_t n = length - done < kWindow ? length - done : kWindow;
    running = Crc32(body + done, n, running);
    done += n;
    if (walk.fault == kOk) WalkRecordsBefore(body, length, done, &walk);
  }
  if (running != crc) return kBadImageCrc;
  if (walk.fault != kOk) return walk.fault;
  view->body = body;
  view->bodyLength = length;
  view->crc = crc;
  view->recordCount = walk.records;
  return kOk;
}

// The check has proved that each record lies within the body, so the loop can trust the stored
// lengths. Building in `out` first leaves the caller's vector untouched if an allocation throws.
int32_t DecodeLogImage(const void* image, size_t available, std::vector<Record>* records) {
  LogImageView view;
  const int32_t rc = CheckLogImage(image, available, &view);
  if (rc != kOk) return rc;
  std::vector<Record> out;
  out.reserve(view.recordCount);
  for (size_t pos = 0; pos < view.bodyLength;) {
    const uint16_t n = LoadU16(view.body + pos + 1);
    const uint8_t* payload = view.body + pos + kRecordHeaderSize;
    out.push_back(Record{view.body[pos], std::vector<uint8_t>(payload, payload + n)});
    pos += kRecordHeaderSize + n;
  }
  *records = std::move(out);
  return kOk;
}

// On success the caller owns the array and each payload that is not a speed event's, all from
// malloc. No records gives a null array and a count of 0.
int32_t DeliverLogRecords(const void* image, size_t available, LogRecordEntry** entries,
                          int32_t* count) {
  if (entries == nullptr || count == nullptr) return kBadArgument;
  LogImageView view;
  const int32_t rc = CheckLogImage(image, available, &view);
  if (rc != kOk) return rc;
  // The count must fit the int32_t output, and its product with the entry size must not wrap
  // before malloc.
  if (view.recordCount > static_cast<size_t>(std::numeric_limits<int32_t>::max()) ||
      view.recordCount > std::numeric_limits<size_t>::max() / sizeof(LogRecordEntry)) {
    return kAllocationFailed;
  }
  if (view.recordCount == 0) {
    *entries = nullptr;
    *count = 0;
    return kOk;
  }
  auto* array = static_cast<LogRecordEntry*>(std::malloc(view.recordCount * sizeof(LogRecordEntry)));
  if (array == nullptr) return kAllocationFailed;
  platform::AdviseHugePages(array, view.recordCount * sizeof(LogRecordEntry));
  size_t filled = 0;
  for (size_t pos = 0; pos < view.bodyLength; ++filled) {
    const uint8_t type = view.body[pos];
    const uint16_t n = LoadU16(view.body + pos + 1);
    void* payload = nullptr;
    // The record's own payload bytes are dropped for speed events. Other records get a copy, or
    // null when their length is 0.
    if (TellvarIsSpeedEvent(type)) {
      payload = const_cast<uint8_t*>(kEventPayload);
    } else if (n > 0) {
      payload = std::malloc(n);
      if (payload == nullptr) {
        FreeDelivered(array, filled);
        return kAllocationFailed;
      }
      std::memcpy(payload, view.body + pos + kRecordHeaderSize, n);
    }
    array[filled].type = type;
    array[filled].payload = payload;
    pos += kRecordHeaderSize + n;
  }
  *entries = array;
  *count = static_cast<int32_t>(filled);
  return kOk;
}

// For callers without a length. The pointer must be one that HeapBlockSize can measure, and null
// is turned away before it is asked.
int32_t DeliverLogRecordsFromHeap(const void* image, LogRecordEntry** entries, int32_t* count) {
  if (image == nullptr) return kBadArgument;
  return DeliverLogRecords(image, platform::HeapBlockSize(image), entries, count);
}

const void* EventPayloadBlock() { return kEventPayload; }

// The count field has 16 bits, hence the limit of 65535 records. Fields are stored one by one at
// fixed offsets, so the image does not depend on padding in the struct.
std::vector<uint8_t> EncodeAccidentImage(const std::vector<AccidentLogRecord>& records) {
  if (records.size() > std::numeric_limits<uint16_t>::max()) {
    throw std::length_error("too many accident records");
  }
  std::vector<uint8_t> image(kAccidentHeaderSize + records.size() * kAccidentRecordSize);
  uint8_t* p = image.data();
  std::memcpy(p, kAccidentMagic, 4);
  StoreU16(p + 4, kImageVersion);
  StoreU16(p + 6, static_cast<uint16_t>(records.size()));
  uint8_t* out = p + kAccidentHeaderSize;
  for (const AccidentLogRecord& r : records) {
    StoreU32(out, r.timeStamp);
    std::memcpy(out + 4, r.speedSamples, sizeof r.speedSamples);
    out += kAccidentRecordSize;
  }
  // Comes after the loop because it covers the finished records; the header is outside the CRC.
  StoreU32(p + 8, Crc32(p + kAccidentHeaderSize, records.size() * kAccidentRecordSize));
  return image;
}

int32_t CheckAccidentImage(const void* image, size_t available, uint16_t* count) {
  if (image == nullptr) return kBadArgument;
  if (available < kAccidentHeaderSize) return kImageExtent;
  const uint8_t* p = static_cast<const uint8_t*>(image);
  if (std::memcmp(p, kAccidentMagic, 4) != 0) return kBadImageMagic;
  if (LoadU16(p + 4) != kImageVersion) return kBadImageVersion;
  const uint16_t n = LoadU16(p + 6);
  const size_t bytes = static_cast<size_t>(n) * kAccidentRecordSize;
  if (bytes > available - kAccidentHeaderSize) return kImageExtent;
  if (Crc32(p + kAccidentHeaderSize, bytes) != LoadU32(p + 8)) return kBadImageCrc;
  *count = n;
  return kOk;
}

int32_t DecodeAccidentImage(const void* image, size_t available,
                            std::vector<AccidentLogRecord>* records) {
  uint16_t n = 0;
  const int32_t rc = CheckAccidentImage(image, available, &n);
  if (rc != kOk) return rc;
  const uint8_t* in = static_cast<const uint8_t*>(image) + kAccidentHeaderSize;
  std::vector<AccidentLogRecord> out(n);
  for (AccidentLogRecord& r : out) {
    r.timeStamp = LoadU32(in);
    std::memcpy(r.speedSamples, in + 4, sizeof r.speedSamples);
    in += kAccidentRecordSize;
  }
  *records = std::move(out);
  return kOk;
}

// Samples lie inside each record, so a single free releases the whole result. As with the log, no
// records is a success with a null array.
int32_t DeliverAccidentRecords(const void* image, size_t available, AccidentLogRecord** records,
                               int32_t* count) {
  if (records == nullptr || count == nullptr) return kBadArgument;
  uint16_t n = 0;
  const int32_t rc = CheckAccidentImage(image, available, &n);
  if (rc != kOk) return rc;
  AccidentLogRecord* array = nullptr;
  if (n > 0) {
    array = static_cast<AccidentLogRecord*>(std::malloc(n * sizeof(AccidentLogRecord)));
    if (array == nullptr) return kAllocationFailed;
    const uint8_t* in = static_cast<const uint8_t*>(image) + kAccidentHeaderSize;
    for (uint16_t i = 0; i < n; ++i, in += kAccidentRecordSize) {
      array[i].timeStamp = LoadU32(in);
      std::memcpy(array[i].speedSamples, in + 4, sizeof array[i].speedSamples);
    }
  }
  *records = array;
  *count = n;
  return kOk;
}

int32_t DeliverAccidentRecordsFromHeap(const void* image, AccidentLogRecord** records,
                                       int32_t* count) {
  if (image == nullptr) return kBadArgument;
  return DeliverAccidentRecords(image, platform::HeapBlockSize(image), records, count);
}

}  // namespace tv::sim
