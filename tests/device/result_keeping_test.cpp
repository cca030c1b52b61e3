// Every device-calling export keeps the device's result, whatever it is, and
// reports success exactly when it is 0; the pass-through exports hand their
// values on unchanged and in order.
#include <cstdint>
#include <vector>

#include "fake_device.h"
#include "frame/state.h"

namespace devtest {
namespace {

// The lambdas in the tables below convert to plain function pointers, so they cannot capture; a
// buffer they hand to an export has to live at namespace scope.
DateTimeFields g_fields{2006, 3, 13, 15, 4, 5};
char g_serial[16];
ConfigInfoRecord g_config;
IdentityRecord g_identity;

// deviceFunction is the name expected in the fake's call list. It need not be unique:
// GetSerialNumber and GetDateTime both expect TellvarGetSerialNumberAndTime, so failures are
// traced by exportName.
struct ExportCase {
  const char* exportName;
  const char* deviceFunction;
  TvBool (*invoke)();
};

const ExportCase kExports[] = {
    {"GetSerialNumber", "TellvarGetSerialNumberAndTime", [] { return GetSerialNumber(g_serial); }},
    {"GetDateTime", "TellvarGetSerialNumberAndTime", [] { return GetDateTime(&g_fields); }},
    {"SetDateTime", "TellvarSetTime", [] { return SetDateTime(&g_fields); }},
    {"SetProgressiveDateTime", "TellvarSetProgressiveTime",
     [] { return SetProgressiveDateTime(2006, 3, 13, 15, 4, 5); }},
    {"GetTellvarVersionInfo", "TellvarGetIdentityInformation",
     [] { return GetTellvarVersionInfo(&g_identity); }},
    {"EnableLED", "TellvarEnableLED", [] { return EnableLED(1); }},
    {"IsLEDEnabled", "TellvarLEDIsEnabled", [] { return IsLEDEnabled(1); }},
    {"EnableBeep", "TellvarEnableBeep", [] { return EnableBeep(1); }},
    {"IsBeepEnabled", "TellvarBeepIsEnabled", [] { return IsBeepEnabled(1); }},
    {"EnableVinMode", "TellvarEnableVinMode", [] { return EnableVinMode(1); }},
    {"IsVinModeEnabled", "TellvarVinModeIsEnabled", [] { return IsVinModeEnabled(1); }},
    {"SetCarType", "TellvarSetCarType", [] { return SetCarType(1); }},
    {"GetCarType", "TellvarGetCarType", [] { return GetCarType(1); }},
    {"GetTroubleByte", "TellvarGetTroubleByte", [] { return GetTroubleByte(1); }},
    {"GetMemoryInformation", "TellvarGetMemoryInformation",
     [] { return GetMemoryInformation(1, 2); }},
    {"ClearLogs", "TellvarClearLogs", [] { return ClearLogs(); }},
    {"ClearAccidentLogs", "TellvarClearAccidentLogs", [] { return ClearAccidentLogs(); }},
    {"ClearTroubleCodes", "TellvarClearTroubleCodes", [] { return ClearTroubleCodes(1); }},
    {"GetConfigInfo", "TellvarGetConfiguration", [] { return GetConfigInfo(&g_config); }},
    {"SetConfigInfo", "TellvarSetConfiguration",
     [] { return SetConfigInfo(55, 70, 85, 2.5, 4.5, 1.5, 3.5, 1, 2, 3, 4, 0, 5, 10, 20, 30, 60, 0, 0); }},
    {"SetProgressiveConfigInfo", "TellvarSetProgressiveConfiguration",
     [] {
       return SetProgressiveConfigInfo(55, 70, 85, 2.5, 4.5, 1.5, 3.5, 1, 2, 3, 4, 0, 5, 10, 20,
                                       30, 60, 0, 0);
     }},
};

class ResultKeepingTest : public FakeDeviceTest {};

TEST_F(ResultKeepingTest, EveryExportKeepsTheDeviceResult) {
  // Any non-zero value is a failure, the initial code and unknown ones included.
  for (const int32_t result : {7, -1, -32768, 0x7FFFFFFF, 0}) {
    for (const ExportCase& c : kExports) {
      SCOPED_TRACE(std::string(c.exportName) + " with device result " + std::to_string(result));
      // Without this reset, the second row run with result 7 would find the first row's 7 still
      // stored, and an export that stored nothing would pass.
      tv::SetLastResultCode(kEarlierCode);
      script().result = result;
      Calls().clear();
      const TvBool returned = c.invoke();
      // Exactly 1 or 0 is expected, not just a true or false value: device result -1 must give 0.
      EXPECT_EQ(returned, result == 0 ? 1 : 0);
      EXPECT_EQ(tv::LastResultCode(), result);
      // The next line indexes the first call, so an empty list has to stop the test here; the
      // remaining rows are then skipped too.
      ASSERT_EQ(calls().size(), 1u);
      EXPECT_EQ(calls()[0].function, c.deviceFunction);
    }
  }
}

// Values with every byte distinct, so that a swapped, cut or re-signed
// argument shows.
const intptr_t kFirst = static_cast<intptr_t>(0x7A6B5C4D);
// Being negative, this shows a lost sign extension: the low 32 bits are 0xEDCBA988, and with a
// 64-bit intptr_t the upper half must arrive as all ones, not zeros.
const intptr_t kSecond = static_cast<intptr_t>(-0x12345678);

// words holds the expected arguments in call order; an empty list means the call must be recorded
// with none.
struct PassThroughCase {
  const char* deviceFunction;
  TvBool (*invoke)();
  std::vector<uint64_t> words;
};

TEST_F(ResultKeepingTest, PassThroughArgumentsArriveUnchangedAndInOrder) {
  // Only the GetMemoryInformation row passes two arguments, so it is the one that can catch a
  // swap; the single-argument rows catch changes of width or sign.
  const PassThroughCase cases[] = {
      {"TellvarEnableLED", [] { return EnableLED(kFirst); }, Words(kFirst)},
      {"TellvarLEDIsEnabled", [] { return IsLEDEnabled(kSecond); }, Words(kSecond)},
      {"TellvarEnableBeep", [] { return EnableBeep(kFirst); }, Words(kFirst)},
      {"TellvarBeepIsEnabled", [] { return IsBeepEnabled(kSecond); }, Words(kSecond)},
      {"TellvarEnableVinMode", [] { return EnableVinMode(kFirst); }, Words(kFirst)},
      {"TellvarVinModeIsEnabled", [] { return IsVinModeEnabled(kSecond); }, Words(kSecond)},
      {"TellvarSetCarType", [] { return SetCarType(kFirst); }, Words(kFirst)},
      {"TellvarGetCarType", [] { return GetCarType(kSecond); }, Words(kSecond)},
      {"TellvarGetTroubleByte", [] { return GetTroubleByte(kFirst); }, Words(kFirst)},
      {"TellvarClearTroubleCodes", [] { return ClearTroubleCodes(kSecond); }, Words(kSecond)},
      {"TellvarGetMemoryInformation", [] { return GetMemoryInformation(kFirst, kSecond); },
       Words(kFirst, kSecond)},
      {"TellvarClearLogs", [] { return ClearLogs(); }, {}},
      {"TellvarClearAccidentLogs", [] { return ClearAccidentLogs(); }, {}},
  };
  for (const PassThroughCase& c : cases) {
    SCOPED_TRACE(c.deviceFunction);
    Calls().clear();
    // This test scripts no result, so the expected 1 depends on the fake answering 0 by default.
    EXPECT_EQ(c.invoke(), 1);
    ASSERT_EQ(calls().size(), 1u);
    EXPECT_EQ(calls()[0].function, c.deviceFunction);
    // Vector equality compares the number of words as well as their values, so a dropped or extra
    // argument fails too.
    EXPECT_EQ(calls()[0].words, c.words);
  }
}

}  // namespace
}  // namespace devtest
