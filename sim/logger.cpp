/*
 * Simulates a data logger in process: the Tellvar functions act on one shared Logger instead of on
 * hardware. Opening the port rereads the fail rules and, until a load has succeeded, fills the
 * memory from a file or a generated scenario. The other device operations pass through Enter,
 * which applies the fail rules and then the port check. Clock and configuration changes are
 * appended to the log as records; TellvarGetLogBuffer hands the log and both accident areas out as
 * heap images, and the record getters decode such images even with the port closed. Guarded turns
 * exceptions into result codes at this boundary.
 */
#include "sim/logger.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <new>
#include <stdexcept>

#include "sim/bytes.h"
#include "sim/image.h"
#include "sim/scenario.h"

namespace tv::sim {
namespace {

// The member defaults and the constructor together are the settings of a fresh logger. Closing the
// port resets only open and portName, so memory, clock and settings survive a close and reopen.
struct Logger {
  bool environmentRead = false;
  FailPlan fails;
  bool open = false;
  // The longest name, "COM255", takes 7 bytes with its terminator.
  char portName[8] = "";
  // Once true, later opens skip LoadMemory, so changes to the memory and clock variables have no
  // effect until the state is reset.
  bool memoryLoaded = false;
  Memory memory;
  int64_t clockOffset = 0;  // logger clock minus host clock, in seconds
  ConfigBlock config{};
  // Reported by TellvarGetConfiguration; the configuration setters replace only config and leave
  // this alone.
  uint8_t flagByte = 0x01;
  int32_t led = 1;
  int32_t beep = 1;
  int32_t vinMode = 0;
  int32_t carType = 1;
  // Counted when memory is loaded, from 0 to 255; records appended or cleared later do not change
  // it.
  int32_t troubleByte = 0;

