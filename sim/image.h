// The logger's two image formats: the log image (header "TVLG", records of
// type, length and payload) and the accident area image (header "TVAC",
// fixed 24-byte records). Decoders check every rule before anything is
// delivered, and never read past the length they are given.
#ifndef TELLVAR_SIM_IMAGE_H
#define TELLVAR_SIM_IMAGE_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "device/TellvarDevice.h"

namespace tv::sim {

inline constexpr size_t kLogHeaderSize = 16;
inline constexpr size_t kAccidentHeaderSize = 12;
inline constexpr size_t kAccidentRecordSize = 24;
inline constexpr size_t kRecordHeaderSize = 3;  // type byte, 16-bit payload length
inline constexpr size_t kMaxPayloadLength = 0xFFFF;
inline constexpr uint16_t kImageVersion = 1;

static_assert(sizeof(AccidentLogRecord) == kAccidentRecordSize, "accident record is 24 bytes");

// Shortest payload the SDK reads for a record type; 0 for types it ignores.
uint16_t MinimumPayloadLength(uint32_t type);

struct Record {
  uint8_t type = 0;
  std::vector<uint8_t> payload;
};

// The record bytes of a log image with their running CRC, so that the logger
// can append records without re-reading its whole log.
class LogBody {
 public:
  // Throws std::length_error when the payload exceeds 65535 bytes or the body
  // would exceed 2^32 - 1 bytes; nothing is appended then.
  void Append(uint8_t type, const void* payload, size_t length);
  void Append(const Record& record) { Append(record.type, record.payload.data(), record.payload.size()); }
  void Clear();

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  uint32_t crc() const { return crc_; }
  size_t recordCount() const { return records_; }
  size_t imageSize() const { return kLogHeaderSize + bytes_.size(); }
  // Writes the whole image, imageSize() bytes.
  void WriteImage(uint8_t* out) const;
  std::vector<uint8_t> Image() const;

 private:
  std::vector<uint8_t> bytes_;
  uint32_t crc_ = 0;
  size_t records_ = 0;
};

std::vector<uint8_t> EncodeLogImage(const std::vector<Record>& records);

// The 16-byte header of a log image whose body has `bodyLength` bytes and CRC `crc`.
void WriteLogHeader(uint8_t* out, uint32_t bodyLength, uint32_t crc);

// A walk of `length` body bytes by the decoder's record rules, the CRC aside:
// the whole records up to the first that breaks one, and that one.
struct RecordWalk {
  int32_t fault = 0;            // 0 (kOk), kRecordOverrun or kShortRecord
  size_t records = 0;           // whole records before the fault
  size_t end = 0;               // bytes those records take
  uint8_t type = 0;             // the faulty record's type, when its header is whole
  uint32_t payloadLength = 0;   // its announced payload length, likewise
  bool headerWhole = false;     // whether its 3-byte header is inside the body
};
RecordWalk WalkLogRecords(const uint8_t* body, size_t length);

// A log image that passed every check: the body lies inside the image.
struct LogImageView {
  const uint8_t* body = nullptr;
  uint32_t bodyLength = 0;
  uint32_t crc = 0;
  size_t recordCount = 0;
};

// Applies every rejection rule to the `available` bytes at `image`: header
// present, magic, version, body inside the bytes, CRC, each record inside the
// body and at least its type's minimum. Returns kOk and fills *view, or the
// code of the first rule broken.
int32_t CheckLogImage(const void* image, size_t available, LogImageView* view);
int32_t DecodeLogImage(const void* image, size_t available, std::vector<Record>* records);

// The delivery of TellvarGetLogRecords: a heap array of entries (null for no
// records) whose payloads are fresh heap copies, except that types 11 to 14
// point to EventPayloadBlock() and other empty payloads are null. On any
// failure nothing is written and nothing stays allocated.
int32_t DeliverLogRecords(const void* image, size_t available, LogRecordEntry** entries,
                          int32_t* count);
// As above, bounded by the usable size of the heap block at `image`.
int32_t DeliverLogRecordsFromHeap(const void* image, LogRecordEntry** entries, int32_t* count);
// The device library's own payload of speed-event entries; never freed.
const void* EventPayloadBlock();

// Throws std::length_error for more than 65535 records.
std::vector<uint8_t> EncodeAccidentImage(const std::vector<AccidentLogRecord>& records);
// Rules: header present, magic, version, records inside the bytes, CRC.
int32_t CheckAccidentImage(const void* image, size_t available, uint16_t* count);
int32_t DecodeAccidentImage(const void* image, size_t available,
                            std::vector<AccidentLogRecord>* records);
// The delivery of TellvarGetAccidentLogRecords: a heap array (null for none).
int32_t DeliverAccidentRecords(const void* image, size_t available, AccidentLogRecord** records,
                               int32_t* count);
int32_t DeliverAccidentRecordsFromHeap(const void* image, AccidentLogRecord** records,
                                       int32_t* count);

}  // namespace tv::sim

#endif
