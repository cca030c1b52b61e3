/*
 * Holds the unit rows, the defaults and presets of each category, and the selections that
 * conversions and unit texts both read. A setter or preset stores a selection; it is checked only
 * when used, by looking it up together with its category, so a bad value stays stored and the
 * fallback happens at the point of use. Unit ids and category values serve directly as array
 * indexes, which ties the order of the tables to the numbering. The selections are plain globals
 * shared by all callers in the process, with no locking here.
 */
#include "units/units.h"

#include "platform/platform.h"
#include "units/unit_table.h"

namespace tv {
namespace {

using A = UnitArithmetic;
using C = UnitCategory;

// Also fills toNative for units whose inverse is not tabulated, Hz for one, so finding it there
// does not mean that the unit is native.
constexpr A kSame{A::kNone, 0.0, 0.0, 0.0};
// Apply reads only a for this kind; the zeros are filler.
constexpr A Scale(double a) { return {A::kScale, a, 0.0, 0.0}; }

// Indexed by UnitId. The text ids follow no single rule, hence the column.
constexpr UnitInfo kUnits[kUnitIdCount] = {
    {unit::kFahrenheit, C::kTemperature, 3004, {A::kScaleTwiceOffset, 9.0, 0.2, 32.0}, kSame},
    {unit::kCelsius, C::kTemperature, 3005, kSame, kSame},
    {unit::kKelvin, C::kTemperature, 3006, {A::kOffset, 273.15, 0.0, 0.0}, kSame},
    {unit::kFeetPerSecond, C::kVelocity, 3000, Scale(0.911344415281), Scale(1.09728)},
    {unit::kMetresPerSecond, C::kVelocity, 3001, Scale(0.277777777778), Scale(3.6)},
    {unit::kMph, C::kVelocity, 3002, Scale(0.621371192237), Scale(1.609344)},
    {unit::kKph, C::kVelocity, 3003, kSame, kSame},
    {unit::kRpm, C::kAngleVelocity, 3007, kSame, kSame},
    {unit::kHz, C::kAngleVelocity, 3008, Scale(0.016666666667), kSame},
    {unit::kFeet, C::kDistance, 3009, Scale(3280.83989501), kSame},
    {unit::kMetres, C::kDistance, 3010, Scale(1000.0), kSame},
    {unit::kMiles, C::kDistance, 3011, Scale(0.621371192237), kSame},
    {unit::kKilometres, C::kDistance, 3012, kSame, kSame},
    {unit::kVolts, C::kVoltage, 3013, kSame, kSame},
    {unit::kMillivolts, C::kVoltage, 3014, Scale(1000.0), kSame},
    {unit::kG, C::kAcceleration, 3015, kSame, kSame},
    {unit::kMetresPerSecondSquared, C::kAcceleration, 3016, Scale(9.80665), Scale(0.101971621298)},
    {unit::kFeetPerSecondSquared, C::kAcceleration, 3017, Scale(32.1740485564),
     Scale(0.0310809501716)},
    {unit::kKilogramsPerSecond, C::kMassFlow, 3030, Scale(0.001), kSame},
    {unit::kGramsPerSecond, C::kMassFlow, 3029, kSame, kSame},
    {unit::kPoundsPerSecond, C::kMassFlow, 3028, Scale(0.00220462262185), kSame},
    {unit::kPascal, C::kPressure, 3018, Scale(1000.0), kSame},
    {unit::kKilopascal, C::kPressure, 3019, kSame, kSame},
    {unit::kMegapascal, C::kPressure, 3020, Scale(0.001), kSame},
    {unit::kGigapascal, C::kPressure, 3021, Scale(1e-06), kSame},
    {unit::kPsi, C::kPressure, 3022, Scale(0.14503773773), kSame},
    {unit::kKpsi, C::kPressure, 3023, Scale(0.00014503773773), kSame},
    {unit::kMpsi, C::kPressure, 3024, Scale(1.4503773773e-07), kSame},
    {unit::kInchesMercury, C::kPressure, 3025, Scale(0.295299859782), kSame},
    {unit::kMillimetresMercury, C::kPressure, 3026, Scale(7.50061505043), kSame},
    {unit::kInchesWater, C::kPressure, 3027, Scale(4.01474140224), kSame},
    {unit::kRadians, C::kAngle, 3031, Scale(0.017453292519943295), kSame},
    {unit::kDegrees, C::kAngle, 3032, kSame, kSame},
    // Through radians, in that order, to keep the documented bits.
    {unit::kGradians, C::kAngle, 3033, {A::kScaleTwice, 0.017453292519943295, 63.66197723675813, 0.0},
     kSame},
};

// Runs at compile time. A row moved or inserted out of step stops the build instead of letting
// FindUnit return a neighbour's arithmetic. A row left off the end would be zero-filled, and its
// id 0 would not match its position either.
constexpr bool RowsMatchIds() {
  for (int32_t i = 0; i < kUnitIdCount; ++i) {
    if (kUnits[i].id != i) return false;
  }
  return true;
}
static_assert(RowsMatchIds(), "kUnits must be indexed by UnitId");

// One row per category; the preset number passed by the host is the index into presets.
struct CategoryInfo {
  // In all nine rows this unit converts by the identity, so values pass unchanged until a host
  // selects something else.
  int32_t atLoad;      // native unit, the selection when the library loads
  // Must be a valid UnitId: WriteUnitText dereferences its row without a check.
  int32_t textFallback; // unit whose text an unknown selection shows
  int32_t presets[3];  // SI, metric, US customary
};

// Indexed by UnitCategory. Mass flow is the odd one: it loads as g/s, but
// preset 1 and the text of an unknown selection say kg/s.
constexpr CategoryInfo kCategories[kUnitCategoryCount] = {
    {unit::kCelsius, unit::kCelsius, {unit::kKelvin, unit::kCelsius, unit::kFahrenheit}},
    {unit::kKph, unit::kKph, {unit::kMetresPerSecond, unit::kKph, unit::kMph}},
    {unit::kRpm, unit::kRpm, {unit::kHz, unit::kRpm, unit::kRpm}},
    {unit::kKilometres, unit::kKilometres, {unit::kMetres, unit::kKilometres, unit::kMiles}},
    {unit::kVolts, unit::kVolts, {unit::kVolts, unit::kVolts, unit::kVolts}},
    {unit::kG, unit::kG, {unit::kMetresPerSecondSquared, unit::kG, unit::kG}},
    {unit::kGramsPerSecond, unit::kKilogramsPerSecond,
     {unit::kKilogramsPerSecond, unit::kKilogramsPerSecond, unit::kPoundsPerSecond}},
    {unit::kKilopascal, unit::kKilopascal, {unit::kPascal, unit::kKilopascal, unit::kPsi}},
    {unit::kDegrees, unit::kDegrees, {unit::kRadians, unit::kDegrees, unit::kDegrees}},
};

// Passed to the resource loader as the limit for the caller's buffer, whose real size is not known
// here.
constexpr int32_t kUnitTextLimit = 20;

// The initialisers are constants, so the array is filled before any static constructor runs. A new
// category needs its own entry here, or it would start at 0, which is Fahrenheit.
int32_t g_selections[kUnitCategoryCount] = {
    kCategories[0].atLoad, kCategories[1].atLoad, kCategories[2].atLoad,
    kCategories[3].atLoad, kCategories[4].atLoad, kCategories[5].atLoad,
    kCategories[6].atLoad, kCategories[7].atLoad, kCategories[8].atLoad,
};

// No range check: the category must be one of the nine enumerators, as the result indexes the
// tables directly.
int Index(UnitCategory category) { return static_cast<int>(category); }

}  // namespace

// The row is static and constant, so the pointer stays valid and must not be freed.
const UnitInfo* FindUnit(int32_t id) {
  return id >= 0 && id < kUnitIdCount ? &kUnits[id] : nullptr;
}

// Id 5 is mph: it gives a row for velocity but null for temperature, although the id itself
// exists.
const UnitInfo* FindUnitOf(UnitCategory category, int32_t id) {
  const UnitInfo* info = FindUnit(id);
  return info && info->category == category ? info : nullptr;
}

int32_t UnitSelection(UnitCategory category) { return g_selections[Index(category)]; }

void SetUnitSelection(UnitCategory category, int32_t unit) { g_selections[Index(category)] = unit; }

// Preset 2, for example, selects Fahrenheit, mph, rpm, miles, volts, g, lb/s, psi and degrees.
void ApplyUnitPreset(int32_t preset) {
  static_assert(TVSDK_PRESET_SI == 0 && TVSDK_PRESET_METRIC == 1 && TVSDK_PRESET_US == 2,
                "presets index CategoryInfo::presets");
  // Keeps the index inside the three-element presets array and leaves the selections untouched
  // otherwise.
  if (preset < TVSDK_PRESET_SI || preset > TVSDK_PRESET_US) return;
  for (int i = 0; i < kUnitCategoryCount; ++i) g_selections[i] = kCategories[i].presets[preset];
}

// Differs from applying the metric preset in one category: mass flow returns to g/s (id 19), where
// preset 1 gives kg/s (id 18).
void ResetUnitSelections() {
  for (int i = 0; i < kUnitCategoryCount; ++i) g_selections[i] = kCategories[i].atLoad;
}

char* WriteUnitText(UnitCategory category, char* buffer) {
  // The same lookup as the conversions use, so for a valid selection the text names the unit the
  // converted value is in.
  const UnitInfo* info = FindUnitOf(category, UnitSelection(category));
  // Cannot give null, since each fallback in kCategories is an id from the table; the next
  // statement relies on that.
  if (!info) info = FindUnit(kCategories[Index(category)].textFallback);
  platform::LoadResourceString(info->textId, buffer, kUnitTextLimit);
  return buffer;
}

}  // namespace tv
