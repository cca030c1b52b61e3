// The logger's port, held open for one command.
#ifndef TELLVAR_TOOL_DEVICE_H
#define TELLVAR_TOOL_DEVICE_H

#include <cstdint>
#include <string>
#include <vector>

namespace tellvar {

// The SDK's text for the last device result, with the code: "Port not open (result 3)".
std::string LastResultText();

class PortSession {
 public:
  explicit PortSession(int32_t port);  // throws ToolError with the SDK's result text
  ~PortSession();
  PortSession(const PortSession&) = delete;
  PortSession& operator=(const PortSession&) = delete;
  const std::string& name() const { return name_; }
  // Throws ToolError "<what> failed: <result text>" when ok is false.
  void Check(bool ok, const std::string& what) const;

 private:
  std::string name_;
};

struct SetConfigOptions {
  // Texts as given, read strictly by DeviceSetConfig.
  std::vector<std::string> speedBands;       // 3 when given
  std::vector<std::string> brakeThresholds;  // 2 when given
  std::vector<std::string> accelThresholds;  // 2 when given
  std::vector<std::string> channels;    // "N=CODE" or "N=CODE:SECONDS"
  bool progressive = false;
};

struct SwitchOptions {
  std::string led, beep, vinMode;  // "", "on" or "off"
  int64_t carType = -1;            // -1 when not given
};

struct ClockOptions {
  std::string time;  // "YYYY-MM-DD HH:MM:SS", or "" for the host clock
  bool utc = false;  // the time is UTC, not local
  bool dst = false;  // of a local time that occurs twice, the summer-time one
  bool noDst = false;  // ... the standard-time one
};

std::string DeviceInfo(int32_t port);
std::string DeviceClock(int32_t port);
std::string DeviceSetClock(int32_t port, const ClockOptions& options);
std::string DeviceConfig(int32_t port);
std::string DeviceSetConfig(int32_t port, const SetConfigOptions& options);
std::string DeviceSwitches(int32_t port, const SwitchOptions& options);
// what: "logs", "accidents" or "trouble-codes". Asks on a terminal unless
// `confirmed`; refuses without it otherwise.
std::string DeviceClear(int32_t port, const std::string& what, int64_t value, bool confirmed);

}  // namespace tellvar

#endif
