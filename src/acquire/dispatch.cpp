#include "acquire/dispatch.h"

#include <cstdlib>

#include "frame/state.h"
#include "stores/accident_store.h"
#include "stores/activity_store.h"
#include "stores/diagnostic_store.h"

namespace tv {
namespace {

const RecordReceivers kStoreReceivers = {
    [](const LogRecordEntry* e) { Activities().AddRecord(e); },
    [](const LogRecordEntry* e) { Trips().AddRecord(e); },
    [](const LogRecordEntry* e) { Trips().CloseOnDisconnect(e); },
    [](SpeedEventKind kind, const LogRecordEntry* e) { Trips().AddSpeedPoint(kind, e); },
    [](const LogRecordEntry* e) { Diagnostics().AddRecord(e); },
    [](const AccidentLogRecord* records, int32_t count) { Accidents().Merge(records, count); },
};

const RecordReceivers* g_receivers = &kStoreReceivers;
ReleaseFunction g_release = &std::free;

bool IsSpeedEvent(uint32_t type) { return type >= 11 && type <= 14; }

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

void DispatchLogRecords(const LogRecordEntry* entries, int32_t count) {
  if (count <= 0 || !entries) return;
  const RecordReceivers& to = Receivers();
  // A speed event and the speed record that follows it belong to one stream:
  // the kind never carries over into the next acquisition.
  SpeedEventKind pending = SpeedEventKind::kNone;
  for (int32_t i = 0; i < count; ++i) {
    const LogRecordEntry* entry = &entries[i];
    switch (entry->type) {
      case 0: case 1: case 3: case 4: case 5: case 6: case 20: case 22:
        to.activity(entry);
        break;
      case 2:
        to.activity(entry);
        to.closeTripOnDisconnect(entry);
        break;
      case 7: case 8: case 9: case 10: case 18:
        to.trip(entry);
        break;
      case 11: case 12: case 13: case 14:
        to.trip(entry);
        pending = static_cast<SpeedEventKind>(entry->type);
        break;
      case 19:
        to.trip(entry);
        if (pending != SpeedEventKind::kNone) {
          to.speedPoint(pending, entry);
          pending = SpeedEventKind::kNone;
        }
        break;
      case 15: case 16: case 17:
        to.diagnostic(entry);
        break;
      default:  // 21 and everything above 22
        break;
    }
  }
}

void FreeLogRecordPayloads(const LogRecordEntry* entries, int32_t count) {
  if (count <= 0 || !entries) return;
  for (int32_t i = 0; i < count; ++i) {
    // Speed-event payloads are the device library's own constant block.
    if (IsSpeedEvent(entries[i].type)) continue;
    ReleaseDeviceBlock(entries[i].payload);
  }
}

}  // namespace tv
