// The binding to the device library. Every device call of the SDK goes through
// Device(), so tests can stand a fake in for the linked library.
#ifndef TVSDK_DEVICE_DEVICE_H
#define TVSDK_DEVICE_DEVICE_H

#include "device/TellvarDevice.h"

namespace tv {

struct DeviceApi {
#define TELLVAR_DEVICE_FUNCTION(name) decltype(&::name) name;
#include "device/device_functions.inc"
#undef TELLVAR_DEVICE_FUNCTION
};

// The table in use: the linked device library unless a test replaced it.
const DeviceApi& Device();
// The linked device library's table.
const DeviceApi& LinkedDevice();
// Replaces the table (tests only); returns the previous one.
const DeviceApi* SetDeviceForTesting(const DeviceApi* api);

}  // namespace tv

#endif
