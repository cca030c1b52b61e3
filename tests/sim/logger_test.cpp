// The simulated logger's behaviour: ports, result codes, failure rules, the
// environment controls and the records its operations append.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "sim/bytes.h"
#include "sim/hex.h"
#include "sim/logger.h"
#include "sim/platform/sim_platform.h"
#include "sim/scenario.h"

namespace tv::sim {
namespace sim = ::tv::sim;
namespace {

// Drives the simulated logger through its public calls and checks result codes, delivered values
// and the records that the calls append to the log. State lives in the logger and in three
// environment variables, so the fixture clears the variables and resets the logger around each of
// its tests. A test sets its variables or loads a memory first, then opens the port, then calls.
// Stamps are compared as unsigned differences of at most 2 seconds, so a stamp later than the time
// it is compared with wraps to a huge number and fails.
constexpr const char* kVariables[] = {"TELLVAR_SIM_FAIL", "TELLVAR_SIM_MEMORY", "TELLVAR_SIM_CLOCK"};

// Other tests rely on these numbers: 3 log records, 2 of them trouble codes, 1 accident in the
// first area and 2 in the second, and sample 3 equal to 42 in each accident. Changing anything
// here means changing the expectations there.
Memory SmallMemory() {
  Memory m;
  uint8_t payload[8] = {0x10, 0x20, 0x30, 0x40, 0, 0, 0, 0};
  m.log.Append(kRecordVehicleConnected, payload, 4);
  StoreU32(payload + 4, 301);
  m.log.Append(kRecordTroubleCode, payload, 8);
  m.log.Append(kRecordTroubleCode, payload, 8);
  AccidentLogRecord a{};
  a.timeStamp = 1157450000u;
  a.speedSamples[3] = 42;
  m.areas[0].push_back(a);
  a.timeStamp += 60;
  m.areas[1].push_back(a);
  m.areas[1].push_back(a);
  return m;
}

// Reads the memory directly and not through the logger's calls, so looking at the log appends
// nothing to it and needs no open port.
std::vector<Record> LogRecords() {
  std::vector<Record> records;
  const LogBody& log = MemoryForTesting().log;
  EXPECT_EQ(DecodeLogImage(log.Image().data(), log.imageSize(), &records), kOk);
  return records;
}

// Goes through the logger and therefore needs the port open. With the port closed it records a
// failure and returns 0.
uint32_t Now() {
  char text[12];
  uint32_t stamp = 0;
  EXPECT_EQ(TellvarGetSerialNumberAndTime(text, &stamp), kOk);
  return stamp;
}

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVariables) platform::SetEnvironment(v, nullptr);
    ResetLoggerForTesting();
  }
  // Clears again after the test, so that neither variables nor logger state reach whatever runs
  // next in the same process.
  void TearDown() override { SetUp(); }
  void OpenSmall() {
    // The memory is loaded before the open, and the open keeps it instead of filling in a memory
    // of its own.
    LoadMemoryForTesting(SmallMemory());
    ASSERT_EQ(TellvarOpenPort(3), kOk);
  }
};

TEST(ResultCodes, DescribeKnownAndUnknownCodes) {
  EXPECT_STREQ(ResultDescription(kOk), "Success");
  EXPECT_STREQ(ResultDescription(kPortNotOpen), "Port not open");
  EXPECT_STREQ(ResultDescription(16), "Unknown result code 16");
  EXPECT_STREQ(ResultDescription(-5), "Unknown result code -5");
  // Written as a difference because 2147483648 does not fit an int, so the smallest value has no
  // plain literal.
  EXPECT_STREQ(ResultDescription(-2147483647 - 1), "Unknown result code -2147483648");
  // Walks the whole range of codes, so a code without a text of its own fails here. The range ends
  // at kInternalError; a code added after it needs a new upper bound.
  for (int32_t code = kOk; code <= kInternalError; ++code) {
    EXPECT_NE(std::string(ResultDescription(code)).find("Unknown"), 0u) << code;
  }
}

