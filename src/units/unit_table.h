// The one table of UnitIds: category, text and the arithmetic of each unit,
// shared by the unit texts and the conversions so they can never disagree.
#ifndef TVSDK_UNITS_UNIT_TABLE_H
#define TVSDK_UNITS_UNIT_TABLE_H

#include <cstdint>

#include "units/units.h"

namespace tv {

// One conversion step, evaluated in binary64 in exactly this shape so that the
// documented results come out bit for bit. kNone returns the value itself
// (not x * 1.0 or x + 0.0, which would turn -0.0 into +0.0).
struct UnitArithmetic {
  enum Kind : uint8_t {
    kNone,       // x
    kScale,      // x * a
    kScaleTwice, // (x * a) * b
    kOffset,     // x + a
    kScaleTwiceOffset, // ((x * a) * b) + c
  };
  Kind kind;
  double a;
  double b;
  double c;

  double Apply(double x) const {
    switch (kind) {
      case kScale: return x * a;
      case kScaleTwice: return (x * a) * b;
      case kOffset: return x + a;
      case kScaleTwiceOffset: return ((x * a) * b) + c;
      case kNone: break;
    }
    return x;
  }
};

struct UnitInfo {
  int32_t id;
  UnitCategory category;
  uint16_t textId;          // string table id of the unit's text
  UnitArithmetic fromNative; // native unit of the category -> this unit
  UnitArithmetic toNative;   // this unit -> native (only velocity and acceleration need it)
};

constexpr int32_t kUnitIdCount = 34;

// The row of a UnitId, or null when the value is no UnitId at all.
const UnitInfo* FindUnit(int32_t id);
// The row of `id` when it is a unit of `category`, else null.
const UnitInfo* FindUnitOf(UnitCategory category, int32_t id);

}  // namespace tv

#endif
