// Unit selection and unit text exports. None of them touches the last result
// code, and none can throw.
#include "TellvarSDK.h"
#include "units/units.h"

namespace {

using tv::UnitCategory;

// The null check belongs here because WriteUnitText passes the buffer on unchecked. A non-null
// buffer must have room for the 20-byte text limit, and the same pointer is returned.
char* Text(UnitCategory category, char* text) {
  return text ? tv::WriteUnitText(category, text) : text;
}

}  // namespace

// Overwrites selections made one by one before it, so a host that mixes the two must apply the
// preset first.
TVSDK_API void TVSDK_CALL SetUnits(int32_t preset) { tv::ApplyUnitPreset(preset); }

// Stored unchecked, as in the other setters. A value that is no temperature unit leaves
// conversions in Celsius and makes the getter show the Celsius text.
TVSDK_API void TVSDK_CALL SetTempUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kTemperature, unit);
}
TVSDK_API char* TVSDK_CALL GetTempUnitStr(char* text) {
  return Text(UnitCategory::kTemperature, text);
}

// Ids share one numbering across categories, so velocity takes 3 to 6, not 0 to 3.
TVSDK_API void TVSDK_CALL SetVelocityUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kVelocity, unit);
}
TVSDK_API char* TVSDK_CALL GetVelocityUnitStr(char* text) {
  return Text(UnitCategory::kVelocity, text);
}

TVSDK_API void TVSDK_CALL SetAngleVelocityUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kAngleVelocity, unit);
}
TVSDK_API char* TVSDK_CALL GetAngleVelocityUnitStr(char* text) {
  return Text(UnitCategory::kAngleVelocity, text);
}

TVSDK_API void TVSDK_CALL SetDistanceUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kDistance, unit);
}
TVSDK_API char* TVSDK_CALL GetDistanceUnitStr(char* text) {
  return Text(UnitCategory::kDistance, text);
}

// All three presets keep volts; millivolts can be chosen only here.
TVSDK_API void TVSDK_CALL SetVoltageUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kVoltage, unit);
}
TVSDK_API char* TVSDK_CALL GetVoltageUnitStr(char* text) {
  return Text(UnitCategory::kVoltage, text);
}

TVSDK_API void TVSDK_CALL SetAccelerationUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kAcceleration, unit);
}
TVSDK_API char* TVSDK_CALL GetAccelerationUnitStr(char* text) {
  return Text(UnitCategory::kAcceleration, text);
}

// Preset 1 selects kg/s, so a host that wants g/s with the metric preset must call this after
// SetUnits.
TVSDK_API void TVSDK_CALL SetMassFlowUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kMassFlow, unit);
}
TVSDK_API char* TVSDK_CALL GetMassFlowUnitStr(char* text) {
  return Text(UnitCategory::kMassFlow, text);
}

TVSDK_API void TVSDK_CALL SetPressureUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kPressure, unit);
}
TVSDK_API char* TVSDK_CALL GetPressureUnitStr(char* text) {
  return Text(UnitCategory::kPressure, text);
}

// Gradians are in no preset and need this call.
TVSDK_API void TVSDK_CALL SetAngleUnit(int32_t unit) {
  tv::SetUnitSelection(UnitCategory::kAngle, unit);
}
TVSDK_API char* TVSDK_CALL GetAngleUnitStr(char* text) { return Text(UnitCategory::kAngle, text); }
