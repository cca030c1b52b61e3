/*
 * TellvarSDK: host-side interface to the Tellvar OBD-II data logger.
 *
 * ABI conventions, stated once for every declaration below:
 *  - Calling convention: stdcall on 32-bit Windows (exported only under the
 *    decorated names _Name@N); the platform's C convention elsewhere.
 *  - Booleans are one byte (TvBool): 1 true, 0 false. A host that reads one as
 *    a 32-bit value must mask it to the low 8 bits.
 *  - Buffers belong to the host. No export takes a buffer size unless it says
 *    so; each declaration states how many bytes its buffer needs. The library
 *    never hands the host memory to release.
 *  - Texts are 8-bit Windows-1252, NUL-terminated (the degree sign is 0xB0,
 *    the superscript two 0xB2).
 *  - Records are fixed little-endian layouts with IEEE 754 binary64 doubles;
 *    their sizes and offsets are asserted below.
 *  - "No value": -1 for counts, codes and look-ups; -32768.0 for doubles;
 *    the text "-----" for names and descriptions.
 *  - Query, unit and text exports never change the last result code; only the
 *    exports that wrap one device operation do.
 *  - The library is not thread-safe: call one export at a time.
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
#define TVSDK_STATIC_ASSERT(cond, msg) static_assert(cond, msg)
#else
#define TVSDK_EXTERN_C
#define TVSDK_STATIC_ASSERT(cond, msg) _Static_assert(cond, msg)
#endif

/* Linkage and calling convention of every export, on declaration and definition. */
#define TVSDK_API TVSDK_EXTERN_C TVSDK_VISIBLE

typedef uint8_t TvBool;

/* The double that stands for "no value". */
#define TVSDK_NO_DATA_VALUE (-32768.0)

/* ---- Records ------------------------------------------------------------ */

/* Local date and time; the same six integers serve as a trip's duration. */
typedef struct DateTimeFields {
  int32_t year;   /* full year, e.g. 2006; 9999 when a stamp could not be converted */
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
  int32_t mode;                /* 0 to 4, or -1 */
  double maxSpeed;
  double avgSpeed;
  double distance;
  uint32_t hardBrakeCount;
  uint32_t extremeBrakeCount;
  uint32_t hardAccelCount;
  uint32_t extremeAccelCount;
  int32_t paramCodes[5];       /* parameter code of each channel, -1 when unknown */
  int32_t intervals[5];        /* sampling interval in seconds, -1 when unknown */
  uint8_t channelFlags[5];
  uint8_t reserved1[3];
  double speedBands[3];
  double brakeThresholds[2];
  double accelThresholds[2];
  uint8_t disconnected;        /* 1 when the trip was cut off by a disconnect */
  uint8_t reserved2[7];
} TripRecord;

/* One sample of a channel (16 bytes). */
typedef struct SampleRecord {
  int32_t code;        /* parameter code, -1 when unknown */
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
  int32_t activityCode;
  char description[50];
  uint8_t reserved[2];
} ActivityRecord;

/* One accident with its speed trace (192 bytes). */
typedef struct AccidentRecord {
  DateTimeFields dateTime;
  double maxSpeed;     /* selected velocity unit */
  double speeds[20];   /* sample 0 first; -32768.0 where a sample is missing */
} AccidentRecord;

#pragma pack(push, 4)
/* A trouble code with its freeze frame (628 bytes). Values a freeze frame did
 * not supply hold -32768.0. */
typedef struct DiagnosticRecord {
  DateTimeFields dateTime;
  char troubleCodeText[20];      /* e.g. "P0301" */
  char description[200];         /* or "-----" */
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
  char fuelSystem1Status[150];   /* or "-----" */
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
  int32_t paramCodes[5];  /* -1 where the logger's parameter has no code */
  int32_t intervals[5];   /* seconds; -1 where the logger's flag has no value */
  uint8_t flagByte;
} ConfigInfoRecord;

#define TVSDK_ASSERT_LAYOUT(type, field, offset) \
  TVSDK_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " offset")

TVSDK_STATIC_ASSERT(sizeof(DateTimeFields) == 24, "DateTimeFields size");
TVSDK_ASSERT_LAYOUT(DateTimeFields, second, 20);

TVSDK_STATIC_ASSERT(sizeof(TripRecord) == 248, "TripRecord size");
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

TVSDK_STATIC_ASSERT(sizeof(SampleRecord) == 16, "SampleRecord size");
TVSDK_ASSERT_LAYOUT(SampleRecord, code, 0);
TVSDK_ASSERT_LAYOUT(SampleRecord, timeOffset, 4);
TVSDK_ASSERT_LAYOUT(SampleRecord, value, 8);

TVSDK_STATIC_ASSERT(sizeof(SpeedRecord) == 32, "SpeedRecord size");
TVSDK_ASSERT_LAYOUT(SpeedRecord, dateTime, 0);
TVSDK_ASSERT_LAYOUT(SpeedRecord, speed, 24);

