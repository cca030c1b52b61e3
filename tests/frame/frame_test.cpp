// Port, result-code, clear and version exports, against a scripted device.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TellvarSDK.h"
#include "device/device.h"
#include "frame/state.h"

namespace {

// Swaps the device functions behind the SDK for fakes, so a test decides what the device answers
// and then checks the result code, port flag and texts the SDK derives from it. The fakes are
// plain functions and share state through g_script: a test writes openResult or closeResult before
// calling an export, and reads back openCalls and lastPort afterwards. FrameTest installs the
// fakes before each of its tests and restores the SDK's state after it. The Version tests need no
// device and use no fixture.
struct Script {
  int32_t openResult = 0;
  int32_t closeResult = 0;
  int openCalls = 0;
  int32_t lastPort = 0;
};
Script g_script;

int32_t FakeOpen(int32_t port) {
  ++g_script.openCalls;
  g_script.lastPort = port;
  return g_script.openResult;
}
int32_t FakeClose() { return g_script.closeResult; }
const char* FakePortName() { return "COM7"; }
const char* FakeDescription(int32_t code) {
  switch (code) {
    case 0: return "Success";
    case 5: return "Port busy";
    default: return "Something else went wrong";
  }
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_script = Script{};
    // Starts from a copy of the linked table, so functions not replaced below keep their linked
    // entries. The SDK is handed the address of this member, so TearDown must detach it before the
    // fixture is destroyed.
    fake_ = tv::LinkedDevice();
    fake_.TellvarOpenPort = &FakeOpen;
    fake_.TellvarClosePort = &FakeClose;
    fake_.TellvarPortName = &FakePortName;
    fake_.TellvarResultDescription = &FakeDescription;
    tv::SetDeviceForTesting(&fake_);
  }
  void TearDown() override {
    tv::SetDeviceForTesting(nullptr);
    // The result code and the port flag outlive a test and SetUp does not reset them. Without
    // these two calls the first test's check for -32768 would depend on the order of the tests.
    tv::SetLastResultCode(tv::kInitialResultCode);
    tv::SetPortOpen(false);
  }
  tv::DeviceApi fake_;
};

int32_t LastCode() {
  int32_t code = 0;
  GetLastResultCode(&code);
  return code;
}

TEST_F(FrameTest, StartsWithNoResultAndAFailingSelfTest) {
  EXPECT_EQ(LastCode(), -32768);
  EXPECT_FALSE(RunSelfTest());
}

TEST_F(FrameTest, OpenAndCloseKeepTheResultAndTheFlagOnlyMovesOnSuccess) {
  ASSERT_TRUE(OpenCommPort(3));
  EXPECT_EQ(g_script.lastPort, 3);
  EXPECT_TRUE(IsCommOpen());
  EXPECT_TRUE(RunSelfTest());

  g_script.openResult = 5;
  EXPECT_FALSE(OpenCommPort(4));
  EXPECT_EQ(LastCode(), 5);
  EXPECT_TRUE(IsCommOpen()) << "a failed open leaves an open port open";
  EXPECT_FALSE(RunSelfTest());

  g_script.closeResult = 5;
  EXPECT_FALSE(CloseCommPort());
  EXPECT_TRUE(IsCommOpen());

  // The earlier failed close left the port marked open, so the same call can now succeed and clear
  // the flag.
  g_script.closeResult = 0;
  EXPECT_TRUE(CloseCommPort());
  EXPECT_FALSE(IsCommOpen());
  EXPECT_EQ(LastCode(), 0);
}

TEST_F(FrameTest, ResultTextsDescribeTheirCodes) {
  g_script.openResult = 5;
  OpenCommPort(1);
  char text[64];
  GetLastResultCodeStr(text);
  EXPECT_STREQ(text, "Port busy");
  EXPECT_EQ(GetLastResultCodeStringLength(5), 9);
  // The length describes its argument, not the last result.
  EXPECT_EQ(GetLastResultCodeStringLength(0), 7);
  // Code 1234 has no case of its own in FakeDescription, so the 25 characters are those of its
  // default text.
  EXPECT_EQ(GetLastResultCodeStringLength(1234), 25);
}

TEST_F(FrameTest, PortNameAndClearLeaveTheResultAlone) {
  g_script.openResult = 5;
  OpenCommPort(1);
  char name[16];
  EXPECT_EQ(GetPortName(name), name);
  EXPECT_STREQ(name, "COM7");
  ClearAllLogFiles();
  EXPECT_EQ(LastCode(), 5);
  EXPECT_EQ(GetNumTripRecs(), 0);
  EXPECT_EQ(GetNumActivityRecs(), 0);
  EXPECT_EQ(GetNumAccidentRecs(), 0);
  EXPECT_EQ(GetNumDiagnosticRecs(), 0);
  EXPECT_EQ(g_script.openCalls, 1);
}

TEST(Version, ProductVersionAndBuildDate) {
  char version[16] = "unchanged";
  char date[100];
  GetSDKVersion(version, date);
  EXPECT_STREQ(version, TV_SDK_VERSION);
  EXPECT_STREQ(date, "08/09/06");
}

TEST(Version, CommentIsCutAtTheLengthAndPaddedWithNuls) {
  const std::string full = "This version supports Tellvar.dll up to version 1.7.2.4";
  struct Case {
    int32_t length;
    std::string expected;
  };
  const Case cases[] = {{21, "This version supports"}, {100, full}, {0, ""},
                        {static_cast<int32_t>(full.size()), full}};
  for (const Case& c : cases) {
    char buffer[128];
    std::memset(buffer, 'x', sizeof buffer);
    GetSDKVersionComment(buffer, c.length);
    EXPECT_EQ(std::string(buffer), c.expected) << c.length;
    // For length 100 the text fills 55 bytes, so indexes 55 to 100 must be NUL; for length 21 only
    // index 21 is checked.
    for (int32_t i = static_cast<int32_t>(c.expected.size()); i <= c.length; ++i) {
      EXPECT_EQ(buffer[i], '\0') << "length " << c.length << " at " << i;
    }
    EXPECT_EQ(buffer[c.length + 1], 'x') << "writes length + 1 bytes";
  }
}

TEST(Version, NegativeCommentLengthWritesNothing) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  // Passing the middle of the buffer leaves four marked bytes on each side, so a write before the
  // pointer would show as well as one after it.
  GetSDKVersionComment(buffer + 4, -1);
  for (char c : buffer) EXPECT_EQ(c, 'x');
}

}  // namespace
