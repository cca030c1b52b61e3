// The activity log: one fixed record per activity entry of the stream.
#ifndef TVSDK_STORES_ACTIVITY_STORE_H
#define TVSDK_STORES_ACTIVITY_STORE_H

#include <vector>

#include "TellvarSDK.h"
#include "stores/log_store.h"

namespace tv {

class ActivityStore : public LogStore {
 public:
  ~ActivityStore() override;
  void Clear() override;
  // Turns an entry of type 0 to 6, 20 or 22 into an ActivityRecord; others are dropped.
  void AddRecord(const LogRecordEntry* entry) override;
  int32_t GetNumRecs() const override;

  // The stored record at index, or null for a bad index.
  const ActivityRecord* RecordAt(int32_t index) const;

 private:
  std::vector<ActivityRecord> activities_;
};

}  // namespace tv

#endif
