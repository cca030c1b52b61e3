/*
 * Entry copies sit in one vector in arrival order, and queries either scan it or index straight
 * into it. Reads by index do no bounds check, and a pointer handed out may dangle after the next
 * append or clear.
 */
#include "stores/log_store.h"

#include <cstddef>

namespace tv {

int32_t LogStore::FindRecordOfType(int32_t type, int32_t n) const {
  if (type < 0 || type > kRecordLastKnown) return -1;
  int32_t matches = 0;
  for (size_t i = 0; i < records_.size(); ++i) {
    // The type test short-circuits, so matches grows only on a hit: for types 16, 15, 16 and n = 2
    // this returns index 2.
    if (records_[i].type == static_cast<uint32_t>(type) && ++matches == n) {
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

LogStore::~LogStore() { LogStore::Clear(); }

void LogStore::Clear() {
  while (!records_.empty()) records_.pop_back();
  records_.shrink_to_fit();
}

void LogStore::AddRecord(const LogRecordEntry* entry) {
  if (entry) records_.push_back(*entry);
}

const LogRecordEntry* LogStore::GetRecordAt(int32_t index) const { return &records_[index]; }

int32_t LogStore::GetNumRecsOfType(int32_t type) const {
  if (type < 0 || type > kRecordLastKnown) return -1;
  int32_t count = 0;
  for (const LogRecordEntry& e : records_) count += e.type == static_cast<uint32_t>(type);
  return count;
}

int32_t LogStore::GetNumRecs() const { return static_cast<int32_t>(records_.size()); }

int32_t LogStore::GetRecordTypeAt(int32_t index) const {
  return static_cast<int32_t>(records_[index].type);
}

const LogRecordEntry* LogStore::GetRecordOfType(int32_t type, int32_t n) const {
  const int32_t index = FindRecordOfType(type, n);
  return index < 0 ? nullptr : &records_[index];
}

}  // namespace tv
