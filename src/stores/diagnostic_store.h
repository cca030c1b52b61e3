// The diagnostic log: trouble code records and the freeze frames that follow
// their headers.
#ifndef TVSDK_STORES_DIAGNOSTIC_STORE_H
#define TVSDK_STORES_DIAGNOSTIC_STORE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "stores/log_store.h"

namespace tv {

// Code texts ("P0301") and descriptions of trouble code numbers, from the
// string table. Both are false, writing nothing, for a number without a code
// text. The code text takes at most kTroubleCodeTextLimit bytes with its NUL,
// the description at most 200.
constexpr int32_t kTroubleCodeTextLimit = 10;
bool LoadTroubleCodeText(uint32_t number, char* text);
bool LoadTroubleCodeDescription(uint32_t number, char* text);

// The entries that follow one freeze frame header, up to the next header.
struct FreezeFrameItems {
  const LogRecordEntry* begin;
  const LogRecordEntry* end;
};

// One freeze frame reduced to what a record shows of it: for each PID that
// has a field, the raw value of its last item. Applying these gives the same
// record as applying every item in order, since each PID has fields of its own.
struct FreezeFrameValues {
  static constexpr uint32_t kFirstPid = 3;
  static constexpr uint32_t kLastPid = 13;
  bool present[kLastPid - kFirstPid + 1];
  uint32_t raw[kLastPid - kFirstPid + 1];
};

class DiagnosticStore : public LogStore {
 public:
  DiagnosticStore() = default;
  ~DiagnosticStore() override;
  void Clear() override;
  // Copies entries of types 15, 16 and 17 with their payloads; others are ignored.
  void AddRecord(const LogRecordEntry* entry) override;

  // Time stamp and trouble code number of the trouble code record at index;
  // false for a bad index.
  bool TroubleCodeAt(int32_t index, uint32_t* stamp, uint32_t* number) const;
  // The items of the first freeze frame whose header carries `number`; false
  // when no header does.
  bool FindFreezeFrame(uint32_t number, FreezeFrameItems* items) const;
  // The same frame as its values, without a walk over its items; null when
  // no header carries `number`.
  const FreezeFrameValues* FreezeFrameValuesOf(uint32_t number) const;

 private:
  using Payload = std::array<uint32_t, 2>;

  // Payload copies; a deque keeps their addresses while it grows, so entries
  // point straight at them. Headers use the first word only.
  std::deque<Payload> codePayloads_;
  std::deque<Payload> framePayloads_;
  // Headers and items in arrival order.
  std::vector<LogRecordEntry> frames_;
  // Every header in arrival order: its position in frames_ and the values of
  // its items so far, kept up to date as items arrive.
  struct Header {
    size_t position;
    FreezeFrameValues values;
  };
  std::vector<Header> headers_;
  // Trouble code number -> index in headers_ of the first header with it.
  std::unordered_map<uint32_t, size_t> firstHeader_;
};

}  // namespace tv

#endif
