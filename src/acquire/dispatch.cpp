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

void FreeLogRecordPayloads(const LogRecordEntry* entries, int32_t count) {
  if (count <= 0 || !entries) return;
  for (int32_t i = 0; i < count; ++i) {
    // Speed-event payloads are the device library's own constant block.
    if (TellvarIsSpeedEvent(entries[i].type)) continue;
    ReleaseDeviceBlock(entries[i].payload);
  }
}

}  // namespace tv
