/*
 * TellvarSDK: host-side interface to the Tellvar OBD-II data logger.
 *
 * This header is the whole interface and its manual: every number a host
 * passes or reads has a name below, and every export says what it writes,
 * how big the host's buffer must be and what a failure leaves. It compiles
 * as C89 and later and as C++98 and later.
 *
 * ABI conventions, stated once for every declaration below:
 *  - Calling convention: stdcall on 32-bit Windows (exported only under the
 *    decorated names _Name@N); the platform's C convention elsewhere.
 *  - Booleans are one byte (TvBool): TVSDK_TRUE or TVSDK_FALSE. A host that
 *    reads one as a 32-bit value must mask it to the low 8 bits.
 *  - Buffers belong to the host. No export takes a buffer size unless it says
 *    so; each text export names the TVSDK_..._SIZE its buffer needs. The
 *    library never hands the host memory to release.
 *  - Texts are 8-bit Windows-1252, NUL-terminated, the same bytes on every
 *    system and under every code page (the degree sign is 0xB0, the
 *    superscript two 0xB2).
 *  - Records are fixed little-endian layouts with IEEE 754 binary64 doubles;
 *    their sizes and offsets are asserted below.
 *  - "No value": TVSDK_NOT_FOUND (-1) for counts, codes and look-ups;
 *    TVSDK_NO_DATA_VALUE (-32768.0) for doubles; TVSDK_NO_TEXT ("-----") for
 *    names and descriptions.
 *  - Null pointers: an export given a null pointer for any pointer argument
 *    writes nothing, sends nothing to the logger, leaves the stores and the
 *    last result code as they were, and returns its failure value (TVSDK_FALSE;
 *    a text export returns the null pointer it was given).
 *  - Result codes: only the exports that wrap one device operation (the
 *    Device sections, OpenCommPort and CloseCommPort) change the last result
 *    code, and only when they reach the device. Query, unit, text and
 *    acquisition exports never change it.
 *  - Record getters fail on a bad index (negative or not below the count)
 *    and then leave the host's record as it was.
 *  - The open trip: a trip becomes visible to the trip queries once the log
 *    has closed it. A trip still open at the end of a log is held back (it
 *    may go on in the next download) and only the speed-event exports reach
 *    it, at trip index GetNumTripRecs().
 *  - The library is not thread-safe: call one export at a time.
 *  - ImportLogs and DownloadLogBuffer of a large log run a second thread
 *    inside the call (freeing the device library's blocks), and ImportLogs
 *    reads a file of 16 MiB or more with up to eight threads (no more than
 *    the processor has), each a stretch of its lines. Every thread has
 *    ended when the call returns, and where none can be started the call
 *    does the same work alone, with the same result.
 */
#ifndef TELLVARSDK_H
#define TELLVARSDK_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define TVSDK_CALL __stdcall
#define TVSDK_VISIBLE
#else
#define TVSDK_CALL
#define TVSDK_VISIBLE __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define TVSDK_EXTERN_C extern "C"
#else
#define TVSDK_EXTERN_C
#endif

/* Linkage and calling convention of every export, on declaration and definition. */
#define TVSDK_API TVSDK_EXTERN_C TVSDK_VISIBLE

/* A compile-time check that works in every C and C++ dialect: a false
 * condition declares an array of negative size. */
#define TVSDK_STATIC_ASSERT(cond, name) typedef char tvsdk_assert_##name[(cond) ? 1 : -1]

typedef uint8_t TvBool;
#define TVSDK_FALSE 0
#define TVSDK_TRUE 1

/* ---- No value ------------------------------------------------------------ */

/* A count, code, index or look-up that has nothing to give. */
#define TVSDK_NOT_FOUND (-1)
/* A double that has nothing to give; never converted into a unit. */
#define TVSDK_NO_DATA_VALUE (-32768.0)
/* A name or description that has nothing to give. */
#define TVSDK_NO_TEXT "-----"
/* DateTimeFields of a time stamp that has no local time: 9999-99-09 99:99:99
 * (the day is 9). They sort after every real date. */
#define TVSDK_FALLBACK_YEAR 9999
#define TVSDK_FALLBACK_MONTH 99
#define TVSDK_FALLBACK_DAY 9
#define TVSDK_FALLBACK_TIME 99 /* hour, minute and second */

/* ---- Result codes -------------------------------------------------------- */

/* The last result code before any device call was kept. */
#define TVSDK_RESULT_NONE (-32768)
#define TVSDK_RESULT_OK 0
/* Codes of the device library shipped beside the SDK (Tellvar.dll,
 * libtellvar.so). Another device library may use other numbers: show a code
 * with GetLastResultCodeStr rather than by these names. */
#define TVSDK_RESULT_PORT_NOT_OPEN 1
#define TVSDK_RESULT_INVALID_PORT 2
#define TVSDK_RESULT_BAD_ARGUMENT 3
#define TVSDK_RESULT_BAD_IMAGE_MAGIC 4
#define TVSDK_RESULT_BAD_IMAGE_VERSION 5
#define TVSDK_RESULT_IMAGE_EXTENT 6
#define TVSDK_RESULT_BAD_IMAGE_CRC 7
#define TVSDK_RESULT_RECORD_OVERRUN 8
#define TVSDK_RESULT_SHORT_RECORD 9
#define TVSDK_RESULT_MEMORY_FILE_UNREADABLE 10
#define TVSDK_RESULT_MEMORY_FILE_UNDECODABLE 11
#define TVSDK_RESULT_ALLOCATION_FAILED 12
#define TVSDK_RESULT_LOG_MEMORY_FULL 13
#define TVSDK_RESULT_BAD_CLOCK_SETTING 14
#define TVSDK_RESULT_INTERNAL_ERROR 15

/* ---- Text sizes ---------------------------------------------------------- */

/* Bytes of the host's buffer for each text export: the longest text it can
 * write and its NUL. */
