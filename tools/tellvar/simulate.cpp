/*
 * Generates a log or memory file from a scenario, running the generator twice with the same
 * options. The first run goes into Measure, which finds the body's length and CRC without storing
 * it; the header needs both before the first body byte. The second goes into HexWriter, which
 * turns the records into text as they come, so the body is never held in memory whole. Sizes that
 * cannot fit are refused before the output is opened, and the file is committed only if both runs
 * gave the same CRC.
 */
#include "simulate.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "log.h"
#include "progress.h"
#include "safe_file.h"
#include "sim/crc32.h"
#include "sim/hex.h"
#include "sim/image.h"
#include "sim/scenario.h"

namespace tellvar {
namespace {

namespace sim = tv::sim;

// The largest body length the header can state, since it is passed as 32 bits.
constexpr uint64_t kBodyLimit = std::numeric_limits<uint32_t>::max();

// Bounds on a scenario's body from the generator's parameters: every day has
// 2 to 4 trips of 12 to 41 minutes times the scale, one trip in 11 is empty,
// and a driving second gives 0.45 to 0.59 sample or gap records per second,
// of 7 or 11 bytes.
uint64_t LowerBody(uint64_t days, uint64_t scale) {
  // Takes the fewest trips, the most empty ones and the shortest drives: 720 s at 0.45 records per
  // second and 7 bytes is 2268. Ten days at scale 1 give 20 trips, 2 of them empty, so 18 * 2268 =
  // 40824 bytes.
  const uint64_t trips = 2 * days;
  const uint64_t driven = trips - (trips + 5) / 11;
  return driven * 2268 * scale;
}

// Takes the longest trip, 41 minutes or 2460 s, at 11 bytes a record. At scale 1 that is 1441 * 11
// + 456 = 16307 bytes a trip, and 65528 a day with four trips.
uint64_t UpperDay(uint64_t scale) {
  const uint64_t trip = (2460 * scale * 7 / 12 + 6) * 11 + 56 * scale + 400;
  return 4 * trip + 300;
}

// Counts the body and its CRC, stopping at the first day past the limit.
class Measure : public sim::RecordSink {
 public:
  explicit Measure(uint32_t days) : progress_("checking the size", days, Progress::Unit::kCount, "days") {}
  // Rebuilds the record's header, with the length low byte first, so that the CRC covers the same
  // bytes HexWriter writes. Past the limit the CRC is no longer needed, because the log will be
  // refused.
  void Record(uint8_t type, const uint8_t* payload, size_t length) override {
    const uint8_t head[3] = {type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    length_ += sim::kRecordHeaderSize + length;
    if (length_ <= kBodyLimit) {
      crc_ = sim::Crc32(head, sizeof head, crc_);
      crc_ = sim::Crc32(payload, length, crc_);
    }
  }
  // Returning false ends the run. fitting_ then still holds the last day that ended within the
  // limit, which the error message offers to the user.
  bool DayDone(uint32_t days) override {
    progress_.Update(days);
    if (length_ > kBodyLimit) return false;
    fitting_ = days;
    return true;
  }
  uint64_t length() const { return length_; }
  uint32_t crc() const { return crc_; }
  uint32_t fittingDays() const { return fitting_; }

 private:
  Progress progress_;
  uint64_t length_ = 0;
  uint32_t crc_ = 0;
  uint32_t fitting_ = 0;
};

// Writes the image as hexadecimal text in whole lines as it comes.
class HexWriter : public sim::RecordSink {
 public:
  HexWriter(std::FILE* out, uint64_t total) : out_(out), progress_("writing", total) {}
  // Must feed the CRC the same bytes in the same order as Measure, since the two results are
  // compared.
  void Record(uint8_t type, const uint8_t* payload, size_t length) override {
    const uint8_t head[3] = {type, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    crc_ = sim::Crc32(head, sizeof head, crc_);
    crc_ = sim::Crc32(payload, length, crc_);
    Add(head, sizeof head);
    Add(payload, length);
  }
  // Leaves the CRC alone, so the log header and the accident areas can go through here without
  // changing it.
  void Add(const uint8_t* data, size_t length) {
    pending_.insert(pending_.end(), data, data + length);
    if (pending_.size() >= kChunk) Flush(false);
  }
  void Flush(bool all) {
    // Rounds down to whole lines of 16 bytes: of 65550 pending bytes, 65536 are written and 14
    // wait for more. A short line in the middle would break the run of addresses.
    const size_t n = all ? pending_.size() : pending_.size() / 16 * 16;
    text_.clear();
    sim::AppendHexText(pending_.data(), n, address_, &text_);
    if (std::fwrite(text_.data(), 1, text_.size(), out_) != text_.size()) failed_ = true;
    written_ += text_.size();
    address_ += n;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    progress_.Update(written_);
  }
  uint32_t crc() const { return crc_; }
  uint64_t written() const { return written_; }
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kChunk = 1 << 16;
  std::FILE* out_;
  Progress progress_;
  std::vector<uint8_t> pending_;
  std::string text_;
  uint64_t address_ = 0;
  uint64_t written_ = 0;
  uint32_t crc_ = 0;
  bool failed_ = false;
};

std::string Options(const SimulateOptions& o) {
  return "--days " + std::to_string(o.days) + " at --scale " + std::to_string(o.scale);
}

}  // namespace

std::string Simulate(const SimulateOptions& options) {
  sim::ScenarioOptions scenarioOptions;
  scenarioOptions.days = options.days;
  scenarioOptions.seed = options.seed;
  scenarioOptions.scale = options.scale;

  // Beyond what the format holds even at the least each day can write: refused at once.
  const uint64_t lower = LowerBody(options.days, options.scale);
  if (lower > kBodyLimit) {
    // Days that fit even if each one writes the most it can: at scale 1, 4294966295 / 65528 =
    // 65543. atMost instead comes from the least a day can write, so the true limit lies between
    // the two.
    uint64_t surely = (kBodyLimit - 1000) / UpperDay(options.scale);
    uint64_t atMost = options.days;
    while (atMost > 1 && LowerBody(atMost, options.scale) > kBodyLimit) --atMost;
    if (surely > atMost) surely = atMost;
    throw ToolError(Options(options) + " makes a log body of at least " + std::to_string(lower) +
                        " bytes, and a log image holds at most " + std::to_string(kBodyLimit) +
                        ": at --scale " + std::to_string(options.scale) + ", --days " +
                        std::to_string(surely) + " fits (no more than " + std::to_string(atMost) +
                        " can)",
                    2);
  }
  // The exact size first, before anything is written; the file's header needs it too.
  Measure measure(options.days);
  // The accident areas come from this first run, so they are encoded and their size is known
  // before the output is opened.
  const sim::StreamedScenario counted = sim::StreamScenario(scenarioOptions, &measure);
  if (measure.length() > kBodyLimit) {
    throw ToolError(Options(options) + " makes a log body longer than the " + std::to_string(kBodyLimit) +
                        " bytes a log image holds: at --scale " + std::to_string(options.scale) +
                        " at most --days " + std::to_string(measure.fittingDays()) + " fit",
                    2);
  }
  // Loses nothing, as the length was just checked against the 32-bit limit.
  const auto bodyLength = static_cast<uint32_t>(measure.length());
  std::vector<uint8_t> areas;
  if (!options.logOnly) {
    areas = sim::EncodeAccidentImage(counted.accidentArea1);
    const std::vector<uint8_t> second = sim::EncodeAccidentImage(counted.accidentArea2);
    areas.insert(areas.end(), second.begin(), second.end());
  }
  const uint64_t total = sim::HexTextSize(sim::kLogHeaderSize + uint64_t{bodyLength} + areas.size());

  // Opened only after the size checks, so a refused request creates no file.
  OutputFile out = OutputFile::Open(options.out);
  HexWriter writer(out.stream(), total);
  uint8_t header[sim::kLogHeaderSize];
  sim::WriteLogHeader(header, bodyLength, measure.crc());
  writer.Add(header, sizeof header);
  const sim::StreamedScenario scenario = sim::StreamScenario(scenarioOptions, &writer);
  // The header already written holds the first run's CRC. Throwing before Commit discards the
  // temporary file and leaves a regular target as it was.
  if (writer.crc() != measure.crc()) throw std::logic_error("the scenario changed between two runs");
  // The areas follow the body and are not part of its CRC; for a log alone the vector is empty and
  // adds nothing.
  writer.Add(areas.data(), areas.size());
  // Writes the remaining bytes, including a short last line, so it has to come after the last Add
  // and before Commit.
  writer.Flush(true);
  out.Commit();

  const std::string accidents =
      options.logOnly ? std::string("no accident areas")
                      : std::to_string(scenario.accidentArea1.size() + scenario.accidentArea2.size()) +
                            " accident records in the areas";
  const std::string summary = std::string(options.logOnly ? "Log" : "Memory") + " file " + options.out + ": " +
         std::to_string(scenario.trips) + " trips started, " + std::to_string(scenario.activities) +
         " activity records, " + std::to_string(scenario.troubleCodes) + " trouble codes, " +
         accidents + ", " + std::to_string(writer.written()) + " bytes\n";
  // The file itself on standard output: the account goes beside it.
  if (options.out != "-") return summary;
  std::fputs(summary.c_str(), stderr);
  return "";
}

}  // namespace tellvar
