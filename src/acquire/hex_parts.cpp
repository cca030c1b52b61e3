#include "acquire/hex_parts.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <thread>

#include "acquire/hex_reader.h"

namespace tv {
namespace {

using platform::FileHandle;
using platform::FileOps;

constexpr size_t kMostParts = 16;
// A part starts after the first line feed within this many characters of its
// share; a file without one there is read in order.
constexpr size_t kLineSearch = 64 * 1024;
constexpr uint64_t kToTheEnd = std::numeric_limits<uint64_t>::max();

struct Part {
  uint64_t begin = 0;
  uint64_t end = kToTheEnd;
  size_t at = 0;    // where its room starts in the image
  size_t room = 0;  // bytes it may write there
  char* chunk = nullptr;
  HexLogReader::Resume from;
  HexLogReader::Resume where;  // after its last character; decoded counts from `at`
  bool failed = false;         // a read failed, or the file ended before `end`
};

// Feeds [begin, end) of the file to `reader`; kToTheEnd reads until the file
// ends, any other end must be reached.
bool ReadThrough(const FileOps& files, FileHandle* file, uint64_t begin, uint64_t end, char* chunk,
                 size_t chunkBytes, HexLogReader& reader) {
  for (uint64_t offset = begin; offset < end;) {
    const size_t want = end - offset < chunkBytes ? static_cast<size_t>(end - offset) : chunkBytes;
    const int64_t got = files.readAt(file, offset, chunk, want);
    if (got < 0) return false;
    if (got == 0) return end == kToTheEnd;
    reader.Feed(chunk, static_cast<size_t>(got));
    offset += static_cast<uint64_t>(got);
  }
  return true;
}

void DecodePart(const FileOps& files, FileHandle* file, uint8_t* image, size_t chunkBytes,
                Part& part) {
  HexLogReader reader(image + part.at, part.room, part.from);
  part.failed = !ReadThrough(files, file, part.begin, part.end, part.chunk, chunkBytes, reader);
  part.where = reader.Where();
}

// Joins every started thread on the way out, also when starting one threw.
struct Workers {
  std::thread threads[kMostParts];
  ~Workers() {
    for (auto& t : threads) {
      if (t.joinable()) t.join();
    }
  }
};

}  // namespace

HexPartsResult DecodeHexFileInParts(const FileOps& files, FileHandle* file, uint64_t size,
                                    uint8_t* image, size_t capacity, const HexSplit& split) {
  if (!files.readAt || split.partBytes == 0 || split.readChunk < kLineSearch) {
    return HexPartsResult::kNotSplit;
  }
  const uint64_t shares = size / split.partBytes;
  const size_t count = static_cast<size_t>(
      std::min<uint64_t>(shares, std::min(split.mostParts, kMostParts)));
  if (count < 2) return HexPartsResult::kNotSplit;
  std::unique_ptr<char[]> chunks(new (std::nothrow) char[count * split.readChunk]);
  if (!chunks) return HexPartsResult::kNotSplit;

  Part parts[kMostParts];
  for (size_t k = 0; k < count; ++k) parts[k].chunk = chunks.get() + k * split.readChunk;
  for (size_t k = 1; k < count; ++k) {
    const uint64_t share = size / count * k;
    const int64_t got = files.readAt(file, share, parts[0].chunk, kLineSearch);
    if (got <= 0) return HexPartsResult::kNotSplit;
    const void* lineFeed = std::memchr(parts[0].chunk, '\n', static_cast<size_t>(got));
    if (!lineFeed) return HexPartsResult::kNotSplit;
    const uint64_t begin = share + static_cast<uint64_t>(static_cast<const char*>(lineFeed) -
                                                         parts[0].chunk) + 1;
    if (begin <= parts[k - 1].begin || begin >= size) return HexPartsResult::kNotSplit;
    parts[k].begin = begin;
    parts[k - 1].end = begin;
  }

  // The first chunk, decoded in place, tells how many bytes a character
  // gives; each part's room is that share of what lies before it, plus slack.
  // A guess only: a part that outgrows its room is read again.
  const size_t firstChars =
      static_cast<size_t>(std::min<uint64_t>(split.readChunk, parts[1].begin));
  HexLogReader first(image, capacity);
  if (!ReadThrough(files, file, 0, firstChars, parts[0].chunk, split.readChunk, first)) {
    return HexPartsResult::kReadFailed;
  }
  const double perChar =
      static_cast<double>(first.BytesDecoded()) / static_cast<double>(firstChars);
  size_t previous = 0;
  for (size_t k = 1; k < count; ++k) {
    const double guess = perChar * static_cast<double>(parts[k].begin) * (1.0 + 1.0 / 64) + 4096.0;
    size_t at = guess < static_cast<double>(capacity) ? static_cast<size_t>(guess) : capacity;
    at = std::max(at, std::max(previous, first.BytesDecoded()));
    parts[k].at = at;
    parts[k - 1].room = at - parts[k - 1].at;
    previous = at;
  }
  parts[count - 1].room = capacity - parts[count - 1].at;
  parts[0].begin = firstChars;
  parts[0].from = first.Where();

  {
    Workers workers;
    bool inCaller[kMostParts] = {};
    for (size_t k = 1; k < count; ++k) {
      try {
        workers.threads[k] = std::thread([&files, file, image, &split, &part = parts[k]] {
          DecodePart(files, file, image, split.readChunk, part);
        });
      } catch (...) {
        inCaller[k] = true;  // no thread to be had: this one runs after the first
      }
    }
    DecodePart(files, file, image, split.readChunk, parts[0]);
    for (size_t k = 1; k < count; ++k) {
      if (inCaller[k]) DecodePart(files, file, image, split.readChunk, parts[k]);
    }
  }

  for (size_t k = 0; k < count; ++k) {
    if (parts[k].failed) return HexPartsResult::kReadFailed;
  }
  // Parts in order while each began where the one before it ended, at a line
  // start, and fitted its room: each moves down to where the bytes before it
  // end. From the first that did not, the rest is read again in order.
  size_t decoded = 0;
  size_t redo = count;
  for (size_t k = 0; k < count; ++k) {
    const bool began = k == 0 || parts[k - 1].where.state == HexLogReader::State::kScan;
    if (!began || parts[k].where.decoded > parts[k].room) {
      redo = k;
      break;
    }
    if (parts[k].at != decoded) {
      std::memmove(image + decoded, image + parts[k].at, parts[k].where.decoded);
    }
    decoded += parts[k].where.decoded;
  }
  if (redo < count) {
    // The part before stood where this one begins, so its state is the one
    // the reader in order has there.
    HexLogReader::Resume from = redo == 0 ? HexLogReader::Resume{} : parts[redo - 1].where;
    from.decoded = decoded;
    const uint64_t begin = redo == 0 ? 0 : parts[redo].begin;
    HexLogReader rest(image, capacity, from);
    if (!ReadThrough(files, file, begin, kToTheEnd, parts[0].chunk, split.readChunk, rest)) {
      return HexPartsResult::kReadFailed;
    }
    decoded = std::min(rest.BytesDecoded(), capacity);
  }
  // What the parts wrote beyond the decoded bytes goes back to zero; their
  // rooms' untouched pages stay untouched.
  for (size_t k = 0; k < count; ++k) {
    const size_t written = parts[k].at + std::min(parts[k].where.decoded, parts[k].room);
    const size_t from = std::max(parts[k].at, decoded);
    if (written > from) std::memset(image + from, 0, written - from);
  }
  return HexPartsResult::kDecoded;
}

}  // namespace tv
