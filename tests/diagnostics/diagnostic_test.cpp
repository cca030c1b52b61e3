// The diagnostic log: payload copies, trouble code texts and descriptions, and
// freeze frames decoded into the selected units.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "device/TellvarDevice.h"
#include "platform/platform.h"
#include "stores/diagnostic_store.h"
#include "test_support.h"
#include "units/units.h"

namespace {

using tv_test::kNoData;
using tv_test::kStamp;

// Hands one entry to the store from a payload that is scribbled over right
// after, as the stream frees its payloads once dispatched.
void Add(uint32_t type, uint32_t first, uint32_t second = 0) {
  uint32_t payload[2] = {first, second};
  const LogRecordEntry entry{type, payload};
  tv::Diagnostics().AddRecord(&entry);
  std::memset(payload, 0xEE, sizeof payload);
}
void AddCode(uint32_t number, uint32_t stamp = kStamp) { Add(kRecordTroubleCode, stamp, number); }
void AddHeader(uint32_t number) { Add(kRecordFreezeFrameHeader, number); }
void AddItem(uint32_t pid, uint32_t raw) { Add(kRecordFreezeFrameItem, pid, raw); }

std::string Resource(uint32_t id) {
  char text[256];
  tv::platform::LoadResourceString(id, text, sizeof text);
  return text;
}

std::string Unknown(int value) {
  char text[256];
  std::snprintf(text, sizeof text, Resource(2005).c_str(), value);
  return text;
}

// The ten values of a record, by name, in layout order.
struct Values {
  double v[10];
};
const char* const kValueNames[10] = {
    "fuelPressure",           "intakeManifoldPressure", "coolantTemperature",
    "engineLoad",             "engineSpeed",            "vehicleSpeed",
    "shortTermFuelTrimBank1", "shortTermFuelTrimBank2", "longTermFuelTrimBank1",
    "longTermFuelTrimBank2"};
enum Field { kFuelPressure, kIntake, kCoolant, kLoad, kRpm, kSpeed, kStft1, kStft2, kLtft1, kLtft2 };

Values ValuesOf(const DiagnosticRecord& r) {
  return {{r.fuelPressure, r.intakeManifoldPressure, r.coolantTemperature, r.engineLoad,
           r.engineSpeed, r.vehicleSpeed, r.shortTermFuelTrimBank1, r.shortTermFuelTrimBank2,
           r.longTermFuelTrimBank1, r.longTermFuelTrimBank2}};
}

// Every value is no-data except those listed.
void ExpectValues(const DiagnosticRecord& r, std::map<Field, double> set) {
  const Values got = ValuesOf(r);
  for (int f = 0; f < 10; ++f) {
    SCOPED_TRACE(kValueNames[f]);
    const auto it = set.find(static_cast<Field>(f));
    EXPECT_SAME_DOUBLE(got.v[f], it == set.end() ? kNoData : it->second);
  }
}

DiagnosticRecord Scribbled() {
  DiagnosticRecord r;
  std::memset(&r, 0x5A, sizeof r);
  return r;
}

class DiagnosticStoreTest : public tv_test::StoreTest {};

TEST_F(DiagnosticStoreTest, KeepsItsOwnPayloadCopiesInTwoLists) {
  AddItem(5, 130);
  AddCode(301, 111);
  AddHeader(301);
  Add(kRecordSample, 1, 2);  // not a diagnostic type
  tv::Diagnostics().AddRecord(nullptr);
  AddCode(420, 222);

  const tv::DiagnosticStore& store = tv::Diagnostics();
  // Only trouble code records are in the base list.
  EXPECT_EQ(store.GetNumRecs(), 2);
  EXPECT_EQ(GetNumDiagnosticRecs(), 2);
  EXPECT_EQ(store.GetNumRecsOfType(kRecordTroubleCode), 2);
  EXPECT_EQ(store.GetNumRecsOfType(kRecordFreezeFrameHeader), 0);
  EXPECT_EQ(store.GetNumRecsOfType(kRecordFreezeFrameItem), 0);
  const struct {
    const LogRecordEntry* entry;
    uint32_t stamp;
    uint32_t number;
  } cases[] = {{store.GetRecordAt(0), 111, 301},
               {store.GetRecordAt(1), 222, 420},
               {store.GetRecordOfType(kRecordTroubleCode, 2), 222, 420}};
  for (const auto& c : cases) {
    ASSERT_NE(c.entry, nullptr);
    EXPECT_EQ(c.entry->type, static_cast<uint32_t>(kRecordTroubleCode));
    const auto* words = static_cast<const uint32_t*>(c.entry->payload);
    EXPECT_EQ(words[0], c.stamp);
    EXPECT_EQ(words[1], c.number);
  }
  // The frame list kept the header and the item, though scribbled at the source.
  tv::FreezeFrameItems items{};
  ASSERT_TRUE(store.FindFreezeFrame(301, &items));
  EXPECT_EQ(items.begin, items.end);  // the item came before the header

  tv::ClearAllStores();
  EXPECT_EQ(GetNumDiagnosticRecs(), 0);
  EXPECT_FALSE(tv::Diagnostics().FindFreezeFrame(301, &items));
}

TEST_F(DiagnosticStoreTest, TroubleCodeByIndex) {
  AddCode(301);
  AddCode(9);
  uint32_t code = 0;
  EXPECT_TRUE(GetTroubleCode(0, &code));
  EXPECT_EQ(code, 301u);
  EXPECT_TRUE(GetTroubleCode(1, &code));
  EXPECT_EQ(code, 9u);
  for (int32_t index : {-1, 2}) {
    code = 77;
    EXPECT_FALSE(GetTroubleCode(index, &code)) << index;
    EXPECT_EQ(code, 77u);
  }
}

TEST_F(DiagnosticStoreTest, CodeTextAndDescription) {
  const struct {
    uint32_t number;
    const char* text;      // null: no code text
    uint32_t description;  // string id, when there is a code text
  } cases[] = {
      {301, "P0301", 351},  {10, "P0010", 100}, {849, "P0849", 767}, {298, "P0298", 349},
      {9, nullptr, 0},      {850, nullptr, 0},  {297, nullptr, 0},   {0, nullptr, 0},
      {0xFFFFFFFFu, nullptr, 0},
  };
  for (const auto& c : cases) AddCode(c.number);

  EXPECT_EQ(Resource(351), "Cylinder 1 Misfire Detected");
  for (int32_t i = 0; i < static_cast<int32_t>(std::size(cases)); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE("number " + std::to_string(c.number));
    char text[20];
    std::memset(text, '#', sizeof text);
    const bool found = GetTroubleCodeStr(i, text);
    char description[200];
    std::memset(description, '#', sizeof description);
    char* returned = GetDiagnosticDescription(i, description);
    EXPECT_EQ(returned, description);
    if (c.text == nullptr) {
      EXPECT_FALSE(found);
      EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '#'));
      EXPECT_STREQ(description, "-----");
      continue;
    }
    EXPECT_TRUE(found);
    EXPECT_STREQ(text, c.text);
    // At most 10 bytes are written.
    EXPECT_EQ(std::string(text + 10, 10), std::string(10, '#'));
    EXPECT_EQ(description, Resource(c.description));
  }
}

