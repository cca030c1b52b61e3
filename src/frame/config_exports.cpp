// The logger's configuration. The device speaks PIDs and interval flags, the
// host parameter codes and seconds; these exports translate between the two
// and refuse a whole configuration that does not translate.
#include <cstddef>
#include <cstring>

#include "TellvarSDK.h"
#include "device/device.h"
#include "frame/guard.h"
#include "frame/state.h"
#include "stores/catalogue.h"

namespace {

constexpr int kChannels = 5;
// Bytes of the record that GetConfigInfo owns: everything up to flagByte,
// not the padding behind it.
constexpr size_t kConfigBytesWritten = offsetof(ConfigInfoRecord, flagByte) + 1;

// Device values of the channels a set export sends, or false at the first
// code or interval without one. Codes are translated before intervals.
bool TranslateChannels(const int32_t (&codes)[kChannels], const int32_t (&seconds)[kChannels],
                       int first, int32_t (&pids)[kChannels], int32_t (&flags)[kChannels]) {
  for (int channel = first; channel < kChannels; ++channel) {
    pids[channel] = tv::PidFromParameterCode(codes[channel]);
    if (pids[channel] == -1) return false;
  }
  for (int channel = first; channel < kChannels; ++channel) {
    flags[channel] = tv::IntervalFlagFromSeconds(seconds[channel]);
    if (flags[channel] == -1) return false;
  }
  return true;
}

}  // namespace

TVSDK_API TvBool TVSDK_CALL GetConfigInfo(ConfigInfoRecord* config) {
  if (!config) return false;  // nothing sent, the last result code kept
  return tv::Guarded(false, [&] {
    std::memset(config, 0, kConfigBytesWritten);
    int32_t* pids = config->paramCodes;
    int32_t* flags = config->intervals;
    const int32_t result = tv::Device().TellvarGetConfiguration(
        &config->speedBands[0], &config->speedBands[1], &config->speedBands[2],
        &config->brakeThresholds[0], &config->brakeThresholds[1], &config->accelThresholds[0],
        &config->accelThresholds[1], &pids[0], &pids[1], &pids[2], &pids[3], &pids[4],
        &flags[0], &flags[1], &flags[2], &flags[3], &flags[4], &config->flagByte);
    // A failed read leaves whatever the device wrote, untranslated.
    if (!tv::KeepResult(result)) return false;
    for (int channel = 0; channel < kChannels; ++channel) {
      pids[channel] = tv::ParameterCodeFromPid(static_cast<uint32_t>(pids[channel]));
      flags[channel] = tv::IntervalSecondsFromFlag(static_cast<uint32_t>(flags[channel]));
    }
    return true;
  });
}

// The two trailing arguments have no device counterpart.
TVSDK_API TvBool TVSDK_CALL SetConfigInfo(double speedBand1, double speedBand2, double speedBand3,
                                          double brakeThreshold1, double brakeThreshold2,
                                          double accelThreshold1, double accelThreshold2,
                                          int32_t paramCode0, int32_t paramCode1, int32_t paramCode2,
                                          int32_t paramCode3, int32_t paramCode4,
                                          int32_t interval0, int32_t interval1, int32_t interval2,
                                          int32_t interval3, int32_t interval4, int32_t,
                                          int32_t) {
  return tv::Guarded(false, [&] {
    const int32_t codes[kChannels] = {paramCode0, paramCode1, paramCode2, paramCode3, paramCode4};
    const int32_t seconds[kChannels] = {interval0, interval1, interval2, interval3, interval4};
    int32_t pids[kChannels] = {};
    int32_t flags[kChannels] = {};
    if (!TranslateChannels(codes, seconds, 0, pids, flags)) return false;
    return tv::KeepResult(tv::Device().TellvarSetConfiguration(
        speedBand1, speedBand2, speedBand3, brakeThreshold1, brakeThreshold2, accelThreshold1,
        accelThreshold2, pids[0], pids[1], pids[2], pids[3], pids[4], flags[0], flags[1],
        flags[2], flags[3], flags[4]));
  });
}

// Channel 0 keeps its setting in the logger, so its values are not even
// looked at.
TVSDK_API TvBool TVSDK_CALL SetProgressiveConfigInfo(
    double speedBand1, double speedBand2, double speedBand3, double brakeThreshold1,
    double brakeThreshold2, double accelThreshold1, double accelThreshold2, int32_t,
    int32_t paramCode1, int32_t paramCode2, int32_t paramCode3, int32_t paramCode4, int32_t,
    int32_t interval1, int32_t interval2, int32_t interval3, int32_t interval4, int32_t,
    int32_t) {
  return tv::Guarded(false, [&] {
    const int32_t codes[kChannels] = {0, paramCode1, paramCode2, paramCode3, paramCode4};
    const int32_t seconds[kChannels] = {0, interval1, interval2, interval3, interval4};
    int32_t pids[kChannels] = {};
    int32_t flags[kChannels] = {};
    if (!TranslateChannels(codes, seconds, 1, pids, flags)) return false;
    return tv::KeepResult(tv::Device().TellvarSetProgressiveConfiguration(
        speedBand1, speedBand2, speedBand3, brakeThreshold1, brakeThreshold2, accelThreshold1,
        accelThreshold2, pids[1], pids[2], pids[3], pids[4], flags[1], flags[2], flags[3],
        flags[4]));
  });
}
