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

namespace record_type {
constexpr uint32_t kTroubleCode = 15;
constexpr uint32_t kFreezeFrameHeader = 16;
constexpr uint32_t kFreezeFrameItem = 17;
}  // namespace record_type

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

 private:
  using Payload = std::array<uint32_t, 2>;

  // Payload copies; a deque keeps their addresses while it grows, so entries
  // point straight at them. Headers use the first word only.
  std::deque<Payload> codePayloads_;
  std::deque<Payload> framePayloads_;
  // Headers and items in arrival order.
  std::vector<LogRecordEntry> frames_;
  // Trouble code number -> position in frames_ of the first header with it.
  std::unordered_map<uint32_t, size_t> firstHeader_;
};

}  // namespace tv

#endif
