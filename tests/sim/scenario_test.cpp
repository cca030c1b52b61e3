// The scenario generator: deterministic bytes, and a description that agrees
// with what the encoded memory decodes to, read back here independently.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/bytes.h"
#include "sim/hex.h"
#include "sim/image.h"
#include "sim/result_codes.h"
#include "sim/scenario.h"

namespace tv::sim {
namespace {

uint32_t U32(const Record& r, size_t offset) { return LoadU32(r.payload.data() + offset); }

// Encodes the description's block and compares all 96 bytes, so nothing of the record has to be
// decoded; `bytes` must point at 96 readable bytes.
void ExpectSameBlock(const uint8_t* bytes, const ConfigBlock& block) {
  const auto encoded = EncodeConfigBlock(block);
  EXPECT_EQ(std::memcmp(bytes, encoded.data(), 96), 0);
}

// Walks the decoded stream by the record layouts alone and checks each fact
// of the description as it comes.
void ExpectDescriptionMatches(const Scenario& sc, const EncodedMemory& memory) {
  std::vector<Record> records;
  ASSERT_EQ(DecodeLogImage(memory.logImage.data(), memory.logImage.size(), &records), kOk);
  ASSERT_EQ(records.size(), sc.recordTypes.size());
  for (size_t i = 0; i < records.size(); ++i) ASSERT_EQ(records[i].type, sc.recordTypes[i]) << i;

  // Each of these is a cursor, the index of the next unmatched entry in its list. `trip` moves on
  // only when a trip ends, so while inTrip is true it is the index of the open trip.
  size_t trip = 0, activity = 0, trouble = 0, other = 0;
  bool inTrip = false;
  uint32_t channel0 = 0;
  size_t samples[5] = {}, gaps[5] = {}, events = 0, maxima = 0;
  for (size_t i = 0; i < records.size(); ++i) {
    const Record& r = records[i];
    const uint8_t type = r.type;
    // This branch has no continue, so an activity goes on to the trip checks below: between trips
    // the inTrip test drops it, and inside one it has to match a case of the switch, as
    // kRecordDisconnectedInTrip does.
    if (type <= kRecordLogsDownloaded || type == kRecordPcConnected ||
        type == kRecordEmissionsChecked) {
      ASSERT_LT(activity, sc.activities.size());
      const ActivityEvent& a = sc.activities[activity++];
      EXPECT_EQ(a.type, type) << i;
      EXPECT_EQ(a.stamp, U32(r, 0)) << i;
      if (type == kRecordConfigurationChanged) {
        // Two blocks of 96 bytes follow the first 8: the second starts at 8 + 96 = 104 and ends at
        // 104 + 96 = 200. The size is asserted first because both comparisons read that far.
        ASSERT_EQ(r.payload.size(), 200u);
        ExpectSameBlock(&r.payload[8], a.before);
        ExpectSameBlock(&r.payload[104], a.after);
      }
    }
    if (type == kRecordTripStart) {
      ASSERT_FALSE(inTrip) << i;
      ASSERT_LT(trip, sc.trips.size());
      const Trip& t = sc.trips[trip];
      // The stamp is at 0, the VIN at 4 to 21, the mode at 24, five PIDs from 28, five interval
      // flags from 48, five single-byte channel flags from 68, and seven doubles from 80, which
      // end at 80 + 56 = 136.
      ASSERT_EQ(r.payload.size(), 136u);
      EXPECT_EQ(U32(r, 0), t.startStamp);
      EXPECT_EQ(std::memcmp(&r.payload[4], t.vin, 18), 0);
      EXPECT_EQ(static_cast<int32_t>(U32(r, 24)), t.mode);
      for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(U32(r, 28 + 4 * c), t.pids[c]);
        EXPECT_EQ(U32(r, 48 + 4 * c), t.intervalFlags[c]);
        EXPECT_EQ(r.payload[68 + c], t.channelFlags[c]);
      }
      // Copied out because payload bytes need not be aligned for double. Three speed bands, two
      // braking and two acceleration thresholds give the 24, 16 and 16 bytes compared; memcmp
      // tells even 0.0 from -0.0.
      double d[7];
      std::memcpy(d, &r.payload[80], sizeof d);
      EXPECT_EQ(std::memcmp(d, t.speedBandsMph, 24), 0);
      EXPECT_EQ(std::memcmp(d + 3, t.brakeThresholds, 16), 0);
      EXPECT_EQ(std::memcmp(d + 5, t.accelThresholds, 16), 0);
      inTrip = true;
      channel0 = 0;
      std::memset(samples, 0, sizeof samples);
      std::memset(gaps, 0, sizeof gaps);
      events = maxima = 0;
      continue;
    }
    if (type == kRecordTroubleCode) {
      ASSERT_LT(trouble, sc.troubleCodes.size());
      const TroubleCode& code = sc.troubleCodes[trouble++];
      EXPECT_TRUE(inTrip);
      EXPECT_EQ(code.tripIndex, trip);
      EXPECT_EQ(U32(r, 0), code.stamp);
      EXPECT_EQ(U32(r, 4), code.number);
      if (code.hasFreezeFrame) {
        ASSERT_EQ(records[i + 1].type, kRecordFreezeFrameHeader);
        EXPECT_EQ(U32(records[i + 1], 0), code.number);
        for (size_t k = 0; k < code.freezeFrame.size(); ++k) {
          const Record& item = records[i + 2 + k];
          ASSERT_EQ(item.type, kRecordFreezeFrameItem);
          EXPECT_EQ(U32(item, 0), code.freezeFrame[k].pid);
          EXPECT_EQ(U32(item, 4), code.freezeFrame[k].raw);
        }
        // Steps over the header and items just checked, which have no case in the switch and would
        // end in its default. With the code at i = 10 and 3 items, the header is 11, the items are
        // 12 to 14, i becomes 14 and the loop goes on at 15.
        i += 1 + code.freezeFrame.size();
      }
      continue;
    }
    // Tested before the inTrip check, so these records are matched between trips as well as inside
    // them.
    if (type == kRecordReserved || type >= kRecordFirstUnknown) {
      ASSERT_LT(other, sc.otherRecords.size());
      EXPECT_EQ(sc.otherRecords[other].type, type);
      EXPECT_EQ(sc.otherRecords[other++].payloadLength, r.payload.size());
      continue;
    }
    if (!inTrip) continue;
    const Trip& t = sc.trips[trip];
    switch (type) {
      case kRecordSample:
      case kRecordSampleGap: {
        // The record names its channel by PID, not by index, so the first channel with that PID is
        // taken; c = 5 means none has it.
        int c = 0;
        while (c < 5 && t.pids[c] != U32(r, 0)) ++c;
        ASSERT_LT(c, 5) << i;
        if (type == kRecordSample) {
          ASSERT_LT(samples[c], t.samples[c].size());
          EXPECT_EQ(U32(r, 4), t.samples[c][samples[c]++]);
          // Gaps are not counted. A speed event that follows three samples of channel 0 must have
          // channel0SamplesBefore = 3, whatever gaps or other channels came between.
          if (c == 0) ++channel0;
        } else {
          ++gaps[c];
        }
        break;
      }
      case kRecordHardBrake:
      case kRecordExtremeBrake:
      case kRecordHardAccel:
      case kRecordExtremeAccel: {
        ASSERT_LT(events, t.speedEvents.size());
        const SpeedEvent& e = t.speedEvents[events++];
        EXPECT_EQ(e.type, type);
        EXPECT_EQ(e.channel0SamplesBefore, channel0);
        ASSERT_EQ(records[i + 1].type, kRecordEventSpeed);
        EXPECT_EQ(U32(records[i + 1], 0), e.speedKph);
        // Consumes the speed record too, which would otherwise reach the default case and fail.
        ++i;
        break;
      }
      case kRecordTripMaxSpeed:
        ASSERT_LT(maxima, t.maxSpeedRecords.size());
        EXPECT_EQ(U32(r, 0), t.maxSpeedRecords[maxima++]);
        break;
      case kRecordTripEnd:
      case kRecordDisconnectedInTrip:
        EXPECT_EQ(t.closedByDisconnect, type == kRecordDisconnectedInTrip);
        EXPECT_EQ(U32(r, 0), t.endStamp);
        for (int c = 0; c < 5; ++c) {
          // A sample too many fails as it is read; one too few shows only in these totals.
          EXPECT_EQ(samples[c], t.samples[c].size()) << trip << " " << c;
          EXPECT_EQ(gaps[c], t.gapCounts[c]) << trip << " " << c;
        }
        EXPECT_EQ(events, t.speedEvents.size());
        EXPECT_EQ(maxima, t.maxSpeedRecords.size());
        inTrip = false;
        ++trip;
        break;
      default:
        ADD_FAILURE() << "type " << int(type) << " inside a trip at " << i;
    }
  }
  // Entries that the description has but the stream lacks are not visited above, so each cursor
  // must have reached the end of its list.
  EXPECT_FALSE(inTrip);
  EXPECT_EQ(trip, sc.trips.size());
  EXPECT_EQ(activity, sc.activities.size());
  EXPECT_EQ(trouble, sc.troubleCodes.size());
  EXPECT_EQ(other, sc.otherRecords.size());