#define TVSDK_PORT_NAME_SIZE 16          /* GetPortName */
#define TVSDK_SERIAL_NUMBER_SIZE 9       /* GetSerialNumber: exactly 8 characters and a NUL */
#define TVSDK_SDK_VERSION_SIZE 12        /* GetSDKVersion, version */
#define TVSDK_BUILD_DATE_SIZE 100        /* GetSDKVersion, date */
#define TVSDK_CHANNEL_NAME_SIZE 100      /* GetParameterNameByIndex */
#define TVSDK_PARAMETER_NAME_SIZE 50     /* GetParameterName */
#define TVSDK_UNIT_TEXT_SIZE 20          /* GetParameterUnits(ByIndex), Get...UnitStr */
#define TVSDK_FUEL_STATUS_TEXT_SIZE 22   /* GetFuelStatusStr */
#define TVSDK_TROUBLE_CODE_TEXT_SIZE 10  /* GetTroubleCodeStr */
#define TVSDK_DESCRIPTION_SIZE 200       /* GetDiagnosticDescription */
#define TVSDK_TIME_TEXT_SIZE 9           /* GetTimeStr */
#define TVSDK_DATE_TEXT_SIZE 11          /* GetDateStr */
/* GetLastResultCodeStr: GetLastResultCodeStringLength(code) + 1 bytes.
 * GetSDKVersionComment: length + 1 bytes. */

/* ---- Counts -------------------------------------------------------------- */

#define TVSDK_CHANNEL_COUNT 5         /* sample channels of a trip, 0 to 4 */
#define TVSDK_ACCIDENT_SPEED_COUNT 20 /* speeds of an accident's trace */

/* ---- Parameter codes ----------------------------------------------------- */

/* The engine parameters a channel samples (TripRecord.paramCodes,
 * SampleRecord.code, GetParameterName, SetConfigInfo), with the unit category
 * each value is converted into. */
#define TVSDK_PARAM_NONE 0                       /* no parameter; name "-----" */
#define TVSDK_PARAM_VEHICLE_SPEED 1              /* velocity */
#define TVSDK_PARAM_ENGINE_SPEED 2               /* angular velocity */
#define TVSDK_PARAM_THROTTLE_POSITION 3          /* percent */
#define TVSDK_PARAM_COOLANT_TEMPERATURE 4        /* temperature */
#define TVSDK_PARAM_ENGINE_LOAD 5                /* percent */
#define TVSDK_PARAM_INTAKE_MANIFOLD_PRESSURE 6   /* pressure */
#define TVSDK_PARAM_AIR_FLOW_RATE 7              /* mass flow */
#define TVSDK_PARAM_INTAKE_AIR_TEMPERATURE 8     /* temperature */
#define TVSDK_PARAM_TIMING_ADVANCE 9             /* angle */
#define TVSDK_PARAM_FUEL_PRESSURE 10             /* pressure */
#define TVSDK_PARAM_FUEL_SYSTEM_STATUS 11        /* status bytes: GetFuelStatusStr */
#define TVSDK_PARAM_SHORT_TERM_FUEL_TRIM_B1 12   /* percent, no unit text */
#define TVSDK_PARAM_SHORT_TERM_FUEL_TRIM_B2 13
#define TVSDK_PARAM_LONG_TERM_FUEL_TRIM_B1 14
#define TVSDK_PARAM_LONG_TERM_FUEL_TRIM_B2 15
#define TVSDK_PARAM_O2_VOLTAGE_B1_S1 16          /* voltage, 16 to 23 */
#define TVSDK_PARAM_O2_VOLTAGE_B1_S2 17
#define TVSDK_PARAM_O2_VOLTAGE_B1_S3 18
#define TVSDK_PARAM_O2_VOLTAGE_B1_S4 19
#define TVSDK_PARAM_O2_VOLTAGE_B2_S1 20
#define TVSDK_PARAM_O2_VOLTAGE_B2_S2 21
#define TVSDK_PARAM_O2_VOLTAGE_B2_S3 22
#define TVSDK_PARAM_O2_VOLTAGE_B2_S4 23
#define TVSDK_PARAM_BATTERY_VOLTAGE 24           /* voltage */
#define TVSDK_PARAM_LAST 24

/* Fuel system status bytes (the low byte of a TVSDK_PARAM_FUEL_SYSTEM_STATUS
 * value is system 1, the next byte system 2; 0 means no second system). */
#define TVSDK_FUEL_OPEN_LOOP 1              /* not yet ready for closed loop */
#define TVSDK_FUEL_CLOSED_LOOP 2
#define TVSDK_FUEL_OPEN_LOOP_DRIVING 4      /* power enrichment, deceleration */
#define TVSDK_FUEL_OPEN_LOOP_FAULT 8
#define TVSDK_FUEL_CLOSED_LOOP_SENSOR_FAULT 16

/* Sampling intervals in seconds (TripRecord.intervals, ConfigInfoRecord,
 * SetConfigInfo). A logger may report 1 s; it cannot be sent. */
#define TVSDK_INTERVAL_1S 1
#define TVSDK_INTERVAL_5S 5
#define TVSDK_INTERVAL_10S 10
#define TVSDK_INTERVAL_20S 20
#define TVSDK_INTERVAL_30S 30
#define TVSDK_INTERVAL_60S 60

/* ---- Activity codes (ActivityRecord.activityCode) ------------------------ */

