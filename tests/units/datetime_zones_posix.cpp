// Local time in zones with daylight saving. Each case sets TZ inside the
// process and compares with localtime_r / mktime under the same zone, so the
// expectations are the C runtime's, never one zone's hard-coded values.
#include <cstdlib>
#include <ctime>
#include <string>

#include "test_support.h"
#include "units/datetime.h"

namespace {

// POSIX rule strings need no zone database; the named zones use it when present.
const char* const kZones[] = {
    "UTC0",
    "CET-1CEST,M3.5.0,M10.5.0/3",
    "EST5EDT,M3.2.0,M11.1.0",
    "Europe/Berlin",
    "America/New_York",
    "Australia/Lord_Howe",  // half-hour daylight shift
};

class ZoneTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    const char* previous = std::getenv("TZ");
    hadTz_ = previous != nullptr;
    if (hadTz_) previousTz_ = previous;
    setenv("TZ", GetParam(), 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_) {
      setenv("TZ", previousTz_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadTz_ = false;
  std::string previousTz_;
};

using tvtest::FromTm;
using tvtest::ToTm;

// Around the European and US transitions of 2006 and 2007, the ends of the
// range, and a half-hour past some of them.
const uint32_t kStamps[] = {
    0,          1,          1143334799, 1143334800, 1143336600, 1162083599, 1162083600,
    1162087200, 1144047600, 1144051200, 1173596400, 1173600000, 1194156000, 1194159600,
    1157451300, 1160000000, 2000000000, 0x7FFFFFFE, 0x7FFFFFFF,
};

TEST_P(ZoneTest, ZoneIsInEffect) {
  // A summer and a winter stamp: outside UTC0 the offsets must differ or be non-zero.
  std::tm summer{}, winter{};
  const std::time_t july = 1152000000, january = 1136073600;
  ASSERT_NE(localtime_r(&july, &summer), nullptr);
  ASSERT_NE(localtime_r(&january, &winter), nullptr);
  if (std::string(GetParam()) == "UTC0") {
    EXPECT_EQ(summer.tm_gmtoff, 0);
  } else if (summer.tm_gmtoff == 0 && winter.tm_gmtoff == 0) {
    GTEST_SKIP() << GetParam() << " is not installed";
  } else {
    EXPECT_NE(summer.tm_gmtoff, winter.tm_gmtoff) << GetParam() << " has no daylight saving";
  }
}

TEST_P(ZoneTest, StampsConvertLikeLocaltime) {
  for (uint32_t stamp : kStamps) {
    const std::time_t t = static_cast<std::time_t>(stamp);
    std::tm expected{};
    ASSERT_NE(localtime_r(&t, &expected), nullptr);
    EXPECT_EQ(tv::TimeToDateTimeFields(stamp), FromTm(expected)) << GetParam() << " " << stamp;
  }
}

TEST_P(ZoneTest, FieldsConvertLikeMktime) {
  // Ordinary times, the hour skipped in spring, the hour repeated in autumn,
  // and fields that need normalising.
  const DateTimeFields cases[] = {
      {2006, 9, 5, 10, 15, 0},  {2006, 1, 15, 12, 0, 0},  {2006, 3, 26, 2, 30, 0},
      {2006, 10, 29, 2, 30, 0}, {2007, 3, 11, 2, 30, 0},  {2007, 11, 4, 1, 30, 0},
      {2006, 2, 30, 12, 0, 0},  {2006, 3, 26, 1, 90, 0},  {2006, 13, 1, 0, 0, 0},
      {2006, 10, 1, 2, 0, 0},   {2037, 12, 31, 23, 59, 59},
  };
  for (const DateTimeFields& f : cases) {
    std::tm tm = ToTm(f);
    const std::time_t expected = mktime(&tm);
    ASSERT_GT(expected, 0) << GetParam() << " " << f;
    EXPECT_EQ(tv::DateTimeFieldsToTime(f), static_cast<int64_t>(expected)) << GetParam() << " " << f;
  }
}

TEST_P(ZoneTest, RangeIsTheSigned32BitStampOnLinuxToo) {
  // glibc's 64-bit time_t could convert these; the library must not.
  const std::time_t beyond = static_cast<std::time_t>(0x80000000u);
  std::tm tm{};
  ASSERT_NE(localtime_r(&beyond, &tm), nullptr);
  const DateTimeFields justAfter = FromTm(tm);
  EXPECT_EQ(tv::TimeToDateTimeFields(0x80000000u), tv::FallbackDateTimeFields());
  EXPECT_EQ(tv::DateTimeFieldsToTime(justAfter), -1) << GetParam();
  EXPECT_EQ(tv::DateTimeFieldsToTime(tv::TimeToDateTimeFields(0x7FFFFFFF)), 0x7FFFFFFF);

  // One second before the epoch, in this zone's local time.
  const std::time_t before = -1;
  ASSERT_NE(localtime_r(&before, &tm), nullptr);
  EXPECT_EQ(tv::DateTimeFieldsToTime(FromTm(tm)), -1) << GetParam();
  EXPECT_EQ(tv::DateTimeFieldsToTime(tv::TimeToDateTimeFields(0)), 0) << GetParam();
}

TEST_P(ZoneTest, OrderingFollowsLocalMinutes) {
  // Within the hour repeated in autumn the local clock goes back: a later
  // stamp can have an earlier local minute, and the ordering follows the clock.
  for (uint32_t a : kStamps) {
    for (uint32_t b : kStamps) {
      std::tm ta{}, tb{};
      const std::time_t sa = a, sb = b;
      localtime_r(&sa, &ta);
      localtime_r(&sb, &tb);
      const DateTimeFields fa = FromTm(ta), fb = FromTm(tb);
      const bool expected =
          fa.year != fb.year     ? fa.year < fb.year
          : fa.month != fb.month ? fa.month < fb.month
          : fa.day != fb.day     ? fa.day < fb.day
                                 : fa.hour * 60 + fa.minute < fb.hour * 60 + fb.minute;
      EXPECT_EQ(tv::TimeStampLess(&a, &b), expected) << GetParam() << " " << a << " < " << b;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, ZoneTest, ::testing::ValuesIn(kZones));

// A host that changes TZ in the process without calling tzset: both directions
// follow the new zone at once, as localtime and mktime do.
TEST(ZoneChange, TakesEffectWithoutTzset) {
  const char* previous = std::getenv("TZ");
  const std::string saved = previous ? previous : "";
  setenv("TZ", "UTC0", 1);
  tzset();
  const DateTimeFields utc = tv::TimeToDateTimeFields(1152000000);
  EXPECT_EQ(utc, (DateTimeFields{2006, 7, 4, 8, 0, 0}));

  setenv("TZ", "XXX-3", 1);  // three hours east, no daylight saving
  EXPECT_EQ(tv::TimeToDateTimeFields(1152000000), (DateTimeFields{2006, 7, 4, 11, 0, 0}));
  EXPECT_EQ(tv::DateTimeFieldsToTime({2006, 7, 4, 11, 0, 0}), 1152000000);

  if (previous) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
