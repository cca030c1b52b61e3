/*
 * Carries out the commands that talk to an attached logger and returns the text to print. Each
 * command opens a PortSession, makes its SDK calls and closes the port when the session goes out
 * of scope. The SDK calls take no handle and work on the one open port, and a call that returns
 * false goes through Check, which throws a ToolError with the SDK's last result text. The commands
 * that set the clock or the configuration check their options first, and the clear command asks
 * for confirmation first, so a refusal there happens before the port is opened.
 */
#include "device.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "TellvarSDK.h"
#include "log.h"
#include "parse.h"
#include "text.h"

namespace tellvar {
namespace {

// The SDK rolls a day past the month's end into the next month; refuse it instead.
int DaysInMonth(int year, int month) {
  // Indexed by month - 1, so the month must already be known to lie in 1 to 12; ParseClock tests
  // that first.
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Century years are leap years only when divisible by 400: 2000 has a February 29, 1900 does
  // not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

// Values line up at column 24: "Clock:" is 6 characters and gets 18 spaces. A label too long for
// that still gets one space before its value.
std::string Line(const std::string& label, const std::string& value) {
  std::string text = label + ":";
  text.resize(std::max<size_t>(text.size() + 1, 24), ' ');
  return text + value + "\n";
}

// Writes the same shape that ParseClock reads, so a time shown in a message can be given back to
// --time.
std::string ClockText(const DateTimeFields& f) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

// A negative code gives "-" without asking the SDK. The buffer starts zeroed because the call's
// result is not looked at.
std::string ParameterName(int32_t code) {
  if (code < 0) return "-";
  char name[128] = {};
  GetParameterName(code, name);
  return Utf8FromCp1252(name, sizeof name);
}

// Unlike a name, units that come back empty or as a placeholder are also shown as "-", so the
// table cell is not blank.
std::string ParameterUnits(int32_t code) {
  if (code < 0) return "-";
  char units[64] = {};
  GetParameterUnits(code, units);
  const std::string text = Utf8FromCp1252(units, sizeof units);
  return text.empty() || IsPlaceholder(text) ? "-" : text;
}

// The logger keeps its limits in its own units, whatever the SDK's unit
// selection: speeds in miles per hour, accelerations in m/s².
constexpr const char* kBandUnit = "mph";
// The two escapes are the UTF-8 bytes of the superscript 2. A hex escape takes in every hex digit
// that follows, so text added right after it must not begin with 0-9 or a-f.
constexpr const char* kThresholdUnit = "m/s\xC2\xB2";

// Shared by the command that reads the configuration and the one that sends it, so both show the
// same layout.
std::string ConfigText(const ConfigInfoRecord& c) {
  std::string out;
  out += Line("Speed bands", FixedNumber(c.speedBands[0], 1) + ", " + FixedNumber(c.speedBands[1], 1) +
                                 ", " + FixedNumber(c.speedBands[2], 1) + " " + kBandUnit);
  out += Line("Braking thresholds", FixedNumber(c.brakeThresholds[0], 2) + ", " +
                                        FixedNumber(c.brakeThresholds[1], 2) + " " + kThresholdUnit);
  out += Line("Accel thresholds", FixedNumber(c.accelThresholds[0], 2) + ", " +
                                      FixedNumber(c.accelThresholds[1], 2) + " " + kThresholdUnit);
  out += Line("Flag byte", std::to_string(c.flagByte));
  Table table({"Channel", "Code", "Parameter", "Units", "Interval"}, {true, true, false, false, true});
  for (int i = 0; i < 5; ++i) {
    // A negative interval is shown as "-" rather than as a number of seconds.
    table.AddRow({std::to_string(i), std::to_string(c.paramCodes[i]), ParameterName(c.paramCodes[i]),
                  ParameterUnits(c.paramCodes[i]),
                  c.intervals[i] < 0 ? "-" : std::to_string(c.intervals[i]) + " s"});
  }
  return out + table.Render("  ");
}

// Everything but "on" means off, the empty text included. Callers therefore test for empty first,
// where empty means the switch is to be left alone.
bool Switch(const std::string& value) { return value == "on"; }

// Digits only, of 1 to `most` of them (4 for a year).
bool Field(const std::string& text, size_t* at, size_t most, int32_t* value) {
  // Stops at the first character that is not a digit or after `most` digits. Given "123" with at
  // most 2, it reads 12 and leaves the 3, on which the caller's next Expect fails. The position
  // moves only on success.
  size_t end = *at;
  while (end < text.size() && end - *at < most && text[end] >= '0' && text[end] <= '9') ++end;
  if (end == *at) return false;
  int64_t parsed = 0;
  if (!ParseInteger(text.substr(*at, end - *at), 0, 9999, &parsed)) return false;
  *value = static_cast<int32_t>(parsed);
  *at = end;
  return true;
}

// The length is tested before the character is read, so text that ends early fails here; the
// position moves only on a match.
bool Expect(const std::string& text, size_t* at, char c) {
  if (*at >= text.size() || text[*at] != c) return false;
  ++*at;
  return true;
}

// "YYYY-MM-DD HH:MM:SS" exactly (one or two digits for all but the year), a
// date the calendar has and a time of day.
bool ParseClock(const std::string& text, DateTimeFields* f) {
  size_t at = 0;
  // The steps run left to right and stop at the first failure, each starting where the one before
  // left `at`. Testing at == 4 demands a four-digit year, and the last test refuses trailing text.
  // After a failure the fields may be partly filled.
  const bool shape = Field(text, &at, 4, &f->year) && at == 4 && Expect(text, &at, '-') &&
                     Field(text, &at, 2, &f->month) && Expect(text, &at, '-') &&
                     Field(text, &at, 2, &f->day) && Expect(text, &at, ' ') &&
                     Field(text, &at, 2, &f->hour) && Expect(text, &at, ':') &&
                     Field(text, &at, 2, &f->minute) && Expect(text, &at, ':') &&
                     Field(text, &at, 2, &f->second) && at == text.size();
  // The month is checked before DaysInMonth uses it as an index. Field yields no negative numbers,
  // so the time of day needs upper limits only. 2023-02-29 fails because that February has 28
  // days, and a second of 60 is refused.
  return shape && f->month >= 1 && f->month <= 12 && f->day >= 1 &&
         f->day <= DaysInMonth(f->year, f->month) && f->hour <= 23 && f->minute <= 59 &&
         f->second <= 59;
}

// std::tm counts years from 1900 and months from 0. The summer-time flag is dropped, so within a
// repeated hour the result no longer says which occurrence it was.
DateTimeFields FieldsOf(const std::tm& t) {
  return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

// The instant the SDK's SetDateTime gives local `f`: it asks the runtime's
// mktime to choose, as the tool does here in the same process.
int64_t SdkInstant(const DateTimeFields& f) {
  std::tm t{};
  t.tm_year = f.year - 1900;
  t.tm_mon = f.month - 1;
  t.tm_mday = f.day;
  t.tm_hour = f.hour;
  t.tm_min = f.minute;
  t.tm_sec = f.second;
  // A negative flag leaves it to mktime to decide whether summer time applies; 0 or 1 would impose
  // an answer and could give a different instant.
  t.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&t));
}

// Each set-config number: strict, finite, within what the logger can use.
double Limit(const std::string& option, const std::string& text, double low, double high,
             const std::string& what) {
  double value = 0;
  if (!ParseDecimal(text, &value)) {
    throw ToolError(option + ": '" + text + "' is not a decimal number", 2);
  }
  // The lower limit is excluded and the upper one included, so 0 is refused. Written as a negated
  // range, the test also refuses a NaN, for which every comparison is false.
  if (!(value > low && value <= high)) {
    throw ToolError(option + ": " + text + " is outside " + what, 2);
  }
  return value;
}

// The array is taken by reference so that N comes from its type: 3 for the speed bands, 2 for the
// thresholds. Equal neighbours are refused too, as in 30, 30, 50.
template <size_t N>
void Ascending(const std::string& option, const double (&values)[N], const std::string& what) {
  for (size_t i = 1; i < N; ++i) {
    if (!(values[i - 1] < values[i])) {
      throw ToolError(option + ": " + what + " must ascend, each above the one before", 2);
    }
  }
}


}  // namespace

// Reports whatever result the SDK holds now, so it has to be called right after the failing call,
// before another SDK call can replace that result.
std::string LastResultText() {
  int32_t code = 0;
  GetLastResultCode(&code);
  const int32_t length = GetLastResultCodeStringLength(code);
  // One byte more than the reported length leaves room for the terminating zero, and a negative
  // length counts as 0.
  std::vector<char> text(static_cast<size_t>(std::max(length, 0)) + 1, '\0');
  GetLastResultCodeStr(text.data());
  return Utf8FromCp1252(text.data(), text.size()) + " (result " + std::to_string(code) + ")";
}

// If opening fails the constructor throws, and the destructor does not run for an object that was
// never completed; only a port that was opened gets closed.
PortSession::PortSession(int32_t port) {
  if (!OpenCommPort(port)) {
    throw ToolError("cannot open the logger on port " + std::to_string(port) + ": " + LastResultText());
  }
  char name[64] = {};
  GetPortName(name);
  name_ = Utf8FromCp1252(name, sizeof name);
  // The name goes into every later message, so a port without one is called by its number.
  if (name_.empty()) name_ = "port " + std::to_string(port);
}

// Also runs when a command throws, so an error between opening and the end of the command does not
// leave the port open.
PortSession::~PortSession() { CloseCommPort(); }

void PortSession::Check(bool ok, const std::string& what) const {
  // The result text is fetched while the port is still open; the destructor closes it only once
  // the exception unwinds the command.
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
  // The SDK takes the addresses of the two variables as integers, so the compiler cannot check
  // their type: they must stay int32_t.
  session.Check(GetMemoryInformation(reinterpret_cast<intptr_t>(&memory1),
                                     reinterpret_cast<intptr_t>(&memory2)),
                "reading the memory information");
  char version[32] = {}, date[128] = {};
  GetSDKVersion(version, date);

  // All device reads are done before any text is built, so a failure gives an error and not half a
  // report.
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
  if (options.dst && options.noDst) throw ToolError("--dst and --no-dst exclude each other", 2);
  if (options.utc && (options.dst || options.noDst)) {
    throw ToolError("--utc names one instant: --dst and --no-dst do not apply", 2);
  }
  // Without --time the host clock already names one instant, and there is nothing for these flags
  // to decide.
  if (options.time.empty() && (options.utc || options.dst || options.noDst)) {
    throw ToolError("--utc, --dst and --no-dst apply to --time", 2);
  }
  // The instant meant, then the local time that the SDK takes.
  int64_t instant = 0;
  DateTimeFields given{};
  // The instant comes from the host clock, from a UTC time or from a local time. ParseClock runs
  // as the second condition and fills `given` for both branches after it.
  if (options.time.empty()) {
    instant = static_cast<int64_t>(std::time(nullptr));
  } else if (!ParseClock(options.time, &given)) {
    throw ToolError("--time: '" + options.time + "' is not a " +
                        (options.utc ? "UTC" : "local") + " time YYYY-MM-DD HH:MM:SS",
                    2);
  } else if (options.utc) {
    instant = UtcSeconds(given);
  } else {
    // A local time can have no reading when the clocks skip it, one normally, or two when they go
    // back over it. A negative count means the host could not work it out.
    LocalReading readings[2];
    int64_t before = 0;
    const int count = LocalReadings(given, readings, &before);
    if (count < 0) throw ToolError("--time: the host cannot place " + options.time + " in local time", 2);
    if (count == 0) {
      throw ToolError("--time: " + options.time +
                          " does not exist in local time (the clocks skip it when summer time "
                          "starts); give the time meant, or a UTC time with --utc",
                      2);
    }
    if (count == 2 && !options.dst && !options.noDst) {
      throw ToolError("--time: " + options.time + " occurs twice in local time (" +
                          OffsetName(readings[0].offset) + " and " + OffsetName(readings[1].offset) +
                          "); say which with --dst or --no-dst, or give a UTC time with --utc",
                      2);
    }
    int chosen = 0;
    // With two readings one of the flags is set by now, so comparing with options.dst is enough.
    // If the first reading is summer time and the second is not, --dst picks 0 and --no-dst picks
    // 1. With a single reading the flags have no effect.
    if (count == 2) chosen = readings[1].dst == options.dst ? 1 : 0;
    instant = readings[chosen].instant;
  }
  const auto t = static_cast<std::time_t>(instant);
  // Casting back shows whether time_t could hold the instant; a narrower type would change it.
  // localtime itself gives null for a year it cannot represent.
  const std::tm* local = static_cast<int64_t>(t) == instant ? std::localtime(&t) : nullptr;
  if (local == nullptr) throw ToolError("the host cannot show that time as local time", 2);
  // localtime returns storage that later time calls may overwrite, so the fields are copied before
  // LocalReadings and mktime run.
  const DateTimeFields f = FieldsOf(*local);
  int64_t offset = 0;
  {
    // The readings are worked out again from the final fields, because a UTC time or the host
    // clock can also fall in a repeated hour. The reading that matches the instant gives the
    // offset shown in the closing message.
    LocalReading readings[2];
    const int count = LocalReadings(f, readings, nullptr);
    for (int i = 0; i < count; ++i) {
      if (readings[i].instant == instant) offset = readings[i].offset;
    }
    // SetDateTime takes local fields: of a repeated hour, the runtime picks one.
    if (count == 2 && SdkInstant(f) != instant) {
      throw ToolError("the SDK sets a local time, and takes " + ClockText(f) + " as its " +
                          (SdkInstant(f) == readings[0].instant ? "first" : "second") +
                          " occurrence: it cannot set the other one; set the clock after the "
                          "repeated hour",
                      1);
    }
  }

  PortSession session(port);
  // Kept so that, if SetDateTime fails, an unchanged code can be told from a new one reported by
  // the device.
  int32_t before = 0;
  GetLastResultCode(&before);
  if (!SetDateTime(&f)) {
    int32_t after = 0;
    GetLastResultCode(&after);
    // A refused time stamp sends nothing and keeps the previous result.
    if (after == before) throw ToolError("the SDK cannot make a time stamp of " + ClockText(f));
    // Passing false makes Check throw, so the lines below run only after the clock was set.
    session.Check(false, "setting the clock");
  }
  // The logger's own answer is printed next to the time sent and not compared with it, since the
  // clock may have ticked on in between.
  DateTimeFields now{};
  session.Check(GetDateTime(&now), "reading the clock back");
  return "Clock of " + session.name() + " set to " + ClockText(f) + " local time (" +
         OffsetName(offset) + ")\n" + Line("The logger now reads", ClockText(now));
}

std::string DeviceConfig(int32_t port) {
  PortSession session(port);
  ConfigInfoRecord config{};
  session.Check(GetConfigInfo(&config), "reading the configuration");
  return ConfigText(config);
}

// The SDK takes the whole configuration in one call. The options are therefore checked first, then
// laid over the values read from the logger, and everything is sent back, so settings that were
// not given keep their values.
std::string DeviceSetConfig(int32_t port, const SetConfigOptions& options) {
  struct ChannelSetting {
    int channel;
    int32_t code;
    int32_t interval;  // -1: keep
  };
  std::vector<ChannelSetting> settings;
  for (const std::string& text : options.channels) {
    // CHANNEL=CODE[:SECONDS], each a plain decimal number in range.
    const size_t equals = text.find('=');
    // For "2=12:30" the equals sign is at 1 and the colon at 4, which gives channel 2, a code of 4
    // - 1 - 1 = 2 characters, 12, and 30 seconds. A colon before the equals sign is ruled out
    // first, since that length would wrap around.
    const size_t colon = text.find(':');
    int64_t channel = -1, code = -1, interval = -1;
    const bool hasInterval = colon != std::string::npos;
    const bool shapeOk =
        equals != std::string::npos && (!hasInterval || colon > equals) &&
        ParseInteger(text.substr(0, equals), 0, 4, &channel) &&
        ParseInteger(text.substr(equals + 1, hasInterval ? colon - equals - 1 : std::string::npos),
                     0, 24, &code) &&
        (!hasInterval || ParseInteger(text.substr(colon + 1), 5, 60, &interval));
    const int read = hasInterval ? 3 : 2;
    // The parser only holds the interval to 5 to 60, so 15 gets that far and is refused here
    // against the exact list.
    if (!shapeOk ||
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
    // Entries are kept in the order given, and a later one for the same channel wins. After 1=5:10
    // and 1=6 the channel has code 6 and still the interval 10, because -1 leaves the interval
    // alone.
    settings.push_back({static_cast<int>(channel), static_cast<int32_t>(code),
                        read == 3 ? static_cast<int32_t>(interval) : -1});
  }
  // The logger compares speeds with one-byte readings of up to 255 km/h and
  // accelerations with the change of such readings over a second.
  const double kMostMph = 255 / 1.609344;
  // 255 km/h is about 70.83 m/s, so gaining it within one second is about 70.83 m/s².
  const double kMostAccel = 255 / 3.6;
  double bands[3] = {}, brakes[2] = {}, accels[2] = {};
  const std::string bandRange = "what the logger uses: above 0 and at most " +
                                FixedNumber(kMostMph, 1) + " mph (255 km/h, the most a vehicle reports)";
  const std::string accelRange = "what the logger uses: above 0 and at most " +
                                 FixedNumber(kMostAccel, 1) +
                                 " m/s\xC2\xB2 (255 km/h gained or lost in a second)";
  // Values missing from a short list stay 0. Since each accepted value is above 0, Ascending then
  // refuses the list: 20 and 40 become 20, 40, 0.
  for (size_t i = 0; i < options.speedBands.size() && i < 3; ++i)
    bands[i] = Limit("--speed-bands", options.speedBands[i], 0, kMostMph, bandRange);
  for (size_t i = 0; i < options.brakeThresholds.size() && i < 2; ++i)
    brakes[i] = Limit("--brake-thresholds", options.brakeThresholds[i], 0, kMostAccel, accelRange);
  for (size_t i = 0; i < options.accelThresholds.size() && i < 2; ++i)
    accels[i] = Limit("--accel-thresholds", options.accelThresholds[i], 0, kMostAccel, accelRange);
  // Tested only for options that were given; untouched arrays are all zeros and would fail the
  // ascending test.
  if (!options.speedBands.empty()) Ascending("--speed-bands", bands, "the three speed bands");
  if (!options.brakeThresholds.empty())
    Ascending("--brake-thresholds", brakes, "the hard and extreme braking thresholds");
  if (!options.accelThresholds.empty())
    Ascending("--accel-thresholds", accels, "the hard and extreme acceleration thresholds");

  PortSession session(port);
  ConfigInfoRecord c{};
  session.Check(GetConfigInfo(&c), "reading the configuration");
  // Only given options overwrite what was read. An empty list makes the loop run zero times.
  for (size_t i = 0; i < options.speedBands.size() && i < 3; ++i) c.speedBands[i] = bands[i];
  for (size_t i = 0; i < options.brakeThresholds.size() && i < 2; ++i) c.brakeThresholds[i] = brakes[i];
  for (size_t i = 0; i < options.accelThresholds.size() && i < 2; ++i) c.accelThresholds[i] = accels[i];
  for (const ChannelSetting& s : settings) {
    c.paramCodes[s.channel] = s.code;
    if (s.interval >= 0) c.intervals[s.channel] = s.interval;
  }
  // Both functions take the same arguments, so one call serves either. With --progressive, channel
  // 0 goes back as it was read, because settings for it were refused above.
  auto* set = options.progressive ? SetProgressiveConfigInfo : SetConfigInfo;
  // The arguments go by position and many share a type, so a swapped pair would compile without
  // complaint.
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
  // Shows the values that were sent; unlike after setting the clock, nothing is read back from the
  // logger.
  return "Configuration of " + session.name() + " sent\n" + ConfigText(c);
}

// Applies the given switches one after another, then reads all of them back, so the report shows
// the logger's state and not the request. If a step fails, the ones before it have already taken
// effect.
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
  // Any nonzero value counts as on.
  auto onOff = [](int32_t v) { return std::string(v ? "on" : "off"); };
  return Line("LED", onOff(led)) + Line("Beep", onOff(beep)) + Line("VIN mode", onOff(vin)) +
         Line("Car type", std::to_string(car)) + Line("Trouble byte", std::to_string(trouble));
}

std::string DeviceClear(int32_t port, const std::string& what, int64_t value, bool confirmed) {
  // Whatever is neither "logs" nor "accidents" means the trouble codes, here and in the branches
  // at the end; the two must agree, or the prompt would name the wrong memory.
  const std::string erased = what == "logs"        ? "the log"
                             : what == "accidents" ? "the accident log"
                                                   : "the trouble codes";
  if (!confirmed) {
    // The question goes to standard error and the answer comes from standard input, so both must
    // be terminals. Standard output may be redirected.
    if (!isatty(0) || !isatty(2)) {
      throw ToolError("device clear erases " + erased +
                          " in the logger's memory: give --yes to confirm (nobody at a terminal "
                          "to ask)",
                      2);
    }
    std::fprintf(stderr, "Erase %s on port %d? It cannot be undone. Type yes to erase: ",
                 erased.c_str(), static_cast<int>(port));
    std::fflush(stderr);
    char answer[16] = {};
    // Only "yes" followed by Enter passes. "y", "YES", a longer line and the end of input all
    // leave the memory untouched.
    if (std::fgets(answer, sizeof answer, stdin) == nullptr || std::strcmp(answer, "yes\n") != 0) {
      throw ToolError("not confirmed: nothing was erased");
    }
  }
  // Opened after the answer, so the port is not held while the question waits.
  PortSession session(port);
  if (what == "logs") {
    session.Check(ClearLogs(), "clearing the log");
    return "Log of " + session.name() + " cleared\n";
  }
  if (what == "accidents") {
    session.Check(ClearAccidentLogs(), "clearing the accident log");
    return "Accident log of " + session.name() + " cleared\n";
  }
  // Only this branch uses `value`.
  session.Check(ClearTroubleCodes(static_cast<intptr_t>(value)), "clearing the trouble codes");
  return "Trouble codes of " + session.name() + " cleared\n";
}

}  // namespace tellvar
