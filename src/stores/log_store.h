// Base of the stores that take records from the stream: a list of entry
// copies and nine virtual operations. The stores own their data; the base
// never owns what an entry's payload points to.
#ifndef TVSDK_STORES_LOG_STORE_H
#define TVSDK_STORES_LOG_STORE_H

#include <cstdint>
#include <vector>

#include "device/TellvarDevice.h"

namespace tv {

class LogStore {
 public:
  LogStore() = default;
  LogStore(const LogStore&) = delete;
  LogStore& operator=(const LogStore&) = delete;

  // Index of the n-th entry (n from 1) of `type`, or -1.
  virtual int32_t FindRecordOfType(int32_t type, int32_t n) const;
  virtual ~LogStore();
  // Releases every entry copy, last to first.
  virtual void Clear();
  // Appends a copy of the entry (type and payload pointer; the payload itself
  // is not copied). A null entry is ignored.
  virtual void AddRecord(const LogRecordEntry* entry);
  // The entry copy at `index`; the caller passes 0 to GetNumRecs() - 1.
  virtual const LogRecordEntry* GetRecordAt(int32_t index) const;
  // Entries of `type`, or -1 for a type outside 0 to kRecordLastKnown.
  virtual int32_t GetNumRecsOfType(int32_t type) const;
  virtual int32_t GetNumRecs() const;
  virtual int32_t GetRecordTypeAt(int32_t index) const;
  // The n-th entry of `type` (through FindRecordOfType), or null.
  virtual const LogRecordEntry* GetRecordOfType(int32_t type, int32_t n) const;

 protected:
  std::vector<LogRecordEntry> records_;
};

}  // namespace tv

#endif
