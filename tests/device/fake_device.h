// A scripted stand-in for the device library: every call is recorded with its
// arguments as 64-bit words, answers with the scripted result and, on
// success, writes the scripted outputs.
#ifndef TVSDK_TESTS_DEVICE_FAKE_DEVICE_H
#define TVSDK_TESTS_DEVICE_FAKE_DEVICE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "TellvarSDK.h"
#include "device/device.h"

namespace devtest {

// An argument as the test compares it: doubles by their bits, pointers by
// their address, integers widened with their sign.
template <class T>
uint64_t Word(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    uint64_t bits = 0;
    static_assert(sizeof(T) == sizeof bits);
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  } else if constexpr (std::is_pointer_v<T>) {
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(value));
  } else if constexpr (std::is_signed_v<T>) {
    return static_cast<uint64_t>(static_cast<int64_t>(value));
  } else {
    return static_cast<uint64_t>(value);
  }
}

template <class... T>
std::vector<uint64_t> Words(T... values) {
  return {Word(values)...};
}

struct Call {
  std::string function;
  std::vector<uint64_t> words;
};

// What the identity call found in its outputs when it was called.
struct IdentityOnEntry {
  char text1First = '#';
  char text2First = '#';
  int32_t versions[6] = {-1, -1, -1, -1, -1, -1};
  int32_t value1 = -1;
  int32_t value2 = -1;
};

struct Script {
  int32_t result = 0;  // of every call

  // TellvarGetSerialNumberAndTime: serialBytes bytes of serialText, then the stamp.
  char serialText[100] = "SN123456";
  size_t serialBytes = 9;
  uint32_t stamp = 0;

  // TellvarGetIdentityInformation: raw bytes for the two texts (no NUL is
  // added), the six numbers and the two values.
  char text1[9] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
  char text2[8] = {'1', '2', '3', '4', '5', '6', '7', '8'};
  int32_t versions[6] = {1, 7, 2, 3, 0, 1};
  int32_t value1 = 0x11223344;
  int32_t value2 = -5;
  IdentityOnEntry identityOnEntry;

  // TellvarGetConfiguration: the seven doubles, PIDs, flags and flag byte.
  double doubles[7] = {55.0, 70.0, 85.0, 2.5, 4.75, 1.5, 3.25};
  int32_t pids[5] = {0x0D, 0x0C, 0x05, 0xF9, 0xE1};
  int32_t flags[5] = {1, 2, 4, 8, 16};
  uint8_t flagByte = 0xA5;
  // How many of the 18 configuration outputs the device writes, in order.
  int configOutputsWritten = 18;
};

Script& TheScript();
std::vector<Call>& Calls();

// Installs the fake for the duration of a test, with a fresh script and an
// empty call list, and a known last result code.
class FakeDeviceTest : public ::testing::Test {
 protected:
  static constexpr int32_t kEarlierCode = 4242;

  void SetUp() override;
  void TearDown() override;

  Script& script() { return TheScript(); }
  const std::vector<Call>& calls() { return Calls(); }

 private:
  tv::DeviceApi api_{};
};

}  // namespace devtest

#endif
