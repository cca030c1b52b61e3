// Doubles are compared bit for bit, never within a tolerance: both builds must
// produce the same bits.
#ifndef TV_TESTS_SUPPORT_DOUBLES_H
#define TV_TESTS_SUPPORT_DOUBLES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace tvtest {

inline uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline uint32_t Bits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

inline double FromBits(uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The value and its bits, so that a one-bit difference shows in a message.
std::string Show(double value);

}  // namespace tvtest

#define EXPECT_SAME_DOUBLE(actual, expected)                  \
  EXPECT_EQ(::tvtest::Bits(actual), ::tvtest::Bits(expected)) \
      << "actual " << ::tvtest::Show(actual) << ", expected " << ::tvtest::Show(expected)

#endif
