// Unit identifiers, the nine per-category selections and the unit texts.
#ifndef TVSDK_UNITS_UNITS_H
#define TVSDK_UNITS_UNITS_H

#include <cstdint>

#include "TellvarSDK.h"

namespace tv {

enum class UnitCategory : int32_t {
  kTemperature = TVSDK_CATEGORY_TEMPERATURE,
  kVelocity = TVSDK_CATEGORY_VELOCITY,
  kAngleVelocity = TVSDK_CATEGORY_ANGLE_VELOCITY,
  kDistance = TVSDK_CATEGORY_DISTANCE,
  kVoltage = TVSDK_CATEGORY_VOLTAGE,
  kAcceleration = TVSDK_CATEGORY_ACCELERATION,
  kMassFlow = TVSDK_CATEGORY_MASS_FLOW,
  kPressure = TVSDK_CATEGORY_PRESSURE,
  kAngle = TVSDK_CATEGORY_ANGLE,
};
constexpr int kUnitCategoryCount = TVSDK_CATEGORY_COUNT;

// UnitId values: one numbering across all categories, as the header names them.
namespace unit {
constexpr int32_t kFahrenheit = TVSDK_UNIT_FAHRENHEIT, kCelsius = TVSDK_UNIT_CELSIUS,
                  kKelvin = TVSDK_UNIT_KELVIN;
constexpr int32_t kFeetPerSecond = TVSDK_UNIT_FEET_PER_SECOND,
                  kMetresPerSecond = TVSDK_UNIT_METRES_PER_SECOND, kMph = TVSDK_UNIT_MPH,
                  kKph = TVSDK_UNIT_KPH;
constexpr int32_t kRpm = TVSDK_UNIT_RPM, kHz = TVSDK_UNIT_HZ;
constexpr int32_t kFeet = TVSDK_UNIT_FEET, kMetres = TVSDK_UNIT_METRES, kMiles = TVSDK_UNIT_MILES,
                  kKilometres = TVSDK_UNIT_KILOMETRES;
constexpr int32_t kVolts = TVSDK_UNIT_VOLTS, kMillivolts = TVSDK_UNIT_MILLIVOLTS;
constexpr int32_t kG = TVSDK_UNIT_G, kMetresPerSecondSquared = TVSDK_UNIT_METRES_PER_SECOND_SQUARED,
                  kFeetPerSecondSquared = TVSDK_UNIT_FEET_PER_SECOND_SQUARED;
constexpr int32_t kKilogramsPerSecond = TVSDK_UNIT_KILOGRAMS_PER_SECOND,
                  kGramsPerSecond = TVSDK_UNIT_GRAMS_PER_SECOND,
                  kPoundsPerSecond = TVSDK_UNIT_POUNDS_PER_SECOND;
constexpr int32_t kPascal = TVSDK_UNIT_PASCAL, kKilopascal = TVSDK_UNIT_KILOPASCAL,
                  kMegapascal = TVSDK_UNIT_MEGAPASCAL, kGigapascal = TVSDK_UNIT_GIGAPASCAL,
                  kPsi = TVSDK_UNIT_PSI, kKpsi = TVSDK_UNIT_KPSI, kMpsi = TVSDK_UNIT_MPSI,
                  kInchesMercury = TVSDK_UNIT_INCHES_MERCURY,
                  kMillimetresMercury = TVSDK_UNIT_MILLIMETRES_MERCURY,
                  kInchesWater = TVSDK_UNIT_INCHES_WATER;
constexpr int32_t kRadians = TVSDK_UNIT_RADIANS, kDegrees = TVSDK_UNIT_DEGREES,
                  kGradians = TVSDK_UNIT_GRADIANS;
}  // namespace unit

// The current selection of a category (any 32-bit value; unchecked).
int32_t UnitSelection(UnitCategory category);
void SetUnitSelection(UnitCategory category, int32_t unit);
// Applies preset 0, 1 or 2 to all nine selections; other values change nothing.
void ApplyUnitPreset(int32_t preset);
// Restores the selections the library has at load.
void ResetUnitSelections();
// Writes the text of the category's current selection (limit 20 bytes).
char* WriteUnitText(UnitCategory category, char* buffer);

}  // namespace tv

#endif