TEST(FailRules, Parse) {
  // A parsed call number of 0 stands for a rule without "@", which applies to every call. Blanks
  // around the parts and an empty rule after a trailing comma are dropped. The row with no results
  // has one fault per rule: code 0, call 0, no code, a code or call that is not a number, no name,
  // and a code beyond 32 bits.
  const struct {
    const char* text;
    std::vector<std::string> names;
    std::vector<uint32_t> calls;
    std::vector<int32_t> codes;
  } kCases[] = {
      {"TellvarOpenPort=5", {"TellvarOpenPort"}, {0}, {5}},
      {"TellvarClearLogs@3=-2,TellvarGetCarType=7", {"TellvarClearLogs", "TellvarGetCarType"}, {3, 0}, {-2, 7}},
      {" TellvarSetTime @ 2 = 9 ,", {"TellvarSetTime"}, {2}, {9}},
      {"A=0,B@0=3,C,D=x,E@y=1,=4,F=99999999999", {}, {}, {}},
      {"", {}, {}, {}},
  };
  for (const auto& c : kCases) {
    const std::vector<FailRule> rules = ParseFailRules(c.text);
    ASSERT_EQ(rules.size(), c.names.size()) << c.text;
    for (size_t i = 0; i < rules.size(); ++i) {
      EXPECT_EQ(rules[i].function, c.names[i]) << c.text;
      EXPECT_EQ(rules[i].call, c.calls[i]) << c.text;
      EXPECT_EQ(rules[i].code, c.codes[i]) << c.text;
    }
  }
}

TEST(FailRules, CountCallsPerFunctionAndRestartOnLoad) {
  FailPlan plan;
  // F fails on its second call and on no other, while G fails each time. The calls are counted per
  // name: the call to G between the first two to F does not use up F's count.
  plan.Load("F@2=9,G=4");
  EXPECT_EQ(plan.Check("F"), 0);
  EXPECT_EQ(plan.Check("G"), 4);
  EXPECT_EQ(plan.Check("F"), 9);
  EXPECT_EQ(plan.Check("F"), 0);
  EXPECT_EQ(plan.Check("G"), 4);
  EXPECT_EQ(plan.Check("H"), 0);
  // Loading the same rule again starts F at call 1, so it passes once more before failing.
  plan.Load("F@2=9");
  EXPECT_EQ(plan.Check("F"), 0);
  EXPECT_EQ(plan.Check("F"), 9);
}

TEST_F(LoggerTest, PortValuesAndNames) {
  LoadMemoryForTesting(SmallMemory());
  EXPECT_STREQ(TellvarPortName(), "");
  for (int32_t bad : {0, -1, 256, 100000}) EXPECT_EQ(TellvarOpenPort(bad), kInvalidPort) << bad;
  // Still not open after four refused values, so a failed open does not leave a port half open.
  EXPECT_EQ(TellvarClosePort(), kPortNotOpen);
  ASSERT_EQ(TellvarOpenPort(1), kOk);
  EXPECT_STREQ(TellvarPortName(), "COM1");
  // A failed open keeps the open port; a good one moves to the new port.
  EXPECT_EQ(TellvarOpenPort(0), kInvalidPort);
  EXPECT_STREQ(TellvarPortName(), "COM1");
  ASSERT_EQ(TellvarOpenPort(255), kOk);
  EXPECT_STREQ(TellvarPortName(), "COM255");
  EXPECT_EQ(TellvarClosePort(), kOk);
  EXPECT_STREQ(TellvarPortName(), "");
  EXPECT_EQ(TellvarClosePort(), kPortNotOpen);
}

