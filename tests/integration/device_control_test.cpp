// Identity, clock, switches and configuration against the simulated logger,
// called in-process through a device table filled from its functions.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "device/device.h"
#include "sim/logger.h"
#include "sim/platform/sim_platform.h"

namespace {

// Drives the SDK's device exports against the simulated logger and checks each change by reading
// it back, through the matching getter or through the activity entry the logger writes for it. The
// fixture clears any failure rule, resets the logger, swaps in the device table and opens the
// port, in that order, because opening the port is what reads the rule. NewestActivityCode ties
// the tests together: it downloads the log afresh and returns its last entry. The logger notes a
// download only after handing over the data, so that note shows up in the next download.
const tv::DeviceApi kSimulatedLogger = {
#define TELLVAR_DEVICE_FUNCTION(name) &tv::sim::name,
#include "device/device_functions.inc"
#undef TELLVAR_DEVICE_FUNCTION
};

int32_t ResultCode() {
  int32_t code = 0;
  GetLastResultCode(&code);
  return code;
}

class DeviceControl : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("TELLVAR_SIM_MEMORY")) GTEST_SKIP() << "needs the built-in memory";
    tv::sim::platform::SetEnvironment("TELLVAR_SIM_FAIL", nullptr);
    tv::sim::ResetLoggerForTesting();
    previous_ = tv::SetDeviceForTesting(&kSimulatedLogger);
    ClearAllLogFiles();
    ASSERT_EQ(OpenCommPort(1), 1);
  }
  void TearDown() override {
    // The environment belongs to the process, so a rule left by a failed test would otherwise
    // still be there for whatever opens the port next.
    tv::sim::platform::SetEnvironment("TELLVAR_SIM_FAIL", nullptr);
    CloseCommPort();
    ClearAllLogFiles();
    tv::SetDeviceForTesting(previous_);
  }

  // The activity code of the newest entry of a fresh download.
  int32_t NewestActivityCode(std::string* description = nullptr) {
    // Empties all of the SDK's stores first, so a test that still needs earlier downloaded records
    // must read them before calling this. Each call also adds a download note to the logger's log,
    // so a second call with nothing in between returns 6.
    ClearAllLogFiles();
    EXPECT_EQ(DownloadLogBuffer(), 1);
    const int32_t count = GetNumActivityRecs();
    EXPECT_GT(count, 0);
    ActivityRecord record{};
    EXPECT_EQ(GetActivityRecord(count - 1, &record), 1);
    if (description) *description = record.description;
    return record.activityCode;
  }

  const tv::DeviceApi* previous_ = nullptr;
};

// The exports in the table below write their answers here. The lambdas must convert to plain
// function pointers and so cannot capture locals, which is why these are globals.
int32_t g_answer;
int32_t g_second;
char g_text[16];
DateTimeFields g_fields;
IdentityRecord g_identity;
ConfigInfoRecord g_config;
const DateTimeFields kSomeTime{2006, 3, 13, 15, 4, 5};

// Pairs the device function that is made to fail with an SDK call that depends on it. The name
// must match the device function's name exactly, as it becomes part of the failure rule.
struct ExportCase {
  const char* deviceFunction;
  TvBool (*invoke)();
};

