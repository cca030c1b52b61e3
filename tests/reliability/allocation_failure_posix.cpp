// Fails the k-th heap allocation of an export for k = 1, 2, ... until the
// export succeeds: no exception may cross, the export returns its failure
// value, and the stores stay readable with counts that match their records.
// Native only: it replaces the program's global operator new.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>

#include "TellvarSDK.h"
#include "reliability/harness.h"
#include "support/replaced_new.h"
#include "reliability/store_snapshot.h"

// A request the heap cannot meet is a failure to handle, not a crash, here
// too when AddressSanitizer runs the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace {

struct AllocationFaults {
  long countdown = 0;  // the allocation that reaches 0 fails; <= 0: none
  int quiet = 0;       // the harness's own bookkeeping is never failed
  long failures = 0;
};
AllocationFaults g_faults;

}  // namespace

bool tvtest::AllowAllocation(std::size_t) {
  if (g_faults.quiet == 0 && g_faults.countdown > 0 && --g_faults.countdown == 0) {
    ++g_faults.failures;
    return false;
  }
  return true;
}

namespace {

// Every count is backed by readable records.
void ExpectConsistentStores() {
  const int32_t trips = GetNumTripRecs();
  ASSERT_GE(trips, 0);
  for (int32_t t = 0; t < trips; ++t) {
    TripRecord trip;
    ASSERT_EQ(GetTripRecord(t, &trip), 1) << "trip " << t;
    for (int32_t c = 0; c < 5; ++c) {
      const int32_t samples = GetNumTripSamples(t, c);
      for (int32_t s = 0; s < samples; ++s) {
        SampleRecord sample;
        ASSERT_EQ(GetSampleRecord(t, c, s, &sample), 1) << "trip " << t << " channel " << c;
      }
    }
    SpeedRecord speed;
    for (int32_t i = 0; i < GetNumHardBrakeSpeedRecs(t); ++i) ASSERT_EQ(GetHardBrakeSpeedRecord(t, i, &speed), 1);
    for (int32_t i = 0; i < GetNumExtremeBrakeSpeedRecs(t); ++i) ASSERT_EQ(GetExtremeBrakeSpeedRecord(t, i, &speed), 1);
    for (int32_t i = 0; i < GetNumHardAccelSpeedRecs(t); ++i) ASSERT_EQ(GetHardAccelSpeedRecord(t, i, &speed), 1);
    for (int32_t i = 0; i < GetNumExtremeAccelSpeedRecs(t); ++i) ASSERT_EQ(GetExtremeAccelSpeedRecord(t, i, &speed), 1);
  }
  ActivityRecord activity;
  for (int32_t i = 0; i < GetNumActivityRecs(); ++i) ASSERT_EQ(GetActivityRecord(i, &activity), 1) << i;
  AccidentRecord accident;
  for (int32_t i = 0; i < GetNumAccidentRecs(); ++i) ASSERT_EQ(GetAccidentRecord(i, &accident), 1) << i;
  // A diagnostic record without a freeze frame reads as false by contract;
  // the trouble code is there for every one.
  for (int32_t i = 0; i < GetNumDiagnosticRecs(); ++i) {
    uint32_t code = 0;
    ASSERT_EQ(GetTroubleCode(i, &code), 1) << i;
  }
}

class AllocationFailure : public tvrel::SimulatedLogger {
 protected:
  void SetUp() override {
    // A tool that replaces operator new itself (valgrind) leaves nothing to hook.
    // Called through a pointer, as other translation units call it.
    void* (*volatile allocate)(std::size_t) = &::operator new;
    bool hooked = false;
    g_faults.countdown = 1;
    try {
      ::operator delete(allocate(1));
    } catch (const std::bad_alloc&) {
      hooked = true;
    }
    g_faults = AllocationFaults{};
    if (!hooked) GTEST_SKIP() << "operator new is not this program's";
    tvrel::g_bookkeeping = {[] { ++g_faults.quiet; }, [] { --g_faults.quiet; }};
    SimulatedLogger::SetUp();
  }
  void TearDown() override {
    g_faults = AllocationFaults{};
    tvrel::g_bookkeeping = {};
    SimulatedLogger::TearDown();
  }

