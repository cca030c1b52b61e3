// A large hex log file read and decoded by several threads at once, each its
// own stretch of lines, with the result the one reader in order would give.
#ifndef TVSDK_ACQUIRE_HEX_PARTS_H
#define TVSDK_ACQUIRE_HEX_PARTS_H

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

namespace tv {

// How ImportLogs splits a file: up to eight threads (no more than the
// processor has), a share of at least 8 MiB each, as starting a thread costs
// what reading a few hundred kilobytes does.
constexpr size_t kMostFileReaders = 8;
constexpr uint64_t kFileReaderShare = uint64_t{8} << 20;

struct HexSplit {
  size_t mostParts;    // threads, the caller's included
  uint64_t partBytes;  // a part is never smaller
  size_t readChunk;    // bytes a read, per thread
};

enum class HexPartsResult {
  kDecoded,     // the image is the in-order decode, zero after it
  kReadFailed,  // a read failed or the file ended early: no image
  kNotSplit,    // nothing read: too small, no line ends to split at, or no readAt
};

// Decodes the `size` characters of `file` into `image`, `capacity` zeroed
// bytes of at least HexImageCapacity(size). A part starts after a line feed
// near its share of the file and assumes the reader stands there as at a
// line start; where the part before it ends otherwise, or a part's bytes do
// not fit the room estimated for them, the rest is read again in order.
HexPartsResult DecodeHexFileInParts(const platform::FileOps& files, platform::FileHandle* file,
                                    uint64_t size, uint8_t* image, size_t capacity,
                                    const HexSplit& split);

}  // namespace tv

#endif