// GetSerialNumber and GetDateTime both rest on one device function, so it has two rows. The
// arguments are valid, because each call must succeed on its second run. In the configuration rows
// they are three speed bands, two braking and two acceleration thresholds, five parameter codes,
// five intervals and two trailing zeros.
const ExportCase kExports[] = {
    {"TellvarGetSerialNumberAndTime", [] { return GetSerialNumber(g_text); }},
    {"TellvarGetSerialNumberAndTime", [] { return GetDateTime(&g_fields); }},
    {"TellvarSetTime", [] { return SetDateTime(&kSomeTime); }},
    {"TellvarSetProgressiveTime", [] { return SetProgressiveDateTime(2006, 3, 13, 15, 4, 5); }},
    {"TellvarGetIdentityInformation", [] { return GetTellvarVersionInfo(&g_identity); }},
    {"TellvarEnableLED", [] { return EnableLED(1); }},
    {"TellvarLEDIsEnabled", [] { return IsLEDEnabled(reinterpret_cast<intptr_t>(&g_answer)); }},
    {"TellvarEnableBeep", [] { return EnableBeep(0); }},
    {"TellvarBeepIsEnabled", [] { return IsBeepEnabled(reinterpret_cast<intptr_t>(&g_answer)); }},
    {"TellvarEnableVinMode", [] { return EnableVinMode(1); }},
    {"TellvarVinModeIsEnabled",
     [] { return IsVinModeEnabled(reinterpret_cast<intptr_t>(&g_answer)); }},
    {"TellvarSetCarType", [] { return SetCarType(2); }},
    {"TellvarGetCarType", [] { return GetCarType(reinterpret_cast<intptr_t>(&g_answer)); }},
    {"TellvarGetTroubleByte", [] { return GetTroubleByte(reinterpret_cast<intptr_t>(&g_answer)); }},
    {"TellvarGetMemoryInformation",
     [] {
       // These exports take the addresses for their answers as integers, hence the casts.
       return GetMemoryInformation(reinterpret_cast<intptr_t>(&g_answer),
                                   reinterpret_cast<intptr_t>(&g_second));
     }},
    {"TellvarClearLogs", [] { return ClearLogs(); }},
    {"TellvarClearAccidentLogs", [] { return ClearAccidentLogs(); }},
    {"TellvarClearTroubleCodes", [] { return ClearTroubleCodes(0); }},
    {"TellvarGetConfiguration", [] { return GetConfigInfo(&g_config); }},
    {"TellvarSetConfiguration",
     [] { return SetConfigInfo(30, 50, 70, 3.5, 6, 3, 5, 1, 2, 4, 5, 3, 5, 5, 10, 20, 30, 0, 0); }},
    {"TellvarSetProgressiveConfiguration",
     [] {
       return SetProgressiveConfigInfo(30, 50, 70, 3.5, 6, 3, 5, 1, 2, 4, 5, 3, 5, 5, 10, 20, 30,
                                       0, 0);
     }},
};

TEST_F(DeviceControl, AFailureOnceIsKeptAndTheNextCallSucceeds) {
  // Each row gets its own code, 41 for the first, so a result left over from an earlier row cannot
  // pass for the expected one.
  int32_t code = 40;
  for (const ExportCase& c : kExports) {
    SCOPED_TRACE(c.deviceFunction);
    ++code;
    // For the first row this gives TellvarGetSerialNumberAndTime@1=41: the first call of that
    // function fails with code 41, and later calls go through.
    const std::string rule = std::string(c.deviceFunction) + "@1=" + std::to_string(code);
    tv::sim::platform::SetEnvironment("TELLVAR_SIM_FAIL", rule.c_str());
    ASSERT_EQ(OpenCommPort(1), 1);  // reads the rule and restarts the counts
    EXPECT_EQ(c.invoke(), 0);
    EXPECT_EQ(ResultCode(), code);
    // The self test must report the failure, and it has to run before the second invoke, which
    // sets the result back to 0.
    EXPECT_EQ(RunSelfTest(), 0);
    // This is the second call since the port was opened, so the rule no longer applies although it
    // is still set.
    EXPECT_EQ(c.invoke(), 1);
    EXPECT_EQ(ResultCode(), 0);
  }
}

TEST_F(DeviceControl, IdentityAndSerialNumber) {
  char serial[16];
  ASSERT_EQ(GetSerialNumber(serial), 1);
  EXPECT_STREQ(serial, "TV060905");
  IdentityRecord identity{};
  ASSERT_EQ(GetTellvarVersionInfo(&identity), 1);
  EXPECT_STREQ(identity.identityText1, "TVLOGGER");
  EXPECT_STREQ(identity.identityText2, "SIM0601");
  EXPECT_STREQ(identity.versionText1, "1.7.2");
  EXPECT_STREQ(identity.versionText2, "3.0.1");
}

