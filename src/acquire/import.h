// Reading a saved log file into an image for the device library's decoder.
#ifndef TVSDK_ACQUIRE_IMPORT_H
#define TVSDK_ACQUIRE_IMPORT_H

#include <cstddef>
#include <cstdint>

namespace tv {

// Reads the hex text file `path` into a fresh zeroed heap block of
// HexImageCapacity(file size) bytes, which goes to *image (the caller frees
// it) with its size in *capacity. False, with nothing allocated, when the
// file does not exist or cannot be opened, sized or read.
bool ReadLogFile(const char* path, uint8_t** image, size_t* capacity);

}  // namespace tv

#endif
