/*
 * Turns unit names or ids from the command line into calls of the SDK's unit setters. Two lists
 * carry the data: UnitCategories pairs each option with its setter, and UnitNames holds the units
 * allowed for it. They are joined by position alone, and UnitOptions::perCategory follows the same
 * order, so a category must be added or moved in both lists alike. ApplyUnits is where the choices
 * take effect.
 */
#include "units.h"

#include <algorithm>
#include <cctype>

#include "TellvarSDK.h"
#include "log.h"

namespace tellvar {
namespace {

struct UnitName {
  int32_t id;
  std::vector<const char*> names;  // the first is shown in help
};

// Names follow the SDK's own unit texts, in ASCII so that they can be typed.
const std::vector<std::vector<UnitName>>& UnitNames() {
  // Ids run on from one category to the next without overlap, so an id belonging to another
  // category finds no match in ParseUnit.
  static const std::vector<std::vector<UnitName>> names = {
      {{0, {"F", "degF", "°F"}}, {1, {"C", "degC", "°C"}}, {2, {"K"}}},
      {{3, {"ft/s"}}, {4, {"m/s"}}, {5, {"mph"}}, {6, {"kph", "km/h"}}},
      {{7, {"rpm"}}, {8, {"Hz", "rps"}}},
      {{9, {"ft"}}, {10, {"m"}}, {11, {"miles", "mi"}}, {12, {"km"}}},
      {{13, {"V"}}, {14, {"mV"}}},
      {{15, {"G"}}, {16, {"m/s2", "m/s²"}}, {17, {"ft/s2", "ft/s²"}}},
      {{18, {"kg/s"}}, {19, {"g/s"}}, {20, {"lbm/s"}}},
      {{21, {"Pa"}}, {22, {"kPa"}}, {23, {"MPa"}}, {24, {"GPa"}}, {25, {"psi"}},
       {26, {"Kpsi"}}, {27, {"Mpsi"}}, {28, {"inHg"}}, {29, {"mmHg"}}, {30, {"inH2O", "inH20"}}},
      {{31, {"rad"}}, {32, {"deg"}}, {33, {"grad"}}},
  };
  return names;
}

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, which bytes above 0x7F would be
  // where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

size_t IndexOf(const UnitCategory& category) {
  const auto& all = UnitCategories();
  // Takes the index from the address, so the category must be an element of UnitCategories()
  // itself and not a copy.
  return static_cast<size_t>(&category - all.data());
}

}  // namespace

const std::vector<UnitCategory>& UnitCategories() {
  static const std::vector<UnitCategory> categories = {
      {"temp-unit", "temperature", SetTempUnit},
      {"velocity-unit", "velocity", SetVelocityUnit},
      {"angular-velocity-unit", "angular velocity", SetAngleVelocityUnit},
      {"distance-unit", "distance", SetDistanceUnit},
      {"voltage-unit", "voltage", SetVoltageUnit},
      {"acceleration-unit", "acceleration", SetAccelerationUnit},
      {"mass-flow-unit", "mass flow", SetMassFlowUnit},
      {"pressure-unit", "pressure", SetPressureUnit},
      {"angle-unit", "angle", SetAngleUnit},
  };
  return categories;
}

// For the voltage category this gives "V (13), mV (14)".
std::string UnitChoices(const UnitCategory& category) {
  std::string text;
  for (const auto& unit : UnitNames()[IndexOf(category)]) {
    if (!text.empty()) text += ", ";
    text += std::string(unit.names[0]) + " (" + std::to_string(unit.id) + ")";
  }
  return text;
}

int32_t ParseUnit(const UnitCategory& category, const std::string& text) {
  const auto& units = UnitNames()[IndexOf(category)];
  for (const auto& unit : units) {
    // Ids are compared as text, so "5" is taken but "05" is not.
    if (text == std::to_string(unit.id)) return unit.id;
    for (const char* name : unit.names) {
      // Case is ignored and the first match wins, so names within a category must differ by more
      // than case.
      if (Lower(text) == Lower(name)) return unit.id;
    }
  }
  throw ToolError("--" + std::string(category.option) + ": '" + text + "' is not a " +
                  category.label + " unit; choose one of " + UnitChoices(category),
                  2);
}

void ApplyUnits(const UnitOptions& options) {
  // Check everything before changing anything.
  std::vector<int32_t> ids(UnitCategories().size(), -1);
  // An entry left at -1 was not given. ParseUnit throws on a bad name, and at this point no setter
  // has been called.
  for (size_t i = 0; i < options.perCategory.size() && i < ids.size(); ++i) {
    if (!options.perCategory[i].empty()) ids[i] = ParseUnit(UnitCategories()[i], options.perCategory[i]);
  }
  // An empty preset matches none of the three and leaves the units alone.
  if (options.preset == "si") SetUnits(0);
  if (options.preset == "metric") SetUnits(1);
  if (options.preset == "us") SetUnits(2);
  // Runs after the preset, so that a single category's choice has the last word.
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] >= 0) UnitCategories()[i].set(ids[i]);
  }
}

}  // namespace tellvar
