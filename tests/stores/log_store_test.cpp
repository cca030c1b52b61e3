// The entry list under the stores: type queries answered against a count made
// here from the stream itself, for every type around the valid range and every
// ordinal around each type's count.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "stores/log_store.h"

namespace {

class Store : public tv::LogStore {};

// Types at both ends of the range, repeats, gaps, and types the queries
// refuse though the list keeps them.
const uint32_t kStream[] = {kRecordVehicleConnected,  kRecordLastKnown,    kRecordTroubleCode,
                            kRecordTroubleCode,       kRecordFirstUnknown, kRecordTripStart,
                            kRecordVehicleConnected,  kRecordUnassigned,   kRecordTroubleCode,
                            kRecordLastKnown,         kRecordVehicleDisconnected, 255,
                            kRecordTripStart,         kRecordTroubleCode};

struct Oracle {
  // Index of the n-th entry of `type`, or -1.
  static int32_t Find(uint32_t type, int32_t n) {
    int32_t seen = 0;
    for (size_t i = 0; i < sizeof kStream / sizeof kStream[0]; ++i) {
      if (kStream[i] == type && ++seen == n) return static_cast<int32_t>(i);
    }
    return -1;
  }
  static int32_t Count(uint32_t type) {
    int32_t count = 0;
    for (uint32_t t : kStream) count += t == type;
    return count;
  }
};

TEST(LogStore, TypeQueriesAgreeWithACountOfTheStream) {
  Store store;
  std::vector<int> payloads(sizeof kStream / sizeof kStream[0]);
  for (size_t i = 0; i < payloads.size(); ++i) {
    const LogRecordEntry entry{kStream[i], &payloads[i]};
    store.AddRecord(&entry);
  }
  store.AddRecord(nullptr);  // ignored
  ASSERT_EQ(store.GetNumRecs(), static_cast<int32_t>(payloads.size()));
  for (size_t i = 0; i < payloads.size(); ++i) {
    EXPECT_EQ(store.GetRecordTypeAt(static_cast<int32_t>(i)), static_cast<int32_t>(kStream[i]));
    EXPECT_EQ(store.GetRecordAt(static_cast<int32_t>(i))->payload, &payloads[i]) << i;
  }

  for (int32_t type = -2; type <= kRecordUnassigned + 1; ++type) {
    SCOPED_TRACE(type);
    const bool valid = type >= 0 && type <= kRecordLastKnown;
    const int32_t count = valid ? Oracle::Count(static_cast<uint32_t>(type)) : -1;
    EXPECT_EQ(store.GetNumRecsOfType(type), count);
    for (int32_t n = -1; n <= (valid ? count : 0) + 1; ++n) {
      SCOPED_TRACE(n);
      const int32_t index = valid && n >= 1 ? Oracle::Find(static_cast<uint32_t>(type), n) : -1;
      EXPECT_EQ(store.FindRecordOfType(type, n), index);
      const LogRecordEntry* entry = store.GetRecordOfType(type, n);
      if (index < 0) {
        EXPECT_EQ(entry, nullptr);
      } else {
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->payload, &payloads[static_cast<size_t>(index)]);
      }
    }
  }
}

// Entries are copies that point at the caller's payload; clearing drops the
// copies, never the payloads, and the store takes entries again afterwards.
TEST(LogStore, KeepsCopiesOfEntriesAndClearsThemAlone) {
  Store store;
  int payload = 1234;
  LogRecordEntry entry{kRecordSample, &payload};
  store.AddRecord(&entry);
  entry.type = kRecordSampleGap;  // the caller's entry changes after the call
  EXPECT_EQ(store.GetRecordTypeAt(0), kRecordSample);
  EXPECT_NE(store.GetRecordAt(0), &entry);

  store.Clear();
  EXPECT_EQ(store.GetNumRecs(), 0);
  EXPECT_EQ(store.GetNumRecsOfType(kRecordSample), 0);
  EXPECT_EQ(store.GetRecordOfType(kRecordSample, 1), nullptr);
  EXPECT_EQ(payload, 1234);
  store.AddRecord(&entry);
  EXPECT_EQ(store.GetNumRecsOfType(kRecordSampleGap), 1);
}

}  // namespace
