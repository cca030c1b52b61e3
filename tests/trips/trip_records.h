// Hand-made record streams for the trip store, with payloads in the device
// library's layouts, and a fixture that starts every test from empty stores
// and load-time unit selections.
#ifndef TV_TESTS_TRIPS_TRIP_RECORDS_H
#define TV_TESTS_TRIPS_TRIP_RECORDS_H

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <vector>

#include "TellvarSDK.h"
#include "acquire/dispatch.h"
#include "frame/state.h"
#include "stores/trip_store.h"
#include "support/doubles.h"
#include "support/payload.h"
#include "units/units.h"

namespace tv::test {

// 2006-09-05 00:00:00 UTC.
constexpr uint32_t kT0 = 1157414400u;

// PIDs of the default configuration, channel 0 to 4.
constexpr uint32_t kPidVehicleSpeed = 0x0D;
constexpr uint32_t kPidEngineSpeed = 0x0C;
constexpr uint32_t kPidCoolant = 0x05;
constexpr uint32_t kPidFuelStatus = 0x03;
constexpr uint32_t kPidOxygenB1S1 = 0x14;
constexpr uint32_t kPidNone = 0xF9;

using ::tvtest::Bits;
using ::tvtest::Put;
using ::tvtest::StampPayload;

// Contents of a trip-start record (type 7).
struct TripStart {
  uint32_t stamp = kT0;
  uint8_t vin[18] = {'T', 'V', 'T', 'E', 'S', 'T', 'V', 'I', 'N', '0', '1', '2', '3', '4', '5', '6', '7', 0x7F};
  int32_t mode = 2;
  uint32_t pids[5] = {kPidVehicleSpeed, kPidEngineSpeed, kPidCoolant, kPidFuelStatus, kPidOxygenB1S1};
  uint32_t flags[5] = {1, 2, 4, 8, 16};
  uint8_t channelFlags[5] = {1, 1, 0, 1, 0xA5};
  double bandsMph[3] = {30.0, 55.0, 70.0};
  double thresholds[4] = {2.5, 4.0, 3.0, 5.5};  // brake 1, brake 2, accel 1, accel 2 in m/s²

  TripStart& At(uint32_t s) { stamp = s; return *this; }
  TripStart& Channel(int c, uint32_t pid) { pids[c] = pid; return *this; }
};

// An ordered list of records whose payloads live as long as the stream.
class RecordStream {
 public:
  RecordStream& Start(const TripStart& s = TripStart()) {
    std::vector<uint8_t> p(136, 0xEE);  // bytes the store never reads stay noisy
    Put(p, 0, s.stamp);
    Put(p, 4, s.vin);
    Put(p, 24, s.mode);
    for (int c = 0; c < 5; ++c) {
      Put(p, 28 + 4 * c, s.pids[c]);
      Put(p, 48 + 4 * c, s.flags[c]);
    }
    Put(p, 68, s.channelFlags);
    for (int k = 0; k < 3; ++k) Put(p, 80 + 8 * k, s.bandsMph[k]);
    for (int k = 0; k < 4; ++k) Put(p, 104 + 8 * k, s.thresholds[k]);
    return Add(kRecordTripStart, std::move(p));
  }
  RecordStream& End(uint32_t stamp) { return Add(kRecordTripEnd, StampPayload(stamp)); }
  RecordStream& Disconnect(uint32_t stamp) { return Add(kRecordDisconnectedInTrip, StampPayload(stamp)); }
  RecordStream& Sample(uint32_t pid, uint32_t raw) {
    std::vector<uint8_t> p(8);
    Put(p, 0, pid);
    Put(p, 4, raw);
    return Add(kRecordSample, std::move(p));
  }
  RecordStream& Samples(uint32_t pid, std::initializer_list<uint32_t> raws) {
    for (uint32_t raw : raws) Sample(pid, raw);
    return *this;
  }
  RecordStream& Gap(uint32_t pid) { return Add(kRecordSampleGap, StampPayload(pid)); }
  // Types 11 to 14; the payload is never read.
  RecordStream& Event(uint32_t type) { return Add(type, StampPayload(0xDEADBEEF)); }
  RecordStream& MaxSpeed(uint32_t kph) { return Add(kRecordTripMaxSpeed, StampPayload(kph)); }
  // A type-19 record; the dispatch pairs it with the pending event.
  RecordStream& Speed(uint32_t kph) { return Add(kRecordEventSpeed, StampPayload(kph)); }
  // A type-19 record that Feed hands straight to AddSpeedPoint with `kind`.
  RecordStream& Point(SpeedEventKind kind, uint32_t kph) {
    Speed(kph);
    items_.back().pointKind = kind;
    return *this;
  }
  RecordStream& Raw(uint32_t type, std::vector<uint8_t> payload) { return Add(type, std::move(payload)); }

  // Straight into the store, as the dispatch routes each type.
  void Feed(TripStore& store = Trips()) const {
    for (const Item& item : items_) {
      if (item.entry.type == kRecordDisconnectedInTrip) {
        store.CloseOnDisconnect(&item.entry);
      } else if (item.pointKind != SpeedEventKind::kNone) {
        store.AddSpeedPoint(item.pointKind, &item.entry);
      } else {
        store.AddRecord(&item.entry);
      }
    }
  }

  // Through the acquisition's dispatch, which does the speed-point pairing.
  void Dispatch() const {
    std::vector<LogRecordEntry> entries;
    for (const Item& item : items_) entries.push_back(item.entry);
    DispatchLogRecords(entries.data(), static_cast<int32_t>(entries.size()));
  }

 private:
  struct Item {
    LogRecordEntry entry;
    SpeedEventKind pointKind;
  };

  RecordStream& Add(uint32_t type, std::vector<uint8_t> payload) {
    payloads_.push_back(std::move(payload));
    items_.push_back({LogRecordEntry{type, payloads_.back().data()}, SpeedEventKind::kNone});
    return *this;
  }

  std::deque<std::vector<uint8_t>> payloads_;  // deque: element addresses stay put
  std::vector<Item> items_;
};

class TripsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearAllStores();
    ResetUnitSelections();
  }
  void TearDown() override {
    ClearAllStores();
    ResetUnitSelections();
  }
};

}  // namespace tv::test

#endif
