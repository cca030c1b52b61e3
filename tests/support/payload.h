// Record payloads in the device's little-endian layouts (both targets are
// little-endian, so the host representation is the wire form).
#ifndef TV_TESTS_SUPPORT_PAYLOAD_H
#define TV_TESTS_SUPPORT_PAYLOAD_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tvtest {

using Payload = std::vector<uint8_t>;

// Writes `value` at `offset`, growing the payload if it is shorter.
template <class T>
void Put(Payload& payload, size_t offset, const T& value) {
  if (payload.size() < offset + sizeof value) payload.resize(offset + sizeof value);
  std::memcpy(&payload[offset], &value, sizeof value);
}

template <class T>
T Load(const void* payload, size_t offset = 0) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(payload) + offset, sizeof value);
  return value;
}

// A payload that starts with a 32-bit value (a stamp, PID, speed or code),
// zero-padded to `length` bytes.
inline Payload StampPayload(uint32_t value, size_t length = 4) {
  Payload payload(length < 4 ? 4 : length, 0);
  Put(payload, 0, value);
  return payload;
}

}  // namespace tvtest

#endif
