#include "parallel_output.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tellvar {
namespace {

// Enough that a chunk is worth handing over, few enough that the chunks in
// flight hold a few MB of text at most.
constexpr size_t kChunkSamples = 8192;
// With the SDK's reads as fast as they are, formatting is the limit up to
// about seven formatters; beyond them the pipe and the memory traffic are.
constexpr unsigned kMostWorkers = 7;

// Tests set these to cross chunk boundaries inside short channels and to
// compare worker counts (0: the reading thread formats and writes itself).
size_t Setting(const char* name, size_t otherwise) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return otherwise;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  return *end == '\0' && value >= 0 ? static_cast<size_t>(value) : otherwise;
}

// The reading thread gathers a few samples where they stay in its cache and
// copies them into the chunk past its cache: a formatter on another core read
// the chunk's lines last, and plain stores into them waited for each line to
// come back (a third of the reading thread's time).
constexpr int32_t kGathered = 64;

void CopyPastCache(Sample* to, const Sample* from, size_t count) {
#if defined(__SSE2__)
  static_assert(sizeof(Sample) == 16, "one sample, one 16-byte store");
  if (reinterpret_cast<uintptr_t>(to) % 16 == 0) {
    for (size_t i = 0; i < count; ++i) {
      _mm_stream_si128(reinterpret_cast<__m128i*>(to + i),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
    return;
  }
#endif
  std::memcpy(to, from, count * sizeof *to);
}

// Those copies are ordered with nothing else: they must be complete before
// the chunk is handed over.
void FinishCopies() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

unsigned DefaultWorkers() {
  // One thread reads; the others format, and one of them writes.
  const unsigned cores = std::thread::hardware_concurrency();
  return cores <= 2 ? 1 : std::min(cores - 1, kMostWorkers);
}

}  // namespace

SampleOutput::SampleOutput(OutputBuffer* out, SampleFormat format)
    : out_(out),
      format_(std::move(format)),
      chunkSamples_(std::max<size_t>(1, Setting("TELLVAR_TEST_OUTPUT_CHUNK", kChunkSamples))),
      chunkText_(chunkSamples_ * 32),
      text_([this](const char* data, size_t size) { TakeText(data, size); },
            std::min<size_t>(chunkText_, 64 * 1024)) {
  const size_t workers = Setting("TELLVAR_TEST_OUTPUT_THREADS", DefaultWorkers());
  // Each worker formats one, the oldest waits for its write, one is filled;
  // four more let the reading thread go on past a chunk that takes longer
  // to format (JSON: 304 ms against 332 with none). They cost no peak: the
  // import's is far higher than the output's.
  const size_t slots = workers == 0 ? 1 : workers + 6;
  for (size_t i = 0; i < slots; ++i) {
    chunks_.push_back(std::make_unique<Chunk>());
    chunks_.back()->samples.reset(new Sample[chunkSamples_]);
  }
  chunk_ = chunks_[0].get();
  try {
    for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
  } catch (const std::system_error&) {
    // A system that gives no more threads gets the report from fewer, or
    // from this one alone.
  }
}

SampleOutput::~SampleOutput() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

void SampleOutput::AddChannel(const Log& log, int32_t trip, int32_t channel, int32_t count,
                              std::string lead, std::string middle) {
  if (count <= 0) return;
  BeginRun(0, std::move(lead), std::move(middle));
  for (int32_t s = 0; s < count;) {
    const auto part = static_cast<int32_t>(
        std::min<size_t>(chunkSamples_ - chunk_->used, static_cast<size_t>(count - s)));
    Sample* to = chunk_->samples.get() + chunk_->used;
    alignas(16) Sample gathered[kGathered];
    for (int32_t done = 0; done < part;) {
      const int32_t n = std::min(kGathered, part - done);
      // The one thread that calls the SDK: a tight loop of its export.
      for (int32_t i = 0; i < n; ++i, ++s) {
        SampleRecord record{};
        if (log.records == nullptr && GetSampleRecord(trip, channel, s, &record)) {
          gathered[i] = {record.code, record.timeOffset, record.value};
        } else {
          // Another source, or a refusal, which this reports.
          gathered[i] = ReadSample(log, trip, channel, s);
        }
        if (gathered[i].code == kFuelStatusCode) AddStatus(gathered[i].value);
      }
      CopyPastCache(to + done, gathered, static_cast<size_t>(n));
      done += n;
    }
    FinishCopies();
    chunk_->used += static_cast<size_t>(part);
    if (chunk_->used == chunkSamples_) Split();
  }
}

void SampleOutput::BeginRun(int32_t first, std::string lead, std::string middle) {
  CloseRun();
  run_.first = first;
  run_.lead = std::move(lead);
  run_.middle = std::move(middle);
  run_.textEnd = chunk_->text.size() + text_.size();
  runBegin_ = chunk_->used;
  chunk_->runs.push_back(run_);
}

void SampleOutput::CloseRun() {
  if (chunk_->runs.empty()) return;
  SampleRun& run = chunk_->runs.back();
  run.samplesEnd = chunk_->used;
  run.statusesEnd = chunk_->statuses.size();
}

void SampleOutput::AddStatus(double value) {
  // The statuses of a channel are few values: the SDK is asked once per change.
  if (!haveStatus_ || std::memcmp(&value, &lastStatusValue_, sizeof value) != 0) {
    lastStatus_ = FuelStatusText(value);
    lastStatusValue_ = value;
    haveStatus_ = true;
  }
  chunk_->statuses.push_back(lastStatus_);
}

void SampleOutput::TakeText(const char* data, size_t size) {
  // Only ever between runs: a long stretch of text (a table of records
  // without samples) is handed over on its own.
  chunk_->text.append(data, size);
  if (chunk_->text.size() >= chunkText_) HandOver(false);
}

void SampleOutput::Split() {
  // The run goes on in the next chunk.
  const int32_t next = run_.first + static_cast<int32_t>(chunk_->used - runBegin_);
  std::string lead = run_.lead;
  std::string middle = run_.middle;
  chunk_->text.append(text_.data(), text_.size());
  text_.Clear();
  HandOver(false);
  BeginRun(next, std::move(lead), std::move(middle));
}

void SampleOutput::Finish() {
  chunk_->text.append(text_.data(), text_.size());
  text_.Clear();
  HandOver(true);
  if (workers_.empty()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return written_ == filled_ || failure_ != nullptr; });
  ThrowIfFailed();
}