TVSDK_STATIC_ASSERT(sizeof(ActivityRecord) == 80, "ActivityRecord size");
TVSDK_ASSERT_LAYOUT(ActivityRecord, dateTime, 0);
TVSDK_ASSERT_LAYOUT(ActivityRecord, activityCode, 24);
TVSDK_ASSERT_LAYOUT(ActivityRecord, description, 28);

TVSDK_STATIC_ASSERT(sizeof(AccidentRecord) == 192, "AccidentRecord size");
TVSDK_ASSERT_LAYOUT(AccidentRecord, dateTime, 0);
TVSDK_ASSERT_LAYOUT(AccidentRecord, maxSpeed, 24);
TVSDK_ASSERT_LAYOUT(AccidentRecord, speeds, 32);

TVSDK_STATIC_ASSERT(sizeof(DiagnosticRecord) == 628, "DiagnosticRecord size");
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

TVSDK_STATIC_ASSERT(sizeof(IdentityRecord) == 52, "IdentityRecord size");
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

/* Writes the result of the latest device call (-32768 before any) to *code. */
TVSDK_API void TVSDK_CALL GetLastResultCode(int32_t* code);
/* Copies the device library's text for the last result code into text; the
 * buffer needs GetLastResultCodeStringLength(code) + 1 bytes. */
TVSDK_API void TVSDK_CALL GetLastResultCodeStr(char* text);
/* Length, without the NUL, of the device library's text for code. */
TVSDK_API int32_t TVSDK_CALL GetLastResultCodeStringLength(int32_t code);
/* True when the last device call succeeded. Calls nothing. */
TVSDK_API TvBool TVSDK_CALL RunSelfTest(void);
/* Opens the logger's port; the value names the port (1 to 255: COM1 to COM255). */
TVSDK_API TvBool TVSDK_CALL OpenCommPort(int32_t port);
/* True after a successful OpenCommPort and before a successful CloseCommPort. */
TVSDK_API TvBool TVSDK_CALL IsCommOpen(void);
TVSDK_API TvBool TVSDK_CALL CloseCommPort(void);
/* Copies the device library's port name into name (16 bytes suffice) and returns name. */
TVSDK_API char* TVSDK_CALL GetPortName(char* name);
/* Empties every store of the library; the logger's memory is not touched. */
TVSDK_API void TVSDK_CALL ClearAllLogFiles(void);

/* ---- Device: identity, clock and switches ------------------------------- */

/* Writes the 8-character serial number and a NUL: exactly 9 bytes. */
TVSDK_API TvBool TVSDK_CALL GetSerialNumber(char* serial);
/* Reads the logger's clock in local time. */
TVSDK_API TvBool TVSDK_CALL GetDateTime(DateTimeFields* fields);
/* Sets the logger's clock from local time; false, with nothing sent, when the
 * fields do not make a time stamp. */
TVSDK_API TvBool TVSDK_CALL SetDateTime(const DateTimeFields* fields);
TVSDK_API TvBool TVSDK_CALL SetProgressiveDateTime(int32_t year, int32_t month, int32_t day,
                                                   int32_t hour, int32_t minute, int32_t second);
/* Fills the 52-byte identity record. */
TVSDK_API TvBool TVSDK_CALL GetTellvarVersionInfo(IdentityRecord* identity);
/* Pass-through switches and queries: the value goes to the device library
 * unchanged; for the queries it is the address of the host's 32-bit answer. */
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
 * library's stores keep what they hold. */
TVSDK_API TvBool TVSDK_CALL ClearLogs(void);
TVSDK_API TvBool TVSDK_CALL ClearAccidentLogs(void);
TVSDK_API TvBool TVSDK_CALL ClearTroubleCodes(intptr_t value);

/* ---- Device: configuration ----------------------------------------------- */

TVSDK_API TvBool TVSDK_CALL GetConfigInfo(ConfigInfoRecord* config);
/* Sends a configuration; false, with nothing sent, when a parameter code or an
 * interval (5, 10, 20, 30 or 60 s) has no logger value. The last two
 * arguments are not used. */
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

/* Writes the product version ("1.0.6", 12 bytes suffice) and the build date
 * (100 bytes). */
TVSDK_API void TVSDK_CALL GetSDKVersion(char* version, char* date);
/* Writes at most length characters of the version comment and a NUL at
 * position length (length + 1 bytes). A negative length writes nothing. */
TVSDK_API void TVSDK_CALL GetSDKVersionComment(char* text, int32_t length);

/* ---- Acquisition --------------------------------------------------------- */

/* Downloads the logger's memory into the stores (adding to what they hold).
 * On failure no store changes. */
TVSDK_API TvBool TVSDK_CALL DownloadLogBuffer(void);
/* Imports a saved hexadecimal log file into the stores. On failure no store changes. */
TVSDK_API TvBool TVSDK_CALL ImportLogs(const char* fileName);

/* ---- Trips, channels and samples ----------------------------------------- */

TVSDK_API int32_t TVSDK_CALL GetNumTripRecs(void);
TVSDK_API TvBool TVSDK_CALL GetTripRecord(int32_t tripIndex, TripRecord* trip);
/* Samples of a channel (0 to 4), or -1. */
TVSDK_API int32_t TVSDK_CALL GetNumTripSamples(int32_t tripIndex, int32_t channel);
TVSDK_API TvBool TVSDK_CALL GetSampleRecord(int32_t tripIndex, int32_t channel, int32_t sampleIndex,
                                            SampleRecord* sample);