TEST_F(LoggerTest, EveryDeviceOperationNeedsTheOpenPort) {
  LoadMemoryForTesting(SmallMemory());
  // The outputs are real variables and the arguments are ones an open logger could take, so the
  // closed port is the reason for each failure.
  char text[16];
  uint32_t stamp = 0;
  int32_t i[10];
  double d[7];
  uint8_t b = 0;
  void* p[3] = {};
  const std::vector<std::function<int32_t()>> calls = {
      [&] { return TellvarClosePort(); },
      [&] { return TellvarGetSerialNumberAndTime(text, &stamp); },
      [&] { return TellvarSetTime(1); },
      [&] { return TellvarSetProgressiveTime(1); },
      [&] { return TellvarGetIdentityInformation(text, text + 9, i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7); },
      [&] { return TellvarGetConfiguration(d, d + 1, d + 2, d + 3, d + 4, d + 5, d + 6, i, i + 1, i + 2, i + 3, i + 4, i + 5, i + 6, i + 7, i + 8, i + 9, &b); },
      [&] { return TellvarSetConfiguration(1, 2, 3, 4, 5, 6, 7, 13, 12, 5, 4, 17, 1, 1, 1, 1, 1); },
      [&] { return TellvarSetProgressiveConfiguration(1, 2, 3, 4, 5, 6, 7, 12, 5, 4, 17, 1, 1, 1, 1); },
      [&] { return TellvarEnableLED(1); },
      [&] { return TellvarLEDIsEnabled(reinterpret_cast<intptr_t>(i)); },
      [&] { return TellvarEnableBeep(1); },
      [&] { return TellvarBeepIsEnabled(reinterpret_cast<intptr_t>(i)); },
      [&] { return TellvarEnableVinMode(1); },
      [&] { return TellvarVinModeIsEnabled(reinterpret_cast<intptr_t>(i)); },
      [&] { return TellvarSetCarType(1); },
      [&] { return TellvarGetCarType(reinterpret_cast<intptr_t>(i)); },
      [&] { return TellvarGetTroubleByte(reinterpret_cast<intptr_t>(i)); },
      [&] { return TellvarClearTroubleCodes(0); },
      [&] { return TellvarGetMemoryInformation(reinterpret_cast<intptr_t>(i), reinterpret_cast<intptr_t>(i + 1)); },
      [&] { return TellvarClearLogs(); },
      [&] { return TellvarClearAccidentLogs(); },
      [&] { return TellvarGetLogBuffer(1, p, p + 1, p + 2); },
  };
  for (size_t k = 0; k < calls.size(); ++k) EXPECT_EQ(calls[k](), kPortNotOpen) << k;
  // Several of these calls would append a record or clear the log if they got past the port check.
  // The log still holds the 3 records of SmallMemory.
  EXPECT_EQ(LogRecords().size(), 3u);  // nothing appended

  // The decoders work on what they are given, port or not.
  void* image = std::malloc(MemoryForTesting().log.imageSize());
  // The block must have imageSize() bytes, since WriteImage is given a pointer and no length.
  MemoryForTesting().log.WriteImage(static_cast<uint8_t*>(image));
  LogRecordEntry* entries = nullptr;
  int32_t count = 0;
  ASSERT_EQ(sim::TellvarGetLogRecords(image, &entries, &count), kOk);
  EXPECT_EQ(count, 3);
  // Each payload can be freed here because SmallMemory has no speed events, whose entries would
  // point at a shared block.
  for (int32_t k = 0; k < count; ++k) std::free(entries[k].payload);
  std::free(entries);
  std::free(image);
}

TEST_F(LoggerTest, FailRulesFromTheEnvironment) {
  // Set before the port is opened, because the open is what reads the variable.
  platform::SetEnvironment("TELLVAR_SIM_FAIL", "TellvarGetCarType@2=77,TellvarSetCarType=5");
  OpenSmall();
  int32_t value = 0;
  const intptr_t address = reinterpret_cast<intptr_t>(&value);
  EXPECT_EQ(TellvarGetCarType(address), kOk);
  EXPECT_EQ(value, 1);
  value = -1;
  EXPECT_EQ(TellvarGetCarType(address), 77);
  EXPECT_EQ(value, -1);  // a failing call does nothing
  EXPECT_EQ(TellvarGetCarType(address), kOk);
  // The rule for TellvarSetCarType has no call number, so it fails from the first call on. The
  // value read two lines below is still 1, so the 9 was not stored.
  EXPECT_EQ(TellvarSetCarType(9), 5);
  EXPECT_EQ(TellvarGetCarType(address), kOk);
  EXPECT_EQ(value, 1);

  // Every open reads the variable again and restarts the counts.
  platform::SetEnvironment("TELLVAR_SIM_FAIL", "TellvarGetCarType@2=78");
  // Opening while the port is open is allowed. The count starts again, so the first read passes
  // and the second gives 78, although the function has been called four times before.
  ASSERT_EQ(TellvarOpenPort(3), kOk);
  EXPECT_EQ(TellvarGetCarType(address), kOk);
  EXPECT_EQ(TellvarGetCarType(address), 78);
  EXPECT_EQ(TellvarSetCarType(9), kOk);

  // The open reads the variable before it looks for a rule about itself, so this rule already
  // takes effect on the next call. Its code is returned as it stands, negative or not.
  platform::SetEnvironment("TELLVAR_SIM_FAIL", "TellvarOpenPort=-3");
  EXPECT_EQ(TellvarOpenPort(3), -3);
  EXPECT_STREQ(TellvarPortName(), "COM3");  // still open from before
}