  // The copy sizes come from the local arrays, so those must never grow longer than the matching
  // ConfigBlock fields.
  Logger() {
    const double bands[3] = {30.0, 50.0, 70.0};
    const uint32_t pids[5] = {0x0D, 0x0C, 0x05, 0x04, 0x11};
    const uint32_t flags[5] = {1, 1, 2, 4, 8};
    std::memcpy(config.speedBandsMph, bands, sizeof bands);
    config.brakeThresholds[0] = 3.5;
    config.brakeThresholds[1] = 6.0;
    config.accelThresholds[0] = 3.0;
    config.accelThresholds[1] = 5.0;
    std::memcpy(config.pids, pids, sizeof pids);
    std::memcpy(config.intervalFlags, flags, sizeof flags);
  }
};

// A function-local static is built on first use, so callers do not depend on the initialisation
// order of other statics.
Logger& State() {
  static Logger logger;
  return logger;
}

int64_t HostNow() { return static_cast<int64_t>(std::time(nullptr)); }

// Keeping an offset lets the simulated clock run on with the host's. Set to 5000 when the host
// reads 1000, the offset is 4000, and ten seconds later this gives 5010. The cast wraps the sum
// modulo 2^32.
uint32_t Clock(const Logger& s) { return static_cast<uint32_t>(HostNow() + s.clockOffset); }

// An unset variable means no rules. The flag is set last, so if loading throws, the next call
// tries again.
void ReadFailRules(Logger& s) {
  const char* text = std::getenv("TELLVAR_SIM_FAIL");
  s.fails.Load(text != nullptr ? text : "");
  s.environmentRead = true;
}

// The fail rule and port checks every device operation starts with.
int32_t Enter(const char* function, bool needsPort = true) {
  Logger& s = State();
  // Covers operations called before the first open, which would otherwise run without the rules.
  if (!s.environmentRead) ReadFailRules(s);
  // Checked ahead of the port, so a rule can fail a call, and the call is counted, even while the
  // port is closed.
  if (const int32_t code = s.fails.Check(function)) return code;
  return needsPort && !s.open ? kPortNotOpen : kOk;
}

// Runs body and keeps exceptions from leaving the noexcept functions, where they would end the
// program. A lambda's deduced return type must agree at each return, hence the casts to int32_t in
// the callers.
template <typename F>
int32_t Guarded(F&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return kAllocationFailed;
  } catch (const std::length_error&) {
    // LogBody::Append throws this for an oversized payload or body, and EncodeAccidentImage for
    // more than 65535 records.
    return kLogMemoryFull;
  } catch (...) {
    return kInternalError;
  }
}

// The payload is just the stamp, so one such record adds 3 + 4 = 7 bytes to the log body.
void AppendStamped(Logger& s, uint8_t type, uint32_t stamp) {
  uint8_t payload[4];
  StoreU32(payload, stamp);
  s.memory.log.Append(type, payload, sizeof payload);
}

// Logs the old and new settings side by side, then adopts the new ones. The payload holds the
// stamp at 0, zeros at 4 to 7, the old block at 8 and the new one at 104. That leaves 96 bytes for
// each block, the size of seven 8-byte doubles and ten 4-byte integers.
void AppendConfigChange(Logger& s, const ConfigBlock& after) {
  uint8_t payload[200] = {};
  StoreU32(payload, Clock(s));
  const auto a = EncodeConfigBlock(s.config);
  const auto b = EncodeConfigBlock(after);
  std::memcpy(payload + 8, a.data(), a.size());
  std::memcpy(payload + 104, b.data(), b.size());
  s.memory.log.Append(kRecordConfigurationChanged, payload, sizeof payload);
  // Comes after the append: if that throws because the log is full, the old configuration stays in
  // force and matches the log.
  s.config = after;
}

// Steps from header to header without looking at payloads: a record with a 2-byte payload moves
// pos by 3 + 2 = 5. The loop condition keeps the type byte and both length bytes inside the body.
int32_t CountTroubleCodes(const LogBody& log) {
  const std::vector<uint8_t>& body = log.bytes();
  int32_t n = 0;
  for (size_t pos = 0; pos + kRecordHeaderSize <= body.size();
       pos += kRecordHeaderSize + LoadU16(&body[pos + 1])) {
    // Stops counting at 255 so that the result fits in one byte.
    if (body[pos] == 15 && n < 255) ++n;
  }
  return n;
}

// Accepts plain digits only, with no sign or spaces, and leaves *stamp alone on failure.
bool ParseStamp(const char* text, uint32_t* stamp) {
  if (*text == '\0') return false;
  uint64_t v = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return false;
    v = v * 10 + static_cast<uint64_t>(*p - '0');
    // Testing after each digit keeps v far from 64-bit overflow. "4294967295" passes, "4294967296"
    // does not.
    if (v > std::numeric_limits<uint32_t>::max()) return false;
  }
  *stamp = static_cast<uint32_t>(v);
  return true;
}

// Works on a local Memory and touches the logger only once nothing can be refused any more, so
// after a bad clock setting or a failed file load the next open starts afresh.
int32_t LoadMemory(Logger& s) {
  const char* clockText = std::getenv("TELLVAR_SIM_CLOCK");
  uint32_t clockAtLoad = 0;
  // A variable that is set but empty counts as unset, here and for the memory path below.
  const bool clockSet = clockText != nullptr && *clockText != '\0';
  if (clockSet && !ParseStamp(clockText, &clockAtLoad)) return kBadClockSetting;
  Memory memory;
  const char* path = std::getenv("TELLVAR_SIM_MEMORY");
  if (path != nullptr && *path != '\0') {
    const int32_t rc = LoadMemoryFile(path, &memory);
    if (rc != kOk) return rc;
  } else {
    GenerateScenario(ScenarioOptions{}, &memory);
  }
  s.memory = std::move(memory);
  s.memoryLoaded = true;
  // Must read s.memory, since the local object has been moved from.
  s.troubleByte = CountTroubleCodes(s.memory.log);
  // The configured stamp is the logger's time at this moment and advances from here; without one
  // the logger follows the host clock.
  s.clockOffset = clockSet ? static_cast<int64_t>(clockAtLoad) - HostNow() : 0;
  return kOk;
}

