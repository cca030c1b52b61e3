// The diagnostic log: trouble code records and the freeze frames that follow
// their headers.
#ifndef TVSDK_STORES_DIAGNOSTIC_STORE_H
#define TVSDK_STORES_DIAGNOSTIC_STORE_H

#include "stores/log_store.h"

namespace tv {

class DiagnosticStore : public LogStore {
 public:
  ~DiagnosticStore() override;
  void Clear() override;
  // Copies entries of types 15, 16 and 17 with their payloads; others are ignored.
  void AddRecord(const LogRecordEntry* entry) override;
};

}  // namespace tv

#endif
