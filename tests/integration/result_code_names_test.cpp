// The header names the result codes of the device library shipped beside the
// SDK; the simulated logger is that library, so the two lists must agree.
#include "TellvarSDK.h"
#include "sim/result_codes.h"

namespace {

using namespace tv::sim;

static_assert(TVSDK_RESULT_OK == kOk);
static_assert(TVSDK_RESULT_PORT_NOT_OPEN == kPortNotOpen);
static_assert(TVSDK_RESULT_INVALID_PORT == kInvalidPort);
static_assert(TVSDK_RESULT_BAD_ARGUMENT == kBadArgument);
static_assert(TVSDK_RESULT_BAD_IMAGE_MAGIC == kBadImageMagic);
static_assert(TVSDK_RESULT_BAD_IMAGE_VERSION == kBadImageVersion);
static_assert(TVSDK_RESULT_IMAGE_EXTENT == kImageExtent);
static_assert(TVSDK_RESULT_BAD_IMAGE_CRC == kBadImageCrc);
static_assert(TVSDK_RESULT_RECORD_OVERRUN == kRecordOverrun);
static_assert(TVSDK_RESULT_SHORT_RECORD == kShortRecord);
static_assert(TVSDK_RESULT_MEMORY_FILE_UNREADABLE == kMemoryFileUnreadable);
static_assert(TVSDK_RESULT_MEMORY_FILE_UNDECODABLE == kMemoryFileUndecodable);
static_assert(TVSDK_RESULT_ALLOCATION_FAILED == kAllocationFailed);
static_assert(TVSDK_RESULT_LOG_MEMORY_FULL == kLogMemoryFull);
static_assert(TVSDK_RESULT_BAD_CLOCK_SETTING == kBadClockSetting);
static_assert(TVSDK_RESULT_INTERNAL_ERROR == kInternalError);

}  // namespace