TEST_F(DiagnosticStoreTest, DescriptionOfABadIndexIsThePlaceholder) {
  AddCode(301);
  for (int32_t index : {-1, 1}) {
    char description[200];
    std::memset(description, '#', sizeof description);
    EXPECT_EQ(GetDiagnosticDescription(index, description), description);
    EXPECT_STREQ(description, "-----");
    char text[20] = "untouched";
    EXPECT_FALSE(GetTroubleCodeStr(index, text));
    EXPECT_STREQ(text, "untouched");
  }
}

// The documented look-up: the first id from 1000 to 1667 whose text, read from
// its second character, gives the number.
TEST_F(DiagnosticStoreTest, CodeLookUpMatchesTheWalkOverTheTable) {
  std::vector<std::pair<long, uint32_t>> table;
  for (uint32_t id = 1000; id <= 1667; ++id) {
    char text[10];
    tv::platform::LoadResourceString(id, text, sizeof text);
    table.emplace_back(std::strtol(text + 1, nullptr, 10), id);
  }
  std::vector<uint32_t> numbers;
  for (uint32_t n = 0; n <= 1100; ++n) numbers.push_back(n);
  for (uint32_t n : {9999u, 10301u, 0x7FFFFFFFu, 0x80000000u}) numbers.push_back(n);
  for (uint32_t n : numbers) AddCode(n);

  for (size_t i = 0; i < numbers.size(); ++i) {
    uint32_t matching = 0;
    for (const auto& row : table) {
      if (row.first == static_cast<long>(numbers[i])) {
        matching = row.second;
        break;
      }
    }
    SCOPED_TRACE("number " + std::to_string(numbers[i]));
    char text[20] = "";
    ASSERT_EQ(GetTroubleCodeStr(static_cast<int32_t>(i), text) != 0, matching != 0);
    char description[200];
    GetDiagnosticDescription(static_cast<int32_t>(i), description);
    if (matching != 0) {
      EXPECT_EQ(text, Resource(matching));
      EXPECT_EQ(description, Resource(matching - 900));
    } else {
      EXPECT_STREQ(description, "-----");
    }
  }
}

