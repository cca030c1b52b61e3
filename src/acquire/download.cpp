// DownloadLogBuffer: every device call comes before the first store change, so
// a failure at any step leaves the stores as they were. The device's result
// codes are only tested, never kept.
#include "TellvarSDK.h"
#include "acquire/dispatch.h"
#include "device/device.h"
#include "frame/guard.h"
#include "platform/platform.h"

namespace tv {
namespace {

// Everything one download obtains, released when it goes out of scope, on
// every path, exceptions included.
struct DownloadBlocks {
  void* logBuffer = nullptr;
  void* accidentBuffer1 = nullptr;
  void* accidentBuffer2 = nullptr;
  LogRecordEntry* entries = nullptr;
  int32_t entryCount = -1;
  bool payloadsHeld = false;
  AccidentLogRecord* accidents1 = nullptr;
  int32_t accidentCount1 = 0;
  AccidentLogRecord* accidents2 = nullptr;
  int32_t accidentCount2 = 0;

  DownloadBlocks() = default;
  DownloadBlocks(const DownloadBlocks&) = delete;
  DownloadBlocks& operator=(const DownloadBlocks&) = delete;

  void ReleasePayloads() {
    if (payloadsHeld) FreeLogRecordPayloads(entries, entryCount);
    payloadsHeld = false;
  }

  ~DownloadBlocks() {
    ReleasePayloads();
    ReleaseDeviceBlock(logBuffer);
    ReleaseDeviceBlock(accidentBuffer1);
    ReleaseDeviceBlock(accidentBuffer2);
    ReleaseDeviceBlock(entries);
    ReleaseDeviceBlock(accidents1);
    ReleaseDeviceBlock(accidents2);
  }
};

bool DownloadLog() {
  const DeviceApi& device = Device();
  DownloadBlocks blocks;
  if (device.TellvarGetLogBuffer(1, &blocks.logBuffer, &blocks.accidentBuffer1,
                                 &blocks.accidentBuffer2) != 0) {
    // A failed delivery hands nothing over: a pointer it may have set is not ours.
    blocks.logBuffer = blocks.accidentBuffer1 = blocks.accidentBuffer2 = nullptr;
    return false;
  }
  const int32_t decoded =
      device.TellvarGetLogRecords(blocks.logBuffer, &blocks.entries, &blocks.entryCount);
  // The stream is released as the decoder left it, failure or not: a count
  // still at -1 reads nothing.
  blocks.payloadsHeld = true;
  if (decoded != 0) return false;
  if (device.TellvarGetAccidentLogRecords(blocks.accidentBuffer1, &blocks.accidents1,
                                          &blocks.accidentCount1) != 0) {
    blocks.accidents1 = nullptr;
    return false;
  }
  if (device.TellvarGetAccidentLogRecords(blocks.accidentBuffer2, &blocks.accidents2,
                                          &blocks.accidentCount2) != 0) {
    blocks.accidents2 = nullptr;
    return false;
  }

  blocks.payloadsHeld = false;
  DispatchAndReleasePayloads(blocks.entries, blocks.entryCount);
  const RecordReceivers& to = Receivers();
  to.mergeAccidents(blocks.accidents1, blocks.accidentCount1);
  to.mergeAccidents(blocks.accidents2, blocks.accidentCount2);
  return true;
}

}  // namespace
}  // namespace tv

TVSDK_API TvBool TVSDK_CALL DownloadLogBuffer(void) {
  const TvBool downloaded =
      tv::Guarded<TvBool>(0, [] { return static_cast<TvBool>(tv::DownloadLog()); });
  tv::platform::ReturnFreedHeap();
  return downloaded;
}
