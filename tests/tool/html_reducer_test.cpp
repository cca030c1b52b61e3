// The HTML report's per-column reduction and axis ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "svg_chart.h"

namespace tellvar {
namespace {

struct Series {
  std::vector<double> x, y;
};

// A noisy signal with spikes and plateaus, many samples per column.
Series Noisy(size_t n, uint32_t seed) {
  Series s;
  uint32_t state = seed;
  for (size_t i = 0; i < n; ++i) {
    // Unsigned arithmetic wraps, so a seed gives the same series on each run. Before the spikes v
    // lies between -50 and 50 + 255 / 8 = 81.875, so 400 added or 300 taken away on its own puts a
    // sample outside that band.
    state = state * 1664525u + 1013904223u;
    double v = std::sin(static_cast<double>(i) * 0.013) * 50 + (state >> 24) / 8.0;
    if (state % 997 == 0) v += 400;  // a lone spike
    if (state % 1009 == 0) v -= 300;
    s.x.push_back(static_cast<double>(i) * 0.37);
    s.y.push_back(v);
  }
  return s;
}

TEST(HtmlReducer, KeepsEveryColumnsExtremesFirstAndLastInOrder) {
  struct Case {
    size_t samples;
    int columns;
  } cases[] = {{200000, 684}, {5000, 684}, {684, 684}, {100, 684}, {3, 1}, {1, 684}};
  for (const Case& c : cases) {
    const Series s = Noisy(c.samples, static_cast<uint32_t>(c.samples));
    // One step past the last sample, so the range is not empty even for a single sample and each
    // sample lies below its end.
    const double x1 = s.x.back() + 0.37;
    SeriesReducer reducer(0, x1, c.columns);
    for (size_t i = 0; i < c.samples; ++i) reducer.Add(s.x[i], s.y[i]);
    reducer.Finish();
    const auto& points = reducer.points();
    SCOPED_TRACE(testing::Message() << c.samples << " samples, " << c.columns << " columns");

    // Four per column at most: first, lowest, highest and last. A sample that plays two of these
    // roles is kept once, which the strictly rising x below checks.
    EXPECT_LE(points.size(), 4u * c.columns);
    EXPECT_EQ(reducer.reduced(), points.size() < c.samples);
    EXPECT_EQ(reducer.min(), *std::min_element(s.y.begin(), s.y.end()));
    EXPECT_EQ(reducer.max(), *std::max_element(s.y.begin(), s.y.end()));
    // Points kept are samples, in the order of x, never invented.
    for (size_t i = 1; i < points.size(); ++i) EXPECT_LT(points[i - 1].x, points[i].x);

    // Per column: the kept points hold the column's exact min, max, first and last.
    std::vector<std::vector<size_t>> byColumn(c.columns);
    for (size_t i = 0; i < c.samples; ++i) {
      // Must sort samples into columns as the reducer does. With 100 samples x1 is 37, and sample
      // 1 at 0.37 gives 0.37 / 37 * 684 = 6.84, so column 6.
      const int col = std::min(c.columns - 1, static_cast<int>(s.x[i] / x1 * c.columns));
      byColumn[col].push_back(i);
    }
    // Moves through the kept points once over all columns; each column takes the points up to its
    // last sample's x, and the check after the loop finds any left over.
    size_t at = 0;
    for (int col = 0; col < c.columns; ++col) {
      const auto& idx = byColumn[col];
      if (idx.empty()) continue;
      double low = s.y[idx[0]], high = s.y[idx[0]];
      for (size_t i : idx) low = std::min(low, s.y[i]), high = std::max(high, s.y[i]);
      std::vector<ChartPoint> kept;
      while (at < points.size() && points[at].x <= s.x[idx.back()]) kept.push_back(points[at++]);
      ASSERT_FALSE(kept.empty()) << "column " << col;
      EXPECT_EQ(kept.front().x, s.x[idx.front()]);
      EXPECT_EQ(kept.back().x, s.x[idx.back()]);
      double keptLow = kept[0].y, keptHigh = kept[0].y;
      for (const auto& p : kept) keptLow = std::min(keptLow, p.y), keptHigh = std::max(keptHigh, p.y);
      EXPECT_EQ(keptLow, low) << "column " << col;
      EXPECT_EQ(keptHigh, high) << "column " << col;
    }
    EXPECT_EQ(at, points.size());
    if (!points.empty()) {
      EXPECT_FALSE(points.front().breakBefore);
    }
  }
}

TEST(HtmlReducer, BreaksAreKeptAndNeverJoined) {
  // Ten columns over 0 to 100 put x from 0 to 8 into the first one, so only the break separates
  // the runs. The first rises from 0 to 4 and the second falls from 5 to 2, which leaves x 0, 4, 5
  // and 8.
  SeriesReducer reducer(0, 100, 10);
  reducer.Break();  // before anything: no break to draw
  for (int i = 0; i < 5; ++i) reducer.Add(i, i);
  reducer.Break();
  reducer.Break();  // two in a row are one break
  for (int i = 5; i < 9; ++i) reducer.Add(i, 10 - i);  // same pixel column as before
  reducer.Finish();
  const auto& p = reducer.points();
  // First and last of each run; the extremes fall on them.
  ASSERT_EQ(p.size(), 4u);
  EXPECT_FALSE(p[0].breakBefore);
  EXPECT_EQ(p[1].x, 4);
  EXPECT_TRUE(p[2].breakBefore);
  EXPECT_EQ(p[2].x, 5);
  EXPECT_FALSE(p[3].breakBefore);
  EXPECT_EQ(p[3].x, 8);
  EXPECT_EQ(reducer.samples(), 9u);
  EXPECT_EQ(reducer.min(), 0);
  EXPECT_EQ(reducer.max(), 5);
}

TEST(HtmlTicks, RoundValuesCoveringTheRange) {
  struct Case {
    double low, high;
    std::vector<double> ticks;
  } cases[] = {
      {0, 120, {0, 50, 100, 150}},
      {2, 118, {0, 50, 100, 150}},
      {18, 89, {0, 20, 40, 60, 80, 100}},
      {-1.56, 3.91, {-2, 0, 2, 4}},
      {0.2, 0.9, {0.2, 0.4, 0.6, 0.8, 1.0}},
      {800, 800, {700, 750, 800, 850, 900}},
      {0, 0, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
  };
  for (const Case& c : cases) {
    // The 5 is a target, not an exact count: these cases give 4 to 6 ticks. The ends go outwards
    // to multiples of the step, so 18 to 89 becomes 0 to 100 by 20, and a range of no width is
    // widened.
    const auto ticks = RoundTicks(c.low, c.high, 5);
    SCOPED_TRACE(testing::Message() << c.low << " to " << c.high);
    ASSERT_EQ(ticks.size(), c.ticks.size());
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], c.ticks[i], 1e-9);
    EXPECT_LE(ticks.front(), c.low);
    EXPECT_GE(ticks.back(), c.high);
  }
  EXPECT_EQ(TickDecimals({0, 50, 100}), 0);
  EXPECT_EQ(TickDecimals({0.2, 0.4}), 1);
  EXPECT_EQ(TickDecimals({0, 0.05}), 2);
}

TEST(HtmlTime, CivilSecondsRoundTripAcrossMonthsAndYears) {
  // 2000 is a leap year although 1900 was not, and the 2038 case is 2147483648 seconds after the
  // start of 1970, one more than a signed 32-bit value holds.
  const DateTimeFields cases[] = {{2006, 9, 5, 7, 20, 57}, {2000, 2, 29, 23, 59, 59},
                                  {1999, 12, 31, 0, 0, 0}, {2038, 1, 19, 3, 14, 8},
                                  {1970, 1, 1, 0, 0, 0}};
  for (const DateTimeFields& f : cases) {
    const DateTimeFields back = CivilFields(CivilSeconds(f));
    EXPECT_EQ(back.year, f.year);
    EXPECT_EQ(back.month, f.month);
    EXPECT_EQ(back.day, f.day);
    EXPECT_EQ(back.hour, f.hour);
    EXPECT_EQ(back.minute, f.minute);
    EXPECT_EQ(back.second, f.second);
  }
  EXPECT_EQ(CivilSeconds({1970, 1, 2, 0, 0, 1}), 86401);
  // A trip over midnight into March of a leap year.
  const DateTimeFields next = CivilFields(CivilSeconds({2008, 2, 29, 23, 50, 0}) + 1200);
  EXPECT_EQ(next.month, 3);
  EXPECT_EQ(next.day, 1);
  EXPECT_EQ(next.minute, 10);
  EXPECT_FALSE(IsCivilDate({9999, 99, 9, 99, 99, 99}));
  // An eighth of the range goes up to a round step: 720 / 8 = 90 gives 120, and 10800 / 8 = 1350
  // gives 1800, so 6 steps each.
  EXPECT_EQ(TimeStep(720, 8), 120);
  EXPECT_EQ(TimeStep(3 * 3600, 8), 1800);
}

}  // namespace
}  // namespace tellvar