// The caller passes the address of an int32_t as an integer. memcpy writes its four bytes without
// requiring alignment.
int32_t WriteQuery(intptr_t address, int32_t value) {
  if (address == 0) return kBadArgument;
  std::memcpy(reinterpret_cast<void*>(address), &value, sizeof value);
  return kOk;
}

// Asks for at least one byte, so a null result means a failed allocation and never merely empty
// data. The caller must release the block with free.
void* HeapCopy(const void* data, size_t length) {
  void* block = std::malloc(length > 0 ? length : 1);
  if (block != nullptr && length > 0) std::memcpy(block, data, length);
  return block;
}

// Takes an optional sign and digits, and accepts low and high themselves. *value is written only
// on success.
bool ParseDecimal(std::string_view text, int64_t low, int64_t high, int64_t* value) {
  size_t i = 0;
  bool negative = false;
  // Both signs are skipped, but only '-' sets negative. A sign with nothing after it is refused by
  // the next line, as is empty text.
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Bounds the magnitude before the sign is applied. For "-2147483648" v reaches 2147483648,
    // which is allowed here, and after negation equals the int32_t minimum.
    if (v > (int64_t{1} << 32)) return false;
  }
  if (negative) v = -v;
  if (v < low || v > high) return false;
  *value = v;
  return true;
}

// Strips spaces and tabs only. The result still points into the caller's text, which must outlive
// it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

// Reads comma-separated entries of the form name=code or name@call=code. With
// "TellvarSetTime@2=-5, TellvarClearLogs=7" the second TellvarSetTime returns -5 and each
// TellvarClearLogs returns 7. Malformed entries are skipped without a message, and the rest still
// count.
std::vector<FailRule> ParseFailRules(std::string_view text) {
  std::vector<FailRule> rules;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const std::string_view entry = Trim(text.substr(0, comma));
    // The last entry has no comma; emptying the text then ends the loop.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const size_t equals = entry.find('=');
    if (equals == std::string_view::npos) continue;
    std::string_view name = Trim(entry.substr(0, equals));
    int64_t code = 0;
    // A code of 0 is dropped because FailPlan::Check returns 0 to mean that no rule applies.
    if (!ParseDecimal(Trim(entry.substr(equals + 1)), std::numeric_limits<int32_t>::min(),
                      std::numeric_limits<int32_t>::max(), &code) ||
        code == 0) {
      continue;
    }
    // Stays 0 when there is no '@', which Check takes as every call; an explicit call number
    // therefore starts at 1.
    int64_t call = 0;
    const size_t at = name.find('@');
    if (at != std::string_view::npos) {
      // ParseDecimal would accept a plus sign, so one right after '@' is refused separately.
      // Indexing at + 1 is valid there because the parse has already found a digit beyond it.
      if (!ParseDecimal(Trim(name.substr(at + 1)), 1, std::numeric_limits<uint32_t>::max(), &call) ||
          name[at + 1] == '+') {
        continue;
      }
      name = Trim(name.substr(0, at));
    }
    if (name.empty()) continue;
    rules.push_back(FailRule{std::string(name), static_cast<uint32_t>(call), static_cast<int32_t>(code)});
  }
  return rules;
}

// Also restarts the call counts. Each TellvarOpenPort comes through here, so call numbers in rules
// count from the latest open, and that open is itself call 1.
void FailPlan::Load(std::string_view text) {
  rules_ = ParseFailRules(text);
  counts_.clear();
}

// Counts this call of the function, then returns the code of the first matching rule, or 0. Calls
// are counted even for functions without a rule, but not while the rule list is empty.
int32_t FailPlan::Check(std::string_view function) {
  if (rules_.empty()) return 0;
  uint32_t* count = nullptr;
  for (auto& entry : counts_) {
    if (entry.first == function) count = &entry.second;
  }
  if (count == nullptr) {
    counts_.emplace_back(std::string(function), 0);
    // The pointer is taken after emplace_back, since growing the list may move its entries.
    count = &counts_.back().second;
  }
  ++*count;
  // Text order decides: "F@2=5,F=9" gives 9, 5, 9 for three calls of F, while "F=9,F@2=5" gives 9
  // each time.
  for (const FailRule& rule : rules_) {
    if (rule.function == function && (rule.call == 0 || rule.call == *count)) return rule.code;
  }
  return 0;
}

