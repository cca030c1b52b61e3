// Port, result-code and clear exports.
#include <cstring>

#include "TellvarSDK.h"
#include "device/device.h"
#include "frame/guard.h"
#include "frame/state.h"

namespace {

// Reports the outcome of the last device call, opens and closes the port, and empties the stores
// for the host. The port exports put the device's answer through KeepResult, and the result-code
// exports read that shared code back. The text exports pass no length, so the host's buffer must
// have room for the whole text and its NUL.
void CopyText(char* destination, const char* text) {
  std::strcpy(destination, text ? text : "");
}

}  // namespace

// A null pointer from the host writes nothing and calls nothing, here as in
// every export.
TVSDK_API void TVSDK_CALL GetLastResultCode(int32_t* code) {
  if (code) *code = tv::LastResultCode();
}

TVSDK_API void TVSDK_CALL GetLastResultCodeStr(char* text) {
  if (!text) return;
  CopyText(text, tv::Device().TellvarResultDescription(tv::LastResultCode()));
}

TVSDK_API int32_t TVSDK_CALL GetLastResultCodeStringLength(int32_t code) {
  const char* text = tv::Device().TellvarResultDescription(code);
  // The NUL is not counted, so a buffer needs one byte more.
  return text ? static_cast<int32_t>(std::strlen(text)) : 0;
}

// Asks the device nothing; the answer follows whichever export last kept a result.
TVSDK_API TvBool TVSDK_CALL RunSelfTest(void) { return tv::LastResultCode() == 0; }

TVSDK_API TvBool TVSDK_CALL OpenCommPort(int32_t port) {
  if (!tv::KeepResult(tv::Device().TellvarOpenPort(port))) return false;
  tv::SetPortOpen(true);
  return true;
}

TVSDK_API TvBool TVSDK_CALL IsCommOpen(void) { return tv::PortOpen(); }

TVSDK_API TvBool TVSDK_CALL CloseCommPort(void) {
  // A failed close returns here, so IsCommOpen keeps its earlier answer.
  if (!tv::KeepResult(tv::Device().TellvarClosePort())) return false;
  tv::SetPortOpen(false);
  return true;
}

TVSDK_API char* TVSDK_CALL GetPortName(char* name) {
  if (!name) return name;
  CopyText(name, tv::Device().TellvarPortName());
  return name;
}

TVSDK_API void TVSDK_CALL ClearAllLogFiles(void) {
  tv::GuardedVoid([] { tv::ClearAllStores(); });
}
