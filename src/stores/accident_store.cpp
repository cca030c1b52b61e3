#include "stores/accident_store.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "units/datetime.h"

namespace tv {

void AccidentStore::Merge(const AccidentLogRecord* records, int32_t count) {
  if (count <= 0 || records == nullptr) return;
  for (int32_t i = 0; i < count; ++i) {
    if (!IsDuplicate(records[i])) Add(records[i]);
  }
  Sort();
}

void AccidentStore::Clear() {
  while (!records_.empty()) records_.pop_back();
  records_.shrink_to_fit();
  firstByStamp_.clear();
}

int32_t AccidentStore::Count() const { return static_cast<int32_t>(records_.size()); }

const AccidentLogRecord* AccidentStore::RecordAt(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= records_.size()) return nullptr;
  return &records_[static_cast<size_t>(index)];
}

bool AccidentStore::IsDuplicate(const AccidentLogRecord& candidate) const {
  const auto first = firstByStamp_.find(candidate.timeStamp);
  if (first == firstByStamp_.end()) return false;
  const AccidentLogRecord& held = records_[first->second];
  return std::memcmp(held.speedSamples, candidate.speedSamples, sizeof held.speedSamples) == 0;
}

void AccidentStore::Add(const AccidentLogRecord& record) {
  records_.push_back(record);
  try {
    // emplace keeps an existing entry: appending never changes which record
    // comes first for a stamp.
    firstByStamp_.emplace(record.timeStamp, records_.size() - 1);
  } catch (...) {
    records_.pop_back();
    throw;
  }
}

void AccidentStore::Sort() {
  // Converting each stamp once gives the order TimeStampLess gives (it
  // converts both stamps and compares the fields) without two local-time
  // conversions per comparison.
  std::vector<std::pair<DateTimeFields, size_t>> keyed;
  keyed.reserve(records_.size());
  for (size_t i = 0; i < records_.size(); ++i) {
    keyed.emplace_back(TimeToDateTimeFields(records_[i].timeStamp), i);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
    return DateTimeFieldsLess(a.first, b.first);
  });
  std::vector<AccidentLogRecord> sorted;
  sorted.reserve(records_.size());
  std::unordered_map<uint32_t, size_t> firstByStamp;
  firstByStamp.reserve(records_.size());
  for (const auto& k : keyed) {
    firstByStamp.emplace(records_[k.second].timeStamp, sorted.size());
    sorted.push_back(records_[k.second]);
  }
  // Both built before either is replaced, so a failed allocation leaves the
  // store as it was.
  records_.swap(sorted);
  firstByStamp_.swap(firstByStamp);
}

}  // namespace tv
