// Helpers shared by the unit, time and catalogue tests.
#ifndef TVSDK_TESTS_UNITS_TEST_SUPPORT_H
#define TVSDK_TESTS_UNITS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <ostream>
#include <string>

#include "TellvarSDK.h"
#include "support/doubles.h"
#include "units/units.h"

inline bool operator==(const DateTimeFields& a, const DateTimeFields& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
         a.minute == b.minute && a.second == b.second;
}
inline std::ostream& operator<<(std::ostream& out, const DateTimeFields& f) {
  return out << f.year << '-' << f.month << '-' << f.day << ' ' << f.hour << ':' << f.minute << ':'
             << f.second;
}

namespace tvtest {

// The runtime's own broken-down forms of fields, the oracle of the time tests.
inline DateTimeFields FromTm(const std::tm& tm) {
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
inline std::tm ToTm(const DateTimeFields& f) {
  std::tm tm{};
  tm.tm_year = f.year - 1900;
  tm.tm_mon = f.month - 1;
  tm.tm_mday = f.day;
  tm.tm_hour = f.hour;
  tm.tm_min = f.minute;
  tm.tm_sec = f.second;
  tm.tm_isdst = -1;
  return tm;
}

// A 256-byte host buffer filled with a marker, so that writes past the text and
// untouched buffers both show.
struct HostBuffer {
  char bytes[256];
  HostBuffer() { std::memset(bytes, '#', sizeof bytes); }
  std::string Text() const { return std::string(bytes, strnlen(bytes, sizeof bytes)); }
  bool Untouched() const {
    for (char c : bytes) {
      if (c != '#') return false;
    }
    return true;
  }
};

// Every test starts from the selections the library has at load.
class UnitsTest : public ::testing::Test {
 protected:
  void SetUp() override { tv::ResetUnitSelections(); }
  void TearDown() override { tv::ResetUnitSelections(); }
};

}  // namespace tvtest

#endif
