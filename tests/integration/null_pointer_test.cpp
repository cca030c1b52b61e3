// One rule for every pointer a host passes: a null pointer writes nothing,
// sends nothing to the device, leaves the stores and the last result code as
// they were, and gives the export's failure value. One row per pointer
// argument of the interface, run with the port closed and with it open, over
// stores that hold something at every index the rows use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "device/device.h"
#include "frame/state.h"
#include "sim/logger.h"
#include "sim/scenario.h"

namespace {

// Every device call, counted, then handed to the simulated logger.
int g_deviceCalls = 0;

// Each device function gets its own instantiation, because the target is a template argument. The
// wrapper therefore needs no stored state and fits into a table of plain function pointers.
template <auto Function, class Result, class... Args>
Result Counted(Args... args) {
  ++g_deviceCalls;
  return Function(args...);
}

// The pointer argument serves only to deduce Result and Args, and its value is not used. The
// function that gets called is the template argument, so both must name the same one, as the macro
// below does.
template <auto Function, class Result, class... Args>
constexpr auto CountedOf(Result (*)(Args...)) {
  return &Counted<Function, Result, Args...>;
}

// The include expands the macro once per device function, so the table is filled by position. The
// list must stay in the order of the members of DeviceApi, or a call would land on the wrong
// function.
const tv::DeviceApi kCountedLogger = {
#define TELLVAR_DEVICE_FUNCTION(name) CountedOf<&tv::sim::name>(&tv::sim::name),
#include "device/device_functions.inc"
#undef TELLVAR_DEVICE_FUNCTION
};

// Planted as the last result code before each row, so a row that stores another code shows up as a
// difference. This works only with a value that the exports do not store themselves.
constexpr int32_t kMarkerCode = 4242;
// The whole buffer is filled with this and compared over its full size, so even a lone terminating
// zero written by an export is noticed.
constexpr char kFill = '#';

// Buffers the rows write into where a second argument is not null; each must
// be left as filled.
char g_text[256];
// A valid date and time, so that in the rows with a null text the text is the only thing wrong.
DateTimeFields g_fields = {2006, 9, 5, 14, 7, 0};

// Indexes at which the stores hold a record, found once the log is in.
int32_t g_eventTrip[4] = {-1, -1, -1, -1};
// Here and in g_eventTrip, -1 means not found yet. The values outlive a single test, so a later
// SetUp in the same process keeps the indexes found first. That holds as long as every SetUp loads
// the same memory.
int32_t g_freezeFrameCode = -1;

// kNothing is for exports without a result, whose rows return a dummy 0. kUnwrittenText is for a
// null fields pointer beside a good text buffer: the export hands the buffer back but must leave
// its contents alone.
enum class Expect { kNothing, kFalse, kNullText, kUnwrittenText };

struct Row {
  const char* call;
  Expect expect;
  // Calls the export with the null pointer; returns its result as a word.
  intptr_t (*invoke)();
};

intptr_t Bool(TvBool value) { return value; }
intptr_t Text(const char* value) { return reinterpret_cast<intptr_t>(value); }

// The lambdas capture nothing, so they convert to plain function pointers. They read g_eventTrip
// and g_freezeFrameCode when invoked, not when the table is built, which is why those are globals
// that FindIndexes can fill later. A new row that takes an index needs a matching check there.
const Row kRows[] = {
    {"GetLastResultCode(NULL)", Expect::kNothing, [] { GetLastResultCode(nullptr); return intptr_t{0}; }},
    {"GetLastResultCodeStr(NULL)", Expect::kNothing, [] { GetLastResultCodeStr(nullptr); return intptr_t{0}; }},
    {"GetPortName(NULL)", Expect::kNullText, [] { return Text(GetPortName(nullptr)); }},
    {"GetSerialNumber(NULL)", Expect::kFalse, [] { return Bool(GetSerialNumber(nullptr)); }},
    {"GetDateTime(NULL)", Expect::kFalse, [] { return Bool(GetDateTime(nullptr)); }},
    {"SetDateTime(NULL)", Expect::kFalse, [] { return Bool(SetDateTime(nullptr)); }},
    {"GetTellvarVersionInfo(NULL)", Expect::kFalse, [] { return Bool(GetTellvarVersionInfo(nullptr)); }},
    {"GetConfigInfo(NULL)", Expect::kFalse, [] { return Bool(GetConfigInfo(nullptr)); }},
    {"GetSDKVersion(NULL, date)", Expect::kNothing, [] { GetSDKVersion(nullptr, g_text); return intptr_t{0}; }},
    {"GetSDKVersion(version, NULL)", Expect::kNothing, [] { GetSDKVersion(g_text, nullptr); return intptr_t{0}; }},
    {"GetSDKVersionComment(NULL, 20)", Expect::kNothing, [] { GetSDKVersionComment(nullptr, 20); return intptr_t{0}; }},
    {"ImportLogs(NULL)", Expect::kFalse, [] { return Bool(ImportLogs(nullptr)); }},
    {"GetTripRecord(0, NULL)", Expect::kFalse, [] { return Bool(GetTripRecord(0, nullptr)); }},
    {"GetSampleRecord(0, 0, 0, NULL)", Expect::kFalse, [] { return Bool(GetSampleRecord(0, 0, 0, nullptr)); }},
    {"GetParameterNameByIndex(0, 0, NULL)", Expect::kNullText, [] { return Text(GetParameterNameByIndex(0, 0, nullptr)); }},
    {"GetParameterUnitsByIndex(0, 0, NULL)", Expect::kNullText, [] { return Text(GetParameterUnitsByIndex(0, 0, nullptr)); }},
    {"GetParameterName(1, NULL)", Expect::kNullText, [] { return Text(GetParameterName(1, nullptr)); }},
    {"GetParameterUnits(4, NULL)", Expect::kNullText, [] { return Text(GetParameterUnits(4, nullptr)); }},
    {"GetFuelStatusStr(2.0, NULL)", Expect::kNullText, [] { return Text(GetFuelStatusStr(2.0, nullptr)); }},
    {"GetHardBrakeSpeedRecord(t, 0, NULL)", Expect::kFalse, [] { return Bool(GetHardBrakeSpeedRecord(g_eventTrip[0], 0, nullptr)); }},
    {"GetExtremeBrakeSpeedRecord(t, 0, NULL)", Expect::kFalse, [] { return Bool(GetExtremeBrakeSpeedRecord(g_eventTrip[1], 0, nullptr)); }},
    {"GetHardAccelSpeedRecord(t, 0, NULL)", Expect::kFalse, [] { return Bool(GetHardAccelSpeedRecord(g_eventTrip[2], 0, nullptr)); }},
    {"GetExtremeAccelSpeedRecord(t, 0, NULL)", Expect::kFalse, [] { return Bool(GetExtremeAccelSpeedRecord(g_eventTrip[3], 0, nullptr)); }},
    {"GetActivityRecord(0, NULL)", Expect::kFalse, [] { return Bool(GetActivityRecord(0, nullptr)); }},
    {"GetAccidentRecord(0, NULL)", Expect::kFalse, [] { return Bool(GetAccidentRecord(0, nullptr)); }},
    {"GetDiagnosticRecord(d, NULL)", Expect::kFalse, [] { return Bool(GetDiagnosticRecord(g_freezeFrameCode, nullptr)); }},
    {"GetTroubleCode(0, NULL)", Expect::kFalse, [] { return Bool(GetTroubleCode(0, nullptr)); }},
    {"GetTroubleCodeStr(0, NULL)", Expect::kFalse, [] { return Bool(GetTroubleCodeStr(0, nullptr)); }},
    {"GetDiagnosticDescription(0, NULL)", Expect::kNullText, [] { return Text(GetDiagnosticDescription(0, nullptr)); }},
    {"GetTempUnitStr(NULL)", Expect::kNullText, [] { return Text(GetTempUnitStr(nullptr)); }},
    {"GetVelocityUnitStr(NULL)", Expect::kNullText, [] { return Text(GetVelocityUnitStr(nullptr)); }},
    {"GetAngleVelocityUnitStr(NULL)", Expect::kNullText, [] { return Text(GetAngleVelocityUnitStr(nullptr)); }},
    {"GetDistanceUnitStr(NULL)", Expect::kNullText, [] { return Text(GetDistanceUnitStr(nullptr)); }},
    {"GetVoltageUnitStr(NULL)", Expect::kNullText, [] { return Text(GetVoltageUnitStr(nullptr)); }},
    {"GetAccelerationUnitStr(NULL)", Expect::kNullText, [] { return Text(GetAccelerationUnitStr(nullptr)); }},
    {"GetMassFlowUnitStr(NULL)", Expect::kNullText, [] { return Text(GetMassFlowUnitStr(nullptr)); }},
    {"GetPressureUnitStr(NULL)", Expect::kNullText, [] { return Text(GetPressureUnitStr(nullptr)); }},
    {"GetAngleUnitStr(NULL)", Expect::kNullText, [] { return Text(GetAngleUnitStr(nullptr)); }},
    {"GetTimeStr(NULL, text, 1)", Expect::kUnwrittenText, [] { return Text(GetTimeStr(nullptr, g_text, 1)); }},
    {"GetTimeStr(fields, NULL, 0)", Expect::kNullText, [] { return Text(GetTimeStr(&g_fields, nullptr, 0)); }},
    {"GetDateStr(NULL, text, 2)", Expect::kUnwrittenText, [] { return Text(GetDateStr(nullptr, g_text, 2)); }},
    {"GetDateStr(fields, NULL, 3)", Expect::kNullText, [] { return Text(GetDateStr(&g_fields, nullptr, 3)); }},
};

struct Counts {
  int32_t trips, activities, accidents, diagnostics;
  bool operator==(const Counts& o) const {
    return trips == o.trips && activities == o.activities && accidents == o.accidents &&
           diagnostics == o.diagnostics;
  }
};

Counts StoreCounts() {
  return {GetNumTripRecs(), GetNumActivityRecs(), GetNumAccidentRecs(), GetNumDiagnosticRecs()};
}

// Starts from 0, so if the export wrote nothing the result would still differ from the marker and
// the check would fail.
int32_t LastCode() {
  int32_t code = 0;
  GetLastResultCode(&code);
  return code;
}

// The parameter says whether the port is open while the test body runs.
class NullPointers : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    tv::sim::ResetLoggerForTesting();
    tv::sim::Memory memory;
    tv::sim::ScenarioOptions options;
    options.days = 8;
    tv::sim::GenerateScenario(options, &memory);
    tv::sim::LoadMemoryForTesting(std::move(memory));
    // The counting table must be in place before the port is opened, so that the open, the
    // download and the rows all use the same device. The old table is kept for TearDown.
    previous_ = tv::SetDeviceForTesting(&kCountedLogger);
    ClearAllLogFiles();
    ASSERT_EQ(OpenCommPort(1), 1);
    // The download runs with the port open for both parameters. The closed case closes it only
    // afterwards, so both cases start with equally full stores.
    ASSERT_EQ(DownloadLogBuffer(), 1);
    // An ASSERT inside FindIndexes leaves only that function, and SetUp goes on. The failure is
    // still fatal for the test, so gtest skips the body and no row runs with an index of -1.
    FindIndexes();
    if (!GetParam()) {
      ASSERT_EQ(CloseCommPort(), 1);
    }
  }
  void TearDown() override {
    // The result is not checked, because in the closed case the port has been closed already. The
    // device table is put back last, so this call still goes to the device that was opened.
    CloseCommPort();
    ClearAllLogFiles();
    tv::SetDeviceForTesting(previous_);
  }

  // Each row must reach a record, so that only the null pointer can make it fail.
  static void FindIndexes() {
    // The order fixes the meaning of g_eventTrip: 0 hard brake, 1 extreme brake, 2 hard
    // acceleration, 3 extreme acceleration. The rows index it by the same numbers.
    decltype(&GetNumHardBrakeSpeedRecs) const counts[4] = {&GetNumHardBrakeSpeedRecs, &GetNumExtremeBrakeSpeedRecs,
                                           &GetNumHardAccelSpeedRecs, &GetNumExtremeAccelSpeedRecs};
    for (int kind = 0; kind < 4; ++kind) {
      for (int32_t trip = 0; trip < GetNumTripRecs() && g_eventTrip[kind] < 0; ++trip) {
        if (counts[kind](trip) > 0) g_eventTrip[kind] = trip;
      }
      ASSERT_GE(g_eventTrip[kind], 0) << "no trip with speed events of kind " << kind;
    }
    DiagnosticRecord record;
    for (int32_t i = 0; i < GetNumDiagnosticRecs() && g_freezeFrameCode < 0; ++i) {
      // The read fails for a trouble code without a freeze frame, so the first success gives an
      // index at which a null pointer is the only possible reason for failure.
      if (GetDiagnosticRecord(i, &record)) g_freezeFrameCode = i;
    }
    ASSERT_GE(g_freezeFrameCode, 0) << "no trouble code with a freeze frame";
    ASSERT_GT(GetNumTripSamples(0, 0), 0);
    ASSERT_GT(GetNumActivityRecs(), 0);
    ASSERT_GT(GetNumAccidentRecs(), 0);
  }

 private:
  const tv::DeviceApi* previous_ = nullptr;
};

