// Log image and accident area codecs: round trips, every rejection rule, and
// decoding bounded by the heap block that holds the image.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "sim/bytes.h"
#include "sim/crc32.h"
#include "sim/image.h"
#include "sim/result_codes.h"

namespace tv::sim {
namespace {

// Checks the byte format of log and accident images from both sides, starting with the CRC that
// both formats depend on. Records are built in memory, encoded, and then decoded either from a
// pointer with a length or from a bare heap block that carries no length. The rejection tests
// damage a good image one rule at a time and mend the CRC where it would hide the rule under test.
// Delivered arrays and payloads belong to the test and are released with std::free.
TEST(Crc32, MatchesTheCheckValueAndContinues) {
  const std::string check = "123456789";
  EXPECT_EQ(Crc32(check.data(), check.size()), 0xCBF43926u);
  EXPECT_EQ(Crc32(check.data(), 0), 0u);
  // Split at every point, so that both the 8-byte and the byte loop continue a CRC.
  const std::string text = "The quick brown fox jumps over the lazy dog";
  const uint32_t whole = Crc32(text.data(), text.size());
  EXPECT_EQ(whole, 0x414FA339u);
  // The end points matter too: at split 0 the CRC of nothing, which is 0, is passed on as the
  // starting value, and at the full length the second call gets zero bytes and must return its
  // start unchanged.
  for (size_t split = 0; split <= text.size(); ++split) {
    EXPECT_EQ(Crc32(text.data() + split, text.size() - split, Crc32(text.data(), split)), whole)
        << split;
  }
}

// The folding kernel against the byte tables: every length around its
// thresholds and block sizes, at every alignment, continuing a previous CRC.
TEST(Crc32, FoldingKernelAgreesWithTheTables) {
  // The 64 spare bytes keep the largest case inside the buffer: offset 15 plus length 4096 ends at
  // 4111 of 4160.
  std::vector<uint8_t> data(4096 + 64);
  uint32_t x = 12345;
  for (uint8_t& b : data) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of a generator modulo a power of two repeat after
    // very few steps.
    b = static_cast<uint8_t>(x >> 24);
  }
  for (size_t offset = 0; offset < 16; ++offset) {
    for (size_t length : {0, 1, 15, 16, 63, 64, 65, 255, 256, 257, 271, 272, 320, 1000, 4095, 4096}) {
      const uint8_t* p = data.data() + offset;
      EXPECT_EQ(Crc32(p, length, 0xDEADBEEFu), Crc32Table(p, length, 0xDEADBEEFu))
          << offset << " " << length;
      EXPECT_EQ(Crc32(p, length), Crc32Table(p, length)) << offset << " " << length;
    }
  }
}

// The step of 7 makes neighbouring bytes differ, so a payload copied from a shifted position does
// not compare equal. Values wrap at 256; Bytes(4, 0) is 0, 7, 14, 21.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

// One record of every type 0..22 and two unknown ones, each with its minimum
// payload, and a few longer than that.
std::vector<Record> EveryType() {
  std::vector<Record> records;
  for (uint32_t type = 0; type <= kRecordLastKnown; ++type) {
    records.push_back({static_cast<uint8_t>(type), Bytes(MinimumPayloadLength(type), static_cast<uint8_t>(type))});
  }
  records.push_back({kRecordUnassigned, {}});
  records.push_back({255, Bytes(5, 1)});
  records.push_back({kRecordSample, Bytes(12, 2)});   // longer than needed
  records.push_back({kRecordTripStart, Bytes(140, 3)});
  records.push_back({kRecordExtremeBrake, Bytes(4, 4)});   // event with a payload of its own
  return records;
}

// The block has exactly the image's size, since the FromHeap decoders are given no length and must
// take their bound from the block. The caller frees it.
void* HeapCopy(const std::vector<uint8_t>& bytes) {
  void* block = std::malloc(bytes.size());
  std::memcpy(block, bytes.data(), bytes.size());
  return block;
}

// Speed event entries all point at the one shared event block, so freeing their payloads would
// release memory that no entry owns. Empty payloads are null, which free accepts. The array goes
// last because the loop still reads it.
void FreeEntries(LogRecordEntry* entries, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    if (!TellvarIsSpeedEvent(entries[i].type)) std::free(entries[i].payload);
  }
  std::free(entries);
}

