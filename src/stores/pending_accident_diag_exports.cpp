// Placeholders that keep the export table complete until these exports are
// built; delete each one as its real definition lands.
#include "TellvarSDK.h"

TVSDK_API int32_t TVSDK_CALL GetNumAccidentRecs(void) { return -1; }
TVSDK_API TvBool TVSDK_CALL GetAccidentRecord(int32_t, AccidentRecord*) { return 0; }
TVSDK_API double TVSDK_CALL GetAccidentMaxSpeed(int32_t) { return -32768.0; }
TVSDK_API double TVSDK_CALL GetAccidentSpeedAt(int32_t, int32_t) { return -32768.0; }
TVSDK_API int32_t TVSDK_CALL GetNumDiagnosticRecs(void) { return -1; }
TVSDK_API TvBool TVSDK_CALL GetDiagnosticRecord(int32_t, DiagnosticRecord*) { return 0; }
TVSDK_API TvBool TVSDK_CALL GetTroubleCode(int32_t, uint32_t*) { return 0; }
TVSDK_API TvBool TVSDK_CALL GetTroubleCodeStr(int32_t, char*) { return 0; }
TVSDK_API char* TVSDK_CALL GetDiagnosticDescription(int32_t, char* text) { return text; }
