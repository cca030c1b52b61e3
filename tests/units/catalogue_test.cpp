// The parameter catalogue: PID and interval maps, raw-value scaling, the
// conversion by code, names, unit texts and fuel-system-status texts.
#include <cmath>
#include <limits>
#include <string>

#include "TellvarSDK.h"
#include "stores/catalogue.h"
#include "test_support.h"
#include "units/units.h"

namespace {

using tv::UnitCategory;
using tvtest::HostBuffer;

using CatalogueTest = tvtest::UnitsTest;

// Code, PID and name, as the logger and the host know them.
struct Row {
  int32_t code;
  uint32_t pid;
  const char* name;
};
const Row kRows[] = {
    {0, 0xF9, "-----"},
    {1, 0x0D, "Vehicle Speed"},
    {2, 0x0C, "Engine Speed"},
    {3, 0x11, "Throttle Position"},
    {4, 0x05, "Coolant Temperature"},
    {5, 0x04, "Engine Load"},
    {6, 0x0B, "Intake Manifold Pressure"},
    {7, 0x10, "Air Flow Rate"},
    {8, 0x0F, "Intake Air Temperature"},
    {9, 0x0E, "Timing Advance"},
    {10, 0x0A, "Fuel Pressure"},
    {11, 0x03, "Fuel System Status"},
    {12, 0x06, "Short Term Fuel Trim (B1)"},
    {13, 0x08, "Short Term Fuel Trim (B2)"},
    {14, 0x07, "Long Term Fuel Trim (B1)"},
    {15, 0x09, "Long Term Fuel Trim (B2)"},
    {16, 0x14, "O2 Sensor Voltage (B1, S1)"},
    {17, 0x15, "O2 Sensor Voltage (B1, S2)"},
    {18, 0x16, "O2 Sensor Voltage (B1, S3)"},
    {19, 0x17, "O2 Sensor Voltage (B1, S4)"},
    {20, 0x18, "O2 Sensor Voltage (B2, S1)"},
    {21, 0x19, "O2 Sensor Voltage (B2, S2)"},
    {22, 0x1A, "O2 Sensor Voltage (B2, S3)"},
    {23, 0x1B, "O2 Sensor Voltage (B2, S4)"},
    {24, 0xE1, "Battery Voltage"},
};

TEST(ParameterMaps, PidsAndCodesMapBothWays) {
  for (const Row& r : kRows) {
    EXPECT_EQ(tv::ParameterCodeFromPid(r.pid), r.code) << "pid " << r.pid;
    EXPECT_EQ(tv::PidFromParameterCode(r.code), static_cast<int32_t>(r.pid)) << "code " << r.code;
  }
  EXPECT_EQ(tv::ParameterCodeFromPid(225), 24);
  EXPECT_EQ(tv::ParameterCodeFromPid(249), 0);
  // The misses include neighbours of valid PIDs, and 0x10D has the valid 0x0D in its low byte: the
  // PID is matched as a whole 32-bit value, not cut to a byte.
  for (uint32_t pid : {0u, 1u, 2u, 18u, 19u, 28u, 224u, 248u, 250u, 255u, 0x10Du, 0xFFFFFFFFu}) {
    EXPECT_EQ(tv::ParameterCodeFromPid(pid), -1) << "pid " << pid;
  }
  for (int32_t code : {-1, 25, 100, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(tv::PidFromParameterCode(code), -1) << "code " << code;
  }
}

// The two maps are inverses for 5, 10, 20, 30 and 60 s. Only a single known bit counts as a flag:
// 3 and 33 combine valid ones and still give -1. Seconds are matched exactly, so 59 is not taken
// for 60.
TEST(ParameterMaps, IntervalFlagsAndSeconds) {
  const struct {
    uint32_t flag;
    int32_t seconds;
  } rows[] = {{1, 5}, {2, 10}, {4, 20}, {8, 30}, {16, 60}};
  for (const auto& r : rows) {
    EXPECT_EQ(tv::IntervalSecondsFromFlag(r.flag), r.seconds);
    EXPECT_EQ(tv::IntervalFlagFromSeconds(r.seconds), static_cast<int32_t>(r.flag));
  }
  // 1 s is read but has no flag to write back.
  EXPECT_EQ(tv::IntervalSecondsFromFlag(32), 1);
  EXPECT_EQ(tv::IntervalFlagFromSeconds(1), -1);
  for (uint32_t flag : {0u, 3u, 5u, 64u, 33u, 0xFFFFFFFFu}) {
    EXPECT_EQ(tv::IntervalSecondsFromFlag(flag), -1) << "flag " << flag;
  }
  for (int32_t seconds : {0, 2, 15, 59, 120, -5}) {
    EXPECT_EQ(tv::IntervalFlagFromSeconds(seconds), -1) << "seconds " << seconds;
  }
}

// Temperatures subtract 40, engine speed is divided by 4, and codes 3 and 5 scale 255 to 100.
// Timing advance is half the raw value minus 64, so 255 gives 63.5; fuel trim is (raw - 128) * 100
// / 128, so 64 gives -50. Codes without a scaling, unknown ones included, return the input.
TEST(ScaleRawValue, EveryCodesScaling) {
  const struct {
    int32_t code;
    double raw;
    double scaled;
  } cases[] = {
      {0, 77.0, 77.0},
      {1, 88.0, 88.0},
      {2, 3000.0, 750.0},
      {3, 255.0, 100.0},
      {3, 51.0, 20.0},
      {3, 1.0, 0.39215686274509803},
      {4, 0.0, -40.0},
      {4, 130.0, 90.0},
      {5, 255.0, 100.0},
      {6, 101.0, 101.0},
      {7, 1234.0, 12.34},
      {8, 65.0, 25.0},
      {9, 0.0, -64.0},
      {9, 128.0, 0.0},
      {9, 255.0, 63.5},
      {10, 100.0, 300.0},
      {11, 513.0, 513.0},
      {12, 128.0, 0.0},
      {12, 0.0, -100.0},
      {13, 255.0, 99.21875},
      {14, 64.0, -50.0},
      {15, 1.0, -99.21875},
      {16, 90.0, 0.45},
      {19, 255.0, 1.2750000000000001},
      {23, 1.0, 0.005},
      {24, 600.0, 13.596},
      {24, 1.0, 0.02266},
      {25, 77.0, 77.0},
      {-1, 77.0, 77.0},
  };
  for (const auto& c : cases) {
    // Expected values are written out as full doubles, such as 1.2750000000000001, so reordering
    // the arithmetic may fail a row by its last digit alone.
    EXPECT_SAME_DOUBLE(tv::ScaleRawValue(c.code, c.raw), c.scaled) << "code " << c.code;
  }
}

// -32768 marks a missing reading and has to survive scaling, or for code 4 it would turn into
// -32808 and look like data. The loop runs past both ends of the code range to cover unknown
// codes.
TEST(ScaleRawValue, NoDataPassesThroughForEveryCode) {
  for (int32_t code = -2; code <= 26; ++code) {
    EXPECT_SAME_DOUBLE(tv::ScaleRawValue(code, tv::kNoDataValue), -32768.0) << "code " << code;
  }
  // Only the exact value is special.
  EXPECT_SAME_DOUBLE(tv::ScaleRawValue(4, -32767.0), -32807.0);
  // The nearest double above -32768 is already an ordinary number, so the marker is recognised by
  // equality without tolerance.
  EXPECT_SAME_DOUBLE(tv::ScaleRawValue(4, std::nextafter(-32768.0, 0.0)),
                     std::nextafter(-32768.0, 0.0) - 40.0);
}

// The input is a value already scaled to the native unit, and the code only picks the category: 4
// and 8 share temperature, 6 and 10 pressure, 16, 20 and 24 voltage. For example, 37 °C becomes
// 98.6 °F and 180 degrees become 200 gradians.
TEST_F(CatalogueTest, ConvertParameterValueFollowsTheCodesCategory) {
  tv::ApplyUnitPreset(0);  // every category away from its native unit
  // These come after the preset because it sets every category and would overwrite them.
  tv::SetUnitSelection(UnitCategory::kTemperature, 0);
  tv::SetUnitSelection(UnitCategory::kVoltage, 14);
  tv::SetUnitSelection(UnitCategory::kAngle, 33);
  tv::SetUnitSelection(UnitCategory::kPressure, 25);
  const struct {
    int32_t code;
    double in;
    double out;
  } cases[] = {
      {1, 100.0, 27.7777777778},
      {2, 3000.0, 50.000000001000004},
      {4, 37.0, 98.60000000000001},
      {8, 37.0, 98.60000000000001},
      {6, 100.0, 14.503773773},
      {10, 100.0, 14.503773773},
      {7, 250.0, 0.25},
      {9, 180.0, 200.0},
      {16, 0.45, 450.0},
      {20, 0.45, 450.0},
      {24, 0.45, 450.0},
      // No unit category: never converted.
      {0, 37.0, 37.0},
      {3, 37.0, 37.0},
      {5, 37.0, 37.0},
      {11, 513.0, 513.0},
      {12, -37.0, -37.0},
      {15, -37.0, -37.0},
      {25, 37.0, 37.0},
      {-1, 37.0, 37.0},
  };
  for (const auto& c : cases) {
    EXPECT_SAME_DOUBLE(tv::ConvertParameterValue(c.code, c.in), c.out) << "code " << c.code;
  }
}

TEST(GetParameterName, NamesByCodeAndPlaceholderOtherwise) {
  for (const Row& r : kRows) {
    HostBuffer buffer;
    EXPECT_EQ(GetParameterName(r.code, buffer.bytes), buffer.bytes);
    EXPECT_EQ(buffer.Text(), r.name) << "code " << r.code;
  }
  for (int32_t code : {-1, 25, 26, 1000, INT32_MIN, INT32_MAX}) {
    HostBuffer buffer;
    EXPECT_EQ(GetParameterName(code, buffer.bytes), buffer.bytes);
    // Compares seven bytes with an explicit length, as the text holds a NUL: five dashes, the
    // terminator, and then a '#' that shows nothing was written beyond it.
    EXPECT_EQ(std::string(buffer.bytes, 7), std::string("-----\0#", 7)) << "code " << code;
  }
}

TEST_F(CatalogueTest, GetParameterUnitsByCode) {
  const struct {
    int32_t code;
    // In the degree texts the letter is written as \x43 or \x46 because a hex escape takes in all
    // hex digits that follow: a C or F typed directly after \xB0 would become part of that escape.
    const char* atLoad;
    const char* usCustomary;  // after SetUnits(2)
  } cases[] = {
      {1, "kph", "MPH"},        {2, "RPM", "RPM"},     {3, "%", "%"},
      {4, "\xB0\x43", "\xB0\x46"}, {5, "%", "%"},      {6, "kPa", "psi"},
      {7, "g/s", "lbm/s"},      {8, "\xB0\x43", "\xB0\x46"}, {9, "deg", "deg"},
      {10, "kPa", "psi"},       {11, "", ""},          {12, "", ""},
      {13, "", ""},             {14, "", ""},          {15, "", ""},
      {16, "V", "V"},           {19, "V", "V"},        {23, "V", "V"},
      {24, "V", "V"},
  };
  for (const auto& c : cases) {
    HostBuffer buffer;
    EXPECT_EQ(GetParameterUnits(c.code, buffer.bytes), buffer.bytes);
    EXPECT_EQ(buffer.Text(), c.atLoad) << "code " << c.code;
  }
  SetUnits(2);
  for (const auto& c : cases) {
    HostBuffer buffer;
    GetParameterUnits(c.code, buffer.bytes);
    EXPECT_EQ(buffer.Text(), c.usCustomary) << "code " << c.code;
  }
  SetVoltageUnit(14);
  SetAngleUnit(31);
  SetMassFlowUnit(99);
  HostBuffer mv, rad, unknownFlow;
  EXPECT_EQ(std::string(GetParameterUnits(24, mv.bytes)), "mV");
  EXPECT_EQ(std::string(GetParameterUnits(9, rad.bytes)), "rad");
  // An unknown mass-flow unit such as 99 still yields a text, kg/s, rather than an empty one.
  EXPECT_EQ(std::string(GetParameterUnits(7, unknownFlow.bytes)), "kg/s");
}

// Differs from codes 11 to 15, which write an empty string: here not even a terminator is written,
// so a caller that has not filled its buffer must not read it as text.
TEST(GetParameterUnits, CodesWithoutUnitsLeaveTheBufferAlone) {
  for (int32_t code : {0, -1, 25, INT32_MIN, INT32_MAX}) {
    HostBuffer buffer;
    EXPECT_EQ(GetParameterUnits(code, buffer.bytes), buffer.bytes);
    EXPECT_TRUE(buffer.Untouched()) << "code " << code;
  }
}

struct FuelText {
  int32_t statusByte;
  const char* shortText;
  const char* longText;
};
// A byte is known only if it is exactly 1, 2, 4, 8 or 16. 3 sets two known bits and is still
// unknown; the long text then quotes the byte in decimal.
const FuelText kFuelTexts[] = {
    {1, "O (U)", "Open loop; has not yet satisfied conditions to go to closed loop."},
    {2, "C", "Closed loop; using oxygen sensor(s) as feedback for fuel control."},
    {4, "O",
     "Open loop due to driving conditions (power enrichment, deceleration enleanment)."},
    {8, "O (SF)", "Open loop due to detected system fault."},
    {16, "C (OF)",
     "Closed loop, but fault with at least one oxygen sensor; may be using single oxygen "
     "sensor for fuel control."},
    {0, "-----", "Unknown fuel system status code. ( 0 )"},
    {3, "-----", "Unknown fuel system status code. ( 3 )"},
    {32, "-----", "Unknown fuel system status code. ( 32 )"},
    {128, "-----", "Unknown fuel system status code. ( 128 )"},
    {255, "-----", "Unknown fuel system status code. ( 255 )"},
};

TEST(FuelStatusText, ShortAndLongTextsOfEveryByte) {
  for (const FuelText& f : kFuelTexts) {
    HostBuffer shortText, longText;
    EXPECT_EQ(tv::FuelStatusShortText(f.statusByte, shortText.bytes), shortText.bytes);
    EXPECT_EQ(tv::FuelStatusLongText(f.statusByte, longText.bytes), longText.bytes);
    EXPECT_EQ(shortText.Text(), f.shortText) << "byte " << f.statusByte;
    EXPECT_EQ(longText.Text(), f.longText) << "byte " << f.statusByte;
  }
}

// 0x200 is unknown because its low byte is 0, even though the byte above holds 2. The number
// quoted is the masked one, too: 0x103 reports 3, not 259.
TEST(FuelStatusText, OnlyTheLowByteCounts) {
  char text[150];
  EXPECT_STREQ(tv::FuelStatusShortText(0x102, text), "C");
  EXPECT_STREQ(tv::FuelStatusShortText(0x200, text), "-----");
  EXPECT_STREQ(tv::FuelStatusLongText(0x108, text), "Open loop due to detected system fault.");
  EXPECT_STREQ(tv::FuelStatusLongText(0x103, text), "Unknown fuel system status code. ( 3 )");
}

// The value is cut to an integer; the low byte describes the first fuel system and the next byte
// the second, whose text is added only when that byte is not zero. 513 is 0x201: low byte 1 gives
// O (U), second byte 2 gives C. 1e12 and NaN become 0x80000000, where both bytes are 0, so a
// single placeholder results.
TEST(GetFuelStatusStr, OneOrTwoFuelSystems) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {2.0, "C"},
      {1.0, "O (U)"},
      {16.0, "C (OF)"},
      {2.9, "C"},                           // truncated toward zero
      {513.0, "O (U) / C"},                 // bytes 1 and 2
      {0x1010 + 0.5, "C (OF) / C (OF)"},    // the longest text
      {0x0801, "O (U) / O (SF)"},
      {3.0, "-----"},
      {0.0, "-----"},
      {768.0, "----- / -----"},             // no known bit in either byte
      {-32768.0, "----- / -----"},          // low byte 0, second byte 0x80
      {65538.0, "C"},                       // 0x10002: bits above the second byte are ignored
      {-0.9, "-----"},
      {-2.0, "----- / -----"},              // 0xFFFFFFFE
      {1e12, "-----"},                      // beyond int32: 0x80000000, as x86 truncates
      {std::numeric_limits<double>::quiet_NaN(), "-----"},
  };
  for (const auto& c : cases) {
    HostBuffer buffer;
    EXPECT_EQ(GetFuelStatusStr(c.value, buffer.bytes), buffer.bytes);
    EXPECT_EQ(buffer.Text(), c.text) << "value " << c.value;
    // Looks at the byte after the terminator, where the buffer's '#' filling must still stand.
    EXPECT_EQ(buffer.bytes[std::string(c.text).size() + 1], '#') << "wrote past the NUL";
  }
}

}  // namespace