TEST(LogImage, MinimumPayloadLengths) {
  // The lengths are written out as numbers because EveryType and the short record cases take
  // theirs from MinimumPayloadLength itself and would follow a wrong value without failing.
  const struct { uint32_t type; uint16_t min; } kCases[] = {
      {kRecordVehicleConnected, 4},
      {kRecordVehicleDisconnected, 4},
      {kRecordDisconnectedInTrip, 4},
      {kRecordConfigurationChanged, 200},
      {kRecordClockChanged, 4},
      {kRecordLoggerCleared, 4},
      {kRecordLogsDownloaded, 4},
      {kRecordTripStart, 136},
      {kRecordTripEnd, 4},
      {kRecordSample, 8},
      {kRecordSampleGap, 4},
      {kRecordHardBrake, 0},
      {kRecordExtremeBrake, 0},
      {kRecordHardAccel, 0},
      {kRecordExtremeAccel, 0},
      {kRecordTroubleCode, 8},
      {kRecordFreezeFrameHeader, 4},
      {kRecordFreezeFrameItem, 8},
      {kRecordTripMaxSpeed, 4},
      {kRecordEventSpeed, 4},
      {kRecordPcConnected, 4},
      {kRecordReserved, 0},
      {kRecordEmissionsChecked, 4},
      {kRecordFirstUnknown, 0},
      {255, 0}};
  for (const auto& c : kCases) EXPECT_EQ(MinimumPayloadLength(c.type), c.min) << c.type;
}

TEST(LogImage, HeaderLayout) {
  const std::vector<uint8_t> image = EncodeLogImage({{kRecordClockChanged, {1, 2, 3, 4}}});
  // A 16-byte header, then a 3-byte record header (type, 16-bit length) and 4 payload bytes, 23 in
  // all. The length at offset 8 counts the body alone, so it is 7, and the CRC at offset 12 covers
  // those same 7 bytes and none of the header.
  ASSERT_EQ(image.size(), 16u + 3 + 4);
  EXPECT_EQ(std::string(image.begin(), image.begin() + 4), "TVLG");
  EXPECT_EQ(LoadU16(&image[4]), 1);
  EXPECT_EQ(LoadU16(&image[6]), 0);
  EXPECT_EQ(LoadU32(&image[8]), 7u);
  EXPECT_EQ(LoadU32(&image[12]), Crc32(&image[16], 7));
  EXPECT_EQ(image[16], kRecordClockChanged);
  EXPECT_EQ(LoadU16(&image[17]), 4);
}

TEST(LogImage, RoundTripsEveryRecordType) {
  const std::vector<Record> records = EveryType();
  const std::vector<uint8_t> image = EncodeLogImage(records);
  std::vector<Record> decoded;
  ASSERT_EQ(DecodeLogImage(image.data(), image.size(), &decoded), kOk);
  ASSERT_EQ(decoded.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(decoded[i].type, records[i].type) << i;
    EXPECT_EQ(decoded[i].payload, records[i].payload) << i;
  }
}

TEST(LogImage, DeliversHeapPayloadsEventBlockAndNulls) {
  const std::vector<Record> records = EveryType();
  void* image = HeapCopy(EncodeLogImage(records));
  LogRecordEntry* entries = nullptr;
  int32_t count = -1;
  ASSERT_EQ(DeliverLogRecordsFromHeap(image, &entries, &count), kOk);
  ASSERT_EQ(count, static_cast<int32_t>(records.size()));
  for (int32_t i = 0; i < count; ++i) {
    const Record& r = records[i];
    EXPECT_EQ(entries[i].type, r.type) << i;
    // This test has to come before the one for empty payloads: an event without payload still
    // delivers the shared block, not null, and an event that carries 4 bytes of its own delivers
    // the shared block as well.
    if (TellvarIsSpeedEvent(r.type)) {
      EXPECT_EQ(entries[i].payload, EventPayloadBlock()) << i;
    } else if (r.payload.empty()) {
      EXPECT_EQ(entries[i].payload, nullptr) << i;
    } else {
      ASSERT_NE(entries[i].payload, nullptr) << i;
      EXPECT_NE(entries[i].payload, image);
      EXPECT_EQ(std::memcmp(entries[i].payload, r.payload.data(), r.payload.size()), 0) << i;
    }
  }
  FreeEntries(entries, count);
  std::free(image);
}