  const std::vector<AccidentLogRecord>* areas[2] = {&sc.accidentArea1, &sc.accidentArea2};
  const std::vector<uint8_t>* images[2] = {&memory.accidentArea1, &memory.accidentArea2};
  for (int k = 0; k < 2; ++k) {
    std::vector<AccidentLogRecord> decoded;
    ASSERT_EQ(DecodeAccidentImage(images[k]->data(), images[k]->size(), &decoded), kOk);
    ASSERT_EQ(decoded.size(), areas[k]->size());
    for (size_t j = 0; j < decoded.size(); ++j) {
      EXPECT_EQ(std::memcmp(&decoded[j], &(*areas[k])[j], sizeof decoded[j]), 0) << k << " " << j;
    }
  }
  EXPECT_EQ(std::memcmp(&sc.accidentArea1.front(), &sc.sharedAccident, 24), 0);
  EXPECT_EQ(std::memcmp(&sc.accidentArea2.back(), &sc.sharedAccident, 24), 0);
}

TEST(Scenario, DescriptionMatchesTheEncodedMemory) {
  const ScenarioOptions kOptions[] = {{3, 1, 1}, {1, 2, 1}, {12, 7, 2}};
  for (const ScenarioOptions& options : kOptions) {
    SCOPED_TRACE(testing::Message() << options.days << " days, seed " << options.seed);
    EncodedMemory memory;
    const Scenario sc = GenerateScenario(options, &memory);
    ExpectDescriptionMatches(sc, memory);
  }
}

TEST(Scenario, SameOptionsSameBytes) {
  EncodedMemory a, b, c;
  GenerateScenario(ScenarioOptions{4, 11, 1}, &a);
  GenerateScenario(ScenarioOptions{4, 11, 1}, &b);
  // Only the second value differs from the runs before, so a generator that ignored it would fail
  // the inequality below.
  GenerateScenario(ScenarioOptions{4, 12, 1}, &c);
  EXPECT_EQ(a.Bytes(), b.Bytes());
  EXPECT_NE(a.Bytes(), c.Bytes());
  EXPECT_EQ(ReadHexText(a.HexText()), a.Bytes());
}

TEST(Scenario, DemonstrationCoversEveryKindOfRecord) {
  EncodedMemory memory;
  const Scenario sc = GenerateScenario(ScenarioOptions{12, 1, 1}, &memory);
  for (uint8_t type = 0; type <= kRecordLastKnown; ++type) {
    EXPECT_GT(sc.CountOfType(type), 0u) << int(type);
  }
  // Every speed event is directly followed by its speed.
  for (size_t i = 0; i < sc.recordTypes.size(); ++i) {
    if (TellvarIsSpeedEvent(sc.recordTypes[i])) {
      EXPECT_EQ(sc.recordTypes[i + 1], kRecordEventSpeed) << i;
    }
  }
  bool empty = false, twoMaxima = false, noFreezeFrame = false;
  for (const Trip& t : sc.trips) {
    empty |= t.samples[0].empty();
    twoMaxima |= t.maxSpeedRecords.size() > 1;
    EXPECT_EQ(t.pids[0], 0x0Du);
  }
  for (const TroubleCode& c : sc.troubleCodes) noFreezeFrame |= !c.hasFreezeFrame;
  EXPECT_TRUE(empty);
  EXPECT_TRUE(twoMaxima);
  EXPECT_TRUE(noFreezeFrame);
  EXPECT_GE(sc.accidentArea2.size(), 2u);
}

TEST(Scenario, SizeDrivenOptionsComeNearTheTarget) {
  for (uint64_t target : {1000000ull, 4000000ull}) {
    const ScenarioOptions options = OptionsForHexSize(target, 3);
    Memory memory;
    GenerateScenario(options, &memory);
    const double size = static_cast<double>(HexTextSize(MemoryBytes(memory).size()));
    // Dividing by the target makes the tolerance relative: for 1000000 the hex text may be 850000
    // to 1150000 long.
    EXPECT_NEAR(size / static_cast<double>(target), 1.0, 0.15) << target;
  }
}

}  // namespace
}  // namespace tv::sim
