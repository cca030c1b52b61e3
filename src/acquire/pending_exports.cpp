// Placeholders that keep the export table complete until these exports are
// built; delete each one as its real definition lands.
#include "TellvarSDK.h"

TVSDK_API TvBool TVSDK_CALL DownloadLogBuffer(void) { return 0; }
TVSDK_API TvBool TVSDK_CALL ImportLogs(const char*) { return 0; }
TVSDK_API int32_t TVSDK_CALL GetNumActivityRecs(void) { return -1; }
TVSDK_API TvBool TVSDK_CALL GetActivityRecord(int32_t, ActivityRecord*) { return 0; }
