// Placeholder bodies until this store is built; delete this file when it lands.
#include "stores/diagnostic_store.h"

namespace tv {

DiagnosticStore::~DiagnosticStore() = default;
void DiagnosticStore::Clear() { LogStore::Clear(); }
void DiagnosticStore::AddRecord(const LogRecordEntry*) {}

}  // namespace tv
