// Placeholder bodies until this store is built; delete this file when it lands.
#include "stores/trip_store.h"

namespace tv {

TripStore::TripStore() = default;
TripStore::~TripStore() = default;
void TripStore::Clear() { LogStore::Clear(); }
void TripStore::AddRecord(const LogRecordEntry*) {}
int32_t TripStore::GetNumRecs() const { return 0; }
void TripStore::CloseOnDisconnect(const LogRecordEntry*) {}
void TripStore::AddSpeedPoint(SpeedEventKind, const LogRecordEntry*) {}

}  // namespace tv
