/*
 * Converts readings between a category's native unit and its other units by finding a row in the
 * unit table and applying that row's arithmetic. The outward direction reads the current selection
 * on each call, so a changed selection takes effect at the next conversion. The inward direction
 * takes the unit from the caller and ignores the selection.
 */
#include "units/convert.h"

#include "units/unit_table.h"
#include "units/units.h"

namespace tv {
namespace {

// A selection of another category, or no UnitId at all, leaves the value as it is.
double FromNative(UnitCategory category, double value) {
  const UnitInfo* info = FindUnitOf(category, UnitSelection(category));
  return info ? info->fromNative.Apply(value) : value;
}

// With mph, 100 becomes 100 * 1.609344 = 160.9344 km/h. Of use for velocity and acceleration only:
// the other rows hold the identity here, so 212 Fahrenheit would come back as 212.
double ToNative(UnitCategory category, double value, int32_t unit) {
  const UnitInfo* info = FindUnitOf(category, unit);
  return info ? info->toNative.Apply(value) : value;
}

}  // namespace

double ConvertFromNative(UnitCategory category, double value) { return FromNative(category, value); }

double ConvertTemperature(double celsius) { return FromNative(UnitCategory::kTemperature, celsius); }
double ConvertVelocity(double kph) { return FromNative(UnitCategory::kVelocity, kph); }
double ConvertAngleVelocity(double rpm) { return FromNative(UnitCategory::kAngleVelocity, rpm); }
double ConvertDistance(double km) { return FromNative(UnitCategory::kDistance, km); }
double ConvertVoltage(double volts) { return FromNative(UnitCategory::kVoltage, volts); }
double ConvertAcceleration(double g) { return FromNative(UnitCategory::kAcceleration, g); }
double ConvertMassFlow(double gramsPerSecond) {
  return FromNative(UnitCategory::kMassFlow, gramsPerSecond);
}
double ConvertPressure(double kilopascal) { return FromNative(UnitCategory::kPressure, kilopascal); }
double ConvertAngle(double degrees) { return FromNative(UnitCategory::kAngle, degrees); }

double VelocityToKph(double value, int32_t unit) {
  return ToNative(UnitCategory::kVelocity, value, unit);
}
double AccelerationToG(double value, int32_t unit) {
  return ToNative(UnitCategory::kAcceleration, value, unit);
}

}  // namespace tv
