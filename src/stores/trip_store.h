// Trips built from the stream: trip records, five sample channels per trip and
// the speed points of the four speed-event kinds.
#ifndef TVSDK_STORES_TRIP_STORE_H
#define TVSDK_STORES_TRIP_STORE_H

#include <cstdint>

#include "TellvarSDK.h"
#include "stores/log_store.h"

namespace tv {

enum class SpeedEventKind : uint32_t {
  kNone = 0,
  kHardBrake = 11,
  kExtremeBrake = 12,
  kHardAccel = 13,
  kExtremeAccel = 14,
};

class TripStore : public LogStore {
 public:
  TripStore();
  ~TripStore() override;
  void Clear() override;
  // Types 7 to 14 and 18 change the store; 19 and every other type are ignored.
  void AddRecord(const LogRecordEntry* entry) override;
  // Number of closed trips.
  int32_t GetNumRecs() const override;

  // A type-2 record: closes the current trip as disconnected.
  void CloseOnDisconnect(const LogRecordEntry* entry);
  // A type-19 record paired with the event kind that preceded it.
  void AddSpeedPoint(SpeedEventKind kind, const LogRecordEntry* entry);
};

}  // namespace tv

#endif
