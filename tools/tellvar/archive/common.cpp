#include "common.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>

#include "civil.h"
#include "log.h"

namespace tellvar::archive {
namespace {

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2);
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::string StampText(const DateTimeFields& f) {
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

DateTimeFields ParseStamp(const std::string& text) {
  DateTimeFields f{};
  std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &f.year, &f.month, &f.day, &f.hour, &f.minute,
              &f.second);
  return f;
}

int64_t StampSeconds(const std::string& text) {
  const DateTimeFields f = ParseStamp(text);
  return DaysFromCivil(f.year, f.month, f.day) * 86400 + f.hour * 3600 + f.minute * 60 + f.second;
}

std::string TextOfSeconds(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  int64_t y, m, d;
  CivilFromDays(days, &y, &m, &d);
  DateTimeFields f{static_cast<int32_t>(y), static_cast<int32_t>(m), static_cast<int32_t>(d),
                   static_cast<int32_t>(rest / 3600), static_cast<int32_t>(rest / 60 % 60),
                   static_cast<int32_t>(rest % 60)};
  return StampText(f);
}

std::string ParseBound(const std::string& option, const std::string& text, bool upper) {
  if (text.empty()) return "";
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep = 0, rest = 0;
  const int dateOnly = std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &mo, &d, &rest);
  const int full = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &y, &mo, &d, &sep, &h,
                               &mi, &s, &rest);
  const bool isDate = dateOnly == 3;
  const bool isFull = full == 7 && (sep == 'T' || sep == ' ');
  if ((!isDate && !isFull) || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) {
    throw ToolError("--" + option + ": '" + text + "' is not a date YYYY-MM-DD or a time YYYY-MM-DDTHH:MM:SS", 2);
  }
  if (isDate && upper) {
    h = 23;
    mi = 59;
    s = 59;
  }
  return StampText({y, mo, d, h, mi, s});
}

Progress::Progress() : terminal_(isatty(2) != 0) {}
Progress::~Progress() { Done(); }

void Progress::Show(const std::string& text) {
  if (!terminal_) return;
  const int64_t now = NowMs();
  if (shown_ && now - lastMs_ < 200) return;
  lastMs_ = now;
  std::fprintf(stderr, "\r\033[K%s", text.c_str());
  std::fflush(stderr);
  shown_ = true;
}

void Progress::Done() {
  if (shown_) std::fprintf(stderr, "\r\033[K");
  shown_ = false;
}

}  // namespace tellvar::archive
