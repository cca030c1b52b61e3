/*
 * Routes device calls through one table pointer, which starts at the linked library's functions.
 */
#include "device/device.h"

namespace tv {
namespace {

const DeviceApi kLinked = {
#define TELLVAR_DEVICE_FUNCTION(name) &::name,
#include "device/device_functions.inc"
#undef TELLVAR_DEVICE_FUNCTION
};

const DeviceApi* g_device = &kLinked;

}  // namespace

const DeviceApi& Device() { return *g_device; }
const DeviceApi& LinkedDevice() { return kLinked; }

const DeviceApi* SetDeviceForTesting(const DeviceApi* api) {
  const DeviceApi* previous = g_device;
  // Only the pointer is kept, so the table must outlive its use.
  g_device = api ? api : &kLinked;
  return previous;
}

}  // namespace tv
