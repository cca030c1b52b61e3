// Calendar arithmetic on date fields, independent of the C runtime's zone.
#ifndef TELLVAR_TOOL_CIVIL_H
#define TELLVAR_TOOL_CIVIL_H

#include <cstdint>

namespace tellvar {

// Days from 1970-01-01 of a proleptic Gregorian date.
inline int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace tellvar

#endif
