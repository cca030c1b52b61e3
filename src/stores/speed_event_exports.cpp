// Speed points of the four speed-event kinds. The series lists hold one
// series per trip started and not discarded, so unlike the trip queries these
// also reach the trip that is still open (at index GetNumTripRecs()).
#include <cstdint>
#include <cstring>
#include <vector>

#include "TellvarSDK.h"
#include "frame/state.h"
#include "stores/trip_store.h"
#include "units/convert.h"
#include "units/datetime.h"

namespace {

using tv::SpeedEventKind;
using tv::SpeedEventSeries;

const SpeedEventSeries* SeriesOf(SpeedEventKind kind, int32_t tripIndex) {
  const std::vector<SpeedEventSeries>& list = *tv::Trips().Series(kind);
  if (tripIndex < 0 || tripIndex >= static_cast<int32_t>(list.size())) return nullptr;
  return &list[tripIndex];
}

int32_t CountPoints(SpeedEventKind kind, int32_t tripIndex) {
  const SpeedEventSeries* series = SeriesOf(kind, tripIndex);
  return series ? static_cast<int32_t>(series->pointSpeeds.size()) : -1;
}

// Truncation toward zero to a stamp; what cannot be a stamp becomes one that
// converts to the fallback fields.
uint32_t StampOf(double t) {
  if (!(t > -2147483649.0 && t < 4294967296.0)) return 0x80000000u;
  return static_cast<uint32_t>(static_cast<int64_t>(t));
}

TvBool ReadPoint(SpeedEventKind kind, int32_t tripIndex, int32_t index, SpeedRecord* record) {
  const SpeedEventSeries* series = SeriesOf(kind, tripIndex);
  if (!record || !series || index < 0 || index >= static_cast<int32_t>(series->pointSpeeds.size())) return 0;
  // The point sits on the channel-0 sample grid: after the samples that preceded it.
  const double t = static_cast<double>(series->slotIndexes[index]) * series->slotStep +
                   static_cast<double>(series->tripStartTime);
  SpeedRecord filled;
  filled.dateTime = tv::TimeToDateTimeFields(StampOf(t));
  filled.speed = tv::ConvertVelocity(static_cast<double>(series->pointSpeeds[index]));
  std::memcpy(record, &filled, sizeof filled);
  return 1;
}

}  // namespace

TVSDK_API int32_t TVSDK_CALL GetNumHardBrakeSpeedRecs(int32_t tripIndex) {
  return CountPoints(SpeedEventKind::kHardBrake, tripIndex);
}

TVSDK_API TvBool TVSDK_CALL GetHardBrakeSpeedRecord(int32_t tripIndex, int32_t index,
                                                    SpeedRecord* record) {
  return ReadPoint(SpeedEventKind::kHardBrake, tripIndex, index, record);
}

TVSDK_API int32_t TVSDK_CALL GetNumExtremeBrakeSpeedRecs(int32_t tripIndex) {
  return CountPoints(SpeedEventKind::kExtremeBrake, tripIndex);
}

TVSDK_API TvBool TVSDK_CALL GetExtremeBrakeSpeedRecord(int32_t tripIndex, int32_t index,
                                                       SpeedRecord* record) {
  return ReadPoint(SpeedEventKind::kExtremeBrake, tripIndex, index, record);
}

TVSDK_API int32_t TVSDK_CALL GetNumHardAccelSpeedRecs(int32_t tripIndex) {
  return CountPoints(SpeedEventKind::kHardAccel, tripIndex);
}

TVSDK_API TvBool TVSDK_CALL GetHardAccelSpeedRecord(int32_t tripIndex, int32_t index,
                                                    SpeedRecord* record) {
  return ReadPoint(SpeedEventKind::kHardAccel, tripIndex, index, record);
}

TVSDK_API int32_t TVSDK_CALL GetNumExtremeAccelSpeedRecs(int32_t tripIndex) {
  return CountPoints(SpeedEventKind::kExtremeAccel, tripIndex);
}

TVSDK_API TvBool TVSDK_CALL GetExtremeAccelSpeedRecord(int32_t tripIndex, int32_t index,
                                                       SpeedRecord* record) {
  return ReadPoint(SpeedEventKind::kExtremeAccel, tripIndex, index, record);
}