TEST_F(LoggerTest, FailRulesAreReadAtTheFirstCall) {
  platform::SetEnvironment("TELLVAR_SIM_FAIL", "TellvarGetAccidentLogRecords@1=8,TellvarOpenPort@1=4");
  AccidentLogRecord* records = nullptr;
  int32_t count = 0;
  // No port has been opened here, so this call has to load the rules itself. Its rule also comes
  // before the argument check: the first call gives 8, the second finds the null image.
  EXPECT_EQ(sim::TellvarGetAccidentLogRecords(nullptr, &records, &count), 8);
  EXPECT_EQ(sim::TellvarGetAccidentLogRecords(nullptr, &records, &count), kBadArgument);
  EXPECT_EQ(TellvarOpenPort(1), 4);
  EXPECT_EQ(TellvarOpenPort(1), 4);  // re-read first, so every open is call 1
}

TEST_F(LoggerTest, DownloadDeliversTheMemoryAndAppendsTypeSix) {
  OpenSmall();
  EXPECT_EQ(TellvarGetLogBuffer(2, nullptr, nullptr, nullptr), kBadArgument);
  // Copied before the download. The delivered log must equal this state, without the record that
  // the download itself appends.
  const std::vector<uint8_t> before = MemoryForTesting().log.Image();
  void* blocks[3] = {};
  ASSERT_EQ(TellvarGetLogBuffer(1, &blocks[0], &blocks[1], &blocks[2]), kOk);
  // Taken after the download, so it is not earlier than the stamp in the new record and the
  // subtraction below does not wrap.
  const uint32_t now = Now();
  ASSERT_EQ(std::memcmp(blocks[0], before.data(), before.size()), 0);

  LogRecordEntry* entries = nullptr;
  int32_t count = 0;
  ASSERT_EQ(sim::TellvarGetLogRecords(blocks[0], &entries, &count), kOk);
  EXPECT_EQ(count, 3);
  for (int32_t k = 0; k < count; ++k) std::free(entries[k].payload);
  std::free(entries);
  const size_t expected[2] = {1, 2};
  for (int area = 0; area < 2; ++area) {
    AccidentLogRecord* records = nullptr;
    ASSERT_EQ(sim::TellvarGetAccidentLogRecords(blocks[1 + area], &records, &count), kOk);
    EXPECT_EQ(count, static_cast<int32_t>(expected[area]));
    // Reading the first record relies on both areas of SmallMemory holding at least one.
    EXPECT_EQ(records[0].speedSamples[3], 42);
    std::free(records);
  }
  // The three blocks belong to the caller, and the decoders do not take them over, so they are
  // freed here apart from the decoded arrays.
  for (void* block : blocks) std::free(block);

  const std::vector<Record> records = LogRecords();
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3].type, kRecordLogsDownloaded);
  ASSERT_EQ(records[3].payload.size(), 4u);
  EXPECT_LE(now - LoadU32(records[3].payload.data()), 2u);
}

TEST_F(LoggerTest, SetTimeMovesTheClockAndAppendsTypeFour) {
  OpenSmall();
  const struct {
    int32_t (*set)(uint32_t) noexcept;
    uint32_t stamp;
  } kCases[] = {{&TellvarSetTime, 1157414400u}, {&TellvarSetProgressiveTime, 1300000000u}};
  for (const auto& c : kCases) {
    ASSERT_EQ(c.set(c.stamp), kOk);
    // The clock runs on from the stamp that was set, so a slow test may read a second or two more
    // but not less.
    EXPECT_LE(Now() - c.stamp, 2u);
    const std::vector<Record> records = LogRecords();
    EXPECT_EQ(records.back().type, kRecordClockChanged);
    // The record holds the new time exactly, not the time before the change.
    EXPECT_EQ(LoadU32(records.back().payload.data()), c.stamp);
  }
}

// Holds one result of TellvarGetConfiguration in the order of its arguments: the seven doubles,
// the five PIDs, the five flags and the extra flag byte. It starts zeroed in GetConfig, so an
// output the call leaves out reads as 0.
struct ReadConfig {
  double d[7];
  int32_t pid[5];
  int32_t flag[5];
  uint8_t flagByte;
};

