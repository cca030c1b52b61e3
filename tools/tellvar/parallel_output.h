// The samples of a report, nearly all of its bytes, formatted by several
// threads and written strictly in order. The thread that reads the stores
// (the SDK's exports are called from one thread only) gathers the samples and
// the text between them into chunks; worker threads format whole chunks into
// buffers of their own; whichever thread finishes the oldest chunk writes it.
// A fixed number of chunks in flight keeps the memory bounded.
#ifndef TELLVAR_TOOL_PARALLEL_OUTPUT_H
#define TELLVAR_TOOL_PARALLEL_OUTPUT_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "log.h"
#include "output_buffer.h"

namespace tellvar {

// One channel's stretch of samples in a chunk: its samples follow the chunk's
// text up to textEnd.
struct SampleRun {
  size_t textEnd = 0;
  size_t samplesEnd = 0;
  size_t statusesEnd = 0;
  int32_t first = 0;  // index within its channel of the run's first sample
  // Two texts the format builds once per channel (a row's fixed fields, an
  // indentation), so that a worker need not know the channel.
  std::string lead;
  std::string middle;
};

// What a worker formats: the samples of `run` (`statuses` holds the fuel
// status text of each sample of code kFuelStatusCode among them, in order),
// appended to `out`. Called from several threads at once.
using SampleFormat = std::function<void(const SampleRun& run, const Sample* samples, size_t count,
                                        const std::string* statuses, OutputBuffer* out)>;

class SampleOutput {
 public:
  // Bytes reach `out` in order; it is written by one thread at a time and
  // not at all by the caller until Finish returns.
  SampleOutput(OutputBuffer* out, SampleFormat format);
  // Without Finish (an exception on its way): what is not written yet is
  // dropped once the workers have stopped.
  ~SampleOutput();
  SampleOutput(const SampleOutput&) = delete;
  SampleOutput& operator=(const SampleOutput&) = delete;

  // Where everything but the samples goes, in the order it belongs.
  OutputBuffer* text() { return &text_; }
  // A channel's samples, read here from the log's records in order, as one
  // run: text written before comes before them, text written after follows.
  // `lead` and `middle` are the run's texts.
  void AddChannel(const Log& log, int32_t trip, int32_t channel, int32_t count, std::string lead,
                  std::string middle);
  // Everything written to `out`; a failure of a write or of a worker is
  // thrown here (or by a call before, whichever sees it first).
  void Finish();

 private:
  struct Chunk {
    std::string text;
    std::unique_ptr<Sample[]> samples;  // room for chunkSamples_
    size_t used = 0;
    std::vector<std::string> statuses;
    std::vector<SampleRun> runs;
    OutputBuffer formatted;
    bool ready = false;  // formatted and waiting for its turn to be written
  };

  void BeginRun(int32_t first, std::string lead, std::string middle);
  void AddStatus(double value);
  void TakeText(const char* data, size_t size);
  void CloseRun();
  void Split();
  void HandOver(bool last);
  void Format(Chunk* chunk) const;
  void Work();
  void WriteReady(std::unique_lock<std::mutex>& lock);
  // Runs `step` with `lock` released; its exception, the first one only, is
  // kept for the reading thread.
  template <class Step>
  void Unlocked(std::unique_lock<std::mutex>& lock, Step step);
  void ThrowIfFailed();

  OutputBuffer* out_;
  SampleFormat format_;
  size_t chunkSamples_;
  size_t chunkText_;
  OutputBuffer text_;
  std::vector<std::unique_ptr<Chunk>> chunks_;  // a ring: chunk n in slot n % size
  Chunk* chunk_ = nullptr;                      // the one being filled, number filled_
  SampleRun run_;                               // the run samples are added to
  size_t runBegin_ = 0;                         // where it starts in chunk_
  double lastStatusValue_ = 0;
  std::string lastStatus_;
  bool haveStatus_ = false;

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t filled_ = 0;    // chunks handed over
  size_t taken_ = 0;     // chunks a worker took
  size_t written_ = 0;   // chunks written (or dropped after a failure)
  bool writing_ = false;
  bool stopping_ = false;
  std::exception_ptr failure_;
};

}  // namespace tellvar

#endif
