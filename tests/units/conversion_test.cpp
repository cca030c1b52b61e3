// Conversions from native units into the selections, and the two explicit
// conversions into native units: results compared bit for bit.
#include <cmath>
#include <limits>

#include "test_support.h"
#include "units/convert.h"
#include "units/units.h"

namespace {

using tv::UnitCategory;

using ConversionTest = tvtest::UnitsTest;

// Checks the unit conversions against tables of exact doubles, so a change of constant or of the
// order of operations shows up even in the last bit. The tests set a category's selection, which
// is shared state outside the converters, then convert a native value that comes without a unit.
// The two explicit conversions run the other way and take their unit as an argument, so they must
// not react to that state. The table below is indexed by the numeric value of UnitCategory, so its
// entries have to stay in the order of that enum.
double (*const kConvert[tv::kUnitCategoryCount])(double) = {
    tv::ConvertTemperature, tv::ConvertVelocity, tv::ConvertAngleVelocity,
    tv::ConvertDistance,    tv::ConvertVoltage,  tv::ConvertAcceleration,
    tv::ConvertMassFlow,    tv::ConvertPressure, tv::ConvertAngle,
};

// One row: with selection in force for category, the native value in must become exactly out. A
// selection that is not one of the category's own units is a valid row too and expects the value
// unchanged, as velocity with 99 does.
struct Case {
  UnitCategory category;
  int32_t selection;
  double in;
  double out;
};

// The documented examples, and one value per unit to pin each constant and
// the order of its operations.
const Case kCases[] = {
    {UnitCategory::kTemperature, 0, 37.0, 98.60000000000001},  // x*9*0.2, not x*1.8
    {UnitCategory::kTemperature, 0, 100.0, 212.0},
    {UnitCategory::kTemperature, 0, -40.0, -40.0},
    {UnitCategory::kTemperature, 0, 6.2, 43.160000000000004},  // x*1.8 and x*9/5 give 43.16
    {UnitCategory::kTemperature, 1, 37.0, 37.0},
    {UnitCategory::kTemperature, 2, 0.0, 273.15},
    {UnitCategory::kTemperature, 2, 37.0, 310.15},
    {UnitCategory::kTemperature, 7, 25.0, 25.0},
    {UnitCategory::kTemperature, 5, 25.0, 25.0},
    {UnitCategory::kVelocity, 3, 100.0, 91.1344415281},
    {UnitCategory::kVelocity, 4, 100.0, 27.7777777778},
    {UnitCategory::kVelocity, 5, 100.0, 62.1371192237},
    {UnitCategory::kVelocity, 5, -32768.0, -20361.091227222016},  // no-data is not special
    {UnitCategory::kVelocity, 6, 100.0, 100.0},
    {UnitCategory::kVelocity, 99, 100.0, 100.0},
    {UnitCategory::kAngleVelocity, 8, 3000.0, 50.000000001000004},  // twelve-digit 1/60
    {UnitCategory::kAngleVelocity, 7, 3000.0, 3000.0},
    {UnitCategory::kAngleVelocity, 6, 3000.0, 3000.0},
    {UnitCategory::kDistance, 9, 1.0, 3280.83989501},
    {UnitCategory::kDistance, 10, 1.5, 1500.0},
    {UnitCategory::kDistance, 11, 100.0, 62.1371192237},
    {UnitCategory::kDistance, 12, 1.5, 1.5},
    {UnitCategory::kVoltage, 13, 12.5, 12.5},
    {UnitCategory::kVoltage, 14, 0.45, 450.0},
    {UnitCategory::kVoltage, 15, 12.5, 12.5},
    {UnitCategory::kAcceleration, 15, 0.5, 0.5},
    {UnitCategory::kAcceleration, 16, 1.0, 9.80665},
    {UnitCategory::kAcceleration, 17, 1.0, 32.1740485564},
    {UnitCategory::kAcceleration, 17, 0.3, 9.65221456692},
    {UnitCategory::kMassFlow, 18, 250.0, 0.25},
    {UnitCategory::kMassFlow, 19, 250.0, 250.0},
    {UnitCategory::kMassFlow, 20, 1000.0, 2.20462262185},
    {UnitCategory::kMassFlow, 99, 250.0, 250.0},  // text says kg/s, value stays g/s
    {UnitCategory::kPressure, 21, 100.0, 100000.0},
    {UnitCategory::kPressure, 22, 100.0, 100.0},
    {UnitCategory::kPressure, 23, 100.0, 0.1},
    {UnitCategory::kPressure, 24, 100.0, 9.999999999999999e-05},
    {UnitCategory::kPressure, 25, 100.0, 14.503773773},
    {UnitCategory::kPressure, 26, 100.0, 0.014503773772999998},
    {UnitCategory::kPressure, 27, 100.0, 1.4503773773e-05},
    {UnitCategory::kPressure, 28, 100.0, 29.529985978200003},
    {UnitCategory::kPressure, 29, 100.0, 750.061505043},
    {UnitCategory::kPressure, 30, 100.0, 401.47414022400005},
    {UnitCategory::kPressure, 99, 100.0, 100.0},
    {UnitCategory::kAngle, 31, 180.0, 3.141592653589793},
    {UnitCategory::kAngle, 32, 180.0, 180.0},
    {UnitCategory::kAngle, 33, 180.0, 200.0},
    {UnitCategory::kAngle, 33, 1.9, 2.1111111111111107},  // through radians; x*10/9 differs
};

// Runs each row through both routes, the category's own function and ConvertFromNative, which must
// agree to the last bit. For example, 3000 under unit 8 must give 50.000000001000004 from both; an
// exact division by 60 would give 50 and fail.
TEST_F(ConversionTest, DocumentedResultsBitForBit) {
  for (const Case& c : kCases) {
    tv::SetUnitSelection(c.category, c.selection);
    const int i = static_cast<int>(c.category);
    EXPECT_SAME_DOUBLE(kConvert[i](c.in), c.out)
        << "category " << i << " selection " << c.selection << " value " << c.in;
    EXPECT_SAME_DOUBLE(tv::ConvertFromNative(c.category, c.in), c.out);
    // Puts the selections back before the next row, so that a row depends on its own selection
    // alone.
    tv::ResetUnitSelections();
  }
}

TEST_F(ConversionTest, LoadTimeSelectionsLeaveEveryValueAsItIs) {
  // Values that arithmetic would disturb: adding 0.0 to -0.0 loses its sign, and scaling 98.6 up
  // and back may change its last bit. A bitwise match therefore asks for the value itself, not for
  // a conversion by a factor of one.
  const double values[] = {0.0, -0.0, 1.0, -32768.0, 98.6, 1e300, -1e-300,
                           std::numeric_limits<double>::infinity()};
  for (auto* convert : kConvert) {
    for (double x : values) EXPECT_SAME_DOUBLE(convert(x), x);
  }
}

TEST_F(ConversionTest, OtherCategoriesUnitsAreNotApplied) {
  // Every category, with every UnitId and a few non-ids, converts only by its own units.
  const int32_t ownFirst[] = {0, 3, 7, 9, 13, 15, 18, 21, 31};
  // Inclusive bounds of each category's own ids, in the same category order as kConvert. The
  // ranges join without gaps from 0 to 33, so the loop's -2, -1, 34 and 35 belong to no category.
  // A new unit or category means changing both arrays.
  const int32_t ownLast[] = {2, 6, 8, 12, 14, 17, 20, 30, 33};
  for (int c = 0; c < tv::kUnitCategoryCount; ++c) {
    for (int32_t id = -2; id <= 35; ++id) {
      if (id >= ownFirst[c] && id <= ownLast[c]) continue;
      tv::SetUnitSelection(static_cast<UnitCategory>(c), id);
      // Voltage (index 4) with id 17, for example, must leave 42.25 alone, although the same id
      // multiplies an acceleration by about 32.17. The value is exact in binary, so the comparison
      // involves no rounding.
      EXPECT_SAME_DOUBLE(kConvert[c](42.25), 42.25) << "category " << c << " id " << id;
    }
    tv::ResetUnitSelections();
  }
}

TEST_F(ConversionTest, SelectionIsReadAtEachConversion) {
  EXPECT_SAME_DOUBLE(tv::ConvertVelocity(100.0), 100.0);
  tv::SetUnitSelection(UnitCategory::kVelocity, 5);
  EXPECT_SAME_DOUBLE(tv::ConvertVelocity(100.0), 62.1371192237);
  // The preset has to replace the unit 5 chosen just before: the same 100.0 now comes out as it
  // does under unit 4. A converter that kept an earlier selection would fail here.
  tv::ApplyUnitPreset(0);
  EXPECT_SAME_DOUBLE(tv::ConvertVelocity(100.0), 27.7777777778);
}

// Needs no fixture, since the unit is passed with each call. A unit of another quantity or an
// unknown id returns the input, as 16 and -1 do for a velocity. The result for 9.80665 under unit
// 16 rules out a plain division by 9.80665, which would give exactly 1.0.
TEST(ExplicitToNative, DocumentedResultsBitForBit) {
  const struct {
    double (*convert)(double, int32_t);
    int32_t unit;
    double in;
    double out;
  } cases[] = {
      {tv::VelocityToKph, 3, 10.0, 10.9728},
      {tv::VelocityToKph, 4, 10.0, 36.0},
      {tv::VelocityToKph, 5, 60.0, 96.56064},
      {tv::VelocityToKph, 6, 60.0, 60.0},
      {tv::VelocityToKph, 16, 60.0, 60.0},
      {tv::VelocityToKph, -1, 60.0, 60.0},
      {tv::AccelerationToG, 15, 0.35, 0.35},
      {tv::AccelerationToG, 16, 9.80665, 1.0000000000020317},  // not exactly 1.0
      {tv::AccelerationToG, 17, 10.0, 0.310809501716},
      {tv::AccelerationToG, 5, 3.5, 3.5},
      {tv::AccelerationToG, 99, 3.5, 3.5},
  };
  for (const auto& c : cases) {
    EXPECT_SAME_DOUBLE(c.convert(c.in, c.unit), c.out) << "unit " << c.unit << " value " << c.in;
  }
}

TEST_F(ConversionTest, ExplicitConversionsIgnoreTheSelections) {
  // Moves the selections away from their load-time state first; the results below must still equal
  // those of the table in the test above.
  tv::ApplyUnitPreset(2);
  tv::SetUnitSelection(UnitCategory::kAcceleration, 17);
  EXPECT_SAME_DOUBLE(tv::VelocityToKph(60.0, 5), 96.56064);
  EXPECT_SAME_DOUBLE(tv::VelocityToKph(60.0, 6), 60.0);
  EXPECT_SAME_DOUBLE(tv::AccelerationToG(9.80665, 16), 1.0000000000020317);
  EXPECT_SAME_DOUBLE(tv::AccelerationToG(2.0, 15), 2.0);
}

}  // namespace
