#include "convert.h"

#include <cstring>

#include "TellvarSDK.h"
#include "log.h"
#include "text.h"

namespace tellvar::archive {
namespace {

// One step from the native unit, evaluated in this shape so the results
// match the SDK's bit for bit.
struct Step {
  enum Kind { kSame, kScale, kScaleTwice, kOffset, kScaleTwiceOffset } kind;
  double a, b, c;
  double Apply(double x) const {
    switch (kind) {
      case kScale: return x * a;
      case kScaleTwice: return (x * a) * b;
      case kOffset: return x + a;
      case kScaleTwiceOffset: return ((x * a) * b) + c;
      case kSame: break;
    }
    return x;
  }
};

struct UnitRow {
  Category category;
  Step step;
};

constexpr Step kSame{Step::kSame, 0, 0, 0};
constexpr Step Scale(double a) { return {Step::kScale, a, 0, 0}; }

// Indexed by the SDK's unit id.
const UnitRow kUnits[34] = {
    {Category::kTemperature, {Step::kScaleTwiceOffset, 9.0, 0.2, 32.0}},
    {Category::kTemperature, kSame},
    {Category::kTemperature, {Step::kOffset, 273.15, 0, 0}},
    {Category::kVelocity, Scale(0.911344415281)},
    {Category::kVelocity, Scale(0.277777777778)},
    {Category::kVelocity, Scale(0.621371192237)},
    {Category::kVelocity, kSame},
    {Category::kAngularVelocity, kSame},
    {Category::kAngularVelocity, Scale(0.016666666667)},
    {Category::kDistance, Scale(3280.83989501)},
    {Category::kDistance, Scale(1000.0)},
    {Category::kDistance, Scale(0.621371192237)},
    {Category::kDistance, kSame},
    {Category::kVoltage, kSame},
    {Category::kVoltage, Scale(1000.0)},
    {Category::kAcceleration, kSame},
    {Category::kAcceleration, Scale(9.80665)},
    {Category::kAcceleration, Scale(32.1740485564)},
    {Category::kMassFlow, Scale(0.001)},
    {Category::kMassFlow, kSame},
    {Category::kMassFlow, Scale(0.00220462262185)},
    {Category::kPressure, Scale(1000.0)},
    {Category::kPressure, kSame},
    {Category::kPressure, Scale(0.001)},
    {Category::kPressure, Scale(1e-06)},
    {Category::kPressure, Scale(0.14503773773)},
    {Category::kPressure, Scale(0.00014503773773)},
    {Category::kPressure, Scale(1.4503773773e-07)},
    {Category::kPressure, Scale(0.295299859782)},
    {Category::kPressure, Scale(7.50061505043)},
    {Category::kPressure, Scale(4.01474140224)},
    {Category::kAngle, Scale(0.017453292519943295)},
    {Category::kAngle, kSame},
    {Category::kAngle, {Step::kScaleTwice, 0.017453292519943295, 63.66197723675813, 0}},
};

using Setter = void(TVSDK_CALL*)(int32_t);
using Getter = char*(TVSDK_CALL*)(char*);
struct CategoryExports {
  Setter set;
  Getter get;
};
const CategoryExports kExports[9] = {
    {SetTempUnit, GetTempUnitStr},         {SetVelocityUnit, GetVelocityUnitStr},
    {SetAngleVelocityUnit, GetAngleVelocityUnitStr}, {SetDistanceUnit, GetDistanceUnitStr},
    {SetVoltageUnit, GetVoltageUnitStr},   {SetAccelerationUnit, GetAccelerationUnitStr},
    {SetMassFlowUnit, GetMassFlowUnitStr}, {SetPressureUnit, GetPressureUnitStr},
    {SetAngleUnit, GetAngleUnitStr},
};

std::string CurrentText(int category) {
  char text[64] = {};
  kExports[category].get(text);
  return Utf8FromCp1252(text, sizeof text);
}

}  // namespace

const std::vector<NativeUnit>& NativeUnits() {
  static const std::vector<NativeUnit> units = {
      {"temperature", Category::kTemperature, 1},
      {"velocity", Category::kVelocity, 6},
      {"angularVelocity", Category::kAngularVelocity, 7},
      {"distance", Category::kDistance, 12},
      {"voltage", Category::kVoltage, 13},
      {"acceleration", Category::kAcceleration, 15},
      {"massFlow", Category::kMassFlow, 19},
      {"pressure", Category::kPressure, 22},
      {"angle", Category::kAngle, 32},
  };
  return units;
}

void SelectNativeUnits() {
  for (const NativeUnit& unit : NativeUnits()) kExports[static_cast<int>(unit.which)].set(unit.id);
}

std::string UnitText(int32_t id) {
  if (id < 0 || id >= 34) return "";
  const int category = static_cast<int>(kUnits[id].category);
  kExports[category].set(id);
  return CurrentText(category);
}

Conversion Conversion::FromSdkSelection() {
  // The SDK has no getter of a selection: find the unit whose text it shows.
  Conversion conversion;
  std::string shown[9];
  for (int c = 0; c < 9; ++c) shown[c] = CurrentText(c);
  for (int c = 0; c < 9; ++c) {
    for (int32_t id = 0; id < 34; ++id) {
      if (static_cast<int>(kUnits[id].category) != c) continue;
      kExports[c].set(id);
      if (CurrentText(c) == shown[c]) {
        conversion.ids_[c] = id;
        break;
      }
    }
    kExports[c].set(conversion.ids_[c]);
  }
  return conversion;
}

double Conversion::operator()(Category category, double nativeValue) const {
  if (category == Category::kNone || IsNoData(nativeValue)) return nativeValue;
  const int32_t id = ids_[static_cast<int>(category)];
  if (id < 0 || id >= 34 || kUnits[id].category != category) return nativeValue;
  return kUnits[id].step.Apply(nativeValue);
}

Category Conversion::OfParameter(int32_t code) {
  // A parameter's values are in the unit of the category whose text its
  // unit text is, at the native selection.
  static Category categories[25];
  static bool known = false;
  if (!known) {
    const Conversion selected = FromSdkSelection();
    SelectNativeUnits();
    std::string texts[9];
    for (int c = 0; c < 9; ++c) texts[c] = CurrentText(c);
    for (int32_t p = 0; p < 25; ++p) {
      char units[64] = {};
      GetParameterUnits(p, units);
      const std::string text = Utf8FromCp1252(units, sizeof units);
      categories[p] = Category::kNone;
      for (int c = 0; c < 9 && !text.empty(); ++c) {
        if (text == texts[c]) categories[p] = static_cast<Category>(c);
      }
    }
    for (int c = 0; c < 9; ++c) kExports[c].set(selected.ids_[c]);
    known = true;
  }
  return code >= 0 && code < 25 ? categories[code] : Category::kNone;
}

}  // namespace tellvar::archive