  // Runs `operation` with the k-th allocation failing until it succeeds;
  // returns the number of failed attempts.
  template <class Operation>
  int FailEachAllocation(Operation operation) {
    const int32_t code = tvrel::LastCode();
    for (long k = 1; k < 200000; ++k) {
      g_faults.countdown = k;
      g_faults.failures = 0;
      bool ok = false;
      bool threw = false;
      try {
        ok = operation();
      } catch (...) {
        threw = true;
      }
      const bool failed = g_faults.failures > 0;
      g_faults.countdown = 0;
      EXPECT_FALSE(threw) << "an exception crossed the boundary at allocation " << k;
      EXPECT_EQ(tvrel::Blocks().Outstanding(), 0u) << "allocation " << k;
      EXPECT_EQ(tvrel::CountedFiles::open, 0) << "allocation " << k;
      EXPECT_EQ(tvrel::LastCode(), code) << "allocation " << k;
      ExpectConsistentStores();
      if (HasFailure()) return static_cast<int>(k);
      if (!failed) {
        EXPECT_TRUE(ok) << "succeeded without a failing allocation, yet returned failure";
        return static_cast<int>(k - 1);
      }
      // A failed allocation may be absorbed (a smaller retry, a fallback):
      // then the result must be a full success.
      if (ok) continue;
    }
    ADD_FAILURE() << "never succeeded";
    return 0;
  }
};

TEST_F(AllocationFailure, Download) {
  const int attempts = FailEachAllocation([] { return DownloadLogBuffer() == 1; });
  EXPECT_GT(attempts, 0);
  EXPECT_GT(GetNumTripRecs(), 0);
}

TEST_F(AllocationFailure, Import) {
  const std::string path = MemoryFile();
  const int attempts = FailEachAllocation([&path] { return ImportLogs(path.c_str()) == 1; });
  EXPECT_GT(attempts, 0);
  EXPECT_GT(GetNumTripRecs(), 0);
}

// Every query export over every record, allocating nothing itself.
void QueryWalk() {
  char text[200];
  for (int32_t t = -1; t <= GetNumTripRecs(); ++t) {
    TripRecord trip;
    GetTripRecord(t, &trip);
    for (int32_t c = 0; c < 5; ++c) {
      SampleRecord sample;
      for (int32_t s = 0; s < GetNumTripSamples(t, c); ++s) GetSampleRecord(t, c, s, &sample);
      GetParameterCode(t, c);
      GetParameterNameByIndex(t, c, text);
      GetParameterUnitsByIndex(t, c, text);
    }
    SpeedRecord speed;
    for (int32_t i = 0; i < GetNumHardBrakeSpeedRecs(t); ++i) GetHardBrakeSpeedRecord(t, i, &speed);
    for (int32_t i = 0; i < GetNumExtremeBrakeSpeedRecs(t); ++i) GetExtremeBrakeSpeedRecord(t, i, &speed);
    for (int32_t i = 0; i < GetNumHardAccelSpeedRecs(t); ++i) GetHardAccelSpeedRecord(t, i, &speed);
    for (int32_t i = 0; i < GetNumExtremeAccelSpeedRecs(t); ++i) GetExtremeAccelSpeedRecord(t, i, &speed);
  }
  ActivityRecord activity;
  for (int32_t i = 0; i < GetNumActivityRecs(); ++i) GetActivityRecord(i, &activity);
  AccidentRecord accident;
  for (int32_t i = 0; i < GetNumAccidentRecs(); ++i) {
    GetAccidentRecord(i, &accident);
    GetAccidentMaxSpeed(i);
    GetAccidentSpeedAt(i, 3);
  }
  DiagnosticRecord diagnostic;
  for (int32_t i = 0; i < GetNumDiagnosticRecs(); ++i) {
    GetDiagnosticRecord(i, &diagnostic);
    uint32_t code;
    GetTroubleCode(i, &code);
    GetTroubleCodeStr(i, text);
    GetDiagnosticDescription(i, text);
  }
}

TEST_F(AllocationFailure, EveryQueryOverFullStores) {
  ASSERT_EQ(DownloadLogBuffer(), 1);
  const std::string expected = tvrel::SnapshotStores();
  // A query that fails on memory fails alone: the stores read the same after.
  FailEachAllocation([] {
    QueryWalk();
    return true;
  });
  EXPECT_EQ(tvrel::SnapshotStores(), expected);
}

}  // namespace