ReadConfig GetConfig() {
  ReadConfig c{};
  EXPECT_EQ(TellvarGetConfiguration(&c.d[0], &c.d[1], &c.d[2], &c.d[3], &c.d[4], &c.d[5], &c.d[6],
                                    &c.pid[0], &c.pid[1], &c.pid[2], &c.pid[3], &c.pid[4],
                                    &c.flag[0], &c.flag[1], &c.flag[2], &c.flag[3], &c.flag[4],
                                    &c.flagByte),
            kOk);
  return c;
}

TEST_F(LoggerTest, SetConfigurationAppendsBeforeAndAfterBlocks) {
  OpenSmall();
  const ReadConfig initial = GetConfig();
  EXPECT_EQ(initial.d[0], 30.0);
  EXPECT_EQ(initial.d[6], 5.0);
  EXPECT_EQ(initial.pid[0], 0x0D);
  EXPECT_EQ(initial.flag[4], 8);
  EXPECT_EQ(initial.flagByte, 0x01);

  ASSERT_EQ(TellvarSetConfiguration(40, 60, 80, 2.5, 4.5, 2.0, 4.0, 0x0C, 0x0D, 0x05, 0x0B, 0xE1, 2, 2, 4, 8, 16), kOk);
  // The seven doubles of the call fall into the block's groups of three, two and two, in the same
  // order.
  const ConfigBlock first = {{40, 60, 80}, {2.5, 4.5}, {2.0, 4.0}, {0x0C, 0x0D, 0x05, 0x0B, 0xE1}, {2, 2, 4, 8, 16}};
  // The progressive form takes four PIDs and four flags for channels 1 to 4. Channel 0 has no
  // argument and keeps what the full form stored, so the second block starts its lists with 0x0C
  // and 2.
  ASSERT_EQ(TellvarSetProgressiveConfiguration(41, 61, 81, 2.6, 4.6, 2.1, 4.1, 0x04, 0x05, 0x10, 0x11, 1, 1, 2, 4), kOk);
  const ConfigBlock second = {{41, 61, 81}, {2.6, 4.6}, {2.1, 4.1}, {0x0C, 0x04, 0x05, 0x10, 0x11}, {2, 1, 1, 2, 4}};

  const ReadConfig now = GetConfig();
  EXPECT_EQ(now.d[3], 2.6);
  EXPECT_EQ(now.pid[0], 0x0C);  // channel 0 kept by the progressive form
  EXPECT_EQ(now.flag[0], 2);
  EXPECT_EQ(now.pid[1], 0x04);
  EXPECT_EQ(now.flag[4], 4);

  const std::vector<Record> records = LogRecords();
  ASSERT_EQ(records.size(), 5u);
  const ConfigBlock initialBlock = {{30, 50, 70}, {3.5, 6.0}, {3.0, 5.0}, {0x0D, 0x0C, 0x05, 0x04, 0x11}, {1, 1, 2, 4, 8}};
  // The two changes form a chain: the block after the first change is also the block before the
  // second. An operation that saved its "before" block too late would fail here.
  const ConfigBlock* expected[2][2] = {{&initialBlock, &first}, {&first, &second}};
  for (int k = 0; k < 2; ++k) {
    const Record& r = records[3 + k];
    EXPECT_EQ(r.type, kRecordConfigurationChanged);
    ASSERT_EQ(r.payload.size(), 200u);
    const auto before = EncodeConfigBlock(*expected[k][0]);
    const auto after = EncodeConfigBlock(*expected[k][1]);
    // The payload is 8 bytes, then the 96-byte block before the change, then the 96-byte block
    // after it, 200 in all. The first 8 bytes are not compared.
    EXPECT_EQ(std::memcmp(r.payload.data() + 8, before.data(), 96), 0) << k;
    EXPECT_EQ(std::memcmp(r.payload.data() + 104, after.data(), 96), 0) << k;
  }
}

