// The simulated logger's whole memory: its log and its two accident areas,
// and the memory file that holds them as hexadecimal text (the log image,
// optionally followed by the images of accident areas 1 and 2).
#ifndef TELLVAR_SIM_MEMORY_H
#define TELLVAR_SIM_MEMORY_H

#include <cstdint>
#include <string>
#include <vector>

#include "sim/image.h"

namespace tv::sim {

struct Memory {
  LogBody log;
  std::vector<AccidentLogRecord> areas[2];
};

// The memory's bytes: log image, then both accident area images.
std::vector<uint8_t> MemoryBytes(const Memory& memory);
std::string MemoryFileText(const Memory& memory);

// Splits decoded bytes into a memory. The log image must pass every check;
// after it may follow one or two valid accident area images and nothing else
// (a missing area is empty). kMemoryFileUndecodable otherwise.
int32_t MemoryFromBytes(const std::vector<uint8_t>& bytes, Memory* memory);
// Reads a memory file: kMemoryFileUnreadable when it cannot be read,
// kMemoryFileUndecodable when its bytes are no memory.
int32_t LoadMemoryFile(const std::string& path, Memory* memory);

}  // namespace tv::sim

#endif
