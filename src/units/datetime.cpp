#include "units/datetime.h"

#include <climits>
#include <ctime>

#include "platform/platform.h"

namespace tv {
namespace {

// The logger's stamps are handed to the runtime as a signed 32-bit time, so
// both builds accept exactly 0 .. 0x7FFFFFFF, whatever the width of time_t.
constexpr int64_t kLastStamp = 0x7FFFFFFF;

// In 32-bit arithmetic that wraps, as the ordering is defined on signed 32-bit
// values; fields from a conversion never come near the wrap.
int32_t MinuteOfDay(const DateTimeFields& f) {
  return static_cast<int32_t>(static_cast<uint32_t>(f.hour) * 60u +
                              static_cast<uint32_t>(f.minute));
}

}  // namespace

DateTimeFields FallbackDateTimeFields() { return DateTimeFields{9999, 99, 9, 99, 99, 99}; }

DateTimeFields TimeToDateTimeFields(uint32_t stamp) {
  const int32_t signedStamp = static_cast<int32_t>(stamp);
  std::tm local{};
  if (signedStamp < 0 || !platform::LocalTime(signedStamp, &local)) {
    return FallbackDateTimeFields();
  }
  return DateTimeFields{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                        local.tm_hour,        local.tm_min,     local.tm_sec};
}

int64_t DateTimeFieldsToTime(const DateTimeFields& fields) {
  // A year or month at the very bottom of the int range has no tm form; any
  // such date lies millions of years from a 32-bit stamp.
  if (fields.year < INT_MIN + 1900 || fields.month == INT_MIN) return -1;
  std::tm local{};
  local.tm_year = fields.year - 1900;
  local.tm_mon = fields.month - 1;
  local.tm_mday = fields.day;
  local.tm_hour = fields.hour;
  local.tm_min = fields.minute;
  local.tm_sec = fields.second;
  local.tm_isdst = -1;
  const int64_t stamp = platform::MakeLocalTime(&local);
  return stamp < 0 || stamp > kLastStamp ? -1 : stamp;
}

bool DateTimeFieldsLess(const DateTimeFields& a, const DateTimeFields& b) {
  if (a.year != b.year) return a.year < b.year;
  if (a.month != b.month) return a.month < b.month;
  if (a.day != b.day) return a.day < b.day;
  // Seconds never count: records of one minute are equal.
  return MinuteOfDay(a) < MinuteOfDay(b);
}

bool TimeStampLess(const uint32_t* a, const uint32_t* b) {
  return DateTimeFieldsLess(TimeToDateTimeFields(*a), TimeToDateTimeFields(*b));
}

}  // namespace tv
