// The configuration exports: PIDs and flags on the device side, parameter
// codes and seconds on the host side, and whole-call refusal of anything that
// does not translate.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "fake_device.h"
#include "frame/state.h"
#include "support/doubles.h"

namespace devtest {
namespace {

using tvtest::FromBits;

// Doubles whose bits a conversion or a stray x87 load would change.
const double kOddDoubles[7] = {
    -0.0, FromBits(1),  // the smallest subnormal
    FromBits(0x7FF8DEADBEEF0001ull),  // a quiet NaN with a payload
    0.1, -1e308, 2.5, std::numeric_limits<double>::infinity(),
};

// The 17 leading arguments of both set exports.
struct HostConfig {
  double doubles[7];
  int32_t codes[5];
  int32_t seconds[5];
};

// Each of these values translates: the codes go out as PIDs 0x0D, 0x0C, 0x05, 0xF9, 0xE1 and the
// seconds as flags 1, 2, 4, 8, 16. Tests that want a refusal change one value in a copy.
const HostConfig kGood = {{55.0, 70.0, 85.0, 2.5, 4.75, 1.5, 3.25},
                          {1, 2, 4, 0, 24},
                          {5, 10, 20, 30, 60}};

TvBool Set(const HostConfig& c, int32_t trailing1 = 0, int32_t trailing2 = 0) {
  const double* d = c.doubles;
  return SetConfigInfo(d[0], d[1], d[2], d[3], d[4], d[5], d[6], c.codes[0], c.codes[1],
                       c.codes[2], c.codes[3], c.codes[4], c.seconds[0], c.seconds[1],
                       c.seconds[2], c.seconds[3], c.seconds[4], trailing1, trailing2);
}

// Same parameters and return type as Set, so that one loop can run both through function pointers.
TvBool SetProgressive(const HostConfig& c, int32_t trailing1 = 0, int32_t trailing2 = 0) {
  const double* d = c.doubles;
  return SetProgressiveConfigInfo(d[0], d[1], d[2], d[3], d[4], d[5], d[6], c.codes[0],
                                  c.codes[1], c.codes[2], c.codes[3], c.codes[4], c.seconds[0],
                                  c.seconds[1], c.seconds[2], c.seconds[3], c.seconds[4],
                                  trailing1, trailing2);
}

// The words a set call should carry: the doubles' bits, the PIDs, the flags.
std::vector<uint64_t> ExpectedWords(const double (&doubles)[7], std::vector<int32_t> pids,
                                    std::vector<int32_t> flags) {
  // One 64-bit word per argument: 7 + 5 + 5 = 17 for the plain setter, 7 + 4 + 4 = 15 for the
  // progressive one. The order must match the device function's parameters, since the lists are
  // compared whole.
  std::vector<uint64_t> words;
  for (double d : doubles) words.push_back(Word(d));
  for (int32_t p : pids) words.push_back(Word(p));
  for (int32_t f : flags) words.push_back(Word(f));
  return words;
}

class ConfigTest : public FakeDeviceTest {};

TEST_F(ConfigTest, GetConfigInfoTranslatesPidsAndFlags) {
  std::memcpy(script().doubles, kOddDoubles, sizeof kOddDoubles);
  const int32_t pids[5] = {0x0D, 0xF9, 0xE1, 0x01, 0x12};  // two PIDs without a code
  const int32_t flags[5] = {32, 16, 3, 0, 1};              // 3 and 0 are no flag
  std::memcpy(script().pids, pids, sizeof pids);
  std::memcpy(script().flags, flags, sizeof flags);

  ConfigInfoRecord record;
  // The filler shows later which bytes the export left alone.
  std::memset(&record, 0x5C, sizeof record);
  ASSERT_EQ(GetConfigInfo(&record), 1);
  EXPECT_EQ(tv::LastResultCode(), 0);
  // Compared as bits, because a NaN is unequal to itself and -0.0 equals 0.0 as doubles.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Word(record.speedBands[i]), Word(kOddDoubles[i]));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Word(record.brakeThresholds[i]), Word(kOddDoubles[3 + i]));
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Word(record.accelThresholds[i]), Word(kOddDoubles[5 + i]));
  const int32_t codes[5] = {1, 0, 24, -1, -1};
  const int32_t seconds[5] = {1, 60, -1, -1, 5};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(record.paramCodes[i], codes[i]) << "channel " << i;
    EXPECT_EQ(record.intervals[i], seconds[i]) << "channel " << i;
  }
  EXPECT_EQ(record.flagByte, 0xA5);
  // The padding behind the flag byte is not the library's.
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&record);
  // Seven doubles and ten 32-bit integers take 56 + 40 = 96 bytes and the flag byte sits at offset
  // 96, so the padding starts at 97.
  for (size_t i = 97; i < sizeof record; ++i) EXPECT_EQ(bytes[i], 0x5C) << "byte " << i;
}

