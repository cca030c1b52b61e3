// Placeholders that keep the export table complete until these exports are
// built; delete each one as its real definition lands.
#include "TellvarSDK.h"

// Answers the device and configuration exports with a constant 0, the value a failed call returns.
// The bodies ignore their arguments, so output records and buffers keep what the host had in them.
// They make no device call and keep no result, so the last result code stays that of an earlier
// call. A second definition of the same export in one link would collide with its placeholder.
TVSDK_API TvBool TVSDK_CALL GetSerialNumber(char*) { return 0; }
TVSDK_API TvBool TVSDK_CALL GetDateTime(DateTimeFields*) { return 0; }
TVSDK_API TvBool TVSDK_CALL SetDateTime(const DateTimeFields*) { return 0; }
TVSDK_API TvBool TVSDK_CALL SetProgressiveDateTime(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL GetTellvarVersionInfo(IdentityRecord*) { return 0; }
TVSDK_API TvBool TVSDK_CALL EnableLED(intptr_t) { return 0; }
// For a query, this 0 cannot be told apart from a device call that failed.
TVSDK_API TvBool TVSDK_CALL IsLEDEnabled(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL EnableBeep(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL IsBeepEnabled(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL EnableVinMode(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL IsVinModeEnabled(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL SetCarType(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL GetCarType(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL GetTroubleByte(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL GetMemoryInformation(intptr_t, intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL ClearLogs(void) { return 0; }
TVSDK_API TvBool TVSDK_CALL ClearAccidentLogs(void) { return 0; }
TVSDK_API TvBool TVSDK_CALL ClearTroubleCodes(intptr_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL GetConfigInfo(ConfigInfoRecord*) { return 0; }
// The twelve integers are five parameter codes, five intervals and two unused values.
TVSDK_API TvBool TVSDK_CALL SetConfigInfo(double, double, double, double, double, double, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
TVSDK_API TvBool TVSDK_CALL SetProgressiveConfigInfo(double, double, double, double, double, double, double, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) { return 0; }