/* Parameter code of a channel's first sample, or -1. */
TVSDK_API int32_t TVSDK_CALL GetParameterCode(int32_t tripIndex, int32_t channel);
/* Name of a channel's parameter (100 bytes), "-----" when there is none. */
TVSDK_API char* TVSDK_CALL GetParameterNameByIndex(int32_t tripIndex, int32_t channel, char* name);
/* Unit text of a channel's configured parameter (20 bytes), "-----" when there is none. */
TVSDK_API char* TVSDK_CALL GetParameterUnitsByIndex(int32_t tripIndex, int32_t channel, char* units);

/* ---- Parameters and fuel status ------------------------------------------ */

/* Name of a parameter code (50 bytes), "-----" for an unknown code. */
TVSDK_API char* TVSDK_CALL GetParameterName(int32_t code, char* name);
/* Unit text of a parameter code (20 bytes); codes outside 1 to 24 write nothing. */
TVSDK_API char* TVSDK_CALL GetParameterUnits(int32_t code, char* units);
/* Short text of a fuel-system-status value (22 bytes). */
TVSDK_API char* TVSDK_CALL GetFuelStatusStr(double value, char* text);

/* ---- Speed events -------------------------------------------------------- */

/* Speed points of a trip, or -1; records in the selected velocity unit. */
TVSDK_API int32_t TVSDK_CALL GetNumHardBrakeSpeedRecs(int32_t tripIndex);
TVSDK_API TvBool TVSDK_CALL GetHardBrakeSpeedRecord(int32_t tripIndex, int32_t index, SpeedRecord* record);
TVSDK_API int32_t TVSDK_CALL GetNumExtremeBrakeSpeedRecs(int32_t tripIndex);
TVSDK_API TvBool TVSDK_CALL GetExtremeBrakeSpeedRecord(int32_t tripIndex, int32_t index, SpeedRecord* record);
TVSDK_API int32_t TVSDK_CALL GetNumHardAccelSpeedRecs(int32_t tripIndex);
TVSDK_API TvBool TVSDK_CALL GetHardAccelSpeedRecord(int32_t tripIndex, int32_t index, SpeedRecord* record);
TVSDK_API int32_t TVSDK_CALL GetNumExtremeAccelSpeedRecs(int32_t tripIndex);
TVSDK_API TvBool TVSDK_CALL GetExtremeAccelSpeedRecord(int32_t tripIndex, int32_t index, SpeedRecord* record);

/* ---- Activity log -------------------------------------------------------- */

TVSDK_API int32_t TVSDK_CALL GetNumActivityRecs(void);
TVSDK_API TvBool TVSDK_CALL GetActivityRecord(int32_t index, ActivityRecord* record);

/* ---- Accident log -------------------------------------------------------- */

TVSDK_API int32_t TVSDK_CALL GetNumAccidentRecs(void);
TVSDK_API TvBool TVSDK_CALL GetAccidentRecord(int32_t index, AccidentRecord* record);
/* Highest speed of an accident, or -32768.0 for a bad index. */
TVSDK_API double TVSDK_CALL GetAccidentMaxSpeed(int32_t index);
/* Speed at position 0 (last sample) to 19 (first), or -32768.0. */
TVSDK_API double TVSDK_CALL GetAccidentSpeedAt(int32_t index, int32_t position);

/* ---- Diagnostic log ------------------------------------------------------ */

TVSDK_API int32_t TVSDK_CALL GetNumDiagnosticRecs(void);
/* True when the trouble code and a freeze frame for it were found. */
TVSDK_API TvBool TVSDK_CALL GetDiagnosticRecord(int32_t index, DiagnosticRecord* record);
TVSDK_API TvBool TVSDK_CALL GetTroubleCode(int32_t index, uint32_t* code);
/* Code text such as "P0301" (10 bytes). */
TVSDK_API TvBool TVSDK_CALL GetTroubleCodeStr(int32_t index, char* text);
/* Description of a trouble code (200 bytes), "-----" when there is none; returns text. */
TVSDK_API char* TVSDK_CALL GetDiagnosticDescription(int32_t index, char* text);

/* ---- Units --------------------------------------------------------------- */

/* Presets: 0 SI, 1 metric, 2 US customary; other values change nothing. */
TVSDK_API void TVSDK_CALL SetUnits(int32_t preset);
/* Each setter stores its unit identifier unchecked; each getter writes the
 * selected unit's text (20 bytes) and returns the buffer. */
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

/* Time of day; clock 0 gives "2:07 PM", any other value " 14:07" style (9 bytes). */
TVSDK_API char* TVSDK_CALL GetTimeStr(const DateTimeFields* fields, char* text, int32_t clock);
/* Date; order 3 day/month/year, 4 year/month/day, otherwise month/day/year (11 bytes). */
TVSDK_API char* TVSDK_CALL GetDateStr(const DateTimeFields* fields, char* text, int32_t order);

#endif /* TELLVARSDK_H */
