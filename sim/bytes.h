// Little-endian loads and stores. Both targets are little-endian, so a memcpy
// of the host representation is the wire form.
#ifndef TELLVAR_SIM_BYTES_H
#define TELLVAR_SIM_BYTES_H

#include <cstdint>
#include <cstring>
#include <vector>

namespace tv::sim {

inline uint16_t LoadU16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint32_t LoadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void StoreU16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }
inline void StoreU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

inline void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  out.insert(out.end(), b, b + 4);
}

inline void AppendF64(std::vector<uint8_t>& out, double v) {
  uint8_t b[8];
  std::memcpy(b, &v, sizeof b);
  out.insert(out.end(), b, b + 8);
}

}  // namespace tv::sim

#endif
