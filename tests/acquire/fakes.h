// Test doubles for acquisition: a ledger of every block a fake device hands
// over (so a test can prove each one is released exactly once), a fake device
// that serves a hand-made stream, and receivers that record what dispatch did.
#ifndef TV_TEST_ACQUIRE_FAKES_H
#define TV_TEST_ACQUIRE_FAKES_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "acquire/dispatch.h"
#include "device/device.h"
#include "support/ledger.h"
#include "support/payload.h"

namespace tvtest {

// The shared ledger, installed as the SDK's release function while it lives.
class BlockLedger : public Ledger {
 public:
  BlockLedger() : previous_(tv::SetReleaseForTesting(&Ledger::Release)) {}
  ~BlockLedger() { tv::SetReleaseForTesting(previous_); }

 private:
  tv::ReleaseFunction previous_;
};

// The device library's own block for speed-event payloads: never to be released.
inline uint8_t g_speedEventBlock[4] = {0xE1, 0xE2, 0xE3, 0xE4};

struct StreamRecord {
  uint32_t type;
  std::vector<uint8_t> payload;  // empty: null payload (speed events: the constant block)
};

// Builds a delivered stream: heap array and heap payloads, from the ledger.
inline LogRecordEntry* DeliverStream(BlockLedger& ledger, const std::vector<StreamRecord>& records) {
  auto* entries = static_cast<LogRecordEntry*>(
      ledger.Allocate(sizeof(LogRecordEntry) * (records.empty() ? 1 : records.size())));
  for (size_t i = 0; i < records.size(); ++i) {
    entries[i].type = records[i].type;
    if (TellvarIsSpeedEvent(records[i].type)) {
      entries[i].payload = g_speedEventBlock;
    } else if (records[i].payload.empty()) {
      entries[i].payload = nullptr;
    } else {
      entries[i].payload = ledger.Allocate(records[i].payload.size());
      std::memcpy(entries[i].payload, records[i].payload.data(), records[i].payload.size());
    }
  }
  return entries;
}

// A logger whose three acquisition functions serve a configured memory and
// fail on request. One at a time; installs itself as the device.
class FakeLogger {
 public:
  enum Step { kNone, kLogBuffer, kLogRecords, kAccidents1, kAccidents2 };

  explicit FakeLogger(BlockLedger& ledger) : ledger_(ledger) {
    current_ = this;
    api_ = tv::LinkedDevice();
    api_.TellvarGetLogBuffer = &GetLogBuffer;
    api_.TellvarGetLogRecords = &GetLogRecords;
    api_.TellvarGetAccidentLogRecords = &GetAccidentLogRecords;
    previous_ = tv::SetDeviceForTesting(&api_);
  }
  ~FakeLogger() {
    tv::SetDeviceForTesting(previous_);
    current_ = nullptr;
  }

  std::vector<StreamRecord> stream;
  std::vector<AccidentLogRecord> area1, area2;
  Step failAt = kNone;
  // A failing decoder that still delivered its stream (a device misbehaving).
  bool deliverBeforeFailing = false;
  int logRecordsCalls = 0;
  std::vector<uint8_t> lastImage;  // first bytes of the image the decoder was given
  size_t imageBytesToKeep = 0;

 private:
  static int32_t GetLogBuffer(int32_t which, void** log, void** a1, void** a2) {
    FakeLogger& self = *current_;
    if (which != 1 || self.failAt == kLogBuffer) return 7;
    // Tags tell the decoders which buffer they were handed.
    *log = self.ledger_.Allocate(16);
    *a1 = self.ledger_.Allocate(16);
    *a2 = self.ledger_.Allocate(16);
    static_cast<uint8_t*>(*a1)[0] = 1;
    static_cast<uint8_t*>(*a2)[0] = 2;
    return 0;
  }

  static int32_t GetLogRecords(const void* image, LogRecordEntry** entries, int32_t* count) {
    FakeLogger& self = *current_;
    ++self.logRecordsCalls;
    const auto* bytes = static_cast<const uint8_t*>(image);
    self.lastImage.assign(bytes, bytes + self.imageBytesToKeep);
    if (self.failAt == kLogRecords && !self.deliverBeforeFailing) return 9;
    *entries = DeliverStream(self.ledger_, self.stream);
    *count = static_cast<int32_t>(self.stream.size());
    return self.failAt == kLogRecords ? 9 : 0;
  }

  static int32_t GetAccidentLogRecords(const void* image, AccidentLogRecord** records,
                                       int32_t* count) {
    FakeLogger& self = *current_;
    const uint8_t area = static_cast<const uint8_t*>(image)[0];
    if ((area == 1 && self.failAt == kAccidents1) || (area == 2 && self.failAt == kAccidents2)) {
      return 11;
    }
    const std::vector<AccidentLogRecord>& source = area == 1 ? self.area1 : self.area2;
    *count = static_cast<int32_t>(source.size());
    *records = nullptr;
    if (!source.empty()) {
      *records = static_cast<AccidentLogRecord*>(
          self.ledger_.Allocate(sizeof(AccidentLogRecord) * source.size()));
      std::memcpy(*records, source.data(), sizeof(AccidentLogRecord) * source.size());
    }
    return 0;
  }

  static inline FakeLogger* current_ = nullptr;
  BlockLedger& ledger_;
  tv::DeviceApi api_;
  const tv::DeviceApi* previous_;
};

// Receivers that write one token per delivery: "A3" activity, "T7" trip,
// "C2" close on disconnect, "S11:19" speed point of kind 11 with a type-19
// entry, "D15" diagnostic, "M2" a merge of two accidents.
class RecordingReceivers {
 public:
  RecordingReceivers() {
    current_ = this;
    previous_ = tv::SetReceiversForTesting(&kTable);
  }
  ~RecordingReceivers() {
    tv::SetReceiversForTesting(previous_);
    current_ = nullptr;
  }

  std::vector<std::string> log;
  std::vector<const LogRecordEntry*> speedPointEntries;
  std::vector<uint32_t> mergedStamps;

 private:
  static void Note(const char* prefix, uint32_t value) {
    current_->log.push_back(prefix + std::to_string(value));
  }

  static inline RecordingReceivers* current_ = nullptr;
  static constexpr tv::RecordReceivers kTable = {
      [](const LogRecordEntry* e) { Note("A", e->type); },
      [](const LogRecordEntry* e) { Note("T", e->type); },
      [](const LogRecordEntry* e) { Note("C", e->type); },
      [](tv::SpeedEventKind kind, const LogRecordEntry* e) {
        current_->log.push_back("S" + std::to_string(static_cast<uint32_t>(kind)) + ":" +
                                std::to_string(e->type));
        current_->speedPointEntries.push_back(e);
      },
      [](const LogRecordEntry* e) { Note("D", e->type); },
      [](const AccidentLogRecord* records, int32_t count) {
        Note("M", static_cast<uint32_t>(count));
        for (int32_t i = 0; i < count; ++i) current_->mergedStamps.push_back(records[i].timeStamp);
      },
  };
  const tv::RecordReceivers* previous_;
};

}  // namespace tvtest

#endif
