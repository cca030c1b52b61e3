/*
 * Turns entries of the log stream into finished activity records and keeps them in arrival order.
 * AddRecord picks a code and a resource text by entry type, either from a fixed table or, for a
 * configuration change, by comparing two blocks inside the payload, and then adds the time. Reads
 * index the same vector, so a pointer from RecordAt must not be used after a later AddRecord or
 * Clear.
 */
#include "stores/activity_store.h"

#include <cstring>

#include "platform/platform.h"
#include "units/datetime.h"

namespace tv {
namespace {

constexpr char kNoDescription[] = "No description entry found for this activity.";
constexpr int32_t kDescriptionLimit = static_cast<int32_t>(sizeof(ActivityRecord{}.description));

struct FixedActivity {
  uint32_t type;
  int32_t code;
  uint32_t stringId;
};

constexpr FixedActivity kFixedActivities[] = {
    {kRecordVehicleConnected, 0, 1},    {kRecordVehicleDisconnected, 1, 2},
    {kRecordDisconnectedInTrip, 2, 3},  {kRecordClockChanged, 4, 4},
    {kRecordLoggerCleared, 5, 5},       {kRecordLogsDownloaded, 6, 6},
    {kRecordPcConnected, 7, 12},        {kRecordEmissionsChecked, 8, 40},
};

// The configuration-change payload: time stamp, 4 unread bytes, then two configuration blocks.
constexpr size_t kFirstBlock = 8;
// The last group ends at 76 + 5 * 4 = 96, so the groups fill the block and a whole payload takes 8
// + 2 * 96 = 200 bytes.
constexpr size_t kBlockSize = 96;
// With the second block at 8 + 96 = 104, the group at offset 24 is compared at payload bytes 32
// and 128.
constexpr size_t kSecondBlock = kFirstBlock + kBlockSize;

struct ConfigGroup {
  size_t offset;
  int count;
  bool doubles;
  int32_t code;
  uint32_t stringId;
};

// In the order of precedence: the first group that differs names the change.
constexpr ConfigGroup kConfigGroups[] = {
    {0, 3, true, -1, 7},     // speed bands
    {24, 2, true, -2, 8},    // braking thresholds
    {40, 2, true, -3, 9},    // acceleration thresholds
    {56, 5, false, -4, 10},  // parameters
    {76, 5, false, -5, 11},  // sampling intervals
};
constexpr int32_t kNoGroupChanged = -6;

template <class T>
T ReadAt(const uint8_t* bytes, size_t offset) {
  // Copied out rather than read through a cast pointer, since the bytes need not be aligned for T.
  T value;
  std::memcpy(&value, bytes + offset, sizeof value);
  return value;
}

bool GroupDiffers(const uint8_t* payload, const ConfigGroup& group) {
  for (int i = 0; i < group.count; ++i) {
    if (group.doubles) {
      const size_t at = group.offset + static_cast<size_t>(i) * sizeof(double);
      const double a = ReadAt<double>(payload, kFirstBlock + at);
      const double b = ReadAt<double>(payload, kSecondBlock + at);
      // Only an ordered difference counts: a NaN matches anything, -0.0 matches 0.0.
      if (a < b || a > b) return true;
    } else {
      const size_t at = group.offset + static_cast<size_t>(i) * sizeof(uint32_t);
      if (ReadAt<uint32_t>(payload, kFirstBlock + at) != ReadAt<uint32_t>(payload, kSecondBlock + at)) {
        return true;
      }
    }
  }
  return false;
}

// Code and description of a configuration change, from the first group that differs.
void DescribeConfigChange(const uint8_t* payload, ActivityRecord* record) {
  // Set first, so that a null payload or two matching blocks end with -6 and the default text
  // AddRecord has put in.
  record->activityCode = kNoGroupChanged;
  if (!payload) return;
  for (const ConfigGroup& group : kConfigGroups) {
    if (GroupDiffers(payload, group)) {
      record->activityCode = group.code;
      platform::LoadResourceString(group.stringId, record->description, kDescriptionLimit);
      return;
    }
  }
}

}  // namespace

// The qualified name calls this class's own Clear without virtual dispatch.
ActivityStore::~ActivityStore() { ActivityStore::Clear(); }

void ActivityStore::Clear() {
  while (!activities_.empty()) activities_.pop_back();
  // pop_back keeps the capacity, so this asks for the memory back.
  activities_.shrink_to_fit();
}

void ActivityStore::AddRecord(const LogRecordEntry* entry) {
  if (!entry) return;
  ActivityRecord record{};
  // sizeof counts the terminating null, so the text arrives complete; it must stay shorter than
  // the description field.
  std::memcpy(record.description, kNoDescription, sizeof kNoDescription);
  const auto* payload = static_cast<const uint8_t*>(entry->payload);

  bool accepted = false;
  if (entry->type == kRecordConfigurationChanged) {
    DescribeConfigChange(payload, &record);
    accepted = true;
  } else {
    for (const FixedActivity& fixed : kFixedActivities) {
      if (fixed.type != entry->type) continue;
      record.activityCode = fixed.code;
      platform::LoadResourceString(fixed.stringId, record.description, kDescriptionLimit);
      accepted = true;
      break;
    }
  }
  // A type that is not listed stops here, before anything is stored, and so takes up no index.
  if (!accepted) return;

  // A record without a payload has no time: it keeps the conversion's fallback.
  record.dateTime = payload ? TimeToDateTimeFields(ReadAt<uint32_t>(payload, 0))
                            : FallbackDateTimeFields();
  activities_.push_back(record);
}

int32_t ActivityStore::GetNumRecs() const { return static_cast<int32_t>(activities_.size()); }

const ActivityRecord* ActivityStore::RecordAt(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= activities_.size()) return nullptr;
  return &activities_[static_cast<size_t>(index)];
}

}  // namespace tv