#define TVSDK_ACTIVITY_CONNECTED 0
#define TVSDK_ACTIVITY_DISCONNECTED 1
#define TVSDK_ACTIVITY_DISCONNECTED_DURING_TRIP 2
#define TVSDK_ACTIVITY_DATE_TIME_ALTERED 4
#define TVSDK_ACTIVITY_CLEARED 5
#define TVSDK_ACTIVITY_LOGS_DOWNLOADED 6
#define TVSDK_ACTIVITY_CONNECTED_TO_PC 7
#define TVSDK_ACTIVITY_EMISSION_SENSORS_CHECKED 8
/* A configuration change, by the first group that changed. */
#define TVSDK_ACTIVITY_SPEED_BANDS_ALTERED (-1)
#define TVSDK_ACTIVITY_BRAKING_THRESHOLDS_ALTERED (-2)
#define TVSDK_ACTIVITY_ACCELERATION_THRESHOLDS_ALTERED (-3)
#define TVSDK_ACTIVITY_PARAMETERS_ALTERED (-4)
#define TVSDK_ACTIVITY_SAMPLING_INTERVALS_ALTERED (-5)
#define TVSDK_ACTIVITY_CONFIGURATION_UNCHANGED (-6)

/* ---- Units --------------------------------------------------------------- */

/* Unit identifiers: one numbering across the nine categories. The text of
 * each is in quotes; the native unit of each category, which the stores keep
 * and which is selected when the library loads, is marked. */
/* Temperature (SetTempUnit) */
#define TVSDK_UNIT_FAHRENHEIT 0               /* "\260F" */
#define TVSDK_UNIT_CELSIUS 1                  /* "\260C", native */
#define TVSDK_UNIT_KELVIN 2                   /* "K" */
/* Velocity (SetVelocityUnit) */
#define TVSDK_UNIT_FEET_PER_SECOND 3          /* "ft/s" */
#define TVSDK_UNIT_METRES_PER_SECOND 4        /* "m/s" */
#define TVSDK_UNIT_MPH 5                      /* "MPH" */
#define TVSDK_UNIT_KPH 6                      /* "kph", native */
/* Angular velocity (SetAngleVelocityUnit) */
#define TVSDK_UNIT_RPM 7                      /* "RPM", native */
#define TVSDK_UNIT_HZ 8                       /* "Hz" (revolutions per second) */
/* Distance (SetDistanceUnit) */
#define TVSDK_UNIT_FEET 9                     /* "ft" */
#define TVSDK_UNIT_METRES 10                  /* "m" */
#define TVSDK_UNIT_MILES 11                   /* "Miles" */
#define TVSDK_UNIT_KILOMETRES 12              /* "km", native */
/* Voltage (SetVoltageUnit) */
#define TVSDK_UNIT_VOLTS 13                   /* "V", native */
#define TVSDK_UNIT_MILLIVOLTS 14              /* "mV" */
/* Acceleration (SetAccelerationUnit) */
#define TVSDK_UNIT_G 15                       /* "G", native */
#define TVSDK_UNIT_METRES_PER_SECOND_SQUARED 16 /* "m/s\262" */
#define TVSDK_UNIT_FEET_PER_SECOND_SQUARED 17 /* "ft/s\262" */
/* Mass flow (SetMassFlowUnit) */
#define TVSDK_UNIT_KILOGRAMS_PER_SECOND 18    /* "kg/s" */
#define TVSDK_UNIT_GRAMS_PER_SECOND 19        /* "g/s", native */
#define TVSDK_UNIT_POUNDS_PER_SECOND 20       /* "lbm/s" */
/* Pressure (SetPressureUnit) */
#define TVSDK_UNIT_PASCAL 21                  /* "Pa" */
#define TVSDK_UNIT_KILOPASCAL 22              /* "kPa", native */
#define TVSDK_UNIT_MEGAPASCAL 23              /* "MPa" */
#define TVSDK_UNIT_GIGAPASCAL 24              /* "GPa" */
#define TVSDK_UNIT_PSI 25                     /* "psi" */
#define TVSDK_UNIT_KPSI 26                    /* "Kpsi" */
#define TVSDK_UNIT_MPSI 27                    /* "Mpsi" */
#define TVSDK_UNIT_INCHES_MERCURY 28          /* "inHg" */
#define TVSDK_UNIT_MILLIMETRES_MERCURY 29     /* "mmHg" */
#define TVSDK_UNIT_INCHES_WATER 30            /* "inH20" (digit zero) */
/* Angle (SetAngleUnit) */
#define TVSDK_UNIT_RADIANS 31                 /* "rad" */
#define TVSDK_UNIT_DEGREES 32                 /* "deg", native */
#define TVSDK_UNIT_GRADIANS 33                /* "grad" */

/* The nine unit categories, in the order of the setter and text exports. No
 * export takes one; they name the groups above. */
#define TVSDK_CATEGORY_TEMPERATURE 0
#define TVSDK_CATEGORY_VELOCITY 1
#define TVSDK_CATEGORY_ANGLE_VELOCITY 2
#define TVSDK_CATEGORY_DISTANCE 3
#define TVSDK_CATEGORY_VOLTAGE 4
#define TVSDK_CATEGORY_ACCELERATION 5
#define TVSDK_CATEGORY_MASS_FLOW 6
#define TVSDK_CATEGORY_PRESSURE 7
#define TVSDK_CATEGORY_ANGLE 8
#define TVSDK_CATEGORY_COUNT 9

/* Presets of SetUnits. Metric is the native units but for mass flow, which
 * it sets to kg/s (the library loads with g/s). */
#define TVSDK_PRESET_SI 0     /* K, m/s, Hz, m, V, m/s\262, kg/s, Pa, rad */
#define TVSDK_PRESET_METRIC 1 /* \260C, kph, RPM, km, V, G, kg/s, kPa, deg */
#define TVSDK_PRESET_US 2     /* \260F, MPH, RPM, Miles, V, G, lbm/s, psi, deg */

/* ---- Date and time text -------------------------------------------------- */

/* Clock forms of GetTimeStr: any value other than 0 gives the 24-hour form. */
#define TVSDK_CLOCK_12_HOUR 0 /* "2:07 PM", "12:30 AM" */
#define TVSDK_CLOCK_24_HOUR 1 /* "14:07", " 9:05" (hour padded with a blank) */
/* Date orders of GetDateStr: any value other than 3 and 4 gives month/day/year. */
#define TVSDK_DATE_MONTH_DAY_YEAR 2 /* "09/05/2006" */
#define TVSDK_DATE_DAY_MONTH_YEAR 3 /* "05/09/2006" */
#define TVSDK_DATE_YEAR_MONTH_DAY 4 /* "2006/09/05" */

