// Placeholder bodies until this store is built; delete this file when it lands.
#include "stores/activity_store.h"

namespace tv {

ActivityStore::~ActivityStore() = default;
void ActivityStore::Clear() { activities_.clear(); }
void ActivityStore::AddRecord(const LogRecordEntry*) {}
int32_t ActivityStore::GetNumRecs() const { return static_cast<int32_t>(activities_.size()); }
const ActivityRecord* ActivityStore::RecordAt(int32_t) const { return nullptr; }

}  // namespace tv