// Also clears environmentRead and memoryLoaded, so the environment is read again on next use.
void ResetLoggerForTesting() { State() = Logger(); }

// Marks the memory as loaded, so a following open keeps it and reads neither the memory nor the
// clock variable. The clock offset stays as it was.
void LoadMemoryForTesting(Memory memory) {
  Logger& s = State();
  s.memory = std::move(memory);
  s.memoryLoaded = true;
  s.troubleByte = CountTroubleCodes(s.memory.log);
}

// Refers to the live state, so later operations show through the reference.
const Memory& MemoryForTesting() { return State().memory; }

// Does without Enter because it rereads the rules on each call and needs no open port. Opening
// while already open succeeds and just replaces the port name.
int32_t TellvarOpenPort(int32_t port) noexcept {
  return Guarded([&] {
    Logger& s = State();
    ReadFailRules(s);
    if (const int32_t code = s.fails.Check("TellvarOpenPort")) return code;
    if (port < 1 || port > 255) return static_cast<int32_t>(kInvalidPort);
    // A failed load returns before open is set; a port that was closed stays closed.
    if (!s.memoryLoaded) {
      const int32_t rc = LoadMemory(s);
      if (rc != kOk) return rc;
    }
    s.open = true;
    std::snprintf(s.portName, sizeof s.portName, "COM%d", static_cast<int>(port));
    return static_cast<int32_t>(kOk);
  });
}

// Closing a port that is not open returns kPortNotOpen, through Enter.
int32_t TellvarClosePort() noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarClosePort")) return rc;
    Logger& s = State();
    s.open = false;
    s.portName[0] = '\0';
    return static_cast<int32_t>(kOk);
  });
}

// Points into the shared state, so the text changes with the next open or close and is empty while
// closed. There is no result code to return, so no fail rule is checked.
const char* TellvarPortName() noexcept {
  Logger& s = State();
  if (!s.environmentRead) Guarded([&] { ReadFailRules(s); return 0; });
  return s.portName;
}

const char* TellvarResultDescription(int32_t code) noexcept {
  Logger& s = State();
  if (!s.environmentRead) Guarded([&] { ReadFailRules(s); return 0; });
  return ResultDescription(code);
}

int32_t TellvarGetSerialNumberAndTime(char* text, uint32_t* timeStamp) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarGetSerialNumberAndTime")) return rc;
    // Both pointers are checked before either is written, so a refused call leaves no half-filled
    // output.
    if (text == nullptr || timeStamp == nullptr) return static_cast<int32_t>(kBadArgument);
    // The caller's buffer must have room for sizeof kSerialNumber bytes.
    std::memcpy(text, kSerialNumber, sizeof kSerialNumber);
    *timeStamp = Clock(State());
    return static_cast<int32_t>(kOk);
  });
}

namespace {

// The record carries the new time, not the old one. It is appended first, so if the log is full
// the clock stays unchanged.
int32_t SetClock(const char* function, uint32_t timeStamp) {
  return Guarded([&] {
    if (const int32_t rc = Enter(function)) return rc;
    Logger& s = State();
    AppendStamped(s, kRecordClockChanged, timeStamp);
    s.clockOffset = static_cast<int64_t>(timeStamp) - HostNow();
    return static_cast<int32_t>(kOk);
  });
}

// Stores the value cut to 32 bits and not limited to 0 or 1, so the query returns what was set. No
// log record is written.
int32_t SetSwitch(const char* function, int32_t Logger::*field, intptr_t value) {
  return Guarded([&] {
    if (const int32_t rc = Enter(function)) return rc;
    State().*field = static_cast<int32_t>(value);
    return static_cast<int32_t>(kOk);
  });
}

// Here value is not a setting but the address of the int32_t that receives one.
int32_t QuerySwitch(const char* function, int32_t Logger::*field, intptr_t value) {
  return Guarded([&] {
    if (const int32_t rc = Enter(function)) return rc;
    return WriteQuery(value, State().*field);
  });
}

}  // namespace

