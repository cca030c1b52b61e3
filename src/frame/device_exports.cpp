// The logger's identity, clock and switches. Each export wraps one device
// call and keeps its result; the library's own work on the outputs runs only
// after a successful call.
#include <cstdio>
#include <cstring>
#include <ctime>

#include "TellvarSDK.h"
#include "device/device.h"
#include "frame/guard.h"
#include "frame/state.h"
#include "platform/platform.h"
#include "units/datetime.h"

namespace {

// The device writes its serial text into a buffer of ours; the host's needs
// only the 8 characters of the serial number and a NUL.
constexpr size_t kSerialWorkBuffer = 100;
constexpr size_t kSerialLength = TVSDK_SERIAL_NUMBER_SIZE - 1;
// GetDateTime's work buffer: the text is discarded, only the stamp matters.
constexpr size_t kClockWorkBuffer = 12;

// Formats three version numbers into a field of the identity record. A
// number too long for the field is cut off with the field's NUL rather than
// spilling into the next one.
template <size_t N>
void WriteVersionText(char (&field)[N], int32_t a, int32_t b, int32_t c) {
  std::snprintf(field, N, "%d.%d.%d", static_cast<int>(a), static_cast<int>(b),
                static_cast<int>(c));
}

// Sends the stamp of a local time with one of the two set-time calls; refuses
// fields that make no stamp before anything is sent.
template <class SetTime>
bool SendLocalTime(const DateTimeFields& fields, SetTime setTime) {
  const int64_t stamp = tv::DateTimeFieldsToTime(fields);
  if (stamp == -1) return false;
  return tv::KeepResult(setTime(static_cast<uint32_t>(stamp)));
}

}  // namespace

// A null host pointer fails before the device is asked: nothing is sent and
// the last result code keeps its value, as for any argument that does not
// translate.
TVSDK_API TvBool TVSDK_CALL GetSerialNumber(char* serial) {
  if (!serial) return false;
  char text[kSerialWorkBuffer] = {};
  uint32_t stamp = 0;
  if (!tv::KeepResult(tv::Device().TellvarGetSerialNumberAndTime(text, &stamp))) return false;
  std::memcpy(serial, text, kSerialLength);
  serial[kSerialLength] = '\0';
  return true;
}

TVSDK_API TvBool TVSDK_CALL GetDateTime(DateTimeFields* fields) {
  if (!fields) return false;
  char text[kClockWorkBuffer] = {};
  uint32_t stamp = 0;
  if (!tv::KeepResult(tv::Device().TellvarGetSerialNumberAndTime(text, &stamp))) return false;
  // The stamp is a signed 32-bit time: from 0x80000000 up it is negative and
  // has no local time, on every system alike.
  const int32_t signedStamp = static_cast<int32_t>(stamp);
  if (signedStamp < 0) return false;
  std::tm local{};
  if (!tv::platform::LocalTime(signedStamp, &local)) return false;
  fields->year = local.tm_year + 1900;
  fields->month = local.tm_mon + 1;
  fields->day = local.tm_mday;
  fields->hour = local.tm_hour;
  fields->minute = local.tm_min;
  fields->second = local.tm_sec;
  return true;
}

TVSDK_API TvBool TVSDK_CALL SetDateTime(const DateTimeFields* fields) {
  if (!fields) return false;
  return tv::Guarded(false, [&] {
    return SendLocalTime(*fields, tv::Device().TellvarSetTime);
  });
}

TVSDK_API TvBool TVSDK_CALL SetProgressiveDateTime(int32_t year, int32_t month, int32_t day,
                                                   int32_t hour, int32_t minute, int32_t second) {
  return tv::Guarded(false, [&] {
    const DateTimeFields fields{year, month, day, hour, minute, second};
    return SendLocalTime(fields, tv::Device().TellvarSetProgressiveTime);
  });
}

TVSDK_API TvBool TVSDK_CALL GetTellvarVersionInfo(IdentityRecord* identity) {
  if (!identity) return false;
  identity->identityText1[0] = '\0';
  identity->identityText2[0] = '\0';
  identity->identityValue1 = 0;
  identity->identityValue2 = 0;
  int32_t version[6] = {};
  const int32_t result = tv::Device().TellvarGetIdentityInformation(
      identity->identityText1, identity->identityText2, &version[0], &version[1], &version[2],
      &version[3], &version[4], &version[5], &identity->identityValue1,
      &identity->identityValue2);
  if (!tv::KeepResult(result)) return false;
  // The device may fill each text field to its end; the last byte is ours.
  identity->identityText1[sizeof identity->identityText1 - 1] = '\0';
  identity->identityText2[sizeof identity->identityText2 - 1] = '\0';
  WriteVersionText(identity->versionText1, version[0], version[1], version[2]);
  WriteVersionText(identity->versionText2, version[3], version[4], version[5]);
  return true;
}

TVSDK_API TvBool TVSDK_CALL EnableLED(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarEnableLED(value));
}

TVSDK_API TvBool TVSDK_CALL IsLEDEnabled(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarLEDIsEnabled(value));
}

TVSDK_API TvBool TVSDK_CALL EnableBeep(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarEnableBeep(value));
}

TVSDK_API TvBool TVSDK_CALL IsBeepEnabled(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarBeepIsEnabled(value));
}

TVSDK_API TvBool TVSDK_CALL EnableVinMode(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarEnableVinMode(value));
}

TVSDK_API TvBool TVSDK_CALL IsVinModeEnabled(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarVinModeIsEnabled(value));
}

TVSDK_API TvBool TVSDK_CALL SetCarType(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarSetCarType(value));
}

TVSDK_API TvBool TVSDK_CALL GetCarType(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarGetCarType(value));
}

TVSDK_API TvBool TVSDK_CALL GetTroubleByte(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarGetTroubleByte(value));
}

TVSDK_API TvBool TVSDK_CALL GetMemoryInformation(intptr_t value1, intptr_t value2) {
  return tv::KeepResult(tv::Device().TellvarGetMemoryInformation(value1, value2));
}

// The two clears erase the logger's memory only; what the stores already hold
// stays until ClearAllLogFiles.
TVSDK_API TvBool TVSDK_CALL ClearLogs(void) {
  return tv::KeepResult(tv::Device().TellvarClearLogs());
}

TVSDK_API TvBool TVSDK_CALL ClearAccidentLogs(void) {
  return tv::KeepResult(tv::Device().TellvarClearAccidentLogs());
}

TVSDK_API TvBool TVSDK_CALL ClearTroubleCodes(intptr_t value) {
  return tv::KeepResult(tv::Device().TellvarClearTroubleCodes(value));
}