TEST_F(ConfigTest, GetConfigInfoHandsTheFieldsInRecordOrder) {
  ConfigInfoRecord record;
  ASSERT_EQ(GetConfigInfo(&record), 1);
  ASSERT_EQ(calls().size(), 1u);
  // Pointers become addresses here, so equality means that the device writes straight into the
  // record's fields and that no two of them are swapped.
  const std::vector<uint64_t> expected = Words(
      &record.speedBands[0], &record.speedBands[1], &record.speedBands[2],
      &record.brakeThresholds[0], &record.brakeThresholds[1], &record.accelThresholds[0],
      &record.accelThresholds[1], &record.paramCodes[0], &record.paramCodes[1],
      &record.paramCodes[2], &record.paramCodes[3], &record.paramCodes[4], &record.intervals[0],
      &record.intervals[1], &record.intervals[2], &record.intervals[3], &record.intervals[4],
      &record.flagByte);
  EXPECT_EQ(calls()[0].words, expected);
}

TEST_F(ConfigTest, AFailedReadLeavesTheDevicesValuesOverZeros) {
  script().result = 5;
  script().configOutputsWritten = 9;  // the doubles and the first two PIDs
  ConfigInfoRecord record;
  // A non-zero filler, so the zeros expected below can come only from the export clearing the
  // record before the call.
  std::memset(&record, 0x5C, sizeof record);
  EXPECT_EQ(GetConfigInfo(&record), 0);
  EXPECT_EQ(tv::LastResultCode(), 5);
  EXPECT_EQ(record.speedBands[0], 55.0);
  EXPECT_EQ(record.accelThresholds[1], 3.25);
  // Untranslated: the raw PIDs.
  EXPECT_EQ(record.paramCodes[0], 0x0D);
  EXPECT_EQ(record.paramCodes[1], 0x0C);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(record.paramCodes[i], 0) << i;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(record.intervals[i], 0) << i;
  EXPECT_EQ(record.flagByte, 0);
}

TEST_F(ConfigTest, AConfigurationReadBackIsAcceptedUnlessAnIntervalIsOneSecond) {
  std::memcpy(script().doubles, kOddDoubles, sizeof kOddDoubles);
  struct Case {
    int32_t pids[5];
    int32_t flags[5];
    bool accepted;
  };
  // Repeated PIDs and flags are fine: the second case reads back as code 0 and 60 seconds on five
  // channels. The last two are refused because the read gives 1 second for flag 32 and code -1 for
  // PID 0x01, and the setter takes neither.
  const Case cases[] = {
      {{0x0D, 0x0C, 0x05, 0xF9, 0xE1}, {1, 2, 4, 8, 16}, true},
      {{0xF9, 0xF9, 0xF9, 0xF9, 0xF9}, {16, 16, 16, 16, 16}, true},
      {{0x0D, 0x0C, 0x05, 0xF9, 0xE1}, {1, 2, 32, 8, 16}, false},  // 32 reads as 1 s
      {{0x0D, 0x0C, 0x05, 0xF9, 0x01}, {1, 2, 4, 8, 16}, false},  // no code for PID 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    std::memcpy(script().pids, c.pids, sizeof c.pids);
    std::memcpy(script().flags, c.flags, sizeof c.flags);
    ConfigInfoRecord r;
    ASSERT_EQ(GetConfigInfo(&r), 1);
    // Drops the recorded read, so that calls()[0] is the set call.
    Calls().clear();
    // The read stored result 0; a known code in its place shows whether a refusal touches it.
    tv::SetLastResultCode(kEarlierCode);
    const TvBool sent = SetConfigInfo(
        r.speedBands[0], r.speedBands[1], r.speedBands[2], r.brakeThresholds[0],
        r.brakeThresholds[1], r.accelThresholds[0], r.accelThresholds[1], r.paramCodes[0],
        r.paramCodes[1], r.paramCodes[2], r.paramCodes[3], r.paramCodes[4], r.intervals[0],
        r.intervals[1], r.intervals[2], r.intervals[3], r.intervals[4], 0, 0);
    EXPECT_EQ(sent, c.accepted ? 1 : 0);
    if (c.accepted) {
      ASSERT_EQ(calls().size(), 1u);
      EXPECT_EQ(calls()[0].function, "TellvarSetConfiguration");
      // The device gets back exactly what it gave.
      EXPECT_EQ(calls()[0].words,
                ExpectedWords(kOddDoubles, std::vector<int32_t>(c.pids, c.pids + 5),
                              std::vector<int32_t>(c.flags, c.flags + 5)));
    } else {
      EXPECT_TRUE(calls().empty());
      EXPECT_EQ(tv::LastResultCode(), kEarlierCode);
    }
  }
}

// The twenty-four counts 32-bit words: 7 doubles at two each plus 10 integers make 24. The
// recorded list has 17 entries, one per argument.
TEST_F(ConfigTest, SetConfigInfoSendsTwentyFourExactWords) {
  HostConfig c = kGood;
  std::memcpy(c.doubles, kOddDoubles, sizeof kOddDoubles);
  ASSERT_EQ(Set(c), 1);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].words,
            ExpectedWords(kOddDoubles, {0x0D, 0x0C, 0x05, 0xF9, 0xE1}, {1, 2, 4, 8, 16}));
}

