// Shared helpers of the accident and diagnostic tests.
#ifndef TV_TEST_DIAGNOSTICS_TEST_SUPPORT_H
#define TV_TEST_DIAGNOSTICS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>

#include "frame/state.h"
#include "support/doubles.h"
#include "units/units.h"

namespace tv_test {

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