TEST_F(LoggerTest, ClearLogsAndAccidentAreas) {
  OpenSmall();
  int32_t used = 0, accidents = 0;
  const intptr_t a = reinterpret_cast<intptr_t>(&used), b = reinterpret_cast<intptr_t>(&accidents);
  ASSERT_EQ(TellvarGetMemoryInformation(a, b), kOk);
  EXPECT_EQ(used, static_cast<int32_t>(MemoryForTesting().log.imageSize()));
  // One accident in the first area and two in the second; the call reports their sum.
  EXPECT_EQ(accidents, 3);

  ASSERT_EQ(TellvarClearLogs(), kOk);
  const std::vector<Record> records = LogRecords();
  // Clearing leaves one record, the one that notes the clearing, so a cleared log is not an empty
  // one.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].type, kRecordLoggerCleared);
  EXPECT_LE(Now() - LoadU32(records[0].payload.data()), 2u);
  ASSERT_EQ(TellvarClearAccidentLogs(), kOk);
  ASSERT_EQ(TellvarGetMemoryInformation(a, b), kOk);
  // The 16-byte image header and one record of 3 + 4 bytes. This is read after the accident areas
  // were cleared as well, so that operation adds no record to the log.
  EXPECT_EQ(used, 16 + 7);
  EXPECT_EQ(accidents, 0);
  EXPECT_EQ(TellvarGetMemoryInformation(0, b), kBadArgument);
}

TEST_F(LoggerTest, SwitchesReadBackWhatWasSet) {
  OpenSmall();
  // Both functions take an intptr_t, but the setter gets the value itself and the getter the
  // address of an int32_t to fill.
  const struct {
    int32_t (*set)(intptr_t) noexcept;
    int32_t (*get)(intptr_t) noexcept;
    int32_t initial;
  } kCases[] = {{&TellvarEnableLED, &TellvarLEDIsEnabled, 1},
                {&TellvarEnableBeep, &TellvarBeepIsEnabled, 1},
                {&TellvarEnableVinMode, &TellvarVinModeIsEnabled, 0},
                {&TellvarSetCarType, &TellvarGetCarType, 1}};
  for (const auto& c : kCases) {
    int32_t value = -9;
    const intptr_t address = reinterpret_cast<intptr_t>(&value);
    ASSERT_EQ(c.get(address), kOk);
    EXPECT_EQ(value, c.initial);
    // 7 and -1 must come back as they are, so a switch stores the number it is given and does not
    // reduce it to 0 or 1.
    for (int32_t v : {0, 7, -1}) {
      ASSERT_EQ(c.set(v), kOk);
      ASSERT_EQ(c.get(address), kOk);
      EXPECT_EQ(value, v);
    }
    EXPECT_EQ(c.get(0), kBadArgument);
  }
  int32_t trouble = -1;
  ASSERT_EQ(TellvarGetTroubleByte(reinterpret_cast<intptr_t>(&trouble)), kOk);
  EXPECT_EQ(trouble, 2);  // two trouble-code records in the log
  ASSERT_EQ(TellvarClearTroubleCodes(0), kOk);
  ASSERT_EQ(TellvarGetTroubleByte(reinterpret_cast<intptr_t>(&trouble)), kOk);
  EXPECT_EQ(trouble, 0);
}

TEST_F(LoggerTest, IdentityAndSerialNumber) {
  OpenSmall();
  char record[52];
  // Filled with a marker so that a write past either text shows. "TVLOGGER" and its zero take
  // bytes 0 to 8, "SIM0601" and its zero bytes 9 to 16, and byte 17 must still be the marker.
  std::memset(record, 'x', sizeof record);
  int32_t v[8] = {};
  ASSERT_EQ(TellvarGetIdentityInformation(record, record + 9, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]), kOk);
  EXPECT_STREQ(record, "TVLOGGER");
  EXPECT_STREQ(record + 9, "SIM0601");
  EXPECT_EQ(record[17], 'x');  // nothing past the second text
  const int32_t expected[8] = {1, 7, 2, 3, 0, 1, 4194304, 2};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(v[k], expected[k]) << k;

  char text[12];
  std::memset(text, 'x', sizeof text);
  uint32_t stamp = 0;
  ASSERT_EQ(TellvarGetSerialNumberAndTime(text, &stamp), kOk);
  EXPECT_STREQ(text, "TV060905");
  EXPECT_EQ(text[9], 'x');
  // With no clock setting the logger follows the computer's own time.
  EXPECT_LE(static_cast<uint32_t>(std::time(nullptr)) - stamp, 2u);
}

