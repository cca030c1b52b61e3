// The library's string table, seen through LoadResourceString only, so that the
// same checks hold for the native table and for the Windows resources.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

using tv::platform::LoadResourceString;

// Size of the buffer in Load, whatever limit is passed, so a limit given to Load must not exceed
// it.
constexpr int32_t kRoomy = 1024;

// Loads string `id` with the given limit and checks that the count returned is
// the length of the NUL-terminated text written.
std::string Load(uint32_t id, int32_t limit = kRoomy) {
  // Filled with a visible character, so text without its terminator does not pass for a shorter
  // one as it would in a zeroed buffer.
  std::vector<char> buffer(kRoomy, '#');
  const int32_t copied = LoadResourceString(id, buffer.data(), limit);
  const std::string text(buffer.data());
  // The count leaves out the terminator. An id without a string must give 0 and an empty text,
  // which the scan over all ids relies on.
  EXPECT_EQ(copied, static_cast<int32_t>(text.size())) << "id " << id;
  return text;
}

// A run of ids from first to first + count - 1: {100, 668} covers 100 to 767.
struct Block {
  uint32_t first;
  uint32_t count;
};
constexpr Block kBlocks[] = {{1, 41}, {100, 668}, {1000, 668}, {1999, 13}, {2999, 35}};
// Descriptions and codes run in parallel: 100 + k describes the code at 1000 + k. For k = 251, id
// 351 is the cylinder 1 misfire and id 1251 is P0301.
constexpr uint32_t kDescriptions = 100;
constexpr uint32_t kCodes = 1000;
constexpr uint32_t kCodeCount = 668;

// The texts are compared byte for byte, so their spelling, double spaces and trailing spaces are
// part of what is expected.
TEST(StringTable, TellingRowsAreExact) {
  const struct {
    uint32_t id;
    const char* text;
  } rows[] = {
      {100, "\"A\"  Camshaft Position - Actuator Circuit (Bank 1)"},
      {101, "\"A\"  Camshaft Position - Timing Over-Advanced or System Performance (Bank 1)"},
      {102, "\"A\" Camshaft Position - Timing Over-Retarded (Bank 1)"},
      {103, "\"B\" Camshaft Position - Actuator Circuit (Bank 1)"},
      {106, "\"A\" Camshaft Position - Actuator Circuit (Bank 2) "},
      {116, "Turbo Charber Bypass Valve Control Circuit Low"},
      {553, "Exhaust Gas Temparture Sensor Circuit (Bank 1)"},
      {767, "Transmission Fluid Pressure Sensor/Switch \"B\" Circuit Intermittent"},
      {1000, "P0010"},
      {1453, "P0544"},
      {1667, "P0849"},
      {351, "Cylinder 1 Misfire Detected"},
      {1251, "P0301"},
      {13, "-----"},
      {38, "TellvarSDK.dll"},
      {39, "08/09/06"},
      {1999, " "},
      {2005, "Unknown fuel system status code. ( %d )"},
      {2999, " "},
      {3004, "\260F"},
      {3017, "ft/s\262"},
      {3027, "inH20"},
  };
  for (const auto& row : rows) EXPECT_EQ(Load(row.id), row.text) << "id " << row.id;
}

// The degree sign and the superscript two must each come back as one byte, B0 and B2, and not as a
// two-byte UTF-8 sequence.
TEST(StringTable, HighBytesOfUnitTexts) {
  EXPECT_EQ(Load(3004), std::string("\xB0\x46"));
  EXPECT_EQ(Load(3017), std::string("\x66\x74\x2F\x73\xB2"));
}

TEST(StringTable, CodeTextsAreTheGenericRunsInAscendingOrder) {
  // Both ends are included. The first run gives P0010 to P0015 at ids 1000 to 1005, so P0020
  // follows at 1006; a number added or dropped here shifts every later id.
  const int runs[][2] = {
      {10, 15},   {20, 25},   {30, 38},   {42, 44},   {50, 52},   {56, 58},   {62, 67},
      {70, 86},   {100, 128}, {130, 296}, {298, 298}, {300, 314}, {320, 362}, {365, 382},
      {385, 394}, {400, 457}, {460, 488}, {491, 492}, {500, 503}, {505, 510}, {512, 513},
      {515, 517}, {520, 524}, {530, 534}, {540, 542}, {544, 554}, {560, 577}, {600, 610},
      {615, 624}, {630, 631}, {635, 640}, {645, 650}, {654, 656}, {660, 665}, {700, 728},
      {730, 800}, {803, 818}, {820, 825}, {830, 849},
  };
  std::vector<std::string> expected;
  for (const auto& run : runs) {
    for (int number = run[0]; number <= run[1]; ++number) {
      char code[8];
      // Pads to four digits, so 10 becomes P0010: five characters and the terminator.
      std::snprintf(code, sizeof code, "P%04d", number);
      expected.push_back(code);
    }
  }
  // Fatal, because the loop below indexes the list up to kCodeCount.
  ASSERT_EQ(expected.size(), kCodeCount);
  for (uint32_t k = 0; k < kCodeCount; ++k) EXPECT_EQ(Load(kCodes + k, 10), expected[k]) << "k " << k;
}

