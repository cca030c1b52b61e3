// The SDK as the fuzz targets that go through its exports see it: the
// simulated logger's functions as the device (called in-process, so a
// finding's stack is whole), and empty stores before every input.
#ifndef TV_FUZZ_SDK_SESSION_H
#define TV_FUZZ_SDK_SESSION_H

#include <string>

#include "TellvarSDK.h"
#include "device/device.h"
#include "reliability/store_snapshot.h"
#include "sim/logger.h"

namespace tvfuzz {

inline const tv::DeviceApi kSimulatedLogger = {
#define TELLVAR_DEVICE_FUNCTION(name) &tv::sim::name,
#include "device/device_functions.inc"
#undef TELLVAR_DEVICE_FUNCTION
};

// Installs the device once and empties the stores; returns the snapshot of
// empty stores, which a failed acquisition must leave.
inline const std::string& BeginInput() {
  static const std::string empty = [] {
    tv::SetDeviceForTesting(&kSimulatedLogger);
    ClearAllLogFiles();
    return tvrel::SnapshotStores();
  }();
  ClearAllLogFiles();
  return empty;
}

}  // namespace tvfuzz

#endif