void SampleOutput::HandOver(bool last) {
  CloseRun();
  if (workers_.empty()) {
    Format(chunk_);
    out_->Append(chunk_->formatted.data(), chunk_->formatted.size());
  } else {
    std::unique_lock<std::mutex> lock(mutex_);
    ++filled_;
    changed_.notify_all();
    if (last) return;
    // The next slot is free once the chunk that held it was written.
    changed_.wait(lock, [this] { return filled_ - written_ < chunks_.size() || failure_ != nullptr; });
    ThrowIfFailed();
    chunk_ = chunks_[filled_ % chunks_.size()].get();
  }
  chunk_->text.clear();
  chunk_->used = 0;
  chunk_->statuses.clear();
  chunk_->runs.clear();
  runBegin_ = 0;
}

void SampleOutput::ThrowIfFailed() {
  if (failure_ != nullptr) std::rethrow_exception(failure_);
}

void SampleOutput::Format(Chunk* chunk) const {
  OutputBuffer* out = &chunk->formatted;
  out->Clear();
  size_t text = 0;
  size_t sample = 0;
  size_t status = 0;
  for (const SampleRun& run : chunk->runs) {
    out->Append(chunk->text.data() + text, run.textEnd - text);
    text = run.textEnd;
    if (run.samplesEnd > sample) {
      format_(run, chunk->samples.get() + sample, run.samplesEnd - sample,
              chunk->statuses.data() + status, out);
    }
    sample = run.samplesEnd;
    status = run.statusesEnd;
  }
  out->Append(chunk->text.data() + text, chunk->text.size() - text);
}

template <class Step>
void SampleOutput::Unlocked(std::unique_lock<std::mutex>& lock, Step step) {
  lock.unlock();
  std::exception_ptr failure;
  try {
    step();
  } catch (...) {
    failure = std::current_exception();
  }
  lock.lock();
  if (failure != nullptr && failure_ == nullptr) failure_ = failure;
}

void SampleOutput::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || taken_ < filled_; });
    if (stopping_) return;
    Chunk* chunk = chunks_[taken_++ % chunks_.size()].get();
    const bool skip = failure_ != nullptr;
    Unlocked(lock, [&] {
      if (!skip) Format(chunk);
    });
    chunk->ready = true;
    WriteReady(lock);
  }
}

void SampleOutput::WriteReady(std::unique_lock<std::mutex>& lock) {
  // One writer at a time, oldest chunk first; the others go back to formatting.
  while (!writing_ && written_ < taken_ && chunks_[written_ % chunks_.size()]->ready) {
    Chunk* chunk = chunks_[written_ % chunks_.size()].get();
    writing_ = true;
    // After a failure the rest is dropped: nothing may follow a gap.
    const bool drop = failure_ != nullptr || stopping_;
    Unlocked(lock, [&] {
      if (!drop) out_->Append(chunk->formatted.data(), chunk->formatted.size());
    });
    chunk->ready = false;
    ++written_;
    writing_ = false;
    changed_.notify_all();
  }
}

}  // namespace tellvar