/* ---- Records ------------------------------------------------------------ */

/* Local date and time; the same six integers serve as a trip's duration. */
typedef struct DateTimeFields {
  int32_t year;   /* full year, e.g. 2006; TVSDK_FALLBACK_... when a stamp has no local time */
  int32_t month;  /* 1 to 12 */
  int32_t day;    /* 1 to 31 */
  int32_t hour;   /* 0 to 23 */
  int32_t minute;
  int32_t second;
} DateTimeFields;

/* A trip as GetTripRecord fills it (248 bytes). Speeds, distance and the
 * thresholds are in the selected units; everything else is as recorded. */
typedef struct TripRecord {
  DateTimeFields startTime;
  DateTimeFields endTime;
  DateTimeFields duration;     /* hour, minute, second of the length; year, month, day 0 */
  uint8_t vin[18];             /* as recorded; not NUL-terminated */
  uint8_t reserved0[2];
  int32_t mode;                /* 0 to 4 as recorded, or TVSDK_NOT_FOUND */
  double maxSpeed;
  double avgSpeed;
  double distance;
  uint32_t hardBrakeCount;
  uint32_t extremeBrakeCount;
  uint32_t hardAccelCount;
  uint32_t extremeAccelCount;
  int32_t paramCodes[5];       /* TVSDK_PARAM_... of each channel, TVSDK_NOT_FOUND when unknown */
  int32_t intervals[5];        /* TVSDK_INTERVAL_... seconds, TVSDK_NOT_FOUND when unknown */
  uint8_t channelFlags[5];
  uint8_t reserved1[3];
  double speedBands[3];        /* selected velocity unit */
  double brakeThresholds[2];   /* selected acceleration unit */
  double accelThresholds[2];   /* selected acceleration unit */
  uint8_t disconnected;        /* 1 when the trip was cut off by a disconnect */
  uint8_t reserved2[7];
} TripRecord;

/* One sample of a channel (16 bytes). */
typedef struct SampleRecord {
  int32_t code;        /* TVSDK_PARAM_..., TVSDK_NOT_FOUND when unknown */
  float timeOffset;    /* seconds from the trip start */
  double value;        /* scaled and converted into the selected unit */
} SampleRecord;

/* A speed point of a hard or extreme braking or acceleration (32 bytes). */
typedef struct SpeedRecord {
  DateTimeFields dateTime;
  double speed;        /* selected velocity unit */
} SpeedRecord;

/* One activity-log entry (80 bytes). */
typedef struct ActivityRecord {
  DateTimeFields dateTime;
  int32_t activityCode;  /* TVSDK_ACTIVITY_... */
  char description[50];  /* NUL-terminated, at most 49 characters */
  uint8_t reserved[2];
} ActivityRecord;

/* One accident with its speed trace (192 bytes). */
typedef struct AccidentRecord {
  DateTimeFields dateTime;
  double maxSpeed;     /* selected velocity unit */
  double speeds[20];   /* sample 0 first; TVSDK_NO_DATA_VALUE where one is missing */
} AccidentRecord;

#pragma pack(push, 4)
/* A trouble code with its freeze frame (628 bytes). Values a freeze frame did
 * not supply hold TVSDK_NO_DATA_VALUE. */
typedef struct DiagnosticRecord {
  DateTimeFields dateTime;
  char troubleCodeText[20];      /* e.g. "P0301" */
  char description[200];         /* or TVSDK_NO_TEXT */
  uint8_t reserved[4];
  double fuelPressure;           /* selected pressure unit */
  double intakeManifoldPressure; /* selected pressure unit */
  double coolantTemperature;     /* selected temperature unit */
  double engineLoad;             /* percent */
  double engineSpeed;            /* selected angular velocity unit */
  double vehicleSpeed;           /* selected velocity unit */
  double shortTermFuelTrimBank1; /* percent */
  double shortTermFuelTrimBank2;
  double longTermFuelTrimBank1;
  double longTermFuelTrimBank2;
  char fuelSystem1Status[150];   /* long status text, or TVSDK_NO_TEXT */
  char fuelSystem2Status[150];
} DiagnosticRecord;
#pragma pack(pop)

/* The logger's identity (52 bytes). */
typedef struct IdentityRecord {
  char identityText1[9];
  char identityText2[8];
  char versionText1[12];  /* "%d.%d.%d" of the device library's version */
  char versionText2[15];  /* "%d.%d.%d" of the logger's firmware version */
  int32_t identityValue1;
  int32_t identityValue2;
} IdentityRecord;

/* The logger's configuration. GetConfigInfo writes its first 97 bytes. */
typedef struct ConfigInfoRecord {
  double speedBands[3];
  double brakeThresholds[2];
  double accelThresholds[2];
  int32_t paramCodes[5];  /* TVSDK_PARAM_...; TVSDK_NOT_FOUND where the logger's has no code */
  int32_t intervals[5];   /* seconds; TVSDK_NOT_FOUND where the logger's flag has no value */
  uint8_t flagByte;
} ConfigInfoRecord;

