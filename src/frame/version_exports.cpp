// The library's own version, read from its version block.
#include <cstdio>
#include <cstring>
#include <string>

#include "TellvarSDK.h"
#include "frame/guard.h"
#include "platform/platform.h"

namespace {

constexpr uint32_t kFileNameStringId = 38;
constexpr uint32_t kBuildDateStringId = 39;
constexpr int32_t kWorkTextLimit = 100;
constexpr char kProductVersionPath[] = "\\StringFileInfo\\040904b0\\ProductVersion";
constexpr char kCommentsPath[] = "\\StringFileInfo\\040904b0\\Comments";

}  // namespace

TVSDK_API void TVSDK_CALL GetSDKVersion(char* version, char* date) {
  // Either pointer null: neither buffer is written.
  if (!version || !date) return;
  tv::GuardedVoid([&] {
    char fileName[kWorkTextLimit];
    tv::platform::LoadResourceString(kFileNameStringId, fileName, kWorkTextLimit);
    // The date goes out first: it is written even when the version is missing.
    tv::platform::LoadResourceString(kBuildDateStringId, date, kWorkTextLimit);
    std::string value;
    if (!tv::platform::QueryOwnVersionString(kProductVersionPath, &value)) return;
    int major = 0, minor = 0, patch = 0;
    // A value without three numbers leaves the host's buffer as it was.
    if (std::sscanf(value.c_str(), "%d,%d,%d", &major, &minor, &patch) != 3) return;
    std::sprintf(version, "%d.%d.%d", major, minor, patch);
  });
}

TVSDK_API void TVSDK_CALL GetSDKVersionComment(char* text, int32_t length) {
  tv::GuardedVoid([&] {
    // A negative length would place the NUL before the host's buffer.
    if (!text || length < 0) return;
    std::string value;
    if (!tv::platform::QueryOwnVersionString(kCommentsPath, &value)) return;
    std::strncpy(text, value.c_str(), static_cast<size_t>(length));
    text[length] = '\0';
  });
}