struct BadValue {
  const char* what;
  bool isCode;
  int channel;
  int32_t value;
};

// An interval of 1 is among them although a read can return it, and -1 is what a read gives for a
// PID or flag it cannot translate.
const BadValue kBadValues[] = {
    {"code 25 on channel 2", true, 2, 25},
    {"code -1 on channel 0", true, 0, -1},
    {"code 100 on channel 4", true, 4, 100},
    {"interval 1 on channel 3", false, 3, 1},
    {"interval 0 on channel 0", false, 0, 0},
    {"interval 15 on channel 4", false, 4, 15},
    {"interval -1 on channel 1", false, 1, -1},
};

// The other values stay translatable, so a refusal is due to this one alone.
HostConfig WithBadValue(const BadValue& bad) {
  HostConfig c = kGood;
  (bad.isCode ? c.codes : c.seconds)[bad.channel] = bad.value;
  return c;
}

TEST_F(ConfigTest, SetConfigInfoRefusesAnyUntranslatableValueWithNothingSent) {
  for (const BadValue& bad : kBadValues) {
    SCOPED_TRACE(bad.what);
    // No reset between cases: a refusal must leave the call list and the code as SetUp left them,
    // so a call that slips through also fails the cases after it.
    EXPECT_EQ(Set(WithBadValue(bad)), 0);
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(tv::LastResultCode(), kEarlierCode);
  }
}

TEST_F(ConfigTest, SetProgressiveConfigInfoNeitherChecksNorSendsChannelZero) {
  HostConfig c = kGood;
  std::memcpy(c.doubles, kOddDoubles, sizeof kOddDoubles);
  // SetConfigInfo refuses both of these values, so success here shows that channel 0 is not looked
  // at.
  c.codes[0] = 25;
  c.seconds[0] = 1;
  ASSERT_EQ(SetProgressive(c), 1);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].function, "TellvarSetProgressiveConfiguration");
  // Channels 1 to 4 only: 15 words, with PID 0x0D and flag 1 left out.
  EXPECT_EQ(calls()[0].words, ExpectedWords(kOddDoubles, {0x0C, 0x05, 0xF9, 0xE1}, {2, 4, 8, 16}));
}

TEST_F(ConfigTest, SetProgressiveConfigInfoRefusesBadValuesOnChannelsOneToFour) {
  for (const BadValue& bad : kBadValues) {
    SCOPED_TRACE(bad.what);
    // Needed for each case, since the channel 0 cases succeed, record a call and replace the code.
    Calls().clear();
    tv::SetLastResultCode(kEarlierCode);
    const TvBool sent = SetProgressive(WithBadValue(bad));
    if (bad.channel == 0) {
      EXPECT_EQ(sent, 1);
      EXPECT_EQ(calls().size(), 1u);
    } else {
      EXPECT_EQ(sent, 0);
      EXPECT_TRUE(calls().empty());
      EXPECT_EQ(tv::LastResultCode(), kEarlierCode);
    }
  }
  // The values channel 0 may carry stop the call on channel 1.
  for (const bool isCode : {true, false}) {
    // Puts the code 25 or the interval 1 on channel 1, which is checked, to show that the channel
    // decides and not the value.
    HostConfig c = kGood;
    (isCode ? c.codes : c.seconds)[1] = isCode ? 25 : 1;
    Calls().clear();
    EXPECT_EQ(SetProgressive(c), 0);
    EXPECT_TRUE(calls().empty());
  }
}

TEST_F(ConfigTest, TheTrailingArgumentsNeverMatter) {
  // The pairs cover the 32-bit extremes and a code and interval that are refused on a checked
  // channel. The minimum is written as a difference because 2147483648 does not fit an int.
  const int32_t trailing[][2] = {{0, 0}, {1, -1}, {-2147483647 - 1, 2147483647}, {25, 1}};
  HostConfig refused = kGood;
  // Channel 2 is checked by both setters, so both refuse.
  refused.seconds[2] = 1;
  struct Outcome {
    const HostConfig* config;
    int32_t deviceResult;
    TvBool expected;
  };
  const Outcome outcomes[] = {{&kGood, 0, 1}, {&kGood, 6, 0}, {&refused, 0, 0}};
  for (auto setter : {&Set, &SetProgressive}) {
    for (const Outcome& o : outcomes) {
      std::vector<std::vector<uint64_t>> sent;
      for (const auto& t : trailing) {
        SCOPED_TRACE(std::to_string(t[0]) + ", " + std::to_string(t[1]));
        script().result = o.deviceResult;
        Calls().clear();
        tv::SetLastResultCode(kEarlierCode);
        EXPECT_EQ(setter(*o.config, t[0], t[1]), o.expected);
        // A refusal keeps the earlier code; otherwise the device's result, 0 or 6, is stored.
        EXPECT_EQ(tv::LastResultCode(), o.config == &refused ? kEarlierCode : o.deviceResult);
        sent.push_back(calls().empty() ? std::vector<uint64_t>{} : calls()[0].words);
      }
      for (const auto& words : sent) EXPECT_EQ(words, sent[0]);
    }
  }
}

}  // namespace
}  // namespace devtest
