// `tellvar device save`.
#ifndef TELLVAR_TOOL_DEVICE_SAVE_H
#define TELLVAR_TOOL_DEVICE_SAVE_H

#include <cstdint>

namespace CLI {
class App;
}

namespace tellvar {

// Adds `save` under `device`; `port` is the device command's --port, read when it runs.
void AddDeviceSaveCommand(CLI::App* device, const int32_t* port);

}  // namespace tellvar

#endif
