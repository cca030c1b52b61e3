// The diagnostic store's cost grows with the log in proportion: loading 10n
// records takes about ten times the heap of loading n, and reading a record
// takes none. Heap use is counted, not timed, by replacing the program's
// global operator new, hence native only.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "TellvarSDK.h"
#include "stores/diagnostic_store.h"
#include "support/replaced_new.h"
#include "test_support.h"

namespace {

struct HeapCount {
  long allocations = 0;
  long long bytes = 0;
};
bool g_counting = false;
HeapCount g_count;

}  // namespace

bool tvtest::AllowAllocation(std::size_t bytes) {
  if (g_counting) {
    ++g_count.allocations;
    g_count.bytes += static_cast<long long>(bytes);
  }
  return true;
}

namespace {

template <class F>
HeapCount Count(F work) {
  g_count = HeapCount();
  g_counting = true;
  work();
  g_counting = false;
  return g_count;
}

// n trouble codes, each with its own header and an item for every PID of a
// record, as a real diagnostic log has them.
void Load(uint32_t n) {
  tv::DiagnosticStore& store = tv::Diagnostics();
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t code[2] = {tv_test::kStamp + i, i};
    const LogRecordEntry codeEntry{kRecordTroubleCode, code};
    store.AddRecord(&codeEntry);
    uint32_t header[2] = {i, 0};
    const LogRecordEntry headerEntry{kRecordFreezeFrameHeader, header};
    store.AddRecord(&headerEntry);
    for (uint32_t pid = 3; pid <= 13; ++pid) {
      uint32_t item[2] = {pid, i & 0xFF};
      const LogRecordEntry itemEntry{kRecordFreezeFrameItem, item};
      store.AddRecord(&itemEntry);
    }
  }
}

int32_t ReadAll() {
  int32_t withFrame = 0;
  DiagnosticRecord r;
  for (int32_t index = 0; index < GetNumDiagnosticRecs(); ++index) {
    withFrame += GetDiagnosticRecord(index, &r);
  }
  return withFrame;
}

using DiagnosticGrowth = tv_test::StoreTest;

TEST_F(DiagnosticGrowth, HeapUseOfLoadingAndReadingIsProportionalToTheRecords) {
  constexpr uint32_t kSmall = 300;
  HeapCount load[2];
  for (int s = 0; s < 2; ++s) {
    const uint32_t n = s == 0 ? kSmall : 10 * kSmall;
    tv::ClearAllStores();
    load[s] = Count([n] { Load(n); });
    ASSERT_EQ(GetNumDiagnosticRecs(), static_cast<int32_t>(n));
    DiagnosticRecord first;
    ASSERT_TRUE(GetDiagnosticRecord(0, &first));  // a first read may set up caches once
    int32_t withFrame = 0;
    const HeapCount read = Count([&withFrame] { withFrame = ReadAll(); });
    EXPECT_EQ(withFrame, static_cast<int32_t>(n));
    EXPECT_EQ(read.allocations, 0) << n << " records";
  }
  // Ten times the records: about ten times the blocks, and at most twenty
  // times the bytes (a vector that doubles may sit just past a doubling for
  // one size and just short of it for the other). Work per record that grew
  // with the log would give a hundred times.
  EXPECT_GE(load[0].allocations, static_cast<long>(kSmall));
  EXPECT_LE(load[1].allocations, 11 * load[0].allocations)
      << load[0].allocations << " then " << load[1].allocations;
  EXPECT_LE(load[1].bytes, 20 * load[0].bytes) << load[0].bytes << " then " << load[1].bytes;
}

}  // namespace
