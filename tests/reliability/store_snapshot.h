// Everything a host can read back from the four stores, as one byte string:
// every count, every record of every query export, and the answers to
// out-of-range indexes. Two equal snapshots mean the host sees equal stores.
// The fuzz targets use the same walk to drive every query over every record.
#ifndef TV_TEST_RELIABILITY_STORE_SNAPSHOT_H
#define TV_TEST_RELIABILITY_STORE_SNAPSHOT_H

#include <cstdint>
#include <cstring>
#include <string>

#include "TellvarSDK.h"

namespace tvrel {

// Appends raw bytes with no separators or tags. Snapshots are comparable because the same walk
// produces them and each count precedes its records, so a differing count already makes the
// strings differ.
class SnapshotWriter {
 public:
  template <class T>
  void Value(const T& value) {
    // Takes the whole object, padding and the unused tail of a text included, so a record must be
    // filled before the export writes to it. Arrays arrive by reference and are appended at full
    // size.
    out_.append(reinterpret_cast<const char*>(&value), sizeof value);
  }
  // A record buffer is pre-filled so that bytes an export leaves alone
  // compare equal too.
  template <class T>
  static void Fill(T* buffer) {
    // Given the address of a char[100], T is the array type and all 100 bytes are set, not just
    // one pointer's worth.
    std::memset(static_cast<void*>(buffer), 0xCD, sizeof *buffer);
  }
  // Moves the string out, so it belongs at the end of the walk.
  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

// Indexes that no store holds, next to the valid ones.
inline const int32_t kOutsideIndexes[] = {-1, INT32_MIN, INT32_MAX};

inline void SnapshotTrips(SnapshotWriter& w) {
  const int32_t trips = GetNumTripRecs();
  w.Value(trips);
  // The four kinds of speed event share these two signatures, so one walk serves them all.
  auto speeds = [&w](decltype(&GetNumHardBrakeSpeedRecs) num,
                     decltype(&GetHardBrakeSpeedRecord) get, int32_t trip) {
    const int32_t n = num(trip);
    w.Value(n);
    // Runs from one before the first record to one past the last. With 2 records it asks for -1,
    // 0, 1 and 2; when the count is -1 for a missing trip it still asks once, for -1.
    for (int32_t i = -1; i <= n; ++i) {
      SpeedRecord record;
      SnapshotWriter::Fill(&record);
      // The result is appended before the record, so a refusal and a success that leave equal
      // bytes still differ.
      w.Value(get(trip, i, &record));
      w.Value(record);
    }
  };
  for (int32_t t = -1; t <= trips; ++t) {
    TripRecord trip;
    SnapshotWriter::Fill(&trip);
    w.Value(GetTripRecord(t, &trip));
    w.Value(trip);
    // Channels 0 to 4 with one outside on either side.
    for (int32_t c = -1; c <= 5; ++c) {
      const int32_t samples = GetNumTripSamples(t, c);
      w.Value(samples);
      for (int32_t s = -1; s <= samples; ++s) {
        SampleRecord sample;
        SnapshotWriter::Fill(&sample);
        w.Value(GetSampleRecord(t, c, s, &sample));
        w.Value(sample);
      }
      w.Value(GetParameterCode(t, c));
      char name[100];
      char units[20];
      // The texts are recorded as whole buffers, so stray bytes after the terminator count as a
      // difference.
      SnapshotWriter::Fill(&name);
      SnapshotWriter::Fill(&units);
      GetParameterNameByIndex(t, c, name);
      GetParameterUnitsByIndex(t, c, units);
      w.Value(name);
      w.Value(units);
    }
    speeds(&GetNumHardBrakeSpeedRecs, &GetHardBrakeSpeedRecord, t);
    speeds(&GetNumExtremeBrakeSpeedRecs, &GetExtremeBrakeSpeedRecord, t);
    speeds(&GetNumHardAccelSpeedRecs, &GetHardAccelSpeedRecord, t);
    speeds(&GetNumExtremeAccelSpeedRecs, &GetExtremeAccelSpeedRecord, t);
  }
  for (int32_t t : kOutsideIndexes) {
    TripRecord trip;
    SnapshotWriter::Fill(&trip);
    w.Value(GetTripRecord(t, &trip));
    w.Value(trip);
    w.Value(GetNumTripSamples(t, 0));
    w.Value(GetNumHardBrakeSpeedRecs(t));
    SampleRecord sample;
    SnapshotWriter::Fill(&sample);
    // Here the bad index is the sample's, while trip and channel stay at 0.
    w.Value(GetSampleRecord(0, 0, t, &sample));
    w.Value(sample);
  }
}

inline void SnapshotActivities(SnapshotWriter& w) {
  const int32_t n = GetNumActivityRecs();
  w.Value(n);
  for (int32_t i = -1; i <= n; ++i) {
    ActivityRecord record;
    SnapshotWriter::Fill(&record);
    w.Value(GetActivityRecord(i, &record));
    w.Value(record);
  }
  for (int32_t i : kOutsideIndexes) {
    ActivityRecord record;
    SnapshotWriter::Fill(&record);
    w.Value(GetActivityRecord(i, &record));
    w.Value(record);
  }
}

inline void SnapshotAccidents(SnapshotWriter& w) {
  const int32_t n = GetNumAccidentRecs();
  w.Value(n);
  for (int32_t i = -1; i <= n; ++i) {
    AccidentRecord record;
    SnapshotWriter::Fill(&record);
    w.Value(GetAccidentRecord(i, &record));
    w.Value(record);
    w.Value(GetAccidentMaxSpeed(i));
    // Speed positions 0 to 19, again with one outside on either side.
    for (int32_t p = -1; p <= 20; ++p) w.Value(GetAccidentSpeedAt(i, p));
    w.Value(GetAccidentSpeedAt(i, INT32_MAX));
  }
  for (int32_t i : kOutsideIndexes) {
    AccidentRecord record;
    SnapshotWriter::Fill(&record);
    w.Value(GetAccidentRecord(i, &record));
    w.Value(record);
    w.Value(GetAccidentMaxSpeed(i));
  }
}

inline void SnapshotDiagnostics(SnapshotWriter& w) {
  const int32_t n = GetNumDiagnosticRecs();
  w.Value(n);
  // Shared by the valid range and the far outside indexes, so both record the same fields in the
  // same order.
  auto one = [&w](int32_t i) {
    DiagnosticRecord record;
    SnapshotWriter::Fill(&record);
    w.Value(GetDiagnosticRecord(i, &record));
    w.Value(record);
    // The same pattern as Fill, so a code the export did not write is recognisable.
    uint32_t code = 0xCDCDCDCDu;
    w.Value(GetTroubleCode(i, &code));
    w.Value(code);
    char text[10];
    SnapshotWriter::Fill(&text);
    w.Value(GetTroubleCodeStr(i, text));
    w.Value(text);
    char description[200];
    SnapshotWriter::Fill(&description);
    GetDiagnosticDescription(i, description);
    w.Value(description);
  };
  for (int32_t i = -1; i <= n; ++i) one(i);
  for (int32_t i : kOutsideIndexes) one(i);
}

// The whole host-visible content of the stores.
inline std::string SnapshotStores() {
  // Uses query exports only. The last result code is not part of the snapshot, so tests compare it
  // separately through LastCode.
  SnapshotWriter w;
  SnapshotTrips(w);
  SnapshotActivities(w);
  SnapshotAccidents(w);
  SnapshotDiagnostics(w);
  return w.Take();
}

inline int32_t LastCode() {
  int32_t code = 0;
  GetLastResultCode(&code);
  return code;
}

}  // namespace tvrel

#endif
