/*
 * Keeps trouble codes and freeze frames from the log stream, and finds the texts of a code number
 * through a table loaded from string resources. AddRecord copies each payload it keeps and stores
 * an entry pointing at the copy, so the payload containers must not move their elements while
 * entries exist. Freeze-frame items are also gathered per header as they arrive, which lets
 * FreezeFrameValuesOf answer without walking the entries as FindFreezeFrame does.
 */
#include "stores/diagnostic_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/platform.h"

namespace tv {
namespace {

// The stream delivers 8-byte payloads for trouble codes and items and 4-byte
// ones for headers. A null payload is kept as zeros rather than read.
std::array<uint32_t, 2> CopyPayload(const void* payload, size_t bytes) {
  // The copy holds 8 bytes, the most a caller may ask for; after a 4-byte header the second word
  // stays 0.
  std::array<uint32_t, 2> copy{};
  if (payload != nullptr) std::memcpy(copy.data(), payload, bytes);
  return copy;
}

constexpr uint32_t kFirstCodeId = 1000;
constexpr uint32_t kCodeCount = 668;
// Code texts have ids 1000 to 1667, so their descriptions have ids 100 to 767.
constexpr uint32_t kDescriptionIdOffset = 900;
constexpr int32_t kDescriptionLimit = 200;

struct CodeText {
  // Read in base 10, so a leading zero does not mean octal: "P0301" gives 301. An empty text gives
  // 0. With 64 bits, each uint32_t number can be compared without wrapping.
  int64_t number;
  uint32_t id;
  char text[kTroubleCodeTextLimit];
};

struct CodeTable {
  std::array<CodeText, kCodeCount> rows;

  // Loaded once and ordered by number; among equal numbers the lower id comes
  // first, so a binary search finds what a walk over the ids in order would.
  CodeTable() : rows{} {
    for (uint32_t k = 0; k < kCodeCount; ++k) {
      CodeText& row = rows[k];
      row.id = kFirstCodeId + k;
      platform::LoadResourceString(row.id, row.text, kTroubleCodeTextLimit);
      // The number starts at the second character (after the letter).
      row.number = row.text[0] != '\0' ? std::strtol(row.text + 1, nullptr, 10) : 0;
    }
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CodeText& a, const CodeText& b) { return a.number < b.number; });
  }
};

const CodeText* FindCodeText(uint32_t number) {
  // Built on the first lookup, so the resource strings are loaded once and only when needed.
  static const CodeTable table;
  const int64_t wanted = number;
  const auto row = std::lower_bound(
      table.rows.begin(), table.rows.end(), wanted,
      [](const CodeText& r, int64_t n) { return r.number < n; });
  // lower_bound stops at the first number not below the wanted one, which may be a larger number
  // or the end, so both are ruled out.
  return row != table.rows.end() && row->number == wanted ? &*row : nullptr;
}

}  // namespace

bool LoadTroubleCodeText(uint32_t number, char* text) {
  const CodeText* row = FindCodeText(number);
  if (row == nullptr) return false;
  // The buffer needs room for kTroubleCodeTextLimit bytes; when no row matches it is left
  // untouched.
  std::memcpy(text, row->text, std::strlen(row->text) + 1);
  return true;
}

bool LoadTroubleCodeDescription(uint32_t number, char* text) {
  const CodeText* row = FindCodeText(number);
  if (row == nullptr) return false;
  platform::LoadResourceString(row->id - kDescriptionIdOffset, text, kDescriptionLimit);
  return true;
}

DiagnosticStore::~DiagnosticStore() { DiagnosticStore::Clear(); }

void DiagnosticStore::Clear() {
  LogStore::Clear();
  while (!codePayloads_.empty()) codePayloads_.pop_back();
  // The map holds positions in headers_, and those hold positions in frames_, so all three must be
  // emptied together.
  firstHeader_.clear();
  std::vector<Header>().swap(headers_);
  while (!frames_.empty()) frames_.pop_back();
  while (!framePayloads_.empty()) framePayloads_.pop_back();
  codePayloads_.shrink_to_fit();
  framePayloads_.shrink_to_fit();
  frames_.shrink_to_fit();
}

