// Unit selections, presets and the nine unit-text exports.
#include <array>
#include <string>

#include "TellvarSDK.h"
#include "test_support.h"
#include "units/units.h"

namespace {

using tv::UnitCategory;
using tvtest::HostBuffer;

using Selections = std::array<int32_t, tv::kUnitCategoryCount>;

// Walks the enum by number, so element i is the selection of category i. kAtLoad, kPresets and
// kUnknownText use the same order and can be compared or indexed directly.
Selections Current() {
  Selections s{};
  for (int i = 0; i < tv::kUnitCategoryCount; ++i) {
    s[i] = tv::UnitSelection(static_cast<UnitCategory>(i));
  }
  return s;
}

// Read during static initialisation, before any test can change a selection.
const Selections kSeenAtLoad = Current();

// Order of UnitCategory: temperature, velocity, angular velocity, distance,
// voltage, acceleration, mass flow, pressure, angle.
constexpr Selections kAtLoad = {1, 6, 7, 12, 13, 15, 19, 22, 32};
// The row number is the preset number passed to SetUnits. Preset 0 has only its voltage (13) in
// common with kAtLoad, while preset 1 differs from it in one place.
constexpr Selections kPresets[3] = {
    {2, 4, 8, 10, 13, 16, 18, 21, 31},
    {1, 6, 7, 12, 13, 15, 18, 22, 32},
    {0, 5, 7, 11, 13, 15, 20, 25, 32},
};

struct CategoryExports {
  UnitCategory category;
  void(TVSDK_CALL* set)(int32_t);
  char*(TVSDK_CALL* get)(char*);
};
// Rows must stand in UnitCategory order, because For() indexes by the enum's number and does not
// look at the category field.
const CategoryExports kExports[] = {
    {UnitCategory::kTemperature, SetTempUnit, GetTempUnitStr},
    {UnitCategory::kVelocity, SetVelocityUnit, GetVelocityUnitStr},
    {UnitCategory::kAngleVelocity, SetAngleVelocityUnit, GetAngleVelocityUnitStr},
    {UnitCategory::kDistance, SetDistanceUnit, GetDistanceUnitStr},
    {UnitCategory::kVoltage, SetVoltageUnit, GetVoltageUnitStr},
    {UnitCategory::kAcceleration, SetAccelerationUnit, GetAccelerationUnitStr},
    {UnitCategory::kMassFlow, SetMassFlowUnit, GetMassFlowUnitStr},
    {UnitCategory::kPressure, SetPressureUnit, GetPressureUnitStr},
    {UnitCategory::kAngle, SetAngleUnit, GetAngleUnitStr},
};

const CategoryExports& For(UnitCategory category) {
  return kExports[static_cast<int>(category)];
}

// Reads the text through the exported getter, which must also hand back the pointer it was given.
// EXPECT_EQ does not stop the test, so the text is returned even when that check fails.
std::string TextOf(UnitCategory category) {
  HostBuffer buffer;
  EXPECT_EQ(For(category).get(buffer.bytes), buffer.bytes);
  return buffer.Text();
}

// Every UnitId with its category and its exact bytes.
struct UnitText {
  int32_t id;
  UnitCategory category;
  const char* bytes;
};
// Each id from 0 to 33 stands here once, under one category. The fallback test uses the rows of
// the other categories as values a category does not know.
const UnitText kUnitTexts[] = {
    {0, UnitCategory::kTemperature, "\xB0\x46"},
    {1, UnitCategory::kTemperature, "\xB0\x43"},
    {2, UnitCategory::kTemperature, "K"},
    {3, UnitCategory::kVelocity, "ft/s"},
    {4, UnitCategory::kVelocity, "m/s"},
    {5, UnitCategory::kVelocity, "MPH"},
    {6, UnitCategory::kVelocity, "kph"},
    {7, UnitCategory::kAngleVelocity, "RPM"},
    {8, UnitCategory::kAngleVelocity, "Hz"},
    {9, UnitCategory::kDistance, "ft"},
    {10, UnitCategory::kDistance, "m"},
    {11, UnitCategory::kDistance, "Miles"},
    {12, UnitCategory::kDistance, "km"},
    {13, UnitCategory::kVoltage, "V"},
    {14, UnitCategory::kVoltage, "mV"},
    {15, UnitCategory::kAcceleration, "G"},
    {16, UnitCategory::kAcceleration, "m/s\xB2"},
    {17, UnitCategory::kAcceleration, "\x66\x74\x2F\x73\xB2"},
    {18, UnitCategory::kMassFlow, "kg/s"},
    {19, UnitCategory::kMassFlow, "g/s"},
    {20, UnitCategory::kMassFlow, "lbm/s"},
    {21, UnitCategory::kPressure, "Pa"},
    {22, UnitCategory::kPressure, "kPa"},
    {23, UnitCategory::kPressure, "MPa"},
    {24, UnitCategory::kPressure, "GPa"},
    {25, UnitCategory::kPressure, "psi"},
    {26, UnitCategory::kPressure, "Kpsi"},
    {27, UnitCategory::kPressure, "Mpsi"},
    {28, UnitCategory::kPressure, "inHg"},
    {29, UnitCategory::kPressure, "mmHg"},
    {30, UnitCategory::kPressure, "inH20"},  // digit zero
    {31, UnitCategory::kAngle, "rad"},
    {32, UnitCategory::kAngle, "deg"},
    {33, UnitCategory::kAngle, "grad"},
};

// Text shown for a selection that is not one of the category's UnitIds.
const char* const kUnknownText[tv::kUnitCategoryCount] = {
    "\xB0\x43", "kph", "RPM", "km", "V", "G", "kg/s", "kPa", "deg",
};

using UnitSelectionTest = tvtest::UnitsTest;

// Preset 0 moves eight of the nine selections off their load values (temperature 1 to 2, velocity
// 6 to 4, voltage staying 13), so the comparison after the reset shows that the reset really
// restores them.
TEST_F(UnitSelectionTest, LoadTimeSelectionsAreTheNativeUnits) {
  EXPECT_EQ(kSeenAtLoad, kAtLoad);
  tv::ApplyUnitPreset(0);
  tv::ResetUnitSelections();
  EXPECT_EQ(Current(), kAtLoad);

  EXPECT_EQ(TextOf(UnitCategory::kVelocity), "kph");
  EXPECT_EQ(TextOf(UnitCategory::kMassFlow), "g/s");
  EXPECT_EQ(TextOf(UnitCategory::kTemperature), "\xB0\x43");
}

TEST_F(UnitSelectionTest, PresetsSetAllNineSelections) {
  for (int32_t preset = 0; preset < 3; ++preset) {
    // Starts each preset from the load state, so that a selection is never judged by what the
    // preset before it left behind.
    tv::ResetUnitSelections();
    SetUnits(preset);
    EXPECT_EQ(Current(), kPresets[preset]) << "preset " << preset;
  }
  // Load-time mass flow (g/s) is no preset: preset 1 differs from it there only.
  Selections metric = kPresets[1];
  // Puts 19 in place of preset 1's 18; the array then has to equal kAtLoad in all nine places.
  metric[static_cast<int>(UnitCategory::kMassFlow)] = 19;
  EXPECT_EQ(metric, kAtLoad);
}

TEST_F(UnitSelectionTest, PresetTextsExamples) {
  SetUnits(1);
  EXPECT_EQ(TextOf(UnitCategory::kMassFlow), "kg/s");
  SetUnits(0);
  EXPECT_EQ(TextOf(UnitCategory::kAngleVelocity), "Hz");
  EXPECT_EQ(TextOf(UnitCategory::kPressure), "Pa");
  SetUnits(2);
  EXPECT_EQ(TextOf(UnitCategory::kDistance), "Miles");
  EXPECT_EQ(TextOf(UnitCategory::kPressure), "psi");
}

TEST_F(UnitSelectionTest, OtherPresetsChangeNothing) {
  SetUnits(2);
  // 77 is no UnitId and stands in no preset, so the state now matches no row of kPresets. A number
  // outside 0 to 2 that applied a preset after all would show.
  SetTempUnit(77);
  const Selections before = Current();
  for (int32_t preset : {3, -1, 100, INT32_MIN, INT32_MAX}) {
    SetUnits(preset);
    EXPECT_EQ(Current(), before) << "preset " << preset;
  }
}

TEST_F(UnitSelectionTest, SettersStoreAnyValueUnchecked) {
  for (const CategoryExports& e : kExports) {
    for (int32_t value : {0, 5, 33, 99, -1, INT32_MIN, INT32_MAX}) {
      e.set(value);
      EXPECT_EQ(tv::UnitSelection(e.category), value);
    }
    // Puts this category back to its load value, so that a remaining difference from kAtLoad can
    // only come from another category.
    e.set(kAtLoad[static_cast<int>(e.category)]);
    EXPECT_EQ(Current(), kAtLoad) << "a setter changed another category";
  }
}

TEST_F(UnitSelectionTest, EveryUnitTextByteForByte) {
  for (const UnitText& u : kUnitTexts) {
    For(u.category).set(u.id);
    EXPECT_EQ(TextOf(u.category), u.bytes) << "unit " << u.id;
    // Room for the longest text in the table: five characters, as in "Miles", and the NUL.
    char direct[20];
    tv::WriteUnitText(u.category, direct);
    EXPECT_STREQ(direct, u.bytes) << "unit " << u.id;
  }
}

TEST_F(UnitSelectionTest, UnknownSelectionGivesTheCategoryFallback) {
  for (const CategoryExports& e : kExports) {
    const int c = static_cast<int>(e.category);
    // Units of every other category, and values that are no UnitId at all.
    for (const UnitText& u : kUnitTexts) {
      // A category's own ids have texts of their own. Unit 18, for instance, is foreign to
      // velocity and must read "kph" there.
      if (u.category == e.category) continue;
      e.set(u.id);
      EXPECT_EQ(TextOf(e.category), kUnknownText[c]) << "category " << c << " unit " << u.id;
    }
    for (int32_t value : {-1, 34, 99, INT32_MIN, INT32_MAX}) {
      e.set(value);
      EXPECT_EQ(TextOf(e.category), kUnknownText[c]) << "category " << c << " value " << value;
    }
    tv::ResetUnitSelections();
  }
}

TEST_F(UnitSelectionTest, TextsWriteOnlyTheTextAndItsNul) {
  SetAccelerationUnit(17);
  HostBuffer buffer;
  GetAccelerationUnitStr(buffer.bytes);
  // The explicit length 6 takes the NUL into the comparison: text at indexes 0 to 4, NUL at 5.
  // Index 6 must still hold the marker.
  EXPECT_EQ(std::string(buffer.bytes, 6), std::string("ft/s\xB2\0", 6));
  EXPECT_EQ(buffer.bytes[6], '#');
}

}  // namespace