TEST_F(DiagnosticStoreTest, RecordWithoutFreezeFrame) {
  AddHeader(420);
  AddItem(5, 130);
  AddCode(301, kStamp + 59);
  AddCode(9);

  DiagnosticRecord r = Scribbled();
  EXPECT_FALSE(GetDiagnosticRecord(0, &r));
  EXPECT_EQ(r.dateTime.year, 2006);
  EXPECT_EQ(r.dateTime.month, 9);
  EXPECT_EQ(r.dateTime.day, 5);
  EXPECT_EQ(r.dateTime.hour, 10);
  EXPECT_EQ(r.dateTime.minute, 15);
  EXPECT_EQ(r.dateTime.second, 59);
  EXPECT_STREQ(r.troubleCodeText, "P0301");
  EXPECT_STREQ(r.description, "Cylinder 1 Misfire Detected");
  EXPECT_STREQ(r.fuelSystem1Status, "-----");
  EXPECT_STREQ(r.fuelSystem2Status, "-----");
  ExpectValues(r, {});

  // A number without a code text gets an empty one and the placeholder.
  r = Scribbled();
  EXPECT_FALSE(GetDiagnosticRecord(1, &r));
  EXPECT_STREQ(r.troubleCodeText, "");
  EXPECT_STREQ(r.description, "-----");
  ExpectValues(r, {});

  for (int32_t index : {-1, 2}) {
    r = Scribbled();
    const DiagnosticRecord before = r;
    EXPECT_FALSE(GetDiagnosticRecord(index, &r)) << index;
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << index;
  }
}

TEST_F(DiagnosticStoreTest, FreezeFrameIsTheFirstMatchingHeadersItems) {
  AddItem(4, 255);  // before any header: never applied
  AddHeader(420);   // no trouble code record carries 420
  AddItem(6, 0);
  AddHeader(301);
  AddItem(5, 130);
  AddItem(13, 80);
  AddItem(13, 90);  // a later item for a PID overwrites
  AddItem(99, 1);   // unknown PID ignored
  AddHeader(301);   // a second frame for 301: never used
  AddItem(5, 0);
  AddItem(12, 4000);
  AddCode(301);
  AddHeader(300);
  AddItem(11, 50);
  AddCode(301);  // the same number again shares the first frame
  AddCode(300);  // its header arrived after a record of another number

  for (int32_t index : {0, 1}) {
    SCOPED_TRACE(index);
    DiagnosticRecord r = Scribbled();
    ASSERT_TRUE(GetDiagnosticRecord(index, &r));
    EXPECT_STREQ(r.troubleCodeText, "P0301");
    ExpectValues(r, {{kCoolant, 90.0}, {kSpeed, 90.0}});
    EXPECT_STREQ(r.fuelSystem1Status, "-----");
    EXPECT_STREQ(r.fuelSystem2Status, "-----");
  }
  DiagnosticRecord r = Scribbled();
  ASSERT_TRUE(GetDiagnosticRecord(2, &r));
  EXPECT_STREQ(r.troubleCodeText, "P0300");
  ExpectValues(r, {{kIntake, 50.0}});
}

