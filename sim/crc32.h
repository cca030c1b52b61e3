// CRC-32 (IEEE 802.3: reflected polynomial 0xEDB88320, initial value and
// final XOR 0xFFFFFFFF), as the logger's images carry it.
#ifndef TELLVAR_SIM_CRC32_H
#define TELLVAR_SIM_CRC32_H

#include <cstddef>
#include <cstdint>

namespace tv::sim {

// CRC of `length` bytes. Passing the CRC of a preceding run as `previous`
// continues it, so Crc32(b, n, Crc32(a, m)) is the CRC of a followed by b.
uint32_t Crc32(const void* data, size_t length, uint32_t previous = 0);
// The same with the byte tables alone, whatever the processor offers: the
// reference the folding kernel is tested against.
uint32_t Crc32Table(const void* data, size_t length, uint32_t previous = 0);

}  // namespace tv::sim

#endif
