// The accident log: accident records merged without repeats, in time order.
#ifndef TVSDK_STORES_ACCIDENT_STORE_H
#define TVSDK_STORES_ACCIDENT_STORE_H

#include <cstdint>
#include <vector>

#include "device/TellvarDevice.h"

namespace tv {

class AccidentStore {
 public:
  AccidentStore() = default;
  AccidentStore(const AccidentStore&) = delete;
  AccidentStore& operator=(const AccidentStore&) = delete;

  // Appends each record not held yet, then sorts; a count of 0 or less does nothing.
  void Merge(const AccidentLogRecord* records, int32_t count);
  void Clear();
  int32_t Count() const;
  // The record at index in sorted order, or null for a bad index.
  const AccidentLogRecord* RecordAt(int32_t index) const;

 private:
  std::vector<AccidentLogRecord> records_;
};

}  // namespace tv

#endif