#define TVSDK_ASSERT_SIZE(type, size) TVSDK_STATIC_ASSERT(sizeof(type) == (size), type##_size)
#define TVSDK_ASSERT_LAYOUT(type, field, offset) \
  TVSDK_STATIC_ASSERT(offsetof(type, field) == (offset), type##_##field)

TVSDK_ASSERT_SIZE(DateTimeFields, 24);
TVSDK_ASSERT_LAYOUT(DateTimeFields, second, 20);

TVSDK_ASSERT_SIZE(TripRecord, 248);
TVSDK_ASSERT_LAYOUT(TripRecord, startTime, 0);
TVSDK_ASSERT_LAYOUT(TripRecord, endTime, 24);
TVSDK_ASSERT_LAYOUT(TripRecord, duration, 48);
TVSDK_ASSERT_LAYOUT(TripRecord, vin, 72);
TVSDK_ASSERT_LAYOUT(TripRecord, mode, 92);
TVSDK_ASSERT_LAYOUT(TripRecord, maxSpeed, 96);
TVSDK_ASSERT_LAYOUT(TripRecord, avgSpeed, 104);
TVSDK_ASSERT_LAYOUT(TripRecord, distance, 112);
TVSDK_ASSERT_LAYOUT(TripRecord, hardBrakeCount, 120);
TVSDK_ASSERT_LAYOUT(TripRecord, extremeBrakeCount, 124);
TVSDK_ASSERT_LAYOUT(TripRecord, hardAccelCount, 128);
TVSDK_ASSERT_LAYOUT(TripRecord, extremeAccelCount, 132);
TVSDK_ASSERT_LAYOUT(TripRecord, paramCodes, 136);
TVSDK_ASSERT_LAYOUT(TripRecord, intervals, 156);
TVSDK_ASSERT_LAYOUT(TripRecord, channelFlags, 176);
TVSDK_ASSERT_LAYOUT(TripRecord, speedBands, 184);
TVSDK_ASSERT_LAYOUT(TripRecord, brakeThresholds, 208);
TVSDK_ASSERT_LAYOUT(TripRecord, accelThresholds, 224);
TVSDK_ASSERT_LAYOUT(TripRecord, disconnected, 240);

TVSDK_ASSERT_SIZE(SampleRecord, 16);
TVSDK_ASSERT_LAYOUT(SampleRecord, code, 0);
TVSDK_ASSERT_LAYOUT(SampleRecord, timeOffset, 4);
TVSDK_ASSERT_LAYOUT(SampleRecord, value, 8);

TVSDK_ASSERT_SIZE(SpeedRecord, 32);
TVSDK_ASSERT_LAYOUT(SpeedRecord, dateTime, 0);
TVSDK_ASSERT_LAYOUT(SpeedRecord, speed, 24);

TVSDK_ASSERT_SIZE(ActivityRecord, 80);
TVSDK_ASSERT_LAYOUT(ActivityRecord, dateTime, 0);
TVSDK_ASSERT_LAYOUT(ActivityRecord, activityCode, 24);
TVSDK_ASSERT_LAYOUT(ActivityRecord, description, 28);

TVSDK_ASSERT_SIZE(AccidentRecord, 192);
TVSDK_ASSERT_LAYOUT(AccidentRecord, dateTime, 0);
TVSDK_ASSERT_LAYOUT(AccidentRecord, maxSpeed, 24);
TVSDK_ASSERT_LAYOUT(AccidentRecord, speeds, 32);

TVSDK_ASSERT_SIZE(DiagnosticRecord, 628);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, dateTime, 0);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, troubleCodeText, 24);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, description, 44);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, fuelPressure, 248);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, intakeManifoldPressure, 256);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, coolantTemperature, 264);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, engineLoad, 272);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, engineSpeed, 280);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, vehicleSpeed, 288);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, shortTermFuelTrimBank1, 296);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, shortTermFuelTrimBank2, 304);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, longTermFuelTrimBank1, 312);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, longTermFuelTrimBank2, 320);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, fuelSystem1Status, 328);
TVSDK_ASSERT_LAYOUT(DiagnosticRecord, fuelSystem2Status, 478);

TVSDK_ASSERT_SIZE(IdentityRecord, 52);
TVSDK_ASSERT_LAYOUT(IdentityRecord, identityText1, 0);
TVSDK_ASSERT_LAYOUT(IdentityRecord, identityText2, 9);
TVSDK_ASSERT_LAYOUT(IdentityRecord, versionText1, 17);
TVSDK_ASSERT_LAYOUT(IdentityRecord, versionText2, 29);
TVSDK_ASSERT_LAYOUT(IdentityRecord, identityValue1, 44);
TVSDK_ASSERT_LAYOUT(IdentityRecord, identityValue2, 48);

TVSDK_ASSERT_LAYOUT(ConfigInfoRecord, speedBands, 0);
TVSDK_ASSERT_LAYOUT(ConfigInfoRecord, brakeThresholds, 24);
TVSDK_ASSERT_LAYOUT(ConfigInfoRecord, accelThresholds, 40);
TVSDK_ASSERT_LAYOUT(ConfigInfoRecord, paramCodes, 56);
TVSDK_ASSERT_LAYOUT(ConfigInfoRecord, intervals, 76);
TVSDK_ASSERT_LAYOUT(ConfigInfoRecord, flagByte, 96);

/* ---- Frame: port and result codes --------------------------------------- */

/* A null pointer: nothing written, nothing asked of the device library
 * (GetPortName returns the null pointer). */

/* Writes the last result code (TVSDK_RESULT_NONE before any device call was
 * kept, TVSDK_RESULT_OK after a success) to *code. */
TVSDK_API void TVSDK_CALL GetLastResultCode(int32_t* code);
/* Copies the device library's text for the last result code, with its NUL,
 * into text; the buffer needs GetLastResultCodeStringLength(code) + 1 bytes
 * for the code GetLastResultCode gives. */
TVSDK_API void TVSDK_CALL GetLastResultCodeStr(char* text);
/* Length, without the NUL, of the device library's text for code (the code
 * passed in, not the last one). */
TVSDK_API int32_t TVSDK_CALL GetLastResultCodeStringLength(int32_t code);
/* TVSDK_TRUE when the last kept result is TVSDK_RESULT_OK. Calls nothing. */
TVSDK_API TvBool TVSDK_CALL RunSelfTest(void);
/* Opens the logger's port; the value names the port (the shipped device
 * library takes 1 to 255 for COM1 to COM255). Keeps the result; a failure
 * leaves the port as it was. */
