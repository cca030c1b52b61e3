// Shared helpers of the accident and diagnostic tests.
#ifndef TV_TEST_DIAGNOSTICS_TEST_SUPPORT_H
#define TV_TEST_DIAGNOSTICS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "frame/state.h"
#include "units/units.h"

namespace tv_test {

inline uint64_t Bits(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

// Doubles compare bit for bit; the message shows both values.
#define EXPECT_SAME_DOUBLE(expected, actual)                                    \
  EXPECT_EQ(::tv_test::Bits(expected), ::tv_test::Bits(actual))                 \
      << "expected " << (expected) << ", got " << (actual)

constexpr double kNoData = -32768.0;

// 2006-09-05 10:15:00 UTC; the tests run with TZ=UTC.
constexpr uint32_t kStamp = 1157451300;
constexpr uint32_t kFallbackStamp = 0x80000000u;

// Every test starts and ends with empty stores and the load-time units.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tv::ClearAllStores();
    tv::ResetUnitSelections();
  }
  void TearDown() override {
    tv::ClearAllStores();
    tv::ResetUnitSelections();
  }
};

}  // namespace tv_test

#endif
