// Black-box checks of the shipped library: every listed export resolves under
// the name a host uses, has the argument size its name promises, and can be
// called through a correctly typed pointer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>

#include "TellvarSDK.h"
#include "loader.h"

namespace {

// Bytes a 32-bit stdcall caller pushes for one argument.
template <class T>
constexpr int ArgumentBytes() {
  // A double fills two 4-byte stack slots; 32-bit integers and pointers fill one. Pointers count
  // as 4 on a 64-bit build too, because the listed sizes are those of the 32-bit convention. A
  // float or 64-bit integer parameter would need a case of its own.
  return std::is_floating_point_v<T> ? 8 : 4;
}
// Carries the sum in a type, so decltype can read it without a call.
template <int N>
struct Bytes {
  static constexpr int value = N;
};
// Has no body because it is used only inside decltype. The parameter types are deduced from the
// export's own prototype, and the leading 0 in the fold makes an empty parameter list count as 0.
// A double and a pointer, as in GetFuelStatusStr, give 8 + 4 = 12.
template <class R, class... A>
auto BytesOf(R(TVSDK_CALL*)(A...)) -> Bytes<(0 + ... + ArgumentBytes<A>())>;

// The list and the header agree on every export's argument size.
#define TVSDK_EXPORT(name, bytes) \
  static_assert(decltype(BytesOf(&::name))::value == (bytes), #name " argument bytes");
#include "frame/exports.inc"
#undef TVSDK_EXPORT

// The size is kept beside the name because a decorated stdcall name contains both.
struct Listed {
  const char* name;
  int bytes;
};
// Built from the same list as the assertions above, under another macro, so the run-time lookups
// cover exactly the names checked at compile time.
constexpr Listed kListed[] = {
#define TVSDK_EXPORT(name, bytes) {#name, bytes},
#include "frame/exports.inc"
#undef TVSDK_EXPORT
};
// Adding or dropping an export must be matched here, so the list cannot change length unnoticed.
static_assert(std::size(kListed) == 84, "the library has 84 exports");

// F is the header's prototype, so arguments are checked by the compiler although the address is
// found at run time. A null lookup result is passed on as it is, and calling it would crash.
template <class F>
F Resolve(const char* name, int bytes) {
  return reinterpret_cast<F>(tvtest::FindExport(name, bytes));
}
// Inside decltype the export is only named, not used, so this creates no link dependency on it.
// The same token also gives the lookup string, which keeps the type and the name in step.
#define TV_RESOLVE(name, bytes) Resolve<decltype(&::name)>(#name, bytes)

TEST(Exports, EveryListedNameResolvesAndNoOtherSpellingDoes) {
  // Stops here if the library did not load, rather than reporting a failure for each export.
  ASSERT_NE(tvtest::SdkLibrary(), nullptr);
  for (const Listed& e : kListed) {
    EXPECT_NE(tvtest::FindExport(e.name, e.bytes), nullptr) << e.name;
    // The 32-bit stdcall form begins with an underscore and ends with the size. For GetTimeStr,
    // both the plain name and GetTimeStr@12 without the underscore must therefore be absent.
    if (tvtest::ExportsAreDecorated()) {
      EXPECT_EQ(tvtest::FindSymbol(e.name), nullptr) << e.name;
      EXPECT_EQ(tvtest::FindSymbol(std::string(e.name) + "@" + std::to_string(e.bytes)), nullptr)
          << e.name;
    }
  }
}

TEST(Exports, FreshLibraryReportsNoDeviceResultYet) {
  // Starts at 0 so that an export that writes nothing fails the comparison. The code is read
  // before the test's other calls, which could otherwise have replaced the initial value.
  int32_t code = 0;
  TV_RESOLVE(GetLastResultCode, 4)(&code);
  EXPECT_EQ(code, -32768);
  // The mask limits the check to the low byte of the result; higher bits do not count.
  EXPECT_EQ(TV_RESOLVE(RunSelfTest, 0)() & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(IsCommOpen, 0)() & 0xFF, 0);
}

TEST(Exports, VersionAndStringsComeFromTheShippedModule) {
  // A starting text unlike the version shows up a call that leaves the buffer alone.
  char version[32] = "unchanged";
  char date[100] = {};
  TV_RESOLVE(GetSDKVersion, 8)(version, date);
  EXPECT_STREQ(version, TV_SDK_VERSION);
  EXPECT_STREQ(date, "08/09/06");

  // One byte longer than the 100 passed below, and filled with x so that untouched bytes are
  // visible.
  char comment[101];
  std::memset(comment, 'x', sizeof comment);
  TV_RESOLVE(GetSDKVersionComment, 8)(comment, 100);
  EXPECT_STREQ(comment, "This version supports Tellvar.dll up to version 1.7.2.4");
  // Runs to index 100 inclusive: the whole tail must be zeroed, including the byte just past the
  // length that was passed.
  for (int i = static_cast<int>(std::strlen(comment)); i <= 100; ++i) EXPECT_EQ(comment[i], '\0');

  char unit[20] = {};
  // No unit is selected first, so this expects Celsius, the selection at load.
  TV_RESOLVE(GetTempUnitStr, 4)(unit);
  // The literal is split because C is a hex digit: joined, the escape would be read as B0C instead
  // of the byte B0 followed by a letter.
  EXPECT_EQ(std::string(unit), std::string("\xB0" "C"));
  // The high bytes again through the other two ways a host meets them; the
  // locale runs of this test check them under other code pages.
  TV_RESOLVE(SetAccelerationUnit, 4)(17);
  TV_RESOLVE(GetAccelerationUnitStr, 4)(unit);
  EXPECT_EQ(std::string(unit), std::string("ft/s\xB2"));
  // 15 is g, the unit selected at load, so the change to 17 does not carry over into later tests.
  TV_RESOLVE(SetAccelerationUnit, 4)(15);
  TV_RESOLVE(GetParameterUnits, 8)(8, unit);
  EXPECT_EQ(std::string(unit), std::string("\xB0" "C"));
}

// Calls every export once with harmless arguments (the port is closed, so
// device operations fail cleanly); a wrong prototype or argument size would
// corrupt the stack or crash here.
TEST(Exports, EveryExportCallsThroughItsTypedPointer) {
  // Must be fatal: without the library, the calls below would go through null pointers.
  ASSERT_NE(tvtest::SdkLibrary(), nullptr);
  char text[1024] = {};
  char text2[1024] = {};
  int32_t value = 0, value2 = 0;
  uint32_t code = 0;
  DateTimeFields fields = {2006, 9, 5, 14, 7, 0};
  IdentityRecord identity;
  ConfigInfoRecord config;
  TripRecord trip;
  SampleRecord sample;
  SpeedRecord speed;
  ActivityRecord activity;
  AccidentRecord accident;
  DiagnosticRecord diagnostic;
  // Some getters take the address of their output as an integer, hence the casts.
  const intptr_t p = reinterpret_cast<intptr_t>(&value);
  const intptr_t p2 = reinterpret_cast<intptr_t>(&value2);

  TV_RESOLVE(GetLastResultCode, 4)(&value);
  TV_RESOLVE(GetLastResultCodeStr, 4)(text);
  EXPECT_GE(TV_RESOLVE(GetLastResultCodeStringLength, 4)(value), 0);
  TV_RESOLVE(RunSelfTest, 0)();
  // Has to fail, since the device calls below count on a closed port.
  EXPECT_EQ(TV_RESOLVE(OpenCommPort, 4)(0) & 0xFF, 0);
  TV_RESOLVE(IsCommOpen, 0)();
  TV_RESOLVE(CloseCommPort, 0)();
  EXPECT_EQ(TV_RESOLVE(GetPortName, 4)(text), text);
  TV_RESOLVE(ClearAllLogFiles, 0)();

  TV_RESOLVE(GetSerialNumber, 4)(text);
  TV_RESOLVE(GetDateTime, 4)(&fields);
  TV_RESOLVE(SetDateTime, 4)(&fields);
  TV_RESOLVE(SetProgressiveDateTime, 24)(2006, 9, 5, 14, 7, 0);
  TV_RESOLVE(GetTellvarVersionInfo, 4)(&identity);
  TV_RESOLVE(EnableLED, 4)(1);
  TV_RESOLVE(IsLEDEnabled, 4)(p);
  TV_RESOLVE(EnableBeep, 4)(1);
  TV_RESOLVE(IsBeepEnabled, 4)(p);
  TV_RESOLVE(EnableVinMode, 4)(1);
  TV_RESOLVE(IsVinModeEnabled, 4)(p);
  TV_RESOLVE(SetCarType, 4)(1);
  TV_RESOLVE(GetCarType, 4)(p);
  TV_RESOLVE(GetTroubleByte, 4)(p);
  TV_RESOLVE(GetMemoryInformation, 8)(p, p2);
  TV_RESOLVE(ClearLogs, 0)();
  TV_RESOLVE(ClearAccidentLogs, 0)();
  TV_RESOLVE(ClearTroubleCodes, 4)(0);

  TV_RESOLVE(GetConfigInfo, 4)(&config);
  // Nineteen arguments in 104 bytes means seven doubles and twelve 4-byte values: 7 * 8 + 12 * 4.
  // The typed pointer converts the integer literals to double where the prototype asks for it.
  TV_RESOLVE(SetConfigInfo, 104)(1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 5, 10, 20, 30, 60, 0, 0);
  TV_RESOLVE(SetProgressiveConfigInfo, 104)(1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 5, 10, 20, 30, 60, 0,
                                            0);
  TV_RESOLVE(GetSDKVersion, 8)(text, text2);
  TV_RESOLVE(GetSDKVersionComment, 8)(text, 10);

  // This and the import of a file that does not exist must both fail, which leaves the stores
  // empty for the counts and index checks that follow.
  EXPECT_EQ(TV_RESOLVE(DownloadLogBuffer, 0)() & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(ImportLogs, 4)("no-such-directory/no-such-log.txt") & 0xFF, 0);

  EXPECT_EQ(TV_RESOLVE(GetNumTripRecs, 0)(), 0);
  EXPECT_EQ(TV_RESOLVE(GetTripRecord, 8)(0, &trip) & 0xFF, 0);
  // With no trips stored, index 0 is already out of range: a count asked of one trip is -1, while
  // the count of trips is 0.
  EXPECT_EQ(TV_RESOLVE(GetNumTripSamples, 8)(0, 0), -1);
  EXPECT_EQ(TV_RESOLVE(GetSampleRecord, 16)(0, 0, 0, &sample) & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(GetParameterCode, 8)(0, 0), -1);
  EXPECT_EQ(TV_RESOLVE(GetParameterNameByIndex, 12)(0, 0, text), text);
  EXPECT_EQ(TV_RESOLVE(GetParameterUnitsByIndex, 12)(0, 0, text), text);
  EXPECT_EQ(TV_RESOLVE(GetParameterName, 8)(1, text), text);
  EXPECT_EQ(TV_RESOLVE(GetParameterUnits, 8)(1, text), text);
  EXPECT_EQ(TV_RESOLVE(GetFuelStatusStr, 12)(2.0, text), text);

  EXPECT_EQ(TV_RESOLVE(GetNumHardBrakeSpeedRecs, 4)(0), -1);
  EXPECT_EQ(TV_RESOLVE(GetHardBrakeSpeedRecord, 12)(0, 0, &speed) & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(GetNumExtremeBrakeSpeedRecs, 4)(0), -1);
  EXPECT_EQ(TV_RESOLVE(GetExtremeBrakeSpeedRecord, 12)(0, 0, &speed) & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(GetNumHardAccelSpeedRecs, 4)(0), -1);
  EXPECT_EQ(TV_RESOLVE(GetHardAccelSpeedRecord, 12)(0, 0, &speed) & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(GetNumExtremeAccelSpeedRecs, 4)(0), -1);
  EXPECT_EQ(TV_RESOLVE(GetExtremeAccelSpeedRecord, 12)(0, 0, &speed) & 0xFF, 0);

  EXPECT_EQ(TV_RESOLVE(GetNumActivityRecs, 0)(), 0);
  EXPECT_EQ(TV_RESOLVE(GetActivityRecord, 8)(0, &activity) & 0xFF, 0);

  EXPECT_EQ(TV_RESOLVE(GetNumAccidentRecs, 0)(), 0);
  EXPECT_EQ(TV_RESOLVE(GetAccidentRecord, 8)(0, &accident) & 0xFF, 0);
  // These return the speed itself, so a missing record shows as -32768.0. A double holds that
  // value exactly, so comparing for equality is sound.
  EXPECT_EQ(TV_RESOLVE(GetAccidentMaxSpeed, 4)(0), -32768.0);
  EXPECT_EQ(TV_RESOLVE(GetAccidentSpeedAt, 8)(0, 0), -32768.0);

  EXPECT_EQ(TV_RESOLVE(GetNumDiagnosticRecs, 0)(), 0);
  EXPECT_EQ(TV_RESOLVE(GetDiagnosticRecord, 8)(0, &diagnostic) & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(GetTroubleCode, 8)(0, &code) & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(GetTroubleCodeStr, 8)(0, text) & 0xFF, 0);
  EXPECT_EQ(TV_RESOLVE(GetDiagnosticDescription, 8)(0, text), text);

  TV_RESOLVE(SetUnits, 4)(1);
  // Pairs each setter with the getter of the same category, so one loop can exercise all nine.
  const struct {
    void(TVSDK_CALL* set)(int32_t);
    char*(TVSDK_CALL* get)(char*);
  } units[] = {
      {TV_RESOLVE(SetTempUnit, 4), TV_RESOLVE(GetTempUnitStr, 4)},
      {TV_RESOLVE(SetVelocityUnit, 4), TV_RESOLVE(GetVelocityUnitStr, 4)},
      {TV_RESOLVE(SetAngleVelocityUnit, 4), TV_RESOLVE(GetAngleVelocityUnitStr, 4)},
      {TV_RESOLVE(SetDistanceUnit, 4), TV_RESOLVE(GetDistanceUnitStr, 4)},
      {TV_RESOLVE(SetVoltageUnit, 4), TV_RESOLVE(GetVoltageUnitStr, 4)},
      {TV_RESOLVE(SetAccelerationUnit, 4), TV_RESOLVE(GetAccelerationUnitStr, 4)},
      {TV_RESOLVE(SetMassFlowUnit, 4), TV_RESOLVE(GetMassFlowUnitStr, 4)},
      {TV_RESOLVE(SetPressureUnit, 4), TV_RESOLVE(GetPressureUnitStr, 4)},
      {TV_RESOLVE(SetAngleUnit, 4), TV_RESOLVE(GetAngleUnitStr, 4)},
  };
  for (const auto& u : units) {
    // -1 is no UnitId, so each getter has to take its fallback text. Only the returned pointer is
    // checked, and the selections stay at -1 afterwards.
    u.set(-1);
    EXPECT_EQ(u.get(text), text);
  }
  // Clock value 1 gives the 24-hour form; the 12-hour form would read 2:07 PM. GetDateTime was
  // handed the same fields earlier, so the expected text also requires that its failed read left
  // them unchanged.
  EXPECT_EQ(TV_RESOLVE(GetTimeStr, 12)(&fields, text, 1), text);
  EXPECT_STREQ(text, "14:07");
  // Order 4 puts the year first and pads month and day to two digits.
  EXPECT_EQ(TV_RESOLVE(GetDateStr, 12)(&fields, text, 4), text);
  EXPECT_STREQ(text, "2006/09/05");
}

}  // namespace