TEST_F(DeviceControl, TheClockReadsBackWhatWasSet) {
  // The seconds are 5 and 0, so a clock that ticks once before the read, say from 23:58:00 to
  // 23:58:01, cannot carry into the minute and break the exact comparisons below.
  const DateTimeFields times[] = {{2006, 3, 13, 15, 4, 5}, {2019, 11, 30, 23, 58, 0}};
  for (const DateTimeFields& set : times) {
    // Both ways of setting the clock must give the same reading and the same log entry.
    for (const bool progressive : {false, true}) {
      SCOPED_TRACE(std::to_string(set.year) + (progressive ? " progressive" : ""));
      ASSERT_EQ(progressive ? SetProgressiveDateTime(set.year, set.month, set.day, set.hour,
                                                     set.minute, set.second)
                            : SetDateTime(&set),
                1);
      DateTimeFields read{};
      ASSERT_EQ(GetDateTime(&read), 1);
      EXPECT_EQ(read.year, set.year);
      EXPECT_EQ(read.month, set.month);
      EXPECT_EQ(read.day, set.day);
      EXPECT_EQ(read.hour, set.hour);
      EXPECT_EQ(read.minute, set.minute);
      // The logger's clock runs on from the moment it was set.
      EXPECT_GE(read.second, set.second);
      EXPECT_LE(read.second, set.second + 1);
      // Setting the clock is logged with code 4. The download made here notes itself behind that
      // entry, so the next round finds its own clock entry last again.
      EXPECT_EQ(NewestActivityCode(), 4);
    }
  }
}

TEST_F(DeviceControl, SwitchesReadBackWhatWasSet) {
  // Starts at a value neither getter should return, so the 0 expected for the beep must really
  // have been written by the call.
  int32_t answer = -1;
  ASSERT_EQ(EnableBeep(0), 1);
  ASSERT_EQ(IsBeepEnabled(reinterpret_cast<intptr_t>(&answer)), 1);
  EXPECT_EQ(answer, 0);
  ASSERT_EQ(SetCarType(3), 1);
  ASSERT_EQ(GetCarType(reinterpret_cast<intptr_t>(&answer)), 1);
  EXPECT_EQ(answer, 3);
}

TEST_F(DeviceControl, AConfigurationChangeIsLoggedWithTheGroupThatChanged) {
  ConfigInfoRecord initial{};
  ASSERT_EQ(GetConfigInfo(&initial), 1);
  // The codes are listed by channel and are not in ascending order, so a mix-up of channels would
  // show.
  const int32_t codes[5] = {1, 2, 4, 5, 3};
  const int32_t seconds[5] = {5, 5, 10, 20, 30};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(initial.paramCodes[i], codes[i]) << i;
    EXPECT_EQ(initial.intervals[i], seconds[i]) << i;
  }
  EXPECT_EQ(initial.speedBands[2], 70.0);
  EXPECT_EQ(initial.flagByte, 1);

  struct Case {
    const char* change;
    int32_t expectedCode;
    const char* expectedText;
  };
  const Case cases[] = {
      {"speed band", -1, "Speed bands altered"},
      {"braking threshold", -2, "Braking thresholds altered"},
      {"acceleration threshold", -3, "Acceleration thresholds altered"},
      {"parameter", -4, "Parameters altered"},
      {"interval", -5, "Sampling intervals altered"},
  };
  // The cases build on one another: each reads the configuration the previous one left and alters
  // a single group, so the logged code can only stem from that group.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    ConfigInfoRecord r{};
    ASSERT_EQ(GetConfigInfo(&r), 1);
    // The expected code also selects the change, so a new case needs a branch here; without one
    // the configuration would be written back unaltered.
    switch (c.expectedCode) {
      case -1: r.speedBands[1] += 5; break;
      case -2: r.brakeThresholds[0] += 0.5; break;
      case -3: r.accelThresholds[1] += 0.5; break;
      // Picks a value that differs from the current one, since writing the same code again would
      // be no change: channel 2 starts at 4 and so becomes 24. The interval below works the same
      // way, from 30 to 60.
      case -4: r.paramCodes[2] = r.paramCodes[2] == 24 ? 23 : 24; break;
      case -5: r.intervals[4] = r.intervals[4] == 60 ? 30 : 60; break;
    }
    ASSERT_EQ(SetConfigInfo(r.speedBands[0], r.speedBands[1], r.speedBands[2],
                            r.brakeThresholds[0], r.brakeThresholds[1], r.accelThresholds[0],
                            r.accelThresholds[1], r.paramCodes[0], r.paramCodes[1],
                            r.paramCodes[2], r.paramCodes[3], r.paramCodes[4], r.intervals[0],
                            r.intervals[1], r.intervals[2], r.intervals[3], r.intervals[4], 0, 0),
              1);
    ConfigInfoRecord after{};
    ASSERT_EQ(GetConfigInfo(&after), 1);
    EXPECT_EQ(after.paramCodes[2], r.paramCodes[2]);
    EXPECT_EQ(after.intervals[4], r.intervals[4]);
    EXPECT_EQ(after.speedBands[1], r.speedBands[1]);
    std::string text;
    // Must come after the checks above only in the sense that it downloads; the entry it finds is
    // the one written by SetConfigInfo, not the download's own note.
    EXPECT_EQ(NewestActivityCode(&text), c.expectedCode);
    EXPECT_EQ(text, c.expectedText);
  }
}

