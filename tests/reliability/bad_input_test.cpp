// What the host sees for each kind of bad input: the cases listed in
// docs/reliability.md, each checked here against the stores and the last
// result code.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "acquire/dispatch.h"
#include "reliability/harness.h"
#include "reliability/store_snapshot.h"
#include "sim/crc32.h"
#include "sim/hex.h"
#include "sim/image.h"
#include "support/payload.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Sets the body length and CRC to match the bytes after the header.
void Reseal(Bytes& image) {
  // The length and CRC cover only the bytes after the header, so edits to the magic or version
  // need no resealing. The image must be at least a full header long, or this unsigned subtraction
  // wraps.
  const size_t body = image.size() - tv::sim::kLogHeaderSize;
  tvtest::Put<uint32_t>(image, 8, static_cast<uint32_t>(body));
  tvtest::Put<uint32_t>(image, 12, tv::sim::Crc32(image.data() + tv::sim::kLogHeaderSize, body));
}

// A small valid log: a connection and a disconnection.
Bytes ValidImage() {
  // Each record is a type byte, a two-byte length with the low byte first, and a 4-byte stamp: 7
  // bytes, so the body is 14. The edits at fixed offsets in ImportFilesThatAreRefused depend on
  // this layout.
  return tv::sim::EncodeLogImage({{kRecordVehicleConnected, tvtest::StampPayload(1157450000u)},
                                  {kRecordVehicleDisconnected, tvtest::StampPayload(1157453600u)}});
}

// Built from iterators, so zero bytes inside the image do not end the text.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Starts each test with stores filled by a download, so that a bad input which cleared or replaced
// them would show. The harness has set the last result code to kMarkerCode beforehand.
class BadInput : public tvrel::SimulatedLogger {
 protected:
  void SetUp() override {
    SimulatedLogger::SetUp();
    ASSERT_EQ(DownloadLogBuffer(), 1);
    // Taken after the download. A test that changes the stores on purpose must take it again or
    // leave ExpectUnchanged alone.
    before_ = tvrel::SnapshotStores();
  }

  // Imports `text` from a file of this test's own.
  TvBool Import(const std::string& text) {
    // The name depends only on the running test, so a second import in one test overwrites the
    // first file. The path then sits in files_ more than once, which only makes the teardown try
    // to remove it again.
    const std::string path = tvrel::TestFileName(".hex");
    tvrel::WriteFile(path, text);
    files_.push_back(path);
    return ImportLogs(path.c_str());
  }

  // Also used after calls that succeed but must add nothing. The checks are non-fatal, so one run
  // reports every kind of damage: stores, result code, unreleased device blocks and files left
  // open.
  void ExpectUnchanged() {
    EXPECT_TRUE(tvrel::SnapshotStores() == before_) << "the stores changed";
    EXPECT_EQ(tvrel::LastCode(), tvrel::kMarkerCode);
    EXPECT_EQ(tvrel::Blocks().Outstanding(), 0u);
    EXPECT_EQ(tvrel::CountedFiles::open, 0);
  }

  std::string before_;
};

