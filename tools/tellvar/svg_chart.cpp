/*
 * Thins a long series to the points a chart's pixel columns can show, picks axis steps, and
 * converts civil dates to seconds and back. SeriesReducer works as a stream: Add gathers
 * candidates for the current column, and Flush moves them to points_ when the column changes, at a
 * Break or at Finish. Until Finish has run, points() therefore lacks the last column. The tick,
 * date and text functions keep no state between calls.
 */
#include "svg_chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "civil.h"

namespace tellvar {

// An empty or reversed range becomes one unit wide, so that ColumnOf has a width to divide by.
SeriesReducer::SeriesReducer(double x0, double x1, int columns)
    : x0_(x0), x1_(x1 > x0 ? x1 : x0 + 1), columns_(columns < 1 ? 1 : columns) {}

int SeriesReducer::ColumnOf(double x) const {
  const double at = (x - x0_) / (x1_ - x0_) * columns_;
  if (!(at > 0)) return 0;  // NaN too
  // x1 itself lands here, one past the last column. Clamping before the cast also keeps large
  // values out of it, where the conversion to int would be undefined.
  if (at >= columns_) return columns_ - 1;
  return static_cast<int>(at);
}

void SeriesReducer::Add(double x, double y) {
  // The order is the sample's index. Flush uses it to restore the sequence and to notice one
  // sample filling several roles.
  const Kept kept{{x, y, false}, samples_};
  if (samples_ == 0) {
    min_ = max_ = y;
  } else {
    min_ = std::min(min_, y);
    max_ = std::max(max_, y);
  }
  ++samples_;
  const int column = ColumnOf(x);
  if (column != column_) {
    // The old column must go out before its four candidates are overwritten. After a Break column_
    // is -1, which no sample maps to, so the next one always starts a new run.
    Flush();
    column_ = column;
    first_ = low_ = high_ = last_ = kept;
    inColumn_ = 1;
    return;
  }
  // The earliest of equal extremes stays: the line then reaches it first.
  if (y < low_.point.y) low_ = kept;
  if (y > high_.point.y) high_ = kept;
  last_ = kept;
  ++inColumn_;
}

void SeriesReducer::Break() {
  Flush();
  column_ = -1;
  // A break before the first sample has nothing to separate and is dropped; several in a row count
  // as one.
  if (samples_ > 0) pendingBreak_ = true;
}

void SeriesReducer::Finish() {
  Flush();
  column_ = -1;
}

// Values 5, 2, 9, 7 in one column give four points; a lone sample is first, low, high and last at
// once and gives one. Only the first point emitted after a break carries the flag.
void SeriesReducer::Flush() {
  if (inColumn_ == 0) return;
  Kept kept[4] = {first_, low_, high_, last_};
  std::sort(kept, kept + 4, [](const Kept& a, const Kept& b) { return a.order < b.order; });
  size_t previous = SIZE_MAX;
  for (const Kept& k : kept) {
    if (k.order == previous) continue;
    previous = k.order;
    ChartPoint point = k.point;
    point.breakBefore = pendingBreak_;
    pendingBreak_ = false;
    points_.push_back(point);
  }
  inColumn_ = 0;
}

// For 3 to 47 with a target of 5, raw is 8.8 and power is 1, so the step becomes 10 and the ticks
// run 0, 10, up to 50.
std::vector<double> RoundTicks(double low, double high, int target) {
  if (!std::isfinite(low) || !std::isfinite(high)) return {0, 1};
  if (high < low) std::swap(low, high);
  if (high - low < 1e-9 * std::max(1.0, std::fabs(high))) {
    // One value: a unit band around it.
    const double pad = std::max(1.0, std::fabs(high) * 0.1);
    low -= pad;
    high += pad;
    // A value that is not negative gets no negative axis: 0.5 gives 0 to 1.5 instead of -0.5 to
    // 1.5.
    if (low < 0 && high - pad >= 0) low = 0;
  }
  const double raw = (high - low) / std::max(1, target);
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  double step = power;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    step = m * power;
    if (step >= raw) break;
  }
  std::vector<double> ticks;
  // The small tolerance keeps a low end that is already a multiple of the step from slipping one
  // step down through rounding.
  const double first = std::floor(low / step + 1e-9) * step;
  for (int i = 0; i < 1000; ++i) {
    double tick = first + i * step;
    if (std::fabs(tick) < step * 1e-9) tick = 0;
    ticks.push_back(tick);
    if (tick >= high - step * 1e-9) break;
  }
  if (ticks.size() < 2) ticks.push_back(first + step);
  return ticks;
}

