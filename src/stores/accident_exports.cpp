// Accident log exports. Speeds are converted at query time; a missing sample
// or a bad index or position gives the no-data value, which is never converted.
#include <cstdint>

#include "TellvarSDK.h"
#include "frame/guard.h"
#include "frame/state.h"
#include "stores/accident_store.h"
#include "stores/catalogue.h"
#include "units/convert.h"
#include "units/datetime.h"

namespace {

constexpr uint8_t kMissingSample = 255;
constexpr int32_t kSampleCount = TVSDK_ACCIDENT_SPEED_COUNT;

// Highest present sample, in km/h; 0 when every sample is missing.
int32_t MaxSample(const AccidentLogRecord& record) {
  int32_t max = 0;
  for (uint8_t sample : record.speedSamples) {
    if (sample != kMissingSample && sample > max) max = sample;
  }
  return max;
}

double SampleValue(uint8_t sample) {
  return sample == kMissingSample ? tv::kNoDataValue : tv::ConvertVelocity(sample);
}

}  // namespace

TVSDK_API int32_t TVSDK_CALL GetNumAccidentRecs(void) { return tv::Accidents().Count(); }

TVSDK_API TvBool TVSDK_CALL GetAccidentRecord(int32_t index, AccidentRecord* record) {
  return tv::Guarded<TvBool>(0, [&]() -> TvBool {
    const AccidentLogRecord* accident = tv::Accidents().RecordAt(index);
    if (accident == nullptr || record == nullptr) return 0;
    record->maxSpeed = tv::ConvertVelocity(MaxSample(*accident));
    record->dateTime = tv::TimeToDateTimeFields(accident->timeStamp);
    for (int32_t k = 0; k < kSampleCount; ++k) {
      record->speeds[k] = SampleValue(accident->speedSamples[k]);
    }
    return 1;
  });
}

TVSDK_API double TVSDK_CALL GetAccidentMaxSpeed(int32_t index) {
  return tv::Guarded(tv::kNoDataValue, [&] {
    const AccidentLogRecord* accident = tv::Accidents().RecordAt(index);
    return accident ? tv::ConvertVelocity(MaxSample(*accident)) : tv::kNoDataValue;
  });
}

TVSDK_API double TVSDK_CALL GetAccidentSpeedAt(int32_t index, int32_t position) {
  return tv::Guarded(tv::kNoDataValue, [&] {
    const AccidentLogRecord* accident = tv::Accidents().RecordAt(index);
    if (accident == nullptr || position < 0 || position >= kSampleCount) return tv::kNoDataValue;
    // Positions count back from the newest sample.
    return SampleValue(accident->speedSamples[kSampleCount - 1 - position]);
  });
}
