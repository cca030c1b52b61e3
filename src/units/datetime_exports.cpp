// Time-of-day and date texts. The host's buffers are 9 and 11 bytes; fields
// in range (and the fallback fields) always fit, and anything longer is cut
// rather than written past the buffer.
#include <cstdarg>
#include <cstdio>

#include "TellvarSDK.h"

namespace {

constexpr size_t kTimeTextSize = TVSDK_TIME_TEXT_SIZE;
constexpr size_t kDateTextSize = TVSDK_DATE_TEXT_SIZE;

// snprintf that cuts on purpose: the length the text would have had is of no use.
__attribute__((format(printf, 3, 4)))
void FormatCut(char* text, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, size, format, args);
  va_end(args);
}

}  // namespace

TVSDK_API char* TVSDK_CALL GetTimeStr(const DateTimeFields* fields, char* text, int32_t clock) {
  if (!fields || !text) return text;
  const int32_t minute = fields->minute;
  int32_t hour = fields->hour;
  if (clock != TVSDK_CLOCK_12_HOUR) {
    if (hour == 24) {
      FormatCut(text, kTimeTextSize, "00:%02d", minute);
    } else {
      FormatCut(text, kTimeTextSize, "%2d:%02d", hour, minute);
    }
    return text;
  }
  const char* suffix = "AM";
  if (hour == 24) {
    hour = 12;  // midnight, as the 24-hour form's 00
  } else if (hour == 12) {
    suffix = "PM";
  } else if (hour > 12) {
    hour -= 12;
    suffix = "PM";
  } else if (hour == 0) {
    hour = 12;
  }
  FormatCut(text, kTimeTextSize, "%d:%02d %s", hour, minute, suffix);
  return text;
}

TVSDK_API char* TVSDK_CALL GetDateStr(const DateTimeFields* fields, char* text, int32_t order) {
  if (!fields || !text) return text;
  switch (order) {
    case TVSDK_DATE_DAY_MONTH_YEAR:
      FormatCut(text, kDateTextSize, "%02d/%02d/%4d", fields->day, fields->month, fields->year);
      break;
    case TVSDK_DATE_YEAR_MONTH_DAY:
      FormatCut(text, kDateTextSize, "%4d/%02d/%02d", fields->year, fields->month, fields->day);
      break;
    default:
      FormatCut(text, kDateTextSize, "%02d/%02d/%4d", fields->month, fields->day, fields->year);
      break;
  }
  return text;
}
