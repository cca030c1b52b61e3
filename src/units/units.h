// Unit identifiers, the nine per-category selections and the unit texts.
#ifndef TVSDK_UNITS_UNITS_H
#define TVSDK_UNITS_UNITS_H

#include <cstdint>

namespace tv {

enum class UnitCategory : int32_t {
  kTemperature,
  kVelocity,
  kAngleVelocity,
  kDistance,
  kVoltage,
  kAcceleration,
  kMassFlow,
  kPressure,
  kAngle,
};
constexpr int kUnitCategoryCount = 9;

// UnitId values: one numbering across all categories.
namespace unit {
constexpr int32_t kFahrenheit = 0, kCelsius = 1, kKelvin = 2;
constexpr int32_t kFeetPerSecond = 3, kMetresPerSecond = 4, kMph = 5, kKph = 6;
constexpr int32_t kRpm = 7, kHz = 8;
constexpr int32_t kFeet = 9, kMetres = 10, kMiles = 11, kKilometres = 12;
constexpr int32_t kVolts = 13, kMillivolts = 14;
constexpr int32_t kG = 15, kMetresPerSecondSquared = 16, kFeetPerSecondSquared = 17;
constexpr int32_t kKilogramsPerSecond = 18, kGramsPerSecond = 19, kPoundsPerSecond = 20;
constexpr int32_t kPascal = 21, kKilopascal = 22, kMegapascal = 23, kGigapascal = 24, kPsi = 25,
                  kKpsi = 26, kMpsi = 27, kInchesMercury = 28, kMillimetresMercury = 29,
                  kInchesWater = 30;
constexpr int32_t kRadians = 31, kDegrees = 32, kGradians = 33;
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