TEST_F(BadInput, ImportFilesThatAreRefused) {
  const Bytes valid = ValidImage();
  // Proves that the unedited image is accepted, so each refusal below comes from the edit made to
  // it.
  ASSERT_EQ(Import(tv::sim::WriteHexText(valid)), 1) << "the valid image the cases start from";
  // The import just made can change the stores, so the baseline moves to the state the refused
  // files must preserve.
  before_ = tvrel::SnapshotStores();

  Bytes badCrc = valid;
  // One flipped bit in the stored CRC; the body itself stays intact.
  badCrc[12] ^= 0x01;
  // Not resealed: the header still announces 14 body bytes and only 11 follow.
  Bytes truncated(valid.begin(), valid.end() - 3);
  Bytes recordPastBody = valid;
  // The last record claims 5 payload bytes; 4 follow it.
  recordPastBody[tv::sim::kLogHeaderSize + 7 + 1] = 5;
  // With the length and CRC matching again, only the record's own length is left to give the file
  // away.
  Reseal(recordPastBody);
  // A well-formed image whose length and CRC agree; the 4-byte payload is simply too small for a
  // trip start.
  Bytes recordTooShort = tv::sim::EncodeLogImage({{kRecordTripStart, tvtest::StampPayload(1157450000u)}});
  Bytes hugeBody = valid;
  // The largest 32-bit length. Adding even 1 to it in 32 bits gives 0, so a bounds check that sums
  // before comparing would be caught here.
  tvtest::Put<uint32_t>(hugeBody, 8, 0xFFFFFFFFu);
  Bytes hugeRecord = valid;
  // The first record now claims 0xFFFF, or 65535, payload bytes in a 14-byte body.
  hugeRecord[tv::sim::kLogHeaderSize + 1] = 0xFF;
  hugeRecord[tv::sim::kLogHeaderSize + 2] = 0xFF;
  Reseal(hugeRecord);
  Bytes badMagic = valid;
  badMagic[0] = 'X';
  Bytes badVersion = valid;
  badVersion[4] = 2;
  // Ten bytes end in the middle of the body length field, which occupies offsets 8 to 11.
  Bytes headerOnly(valid.begin(), valid.begin() + 10);

  std::string garbage;
  // The factor 37 is odd, so the sequence 11, 48, 85 and so on takes all 256 byte values before it
  // repeats. The garbage therefore holds zeros, colons and line ends, and is the same in every
  // run.
  for (int i = 0; i < 3000; ++i) garbage.push_back(static_cast<char>((i * 37 + 11) & 0xFF));

  const struct {
    const char* name;
    // A std::string and not a C string, because the garbage and the raw image contain zero bytes.
    std::string text;
  } cases[] = {
      {"empty file", ""},
      {"text without a colon", "just some words\r\n"},
      {"binary garbage", garbage},
      {"the image itself instead of its hex text", AsText(valid)},
      {"truncated image", tv::sim::WriteHexText(truncated)},
      {"image cut inside its header", tv::sim::WriteHexText(headerOnly)},
      {"wrong CRC", tv::sim::WriteHexText(badCrc)},
      {"wrong magic", tv::sim::WriteHexText(badMagic)},
      {"wrong version", tv::sim::WriteHexText(badVersion)},
      {"record longer than its image", tv::sim::WriteHexText(recordPastBody)},
      {"record shorter than its type", tv::sim::WriteHexText(recordTooShort)},
      {"huge body length field", tv::sim::WriteHexText(hugeBody)},
      {"huge record length field", tv::sim::WriteHexText(hugeRecord)},
  };
  // All cases share one baseline, so a case that did alter the stores would make the later ones
  // fail too.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Import(c.text), 0);
    ExpectUnchanged();
  }
}

TEST_F(BadInput, ImportOfAMissingFileOrNoName) {
  const std::string missing = tvrel::TestFileName(".missing");
  // Clears a file left by an earlier run, which would make the import find something.
  std::remove(missing.c_str());
  EXPECT_EQ(ImportLogs(missing.c_str()), 0);
  ExpectUnchanged();
  // Opened directly and not through the counted files, so the check does not disturb the step and
  // open counts.
  std::FILE* created = std::fopen(missing.c_str(), "rb");
  EXPECT_EQ(created, nullptr) << "the import created the missing file";
  if (created) std::fclose(created);

  EXPECT_EQ(ImportLogs(nullptr), 0);
  ExpectUnchanged();
}

// A file whose size is absurd (a broken file system, a device node): the image
// buffer cannot be had, and the import fails before reading.
struct HugeFile {
  // Reports success with 2^50 bytes, so the import gets as far as asking for the buffer.
  static bool Size(tv::platform::FileHandle*, uint64_t* bytes) {
    *bytes = uint64_t{1} << 50;
    return true;
  }
};

TEST_F(BadInput, ImportOfAFileTooLargeForMemory) {
  const std::string path = tvrel::TestFileName(".hex");
  tvrel::WriteFile(path, tv::sim::WriteHexText(ValidImage()));
  files_.push_back(path);
  // A copy with one entry replaced: open, read and close are still the counted ones, so a handle
  // left open is noticed.
  tv::platform::FileOps huge = tvrel::kCountedFiles;
  huge.size = &HugeFile::Size;
  const tv::platform::FileOps* previous = tv::platform::SetFilesForTesting(&huge);
  // An EXPECT and not an ASSERT, because the next line must run: the installed table is a local
  // variable of this test.
  EXPECT_EQ(ImportLogs(path.c_str()), 0);
  tv::platform::SetFilesForTesting(previous);
  ExpectUnchanged();
}