TEST_F(DiagnosticStoreTest, FreezeFrameItemsByPid) {
  const struct {
    uint32_t pid;
    uint32_t raw;
    Field field;
    double expected;
  } cases[] = {
      {4, 255, kLoad, 255.0 * 0.39215686274509803},
      {4, 1, kLoad, 0.39215686274509803},
      {5, 0, kCoolant, -40.0},
      {5, 130, kCoolant, 90.0},
      {6, 128, kStft1, 0.0},
      {6, 0, kStft1, -100.0},
      {6, 255, kStft1, 99.21875},
      {7, 0, kLtft1, -100.0},
      {8, 0, kStft2, -100.0},
      {9, 0, kLtft2, -100.0},
      {10, 100, kFuelPressure, 300.0},
      {11, 101, kIntake, 101.0},
      {12, 3000, kRpm, 750.0},
      {12, 1, kRpm, 0.25},
      {13, 255, kSpeed, 255.0},
      // The raw value is unsigned: no wrap to a negative number.
      {13, 0xFFFFFFFFu, kSpeed, 4294967295.0},
      {6, 0x80000000u, kStft1, (2147483648.0 - 128.0) * 0.78125},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("pid " + std::to_string(c.pid) + " raw " + std::to_string(c.raw));
    tv::ClearAllStores();
    AddCode(301);
    AddHeader(301);
    AddItem(c.pid, c.raw);
    DiagnosticRecord r = Scribbled();
    ASSERT_TRUE(GetDiagnosticRecord(0, &r));
    ExpectValues(r, {{c.field, c.expected}});
    EXPECT_STREQ(r.fuelSystem1Status, "-----");
  }
}

TEST_F(DiagnosticStoreTest, FuelSystemStatusWritesBothTexts) {
  const struct {
    uint32_t raw;
    std::string first;
    std::string second;
  } cases[] = {
      {0x0201, Resource(2000), Resource(2001)},
      {0, Unknown(0), Unknown(0)},
      {0x0004, Resource(2002), Unknown(0)},
      {0x1008, Resource(2003), Resource(2004)},
      {0x0300, Unknown(0), Unknown(3)},
      // Bits above the second byte are not part of either status.
      {0xFF0210FFu, Unknown(255), Resource(2004)},
  };
  EXPECT_EQ(Unknown(0), "Unknown fuel system status code. ( 0 )");
  for (const auto& c : cases) {
    SCOPED_TRACE("raw " + std::to_string(c.raw));
    tv::ClearAllStores();
    AddCode(301);
    AddHeader(301);
    AddItem(3, c.raw);
    DiagnosticRecord r = Scribbled();
    ASSERT_TRUE(GetDiagnosticRecord(0, &r));
    EXPECT_EQ(r.fuelSystem1Status, c.first);
    EXPECT_EQ(r.fuelSystem2Status, c.second);
    ExpectValues(r, {});
  }
}

