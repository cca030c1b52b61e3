// The archive stores every value in the logger's own units (the SDK's
// selection at load); output converts them to the user's selection. The SDK
// converts only while it reads a log, so the archive holds the same
// one-step conversions from those units; the tests hold them to the SDK's
// reads bit for bit.
#ifndef TELLVAR_TOOL_ARCHIVE_CONVERT_H
#define TELLVAR_TOOL_ARCHIVE_CONVERT_H

#include <cstdint>
#include <string>
#include <vector>

namespace tellvar::archive {

enum class Category { kTemperature, kVelocity, kAngularVelocity, kDistance, kVoltage,
                      kAcceleration, kMassFlow, kPressure, kAngle, kNone };

struct NativeUnit {
  const char* category;  // "temperature", ...
  Category which;
  int32_t id;            // the SDK's unit id
};
// The nine categories with their stored (native) unit.
const std::vector<NativeUnit>& NativeUnits();
// Selects the native unit of every category in the SDK.
void SelectNativeUnits();
// The SDK's text of a unit id (selects it, reads it, restores nothing).
std::string UnitText(int32_t id);

// The user's selection: one unit id per category, from the tool's options.
class Conversion {
 public:
  // Reads the SDK's current selection (after ApplyUnits).
  static Conversion FromSdkSelection();
  // Converts a stored value; the no-data value and NaN pass unchanged.
  double operator()(Category category, double nativeValue) const;
  // The category of a parameter code's values, kNone for percent and the like.
  static Category OfParameter(int32_t code);
  int32_t unit(Category category) const { return ids_[static_cast<int>(category)]; }

 private:
  int32_t ids_[9] = {1, 6, 7, 12, 13, 15, 19, 22, 32};
};

}  // namespace tellvar::archive

#endif
