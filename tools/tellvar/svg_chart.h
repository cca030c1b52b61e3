// Pieces of the HTML report's charts that carry no layout: the per-column
// reduction of a series, round axis ticks, and local times as plain seconds.
#ifndef TELLVAR_TOOL_SVG_CHART_H
#define TELLVAR_TOOL_SVG_CHART_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "TellvarSDK.h"

namespace tellvar {

struct ChartPoint {
  double x = 0;
  double y = 0;
  bool breakBefore = false;  // the line is not joined from the point before
};

// Reduces a series given in order of x to what `columns` pixel columns over
// [x0, x1] can show: of each column's samples it keeps the first, the
// minimum, the maximum and the last, in their order, so every extreme and
// every column's entry and exit survive. A break (a missing value) ends the
// column's run: the points on both sides are kept and never joined. Memory
// stays within four points per column and one per break.
class SeriesReducer {
 public:
  SeriesReducer(double x0, double x1, int columns);

  void Add(double x, double y);
  void Break();
  // Emits what is pending; call once after the last Add.
  void Finish();

  const std::vector<ChartPoint>& points() const { return points_; }
  size_t samples() const { return samples_; }
  bool reduced() const { return points_.size() < samples_; }
  bool empty() const { return samples_ == 0; }
  // Extremes of every sample added (not only of those kept).
  double min() const { return min_; }
  double max() const { return max_; }

 private:
  struct Kept {
    ChartPoint point;
    size_t order = 0;
  };
  int ColumnOf(double x) const;
  void Flush();

  double x0_, x1_;
  int columns_;
  int column_ = -1;
  size_t inColumn_ = 0;
  Kept first_, low_, high_, last_;
  bool pendingBreak_ = false;
  size_t samples_ = 0;
  double min_ = 0, max_ = 0;
  std::vector<ChartPoint> points_;
};

// Ticks at round values (1, 2 or 5 times a power of ten) covering [low, high]:
// the first at or below `low`, the last at or above `high`, about `target` of them.
std::vector<double> RoundTicks(double low, double high, int target);
// Decimals that tell the ticks apart.
int TickDecimals(const std::vector<double>& ticks);

// Round time steps in seconds (1 min to 12 h) for a span, about `target` ticks.
int64_t TimeStep(int64_t span, int target);

// Local date and time as seconds of a uniform calendar (no zone, no leap
// seconds), so that a trip's offsets can be added to its start.
int64_t CivilSeconds(const DateTimeFields& fields);
DateTimeFields CivilFields(int64_t seconds);
// False for the SDK's fallback of a stamp it could not convert.
bool IsCivilDate(const DateTimeFields& fields);

// Text and attribute values for HTML: & < > " ' escaped.
std::string HtmlEscape(const std::string& text);
// A coordinate with one decimal, "-0" never written.
void AppendCoordinate(double value, std::string* out);

}  // namespace tellvar

#endif