void DiagnosticStore::AddRecord(const LogRecordEntry* entry) {
  if (entry == nullptr) return;
  switch (entry->type) {
    case kRecordTroubleCode: {
      // The copy goes in first because the entry points at it; if adding the entry throws, the
      // copy is removed again.
      codePayloads_.push_back(CopyPayload(entry->payload, 8));
      try {
        records_.push_back(LogRecordEntry{entry->type, codePayloads_.back().data()});
      } catch (...) {
        codePayloads_.pop_back();
        throw;
      }
      break;
    }
    case kRecordFreezeFrameHeader:
    case kRecordFreezeFrameItem: {
      const bool header = entry->type == kRecordFreezeFrameHeader;
      framePayloads_.push_back(CopyPayload(entry->payload, header ? 4 : 8));
      try {
        frames_.push_back(LogRecordEntry{entry->type, framePayloads_.back().data()});
        if (header) {
          try {
            // The header entry was just pushed, so its position is size - 1. If a step throws, the
            // handlers undo the earlier ones in reverse order: header, frame entry, payload.
            headers_.push_back(Header{frames_.size() - 1, FreezeFrameValues{}});
            try {
              // The first header for a number stays the one found.
              firstHeader_.emplace(framePayloads_.back()[0], headers_.size() - 1);
            } catch (...) {
              headers_.pop_back();
              throw;
            }
          } catch (...) {
            frames_.pop_back();
            throw;
          }
        }
      } catch (...) {
        framePayloads_.pop_back();
        throw;
      }
      // An item belongs to the latest header; one before any header to none.
      if (!header && !headers_.empty()) {
        const Payload& item = framePayloads_.back();
        // An item with a PID outside the range stays in frames_ for FindFreezeFrame but gets no
        // slot here. Within the range, a repeated PID overwrites the earlier value.
        if (item[0] >= FreezeFrameValues::kFirstPid && item[0] <= FreezeFrameValues::kLastPid) {
          FreezeFrameValues& values = headers_.back().values;
          values.present[item[0] - FreezeFrameValues::kFirstPid] = true;
          values.raw[item[0] - FreezeFrameValues::kFirstPid] = item[1];
        }
      }
      break;
    }
    default:
      break;
  }
}

bool DiagnosticStore::TroubleCodeAt(int32_t index, uint32_t* stamp, uint32_t* number) const {
  if (index < 0 || index >= GetNumRecs()) return false;
  // This points at the store's own 8-byte copy, so both words can be read even if the entry came
  // without a payload.
  const auto* payload = static_cast<const uint32_t*>(records_[static_cast<size_t>(index)].payload);
  if (stamp) *stamp = payload[0];
  if (number) *number = payload[1];
  return true;
}

bool DiagnosticStore::FindFreezeFrame(uint32_t number, FreezeFrameItems* items) const {
  const auto header = firstHeader_.find(number);
  if (header == firstHeader_.end()) return false;
  // Starts just past the header, so a header with no items gives an empty range. The pointers lead
  // into frames_ and must not be kept across AddRecord or Clear.
  const LogRecordEntry* begin = frames_.data() + headers_[header->second].position + 1;
  const LogRecordEntry* const last = frames_.data() + frames_.size();
  const LogRecordEntry* end = begin;
  while (end != last && end->type != kRecordFreezeFrameHeader) ++end;
  items->begin = begin;
  items->end = end;
  return true;
}

const FreezeFrameValues* DiagnosticStore::FreezeFrameValuesOf(uint32_t number) const {
  const auto header = firstHeader_.find(number);
  // The result points into headers_, so a later header may move it and Clear ends it.
  return header == firstHeader_.end() ? nullptr : &headers_[header->second].values;
}

}  // namespace tv
