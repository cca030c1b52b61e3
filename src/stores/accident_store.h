// The accident log: accident records merged without repeats, in time order.
#ifndef TVSDK_STORES_ACCIDENT_STORE_H
#define TVSDK_STORES_ACCIDENT_STORE_H

#include <cstddef>
#include <cstdint>
#include <unordered_map>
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
  // A candidate repeats a held record only when the first held record with its
  // stamp has the same samples; later records with that stamp are not looked at.
  bool IsDuplicate(const AccidentLogRecord& candidate) const;
  void Add(const AccidentLogRecord& record);
  // Stable at minute resolution: records of one local minute keep arrival order.
  void Sort();

  std::vector<AccidentLogRecord> records_;
  // Stamp -> position of the first record in list order with that stamp, so
  // that the duplicate test is a look-up rather than a walk of the list.
  std::unordered_map<uint32_t, size_t> firstByStamp_;
};

}  // namespace tv

#endif