TVSDK_API TvBool TVSDK_CALL OpenCommPort(int32_t port);
/* True after a successful OpenCommPort and before a successful CloseCommPort. */
TVSDK_API TvBool TVSDK_CALL IsCommOpen(void);
/* Closes the port. Keeps the result; a failure leaves the port open. */
TVSDK_API TvBool TVSDK_CALL CloseCommPort(void);
/* Copies the device library's port name into name (TVSDK_PORT_NAME_SIZE) and
 * returns name. Keeps no result. */
TVSDK_API char* TVSDK_CALL GetPortName(char* name);
/* Empties every store of the library (an open trip included); the logger's
 * memory and the last result code are not touched. */
TVSDK_API void TVSDK_CALL ClearAllLogFiles(void);

/* ---- Device: identity, clock and switches ------------------------------- */

/* Each export here wraps one device operation: it keeps the device's result
 * in the last result code and returns TVSDK_TRUE exactly when it is
 * TVSDK_RESULT_OK. With the port closed the device refuses the call (the
 * shipped library with TVSDK_RESULT_PORT_NOT_OPEN). An export that refuses
 * its arguments (a null pointer, a time that makes no stamp) returns
 * TVSDK_FALSE before anything is sent and keeps the previous code. */

/* Writes the 8-character serial number and a NUL: exactly
 * TVSDK_SERIAL_NUMBER_SIZE bytes. A failure writes nothing. */
TVSDK_API TvBool TVSDK_CALL GetSerialNumber(char* serial);
/* Reads the logger's clock into *fields in local time. A failure writes
 * nothing; TVSDK_FALSE with the code TVSDK_RESULT_OK means the logger's
 * stamp has no local time. */
TVSDK_API TvBool TVSDK_CALL GetDateTime(DateTimeFields* fields);
/* Sets the logger's clock from local time; TVSDK_FALSE, with nothing sent,
 * when the fields make no time stamp. Fields out of range are normalised
 * (month 13 is January of the next year). */
TVSDK_API TvBool TVSDK_CALL SetDateTime(const DateTimeFields* fields);
/* As SetDateTime, through the logger's progressive clock setting. */
TVSDK_API TvBool TVSDK_CALL SetProgressiveDateTime(int32_t year, int32_t month, int32_t day,
                                                   int32_t hour, int32_t minute, int32_t second);
/* Fills the 52-byte identity record. A device failure leaves the two texts
 * and two values zeroed and whatever the device wrote; the version texts
 * are written only on success. */
TVSDK_API TvBool TVSDK_CALL GetTellvarVersionInfo(IdentityRecord* identity);
/* Pass-through switches and queries: the value goes to the device library
 * unchanged and its meaning is the device library's. For the queries it is
 * the address of the host's 32-bit answer, which the device writes; the SDK
 * does not look at it, so a null address is the device library's to refuse. */
TVSDK_API TvBool TVSDK_CALL EnableLED(intptr_t value);
TVSDK_API TvBool TVSDK_CALL IsLEDEnabled(intptr_t value);
TVSDK_API TvBool TVSDK_CALL EnableBeep(intptr_t value);
TVSDK_API TvBool TVSDK_CALL IsBeepEnabled(intptr_t value);
TVSDK_API TvBool TVSDK_CALL EnableVinMode(intptr_t value);
TVSDK_API TvBool TVSDK_CALL IsVinModeEnabled(intptr_t value);
TVSDK_API TvBool TVSDK_CALL SetCarType(intptr_t value);
TVSDK_API TvBool TVSDK_CALL GetCarType(intptr_t value);
TVSDK_API TvBool TVSDK_CALL GetTroubleByte(intptr_t value);
TVSDK_API TvBool TVSDK_CALL GetMemoryInformation(intptr_t value1, intptr_t value2);
/* Erase the logger's log, its accident areas, its trouble codes; the
 * library's stores keep what they hold (ClearAllLogFiles empties them). */
TVSDK_API TvBool TVSDK_CALL ClearLogs(void);
TVSDK_API TvBool TVSDK_CALL ClearAccidentLogs(void);
TVSDK_API TvBool TVSDK_CALL ClearTroubleCodes(intptr_t value);

/* ---- Device: configuration ----------------------------------------------- */

/* Reads the logger's configuration: writes the first 97 bytes of *config
 * (up to flagByte): the seven doubles as the device library gives them (no
 * unit conversion), parameter codes and intervals in seconds. The bytes are
 * zeroed first; a device failure leaves them zero or as the device wrote
 * them, untranslated. */
TVSDK_API TvBool TVSDK_CALL GetConfigInfo(ConfigInfoRecord* config);
/* Sends a configuration: the parameter code (TVSDK_PARAM_...) and interval
 * (TVSDK_INTERVAL_5S to TVSDK_INTERVAL_60S) of each channel. TVSDK_FALSE,
 * with nothing sent, when a code or an interval has no logger value. The
 * last two arguments are not used. */
TVSDK_API TvBool TVSDK_CALL SetConfigInfo(double speedBand1, double speedBand2, double speedBand3,
                                          double brakeThreshold1, double brakeThreshold2,
                                          double accelThreshold1, double accelThreshold2,
                                          int32_t paramCode0, int32_t paramCode1, int32_t paramCode2,
                                          int32_t paramCode3, int32_t paramCode4,
                                          int32_t interval0, int32_t interval1, int32_t interval2,
                                          int32_t interval3, int32_t interval4,
                                          int32_t reserved1, int32_t reserved2);
/* As SetConfigInfo, but channel 0's code and interval are neither checked nor sent. */
TVSDK_API TvBool TVSDK_CALL SetProgressiveConfigInfo(
    double speedBand1, double speedBand2, double speedBand3, double brakeThreshold1,
    double brakeThreshold2, double accelThreshold1, double accelThreshold2, int32_t paramCode0,
    int32_t paramCode1, int32_t paramCode2, int32_t paramCode3, int32_t paramCode4,
    int32_t interval0, int32_t interval1, int32_t interval2, int32_t interval3, int32_t interval4,
    int32_t reserved1, int32_t reserved2);

