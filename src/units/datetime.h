// Time stamps (seconds since 1970 UTC, taken as signed 32-bit) and local
// DateTimeFields.
#ifndef TVSDK_UNITS_DATETIME_H
#define TVSDK_UNITS_DATETIME_H

#include <cstdint>

#include "TellvarSDK.h"

namespace tv {

// Fields of a stamp that cannot be converted: 9999, 99, 9, 99, 99, 99.
DateTimeFields FallbackDateTimeFields();

// Local time of a stamp, or the fallback fields (every stamp from 0x80000000 up).
DateTimeFields TimeToDateTimeFields(uint32_t stamp);
// The stamp of a local time (fields normalised like mktime), or -1 when it
// does not fit a signed 32-bit stamp.
int64_t DateTimeFieldsToTime(const DateTimeFields& fields);
// True when a is earlier than b at minute resolution.
bool DateTimeFieldsLess(const DateTimeFields& a, const DateTimeFields& b);
bool TimeStampLess(const uint32_t* a, const uint32_t* b);

}  // namespace tv

#endif
