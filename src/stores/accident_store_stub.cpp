// Placeholder bodies until this store is built; delete this file when it lands.
#include "stores/accident_store.h"

namespace tv {

void AccidentStore::Merge(const AccidentLogRecord*, int32_t) {}
void AccidentStore::Clear() { records_.clear(); }
int32_t AccidentStore::Count() const { return static_cast<int32_t>(records_.size()); }
const AccidentLogRecord* AccidentStore::RecordAt(int32_t) const { return nullptr; }

}  // namespace tv
