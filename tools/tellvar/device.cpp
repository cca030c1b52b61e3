#include "device.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "TellvarSDK.h"
#include "log.h"
#include "text.h"

namespace tellvar {
namespace {

std::string Line(const std::string& label, const std::string& value) {
  std::string text = label + ":";
  text.resize(std::max<size_t>(text.size() + 1, 24), ' ');
  return text + value + "\n";
}

std::string ClockText(const DateTimeFields& f) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

std::string ParameterName(int32_t code) {
  if (code < 0) return "-";
  char name[128] = {};
  GetParameterName(code, name);
  return Utf8FromCp1252(name, sizeof name);
}

std::string ConfigText(const ConfigInfoRecord& c) {
  std::string out;
  out += Line("Speed bands", FixedNumber(c.speedBands[0], 1) + ", " + FixedNumber(c.speedBands[1], 1) +
                                 ", " + FixedNumber(c.speedBands[2], 1));
  out += Line("Braking thresholds",
              FixedNumber(c.brakeThresholds[0], 2) + ", " + FixedNumber(c.brakeThresholds[1], 2));
  out += Line("Accel thresholds",
              FixedNumber(c.accelThresholds[0], 2) + ", " + FixedNumber(c.accelThresholds[1], 2));
  out += Line("Flag byte", std::to_string(c.flagByte));
  Table table({"Channel", "Code", "Parameter", "Interval"}, {true, true, false, true});
  for (int i = 0; i < 5; ++i) {
    table.AddRow({std::to_string(i), std::to_string(c.paramCodes[i]), ParameterName(c.paramCodes[i]),
                  c.intervals[i] < 0 ? "-" : std::to_string(c.intervals[i]) + " s"});
  }
  return out + table.Render("  ");
}

bool Switch(const std::string& value) { return value == "on"; }

// The SDK rolls a day past the month's end into the next month; refuse it instead.
int DaysInMonth(int year, int month) {
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

std::string LastResultText() {
  int32_t code = 0;
  GetLastResultCode(&code);
  const int32_t length = GetLastResultCodeStringLength(code);
  std::vector<char> text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  GetLastResultCodeStr(text.data());
  return Utf8FromCp1252(text.data(), text.size()) + " (result " + std::to_string(code) + ")";
}

PortSession::PortSession(int32_t port) {
  if (!OpenCommPort(port)) {
    throw ToolError("cannot open the logger on port " + std::to_string(port) + ": " + LastResultText());
  }
  char name[64] = {};
  GetPortName(name);
  name_ = Utf8FromCp1252(name, sizeof name);
  if (name_.empty()) name_ = "port " + std::to_string(port);
}

PortSession::~PortSession() { CloseCommPort(); }

void PortSession::Check(bool ok, const std::string& what) const {
  if (!ok) throw ToolError(what + " on " + name_ + " failed: " + LastResultText());
}

std::string DeviceInfo(int32_t port) {
  PortSession session(port);
  char serial[16] = {};
  session.Check(GetSerialNumber(serial), "reading the serial number");
  IdentityRecord identity{};
  session.Check(GetTellvarVersionInfo(&identity), "reading the identity");
  DateTimeFields clock{};
  session.Check(GetDateTime(&clock), "reading the clock");
  int32_t memory1 = 0, memory2 = 0;
  session.Check(GetMemoryInformation(reinterpret_cast<intptr_t>(&memory1),
                                     reinterpret_cast<intptr_t>(&memory2)),
                "reading the memory information");
  char version[32] = {}, date[128] = {};
  GetSDKVersion(version, date);

  std::string out;
  out += Line("Port", session.name());
  out += Line("Serial number", Utf8FromCp1252(serial, sizeof serial));
  out += Line("Identity", Utf8FromCp1252(identity.identityText1, sizeof identity.identityText1) +
                              " / " +
                              Utf8FromCp1252(identity.identityText2, sizeof identity.identityText2));
  out += Line("Device library", Utf8FromCp1252(identity.versionText1, sizeof identity.versionText1));
  out += Line("Firmware", Utf8FromCp1252(identity.versionText2, sizeof identity.versionText2));
  out += Line("Identity values",
              std::to_string(identity.identityValue1) + ", " + std::to_string(identity.identityValue2));
  out += Line("Memory information", std::to_string(memory1) + ", " + std::to_string(memory2));
  out += Line("Clock", ClockText(clock));
  out += Line("SDK", Utf8FromCp1252(version, sizeof version) + " (" +
                         Utf8FromCp1252(date, sizeof date) + ")");
  return out;
}

std::string DeviceClock(int32_t port) {
  PortSession session(port);
  DateTimeFields clock{};
  session.Check(GetDateTime(&clock), "reading the clock");
  return ClockText(clock) + "\n";
}

std::string DeviceSetClock(int32_t port, const ClockOptions& options) {
  DateTimeFields f{};
  if (options.time.empty()) {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) throw ToolError("cannot read the host's local time");
    f = {local->tm_year + 1900, local->tm_mon + 1, local->tm_mday, local->tm_hour, local->tm_min,
         local->tm_sec};
  } else {
    char rest = 0;
    if (std::sscanf(options.time.c_str(), "%d-%d-%d %d:%d:%d%c", &f.year, &f.month, &f.day, &f.hour,
                    &f.minute, &f.second, &rest) != 6 ||
        f.month < 1 || f.month > 12 || f.day < 1 || f.day > DaysInMonth(f.year, f.month) ||
        f.hour < 0 || f.hour > 23 ||
        f.minute < 0 || f.minute > 59 || f.second < 0 || f.second > 59) {
      throw ToolError("--time: '" + options.time + "' is not a local time YYYY-MM-DD HH:MM:SS", 2);
    }
  }
  PortSession session(port);
  int32_t before = 0;
  GetLastResultCode(&before);
  if (!SetDateTime(&f)) {
    int32_t after = 0;
    GetLastResultCode(&after);
    // A refused time stamp sends nothing and keeps the previous result.
    if (after == before) throw ToolError("the SDK cannot make a time stamp of " + ClockText(f));
    session.Check(false, "setting the clock");
  }
  return "Clock of " + session.name() + " set to " + ClockText(f) + "\n";
}

std::string DeviceConfig(int32_t port) {
  PortSession session(port);
  ConfigInfoRecord config{};
  session.Check(GetConfigInfo(&config), "reading the configuration");
  return ConfigText(config);
}

std::string DeviceSetConfig(int32_t port, const SetConfigOptions& options) {
  struct ChannelSetting {
    int channel;
    int32_t code;
    int32_t interval;  // -1: keep
  };
  std::vector<ChannelSetting> settings;
  for (const std::string& text : options.channels) {
    int channel = 0, code = 0, interval = -1;
    char rest = 0;
    const int read = std::sscanf(text.c_str(), "%d=%d:%d%c", &channel, &code, &interval, &rest);
    const bool shapeOk = read == 2 || read == 3;
    if (!shapeOk || channel < 0 || channel > 4 || code < 0 || code > 24 ||
        (read == 3 && interval != 5 && interval != 10 && interval != 20 && interval != 30 &&
         interval != 60)) {
      throw ToolError("--channel: '" + text +
                          "' is not CHANNEL=CODE[:SECONDS] with channel 0-4, code 0-24 and "
                          "seconds 5, 10, 20, 30 or 60",
                      2);
    }
    if (options.progressive && channel == 0) {
      throw ToolError("--channel: '" + text + "' changes channel 0, which --progressive leaves as it is",
                      2);
    }
    settings.push_back({channel, code, read == 3 ? interval : -1});
  }

  PortSession session(port);
  ConfigInfoRecord c{};
  session.Check(GetConfigInfo(&c), "reading the configuration");
  for (size_t i = 0; i < options.speedBands.size() && i < 3; ++i) c.speedBands[i] = options.speedBands[i];
  for (size_t i = 0; i < options.brakeThresholds.size() && i < 2; ++i)
    c.brakeThresholds[i] = options.brakeThresholds[i];
  for (size_t i = 0; i < options.accelThresholds.size() && i < 2; ++i)
    c.accelThresholds[i] = options.accelThresholds[i];
  for (const ChannelSetting& s : settings) {
    c.paramCodes[s.channel] = s.code;
    if (s.interval >= 0) c.intervals[s.channel] = s.interval;
  }
  auto* set = options.progressive ? SetProgressiveConfigInfo : SetConfigInfo;
  const bool ok = set(c.speedBands[0], c.speedBands[1], c.speedBands[2], c.brakeThresholds[0],
                      c.brakeThresholds[1], c.accelThresholds[0], c.accelThresholds[1],
                      c.paramCodes[0], c.paramCodes[1], c.paramCodes[2], c.paramCodes[3],
                      c.paramCodes[4], c.intervals[0], c.intervals[1], c.intervals[2],
                      c.intervals[3], c.intervals[4], 0, 0);
  if (!ok) {
    int32_t code = 0;
    GetLastResultCode(&code);
    // The read before succeeded; a result still 0 means the SDK refused the
    // values without sending them.
    if (code == 0) {
      throw ToolError("the SDK refused the configuration: a channel's parameter code or interval "
                      "has no logger value (see tellvar device config)");
    }
    session.Check(false, "sending the configuration");
  }
  return "Configuration of " + session.name() + " sent\n" + ConfigText(c);
}

std::string DeviceSwitches(int32_t port, const SwitchOptions& options) {
  PortSession session(port);
  if (!options.led.empty()) session.Check(EnableLED(Switch(options.led)), "switching the LED");
  if (!options.beep.empty()) session.Check(EnableBeep(Switch(options.beep)), "switching the beep");
  if (!options.vinMode.empty())
    session.Check(EnableVinMode(Switch(options.vinMode)), "switching the VIN mode");
  if (options.carType >= 0)
    session.Check(SetCarType(static_cast<intptr_t>(options.carType)), "setting the car type");

  int32_t led = 0, beep = 0, vin = 0, car = 0, trouble = 0;
  session.Check(IsLEDEnabled(reinterpret_cast<intptr_t>(&led)), "reading the LED switch");
  session.Check(IsBeepEnabled(reinterpret_cast<intptr_t>(&beep)), "reading the beep switch");
  session.Check(IsVinModeEnabled(reinterpret_cast<intptr_t>(&vin)), "reading the VIN mode");
  session.Check(GetCarType(reinterpret_cast<intptr_t>(&car)), "reading the car type");
  session.Check(GetTroubleByte(reinterpret_cast<intptr_t>(&trouble)), "reading the trouble byte");
  auto onOff = [](int32_t v) { return std::string(v ? "on" : "off"); };
  return Line("LED", onOff(led)) + Line("Beep", onOff(beep)) + Line("VIN mode", onOff(vin)) +
         Line("Car type", std::to_string(car)) + Line("Trouble byte", std::to_string(trouble));
}

std::string DeviceClear(int32_t port, const std::string& what, int64_t value) {
  PortSession session(port);
  if (what == "logs") {
    session.Check(ClearLogs(), "clearing the log");
    return "Log of " + session.name() + " cleared\n";
  }
  if (what == "accidents") {
    session.Check(ClearAccidentLogs(), "clearing the accident log");
    return "Accident log of " + session.name() + " cleared\n";
  }
  session.Check(ClearTroubleCodes(static_cast<intptr_t>(value)), "clearing the trouble codes");
  return "Trouble codes of " + session.name() + " cleared\n";
}

}  // namespace tellvar
