// Activity log exports: reads only, LastResultCode untouched.
#include "TellvarSDK.h"
#include "frame/state.h"
#include "stores/activity_store.h"

TVSDK_API int32_t TVSDK_CALL GetNumActivityRecs(void) { return tv::Activities().GetNumRecs(); }

TVSDK_API TvBool TVSDK_CALL GetActivityRecord(int32_t index, ActivityRecord* record) {
  const ActivityRecord* stored = tv::Activities().RecordAt(index);
  // RecordAt judges the index, so a bad one gives 0 and the caller's record keeps the bytes it
  // had.
  if (!stored || !record) return 0;
  *record = *stored;
  return 1;
}
