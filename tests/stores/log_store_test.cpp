#include <gtest/gtest.h>

#include "stores/log_store.h"

namespace {

class Store : public tv::LogStore {};

TEST(LogStore, EmptyStoreFindsNothing) {
  Store store;
  EXPECT_EQ(store.GetNumRecs(), 0);
  EXPECT_EQ(store.GetNumRecsOfType(15), 0);
  EXPECT_EQ(store.FindRecordOfType(15, 1), -1);
  EXPECT_EQ(store.GetRecordOfType(15, 1), nullptr);
}

TEST(LogStore, TypeQueriesCountAndFindByOrdinal) {
  Store store;
  int payloads[3] = {1, 2, 3};
  const LogRecordEntry entries[] = {{15, &payloads[0]}, {16, &payloads[1]}, {15, &payloads[2]}};
  for (const LogRecordEntry& e : entries) store.AddRecord(&e);
  store.AddRecord(nullptr);

  EXPECT_EQ(store.GetNumRecs(), 3);
  EXPECT_EQ(store.GetNumRecsOfType(15), 2);
  EXPECT_EQ(store.GetNumRecsOfType(22), 0);
  for (int32_t bad : {-1, 23, 1000}) {
    EXPECT_EQ(store.GetNumRecsOfType(bad), -1);
    EXPECT_EQ(store.FindRecordOfType(bad, 1), -1);
    EXPECT_EQ(store.GetRecordOfType(bad, 1), nullptr);
  }
  EXPECT_EQ(store.FindRecordOfType(15, 1), 0);
  EXPECT_EQ(store.FindRecordOfType(15, 2), 2);
  EXPECT_EQ(store.FindRecordOfType(15, 3), -1);
  EXPECT_EQ(store.FindRecordOfType(15, 0), -1);
  EXPECT_EQ(store.FindRecordOfType(15, -1), -1);
  EXPECT_EQ(store.FindRecordOfType(16, 1), 1);
  EXPECT_EQ(store.GetRecordTypeAt(1), 16);
  // Copies hold the payload pointer, not a copy of the payload.
  EXPECT_EQ(store.GetRecordAt(2)->payload, &payloads[2]);
  EXPECT_EQ(store.GetRecordOfType(15, 2)->payload, &payloads[2]);
  EXPECT_NE(store.GetRecordAt(0), &entries[0]);
}

TEST(LogStore, RecordOfTypeGoesThroughAnOverriddenFind) {
  struct Reversed : tv::LogStore {
    int32_t FindRecordOfType(int32_t, int32_t) const override { return 0; }
  } store;
  int payload = 0;
  const LogRecordEntry first{3, &payload}, second{4, nullptr};
  store.AddRecord(&first);
  store.AddRecord(&second);
  EXPECT_EQ(store.GetRecordOfType(4, 1)->type, 3u);
}

TEST(LogStore, ClearEmptiesTheListAndLeavesPayloadsAlone) {
  Store store;
  int payload = 1234;
  const LogRecordEntry entry{9, &payload};
  store.AddRecord(&entry);
  store.AddRecord(&entry);
  store.Clear();
  EXPECT_EQ(store.GetNumRecs(), 0);
  EXPECT_EQ(store.FindRecordOfType(9, 1), -1);
  EXPECT_EQ(payload, 1234);
  store.AddRecord(&entry);
  EXPECT_EQ(store.GetNumRecs(), 1);
}

}  // namespace
