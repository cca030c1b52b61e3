// The record stream of one acquisition: every entry goes to the store that
// owns its type, and the blocks the device library handed over are released
// afterwards. Download and import share this path.
#ifndef TVSDK_ACQUIRE_DISPATCH_H
#define TVSDK_ACQUIRE_DISPATCH_H

#include <cstdint>

#include "device/TellvarDevice.h"
#include "stores/trip_store.h"

namespace tv {

// Where an acquisition delivers what it decoded. The default table calls the
// four stores; tests replace it to watch the exact sequence of deliveries.
struct RecordReceivers {
  void (*activity)(const LogRecordEntry* entry);
  void (*trip)(const LogRecordEntry* entry);
  void (*closeTripOnDisconnect)(const LogRecordEntry* entry);
  void (*speedPoint)(SpeedEventKind kind, const LogRecordEntry* entry);
  void (*diagnostic)(const LogRecordEntry* entry);
  void (*mergeAccidents)(const AccidentLogRecord* records, int32_t count);
};

const RecordReceivers& Receivers();
const RecordReceivers& StoreReceivers();
// Tests only: replaces the table (null restores the stores'); returns the previous one.
const RecordReceivers* SetReceiversForTesting(const RecordReceivers* receivers);

// Releases a block the device library allocated (runtime free). Tests can
// substitute a counting release to prove that every block is freed once.
void ReleaseDeviceBlock(void* block);
using ReleaseFunction = void (*)(void* block);
// Tests only: null restores free; returns the previous function.
ReleaseFunction SetReleaseForTesting(ReleaseFunction release);

// Hands every entry to its receiver in array order. A speed event stays
// pending until the next kRecordEventSpeed entry of the same call takes it.
void DispatchLogRecords(const LogRecordEntry* entries, int32_t count);
// Releases the payloads, never the array and never those of speed events.
void FreeLogRecordPayloads(const LogRecordEntry* entries, int32_t count);
// Both: dispatches the stream and releases each payload once its entry has
// been dispatched (receivers keep no payload past their call). Every payload
// is released when this returns or throws. A long stream is released by a
// second thread a batch behind the dispatch, so that freeing millions of
// small blocks overlaps the stores' work.
void DispatchAndReleasePayloads(const LogRecordEntry* entries, int32_t count);

}  // namespace tv

#endif