TEST(LogImage, EmptyImageIsWellFormed) {
  void* image = HeapCopy(EncodeLogImage({}));
  // Starts as a non-null pointer, so the null expected below must have been written by the call.
  LogRecordEntry* entries = reinterpret_cast<LogRecordEntry*>(&entries);
  int32_t count = -1;
  ASSERT_EQ(DeliverLogRecordsFromHeap(image, &entries, &count), kOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(entries, nullptr);
  std::free(image);
}

// Rewrites the body CRC so that a later rule is what fails.
void FixCrc(std::vector<uint8_t>& image) {
  StoreU32(&image[12], Crc32(&image[16], image.size() - 16));
}

// The CRC and the walk share one pass over the body, a window at a time: a
// faulty record far into a long body is still found, and a bad CRC still
// outranks it wherever either lies.
TEST(LogImage, FaultsFarIntoALongBodyKeepTheirOrder) {
  std::vector<Record> records;
  // Payloads of 8, 9 and 10 bytes give records of 11, 12 and 13 bytes, 36 for every three. 30000
  // of them make a body of 360000 bytes, and the uneven sizes keep record headers from falling at
  // regular places.
  for (uint32_t i = 0; i < 30000; ++i) records.push_back({kRecordSample, Bytes(8 + i % 3, static_cast<uint8_t>(i))});
  const std::vector<uint8_t> good = EncodeLogImage(records);
  ASSERT_GT(good.size(), size_t{3} * 65536);
  LogImageView view;
  ASSERT_EQ(CheckLogImage(good.data(), good.size(), &view), kOk);
  EXPECT_EQ(view.recordCount, records.size());

  // The first record header at or after `at`.
  auto headerFrom = [&](size_t at) {
    // Walks from the first record, because a header can be found only by adding up the lengths
    // before it. For 131079 the walk passes 131056 and 131067 and lands on 131079 itself.
    size_t pos = 16;
    while (pos < at) pos += 3 + LoadU16(&good[pos + 1]);
    return pos;
  };
  // The last position leaves 40 bytes. A record takes at most 13, so a whole header still follows
  // it.
  for (size_t at : {size_t{65536 - 5}, size_t{65536}, size_t{2 * 65536 + 7}, good.size() - 40}) {
    const size_t header = headerFrom(at);
    ASSERT_LT(header + 3, good.size()) << at;
    // A sample announcing 7 bytes, one below its minimum.
    std::vector<uint8_t> shortRecord = good;
    StoreU16(&shortRecord[header + 1], 7);
    // Copied before the CRC is mended, so the two images hold the same short record and differ in
    // the CRC field alone.
    const std::vector<uint8_t> staleCrc = shortRecord;
    FixCrc(shortRecord);
    EXPECT_EQ(CheckLogImage(shortRecord.data(), shortRecord.size(), &view), kShortRecord) << at;
    EXPECT_EQ(CheckLogImage(staleCrc.data(), staleCrc.size(), &view), kBadImageCrc) << at;
    std::vector<uint8_t> badTail = good;
    // The damaged byte is the last one of the body, far behind the short record. The decoder may
    // not report the short record when it meets it, but has to finish the CRC over the whole body
    // first.
    badTail.back() ^= 1;
    StoreU16(&badTail[header + 1], 7);
    EXPECT_EQ(CheckLogImage(badTail.data(), badTail.size(), &view), kBadImageCrc) << at;
  }
}

TEST(LogImage, RejectionsDeliverNothing) {
  // 34 bytes: the first record has its type at 16, its length at 17 and its payload at 19 to 22;
  // the second has its type at 23, its length at 24 and its payload from 26. The offsets in the
  // cases below depend on this layout.
  const std::vector<uint8_t> good =
      EncodeLogImage({{kRecordVehicleConnected, Bytes(4, 0)}, {kRecordSample, Bytes(8, 1)}});
  struct Case {
    const char* name;
    std::vector<uint8_t> image;
    size_t available;  // 0: the image's own size
    int32_t code;
  };
  std::vector<Case> cases;
  // Each case changes a fresh copy of the good image, so the damage does not add up from case to
  // case.
  auto with = [&](const char* name, int32_t code, auto change, size_t available = 0) {
    std::vector<uint8_t> image = good;
    change(image);
    cases.push_back({name, image, available, code});
  };
  with("magic", kBadImageMagic, [](auto& im) { im[3] = 'X'; });
  with("version", kBadImageVersion, [](auto& im) { StoreU16(&im[4], 2); });
  with("body past block", kImageExtent, [](auto& im) { StoreU32(&im[8], LoadU32(&im[8]) + 1); });
  // Adding the 16 header bytes to this length gives 0 in 32 bits, so an extent check done in
  // 32-bit arithmetic would let it through.
  with("body far past block", kImageExtent, [](auto& im) { StoreU32(&im[8], 0xFFFFFFF0u); });
  with("crc", kBadImageCrc, [](auto& im) { im[20] ^= 1; });
  with("header cut", kImageExtent, [](auto&) {}, 15);
  // With length 5 the walk goes on at offset 24 instead of 23. There it reads type 8 and length
  // 256 (bytes 0 and 1), which runs past the 34 bytes of the image.
  with("record past body", kRecordOverrun, [](auto& im) { StoreU16(&im[17], 5); FixCrc(im); });
  // The two added bytes are counted in the body length, so extent and CRC hold, and the walk meets
  // 2 bytes where a record header needs 3.
  with("record header cut", kRecordOverrun, [](auto& im) {
    im.push_back(9);
    im.push_back(0);
    StoreU32(&im[8], LoadU32(&im[8]) + 2);
    FixCrc(im);
  });
  // Short records of each minimum class, each one byte below it.
  for (uint8_t type : {kRecordVehicleConnected, kRecordConfigurationChanged, kRecordTripStart,
                       kRecordTripEnd, kRecordSample, kRecordTroubleCode, kRecordFreezeFrameHeader,
                       kRecordFreezeFrameItem, kRecordTripMaxSpeed, kRecordEventSpeed,
                       kRecordEmissionsChecked}) {
    const std::vector<uint8_t> image =
        EncodeLogImage({{kRecordVehicleConnected, Bytes(4, 0)}, {type, Bytes(MinimumPayloadLength(type) - 1u, 9)}});
    cases.push_back({"short record", image, 0, kShortRecord});
  }
  for (const Case& c : cases) {
    const size_t available = c.available != 0 ? c.available : c.image.size();
    // A marker value that is compared but not dereferenced. After a rejection both outputs must
    // still hold what they held before the call.
    LogRecordEntry* entries = reinterpret_cast<LogRecordEntry*>(0x1234);
    int32_t count = -7;
    EXPECT_EQ(DeliverLogRecords(c.image.data(), available, &entries, &count), c.code) << c.name;
    EXPECT_EQ(entries, reinterpret_cast<LogRecordEntry*>(0x1234)) << c.name;
    EXPECT_EQ(count, -7) << c.name;
  }
  EXPECT_EQ(DeliverLogRecords(good.data(), good.size(), nullptr, nullptr), kBadArgument);
  EXPECT_EQ(DeliverLogRecordsFromHeap(nullptr, nullptr, nullptr), kBadArgument);
}

TEST(LogImage, DecodingStaysInsideExactlySizedBlocks) {
  // Blocks of exactly the image's size: a sanitizer build reports any read
  // past them.
  for (size_t records = 0; records < 40; ++records) {
    std::vector<Record> list;
    for (size_t i = 0; i < records; ++i) {
      // The types run from 0 through the first unknown one and then start again, with payloads 0
      // to 2 bytes above the minimum, so the blocks end at many different sizes.
      const auto type = static_cast<uint8_t>(i % (kRecordFirstUnknown + 1));
      list.push_back({type, Bytes(MinimumPayloadLength(type) + i % 3, 1)});
    }
    void* image = HeapCopy(EncodeLogImage(list));
    LogRecordEntry* entries = nullptr;
    int32_t count = 0;
    ASSERT_EQ(DeliverLogRecordsFromHeap(image, &entries, &count), kOk) << records;
    EXPECT_EQ(count, static_cast<int32_t>(records));
    FreeEntries(entries, count);
    std::free(image);
  }
  // A header that claims more than its block holds.
  std::vector<uint8_t> bytes = EncodeLogImage({{kRecordVehicleConnected, Bytes(4, 0)}});
  // Claims a body of 1 MiB in a block of 23 bytes. The extent has to be checked before the CRC,
  // since computing the CRC over the claimed body would already read past the block.
  StoreU32(&bytes[8], 1u << 20);
  void* image = HeapCopy(bytes);
  LogRecordEntry* entries = nullptr;
  int32_t count = 0;
  EXPECT_EQ(DeliverLogRecordsFromHeap(image, &entries, &count), kImageExtent);
  std::free(image);
}

TEST(LogBody, AppendsKeepTheRunningCrcOfTheImage) {
  LogBody body;
  const std::vector<Record> records = EveryType();
  for (const Record& r : records) body.Append(r);
  EXPECT_EQ(body.recordCount(), records.size());
  // Equal bytes mean an equal CRC field, so the CRC kept up record by record matches the one the
  // encoder stores for the same records.
  EXPECT_EQ(body.Image(), EncodeLogImage(records));
  body.Clear();
  EXPECT_EQ(body.Image(), EncodeLogImage({}));
  // 0x10000 is one more than the 16-bit length field can hold. The payload is null, so the throw
  // must come before any byte is read, and the count below shows that nothing was half appended.
  EXPECT_THROW(body.Append(kRecordSample, nullptr, 0x10000), std::length_error);
  EXPECT_EQ(body.recordCount(), 0u);
}

// The samples count up from `first`, except the last, which is set to 255 so that the largest byte
// value is carried too. For `first` 80 they are 80 to 98, then 255.
AccidentLogRecord Accident(uint32_t stamp, uint8_t first) {
  AccidentLogRecord a{};
  a.timeStamp = stamp;
  for (int k = 0; k < 20; ++k) a.speedSamples[k] = static_cast<uint8_t>(first + k);
  a.speedSamples[19] = 255;
  return a;
}

bool SameAccident(const AccidentLogRecord& a, const AccidentLogRecord& b) {
  return a.timeStamp == b.timeStamp && std::memcmp(a.speedSamples, b.speedSamples, 20) == 0;
}

TEST(AccidentImage, RoundTripsAndDeliversFromTheHeap) {
  const std::vector<AccidentLogRecord> records = {Accident(1157450000u, 80), Accident(0xFFFFFFFFu, 0)};
  const std::vector<uint8_t> bytes = EncodeAccidentImage(records);
  // A 12-byte header and two records of 24 bytes: a 4-byte stamp and 20 samples. The count is at
  // offset 6, and the CRC at offset 8 covers the records alone.
  ASSERT_EQ(bytes.size(), 12u + 48);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TVAC");
  EXPECT_EQ(LoadU16(&bytes[4]), 1);
  EXPECT_EQ(LoadU16(&bytes[6]), 2);
  EXPECT_EQ(LoadU32(&bytes[8]), Crc32(&bytes[12], 48));
  EXPECT_EQ(LoadU32(&bytes[12]), 1157450000u);

  void* image = HeapCopy(bytes);
  AccidentLogRecord* delivered = nullptr;
  int32_t count = 0;
  ASSERT_EQ(DeliverAccidentRecordsFromHeap(image, &delivered, &count), kOk);
  ASSERT_EQ(count, 2);
  EXPECT_TRUE(SameAccident(delivered[0], records[0]));
  EXPECT_TRUE(SameAccident(delivered[1], records[1]));
  std::free(delivered);
  std::free(image);

  void* empty = HeapCopy(EncodeAccidentImage({}));
  // The address of `count` serves as a non-null start value, so that the null for an empty area
  // has to come from the call.
  delivered = reinterpret_cast<AccidentLogRecord*>(&count);
  count = -1;
  ASSERT_EQ(DeliverAccidentRecordsFromHeap(empty, &delivered, &count), kOk);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(delivered, nullptr);
  std::free(empty);
}

TEST(AccidentImage, RejectionsDeliverNothing) {
  const std::vector<uint8_t> good = EncodeAccidentImage({Accident(5, 1), Accident(6, 2)});
  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    size_t available;
    int32_t code;
  };
  // Writing 'T' at offset 0 leaves the image as it was, so those two cases fail through
  // `available` alone. A count of 3 needs 12 + 72 = 84 bytes where 60 are there. Offset 20 is a
  // sample of the first record, and changing it makes the stored CRC stale.
  const Case kCases[] = {
      {"magic", 0, 'X', good.size(), kBadImageMagic},
      {"version", 4, 3, good.size(), kBadImageVersion},
      {"count past block", 6, 3, good.size(), kImageExtent},
      {"crc", 20, 0x77, good.size(), kBadImageCrc},
      {"records cut", 0, 'T', good.size() - 1, kImageExtent},
      {"header cut", 0, 'T', 11, kImageExtent},
  };
  for (const Case& c : kCases) {
    std::vector<uint8_t> image = good;
    image[c.offset] = c.value;
    AccidentLogRecord* records = reinterpret_cast<AccidentLogRecord*>(0x1234);
    int32_t count = -7;
    EXPECT_EQ(DeliverAccidentRecords(image.data(), c.available, &records, &count), c.code) << c.name;
    EXPECT_EQ(records, reinterpret_cast<AccidentLogRecord*>(0x1234)) << c.name;
    EXPECT_EQ(count, -7) << c.name;
  }
}

}  // namespace
}  // namespace tv::sim
