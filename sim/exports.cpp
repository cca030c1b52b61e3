// The device library's exports: plain C names, C calling convention, each
// forwarding to the logger (whose functions catch everything themselves).
#include "device/TellvarDevice.h"
#include "sim/logger.h"

namespace sim = tv::sim;

extern "C" {

// The sim:: qualifier is essential in these forwards: an unqualified call would find the C
// function being defined, which has the same name, and call itself without end.
int32_t TellvarOpenPort(int32_t port) { return sim::TellvarOpenPort(port); }
int32_t TellvarClosePort(void) { return sim::TellvarClosePort(); }
// Hands on the logger's pointer without copying the text, so how long the string lives is settled
// by the logger, not here.
const char* TellvarPortName(void) { return sim::TellvarPortName(); }
const char* TellvarResultDescription(int32_t code) { return sim::TellvarResultDescription(code); }

// The signature carries no size for the text buffer, so the caller has to know beforehand how much
// room to provide.
int32_t TellvarGetSerialNumberAndTime(char* text, uint32_t* timeStamp) {
  return sim::TellvarGetSerialNumberAndTime(text, timeStamp);
}
int32_t TellvarSetTime(uint32_t timeStamp) { return sim::TellvarSetTime(timeStamp); }
int32_t TellvarSetProgressiveTime(uint32_t timeStamp) {
  return sim::TellvarSetProgressiveTime(timeStamp);
}
// The six versions and two values share one type, so the compiler would accept a swapped pair;
// keep the order the same in the parameter list and in the call.
int32_t TellvarGetIdentityInformation(char* text1, char* text2, int32_t* version1,
                                      int32_t* version2, int32_t* version3, int32_t* version4,
                                      int32_t* version5, int32_t* version6, int32_t* value1,
                                      int32_t* value2) {
  return sim::TellvarGetIdentityInformation(text1, text2, version1, version2, version3, version4,
                                            version5, version6, value1, value2);
}

// Eighteen output pointers: seven doubles, pid0 to pid4, flag0 to flag4, and flagByte. The last
// has no counterpart in TellvarSetConfiguration, so it can be read here but not handed back
// through that setter.
int32_t TellvarGetConfiguration(double* speedBand1, double* speedBand2, double* speedBand3,
                                double* brakeThreshold1, double* brakeThreshold2,
                                double* accelThreshold1, double* accelThreshold2, int32_t* pid0,
                                int32_t* pid1, int32_t* pid2, int32_t* pid3, int32_t* pid4,
                                int32_t* flag0, int32_t* flag1, int32_t* flag2, int32_t* flag3,
                                int32_t* flag4, uint8_t* flagByte) {
  return sim::TellvarGetConfiguration(speedBand1, speedBand2, speedBand3, brakeThreshold1,
                                      brakeThreshold2, accelThreshold1, accelThreshold2, pid0,
                                      pid1, pid2, pid3, pid4, flag0, flag1, flag2, flag3, flag4,
                                      flagByte);
}
// Takes by value the same seventeen settings, in the same order, that TellvarGetConfiguration
// returns through pointers ahead of flagByte. A change to one list needs the same change in the
// other.
int32_t TellvarSetConfiguration(double speedBand1, double speedBand2, double speedBand3,
                                double brakeThreshold1, double brakeThreshold2,
                                double accelThreshold1, double accelThreshold2, int32_t pid0,
                                int32_t pid1, int32_t pid2, int32_t pid3, int32_t pid4,
                                int32_t flag0, int32_t flag1, int32_t flag2, int32_t flag3,
                                int32_t flag4) {
  return sim::TellvarSetConfiguration(speedBand1, speedBand2, speedBand3, brakeThreshold1,
                                      brakeThreshold2, accelThreshold1, accelThreshold2, pid0,
                                      pid1, pid2, pid3, pid4, flag0, flag1, flag2, flag3, flag4);
}
// Fifteen arguments, not seventeen: pid0 and flag0 are absent, so the integers start at pid1 and
// the flags at flag1. The argument list of TellvarSetConfiguration does not fit here.
int32_t TellvarSetProgressiveConfiguration(double speedBand1, double speedBand2,
                                           double speedBand3, double brakeThreshold1,
                                           double brakeThreshold2, double accelThreshold1,
                                           double accelThreshold2, int32_t pid1, int32_t pid2,
                                           int32_t pid3, int32_t pid4, int32_t flag1,
                                           int32_t flag2, int32_t flag3, int32_t flag4) {
  return sim::TellvarSetProgressiveConfiguration(speedBand1, speedBand2, speedBand3,
                                                 brakeThreshold1, brakeThreshold2,
                                                 accelThreshold1, accelThreshold2, pid1, pid2,
                                                 pid3, pid4, flag1, flag2, flag3, flag4);
}

// intptr_t is an integer wide enough for a pointer, so the value reaches the logger unshortened in
// 32-bit and 64-bit builds alike. These forwards neither interpret it nor check its range.
int32_t TellvarEnableLED(intptr_t value) { return sim::TellvarEnableLED(value); }
int32_t TellvarLEDIsEnabled(intptr_t value) { return sim::TellvarLEDIsEnabled(value); }
int32_t TellvarEnableBeep(intptr_t value) { return sim::TellvarEnableBeep(value); }
int32_t TellvarBeepIsEnabled(intptr_t value) { return sim::TellvarBeepIsEnabled(value); }
int32_t TellvarEnableVinMode(intptr_t value) { return sim::TellvarEnableVinMode(value); }
int32_t TellvarVinModeIsEnabled(intptr_t value) { return sim::TellvarVinModeIsEnabled(value); }
int32_t TellvarSetCarType(intptr_t value) { return sim::TellvarSetCarType(value); }
int32_t TellvarGetCarType(intptr_t value) { return sim::TellvarGetCarType(value); }
int32_t TellvarGetTroubleByte(intptr_t value) { return sim::TellvarGetTroubleByte(value); }
int32_t TellvarClearTroubleCodes(intptr_t value) { return sim::TellvarClearTroubleCodes(value); }
int32_t TellvarGetMemoryInformation(intptr_t value1, intptr_t value2) {
  return sim::TellvarGetMemoryInformation(value1, value2);
}
int32_t TellvarClearLogs(void) { return sim::TellvarClearLogs(); }
int32_t TellvarClearAccidentLogs(void) { return sim::TellvarClearAccidentLogs(); }

int32_t TellvarGetLogBuffer(int32_t which, void** logBuffer, void** accidentBuffer1,
                            void** accidentBuffer2) {
  return sim::TellvarGetLogBuffer(which, logBuffer, accidentBuffer1, accidentBuffer2);
}
// No image length is passed, so the extent must be found by other means; DeliverLogRecordsFromHeap
// in sim/image.cpp does so by asking for the size of the heap block.
int32_t TellvarGetLogRecords(const void* image, LogRecordEntry** entries, int32_t* count) {
  return sim::TellvarGetLogRecords(image, entries, count);
}
// Also takes the image without a length, but the result is one array of fixed-size records, with
// no separate payload pointers to look after.
int32_t TellvarGetAccidentLogRecords(const void* image, AccidentLogRecord** records,
                                     int32_t* count) {
  return sim::TellvarGetAccidentLogRecords(image, records, count);
}

}  // extern "C"