int32_t TellvarSetTime(uint32_t timeStamp) noexcept { return SetClock("TellvarSetTime", timeStamp); }

// Does the same as TellvarSetTime, but fail rules match and count it under its own name.
int32_t TellvarSetProgressiveTime(uint32_t timeStamp) noexcept {
  return SetClock("TellvarSetProgressiveTime", timeStamp);
}

int32_t TellvarGetIdentityInformation(char* text1, char* text2, int32_t* version1,
                                      int32_t* version2, int32_t* version3, int32_t* version4,
                                      int32_t* version5, int32_t* version6, int32_t* value1,
                                      int32_t* value2) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarGetIdentityInformation")) return rc;
    // All ten pointers are tested before the first write. The text buffers must hold the full size
    // of the constants copied below.
    if (!text1 || !text2 || !version1 || !version2 || !version3 || !version4 || !version5 ||
        !version6 || !value1 || !value2) {
      return static_cast<int32_t>(kBadArgument);
    }
    std::memcpy(text1, kIdentityText1, sizeof kIdentityText1);
    std::memcpy(text2, kIdentityText2, sizeof kIdentityText2);
    *version1 = 1;
    *version2 = 7;
    *version3 = 2;
    *version4 = 3;
    *version5 = 0;
    *version6 = 1;
    *value1 = kIdentityValue1;
    *value2 = kIdentityValue2;
    return static_cast<int32_t>(kOk);
  });
}

int32_t TellvarGetConfiguration(double* speedBand1, double* speedBand2, double* speedBand3,
                                double* brakeThreshold1, double* brakeThreshold2,
                                double* accelThreshold1, double* accelThreshold2, int32_t* pid0,
                                int32_t* pid1, int32_t* pid2, int32_t* pid3, int32_t* pid4,
                                int32_t* flag0, int32_t* flag1, int32_t* flag2, int32_t* flag3,
                                int32_t* flag4, uint8_t* flagByte) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarGetConfiguration")) return rc;
    // Gathering the pointers in arrays lets all of them be checked before anything is written;
    // their order must match values below.
    double* doubles[7] = {speedBand1, speedBand2, speedBand3, brakeThreshold1,
                          brakeThreshold2, accelThreshold1, accelThreshold2};
    int32_t* pids[5] = {pid0, pid1, pid2, pid3, pid4};
    int32_t* flags[5] = {flag0, flag1, flag2, flag3, flag4};
    for (double* p : doubles) if (p == nullptr) return static_cast<int32_t>(kBadArgument);
    for (int32_t* p : pids) if (p == nullptr) return static_cast<int32_t>(kBadArgument);
    for (int32_t* p : flags) if (p == nullptr) return static_cast<int32_t>(kBadArgument);
    if (flagByte == nullptr) return static_cast<int32_t>(kBadArgument);
    const Logger& s = State();
    const ConfigBlock& c = s.config;
    const double values[7] = {c.speedBandsMph[0], c.speedBandsMph[1], c.speedBandsMph[2],
                              c.brakeThresholds[0], c.brakeThresholds[1],
                              c.accelThresholds[0], c.accelThresholds[1]};
    for (int i = 0; i < 7; ++i) *doubles[i] = values[i];
    for (int i = 0; i < 5; ++i) {
      *pids[i] = static_cast<int32_t>(c.pids[i]);
      *flags[i] = static_cast<int32_t>(c.intervalFlags[i]);
    }
    *flagByte = s.flagByte;
    return static_cast<int32_t>(kOk);
  });
}

