// Unit, text and parameter exports are queries: the last result code is the
// device's, and none of them may change it.
#include "TellvarSDK.h"
#include "frame/state.h"
#include "test_support.h"

namespace {

using ResultCodeTest = tvtest::UnitsTest;

TEST_F(ResultCodeTest, QueryExportsLeaveTheLastResultCodeAlone) {
  const int32_t previous = tv::LastResultCode();
  tv::SetLastResultCode(1234);
  tvtest::HostBuffer b;
  const DateTimeFields fields = {2006, 9, 5, 14, 7, 0};
  SetUnits(2);
  SetTempUnit(0);
  SetVelocityUnit(5);
  SetAngleVelocityUnit(8);
  SetDistanceUnit(11);
  SetVoltageUnit(14);
  SetAccelerationUnit(17);
  SetMassFlowUnit(20);
  SetPressureUnit(25);
  SetAngleUnit(33);
  GetTempUnitStr(b.bytes);
  GetVelocityUnitStr(b.bytes);
  GetAngleVelocityUnitStr(b.bytes);
  GetDistanceUnitStr(b.bytes);
  GetVoltageUnitStr(b.bytes);
  GetAccelerationUnitStr(b.bytes);
  GetMassFlowUnitStr(b.bytes);
  GetPressureUnitStr(b.bytes);
  GetAngleUnitStr(b.bytes);
  GetTimeStr(&fields, b.bytes, 0);
  GetDateStr(&fields, b.bytes, 4);
  GetParameterName(-1, b.bytes);
  GetParameterName(4, b.bytes);
  GetParameterUnits(4, b.bytes);
  GetFuelStatusStr(768.0, b.bytes);
  EXPECT_EQ(tv::LastResultCode(), 1234);
  tv::SetLastResultCode(previous);
}

}  // namespace