/* ---- Library version ----------------------------------------------------- */

/* A null text pointer: nothing written. */

/* Writes the build date (TVSDK_BUILD_DATE_SIZE) and the product version
 * "1.0.6" (TVSDK_SDK_VERSION_SIZE). The date is always written; a version
 * that cannot be read leaves its buffer as it was. Either pointer null:
 * neither is written. */
TVSDK_API void TVSDK_CALL GetSDKVersion(char* version, char* date);
/* Writes at most length characters of the version comment, NUL-padded, and a
 * NUL at position length (length + 1 bytes). A negative length writes nothing. */
TVSDK_API void TVSDK_CALL GetSDKVersionComment(char* text, int32_t length);

/* ---- Acquisition --------------------------------------------------------- */

/* Both exports add to what the stores hold (the trip, activity and diagnostic
 * stores keep repeats; the accident store skips the accidents it has). A trip
 * still open at the end of the log stays open, invisible to the trip queries,
 * until a later log closes it or ClearAllLogFiles drops it.
 *
 * A failure returns TVSDK_FALSE and keeps no result code. Any failure of the
 * device, the file or the decoder comes before the first store changes, so it
 * leaves every store as it was. Memory running out is the exception: it can
 * strike while the log is being filed into the stores, and then the part
 * filed before it stays (every count still matches readable records). A host
 * that must not keep a partial log calls ClearAllLogFiles after a TVSDK_FALSE
 * and acquires again; the logger's memory is not touched by a download. */

/* Downloads the logger's memory (its log and both accident areas) into the
 * stores. Needs the open port. */
TVSDK_API TvBool TVSDK_CALL DownloadLogBuffer(void);
/* Imports a saved hexadecimal log file into the trip, activity and diagnostic
 * stores (a file holds no accidents). The port is not needed. A null file
 * name: TVSDK_FALSE, nothing read. */
TVSDK_API TvBool TVSDK_CALL ImportLogs(const char* fileName);

/* ---- Trips, channels and samples ----------------------------------------- */

/* Here and in every query section below: a null record pointer gives
 * TVSDK_FALSE and a null text pointer is returned as it came, nothing written
 * in either case; a bad index gives the failure value and leaves the host's
 * record as it was. None of them changes the last result code. */

/* Trips the log has closed, 0 when there are none (see the open trip above). */
TVSDK_API int32_t TVSDK_CALL GetNumTripRecs(void);
/* Copies a closed trip with its maximum and average speed and distance (from
 * channel 0) and its thresholds in the selected units. */
TVSDK_API TvBool TVSDK_CALL GetTripRecord(int32_t tripIndex, TripRecord* trip);
/* Samples of a channel (0 to TVSDK_CHANNEL_COUNT - 1), or TVSDK_NOT_FOUND for
 * a bad trip or channel. */
TVSDK_API int32_t TVSDK_CALL GetNumTripSamples(int32_t tripIndex, int32_t channel);
/* Copies a sample, scaled by its parameter and converted into the selected
 * unit of the parameter's category. */
TVSDK_API TvBool TVSDK_CALL GetSampleRecord(int32_t tripIndex, int32_t channel, int32_t sampleIndex,
                                            SampleRecord* sample);
/* Parameter code of a channel's first sample, or TVSDK_NOT_FOUND. */
TVSDK_API int32_t TVSDK_CALL GetParameterCode(int32_t tripIndex, int32_t channel);
/* Name of a channel's parameter, from its first sample (TVSDK_CHANNEL_NAME_SIZE;
 * fuel system status reads "Fuel System Status 1 / 2" with two systems);
 * TVSDK_NO_TEXT for a bad index or a channel without samples. Returns name. */
TVSDK_API char* TVSDK_CALL GetParameterNameByIndex(int32_t tripIndex, int32_t channel, char* name);
/* Unit text of a channel's configured parameter (TVSDK_UNIT_TEXT_SIZE), as
 * GetParameterUnits gives it; TVSDK_NO_TEXT for a bad index or a channel
 * without a parameter. Returns units. */
TVSDK_API char* TVSDK_CALL GetParameterUnitsByIndex(int32_t tripIndex, int32_t channel, char* units);

/* ---- Parameters and fuel status ------------------------------------------ */

/* Name of a parameter code (TVSDK_PARAMETER_NAME_SIZE), TVSDK_NO_TEXT for
 * TVSDK_PARAM_NONE and unknown codes. Returns name. */
TVSDK_API char* TVSDK_CALL GetParameterName(int32_t code, char* name);
/* Unit text of a parameter code in the selected unit (TVSDK_UNIT_TEXT_SIZE):
 * "%" for throttle and load, an empty text for fuel status and fuel trims.
 * TVSDK_PARAM_NONE and codes outside 1 to TVSDK_PARAM_LAST write nothing.
 * Returns units. */
TVSDK_API char* TVSDK_CALL GetParameterUnits(int32_t code, char* units);
/* Short text of a fuel-system-status sample value (TVSDK_FUEL_STATUS_TEXT_SIZE):
 * "C", or "O (U) / C" when a second system is reported. Returns text. */
TVSDK_API char* TVSDK_CALL GetFuelStatusStr(double value, char* text);

/* ---- Speed events -------------------------------------------------------- */

/* Speed points of a trip's hard and extreme braking and acceleration, or
 * TVSDK_NOT_FOUND for a bad trip. Unlike the trip queries these reach the
 * open trip too, at trip index GetNumTripRecs(). Each record holds the
 * point's local time and its speed in the selected velocity unit. */
