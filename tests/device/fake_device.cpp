/*
 * Answers the exports under test through a function table whose entries log their arguments in one
 * call list and take their results from one script. Both are file-wide, because the table holds
 * plain functions that receive no pointer to the fixture. SetUp resets them and installs the
 * table, so a test changes the script after SetUp, then calls an export and reads the list. The
 * serial number read writes its outputs on success alone, the identity and configuration reads
 * whatever the result.
 */
#include "fake_device.h"

#include "frame/state.h"

namespace devtest {
namespace {

Script g_script;
std::vector<Call> g_calls;

// Integers keep their own type up to the widening: an int32_t of -1 becomes 64 one-bits, while a
// uint32_t stamp of 0x80000000 gets zeros above it. A pointer is stored as its address, so what it
// points to is not captured.
template <class... T>
int32_t Record(const char* function, T... arguments) {
  g_calls.push_back({function, Words(arguments...)});
  return g_script.result;
}

int32_t GetSerialNumberAndTime(char* text, uint32_t* stamp) {
  const int32_t result = Record("TellvarGetSerialNumberAndTime", text, stamp);
  if (result == 0) {
    // Adds no NUL of its own. The count must fit both the 100-byte script text and the buffer the
    // caller passed.
    std::memcpy(text, g_script.serialText, g_script.serialBytes);
    *stamp = g_script.stamp;
  }
  return result;
}

int32_t SetTime(uint32_t stamp) { return Record("TellvarSetTime", stamp); }
int32_t SetProgressiveTime(uint32_t stamp) { return Record("TellvarSetProgressiveTime", stamp); }

int32_t GetIdentityInformation(char* text1, char* text2, int32_t* v1, int32_t* v2, int32_t* v3,
                               int32_t* v4, int32_t* v5, int32_t* v6, int32_t* value1,
                               int32_t* value2) {
  int32_t* versions[6] = {v1, v2, v3, v4, v5, v6};
  IdentityOnEntry& seen = g_script.identityOnEntry;
  // Read before anything is written, while the outputs still hold what the library put there.
  seen.text1First = text1[0];
  seen.text2First = text2[0];
  for (int i = 0; i < 6; ++i) seen.versions[i] = *versions[i];
  seen.value1 = *value1;
  seen.value2 = *value2;
  const int32_t result = Record("TellvarGetIdentityInformation", text1, text2, v1, v2, v3, v4,
                                v5, v6, value1, value2);
  // The device writes its outputs whatever its result, so a failure shows
  // what the library leaves of them.
  std::memcpy(text1, g_script.text1, sizeof g_script.text1);
  // Eight bytes here and nine above, without a NUL; closing the texts is left to the library.
  std::memcpy(text2, g_script.text2, sizeof g_script.text2);
  for (int i = 0; i < 6; ++i) *versions[i] = g_script.versions[i];
  *value1 = g_script.value1;
  *value2 = g_script.value2;
  return result;
}

int32_t GetConfiguration(double* d0, double* d1, double* d2, double* d3, double* d4, double* d5,
                         double* d6, int32_t* p0, int32_t* p1, int32_t* p2, int32_t* p3,
                         int32_t* p4, int32_t* f0, int32_t* f1, int32_t* f2, int32_t* f3,
                         int32_t* f4, uint8_t* flagByte) {
  const int32_t result = Record("TellvarGetConfiguration", d0, d1, d2, d3, d4, d5, d6, p0, p1, p2,
                                p3, p4, f0, f1, f2, f3, f4, flagByte);
  double* doubles[7] = {d0, d1, d2, d3, d4, d5, d6};
  int32_t* pids[5] = {p0, p1, p2, p3, p4};
  int32_t* flags[5] = {f0, f1, f2, f3, f4};
  // Like the identity call, outputs are written on failure as well.
  int left = g_script.configOutputsWritten;
  // The count runs down across the three loops: from 9, seven doubles and two PIDs are written and
  // the flags are skipped; from 18, one is left for the flag byte.
  for (int i = 0; i < 7 && left > 0; ++i, --left) *doubles[i] = g_script.doubles[i];
  for (int i = 0; i < 5 && left > 0; ++i, --left) *pids[i] = g_script.pids[i];
  for (int i = 0; i < 5 && left > 0; ++i, --left) *flags[i] = g_script.flags[i];
  if (left > 0) *flagByte = g_script.flagByte;
  return result;
}

int32_t SetConfiguration(double d0, double d1, double d2, double d3, double d4, double d5,
                         double d6, int32_t p0, int32_t p1, int32_t p2, int32_t p3, int32_t p4,
                         int32_t f0, int32_t f1, int32_t f2, int32_t f3, int32_t f4) {
  return Record("TellvarSetConfiguration", d0, d1, d2, d3, d4, d5, d6, p0, p1, p2, p3, p4, f0, f1,
                f2, f3, f4);
}

// Takes no PID or flag for channel 0, hence 15 words against 17.
int32_t SetProgressiveConfiguration(double d0, double d1, double d2, double d3, double d4,
                                    double d5, double d6, int32_t p1, int32_t p2, int32_t p3,
                                    int32_t p4, int32_t f1, int32_t f2, int32_t f3, int32_t f4) {
  return Record("TellvarSetProgressiveConfiguration", d0, d1, d2, d3, d4, d5, d6, p1, p2, p3, p4,
                f1, f2, f3, f4);
}

// The recorded name is built from the macro argument, so EnableLED logs TellvarEnableLED. The
// intptr_t parameter keeps the value's full pointer width.
#define PASS_THROUGH_1(name) \
  int32_t name(intptr_t value) { return Record("Tellvar" #name, value); }
PASS_THROUGH_1(EnableLED)
PASS_THROUGH_1(LEDIsEnabled)
PASS_THROUGH_1(EnableBeep)
PASS_THROUGH_1(BeepIsEnabled)
PASS_THROUGH_1(EnableVinMode)
PASS_THROUGH_1(VinModeIsEnabled)
PASS_THROUGH_1(SetCarType)
PASS_THROUGH_1(GetCarType)
PASS_THROUGH_1(GetTroubleByte)
PASS_THROUGH_1(ClearTroubleCodes)
#undef PASS_THROUGH_1

int32_t GetMemoryInformation(intptr_t value1, intptr_t value2) {
  return Record("TellvarGetMemoryInformation", value1, value2);
}
int32_t ClearLogs() { return Record("TellvarClearLogs"); }
int32_t ClearAccidentLogs() { return Record("TellvarClearAccidentLogs"); }

}  // namespace

Script& TheScript() { return g_script; }
std::vector<Call>& Calls() { return g_calls; }

// A fixture that overrides this must call it before changing the script, since the defaults are
// restored here.
void FakeDeviceTest::SetUp() {
  g_script = Script{};
  g_calls.clear();
  // Functions the fake does not model stay the linked library's; none of the
  // exports under test reach them.
  api_ = tv::LinkedDevice();
  api_.TellvarGetSerialNumberAndTime = &GetSerialNumberAndTime;
  api_.TellvarSetTime = &SetTime;
  api_.TellvarSetProgressiveTime = &SetProgressiveTime;
  api_.TellvarGetIdentityInformation = &GetIdentityInformation;
  api_.TellvarGetConfiguration = &GetConfiguration;
  api_.TellvarSetConfiguration = &SetConfiguration;
  api_.TellvarSetProgressiveConfiguration = &SetProgressiveConfiguration;
  api_.TellvarEnableLED = &EnableLED;
  api_.TellvarLEDIsEnabled = &LEDIsEnabled;
  api_.TellvarEnableBeep = &EnableBeep;
  api_.TellvarBeepIsEnabled = &BeepIsEnabled;
  api_.TellvarEnableVinMode = &EnableVinMode;
  api_.TellvarVinModeIsEnabled = &VinModeIsEnabled;
  api_.TellvarSetCarType = &SetCarType;
  api_.TellvarGetCarType = &GetCarType;
  api_.TellvarGetTroubleByte = &GetTroubleByte;
  api_.TellvarClearTroubleCodes = &ClearTroubleCodes;
  api_.TellvarGetMemoryInformation = &GetMemoryInformation;
  api_.TellvarClearLogs = &ClearLogs;
  api_.TellvarClearAccidentLogs = &ClearAccidentLogs;
  // The table is a member of the fixture, so this address holds good only for the current test.
  tv::SetDeviceForTesting(&api_);
  tv::SetLastResultCode(kEarlierCode);
}

// Runs even after a fatal assertion in the test body, before the fixture and its table are
// destroyed.
void FakeDeviceTest::TearDown() { tv::SetDeviceForTesting(nullptr); }

}  // namespace devtest