// Values are taken without range checks, and a change record is logged even when they equal the
// current settings.
int32_t TellvarSetConfiguration(double speedBand1, double speedBand2, double speedBand3,
                                double brakeThreshold1, double brakeThreshold2,
                                double accelThreshold1, double accelThreshold2, int32_t pid0,
                                int32_t pid1, int32_t pid2, int32_t pid3, int32_t pid4,
                                int32_t flag0, int32_t flag1, int32_t flag2, int32_t flag3,
                                int32_t flag4) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarSetConfiguration")) return rc;
    Logger& s = State();
    // Aggregate initialisation goes by position, so the groups must follow the field order of
    // ConfigBlock.
    const ConfigBlock after = {
        {speedBand1, speedBand2, speedBand3},
        {brakeThreshold1, brakeThreshold2},
        {accelThreshold1, accelThreshold2},
        {static_cast<uint32_t>(pid0), static_cast<uint32_t>(pid1), static_cast<uint32_t>(pid2),
         static_cast<uint32_t>(pid3), static_cast<uint32_t>(pid4)},
        {static_cast<uint32_t>(flag0), static_cast<uint32_t>(flag1), static_cast<uint32_t>(flag2),
         static_cast<uint32_t>(flag3), static_cast<uint32_t>(flag4)}};
    AppendConfigChange(s, after);
    return static_cast<int32_t>(kOk);
  });
}

// Takes no pid0 or flag0: the first slot keeps its current values, so a fresh logger stays at 0x0D
// and 1 there.
int32_t TellvarSetProgressiveConfiguration(double speedBand1, double speedBand2,
                                           double speedBand3, double brakeThreshold1,
                                           double brakeThreshold2, double accelThreshold1,
                                           double accelThreshold2, int32_t pid1, int32_t pid2,
                                           int32_t pid3, int32_t pid4, int32_t flag1,
                                           int32_t flag2, int32_t flag3, int32_t flag4) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarSetProgressiveConfiguration")) return rc;
    Logger& s = State();
    const ConfigBlock& c = s.config;
    const ConfigBlock after = {
        {speedBand1, speedBand2, speedBand3},
        {brakeThreshold1, brakeThreshold2},
        {accelThreshold1, accelThreshold2},
        {c.pids[0], static_cast<uint32_t>(pid1), static_cast<uint32_t>(pid2),
         static_cast<uint32_t>(pid3), static_cast<uint32_t>(pid4)},
        {c.intervalFlags[0], static_cast<uint32_t>(flag1), static_cast<uint32_t>(flag2),
         static_cast<uint32_t>(flag3), static_cast<uint32_t>(flag4)}};
    AppendConfigChange(s, after);
    return static_cast<int32_t>(kOk);
  });
}

int32_t TellvarEnableLED(intptr_t value) noexcept {
  return SetSwitch("TellvarEnableLED", &Logger::led, value);
}
int32_t TellvarLEDIsEnabled(intptr_t value) noexcept {
  return QuerySwitch("TellvarLEDIsEnabled", &Logger::led, value);
}
int32_t TellvarEnableBeep(intptr_t value) noexcept {
  return SetSwitch("TellvarEnableBeep", &Logger::beep, value);
}
int32_t TellvarBeepIsEnabled(intptr_t value) noexcept {
  return QuerySwitch("TellvarBeepIsEnabled", &Logger::beep, value);
}
int32_t TellvarEnableVinMode(intptr_t value) noexcept {
  return SetSwitch("TellvarEnableVinMode", &Logger::vinMode, value);
}
int32_t TellvarVinModeIsEnabled(intptr_t value) noexcept {
  return QuerySwitch("TellvarVinModeIsEnabled", &Logger::vinMode, value);
}
int32_t TellvarSetCarType(intptr_t value) noexcept {
  return SetSwitch("TellvarSetCarType", &Logger::carType, value);
}
int32_t TellvarGetCarType(intptr_t value) noexcept {
  return QuerySwitch("TellvarGetCarType", &Logger::carType, value);
}
int32_t TellvarGetTroubleByte(intptr_t value) noexcept {
  return QuerySwitch("TellvarGetTroubleByte", &Logger::troubleByte, value);
}

// Ignores its argument and resets only the count; the type 15 records remain in the log.
int32_t TellvarClearTroubleCodes(intptr_t) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarClearTroubleCodes")) return rc;
    State().troubleByte = 0;
    return static_cast<int32_t>(kOk);
  });
}

