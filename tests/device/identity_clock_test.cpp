// Serial number, clock and identity: the exports that do work of their own on
// what the device hands back.
#include <cstdint>
#include <cstring>
#include <ctime>
#include <string>

#include "fake_device.h"
#include "frame/state.h"

namespace devtest {
namespace {

// The stamp the runtime makes of a local time, as the host's own clock would.
uint32_t LocalStamp(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return static_cast<uint32_t>(std::mktime(&t));
}

bool SameFields(const DateTimeFields& a, const DateTimeFields& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}

constexpr DateTimeFields kUntouched{-7, -7, -7, -7, -7, -7};

class SerialNumberTest : public FakeDeviceTest {};

TEST_F(SerialNumberTest, WritesExactlyEightBytesAndANul) {
  struct Case {
    const char* deviceText;  // what the device writes, NUL included
    size_t bytes;
    const char* expected;
  };
  const Case cases[] = {
      {"TV123456", 9, "TV123456"},
      {"TV123456-and-more", 18, "TV123456"},
      {"AB", 3, "AB"},  // a shorter text still costs the host 9 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deviceText);
    std::memset(script().serialText, 'x', sizeof script().serialText);
    std::memcpy(script().serialText, c.deviceText, c.bytes);
    script().serialBytes = c.bytes;
    char host[32];
    std::memset(host, '#', sizeof host);
    ASSERT_EQ(GetSerialNumber(host), 1);
    EXPECT_STREQ(host, c.expected);
    EXPECT_EQ(host[8], '\0');
    for (size_t i = 9; i < sizeof host; ++i) EXPECT_EQ(host[i], '#') << "byte " << i;
  }
}

TEST_F(SerialNumberTest, TheDeviceMayFillAHundredBytes) {
  std::memset(script().serialText, 'Z', sizeof script().serialText);
  script().serialBytes = sizeof script().serialText;
  char host[9];
  ASSERT_EQ(GetSerialNumber(host), 1);
  EXPECT_STREQ(host, "ZZZZZZZZ");
}

TEST_F(SerialNumberTest, AFailedReadLeavesTheHostBufferAlone) {
  script().result = 3;
  char host[12];
  std::memset(host, '#', sizeof host);
  EXPECT_EQ(GetSerialNumber(host), 0);
  EXPECT_EQ(std::string(host, sizeof host), std::string(sizeof host, '#'));
}

class ClockTest : public FakeDeviceTest {
 protected:
  void SetUp() override {
    FakeDeviceTest::SetUp();
    // The clock read hands a 12-byte buffer: the device may fill it all.
    std::memset(script().serialText, 'S', 12);
    script().serialBytes = 12;
  }
};

TEST_F(ClockTest, GetDateTimeBreaksTheStampDownIntoLocalTime) {
  const DateTimeFields cases[] = {
      {2006, 3, 13, 15, 4, 5},
      {1999, 12, 31, 23, 59, 59},
      {2024, 2, 29, 0, 0, 0},
      {2037, 7, 1, 12, 30, 0},
  };
  for (const DateTimeFields& expected : cases) {
    SCOPED_TRACE(expected.year);
    script().stamp = LocalStamp(expected.year, expected.month, expected.day, expected.hour,
                                expected.minute, expected.second);
    DateTimeFields fields = kUntouched;
    ASSERT_EQ(GetDateTime(&fields), 1);
    EXPECT_TRUE(SameFields(fields, expected))
        << fields.year << "-" << fields.month << "-" << fields.day << " " << fields.hour << ":"
        << fields.minute << ":" << fields.second;
    EXPECT_EQ(tv::LastResultCode(), 0);
  }
}

TEST_F(ClockTest, TheLastPositiveStampStillConverts) {
  script().stamp = 0x7FFFFFFF;
  DateTimeFields fields = kUntouched;
  ASSERT_EQ(GetDateTime(&fields), 1);
  EXPECT_EQ(fields.year, 2038);
  EXPECT_EQ(fields.month, 1);
}

TEST_F(ClockTest, ANegativeStampFailsAfterASuccessfulCall) {
  for (const uint32_t stamp : {0x80000000u, 0xC0000000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(stamp);
    script().stamp = stamp;
    DateTimeFields fields = kUntouched;
    EXPECT_EQ(GetDateTime(&fields), 0);
    // The device call itself succeeded.
    EXPECT_EQ(tv::LastResultCode(), 0);
    // No fallback fields: the host's record is as it was.
    EXPECT_TRUE(SameFields(fields, kUntouched));
  }
}

TEST_F(ClockTest, AFailedReadLeavesTheHostRecordAlone) {
  script().result = 1;
  script().stamp = LocalStamp(2006, 3, 13, 15, 4, 5);
  DateTimeFields fields = kUntouched;
  EXPECT_EQ(GetDateTime(&fields), 0);
  EXPECT_EQ(tv::LastResultCode(), 1);
  EXPECT_TRUE(SameFields(fields, kUntouched));
}

struct SetTimeCase {
  DateTimeFields fields;
  uint32_t expectedStamp;
};

TEST_F(ClockTest, BothSettersSendTheStampOfTheLocalTime) {
  const SetTimeCase cases[] = {
      {{2006, 3, 13, 15, 4, 5}, LocalStamp(2006, 3, 13, 15, 4, 5)},
      {{1970, 1, 2, 0, 0, 0}, LocalStamp(1970, 1, 2, 0, 0, 0)},
      {{2038, 1, 1, 0, 0, 0}, LocalStamp(2038, 1, 1, 0, 0, 0)},
      // Out-of-range fields are normalised like the runtime does, not refused.
      {{2006, 13, 1, 0, 0, 0}, LocalStamp(2007, 1, 1, 0, 0, 0)},
      {{2006, 2, 30, 12, 0, 0}, LocalStamp(2006, 3, 2, 12, 0, 0)},
      {{2006, 3, 13, 15, 4, 65}, LocalStamp(2006, 3, 13, 15, 5, 5)},
  };
  for (const SetTimeCase& c : cases) {
    const DateTimeFields& f = c.fields;
    SCOPED_TRACE(std::to_string(f.year) + "-" + std::to_string(f.month) + "-" +
                 std::to_string(f.day));
    Calls().clear();
    ASSERT_EQ(SetDateTime(&f), 1);
    ASSERT_EQ(SetProgressiveDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second), 1);
    ASSERT_EQ(calls().size(), 2u);
    EXPECT_EQ(calls()[0].function, "TellvarSetTime");
    EXPECT_EQ(calls()[0].words, Words(c.expectedStamp));
    EXPECT_EQ(calls()[1].function, "TellvarSetProgressiveTime");
    EXPECT_EQ(calls()[1].words, Words(c.expectedStamp));
  }
}

TEST_F(ClockTest, FieldsWithoutAStampAreRefusedWithNothingSent) {
  // An earlier device call leaves its code; the refusal must not replace it.
  script().result = 9;
  ASSERT_EQ(EnableLED(1), 0);
  ASSERT_EQ(tv::LastResultCode(), 9);
  script().result = 0;
  Calls().clear();

  const DateTimeFields cases[] = {
      {2038, 1, 20, 0, 0, 0},  // past the last signed 32-bit stamp
      {3000, 1, 1, 0, 0, 0},
      // Extremes of every field: refused, never an overflow on the way to mktime.
      {INT32_MIN, 1, 1, 0, 0, 0},
      {INT32_MAX, 1, 1, 0, 0, 0},
      {2006, INT32_MIN, 1, 0, 0, 0},
      {2006, INT32_MAX, 1, 0, 0, 0},
      {2006, 1, INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
      {2006, 1, INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN},
  };
  for (const DateTimeFields& f : cases) {
    SCOPED_TRACE(testing::Message() << f.year << "-" << f.month << "-" << f.day);
    EXPECT_EQ(SetDateTime(&f), 0);
    EXPECT_EQ(SetProgressiveDateTime(f.year, f.month, f.day, f.hour, f.minute, f.second), 0);
  }
  EXPECT_TRUE(calls().empty());
  EXPECT_EQ(tv::LastResultCode(), 9);
}

class IdentityTest : public FakeDeviceTest {
 protected:
  IdentityRecord FilledWith(char fill) {
    IdentityRecord record;
    std::memset(&record, fill, sizeof record);
    return record;
  }
};

TEST_F(IdentityTest, FormatsBothVersionTexts) {
  IdentityRecord record = FilledWith('#');
  ASSERT_EQ(GetTellvarVersionInfo(&record), 1);
  EXPECT_STREQ(record.versionText1, "1.7.2");
  EXPECT_STREQ(record.versionText2, "3.0.1");
  // The device filled both text fields to their ends; the last byte of each is a NUL.
  EXPECT_STREQ(record.identityText1, "ABCDEFGH");
  EXPECT_STREQ(record.identityText2, "1234567");
  EXPECT_EQ(record.identityValue1, 0x11223344);
  EXPECT_EQ(record.identityValue2, -5);
}

TEST_F(IdentityTest, HandsTheDeviceCleanOutputsInArgumentOrder) {
  IdentityRecord record = FilledWith('#');
  ASSERT_EQ(GetTellvarVersionInfo(&record), 1);
  const IdentityOnEntry& seen = script().identityOnEntry;
  EXPECT_EQ(seen.text1First, '\0');
  EXPECT_EQ(seen.text2First, '\0');
  for (int i = 0; i < 6; ++i) EXPECT_EQ(seen.versions[i], 0) << "version " << i + 1;
  EXPECT_EQ(seen.value1, 0);
  EXPECT_EQ(seen.value2, 0);

  ASSERT_EQ(calls().size(), 1u);
  const std::vector<uint64_t>& words = calls()[0].words;
  ASSERT_EQ(words.size(), 10u);
  const char* base = reinterpret_cast<const char*>(&record);
  EXPECT_EQ(words[0], Word(base));
  EXPECT_EQ(words[1], Word(base + 9));
  EXPECT_EQ(words[8], Word(&record.identityValue1));
  EXPECT_EQ(words[9], Word(&record.identityValue2));
  // The six numbers are the library's own, six distinct places outside the record.
  for (int i = 2; i < 8; ++i) {
    EXPECT_TRUE(words[i] < Word(base) || words[i] >= Word(base + sizeof record)) << i;
    for (int j = 2; j < i; ++j) EXPECT_NE(words[i], words[j]);
  }
}

TEST_F(IdentityTest, AFailureLeavesOnlyTheSetupAndTheDevicesOwnWrites) {
  script().result = 2;
  IdentityRecord record = FilledWith('#');
  EXPECT_EQ(GetTellvarVersionInfo(&record), 0);
  EXPECT_EQ(tv::LastResultCode(), 2);
  // What the device wrote stands, without the closing NULs.
  EXPECT_EQ(std::string(record.identityText1, 9), "ABCDEFGHI");
  EXPECT_EQ(std::string(record.identityText2, 8), "12345678");
  EXPECT_EQ(std::string(record.versionText1, 12), std::string(12, '#'));
  EXPECT_EQ(std::string(record.versionText2, 15), std::string(15, '#'));
  EXPECT_EQ(record.identityValue1, 0x11223344);
}

TEST_F(IdentityTest, VersionNumbersNeverOverflowTheirFields) {
  struct Case {
    int32_t versions[6];
    const char* text1;
    const char* text2;
  };
  const Case cases[] = {
      {{999, 999, 999, 999, 999, 999}, "999.999.999", "999.999.999"},
      {{123456, 7890, 1, -2147483647 - 1, 2147483647, -1}, "123456.7890", "-2147483648.21"},
      // A long first text followed by a short second one shows a spill past
      // the first field in the bytes the second leaves alone.
      {{-2147483647 - 1, -2147483647 - 1, 7, 1, 2, 3}, "-2147483648", "1.2.3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text1);
    std::memcpy(script().versions, c.versions, sizeof c.versions);
    IdentityRecord record = FilledWith('#');
    ASSERT_EQ(GetTellvarVersionInfo(&record), 1);
    EXPECT_STREQ(record.versionText1, c.text1);
    EXPECT_STREQ(record.versionText2, c.text2);
    for (size_t i = std::strlen(c.text2) + 1; i < sizeof record.versionText2; ++i) {
      EXPECT_EQ(record.versionText2[i], '#') << "byte " << i;
    }
    EXPECT_EQ(record.identityValue1, 0x11223344);
    EXPECT_STREQ(record.identityText2, "1234567");
  }
}

}  // namespace
}  // namespace devtest