TEST_F(BadInput, UnknownRecordTypesAreSkipped) {
  const Bytes image = tv::sim::EncodeLogImage(
      {{kRecordReserved, Bytes(3, 0xAB)}, {kRecordFirstUnknown, {}}, {kRecordUnassigned, Bytes(9, 0x11)},
       {255, Bytes(200, 0xEE)}});
  // The import succeeds although nothing is stored: an unknown type does not condemn the image
  // around it.
  EXPECT_EQ(Import(tv::sim::WriteHexText(image)), 1);
  ExpectUnchanged();

  // Types beyond the byte a log image can hold reach dispatch only from a
  // device library; they are skipped as well, and their payloads released.
  LogRecordEntry entries[3];
  // Cut to one byte these would become 0, 255 and 255, so they also catch a dispatch that narrows
  // the type before looking at it.
  const uint32_t types[] = {256, 0x7FFFFFFFu, 0xFFFFFFFFu};
  for (int i = 0; i < 3; ++i) {
    entries[i].type = types[i];
    entries[i].payload = std::calloc(16, 1);
    // Entered in the ledger by hand, since no device call handed these blocks over.
    // ExpectUnchanged then sees whether each was released.
    tvrel::Blocks().Add(entries[i].payload);
  }
  tv::DispatchLogRecords(entries, 3);
  tv::FreeLogRecordPayloads(entries, 3);
  ExpectUnchanged();
}

TEST_F(BadInput, NullPayloadsOfEveryType) {
  // The stores are not empty, so the old counts serve both as the base of the expected growth and
  // as the indexes of the first new entries.
  const int32_t activities = GetNumActivityRecs();
  const int32_t trips = GetNumTripRecs();
  const int32_t diagnostics = GetNumDiagnosticRecs();
  std::vector<LogRecordEntry> stream;
  // One entry per type, up to and including the first unknown one.
  for (uint32_t type = 0; type <= kRecordFirstUnknown; ++type) stream.push_back({type, nullptr});
  tv::DispatchLogRecords(stream.data(), static_cast<int32_t>(stream.size()));
  tv::FreeLogRecordPayloads(stream.data(), static_cast<int32_t>(stream.size()));

  // Activity entries are kept without a time; no trip starts without its
  // payload; trouble codes are kept as zeros.
  EXPECT_EQ(GetNumActivityRecs(), activities + 9);
  EXPECT_EQ(GetNumTripRecs(), trips);
  EXPECT_EQ(GetNumDiagnosticRecs(), diagnostics + 1);
  ActivityRecord record;
  ASSERT_EQ(GetActivityRecord(activities, &record), 1);
  EXPECT_EQ(record.activityCode, 0);
  EXPECT_EQ(record.dateTime.year, 9999);
  // Starts at 1 so that the zero checked below must have been written by the call.
  uint32_t code = 1;
  ASSERT_EQ(GetTroubleCode(diagnostics, &code), 1);
  EXPECT_EQ(code, 0u);
  EXPECT_EQ(tvrel::LastCode(), tvrel::kMarkerCode);
}