TEST_P(NullPointers, WriteNothingSendNothingAndFail) {
  const Counts before = StoreCounts();
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.call);
    std::memset(g_text, kFill, sizeof g_text);
    tv::SetLastResultCode(kMarkerCode);
    // Text, marker and counter are set afresh for each row, so a stray write or device call is
    // charged to the row that made it.
    g_deviceCalls = 0;

    const intptr_t result = row.invoke();

    switch (row.expect) {
      case Expect::kNothing: break;
      // Only the low byte of the word decides whether a TvBool is false.
      case Expect::kFalse: EXPECT_EQ(result & 0xFF, 0); break;
      case Expect::kNullText: EXPECT_EQ(result, 0); break;
      case Expect::kUnwrittenText: EXPECT_EQ(result, reinterpret_cast<intptr_t>(g_text)); break;
    }
    EXPECT_EQ(g_deviceCalls, 0);
    EXPECT_EQ(LastCode(), kMarkerCode);
    EXPECT_EQ(std::string(g_text, sizeof g_text), std::string(sizeof g_text, kFill));
    EXPECT_TRUE(StoreCounts() == before);
  }
  // No row may have opened or closed the port along the way.
  EXPECT_EQ(IsCommOpen(), GetParam() ? 1 : 0);
}

// The same exports with real buffers do reach the device and write: the rows
// fail because of the null pointer, not because the port or index is wrong.
TEST_P(NullPointers, TheSameCallsWithBuffersSucceedOrReachTheDevice) {
  char serial[16] = {};
  DateTimeFields fields;
  tv::SetLastResultCode(kMarkerCode);
  g_deviceCalls = 0;
  EXPECT_EQ(GetSerialNumber(serial), GetParam() ? 1 : 0);
  // The call reaches the device once even with the port closed. There it fails and leaves its own
  // result code, so the marker is gone in both cases.
  EXPECT_EQ(g_deviceCalls, 1);
  EXPECT_NE(LastCode(), kMarkerCode);
  EXPECT_EQ(GetDateTime(&fields), GetParam() ? 1 : 0);

  TripRecord trip;
  SampleRecord sample;
  SpeedRecord speed;
  AccidentRecord accident;
  uint32_t code = 0;
  char text[256];
  // These reads are answered from the stores, so they succeed whether the port is open or closed.
  EXPECT_EQ(GetTripRecord(0, &trip), 1);
  EXPECT_EQ(GetSampleRecord(0, 0, 0, &sample), 1);
  EXPECT_EQ(GetHardBrakeSpeedRecord(g_eventTrip[0], 0, &speed), 1);
  EXPECT_EQ(GetExtremeAccelSpeedRecord(g_eventTrip[3], 0, &speed), 1);
  EXPECT_EQ(GetAccidentRecord(0, &accident), 1);
  EXPECT_EQ(GetTroubleCode(0, &code), 1);
  EXPECT_EQ(GetTroubleCodeStr(0, text), 1);
  EXPECT_EQ(GetDiagnosticDescription(0, text), text);
  EXPECT_STRNE(text, "-----");
}

INSTANTIATE_TEST_SUITE_P(Port, NullPointers, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "Open" : "Closed";
                         });

}  // namespace
