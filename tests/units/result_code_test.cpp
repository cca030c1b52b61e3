// Unit, text and parameter exports are queries: the last result code is the
// device's, and only a call to the device may change it. Here every device
// function counts its calls and fails, and no query may reach one or move the
// code.
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "TellvarSDK.h"
#include "device/device.h"
#include "frame/state.h"
#include "test_support.h"

namespace {

// Proves that the unit, text and parameter exports leave the device and its last result code
// alone. The fixture fills a device table with fakes that count their calls and fail, installs it,
// and sets the code to a marker. Queries then run one by one and must leave both the count and the
// marker as they were. A final test makes a real device call to show that the fakes are reached.
int g_deviceCalls = 0;

template <class F>
struct Failing;
// Matches a function pointer type and takes it apart, so that Call gets the same signature and can
// be stored in that slot of the table.
template <class R, class... A>
struct Failing<R (*)(A...)> {
  static R Call(A...) {
    ++g_deviceCalls;
    // Integral results carry 77, which the last test looks for as the device's code. The test has
    // to be if constexpr, since R(77) need not compile for other types; R() covers pointers, which
    // become null, and void.
    if constexpr (std::is_integral_v<R>) return R(77);
    return R();
  }
};

class ResultCodeTest : public tvtest::UnitsTest {
 protected:
  // Must differ from the fakes' 77, or a changed code could go unnoticed.
  static constexpr int32_t kMarker = 1234;

  void SetUp() override {
    tvtest::UnitsTest::SetUp();
// Expands once per name in the included list and picks the fake by the slot's own type, so a
// function added to that list is covered without a change here.
#define TELLVAR_DEVICE_FUNCTION(name) device_.name = &Failing<decltype(device_.name)>::Call;
#include "device/device_functions.inc"
#undef TELLVAR_DEVICE_FUNCTION
    // The table is a member of the fixture, so TearDown has to put the previous one back before
    // this object is destroyed.
    previousDevice_ = tv::SetDeviceForTesting(&device_);
    previousCode_ = tv::LastResultCode();
    tv::SetLastResultCode(kMarker);
    // The counter is global and outlives the fixture, so each test starts it from zero.
    g_deviceCalls = 0;
  }
  void TearDown() override {
    tv::SetLastResultCode(previousCode_);
    tv::SetDeviceForTesting(previousDevice_);
    tvtest::UnitsTest::TearDown();
  }

 private:
  tv::DeviceApi device_{};
  const tv::DeviceApi* previousDevice_ = nullptr;
  int32_t previousCode_ = 0;
};

TEST_F(ResultCodeTest, QueriesNeitherCallTheDeviceNorChangeTheCode) {
  tvtest::HostBuffer b;
  const DateTimeFields fields = {2006, 9, 5, 14, 7, 0};
  // The calls return nothing to check; their text all goes into the one buffer b. Unknown units
  // and parameter codes are listed as well, because a rejected argument must not set the code
  // either.
  const struct {
    std::string name;
    std::function<void()> call;
  } queries[] = {
      {"SetUnits", [] { SetUnits(2); }},
      {"SetUnits unknown", [] { SetUnits(7); }},
      {"SetTempUnit", [] { SetTempUnit(0); }},
      {"SetVelocityUnit", [] { SetVelocityUnit(5); }},
      {"SetVelocityUnit unknown", [] { SetVelocityUnit(-1); }},
      {"SetAngleVelocityUnit", [] { SetAngleVelocityUnit(8); }},
      {"SetDistanceUnit", [] { SetDistanceUnit(11); }},
      {"SetVoltageUnit", [] { SetVoltageUnit(14); }},
      {"SetAccelerationUnit", [] { SetAccelerationUnit(17); }},
      {"SetMassFlowUnit", [] { SetMassFlowUnit(20); }},
      {"SetPressureUnit", [] { SetPressureUnit(25); }},
      {"SetAngleUnit", [] { SetAngleUnit(33); }},
      {"GetTempUnitStr", [&] { GetTempUnitStr(b.bytes); }},
      {"GetVelocityUnitStr", [&] { GetVelocityUnitStr(b.bytes); }},
      {"GetAngleVelocityUnitStr", [&] { GetAngleVelocityUnitStr(b.bytes); }},
      {"GetDistanceUnitStr", [&] { GetDistanceUnitStr(b.bytes); }},
      {"GetVoltageUnitStr", [&] { GetVoltageUnitStr(b.bytes); }},
      {"GetAccelerationUnitStr", [&] { GetAccelerationUnitStr(b.bytes); }},
      {"GetMassFlowUnitStr", [&] { GetMassFlowUnitStr(b.bytes); }},
      {"GetPressureUnitStr", [&] { GetPressureUnitStr(b.bytes); }},
      {"GetAngleUnitStr", [&] { GetAngleUnitStr(b.bytes); }},
      {"GetTimeStr", [&] { GetTimeStr(&fields, b.bytes, 0); }},
      {"GetDateStr", [&] { GetDateStr(&fields, b.bytes, 4); }},
      {"GetParameterName", [&] { GetParameterName(4, b.bytes); }},
      {"GetParameterName unknown", [&] { GetParameterName(-1, b.bytes); }},
      {"GetParameterUnits", [&] { GetParameterUnits(4, b.bytes); }},
      {"GetParameterCode", [] { GetParameterCode(0, 0); }},
      {"GetParameterNameByIndex", [&] { GetParameterNameByIndex(0, 0, b.bytes); }},
      {"GetParameterUnitsByIndex", [&] { GetParameterUnitsByIndex(0, 0, b.bytes); }},
      {"GetFuelStatusStr", [&] { GetFuelStatusStr(768.0, b.bytes); }},
      {"GetTroubleCodeStr", [&] { GetTroubleCodeStr(0, b.bytes); }},
  };
  for (const auto& q : queries) {
    q.call();
    EXPECT_EQ(g_deviceCalls, 0) << q.name;
    EXPECT_EQ(tv::LastResultCode(), kMarker) << q.name;
    // Count and marker are restored after each query, so one that breaks the rule is reported
    // under its own name and does not make the following ones fail.
    g_deviceCalls = 0;
    tv::SetLastResultCode(kMarker);
  }
}

// The fake is what the test above relies on: a call that goes to the device
// is counted and keeps the device's code.
TEST_F(ResultCodeTest, ADeviceCallIsCountedAndKeepsItsCode) {
  EXPECT_FALSE(OpenCommPort(1));
  EXPECT_EQ(g_deviceCalls, 1);
  EXPECT_EQ(tv::LastResultCode(), 77);
}

}  // namespace