// Indexes outside the stores: the documented "no value" of each export, and
// the host's buffer left as it was.
TEST_F(BadInput, NegativeAndHugeIndexes) {
  // The calls below that pair trip 0 with a bad second index need that trip to exist.
  ASSERT_GT(GetNumTripRecs(), 0);
  const int32_t trips = GetNumTripRecs();
  const int32_t badIndexes[] = {-1, INT32_MIN, INT32_MAX};
  for (int32_t bad : badIndexes) {
    SCOPED_TRACE(bad);
    TripRecord trip;
    // A known pattern in the buffer, so that any byte written by the refused call shows in the
    // comparison.
    tvrel::SnapshotWriter::Fill(&trip);
    const TripRecord untouchedTrip = trip;
    EXPECT_EQ(GetTripRecord(bad, &trip), 0);
    EXPECT_EQ(std::memcmp(&trip, &untouchedTrip, sizeof trip), 0);
    // The count is -1 and not 0, so a host can tell a missing trip or channel from an empty one.
    EXPECT_EQ(GetNumTripSamples(bad, 0), -1);
    EXPECT_EQ(GetNumTripSamples(0, bad), -1);
    SampleRecord sample;
    EXPECT_EQ(GetSampleRecord(0, 0, bad, &sample), 0);
    EXPECT_EQ(GetSampleRecord(bad, 0, 0, &sample), 0);
    EXPECT_EQ(GetParameterCode(bad, 0), -1);
    char name[100] = "host";
    EXPECT_STREQ(GetParameterNameByIndex(bad, 0, name), "-----");
    char units[20] = "host";
    EXPECT_STREQ(GetParameterUnitsByIndex(0, bad, units), "-----");
    EXPECT_EQ(GetNumHardBrakeSpeedRecs(bad), -1);
    EXPECT_EQ(GetNumExtremeAccelSpeedRecs(bad), -1);
    SpeedRecord speed;
    EXPECT_EQ(GetHardBrakeSpeedRecord(0, bad, &speed), 0);
    ActivityRecord activity;
    EXPECT_EQ(GetActivityRecord(bad, &activity), 0);
    AccidentRecord accident;
    EXPECT_EQ(GetAccidentRecord(bad, &accident), 0);
    EXPECT_EQ(GetAccidentMaxSpeed(bad), TVSDK_NO_DATA_VALUE);
    EXPECT_EQ(GetAccidentSpeedAt(0, bad), TVSDK_NO_DATA_VALUE);
    EXPECT_EQ(GetAccidentSpeedAt(bad, 0), TVSDK_NO_DATA_VALUE);
    DiagnosticRecord diagnostic;
    EXPECT_EQ(GetDiagnosticRecord(bad, &diagnostic), 0);
    uint32_t code = 77;
    EXPECT_EQ(GetTroubleCode(bad, &code), 0);
    EXPECT_EQ(code, 77u);
    char text[10] = "host";
    EXPECT_EQ(GetTroubleCodeStr(bad, text), 0);
    char description[200] = "host";
    EXPECT_STREQ(GetDiagnosticDescription(bad, description), "-----");
    char parameter[50] = "host";
    EXPECT_STREQ(GetParameterName(bad, parameter), "-----");
  }
  // One past the end is as bad as any other.
  TripRecord trip;
  // With n trips the valid indexes are 0 to n - 1, so the count itself is already outside.
  EXPECT_EQ(GetTripRecord(trips, &trip), 0);
  EXPECT_EQ(GetNumTripSamples(0, 5), -1);
  EXPECT_EQ(GetAccidentSpeedAt(0, 20), TVSDK_NO_DATA_VALUE);
  EXPECT_EQ(GetAccidentMaxSpeed(GetNumAccidentRecs()), TVSDK_NO_DATA_VALUE);
  EXPECT_EQ(tvrel::LastCode(), tvrel::kMarkerCode);
  EXPECT_TRUE(tvrel::SnapshotStores() == before_);
}

TEST_F(BadInput, UnknownUnitSelections) {
  const struct {
    // Both pointer types come from the temperature pair, so the table compiles only while every
    // listed setter and getter has that signature.
    decltype(&SetTempUnit) set;
    decltype(&GetTempUnitStr) get;
    // The degree sign and the C are separate literals in the table, as a hex escape would
    // otherwise take the C as another digit.
    const char* native;
  } categories[] = {
      {&SetTempUnit, &GetTempUnitStr, "\xB0" "C"},
      {&SetAngleVelocityUnit, &GetAngleVelocityUnitStr, "RPM"},
      {&SetDistanceUnit, &GetDistanceUnitStr, "km"},
      {&SetVoltageUnit, &GetVoltageUnitStr, "V"},
      {&SetAccelerationUnit, &GetAccelerationUnitStr, "G"},
      {&SetMassFlowUnit, &GetMassFlowUnitStr, "kg/s"},
      {&SetPressureUnit, &GetPressureUnitStr, "kPa"},
      {&SetAngleUnit, &GetAngleUnitStr, "deg"},
  };
  const int32_t unknown[] = {-1, 34, 999, INT32_MIN, INT32_MAX};
  for (const auto& c : categories) {
    for (int32_t value : unknown) {
      SCOPED_TRACE(std::string(c.native) + " " + std::to_string(value));
      c.set(value);
      // Different from every expected text, so a getter that leaves the buffer alone cannot pass.
      char text[20] = "host";
      EXPECT_STREQ(c.get(text), c.native);
    }
  }
  for (int32_t value : unknown) {
    SetVelocityUnit(value);
    char text[20] = "host";
    EXPECT_STREQ(GetVelocityUnitStr(text), "kph") << value;
  }
  // An unknown preset changes nothing.
  SetUnits(0);
  // Velocity stands in for all categories here: its text before and after the unknown preset is
  // compared.
  char before[20];
  GetVelocityUnitStr(before);
  SetUnits(7);
  char after[20];
  EXPECT_STREQ(GetVelocityUnitStr(after), before);
  // The fixture's teardown does not touch the units, so the test itself leaves preset 0 selected.
  SetUnits(0);
  EXPECT_EQ(tvrel::LastCode(), tvrel::kMarkerCode);
}

}  // namespace