TEST(StringTable, DescriptionsAreNonEmptyAndAtMost80Characters) {
  for (uint32_t id = kDescriptions; id < kDescriptions + kCodeCount; ++id) {
    const std::string text = Load(id, 200);
    EXPECT_FALSE(text.empty()) << "id " << id;
    EXPECT_LE(text.size(), 80u) << "id " << id;
  }
}

TEST(StringTable, EveryBlockHoldsItsCountAndNothingLiesOutside) {
  std::vector<uint32_t> counts(std::size(kBlocks), 0);
  uint32_t outside = 0;
  // Walks the whole 16-bit range, the ids a Windows string resource can have.
  for (uint32_t id = 0; id <= 0xFFFF; ++id) {
    // An empty result stands for no string. The single-space texts at 1999 and 2999 are not empty
    // and do count.
    if (Load(id).empty()) continue;
    bool inside = false;
    for (size_t b = 0; b < std::size(kBlocks); ++b) {
      // The upper end is excluded, so block {1999, 13} ends at 2011.
      if (id >= kBlocks[b].first && id < kBlocks[b].first + kBlocks[b].count) {
        ++counts[b];
        inside = true;
      }
    }
    if (!inside) {
      ++outside;
      ADD_FAILURE() << "unexpected string at id " << id;
    }
  }
  // Each id is visited once, so a full count means that the block has no gaps.
  for (size_t b = 0; b < std::size(kBlocks); ++b)
    EXPECT_EQ(counts[b], kBlocks[b].count) << "block at " << kBlocks[b].first;
  EXPECT_EQ(outside, 0u);
}

TEST(StringTable, LoadCutsAtTheLimitAndWritesNothingWithoutRoom) {
  char buffer[8];
  std::memset(buffer, '#', sizeof buffer);
  EXPECT_EQ(LoadResourceString(1, buffer, 0), 0);
  EXPECT_EQ(LoadResourceString(1, buffer, -1), 0);
  // Compared with an explicit length: with no room not even a terminator is written, so the buffer
  // is no C string.
  EXPECT_EQ(std::string(buffer, sizeof buffer), "########");

  EXPECT_EQ(LoadResourceString(1, buffer, 1), 0);
  // A limit of 1 leaves room for the terminator alone, and the byte after it stays untouched.
  EXPECT_EQ(std::string(buffer, 2), std::string("\0#", 2));

  std::memset(buffer, '#', sizeof buffer);
  // A limit of 3 gives two characters and the terminator; the fourth byte must still be the fill.
  EXPECT_EQ(LoadResourceString(1, buffer, 3), 2);
  EXPECT_EQ(std::string(buffer, 4), std::string("Co\0#", 4));
}

TEST(StringTable, EveryTextFitsTheLimitItsUsersPass) {
  const struct {
    // Both ends are included here, unlike in Block, so the two rows 1999 to 2006 and 2007 to 2011
    // together cover the 13 ids of one block.
    uint32_t first;
    uint32_t last;
    int32_t limit;
  } uses[] = {
      {1, 37, 50},       // activity texts and parameter names
      {38, 39, 100},     // library file name and build date
      {40, 41, 50},      // activity texts
      {100, 767, 200},   // trouble-code descriptions
      {1000, 1667, 10},  // trouble codes
      {1999, 2006, 150}, // long fuel-system-status texts
      {2007, 2011, 10},  // short fuel-system-status texts
      {2999, 3033, 20},  // unit texts
  };
  for (const auto& use : uses) {
    for (uint32_t id = use.first; id <= use.last; ++id) {
      const std::string whole = Load(id);
      // Strictly less, because the limit counts the terminator too: a trouble code loaded with 10
      // may have at most 9 characters.
      EXPECT_LT(whole.size(), static_cast<size_t>(use.limit)) << "id " << id;
      EXPECT_EQ(Load(id, use.limit), whole) << "id " << id;
    }
  }
}

}  // namespace