int32_t TellvarGetMemoryInformation(intptr_t value1, intptr_t value2) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarGetMemoryInformation")) return rc;
    if (value1 == 0 || value2 == 0) return static_cast<int32_t>(kBadArgument);
    const Memory& m = State().memory;
    const size_t used = m.log.imageSize();
    // The log body may reach 2^32 - 1 bytes, more than an int32_t holds, so the reported size
    // stops at 2147483647.
    const size_t limit = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    WriteQuery(value1, static_cast<int32_t>(used < limit ? used : limit));
    // This is a number of records over both areas, not bytes as in the first value.
    WriteQuery(value2, static_cast<int32_t>(m.areas[0].size() + m.areas[1].size()));
    return static_cast<int32_t>(kOk);
  });
}

int32_t TellvarClearLogs() noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarClearLogs")) return rc;
    Logger& s = State();
    s.memory.log.Clear();
    // Must follow Clear, which would otherwise remove it. A cleared log thus holds one record, and
    // its image is 16 + 7 = 23 bytes.
    AppendStamped(s, kRecordLoggerCleared, Clock(s));
    return static_cast<int32_t>(kOk);
  });
}

// Unlike TellvarClearLogs, leaves no record of the clearing in the log.
int32_t TellvarClearAccidentLogs() noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarClearAccidentLogs")) return rc;
    Logger& s = State();
    s.memory.areas[0].clear();
    s.memory.areas[1].clear();
    return static_cast<int32_t>(kOk);
  });
}

// On success the caller owns three malloc blocks; on failure the output pointers are not written.
int32_t TellvarGetLogBuffer(int32_t which, void** logBuffer, void** accidentBuffer1,
                            void** accidentBuffer2) noexcept {
  // Kept outside the lambda so that blocks already allocated can be freed after an exception as
  // well as after an error code.
  void* blocks[3] = {nullptr, nullptr, nullptr};
  const int32_t rc = Guarded([&] {
    if (const int32_t code = Enter("TellvarGetLogBuffer")) return code;
    if (which != 1 || !logBuffer || !accidentBuffer1 || !accidentBuffer2) {
      return static_cast<int32_t>(kBadArgument);
    }
    Logger& s = State();
    blocks[0] = std::malloc(s.memory.log.imageSize());
    if (blocks[0] == nullptr) return static_cast<int32_t>(kAllocationFailed);
    s.memory.log.WriteImage(static_cast<uint8_t*>(blocks[0]));
    for (int i = 0; i < 2; ++i) {
      const std::vector<uint8_t> image = EncodeAccidentImage(s.memory.areas[i]);
      blocks[1 + i] = HeapCopy(image.data(), image.size());
      if (blocks[1 + i] == nullptr) return static_cast<int32_t>(kAllocationFailed);
    }
    // Comes after the image is written, so this download shows up in the next image and not in its
    // own. If the append throws, the finished blocks are freed below.
    AppendStamped(s, kRecordLogsDownloaded, Clock(s));
    return static_cast<int32_t>(kOk);
  });
  if (rc != kOk) {
    // Entries not yet allocated are still null, which free ignores.
    for (void* block : blocks) std::free(block);
    return rc;
  }
  *logBuffer = blocks[0];
  *accidentBuffer1 = blocks[1];
  *accidentBuffer2 = blocks[2];
  return kOk;
}

// Passes false to Enter because only the image is needed, not the device. The image must be the
// start of a heap block, whose usable size bounds the reading.
int32_t TellvarGetLogRecords(const void* image, LogRecordEntry** entries, int32_t* count) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarGetLogRecords", false)) return rc;
    return DeliverLogRecordsFromHeap(image, entries, count);
  });
}

// Has the same heap block requirement as TellvarGetLogRecords and likewise works with the port
// closed, though fail rules still apply.
int32_t TellvarGetAccidentLogRecords(const void* image, AccidentLogRecord** records,
                                     int32_t* count) noexcept {
  return Guarded([&] {
    if (const int32_t rc = Enter("TellvarGetAccidentLogRecords", false)) return rc;
    return DeliverAccidentRecordsFromHeap(image, records, count);
  });
}

}  // namespace tv::sim
