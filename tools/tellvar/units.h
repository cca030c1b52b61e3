// Unit choices from the command line: a preset, then per-category overrides.
#ifndef TELLVAR_TOOL_UNITS_H
#define TELLVAR_TOOL_UNITS_H

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "TellvarSDK.h"

namespace tellvar {

struct UnitCategory {
  const char* option;  // command-line option without the dashes
  const char* label;   // for messages and help
  void(TVSDK_CALL* set)(int32_t);
};

const std::vector<UnitCategory>& UnitCategories();

// A unit id (0 to 33) or a name of a unit of the category, case-insensitive.
// Throws ToolError naming the category and its choices otherwise.
int32_t ParseUnit(const UnitCategory& category, const std::string& text);
// "F (0), C (1), K (2)" for help and messages.
std::string UnitChoices(const UnitCategory& category);

struct UnitOptions {
  std::string preset;  // "", "metric", "si" or "us"
  std::vector<std::string> perCategory;  // one per UnitCategories() entry, "" when not given
};

// Applies the preset, then the overrides. Throws ToolError on a bad name.
void ApplyUnits(const UnitOptions& options);

}  // namespace tellvar

#endif