TEST_F(DiagnosticStoreTest, ValuesFollowTheSelectedUnits) {
  const struct {
    tv::UnitCategory category;
    int32_t unit;
    uint32_t pid;
    uint32_t raw;
    Field field;
    double expected;
  } cases[] = {
      {tv::UnitCategory::kTemperature, tv::unit::kFahrenheit, 5, 130, kCoolant, 194.0},
      {tv::UnitCategory::kTemperature, tv::unit::kKelvin, 5, 40, kCoolant, 0.0 + 273.15},
      {tv::UnitCategory::kVelocity, tv::unit::kMph, 13, 100, kSpeed, 100.0 * 0.621371192237},
      {tv::UnitCategory::kAngleVelocity, tv::unit::kHz, 12, 12000, kRpm, 3000.0 * 0.016666666667},
      {tv::UnitCategory::kPressure, tv::unit::kPsi, 11, 100, kIntake, 100.0 * 0.14503773773},
      {tv::UnitCategory::kPressure, tv::unit::kPascal, 10, 7, kFuelPressure, 21.0 * 1000.0},
      // Percentages have no unit category.
      {tv::UnitCategory::kPressure, tv::unit::kPsi, 6, 0, kStft1, -100.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("pid " + std::to_string(c.pid) + " unit " + std::to_string(c.unit));
    tv::ClearAllStores();
    tv::ResetUnitSelections();
    AddCode(301);
    AddHeader(301);
    AddItem(c.pid, c.raw);
    // The selection at the time of the query counts, not at arrival.
    tv::SetUnitSelection(c.category, c.unit);
    DiagnosticRecord r = Scribbled();
    ASSERT_TRUE(GetDiagnosticRecord(0, &r));
    ExpectValues(r, {{c.field, c.expected}});
  }
  // The host's own unit export reaches the same selection.
  tv::ResetUnitSelections();
  SetTempUnit(tv::unit::kFahrenheit);
  DiagnosticRecord r = Scribbled();
  ASSERT_TRUE(GetDiagnosticRecord(0, &r));
  EXPECT_SAME_DOUBLE(r.coolantTemperature, kNoData);
  tv::ClearAllStores();
  AddCode(301);
  AddHeader(301);
  AddItem(5, 130);
  ASSERT_TRUE(GetDiagnosticRecord(0, &r));
  EXPECT_SAME_DOUBLE(r.coolantTemperature, 194.0);
}

// Many trouble codes sharing one long freeze frame: each read must not walk
// the frame's items again. Reads that walk it take minutes here, so a
// regression shows as this test running into the suite's time-out.
TEST_F(DiagnosticStoreTest, RecordsSharingOneLongFrameReadWithoutWalkingIt) {
  constexpr uint32_t kItems = 100000;
  constexpr uint32_t kRecords = 100000;
  AddHeader(301);
  for (uint32_t i = 0; i < kItems; ++i) AddItem(3 + i % 11, i);
  // The last item of each PID decides its field.
  const struct {
    uint32_t pid;
    uint32_t raw;
  } last[] = {{3, 0x0201}, {4, 255}, {5, 130}, {6, 128}, {7, 0},   {8, 255},
              {9, 0},      {10, 100}, {11, 101}, {12, 3000}, {13, 80}};
  for (const auto& item : last) AddItem(item.pid, item.raw);
  AddItem(99, 7);  // no field
  AddHeader(420);
  AddItem(5, 0);   // the next frame's
  for (uint32_t i = 0; i < kRecords; ++i) AddCode(301, kStamp + i);

  DiagnosticRecord r;
  for (int32_t index = 0; index < GetNumDiagnosticRecs(); ++index) {
    ASSERT_TRUE(GetDiagnosticRecord(index, &r)) << index;
  }
  for (int32_t index : {0, static_cast<int32_t>(kRecords) - 1}) {
    SCOPED_TRACE(index);
    r = Scribbled();
    ASSERT_TRUE(GetDiagnosticRecord(index, &r));
    ExpectValues(r, {{kFuelPressure, 300.0},
                     {kIntake, 101.0},
                     {kCoolant, 90.0},
                     {kLoad, 255.0 * 0.39215686274509803},
                     {kRpm, 750.0},
                     {kSpeed, 80.0},
                     {kStft1, 0.0},
                     {kStft2, 99.21875},
                     {kLtft1, -100.0},
                     {kLtft2, -100.0}});
    EXPECT_EQ(r.fuelSystem1Status, Resource(2000));
    EXPECT_EQ(r.fuelSystem2Status, Resource(2001));
  }
}

}  // namespace
