#include "acquire/dispatch.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "frame/state.h"
#include "stores/accident_store.h"
#include "stores/activity_store.h"
#include "stores/diagnostic_store.h"

namespace tv {
namespace {

// The stores' receivers, called directly in the dispatch loop so that the
// compiler can inline them into it; the table form serves tests.
struct ToStores {
  static void activity(const LogRecordEntry* e) { Activities().AddRecord(e); }
  static void trip(const LogRecordEntry* e) { Trips().AddRecord(e); }
  static void closeTripOnDisconnect(const LogRecordEntry* e) { Trips().CloseOnDisconnect(e); }
  static void speedPoint(SpeedEventKind kind, const LogRecordEntry* e) { Trips().AddSpeedPoint(kind, e); }
  static void diagnostic(const LogRecordEntry* e) { Diagnostics().AddRecord(e); }
};

const RecordReceivers kStoreReceivers = {
    &ToStores::activity,
    &ToStores::trip,
    &ToStores::closeTripOnDisconnect,
    &ToStores::speedPoint,
    &ToStores::diagnostic,
    [](const AccidentLogRecord* records, int32_t count) { Accidents().Merge(records, count); },
};

const RecordReceivers* g_receivers = &kStoreReceivers;
ReleaseFunction g_release = &std::free;

}  // namespace

const RecordReceivers& Receivers() { return *g_receivers; }
const RecordReceivers& StoreReceivers() { return kStoreReceivers; }

const RecordReceivers* SetReceiversForTesting(const RecordReceivers* receivers) {
  const RecordReceivers* previous = g_receivers;
  g_receivers = receivers ? receivers : &kStoreReceivers;
  return previous;
}

void ReleaseDeviceBlock(void* block) {
  if (block) g_release(block);
}

ReleaseFunction SetReleaseForTesting(ReleaseFunction release) {
  const ReleaseFunction previous = g_release;
  g_release = release ? release : &std::free;
  return previous;
}

namespace {

// Entries [begin, end) of one stream to `to` (ToStores or a table);
// `pending` carries a speed event from one range to the next.
template <class To>
void DispatchRangeTo(const To& to, const LogRecordEntry* entries, int32_t begin, int32_t end,
                     SpeedEventKind& pending) {
  for (int32_t i = begin; i < end; ++i) {
    const LogRecordEntry* entry = &entries[i];
    switch (entry->type) {
      case kRecordVehicleConnected:
      case kRecordVehicleDisconnected:
      case kRecordConfigurationChanged:
      case kRecordClockChanged:
      case kRecordLoggerCleared:
      case kRecordLogsDownloaded:
      case kRecordPcConnected:
      case kRecordEmissionsChecked:
        to.activity(entry);
        break;
      case kRecordDisconnectedInTrip:
        to.activity(entry);
        to.closeTripOnDisconnect(entry);
        break;
      case kRecordTripStart:
      case kRecordTripEnd:
      case kRecordSample:
      case kRecordSampleGap:
      case kRecordTripMaxSpeed:
        to.trip(entry);
        break;
      case kRecordHardBrake:
      case kRecordExtremeBrake:
      case kRecordHardAccel:
      case kRecordExtremeAccel:
        to.trip(entry);
        pending = static_cast<SpeedEventKind>(entry->type);
        break;
      case kRecordEventSpeed:
        to.trip(entry);
        if (pending != SpeedEventKind::kNone) {
          to.speedPoint(pending, entry);
          pending = SpeedEventKind::kNone;
        }
        break;
      case kRecordTroubleCode:
      case kRecordFreezeFrameHeader:
      case kRecordFreezeFrameItem:
        to.diagnostic(entry);
        break;
      default:  // kRecordReserved and every unknown type
        break;
    }
  }
}

void DispatchRange(const LogRecordEntry* entries, int32_t begin, int32_t end,
                   SpeedEventKind& pending) {
  if (g_receivers == &kStoreReceivers) {
    DispatchRangeTo(ToStores{}, entries, begin, end, pending);
  } else {
    DispatchRangeTo(*g_receivers, entries, begin, end, pending);
  }
}

void FreePayloadRange(const LogRecordEntry* entries, int32_t begin, int32_t end) {
  for (int32_t i = begin; i < end; ++i) {
    // Speed-event payloads are the device library's own constant block.
    if (TellvarIsSpeedEvent(entries[i].type)) continue;
    ReleaseDeviceBlock(entries[i].payload);
  }
}

// Frees the payloads of a stream up to what the dispatch has passed, on a
// thread of its own when the stream is long enough to be worth one, else
// in the caller's thread at the end.
class PayloadRelease {
 public:
  PayloadRelease(const LogRecordEntry* entries, int32_t count) : entries_(entries), count_(count) {
    if (count < kThreadedFrom) return;
    try {
      thread_ = std::thread([this] { Run(); });
    } catch (...) {
      // No thread to be had: released at the end instead.
    }
  }
  PayloadRelease(const PayloadRelease&) = delete;
  PayloadRelease& operator=(const PayloadRelease&) = delete;
  // Releases what is left, exceptions of the dispatch included.
  ~PayloadRelease() {
    if (thread_.joinable()) {
      Passed(count_);
      thread_.join();
    } else {
      FreePayloadRange(entries_, 0, count_);
    }
  }

  // Entries before `done` have been dispatched.
  void Passed(int32_t done) {
    if (!thread_.joinable()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      passed_ = done;
    }
    wake_.notify_one();
  }

  static constexpr int32_t kBatch = 1 << 16;

 private:
  static constexpr int32_t kThreadedFrom = 4 * kBatch;

  void Run() {
    int32_t freed = 0;
    while (freed < count_) {
      int32_t upto = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [&] { return passed_ > freed; });
        upto = passed_;
      }
      FreePayloadRange(entries_, freed, upto);
      freed = upto;
    }
  }

  const LogRecordEntry* entries_;
  const int32_t count_;
  std::mutex mutex_;
  std::condition_variable wake_;
  int32_t passed_ = 0;
  std::thread thread_;  // last: started once the rest is set
};

}  // namespace

void DispatchLogRecords(const LogRecordEntry* entries, int32_t count) {
  if (count <= 0 || !entries) return;
  // A speed event and the speed record that follows it belong to one stream:
  // the kind never carries over into the next acquisition.
  SpeedEventKind pending = SpeedEventKind::kNone;
  DispatchRange(entries, 0, count, pending);
}

void DispatchAndReleasePayloads(const LogRecordEntry* entries, int32_t count) {
  if (count <= 0 || !entries) return;
  PayloadRelease release(entries, count);
  SpeedEventKind pending = SpeedEventKind::kNone;
  for (int32_t at = 0; at < count;) {
    const int32_t end = count - at > PayloadRelease::kBatch ? at + PayloadRelease::kBatch : count;
    DispatchRange(entries, at, end, pending);
    release.Passed(end);
    at = end;
  }
}

void FreeLogRecordPayloads(const LogRecordEntry* entries, int32_t count) {
  if (count <= 0 || !entries) return;
  FreePayloadRange(entries, 0, count);
}

}  // namespace tv
