// The simulated logger behind the device library's 27 functions. The
// functions below carry the exported names and signatures inside tv::sim, so
// that the library's export layer forwards to them and tests can call them
// (or fill a device table from them) without loading the library. Call them
// qualified: argument-dependent lookup on LogRecordEntry and
// AccidentLogRecord also finds the exported declarations.
//
// Controls read from the environment:
//   TELLVAR_SIM_FAIL    comma-separated "Function=code" / "Function@k=code"
//                       rules; read at the first call and again at every
//                       TellvarOpenPort (before that call is counted), each
//                       reading restarting the counts. A failing call returns
//                       its code and does nothing. Entries that do not parse,
//                       and code 0, are ignored. The two text functions never
//                       fail.
//   TELLVAR_SIM_MEMORY  memory file loaded at the first successful open;
//                       unset: the built-in demonstration scenario.
//   TELLVAR_SIM_CLOCK   decimal time stamp the clock shows when the memory is
//                       loaded; it then runs with the host clock.
//
// Fixed facts: serial number "TV060905"; identity texts "TVLOGGER" and
// "SIM0601", versions 1.7.2 and 3.0.1, values 4194304 (log memory in bytes)
// and 2 (accident areas). Initial configuration: bands 30, 50, 70 MPH; brake
// 3.5, 6.0 and acceleration 3.0, 5.0 m/s^2; PIDs 0x0D 0x0C 0x05 0x04 0x11;
// flags 1 1 2 4 8; flag byte 0x01. LED 1, beep 1, VIN mode 0, car type 1;
// the trouble byte is the number of trouble-code records in the loaded log
// (at most 255), and TellvarClearTroubleCodes sets it to 0.
// TellvarGetMemoryInformation writes the log image's size in bytes and the
// number of accidents in both areas. Appended records carry the logger's
// clock as their stamp (type 4: the clock just set).
#ifndef TELLVAR_SIM_LOGGER_H
#define TELLVAR_SIM_LOGGER_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device/TellvarDevice.h"
#include "sim/memory.h"
#include "sim/result_codes.h"

namespace tv::sim {

inline constexpr char kSerialNumber[] = "TV060905";
inline constexpr char kIdentityText1[] = "TVLOGGER";
inline constexpr char kIdentityText2[] = "SIM0601";
inline constexpr int32_t kIdentityValue1 = 4194304;
inline constexpr int32_t kIdentityValue2 = 2;

struct FailRule {
  std::string function;
  uint32_t call = 0;  // 1-based call to fail; 0 = every call
  int32_t code = 0;
};

// Parses TELLVAR_SIM_FAIL's value; malformed entries and code 0 are dropped.
std::vector<FailRule> ParseFailRules(std::string_view text);

// Counts calls per function and answers with a rule's code when one applies.
class FailPlan {
 public:
  void Load(std::string_view text);
  // Counts this call of `function`; the code to fail it with, or 0.
  int32_t Check(std::string_view function);

 private:
  std::vector<FailRule> rules_;
  std::vector<std::pair<std::string, uint32_t>> counts_;
};

// Back to the state of a freshly loaded library: port closed, no memory,
// initial settings; the environment is read again at the next call.
void ResetLoggerForTesting();
// Makes `memory` the logger's memory as if the port had loaded it (a later
// open loads nothing). The clock keeps running as it is.
void LoadMemoryForTesting(Memory memory);
// The logger's memory (empty until loaded).
const Memory& MemoryForTesting();

int32_t TellvarOpenPort(int32_t port) noexcept;
int32_t TellvarClosePort() noexcept;
const char* TellvarPortName() noexcept;
const char* TellvarResultDescription(int32_t code) noexcept;
int32_t TellvarGetSerialNumberAndTime(char* text, uint32_t* timeStamp) noexcept;
int32_t TellvarSetTime(uint32_t timeStamp) noexcept;
int32_t TellvarSetProgressiveTime(uint32_t timeStamp) noexcept;
int32_t TellvarGetIdentityInformation(char* text1, char* text2, int32_t* version1,
                                      int32_t* version2, int32_t* version3, int32_t* version4,
                                      int32_t* version5, int32_t* version6, int32_t* value1,
                                      int32_t* value2) noexcept;
int32_t TellvarGetConfiguration(double* speedBand1, double* speedBand2, double* speedBand3,
                                double* brakeThreshold1, double* brakeThreshold2,
                                double* accelThreshold1, double* accelThreshold2, int32_t* pid0,
                                int32_t* pid1, int32_t* pid2, int32_t* pid3, int32_t* pid4,
                                int32_t* flag0, int32_t* flag1, int32_t* flag2, int32_t* flag3,
                                int32_t* flag4, uint8_t* flagByte) noexcept;
int32_t TellvarSetConfiguration(double speedBand1, double speedBand2, double speedBand3,
                                double brakeThreshold1, double brakeThreshold2,
                                double accelThreshold1, double accelThreshold2, int32_t pid0,
                                int32_t pid1, int32_t pid2, int32_t pid3, int32_t pid4,
                                int32_t flag0, int32_t flag1, int32_t flag2, int32_t flag3,
                                int32_t flag4) noexcept;
int32_t TellvarSetProgressiveConfiguration(double speedBand1, double speedBand2,
                                           double speedBand3, double brakeThreshold1,
                                           double brakeThreshold2, double accelThreshold1,
                                           double accelThreshold2, int32_t pid1, int32_t pid2,
                                           int32_t pid3, int32_t pid4, int32_t flag1,
                                           int32_t flag2, int32_t flag3, int32_t flag4) noexcept;
int32_t TellvarEnableLED(intptr_t value) noexcept;
int32_t TellvarLEDIsEnabled(intptr_t value) noexcept;
int32_t TellvarEnableBeep(intptr_t value) noexcept;
int32_t TellvarBeepIsEnabled(intptr_t value) noexcept;
int32_t TellvarEnableVinMode(intptr_t value) noexcept;
int32_t TellvarVinModeIsEnabled(intptr_t value) noexcept;
int32_t TellvarSetCarType(intptr_t value) noexcept;
int32_t TellvarGetCarType(intptr_t value) noexcept;
int32_t TellvarGetTroubleByte(intptr_t value) noexcept;
int32_t TellvarClearTroubleCodes(intptr_t value) noexcept;
int32_t TellvarGetMemoryInformation(intptr_t value1, intptr_t value2) noexcept;
int32_t TellvarClearLogs() noexcept;
int32_t TellvarClearAccidentLogs() noexcept;
int32_t TellvarGetLogBuffer(int32_t which, void** logBuffer, void** accidentBuffer1,
                            void** accidentBuffer2) noexcept;
int32_t TellvarGetLogRecords(const void* image, LogRecordEntry** entries, int32_t* count) noexcept;
int32_t TellvarGetAccidentLogRecords(const void* image, AccidentLogRecord** records,
                                     int32_t* count) noexcept;

}  // namespace tv::sim

#endif
