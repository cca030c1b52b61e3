// Trip, channel and sample queries. Only closed trips are visible; every read
// scales and converts a fresh copy, so the store keeps raw values and native
// units and a change of unit selection applies to all later reads.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "TellvarSDK.h"
#include "frame/guard.h"
#include "frame/state.h"
#include "platform/platform.h"
#include "stores/catalogue.h"
#include "stores/trip_store.h"
#include "units/convert.h"

namespace {

constexpr char kPlaceholder[] = TVSDK_NO_TEXT;
constexpr int32_t kNameLimit = TVSDK_CHANNEL_NAME_SIZE;
constexpr uint32_t kFuelSystemStatusNameId = 24;
constexpr uint32_t kParameterNameIdBase = 13;
constexpr int32_t kMaxParameterCode = TVSDK_PARAM_LAST;
// Minutes per second and hours per minute, written as the decimal the
// distance has always been computed with.
constexpr double kPerSixty = 0.016666666666666666;

const tv::TripStore& Store() { return tv::Trips(); }

bool ValidTrip(int32_t tripIndex) {
  return tripIndex >= 0 && tripIndex < static_cast<int32_t>(Store().Trips().size());
}

bool ValidChannel(int32_t channel) { return channel >= 0 && channel < tv::kChannelCount; }

// The samples of a valid trip's channel, or null.
const tv::SampleChannel* ChannelOf(int32_t tripIndex, int32_t channel) {
  if (!ValidTrip(tripIndex) || !ValidChannel(channel)) return nullptr;
  return &Store().ChannelSets()[tripIndex].channels[channel];
}

// Truncation toward zero as the x86 conversion does it: a value outside the
// 32-bit range gives the integer indefinite 0x80000000.
int32_t TruncateToInt32(double value) {
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

TVSDK_API int32_t TVSDK_CALL GetNumTripRecs(void) { return Store().GetNumRecs(); }

TVSDK_API TvBool TVSDK_CALL GetTripRecord(int32_t tripIndex, TripRecord* trip) {
  return tv::Guarded<TvBool>(0, [&]() -> TvBool {
    if (!trip || !ValidTrip(tripIndex)) return 0;
    TripRecord copy = Store().Trips()[tripIndex];
    const tv::SampleChannel& speeds = Store().ChannelSets()[tripIndex].channels[0];

    // Channel 0 stands for vehicle speed in km/h, whatever it was configured with.
    double maximum = 0.0;
    double sum = 0.0;
    const size_t count = speeds.raws.size();
    for (size_t i = 0; i < count; ++i) {
      const SampleRecord sample = speeds.Record(i);
      const double value = tv::ScaleRawValue(sample.code, sample.value);
      if (value > maximum) maximum = value;
      sum += value;
    }
    const double average = count == 0 ? 0.0 : sum / static_cast<double>(count);
    // A maximum-speed record of 0 counts as none.
    if (copy.maxSpeed == 0.0) copy.maxSpeed = maximum;
    copy.maxSpeed = tv::ConvertVelocity(copy.maxSpeed);
    copy.avgSpeed = tv::ConvertVelocity(average);

    const double hours = ((copy.duration.second * kPerSixty) + copy.duration.hour * 60.0 +
                          copy.duration.minute) *
                         kPerSixty;
    copy.distance = tv::ConvertDistance(hours * average);

    for (double& band : copy.speedBands) band = tv::ConvertVelocity(band);
    for (double& threshold : copy.brakeThresholds) threshold = tv::ConvertAcceleration(threshold);
    for (double& threshold : copy.accelThresholds) threshold = tv::ConvertAcceleration(threshold);

    std::memcpy(trip, &copy, sizeof copy);
    return 1;
  });
}

TVSDK_API int32_t TVSDK_CALL GetNumTripSamples(int32_t tripIndex, int32_t channel) {
  if (!ValidTrip(tripIndex)) return -1;
  return tv::TripStore::ChannelSampleCount(Store().ChannelSets()[tripIndex], channel);
}

TVSDK_API TvBool TVSDK_CALL GetSampleRecord(int32_t tripIndex, int32_t channel,
                                            int32_t sampleIndex, SampleRecord* sample) {
  const tv::SampleChannel* samples = ChannelOf(tripIndex, channel);
  if (!sample || !samples || sampleIndex < 0 ||
      sampleIndex >= static_cast<int32_t>(samples->raws.size())) {
    return 0;
  }
  SampleRecord copy = samples->Record(static_cast<size_t>(sampleIndex));
  copy.value = tv::ConvertParameterValue(copy.code, tv::ScaleRawValue(copy.code, copy.value));
  std::memcpy(sample, &copy, sizeof copy);
  return 1;
}

TVSDK_API int32_t TVSDK_CALL GetParameterCode(int32_t tripIndex, int32_t channel) {
  const tv::SampleChannel* samples = ChannelOf(tripIndex, channel);
  if (!samples || samples->raws.empty()) return -1;
  return samples->Record(0).code;
}

// Named from the channel's first sample, so a channel without samples has no name.
TVSDK_API char* TVSDK_CALL GetParameterNameByIndex(int32_t tripIndex, int32_t channel,
                                                   char* name) {
  if (!name) return name;
  std::strcpy(name, kPlaceholder);
  const tv::SampleChannel* samples = ChannelOf(tripIndex, channel);
  if (!samples || samples->raws.empty()) return name;
  const SampleRecord first = samples->Record(0);
  if (first.code == tv::kFuelSystemStatusCode) {
    char work[kNameLimit];
    tv::platform::LoadResourceString(kFuelSystemStatusNameId, work, kNameLimit);
    const double scaled = tv::ScaleRawValue(first.code, first.value);
    // A second status byte means the vehicle has two fuel systems.
    const bool twoSystems = (TruncateToInt32(scaled) >> 8 & 0xFF) != 0;
    // The name is far below the limit; a longer text would be cut, never overrun.
    if (std::snprintf(name, kNameLimit, twoSystems ? "%s 1 / 2" : "%s", work) < 0) {
      std::strcpy(name, kPlaceholder);
    }
  } else if (first.code >= 0 && first.code <= kMaxParameterCode) {
    tv::platform::LoadResourceString(kParameterNameIdBase + static_cast<uint32_t>(first.code),
                                     name, kNameLimit);
  }
  return name;
}

// The unit comes from the trip's channel configuration, not from a sample.
TVSDK_API char* TVSDK_CALL GetParameterUnitsByIndex(int32_t tripIndex, int32_t channel,
                                                    char* units) {
  if (!units) return units;
  std::strcpy(units, kPlaceholder);
  if (!ValidTrip(tripIndex) || !ValidChannel(channel)) return units;
  // Codes 0 and -1 leave the placeholder: that export writes nothing for them.
  GetParameterUnits(Store().Trips()[tripIndex].paramCodes[channel], units);
  return units;
}
