// Process-wide state of the library: the last result code, the open-port flag
// and the four stores, constructed in that order when the library loads.
#ifndef TVSDK_FRAME_STATE_H
#define TVSDK_FRAME_STATE_H

#include <cstdint>

#include "TellvarSDK.h"

namespace tv {

class TripStore;
class ActivityStore;
class AccidentStore;
class DiagnosticStore;

constexpr int32_t kInitialResultCode = TVSDK_RESULT_NONE;

int32_t LastResultCode();
void SetLastResultCode(int32_t code);

// Stores a device result as the last result code; true when it is success.
inline bool KeepResult(int32_t result) {
  SetLastResultCode(result);
  return result == 0;
}

bool PortOpen();
void SetPortOpen(bool open);

TripStore& Trips();
ActivityStore& Activities();
AccidentStore& Accidents();
DiagnosticStore& Diagnostics();

// Empties the four stores in the order the host-visible clear uses.
void ClearAllStores();

}  // namespace tv

#endif