// Tries more decimals until the scaled step is whole: 0.25 becomes 2.5, then 25, so two. Six is
// the limit.
int TickDecimals(const std::vector<double>& ticks) {
  if (ticks.size() < 2) return 0;
  const double step = std::fabs(ticks[1] - ticks[0]);
  int decimals = 0;
  while (decimals < 6 && std::fabs(step * std::pow(10.0, decimals) -
                                   std::round(step * std::pow(10.0, decimals))) > 1e-6) {
    ++decimals;
  }
  return decimals;
}

int64_t TimeStep(int64_t span, int target) {
  static const int64_t steps[] = {60,   120,  300,   600,   900,   1800,
                                  3600, 7200, 10800, 21600, 43200, 86400};
  for (int64_t step : steps) {
    // The division drops the remainder. A span of 7200 with a target of 6 passes over 900 (8
    // steps) and takes 1800 (4 steps).
    if (span / step <= target) return step;
  }
  int64_t step = 86400;
  while (span / step > target) step *= 2;
  return step;
}

bool IsCivilDate(const DateTimeFields& f) {
  return f.year >= 1 && f.year <= 9998 && f.month >= 1 && f.month <= 12 && f.day >= 1 &&
         f.day <= 31 && f.hour >= 0 && f.hour <= 23 && f.minute >= 0 && f.minute <= 59 &&
         f.second >= 0 && f.second <= 60;
}

int64_t CivilSeconds(const DateTimeFields& f) {
  return DaysFromCivil(f.year, f.month, f.day) * 86400 + int64_t{f.hour} * 3600 +
         int64_t{f.minute} * 60 + f.second;
}

DateTimeFields CivilFields(int64_t seconds) {
  // Rounds down for negative seconds too, so that rest stays within 0 to 86399: -1 is day -1 at
  // 23:59:59.
  int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
  const int64_t rest = seconds - days * 86400;
  // Moves day 0 from 1970-01-01 to March 1 of year 0. With years starting in March the leap day
  // comes last, and month lengths follow one formula.
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const int64_t m = mp + (mp < 10 ? 3 : -9);
  DateTimeFields f{};
  // January and February close the March-based year, so they belong to the next civil one. Day 0
  // gives yoe 369 in era 4 and month 1, hence 1970.
  f.year = static_cast<int32_t>(yoe + era * 400 + (m <= 2));
  f.month = static_cast<int32_t>(m);
  f.day = static_cast<int32_t>(d);
  f.hour = static_cast<int32_t>(rest / 3600);
  f.minute = static_cast<int32_t>(rest / 60 % 60);
  f.second = static_cast<int32_t>(rest % 60);
  return f;
}

std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// Rounding to tenths comes first, so that -0.04 is already zero when the sign is dropped; 12.04 is
// written as "12".
void AppendCoordinate(double value, std::string* out) {
  const double rounded = std::round(value * 10) / 10;
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded == 0 ? 0.0 : rounded,
                                    std::chars_format::fixed, 1);
  const char* end = result.ptr;
  if (end - buffer >= 2 && end[-1] == '0' && end[-2] == '.') end -= 2;  // "12" for "12.0"
  out->append(buffer, static_cast<size_t>(end - buffer));
}

}  // namespace tellvar