TVSDK_API int32_t TVSDK_CALL GetNumHardBrakeSpeedRecs(int32_t tripIndex);
TVSDK_API TvBool TVSDK_CALL GetHardBrakeSpeedRecord(int32_t tripIndex, int32_t index, SpeedRecord* record);
TVSDK_API int32_t TVSDK_CALL GetNumExtremeBrakeSpeedRecs(int32_t tripIndex);
TVSDK_API TvBool TVSDK_CALL GetExtremeBrakeSpeedRecord(int32_t tripIndex, int32_t index, SpeedRecord* record);
TVSDK_API int32_t TVSDK_CALL GetNumHardAccelSpeedRecs(int32_t tripIndex);
TVSDK_API TvBool TVSDK_CALL GetHardAccelSpeedRecord(int32_t tripIndex, int32_t index, SpeedRecord* record);
TVSDK_API int32_t TVSDK_CALL GetNumExtremeAccelSpeedRecs(int32_t tripIndex);
TVSDK_API TvBool TVSDK_CALL GetExtremeAccelSpeedRecord(int32_t tripIndex, int32_t index, SpeedRecord* record);

/* ---- Activity log -------------------------------------------------------- */

/* Entries in arrival order, 0 when there are none. */
TVSDK_API int32_t TVSDK_CALL GetNumActivityRecs(void);
/* Copies the whole 80-byte entry. */
TVSDK_API TvBool TVSDK_CALL GetActivityRecord(int32_t index, ActivityRecord* record);

/* ---- Accident log -------------------------------------------------------- */

/* Accidents in time order, without repeats, 0 when there are none. */
TVSDK_API int32_t TVSDK_CALL GetNumAccidentRecs(void);
/* Fills the accident's time, maximum speed and speed trace in the selected
 * velocity unit. */
TVSDK_API TvBool TVSDK_CALL GetAccidentRecord(int32_t index, AccidentRecord* record);
/* Highest speed of an accident, or TVSDK_NO_DATA_VALUE for a bad index. */
TVSDK_API double TVSDK_CALL GetAccidentMaxSpeed(int32_t index);
/* Speed at position 0 (the last sample) to TVSDK_ACCIDENT_SPEED_COUNT - 1
 * (the first), or TVSDK_NO_DATA_VALUE. */
TVSDK_API double TVSDK_CALL GetAccidentSpeedAt(int32_t index, int32_t position);

/* ---- Diagnostic log ------------------------------------------------------ */

/* Trouble codes in arrival order, 0 when there are none. */
TVSDK_API int32_t TVSDK_CALL GetNumDiagnosticRecs(void);
/* Fills the record: time, code text, description, and the freeze frame's
 * values in the selected units. TVSDK_TRUE when a freeze frame for the code
 * was found; TVSDK_FALSE for a bad index (record untouched) or when there is
 * no freeze frame (record filled, every value TVSDK_NO_DATA_VALUE and the
 * status texts TVSDK_NO_TEXT). */
TVSDK_API TvBool TVSDK_CALL GetDiagnosticRecord(int32_t index, DiagnosticRecord* record);
/* Writes the trouble code's number (301 for P0301) to *code. */
TVSDK_API TvBool TVSDK_CALL GetTroubleCode(int32_t index, uint32_t* code);
/* Code text such as "P0301" (TVSDK_TROUBLE_CODE_TEXT_SIZE); TVSDK_FALSE, with
 * nothing written, for a bad index or a number the table lacks. */
TVSDK_API TvBool TVSDK_CALL GetTroubleCodeStr(int32_t index, char* text);
/* Description of a trouble code (TVSDK_DESCRIPTION_SIZE), TVSDK_NO_TEXT for a
 * bad index or a number the table lacks. Returns text. */
TVSDK_API char* TVSDK_CALL GetDiagnosticDescription(int32_t index, char* text);

/* ---- Units --------------------------------------------------------------- */

/* A null text pointer: nothing written, the null pointer returned. */
/* Sets all nine selections from TVSDK_PRESET_SI, _METRIC or _US; any other
 * value changes nothing. Selections apply to every value read afterwards,
 * records acquired earlier included. */
TVSDK_API void TVSDK_CALL SetUnits(int32_t preset);
/* Each setter stores its TVSDK_UNIT_... unchecked; a value that is no unit of
 * the category leaves values in the native unit. Each getter writes the
 * selected unit's text (TVSDK_UNIT_TEXT_SIZE) and returns text; for a value
 * that is no unit of its category it writes the native unit's text (mass
 * flow: "kg/s", while its values stay in g/s). */
TVSDK_API void TVSDK_CALL SetTempUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetTempUnitStr(char* text);
TVSDK_API void TVSDK_CALL SetVelocityUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetVelocityUnitStr(char* text);
TVSDK_API void TVSDK_CALL SetAngleVelocityUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetAngleVelocityUnitStr(char* text);
TVSDK_API void TVSDK_CALL SetDistanceUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetDistanceUnitStr(char* text);
TVSDK_API void TVSDK_CALL SetVoltageUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetVoltageUnitStr(char* text);
TVSDK_API void TVSDK_CALL SetAccelerationUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetAccelerationUnitStr(char* text);
TVSDK_API void TVSDK_CALL SetMassFlowUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetMassFlowUnitStr(char* text);
TVSDK_API void TVSDK_CALL SetPressureUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetPressureUnitStr(char* text);
TVSDK_API void TVSDK_CALL SetAngleUnit(int32_t unit);
TVSDK_API char* TVSDK_CALL GetAngleUnitStr(char* text);

/* ---- Date and time text -------------------------------------------------- */

/* Time of day of *fields in TVSDK_CLOCK_12_HOUR or TVSDK_CLOCK_24_HOUR form
 * (TVSDK_TIME_TEXT_SIZE). Returns text; a null fields pointer writes nothing. */
TVSDK_API char* TVSDK_CALL GetTimeStr(const DateTimeFields* fields, char* text, int32_t clock);
/* Date of *fields in a TVSDK_DATE_... order (TVSDK_DATE_TEXT_SIZE). Returns
 * text; a null fields pointer writes nothing. */
TVSDK_API char* TVSDK_CALL GetDateStr(const DateTimeFields* fields, char* text, int32_t order);

#endif /* TELLVARSDK_H */
