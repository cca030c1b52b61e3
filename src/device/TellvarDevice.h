// Interface of the logger's device library (Tellvar.dll / libtellvar.so): 27
// functions with the C calling convention, imported by their plain names.
// Every block a function hands over comes from the C runtime heap that both
// libraries share, and the caller releases it with free(); the payloads of
// record types 11 to 14 and the two texts are the device library's own and
// are never released.
#ifndef TELLVAR_DEVICE_H
#define TELLVAR_DEVICE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Record types: the type byte of a log image record and the type of a decoded
// entry. The SDK reads 0 to 22 except 21; it skips every other value.
enum TellvarRecordType {
  kRecordVehicleConnected = 0,
  kRecordVehicleDisconnected = 1,
  kRecordDisconnectedInTrip = 2,  // also closes the open trip
  kRecordConfigurationChanged = 3,
  kRecordClockChanged = 4,
  kRecordLoggerCleared = 5,
  kRecordLogsDownloaded = 6,
  kRecordTripStart = 7,
  kRecordTripEnd = 8,
  kRecordSample = 9,
  kRecordSampleGap = 10,
  kRecordHardBrake = 11,  // 11 to 14: speed events, payload the device's own
  kRecordExtremeBrake = 12,
  kRecordHardAccel = 13,
  kRecordExtremeAccel = 14,
  kRecordTroubleCode = 15,
  kRecordFreezeFrameHeader = 16,
  kRecordFreezeFrameItem = 17,
  kRecordTripMaxSpeed = 18,
  kRecordEventSpeed = 19,  // speed at the preceding speed event
  kRecordPcConnected = 20,
  kRecordReserved = 21,  // read by nobody
  kRecordEmissionsChecked = 22,
  kRecordLastKnown = kRecordEmissionsChecked,
  kRecordFirstUnknown = 23,
  kRecordUnassigned = 30,  // a type no logger writes, where any unknown one will do
};

// True for the speed events, whose payload is never read or released.
static inline int TellvarIsSpeedEvent(uint32_t type) {
  return type >= kRecordHardBrake && type <= kRecordExtremeAccel;
}

// One element of a decoded record stream.
typedef struct LogRecordEntry {
  uint32_t type;   // a TellvarRecordType; any value may arrive
  void* payload;   // record payload, or null for an empty one
} LogRecordEntry;

// One accident as the accident areas hold it (24 bytes).
typedef struct AccidentLogRecord {
  uint32_t timeStamp;
  uint8_t speedSamples[20];  // km/h, sample 0 first; 255 marks a missing sample
} AccidentLogRecord;

int32_t TellvarOpenPort(int32_t port);
int32_t TellvarClosePort(void);
const char* TellvarPortName(void);
const char* TellvarResultDescription(int32_t code);

int32_t TellvarGetSerialNumberAndTime(char* text, uint32_t* timeStamp);
int32_t TellvarSetTime(uint32_t timeStamp);
int32_t TellvarSetProgressiveTime(uint32_t timeStamp);
int32_t TellvarGetIdentityInformation(char* text1, char* text2, int32_t* version1,
                                      int32_t* version2, int32_t* version3, int32_t* version4,
                                      int32_t* version5, int32_t* version6, int32_t* value1,
                                      int32_t* value2);

int32_t TellvarGetConfiguration(double* speedBand1, double* speedBand2, double* speedBand3,
                                double* brakeThreshold1, double* brakeThreshold2,
                                double* accelThreshold1, double* accelThreshold2, int32_t* pid0,
                                int32_t* pid1, int32_t* pid2, int32_t* pid3, int32_t* pid4,
                                int32_t* flag0, int32_t* flag1, int32_t* flag2, int32_t* flag3,
                                int32_t* flag4, uint8_t* flagByte);
int32_t TellvarSetConfiguration(double speedBand1, double speedBand2, double speedBand3,
                                double brakeThreshold1, double brakeThreshold2,
                                double accelThreshold1, double accelThreshold2, int32_t pid0,
                                int32_t pid1, int32_t pid2, int32_t pid3, int32_t pid4,
                                int32_t flag0, int32_t flag1, int32_t flag2, int32_t flag3,
                                int32_t flag4);
// As TellvarSetConfiguration for channels 1 to 4; channel 0 keeps its setting.
int32_t TellvarSetProgressiveConfiguration(double speedBand1, double speedBand2,
                                           double speedBand3, double brakeThreshold1,
                                           double brakeThreshold2, double accelThreshold1,
                                           double accelThreshold2, int32_t pid1, int32_t pid2,
                                           int32_t pid3, int32_t pid4, int32_t flag1,
                                           int32_t flag2, int32_t flag3, int32_t flag4);

// Switches and queries: values pass unchanged; a query's value is the address
// of a 32-bit integer that receives the answer.
int32_t TellvarEnableLED(intptr_t value);
int32_t TellvarLEDIsEnabled(intptr_t value);
int32_t TellvarEnableBeep(intptr_t value);
int32_t TellvarBeepIsEnabled(intptr_t value);
int32_t TellvarEnableVinMode(intptr_t value);
int32_t TellvarVinModeIsEnabled(intptr_t value);
int32_t TellvarSetCarType(intptr_t value);
int32_t TellvarGetCarType(intptr_t value);
int32_t TellvarGetTroubleByte(intptr_t value);
int32_t TellvarClearTroubleCodes(intptr_t value);
int32_t TellvarGetMemoryInformation(intptr_t value1, intptr_t value2);
int32_t TellvarClearLogs(void);
int32_t TellvarClearAccidentLogs(void);

// Delivers fresh heap copies of the log image and the two accident area images.
int32_t TellvarGetLogBuffer(int32_t which, void** logBuffer, void** accidentBuffer1,
                            void** accidentBuffer2);
// Decodes a log image into a heap array of entries; count receives its length.
int32_t TellvarGetLogRecords(const void* image, LogRecordEntry** entries, int32_t* count);
// Decodes an accident area image into a heap array (null when empty).
int32_t TellvarGetAccidentLogRecords(const void* image, AccidentLogRecord** records,
                                     int32_t* count);

#ifdef __cplusplus
}
#endif

#endif  // TELLVAR_DEVICE_H
