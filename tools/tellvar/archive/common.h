// What the archive commands share: stamps as stored, periods, progress.
#ifndef TELLVAR_TOOL_ARCHIVE_COMMON_H
#define TELLVAR_TOOL_ARCHIVE_COMMON_H

#include <cstdint>
#include <string>
#include <vector>

#include "TellvarSDK.h"
#include "units.h"

namespace tellvar::archive {

// A logger stamp as stored: its six fields as "YYYY-MM-DDTHH:MM:SS", local
// time of the logger, whatever the fields hold (the SDK's 9999-99-09
// 99:99:99 for a stamp it could not convert stays as it is), so that text
// order is time order.
std::string StampText(const DateTimeFields& fields);
DateTimeFields ParseStamp(const std::string& text);
// Seconds since 1970 of a stored stamp read as UTC (the logger's local time
// stays local: only differences and calendar days are used).
int64_t StampSeconds(const std::string& text);
std::string TextOfSeconds(int64_t seconds);

// "--from"/"--to": YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS (a blank for the T too).
// A date alone means its first second for --from and its last for --to.
std::string ParseBound(const std::string& option, const std::string& text, bool upper);

// Progress on standard error, only when it is a terminal.
class Progress {
 public:
  Progress();
  ~Progress();
  void Show(const std::string& text);
  void Done();

 private:
  bool terminal_ = false;
  bool shown_ = false;
  int64_t lastMs_ = 0;
};

struct CommonOptions {
  std::string db;
  UnitOptions units;
  std::string vehicle;
  std::string from, to;
};

}  // namespace tellvar::archive

#endif
