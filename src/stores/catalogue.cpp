/*
 * Describes logged parameters from constant tables: code from PID and back, scaling, unit
 * conversion, and the texts for names, units and fuel status. A raw sample is meant to pass
 * through ParameterCodeFromPid, ScaleRawValue and ConvertParameterValue in that order, because the
 * unit conversion expects a value already scaled. The tables are checked at compile time and
 * nothing here changes at run time; strings come from the platform resources and the unit
 * selection from the units code.
 */
#include "stores/catalogue.h"

#include <array>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"
#include "units/convert.h"
#include "units/units.h"

namespace tv {
namespace {

// How a raw sample becomes a value in the parameter's native unit. The kind decides which of the
// two numbers is read; the helpers below set the unused one to 0.
struct Scaling {
  enum Kind : uint8_t {
    kNone,
    kMultiply,          // x * factor
    kSubtract,          // x - offset
    kSubtractMultiply,  // (x - offset) * factor
  };
  Kind kind;
  double offset;
  double factor;
};

constexpr Scaling kUnscaled{Scaling::kNone, 0.0, 0.0};
constexpr Scaling Times(double factor) { return {Scaling::kMultiply, 0.0, factor}; }
constexpr Scaling Minus(double offset) { return {Scaling::kSubtract, offset, 0.0}; }
constexpr Scaling MinusTimes(double offset, double factor) {
  return {Scaling::kSubtractMultiply, offset, factor};
}

enum class UnitText : uint8_t {
  kNothing,   // buffer left as the host gave it
  kPercent,   // "%"
  kEmpty,     // ""
  kCategory,  // the current selection's text; the value converts by the same category
};

struct Parameter {
  int32_t code;
  uint32_t pid;
  Scaling scaling;
  UnitText unitText;
  UnitCategory category;  // meaningful for UnitText::kCategory only
};

constexpr double kPercentPerCount = 0.39215686274509803;  // 100/255
constexpr double kTrimPercentPerCount = 0.78125;          // 100/128
constexpr double kO2VoltsPerCount = 0.005;

using C = UnitCategory;
constexpr UnitText kCat = UnitText::kCategory;
constexpr UnitText kEmpty = UnitText::kEmpty;

// Indexed by ParameterCode; the name is string id code + 13.
constexpr Parameter kParameters[] = {
    {0, 0xF9, kUnscaled, UnitText::kNothing, C::kTemperature},
    {1, 0x0D, kUnscaled, kCat, C::kVelocity},
    {2, 0x0C, Times(0.25), kCat, C::kAngleVelocity},
    {3, 0x11, Times(kPercentPerCount), UnitText::kPercent, C::kTemperature},
    {4, 0x05, Minus(40.0), kCat, C::kTemperature},
    {5, 0x04, Times(kPercentPerCount), UnitText::kPercent, C::kTemperature},
    {6, 0x0B, kUnscaled, kCat, C::kPressure},
    {7, 0x10, Times(0.01), kCat, C::kMassFlow},
    {8, 0x0F, Minus(40.0), kCat, C::kTemperature},
    {9, 0x0E, MinusTimes(128.0, 0.5), kCat, C::kAngle},
    {10, 0x0A, Times(3.0), kCat, C::kPressure},
    {11, 0x03, kUnscaled, kEmpty, C::kTemperature},  // two status bytes, not a number
    {12, 0x06, MinusTimes(128.0, kTrimPercentPerCount), kEmpty, C::kTemperature},
    {13, 0x08, MinusTimes(128.0, kTrimPercentPerCount), kEmpty, C::kTemperature},
    {14, 0x07, MinusTimes(128.0, kTrimPercentPerCount), kEmpty, C::kTemperature},
    {15, 0x09, MinusTimes(128.0, kTrimPercentPerCount), kEmpty, C::kTemperature},
    {16, 0x14, Times(kO2VoltsPerCount), kCat, C::kVoltage},
    {17, 0x15, Times(kO2VoltsPerCount), kCat, C::kVoltage},
    {18, 0x16, Times(kO2VoltsPerCount), kCat, C::kVoltage},
    {19, 0x17, Times(kO2VoltsPerCount), kCat, C::kVoltage},
    {20, 0x18, Times(kO2VoltsPerCount), kCat, C::kVoltage},
    {21, 0x19, Times(kO2VoltsPerCount), kCat, C::kVoltage},
    {22, 0x1A, Times(kO2VoltsPerCount), kCat, C::kVoltage},
    {23, 0x1B, Times(kO2VoltsPerCount), kCat, C::kVoltage},
    {24, 0xE1, Times(0.02266), kCat, C::kVoltage},
};
constexpr int32_t kParameterCount = static_cast<int32_t>(sizeof kParameters / sizeof kParameters[0]);

// Find takes the code as a row position without searching, so a row out of place would silently
// describe another parameter. This makes the build fail instead.
constexpr bool RowsMatchCodes() {
  for (int32_t i = 0; i < kParameterCount; ++i) {
    if (kParameters[i].code != i) return false;
  }
  return true;
}
static_assert(RowsMatchCodes(), "kParameters must be indexed by ParameterCode");
static_assert(kParameterCount == 25, "parameter codes run from 0 to 24");

const Parameter* Find(int32_t code) {
  // The range test also covers -1, the unknown code from ParameterCodeFromPid, which gives null.
  return code >= 0 && code < kParameterCount ? &kParameters[code] : nullptr;
}

struct Interval {
  uint32_t flag;
  int32_t seconds;
  bool reversible;  // 1 s is read from the logger but cannot be written back
};
constexpr Interval kIntervals[] = {
    {1, 5, true}, {2, 10, true}, {4, 20, true}, {8, 30, true}, {16, 60, true}, {32, 1, false},
};

constexpr uint32_t kNameIdBase = 13;
constexpr int32_t kNameLimit = 50;
constexpr int32_t kShortFuelLimit = 10;
constexpr int32_t kLongFuelLimit = 150;
// Two short texts of at most 9 characters, the separator of 3 and the terminating null: 9 + 3 + 9
// + 1 = 22.
constexpr size_t kFuelStatusTextSize = 22;
// FuelStatusIndex gives 0 to 4, so the short texts use ids 2007 to 2011 and the long ones 2000 to
// 2004, clear of the format at 2005.
constexpr uint32_t kShortFuelTextIds = 2007;
constexpr uint32_t kLongFuelTextIds = 2000;
constexpr uint32_t kUnknownFuelStatusFormatId = 2005;
constexpr char kPlaceholder[] = "-----";

// Position of a single known status bit (1, 2, 4, 8, 16) or -1.
int32_t FuelStatusIndex(int32_t statusByte) {
  // The whole byte must equal one bit: 4 gives 2, while 0 and a combination such as 3 give -1.
  for (int32_t i = 0; i < 5; ++i) {
    if (statusByte == (1 << i)) return i;
  }
  return -1;
}

// Truncation toward zero as the x86 conversion does it: values that no
// int32_t holds (NaN included) give 0x80000000, whose status bytes are 0 and 0x80.
int32_t TruncateToInt32(double value) {
  // Both bounds are exclusive because the fraction is dropped: -2147483648.5 still becomes
  // -2147483648. The range test is negated so that NaN, which fails both comparisons, returns
  // here; casting a value out of range would be undefined behaviour.
  if (!(value > -2147483649.0 && value < 2147483648.0)) return INT32_MIN;
  return static_cast<int32_t>(value);
}

}  // namespace

namespace {

// Every sample goes through this lookup: one load instead of a search.
constexpr uint32_t kPidTableSize = 256;
using PidTable = std::array<int8_t, kPidTableSize>;

constexpr PidTable MakePidTable() {
  PidTable table{};
  // An array set to zeros would map each unlisted PID to code 0, which is a real parameter, so the
  // slots start at -1.
  for (int8_t& code : table) code = -1;
  // Backwards, so that the first entry of a PID wins as a search would find it.
  for (size_t i = std::size(kParameters); i-- > 0;) {
    table[kParameters[i].pid] = static_cast<int8_t>(kParameters[i].code);
  }
  return table;
}

// MakePidTable uses the PID as an index and narrows the code to int8_t, so PIDs must stay below
// 256 and codes within 0 to 127.
constexpr bool PidsFitTheTable() {
  for (const Parameter& p : kParameters) {
    if (p.pid >= kPidTableSize || p.code < 0 || p.code > 127) return false;
  }
  return true;
}
static_assert(PidsFitTheTable(), "every PID must index the lookup table");

constexpr PidTable kCodeOfPid = MakePidTable();

}  // namespace

int32_t ParameterCodeFromPid(uint32_t pid) {
  // PID 0x0C gives 2 and the unlisted 0x02 gives -1; a PID of 256 or more is turned away before it
  // can index the table.
  return pid < kPidTableSize ? kCodeOfPid[pid] : -1;
}

int32_t PidFromParameterCode(int32_t code) {
  const Parameter* p = Find(code);
  return p ? static_cast<int32_t>(p->pid) : -1;
}

int32_t IntervalSecondsFromFlag(uint32_t flag) {
  for (const Interval& i : kIntervals) {
    if (i.flag == flag) return i.seconds;
  }
  return -1;
}

int32_t IntervalFlagFromSeconds(int32_t seconds) {
  for (const Interval& i : kIntervals) {
    // Flag 8 and 30 seconds map to each other, but 32 reads as 1 second and 1 second does not lead
    // back to 32.
    if (i.reversible && i.seconds == seconds) return static_cast<int32_t>(i.flag);
  }
  return -1;
}

// Code 2 turns 3000 into 3000 * 0.25 = 750, code 4 turns 130 into 130 - 40 = 90, and code 9 turns
// 148 into (148 - 128) * 0.5 = 10. An unknown code returns the raw value.
double ScaleRawValue(int32_t code, double raw) {
  // Tested before any arithmetic, since a scaled no-data value would look like an ordinary reading
  // to later comparisons.
  if (raw == kNoDataValue) return raw;
  const Parameter* p = Find(code);
  if (!p) return raw;
  const Scaling& s = p->scaling;
  switch (s.kind) {
    case Scaling::kMultiply: return raw * s.factor;
    case Scaling::kSubtract: return raw - s.offset;
    case Scaling::kSubtractMultiply: return (raw - s.offset) * s.factor;
    case Scaling::kNone: break;
  }
  return raw;
}

double ConvertParameterValue(int32_t code, double scaled) {
  const Parameter* p = Find(code);
  // Rows with another kind of unit text carry a category only to fill the column, so converting by
  // it would change percentages and fuel trims.
  if (!p || p->unitText != UnitText::kCategory) return scaled;
  return ConvertFromNative(p->category, scaled);
}

char* ParameterNameText(int32_t code, char* buffer) {
  // Written before the lookup, so an unknown code returns the dashes; the copy includes their
  // terminating null.
  std::memcpy(buffer, kPlaceholder, sizeof kPlaceholder);
  if (Find(code)) {
    platform::LoadResourceString(static_cast<uint32_t>(code) + kNameIdBase, buffer, kNameLimit);
  }
  return buffer;
}

char* ParameterUnitText(int32_t code, char* buffer) {
  const Parameter* p = Find(code);
  if (!p) return buffer;
  switch (p->unitText) {
    case UnitText::kPercent: std::memcpy(buffer, "%", 2); break;
    case UnitText::kEmpty: buffer[0] = '\0'; break;
    case UnitText::kCategory: WriteUnitText(p->category, buffer); break;
    case UnitText::kNothing: break;
  }
  return buffer;
}

char* FuelStatusShortText(int32_t statusByte, char* buffer) {
  std::memcpy(buffer, kPlaceholder, sizeof kPlaceholder);
  // Only the low byte counts: 0x102 is looked up as 2.
  const int32_t index = FuelStatusIndex(statusByte & 0xFF);
  if (index >= 0) {
    platform::LoadResourceString(kShortFuelTextIds + static_cast<uint32_t>(index), buffer,
                                 kShortFuelLimit);
  }
  return buffer;
}

char* FuelStatusLongText(int32_t statusByte, char* buffer) {
  const int32_t value = statusByte & 0xFF;
  const int32_t index = FuelStatusIndex(value);
  if (index >= 0) {
    platform::LoadResourceString(kLongFuelTextIds + static_cast<uint32_t>(index), buffer,
                                 kLongFuelLimit);
    return buffer;
  }
  // Reached for 0 and for bytes with several bits set. The resource text serves as the format and
  // gets one int, so a translation must keep its conversion matched to that single argument.
  char format[kLongFuelLimit];
  platform::LoadResourceString(kUnknownFuelStatusFormatId, format, kLongFuelLimit);
  std::snprintf(buffer, kLongFuelLimit, format, value);
  return buffer;
}

char* FuelStatusValueText(double value, char* buffer) {
  // The number packs two status bytes, the first system in the low one: 513 is 0x0201, so the
  // first byte is 1 and the second 2. NaN becomes INT32_MIN, whose two low bytes are both 0, and
  // shows the dashes alone.
  const int32_t n = TruncateToInt32(value);
  char first[kShortFuelLimit];
  char other[kShortFuelLimit];
  FuelStatusShortText(n & 0xFF, first);
  const int32_t second = (n >> 8) & 0xFF;
  FuelStatusShortText(second, other);
  // Only a second byte of 0 is left out; one with no known text, such as 3, still shows as dashes
  // after the slash.
  if (second != 0) {
    std::snprintf(buffer, kFuelStatusTextSize, "%s / %s", first, other);
  } else {
    std::snprintf(buffer, kFuelStatusTextSize, "%s", first);
  }
  return buffer;
}

}  // namespace tv
