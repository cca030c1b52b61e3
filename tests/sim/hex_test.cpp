// Memory file text: the writer's exact line form and the reader's byte rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/hex.h"
#include "sim/memory.h"
#include "sim/result_codes.h"

namespace tv::sim {
namespace {

// Pins the text form of a memory file in both directions and then the step from its bytes to a
// memory. The writer is compared with exact lines, the reader with small inputs, many of them
// malformed, and the two are then joined in round trips. The last test goes the whole way from a
// memory through text and bytes back to a memory, and rejects bytes that do not split into a log
// and its accident areas.
TEST(HexWriter, WritesTheDocumentedLineForm) {
  const std::vector<uint8_t> header = {0x54, 0x56, 0x4C, 0x47, 0x01, 0x00, 0x00, 0x00,
                                       0x2C, 0x00, 0x00, 0x00, 0x9B, 0x3F, 0x10, 0xA2};
  EXPECT_EQ(WriteHexText(header),
            "00000000: 54 56 4C 47 01 00 00 00 2C 00 00 00 9B 3F 10 A2 (TVLG....,....?..)\r\n");

  std::vector<uint8_t> bytes(16, 0x20);
  // A colon is printable but appears as a dot in the text column, because the reader starts taking
  // data again after any colon, even one inside the parentheses. 0x7E is the last byte shown as
  // itself.
  bytes.push_back(':');
  bytes.push_back(0x7E);
  bytes.push_back(0x7F);
  bytes.push_back(0x1F);
  EXPECT_EQ(WriteHexText(bytes),
            "00000000: 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 20 (                )\r\n"
            "00000010: 3A 7E 7F 1F (.~..)\r\n");
  EXPECT_EQ(WriteHexText(std::vector<uint8_t>{}), "");

  std::string text;
  // The address column starts from the given base, not from 0.
  AppendHexText(bytes.data(), 1, 0xABCDEF10u, &text);
  EXPECT_EQ(text, "ABCDEF10: 20 ( )\r\n");
}

TEST(HexReader, FollowsTheImportRules) {
  // In the row with bare line feeds, the feed passes as the separator after 41, the colon and
  // blank then read as two non-digits giving 00, the 4 passes as a separator, and 2 with the last
  // feed gives 20.
  const struct {
    const char* name;
    std::string text;
    std::vector<uint8_t> bytes;
  } kCases[] = {
      {"crlf lines", "0: 4A 0f\r\n1: 10 (x)\r\n", {0x4A, 0x0F, 0x10}},
      {"cases alike", ": 4a 4A\r\n", {0x4A, 0x4A}},
      {"non-digit high", ": G1 ", {0x01}},
      {"non-digit low", ": 1G ", {0x10}},
      {"text before colon skipped", "junk 12 34: 56 ", {0x56}},
      {"char after colon skipped", ":x56 ", {0x56}},
      {"parenthesis ends run", ": 41 (42 43)\r\n", {0x41}},
      {"colon in ascii column", ": 41 (:x42 ", {0x41, 0x42}},
      {"bare line feeds misread", ": 41\n: 42\n", {0x41, 0x00, 0x20}},
      {"end after low digit", ": 41 42", {0x41, 0x42}},
      {"end after high digit", ": 41 4", {0x41}},
      {"no colon", "41 42 43\r\n", {}},
  };
  for (const auto& c : kCases) EXPECT_EQ(ReadHexText(c.text), c.bytes) << c.name;
}

TEST(HexReader, ReadsBackWhatTheWriterWrote) {
  for (size_t length : {0u, 1u, 15u, 16u, 17u, 255u, 1000u}) {
    std::vector<uint8_t> bytes(length);
    // The first byte is 58, a colon, so the round trip depends on the writer hiding it in the text
    // column.
    for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 58);
    const std::string text = WriteHexText(bytes);
    EXPECT_EQ(text.size(), HexTextSize(length)) << length;
    EXPECT_EQ(ReadHexText(text), bytes) << length;
    // Fed in odd pieces, the reader keeps its place.
    HexReader reader;
    // A full line takes 78 characters, one more than 11 pieces of 7, so the cuts move by one place
    // from line to line.
    for (size_t pos = 0; pos < text.size(); pos += 7) {
      reader.Feed(text.data() + pos, std::min<size_t>(7, text.size() - pos));
    }
    EXPECT_EQ(reader.bytes(), bytes) << length;
  }
}

Memory SmallMemory() {
  Memory m;
  const uint8_t stamp[4] = {1, 2, 3, 4};
  m.log.Append(kRecordVehicleConnected, stamp, 4);
  m.log.Append(kRecordReserved, nullptr, 0);
  AccidentLogRecord a{};
  a.timeStamp = 77;
  a.speedSamples[0] = 255;
  m.areas[1].push_back(a);
  return m;
}

TEST(MemoryFile, SplitsIntoLogAndAccidentAreas) {
  const Memory m = SmallMemory();
  Memory back;
  ASSERT_EQ(MemoryFromBytes(ReadHexText(MemoryFileText(m)), &back), kOk);
  EXPECT_EQ(back.log.Image(), m.log.Image());
  EXPECT_TRUE(back.areas[0].empty());
  ASSERT_EQ(back.areas[1].size(), 1u);
  EXPECT_EQ(back.areas[1][0].timeStamp, 77u);
  EXPECT_EQ(back.areas[1][0].speedSamples[0], 255);

  // A saved log alone is a memory with empty accident areas.
  ASSERT_EQ(MemoryFromBytes(m.log.Image(), &back), kOk);
  EXPECT_TRUE(back.areas[1].empty());

  std::vector<uint8_t> bytes = MemoryBytes(m);
  // One byte after the last area is enough to refuse the whole file.
  bytes.push_back(0);
  EXPECT_EQ(MemoryFromBytes(bytes, &back), kMemoryFileUndecodable);
  bytes = m.log.Image();
  // Offset 16 is the first byte of the log body, so the stored CRC no longer fits.
  bytes[16] ^= 1;
  EXPECT_EQ(MemoryFromBytes(bytes, &back), kMemoryFileUndecodable);
  EXPECT_EQ(MemoryFromBytes({}, &back), kMemoryFileUndecodable);
}

}  // namespace
}  // namespace tv::sim