TEST_F(DeviceControl, AProgressiveConfigurationKeepsChannelZero) {
  ConfigInfoRecord before{};
  ASSERT_EQ(GetConfigInfo(&before), 1);
  // Channel 0 carries values that would be refused if they were looked at.
  ASSERT_EQ(SetProgressiveConfigInfo(30, 50, 70, 3.5, 6, 3, 5, 25, 24, 24, 24, 24, 1, 60, 60, 60,
                                     60, 0, 0),
            1);
  ConfigInfoRecord after{};
  ASSERT_EQ(GetConfigInfo(&after), 1);
  // Channel 0 was passed code 25 and interval 1, and neither may reach the logger; the other four
  // channels take the new values.
  EXPECT_EQ(after.paramCodes[0], before.paramCodes[0]);
  EXPECT_EQ(after.intervals[0], before.intervals[0]);
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(after.paramCodes[i], 24) << i;
    EXPECT_EQ(after.intervals[i], 60) << i;
  }
  // Codes and intervals both changed on channels 1 to 4, yet the newest entry names the
  // parameters, -4, and not the intervals, -5.
  EXPECT_EQ(NewestActivityCode(), -4);
}

TEST_F(DeviceControl, ARefusedConfigurationLeavesTheLoggerAlone) {
  ConfigInfoRecord before{};
  ASSERT_EQ(GetConfigInfo(&before), 1);
  NewestActivityCode();  // a download, which the logger notes at the end of its log
  // Only the third parameter code is out of place: 25 is refused, while the same call with 4 there
  // succeeds in the table of exports above.
  ASSERT_EQ(SetConfigInfo(30, 50, 70, 3.5, 6, 3, 5, 1, 2, 25, 5, 3, 5, 5, 10, 20, 30, 0, 0), 0);
  ConfigInfoRecord after{};
  ASSERT_EQ(GetConfigInfo(&after), 1);
  EXPECT_EQ(after.paramCodes[2], before.paramCodes[2]);
  // Nothing was appended since the last download noted itself.
  EXPECT_EQ(NewestActivityCode(), 6);
}

TEST_F(DeviceControl, ClearingTheLoggerLeavesTheStores) {
  ASSERT_EQ(DownloadLogBuffer(), 1);
  const int32_t trips = GetNumTripRecs();
  const int32_t activities = GetNumActivityRecs();
  const int32_t accidents = GetNumAccidentRecs();
  // The stores must hold something before the clear, or finding the counts unchanged afterwards
  // would prove nothing.
  ASSERT_GT(trips, 0);
  ASSERT_GT(accidents, 0);
  ASSERT_EQ(ClearLogs(), 1);
  ASSERT_EQ(ClearAccidentLogs(), 1);
  EXPECT_EQ(GetNumTripRecs(), trips);
  EXPECT_EQ(GetNumActivityRecs(), activities);
  EXPECT_EQ(GetNumAccidentRecs(), accidents);

  // The logger itself was erased: a fresh download holds only the clear.
  ClearAllLogFiles();
  ASSERT_EQ(DownloadLogBuffer(), 1);
  EXPECT_EQ(GetNumTripRecs(), 0);
  EXPECT_EQ(GetNumAccidentRecs(), 0);
  // The accident logs were cleared after the activity log, yet there is a single entry, so that
  // second clear adds none. This download's own note is not in it either, as it is written after
  // the data is read.
  ASSERT_EQ(GetNumActivityRecs(), 1);
  ActivityRecord cleared{};
  ASSERT_EQ(GetActivityRecord(0, &cleared), 1);
  EXPECT_EQ(cleared.activityCode, 5);
}

}  // namespace
