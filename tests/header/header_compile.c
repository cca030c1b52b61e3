/* Compiled as every C and C++ dialect the header promises, warnings as
 * errors: the header alone, its layout checks, and a host's use of its
 * names. With TVSDK_CHECK_FALSE_ASSERTION the file must not compile, which
 * shows that the layout checks can fail at all. */
#include "TellvarSDK.h"

#ifdef TVSDK_CHECK_FALSE_ASSERTION
TVSDK_ASSERT_SIZE(DateTimeFields, 25);
#endif

/* Buffers sized by name, as a host sizes them. */
static char g_unit[TVSDK_UNIT_TEXT_SIZE];
static char g_date[TVSDK_DATE_TEXT_SIZE];

/* Calls are type-checked through pointers; nothing is linked. */
typedef char* (TVSDK_CALL *UnitTextFunction)(char*);
typedef char* (TVSDK_CALL *DateTextFunction)(const DateTimeFields*, char*, int32_t);

int TvHeaderUse(UnitTextFunction unitText, DateTextFunction dateText);

int TvHeaderUse(UnitTextFunction unitText, DateTextFunction dateText) {
  DateTimeFields fields = {2006, 9, 5, 14, 7, 0};
  TvBool ok = TVSDK_FALSE;
  double noData = TVSDK_NO_DATA_VALUE;
  int32_t parameter = TVSDK_PARAM_BATTERY_VOLTAGE;
  const char* none = TVSDK_NO_TEXT;
  unitText(g_unit);
  dateText(&fields, g_date, TVSDK_DATE_YEAR_MONTH_DAY);
  if (g_unit[0] == (char)0xB0) ok = TVSDK_TRUE;
  return ok + (noData < 0.0) + (parameter == TVSDK_PARAM_LAST) + (none[0] == '-') +
         TVSDK_UNIT_GRADIANS + TVSDK_CATEGORY_COUNT + TVSDK_PRESET_US + TVSDK_CLOCK_24_HOUR +
         TVSDK_RESULT_NONE + TVSDK_ACTIVITY_CONFIGURATION_UNCHANGED + TVSDK_NOT_FOUND +
         TVSDK_CHANNEL_COUNT + TVSDK_ACCIDENT_SPEED_COUNT;
}
