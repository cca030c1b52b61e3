// Placeholders that keep the export table complete until these exports are
// built; delete each one as its real definition lands.
#include "TellvarSDK.h"

// Differs from the 0 that an empty trip list would give.
TVSDK_API int32_t TVSDK_CALL GetNumTripRecs(void) { return -1; }
// The 0 return leaves the caller's record unwritten, so its old contents remain.
TVSDK_API TvBool TVSDK_CALL GetTripRecord(int32_t, TripRecord*) { return 0; }
TVSDK_API int32_t TVSDK_CALL GetNumTripSamples(int32_t, int32_t) { return -1; }
TVSDK_API TvBool TVSDK_CALL GetSampleRecord(int32_t, int32_t, int32_t, SampleRecord*) { return 0; }
// The same -1 a channel without samples gives.
TVSDK_API int32_t TVSDK_CALL GetParameterCode(int32_t, int32_t) { return -1; }
// Returns the caller's own pointer with the buffer untouched, so a null comes back as null and
// text is whatever was there before.
TVSDK_API char* TVSDK_CALL GetParameterNameByIndex(int32_t, int32_t, char* name) { return name; }
TVSDK_API char* TVSDK_CALL GetParameterUnitsByIndex(int32_t, int32_t, char* units) { return units; }
// With -1 a loop from 0 up to the count runs zero times and never asks for a point.
TVSDK_API int32_t TVSDK_CALL GetNumHardBrakeSpeedRecs(int32_t) { return -1; }
TVSDK_API TvBool TVSDK_CALL GetHardBrakeSpeedRecord(int32_t, int32_t, SpeedRecord*) { return 0; }
TVSDK_API int32_t TVSDK_CALL GetNumExtremeBrakeSpeedRecs(int32_t) { return -1; }
TVSDK_API TvBool TVSDK_CALL GetExtremeBrakeSpeedRecord(int32_t, int32_t, SpeedRecord*) { return 0; }
TVSDK_API int32_t TVSDK_CALL GetNumHardAccelSpeedRecs(int32_t) { return -1; }
TVSDK_API TvBool TVSDK_CALL GetHardAccelSpeedRecord(int32_t, int32_t, SpeedRecord*) { return 0; }
// Same -1 for every trip index, valid or not.
TVSDK_API int32_t TVSDK_CALL GetNumExtremeAccelSpeedRecs(int32_t) { return -1; }
TVSDK_API TvBool TVSDK_CALL GetExtremeAccelSpeedRecord(int32_t, int32_t, SpeedRecord*) { return 0; }
