// Time stamps and local DateTimeFields, the minute ordering and the two text
// exports. Expectations about local time come from the C runtime itself, so
// these hold in whatever zone the process runs (UTC under the test runner).
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "test_support.h"
#include "units/datetime.h"

namespace {

using tvtest::HostBuffer;

// Checks the conversion between 32-bit time stamps and local DateTimeFields, the two comparisons
// that work to the minute, and the text exports for time and date. Stamps from bit 31 up have no
// local time here and become the fixed fields below, whose year 9999 makes them sort after real
// dates. In the other direction, fields outside the range give -1. Expected local times come from
// localtime and mktime, apart from the examples that run only where local time is UTC.
constexpr DateTimeFields kFallback = {9999, 99, 9, 99, 99, 99};

// The runtime's own local time of a stamp that fits its time_t.
DateTimeFields RuntimeLocal(int32_t stamp) {
  const std::time_t t = stamp;
  // localtime may return null and otherwise points to storage that later calls reuse, so the
  // fields are copied out at once. The runtime counts years from 1900 and months from 0: September
  // 2006 arrives as 106 and 8 and leaves as 2006 and 9.
  const std::tm* tm = std::localtime(&t);
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value; the check below then avoids the null pointer.
  EXPECT_NE(tm, nullptr) << stamp;
  if (!tm) return {};
  return {tm->tm_year + 1900, tm->tm_mon + 1, tm->tm_mday, tm->tm_hour, tm->tm_min, tm->tm_sec};
}

// Shifts only the second and carries nothing, so the result may hold -1 or 60. Callers rely on
// DateTimeFieldsToTime to normalise it.
DateTimeFields Plus(DateTimeFields f, int32_t seconds) {
  f.second += seconds;
  return f;
}

TEST(TimeToDateTimeFields, StampsFromBit31UpGiveTheFallbackFields) {
  EXPECT_EQ(tv::FallbackDateTimeFields(), kFallback);
  for (uint32_t stamp : {0x80000000u, 0x80000001u, 0xC0000000u, 0xFFFFFFFFu}) {
    EXPECT_EQ(tv::TimeToDateTimeFields(stamp), kFallback) << std::hex << stamp;
  }
}

TEST(TimeToDateTimeFields, AgreesWithTheRuntimesLocalTime) {
  // Includes the first and last convertible stamps, a leap day, and the two moments in 2006 when
  // central European clocks change, 1143334800 and 1162083600.
  for (uint32_t stamp : {0u, 1u, 59u, 86399u, 1157451300u /* 2006-09-05 10:15 UTC */,
                         1143334800u, 1162083600u, 951782400u /* 2000-02-29 */, 0x7FFFFFFFu}) {
    EXPECT_EQ(tv::TimeToDateTimeFields(stamp), RuntimeLocal(static_cast<int32_t>(stamp))) << stamp;
  }
}

// Pick stamps whose local time occurs once. In the hour repeated in autumn the same six fields
// describe two stamps, and the way back can yield only one of them.
TEST(DateTimeFieldsToTime, RoundTripsEveryConvertibleStamp) {
  for (uint32_t stamp : {0u, 1u, 3600u, 1157451300u, 1157451359u, 2000000000u, 0x7FFFFFFFu}) {
    EXPECT_EQ(tv::DateTimeFieldsToTime(tv::TimeToDateTimeFields(stamp)), int64_t{stamp}) << stamp;
  }
}

TEST(DateTimeFieldsToTime, AgreesWithTheRuntimesMktime) {
  const DateTimeFields cases[] = {
      {2006, 9, 5, 10, 15, 0}, {2006, 1, 1, 0, 0, 0}, {2000, 2, 29, 23, 59, 59},
      {2006, 3, 26, 2, 30, 0}, {2006, 10, 29, 2, 30, 0}, {2030, 12, 31, 12, 0, 0},
  };
  for (const DateTimeFields& f : cases) {
    // Built anew for each case, because mktime normalises the structure it is given.
    std::tm tm = tvtest::ToTm(f);
    const std::time_t expected = std::mktime(&tm);
    // -1 is also how mktime reports failure, so a case that gives it would prove nothing about the
    // conversion.
    ASSERT_NE(expected, static_cast<std::time_t>(-1)) << f;
    EXPECT_EQ(tv::DateTimeFieldsToTime(f), static_cast<int64_t>(expected)) << f;
  }
}

// Excess carries into the next larger field: 30 February 2006 is two days past the 28th and so 2
// March, 10:75 is 11:15, and day 0 is the last day of the month before.
TEST(DateTimeFieldsToTime, OutOfRangeFieldsAreNormalisedNotRejected) {
  const struct {
    DateTimeFields given;
    DateTimeFields same;
  } cases[] = {
      {{2006, 2, 30, 12, 0, 0}, {2006, 3, 2, 12, 0, 0}},
      {{2006, 13, 1, 0, 0, 0}, {2007, 1, 1, 0, 0, 0}},
      {{2006, 9, 5, 10, 75, 0}, {2006, 9, 5, 11, 15, 0}},
      {{2006, 9, 5, 24, 0, 0}, {2006, 9, 6, 0, 0, 0}},
      {{2006, 9, 0, 12, 0, 0}, {2006, 8, 31, 12, 0, 0}},
  };
  for (const auto& c : cases) {
    const int64_t stamp = tv::DateTimeFieldsToTime(c.given);
    // Without this check, two failed conversions would both be -1 and pass the comparison below as
    // equal.
    EXPECT_NE(stamp, -1) << c.given;
    EXPECT_EQ(stamp, tv::DateTimeFieldsToTime(c.same)) << c.given;
    EXPECT_EQ(tv::TimeToDateTimeFields(static_cast<uint32_t>(stamp)), c.same) << c.given;
  }
}

TEST(DateTimeFieldsToTime, OnlySigned32BitStampsAreRepresentable) {
  const DateTimeFields first = tv::TimeToDateTimeFields(0);
  const DateTimeFields last = tv::TimeToDateTimeFields(0x7FFFFFFF);
  EXPECT_EQ(tv::DateTimeFieldsToTime(first), 0);
  EXPECT_EQ(tv::DateTimeFieldsToTime(last), 0x7FFFFFFF);
  // One second below stamp 0 is -1 as a number as well as the failure value, so callers can't tell
  // the two apart. One second above the last stamp would be 0x80000000, which does not fit either.
  EXPECT_EQ(tv::DateTimeFieldsToTime(Plus(first, -1)), -1);
  EXPECT_EQ(tv::DateTimeFieldsToTime(Plus(last, 1)), -1);
  EXPECT_EQ(tv::DateTimeFieldsToTime({2040, 6, 1, 12, 0, 0}), -1);
  EXPECT_EQ(tv::DateTimeFieldsToTime({1969, 6, 1, 12, 0, 0}), -1);
  EXPECT_EQ(tv::DateTimeFieldsToTime({1900, 1, 1, 0, 0, 0}), -1);
  EXPECT_EQ(tv::DateTimeFieldsToTime(kFallback), -1);
  // The extremes of a year or month lie millions of years away: -1, with no
  // overflow in turning them into the runtime's fields.
  for (const int32_t extreme : {INT32_MIN, INT32_MIN + 1899, INT32_MAX}) {
    EXPECT_EQ(tv::DateTimeFieldsToTime({extreme, 1, 1, 0, 0, 0}), -1) << extreme;
    EXPECT_EQ(tv::DateTimeFieldsToTime({2006, extreme, 1, 0, 0, 0}), -1) << extreme;
  }
}

// The documented examples as a UTC computer sees them; the test runner
// always sets TZ=UTC, a shell may not.
TEST(UtcExamples, StampsAndFields) {
  // Two stamps are tested because a zone may match UTC in winter and differ in summer; the July
  // one exposes that.
  if (!(RuntimeLocal(0) == DateTimeFields{1970, 1, 1, 0, 0, 0}) ||
      !(RuntimeLocal(1152000000) == DateTimeFields{2006, 7, 4, 8, 0, 0})) {
    GTEST_SKIP() << "local time is not UTC";
  }
  EXPECT_EQ(tv::TimeToDateTimeFields(0), (DateTimeFields{1970, 1, 1, 0, 0, 0}));
  EXPECT_EQ(tv::TimeToDateTimeFields(0x7FFFFFFF), (DateTimeFields{2038, 1, 19, 3, 14, 7}));
  EXPECT_EQ(tv::TimeToDateTimeFields(1157451359), (DateTimeFields{2006, 9, 5, 10, 15, 59}));
  EXPECT_EQ(tv::DateTimeFieldsToTime({2006, 2, 30, 12, 0, 0}), 1141300800);
  EXPECT_EQ(tv::DateTimeFieldsToTime({2038, 1, 19, 3, 14, 7}), 0x7FFFFFFF);
  EXPECT_EQ(tv::DateTimeFieldsToTime({2038, 1, 19, 3, 14, 8}), -1);
  EXPECT_EQ(tv::DateTimeFieldsToTime({1970, 1, 1, 0, 0, 0}), 0);
  EXPECT_EQ(tv::DateTimeFieldsToTime({1969, 12, 31, 23, 59, 59}), -1);
}

// Year, month and day decide in that order, then hour * 60 + minute; seconds never count. So 10:75
// is 675 and sorts after 11:10, which is 670, but before 11:20, which is 680. With wrapping,
// INT32_MAX hours become -60 minutes and sort before midnight.
TEST(DateTimeFieldsLess, ComparesToTheMinute) {
  const struct {
    DateTimeFields a;
    DateTimeFields b;
    bool less;
  } cases[] = {
      {{2006, 9, 5, 10, 15, 59}, {2006, 9, 5, 10, 15, 0}, false},
      {{2006, 9, 5, 10, 15, 0}, {2006, 9, 5, 10, 15, 59}, false},
      {{2006, 9, 5, 10, 15, 0}, {2006, 9, 5, 10, 16, 0}, true},
      {{2006, 9, 5, 10, 16, 0}, {2006, 9, 5, 10, 15, 0}, false},
      {{2006, 9, 5, 9, 59, 0}, {2006, 9, 5, 10, 0, 0}, true},
      {{2006, 9, 5, 23, 59, 59}, {2006, 9, 6, 0, 0, 0}, true},
      {{2006, 9, 30, 0, 0, 0}, {2006, 10, 1, 0, 0, 0}, true},
      {{2005, 12, 31, 23, 59, 0}, {2006, 1, 1, 0, 0, 0}, true},
      {{2006, 1, 1, 0, 0, 0}, {2005, 12, 31, 23, 59, 0}, false},
      // Later fields never outweigh an earlier difference.
      {{2006, 1, 31, 0, 0, 0}, {2006, 2, 1, 0, 0, 0}, true},
      {{2006, 2, 1, 0, 0, 0}, {2006, 1, 31, 23, 59, 0}, false},
      // Out-of-range hours and minutes compare by hour * 60 + minute.
      {{2006, 9, 5, 10, 75, 0}, {2006, 9, 5, 11, 10, 0}, false},
      {{2006, 9, 5, 10, 75, 0}, {2006, 9, 5, 11, 20, 0}, true},
      {{2006, 9, 5, 0, -1, 0}, {2006, 9, 5, 0, 0, 0}, true},
      // ... in 32-bit arithmetic that wraps rather than overflows.
      {{2006, 9, 5, INT32_MAX, 0, 0}, {2006, 9, 5, 0, 0, 0}, true},
      {{2006, 9, 5, 0, 0, 0}, {2006, 9, 5, INT32_MIN, INT32_MIN, 0}, false},
      {{2006, 9, 5, 0, INT32_MAX, 0}, {2006, 9, 5, 1, 0, 0}, false},
      // The fallback fields sort after every real date.
      {kFallback, {9998, 12, 31, 23, 59, 59}, false},
      {{9998, 12, 31, 23, 59, 59}, kFallback, true},
      {{2006, 9, 5, 10, 15, 0}, kFallback, true},
      {kFallback, kFallback, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tv::DateTimeFieldsLess(c.a, c.b), c.less) << c.a << " < " << c.b;
  }
}

// The stamps are passed by pointer and compared as local fields, not as numbers. Two stamps within
// one minute are therefore equal, and so are 0x80000000 and 0xFFFFFFFF, which both turn into the
// fallback fields.
TEST(TimeStampLess, OrdersStampsByTheirLocalMinute) {
  const uint32_t minuteStart = 1157451300;  // a whole minute in every zone
  const struct {
    uint32_t a;
    uint32_t b;
    bool less;
  } cases[] = {
      {minuteStart, minuteStart + 59, false},
      {minuteStart + 59, minuteStart, false},
      {minuteStart + 59, minuteStart + 60, true},
      {minuteStart + 60, minuteStart + 59, false},
      {0, minuteStart, true},
      {0x7FFFFFFF, 0x80000000u, true},
      {0x80000000u, 0x7FFFFFFF, false},
      {0x80000000u, 0xFFFFFFFFu, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tv::TimeStampLess(&c.a, &c.b), c.less) << c.a << " < " << c.b;
  }
}

// Shared by both text tests: option is the clock form for GetTimeStr and the field order for
// GetDateStr.
struct TextCase {
  DateTimeFields fields;
  int32_t option;
  const char* text;
};

// Option 0 gives the 12-hour form, and the nonzero values tried, even -7, give the 24-hour one.
// Hours above 12 lose 12, so the fallback's 99 prints as 87 PM, while 0 and 24 both print as 12
// AM. The 24-hour form pads a one-digit hour with a space, but writes hour 24 as 00.
TEST(GetTimeStr, BothClockForms) {
  const TextCase cases[] = {
      {{2006, 9, 5, 14, 7, 33}, 1, "14:07"},
      {{2006, 9, 5, 14, 7, 33}, 0, "2:07 PM"},
      {{2006, 9, 5, 0, 0, 0}, 1, " 0:00"},
      {{2006, 9, 5, 0, 0, 0}, 0, "12:00 AM"},
      {{0, 0, 0, 9, 5, 0}, 1, " 9:05"},
      {{0, 0, 0, 9, 5, 0}, -7, " 9:05"},
      {{0, 0, 0, 9, 5, 0}, 0, "9:05 AM"},
      {{0, 0, 0, 0, 30, 0}, 0, "12:30 AM"},
      {{0, 0, 0, 11, 59, 0}, 0, "11:59 AM"},
      {{0, 0, 0, 12, 0, 0}, 0, "12:00 PM"},
      {{0, 0, 0, 13, 1, 0}, 0, "1:01 PM"},
      {{0, 0, 0, 23, 59, 0}, 0, "11:59 PM"},
      {{0, 0, 0, 24, 5, 0}, 1, "00:05"},
      {{0, 0, 0, 24, 0, 0}, 0, "12:00 AM"},  // midnight, like the 24-hour form's 00
      {kFallback, 1, "99:99"},
      {kFallback, 0, "87:99 PM"},
  };
  for (const TextCase& c : cases) {
    HostBuffer buffer;
    EXPECT_EQ(GetTimeStr(&c.fields, buffer.bytes, c.option), buffer.bytes);
    EXPECT_EQ(buffer.Text(), c.text) << c.fields << " clock " << c.option;
    // The NUL sits at index size, so the next byte must still hold the buffer's fill character.
    // For "14:07" that is index 6.
    EXPECT_EQ(buffer.bytes[std::string(c.text).size() + 1], '#') << "wrote past the NUL";
  }
}

// Order 3 puts the day first and 4 the year; the other values tried fall back to month first.
// Years are padded to four places with spaces, months and days with zeros.
TEST(GetDateStr, AllOrders) {
  const DateTimeFields day = {2006, 9, 5, 23, 59, 59};
  const TextCase cases[] = {
      {day, 2, "09/05/2006"},
      {day, 0, "09/05/2006"},
      {day, 1, "09/05/2006"},
      {day, 7, "09/05/2006"},
      {day, -1, "09/05/2006"},
      {day, 3, "05/09/2006"},
      {day, 4, "2006/09/05"},
      {{999, 12, 31, 0, 0, 0}, 2, "12/31/ 999"},
      {{999, 12, 31, 0, 0, 0}, 4, " 999/12/31"},
      {kFallback, 2, "99/09/9999"},
      {kFallback, 3, "09/99/9999"},
      {kFallback, 4, "9999/99/09"},
  };
  for (const TextCase& c : cases) {
    HostBuffer buffer;
    EXPECT_EQ(GetDateStr(&c.fields, buffer.bytes, c.option), buffer.bytes);
    EXPECT_EQ(buffer.Text(), c.text) << c.fields << " order " << c.option;
    EXPECT_EQ(buffer.bytes[std::string(c.text).size() + 1], '#') << "wrote past the NUL";
  }
}

TEST(DateAndTimeText, StayWithinTheDocumentedBufferSizes) {
  // Fields far out of range are cut to the 9- and 11-byte buffers, not written past them.
  const DateTimeFields wild = {-2000000000, -2000000000, -2000000000, -2000000000, -2000000000, 0};
  HostBuffer time12, time24, date;
  GetTimeStr(&wild, time12.bytes, 0);
  GetTimeStr(&wild, time24.bytes, 1);
  GetDateStr(&wild, date.bytes, 4);
  // Eight characters and the NUL fill the 9 bytes for a time, ten and the NUL the 11 bytes for a
  // date. The text must be cut exactly there, and the following byte stays untouched.
  EXPECT_EQ(time12.Text().size(), 8u);
  EXPECT_EQ(time24.Text().size(), 8u);
  EXPECT_EQ(date.Text().size(), 10u);
  EXPECT_EQ(time12.bytes[9], '#');
  EXPECT_EQ(date.bytes[11], '#');
}

}  // namespace