class MemoryFileTest : public LoggerTest {
 protected:
  // The file is removed before the base class clears the variables, so no later run finds it.
  void TearDown() override {
    std::remove(path_.c_str());
    LoggerTest::TearDown();
  }
  void Write(const std::string& text) {
    // Binary mode keeps the line ends as they are written. The reader depends on exact CR LF
    // pairs, and text mode may change them on some platforms.
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    // Writing the file also points the logger at it, so a test that calls Write needs no further
    // setup before its first open.
    platform::SetEnvironment("TELLVAR_SIM_MEMORY", path_.c_str());
  }
  // One file per test: ctest runs the tests of this program in parallel.
  std::string path_ = std::string("tv_test_sim_") +
                      ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".hex";
};

TEST_F(MemoryFileTest, LoadedAtTheFirstSuccessfulOpen) {
  Write(MemoryFileText(SmallMemory()));
  platform::SetEnvironment("TELLVAR_SIM_CLOCK", "1157414400");
  EXPECT_EQ(TellvarOpenPort(0), kInvalidPort);
  // The invalid port was refused before the file was loaded, so the memory is still empty, and it
  // is the next open that counts as the first.
  EXPECT_EQ(MemoryForTesting().log.recordCount(), 0u);
  ASSERT_EQ(TellvarOpenPort(2), kOk);
  EXPECT_EQ(MemoryBytes(MemoryForTesting()), MemoryBytes(SmallMemory()));
  EXPECT_LE(Now() - 1157414400u, 2u);

  // Closing and opening again keeps the memory and the clock.
  ASSERT_EQ(TellvarClearLogs(), kOk);
  // The file now holds an empty memory. If the second open read it, the record left by
  // TellvarClearLogs would be gone and the count below would be 0, not 1.
  Write(MemoryFileText(Memory{}));
  ASSERT_EQ(TellvarClosePort(), kOk);
  ASSERT_EQ(TellvarOpenPort(2), kOk);
  EXPECT_EQ(MemoryForTesting().log.recordCount(), 1u);
  EXPECT_LE(Now() - 1157414400u, 2u);
}

TEST_F(MemoryFileTest, UnusableSettingsFailTheOpen) {
  // The clock cases name an empty file, which could not be decoded either, so the expected code
  // also shows that the clock setting is judged first. 4294967296 is one more than a 32-bit stamp
  // can hold.
  const struct {
    const char* name;
    const char* text;   // null: no file at the path
    const char* clock;
    int32_t code;
  } kCases[] = {
      {"missing file", nullptr, nullptr, kMemoryFileUnreadable},
      {"not a memory", "00000000: 01 02 03\r\n", nullptr, kMemoryFileUndecodable},
      {"no data", "hello\r\n", nullptr, kMemoryFileUndecodable},
      {"bad clock", "", "12x", kBadClockSetting},
      {"clock too large", "", "4294967296", kBadClockSetting},
  };
  for (const auto& c : kCases) {
    // Resets the logger for each case, because the memory is loaded at the first successful open
    // and the cases must not affect one another.
    SetUp();
    std::remove(path_.c_str());
    if (c.text != nullptr) Write(c.text);
    // Set here as well because the case without a file does not call Write and would otherwise
    // have no path to fail on.
    platform::SetEnvironment("TELLVAR_SIM_MEMORY", path_.c_str());
    platform::SetEnvironment("TELLVAR_SIM_CLOCK", c.clock);
    EXPECT_EQ(TellvarOpenPort(1), c.code) << c.name;
    EXPECT_STREQ(TellvarPortName(), "") << c.name;
  }
}

TEST_F(LoggerTest, WithoutAMemoryFileHoldsTheDemonstration) {
  ASSERT_EQ(TellvarOpenPort(4), kOk);
  EncodedMemory demo;
  // Default options must give the same bytes each time they are used, since this compares a
  // scenario generated here with the one the logger made for itself at the open.
  const Scenario scenario = GenerateScenario(ScenarioOptions{}, &demo);
  EXPECT_EQ(MemoryBytes(MemoryForTesting()), demo.Bytes());
  int32_t trouble = -1;
  ASSERT_EQ(TellvarGetTroubleByte(reinterpret_cast<intptr_t>(&trouble)), kOk);
  EXPECT_EQ(trouble, static_cast<int32_t>(scenario.troubleCodes.size()));
  // Guards the line above: two zeros would agree without showing that the demonstration holds any
  // trouble code.
  EXPECT_GT(trouble, 0);
}

}  // namespace
}  // namespace tv::sim
