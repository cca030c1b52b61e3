/*
 * Turns a log into one self-contained HTML page with inline styles, SVG charts and a small script.
 * HtmlReport builds an HtmlWriter, whose Write adds the sections in page order: head, overview
 * with its timeline, daily totals when given, trips, accidents, trouble codes, activity and the
 * script. Text collects in one string that is flushed to the output buffer piece by piece, so
 * output order is call order. Records are read from the log by index when a section needs them.
 * The script reads values back from the SVG attributes and path steps, so its parsing and the
 * chart code must change together.
 */
#include "html_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "civil.h"
#include "svg_chart.h"
#include "text.h"

namespace tellvar {
namespace {

// Chart geometry in SVG user units; the plot's width is its column count.
constexpr int kWidth = 760;
// The height of the channel and events-only charts. Daily and accident charts pass their own
// height to the helpers, which is why Frame and TimeAxis take one as a parameter.
constexpr int kHeight = 232;
// Room for the value labels, which end 6 units left of the plot, and for the rotated axis title at
// x = 14.
constexpr int kLeft = 64;
constexpr int kRight = 14;
constexpr int kTop = 12;
constexpr int kBottom = 40;
// 760 - 64 - 14 = 682 units. ChannelChart gives the same number to the series reducer as its
// column count, so a change here also changes how many points a reduced line keeps.
constexpr int kPlotWidth = kWidth - kLeft - kRight;
// 232 - 12 - 40 = 180 units, for charts of the standard height only.
constexpr int kPlotHeight = kHeight - kTop - kBottom;

// Colour-blind-safe colours (Okabe and Ito); the event kinds differ in shape too.
const char* const kChannelColours[5] = {"#0072B2", "#CC79A7", "#009E73", "#D55E00", "#7A5C00"};
// Indexed by event kind. The order 0 to 3 must agree with the cases of EventShape and with the
// counters summed in Overview: hard brake, extreme brake, hard acceleration, extreme acceleration.
const char* const kEventColours[kSpeedEventKinds] = {"#E69F00", "#D55E00", "#56B4E9", "#009E73"};
const char* const kEventShapeNames[kSpeedEventKinds] = {"triangle down", "square", "triangle up",
                                                         "diamond"};

// Short because it appears in nearly each line of markup. Text taken from the log goes through it
// before it joins the page, in element text as well as in attribute values such as data-unit.
std::string E(const std::string& text) { return HtmlEscape(text); }

// Gives AppendCoordinate's output as a value, so that a coordinate can stand inside a string
// concatenation.
std::string Coord(double value) {
  std::string out;
  AppendCoordinate(value, &out);
  return out;
}

// For table cells whose unit has a column of its own; WithUnit is the form that carries the unit
// along.
std::string Number(double value, int decimals) {
  if (IsNoData(value)) return "-";
  return FixedNumber(value, decimals);
}

// A missing value gives "-" with no unit after it. A unit that is empty or a placeholder is
// dropped and the bare number stays, so 12.34 with one decimal is "12.3 km/h" or just "12.3".
std::string WithUnit(double value, int decimals, const std::string& unit) {
  if (IsNoData(value)) return "-";
  if (unit.empty() || IsPlaceholder(unit)) return FixedNumber(value, decimals);
  return FixedNumber(value, decimals) + " " + unit;
}

// The leading space belongs to the result, so callers append it directly to a name and get no
// stray space when there is no unit.
std::string UnitSuffix(const std::string& unit) {
  return unit.empty() || IsPlaceholder(unit) ? "" : " (" + unit + ")";
}

// A day that makes no calendar day.
constexpr int64_t kNoDay = std::numeric_limits<int64_t>::min();

// The text counterpart of the "-" that Number and WithUnit give for missing values.
std::string Placeholder(const std::string& text) { return IsPlaceholder(text) ? "-" : text; }

std::string When(const Stamp& s) { return s.date + " " + s.time; }

// Hours are not wrapped into days: 93784 seconds give "26:03:04". The remainders and the padding
// assume that the seconds are not negative.
std::string Duration(int64_t seconds) {
  auto two = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return std::to_string(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" + two(seconds % 60);
}

// The hour and minute are widened before multiplying, so a large hour count cannot overflow int.
// The hour is taken as a plain count and may exceed 23.
int64_t DurationSeconds(const DateTimeFields& d) {
  return int64_t{d.hour} * 3600 + int64_t{d.minute} * 60 + d.second;
}

// A mark of an event kind centred on (x, y), `r` its half size.
std::string EventShape(int kind, double x, double y, double r) {
  // SVG path data, built up by the helper below: each call adds one command letter and an absolute
  // point.
  std::string d;
  auto at = [&](double px, double py, const char* op) {
    d += op;
    d += Coord(px) + " " + Coord(py);
  };
  // SVG's y grows downward, so y + r is the lower tip and y - r the upper one. The kinds follow
  // the order of the colour and name tables.
  switch (kind) {
    case 0:  // hard brake: triangle pointing down
      at(x - r, y - r * 0.8, "M");
      at(x + r, y - r * 0.8, "L");
      at(x, y + r, "L");
      break;
    case 1:  // extreme brake: square
      at(x - r * 0.85, y - r * 0.85, "M");
      at(x + r * 0.85, y - r * 0.85, "L");
      at(x + r * 0.85, y + r * 0.85, "L");
      at(x - r * 0.85, y + r * 0.85, "L");
      break;
    case 2:  // hard acceleration: triangle pointing up
      at(x - r, y + r * 0.8, "M");
      at(x + r, y + r * 0.8, "L");
      at(x, y - r, "L");
      break;
    // The diamond reaches 1.15 r from the centre, further than the other shapes. A box around a
    // mark must allow for it: in the legend 7 + 5.5 * 1.15 is about 13.3, inside the 14 unit box.
    default:  // extreme acceleration: diamond
      at(x, y - r * 1.15, "M");
      at(x + r * 1.15, y, "L");
      at(x, y + r * 1.15, "L");
      at(x - r * 1.15, y, "L");
      break;
  }
  // Closes the outline, so the stroke also runs along the last side.
  d += "Z";
  return d;
}

// `civil` is local time as seconds from 1970 with no zone attached. It goes back through calendar
// fields so that the label follows the same DateStyle as the stamps elsewhere on the page.
std::string TimeLabel(int64_t civil, const DateStyle& style) {
  return MakeStamp(CivilFields(civil), style).time;
}

// Takes seconds, not days: callers that hold a day number multiply it by 86400 first.
std::string DateLabel(int64_t civil, const DateStyle& style) {
  return MakeStamp(CivilFields(civil), style).date;
}

// Maps values to the plot's pixels.
struct Scale {
  // The two ends of the input range; d1 may equal d0.
  double d0, d1;  // domain
  // p0 belongs to d0 and p1 to d1. For a y axis p0 is the bottom and so the larger number, which
  // turns the axis upward.
  double p0, p1;  // pixels
  // Linear, with no clamping: a value outside the domain lands outside the plot. With domain 0 to
  // 100 and pixels 192 to 12, 25 gives 192 + 0.25 * (12 - 192) = 147.
  double operator()(double v) const {
    // A domain of no width would divide by zero; its values go to the middle of the pixel range
    // instead.
    if (d1 == d0) return (p0 + p1) / 2;
    return p0 + (v - d0) / (d1 - d0) * (p1 - p0);
  }
};

// Leaves the svg element open: the caller draws into it and appends the closing tag. `id` must be
// unique on the page, because the title and description ids that aria-labelledby names are made
// from it. `kind` decides whether the script adds hover values, which it does for "channel".
// `extraAttributes` is inserted as it stands, so it must begin with a space and have its values
// escaped already.
void OpenChart(std::string* s, const std::string& id, const std::string& kind,
               const std::string& title, const std::string& desc, int height,
               const std::string& extraAttributes, int width = kWidth) {
  *s += "<svg class=\"chart\" id=\"" + id + "\" data-kind=\"" + kind + "\" viewBox=\"0 0 " +
        std::to_string(width) + " " + std::to_string(height) + "\" width=\"" +
        std::to_string(width) + "\" height=\"" + std::to_string(height) +
        "\" role=\"img\" aria-labelledby=\"" + id + "-t " + id + "-d\"" + extraAttributes + ">";
  *s += "<title id=\"" + id + "-t\">" + E(title) + "</title>";
  *s += "<desc id=\"" + id + "-d\">" + E(desc) + "</desc>";
}

// Horizontal grid and labels of the value axis, with its title.
void ValueAxis(std::string* s, const std::vector<double>& ticks, const Scale& y,
               const std::string& title) {
  // One number of decimals for the whole axis, so that the labels agree in precision.
  const int decimals = TickDecimals(ticks);
  *s += "<g class=\"axis y\">";
  for (double tick : ticks) {
    // Kept as text because the grid line uses the same y at both ends; the label sits 4 units
    // lower to centre it on the line.
    const std::string py = Coord(y(tick));
    *s += "<line class=\"grid\" x1=\"" + std::to_string(kLeft) + "\" x2=\"" +
          std::to_string(kLeft + kPlotWidth) + "\" y1=\"" + py + "\" y2=\"" + py + "\"/>";
    *s += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + Coord(y(tick) + 4) +
          "\" text-anchor=\"end\">" + FixedNumber(tick, decimals) + "</text>";
  }
  *s += "<text class=\"axis-title\" transform=\"translate(14 " +
        std::to_string(kTop + kPlotHeight / 2) + ") rotate(-90)\" text-anchor=\"middle\">" +
        E(title) + "</text></g>";
}

// Draws ticks between t0 and t1, both in civil seconds, while `x` takes seconds from t0. Tick
// labels carry the time alone and the axis title gives the date of t0, so a trip past midnight
// shows its later times under its starting date.
void TimeAxis(std::string* s, int64_t t0, int64_t t1, const Scale& x, const DateStyle& style,
              int height) {
  // The step must be positive, as the next line divides by it.
  const int64_t step = TimeStep(t1 - t0, 8);
  // Rounds t0 down to a multiple of the step, so ticks fall on round clock times and not on odd
  // offsets from the start. The second remainder keeps the result non-negative for times before
  // 1970: with step 300, t0 = -100 gives a remainder of 200 and first = -300.
  int64_t first = t0 - (t0 % step + step) % step;
  // Rounding down usually lands left of the plot. With t0 = 1000 and step 300, first is 900 and
  // moves to 1200; a t0 that is itself a multiple stays.
  if (first < t0) first += step;
  // The lower edge of the plot, where Frame ends for the same height.
  const int bottom = height - kBottom;
  *s += "<g class=\"axis x\">";
  for (int64_t t = first; t <= t1; t += step) {
    const std::string px = Coord(x(static_cast<double>(t - t0)));
    *s += "<line class=\"tick\" x1=\"" + px + "\" x2=\"" + px + "\" y1=\"" + std::to_string(bottom) +
          "\" y2=\"" + std::to_string(bottom + 5) + "\"/>";
    *s += "<text x=\"" + px + "\" y=\"" + std::to_string(bottom + 18) +
          "\" text-anchor=\"middle\">" + E(TimeLabel(t, style)) + "</text>";
  }
  *s += "<text class=\"axis-title\" x=\"" + std::to_string(kLeft + kPlotWidth / 2) + "\" y=\"" +
        std::to_string(height - 4) + "\" text-anchor=\"middle\">local time, " +
        E(DateLabel(t0, style)) + "</text></g>";
}

// The script finds this rectangle by its class and uses its position and size to turn pixels back
// into times and values. It must therefore cover exactly the area that the chart's scales map to.
void Frame(std::string* s, int height) {
  *s += "<rect class=\"frame\" x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(kTop) +
        "\" width=\"" + std::to_string(kPlotWidth) + "\" height=\"" +
        std::to_string(height - kTop - kBottom) + "\"/>";
}

// Tenths of a unit as text: "12", "-0.5".
void AppendTenths(int64_t tenths, std::string* s) {
  // The sign is written by hand because integer division drops it for small values: -5 / 10 is 0,
  // and the text has to be "-0.5".
  if (tenths < 0) {
    *s += '-';
    tenths = -tenths;
  }
  *s += std::to_string(tenths / 10);
  // Whole units get no fraction, so 120 tenths are written "12".
  if (tenths % 10 != 0) {
    *s += '.';
    *s += static_cast<char>('0' + tenths % 10);
  }
}

// The line through a reduced series; a break starts a new subpath. Steps are
// relative ("l dx dy ...", tenths of a unit, from the rounded previous point
// so nothing drifts): a column's step is short to write.
void SeriesPath(std::string* s, const std::vector<ChartPoint>& points, const Scale& x,
                const Scale& y, const char* colour) {
  *s += "<path class=\"series\" stroke=\"";
  *s += colour;
  *s += "\" d=\"";
  // The previous point in whole tenths, as rounded. Steps are differences of these integers, so
  // the sum of the steps gives exactly the rounded position of each point.
  int64_t px = 0, py = 0;
  // Whether the path is already inside an "l" command, in which case a space is enough before the
  // next pair.
  bool relative = false;
  for (size_t i = 0; i < points.size(); ++i) {
    const ChartPoint& p = points[i];
    // Rounded before subtracting. Points at 10.04, 10.08 and 10.12 become 100, 101 and 101 tenths
    // and give steps of 0.1 and 0; rounding each raw difference of 0.04 would give two steps of 0
    // and lose the movement.
    const auto tx = static_cast<int64_t>(std::llround(x(p.x) * 10));
    const auto ty = static_cast<int64_t>(std::llround(y(p.y) * 10));
    // The start of a subpath is absolute. The script relies on this too: it treats M as a jump to
    // a position and the pairs after "l" as additions.
    if (i == 0 || p.breakBefore) {
      *s += 'M';
      AppendTenths(tx, s);
      *s += ' ';
      AppendTenths(ty, s);
      // Forces a new "l" before the next point. Bare pairs that follow an M would be read as
      // absolute line points.
      relative = false;
    } else {
      *s += relative ? ' ' : 'l';
      AppendTenths(tx - px, s);
      *s += ' ';
      AppendTenths(ty - py, s);
      relative = true;
    }
    // Updated after a move as well as after a step, because the first step of a subpath is
    // measured from its M.
    px = tx;
    py = ty;
  }
  *s += "\"/>";
  // A point with no neighbour on either side would draw nothing as a line.
  for (size_t i = 0; i < points.size(); ++i) {
    // A point is alone when it opens a subpath and the next point opens another or there is none.
    // With breaks before the second and third of three points, all three are alone.
    const bool alone = (i == 0 || points[i].breakBefore) &&
                       (i + 1 == points.size() || points[i + 1].breakBefore);
    if (alone) {
      *s += "<circle class=\"lone\" fill=\"";
      *s += colour;
      *s += "\" r=\"2\" cx=\"" + Coord(x(points[i].x)) + "\" cy=\"" + Coord(y(points[i].y)) + "\"/>";
    }
  }
}

// A speed event made ready for drawing. TripSection creates it without the neighbouring speeds,
// ChannelChart fills those in when it draws the speed channel, and EventTable prints them
// afterwards.
struct EventOnChart {
  // Index into the event tables, 0 to kSpeedEventKinds - 1.
  int kind;
  // Zero when the event's own time is no calendar date. It can also lie before the start or after
  // the end of the trip; EventMarks clamps it when it draws.
  double offset;  // seconds from the trip's start
  // May be the no-data value; the axis ranges skip it then.
  double speed;
  std::string time;
  double before = TVSDK_NO_DATA_VALUE;  // speed channel sample before and after
  double after = TVSDK_NO_DATA_VALUE;
};

// The log's records by index: the one place that says where they come from.
// The writer asks again for a record each time it needs one, and keeps none.
class Records {
 public:
  // Holds a reference, so the log must outlive this object.
  explicit Records(const Log& log) : log_(log) {}
  size_t trips() const { return static_cast<size_t>(log_.trips); }
  // Returns a fresh object by value. Callers that bind it to a const reference keep it alive to
  // the end of that scope. The cast is harmless as long as i stays below trips(), itself a count
  // from the log.
  Trip trip(size_t i) const { return ReadTrip(log_, static_cast<int32_t>(i)); }
  size_t activity() const { return static_cast<size_t>(log_.activity); }
  Activity activity(size_t i) const { return ReadActivity(log_, static_cast<int32_t>(i)); }
  size_t accidents() const { return static_cast<size_t>(log_.accidents); }
  Accident accident(size_t i) const { return ReadAccident(log_, static_cast<int32_t>(i)); }
  size_t troubleCodes() const { return static_cast<size_t>(log_.troubleCodes); }
  TroubleCode troubleCode(size_t i) const {
    return ReadTroubleCode(log_, static_cast<int32_t>(i));
  }
  // Reads one sample per call, so a channel's samples are never held in memory together.
  Sample sample(size_t trip, int channel, int32_t i) const {
    return ReadSample(log_, static_cast<int32_t>(trip), channel, i);
  }

 private:
  const Log& log_;
};

// Holds the page being written and the inputs it is written from. Methods append to `s_` and flush
// it, and since several of them leave elements open for another call to close, the order of calls
// in Write is part of the markup.
class HtmlWriter {
 public:
  // Keeps references and pointers to its arguments and copies none of them, so they must live
  // until Write returns. `daily` may be null, which leaves out the daily section, its styles and
  // its navigation link.
  HtmlWriter(const Log& log, const DateStyle& style, OutputBuffer* out, const DailyTotals* daily)
      : log_(log), records_(log), style_(style), out_(out), daily_(daily) {}

  void Write();

 private:
  // Sends the text so far and starts again with an empty string. Text still in `s_` when the
  // writer goes away is lost, so Write has to end with a call to this.
  void Flush() {
    out_->Append(s_);
    s_.clear();
  }
  void Head();
  void Overview();
  void Timeline();
  void Daily();
  // Defined further down, just before DayChart; the declaration here is enough for the reference
  // parameter.
  struct DayBars;
  void DayChart(const DayBars& chart, const std::vector<int64_t>& days);
  void TripsTable();
  void TripSection(size_t t);
  // `events` is not const because the call for the speed channel writes the speeds before and
  // after each event into it. Calls for other channels leave it alone.
  void ChannelChart(const Trip& trip, size_t t, int c, std::vector<EventOnChart>* events,
                    bool speedChannel);
  void EventsOnlyChart(const Trip& trip, size_t t, std::vector<EventOnChart>* events);
  void EventMarks(const std::vector<EventOnChart>& events, const Scale& x, const Scale& y,
                  const std::string& unit);
  void EventTable(const std::vector<EventOnChart>& events);
  void Accidents();
  void TroubleCodes();
  void ActivityTable();
  void Legend();
  void Script();

  // Gives the channel index, or -1 when no channel with samples holds vehicle speed.
  static int SpeedChannel(const Trip& trip);

  // A reference to the caller's log, the same one that `records_` reads from; used directly for
  // units and source.
  const Log& log_;
  Records records_;
  const DateStyle& style_;
  OutputBuffer* out_;
  const DailyTotals* daily_;  // an archive report's; null for a log's
  std::string s_;  // the part being written; flushed at least once per chart
};

// Takes the first match, so when two channels sample speed the events are marked on one of them. A
// channel set up for speed but without samples does not count, and the trip then falls back to
// EventsOnlyChart.
int HtmlWriter::SpeedChannel(const Trip& trip) {
  for (int c = 0; c < 5; ++c) {
    if (trip.channels[c].sampleCode == 1 && trip.channels[c].sampleCount > 0) {
      return c;
    }
  }
  return -1;
}

// Added after the main styles, and only to pages with daily totals. The class names are those that
// Daily gives to its chart parts, grid and table.
const char kDailyStyle[] =
    ".day-distance,.day-driving{fill:#0072B2}.day-idle{fill:#CC79A7}"
    ".daily-grid{display:flex;flex-wrap:wrap;gap:0 24px}.daily-grid figure{flex:0 1 600px}"
    "table.daily td{white-space:nowrap}\n";

// The class names here are shared with the markup written below and with the script, which toggles
// "zoom" on a figure and creates the "tip" group. The print rules hide the navigation and the tip.
const char kStyle[] = R"(
:root{--ink:#1a1a1a;--muted:#5a5a5a;--line:#d0d0d0;--band:#f4f4f4}
*{box-sizing:border-box}
body{font:14px/1.45 system-ui,-apple-system,"Segoe UI",Roboto,"DejaVu Sans",sans-serif;color:var(--ink);margin:0 auto;padding:16px 24px 48px;max-width:1280px;background:#fff}
h1{font-size:1.6em;margin:.2em 0}h2{font-size:1.3em;margin:1.6em 0 .5em;border-bottom:2px solid var(--ink);padding-bottom:.15em}
h3{font-size:1.1em;margin:1.2em 0 .4em}
nav a{margin-right:1em}
.muted,.note{color:var(--muted)}
table{border-collapse:collapse;margin:.4em 0 1em}
th,td{border-bottom:1px solid var(--line);padding:3px 8px;text-align:left;vertical-align:top}
th{background:var(--band)}table.trips td,table.events td{white-space:nowrap}td.n,th.n{text-align:right;font-variant-numeric:tabular-nums}
.figures{display:grid;grid-template-columns:repeat(auto-fill,minmax(150px,1fr));gap:8px;margin:.5em 0 1em;padding:0}
.figures div{background:var(--band);padding:6px 10px;border-radius:4px}
.figures dt{font-size:.85em;color:var(--muted)}.figures dd{margin:0;font-size:1.25em;font-weight:600}
.trip-body{display:flex;flex-wrap:wrap;gap:16px;align-items:flex-start}
.trip-figures{margin:0;width:290px;display:grid;grid-template-columns:auto 1fr;gap:2px 10px;align-content:start}.trip-figures dt{color:var(--muted)}.trip-figures dd{margin:0;font-weight:600}
.charts{flex:1 1 760px;min-width:0}
figure{margin:0 0 12px;overflow-x:auto}
.frames{display:flex;flex-wrap:wrap;gap:0 32px;align-items:flex-start}.frames table{max-width:600px}.frames td:first-child{white-space:nowrap}
.accident-grid{display:flex;flex-wrap:wrap;gap:0 24px}.accident-grid figure{flex:0 1 600px}
figcaption{font-size:.85em;color:var(--muted);max-width:760px}
svg.chart{display:block;max-width:100%;height:auto;font-size:11px;background:#fff}
svg.chart text{fill:var(--ink)}
figure.zoom svg.chart{max-width:none;width:1520px}
.frame{fill:none;stroke:#888}.grid{stroke:#e3e3e3}.tick{stroke:#888}
.axis-title{font-size:11.5px;fill:var(--muted)}
.series{fill:none;stroke-width:1.6;stroke-linejoin:round}
.ev path,.tl-ev{stroke:#000;stroke-width:.8}
.bar{fill:#0072B2;fill-opacity:.75}.bar-day{fill:var(--band)}
.tl-disconnect{stroke:#D55E00;stroke-width:3}
.tl-activity{stroke:#555;stroke-width:1}
.missing{fill:#bbb;fill-opacity:.35}
.legend{display:flex;flex-wrap:wrap;gap:14px;margin:.3em 0;font-size:.9em;padding:0;list-style:none}
.legend li{display:flex;align-items:center;gap:4px}
details.trip{border:1px solid var(--line);border-radius:4px;padding:4px 10px;margin:6px 0}
details.trip>summary{cursor:pointer}
.tip{pointer-events:none}.tip rect{fill:#fff;stroke:#444;fill-opacity:.95}
@media print{body{max-width:none;padding:0}nav,.tip{display:none}figure{break-inside:avoid}details.trip{border:none}}
)";

// Writes everything up to the end of the page header and leaves the body element open; Write
// closes it.
void HtmlWriter::Head() {
  s_ += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  // Nothing may leave the machine: no request of any kind is allowed.
  s_ += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
        "style-src 'unsafe-inline'; script-src 'unsafe-inline'; img-src data:\">\n";
  s_ += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  s_ += "<meta name=\"generator\" content=\"tellvar\">\n";
  // The source text comes from the log, so it is escaped here and again in the heading.
  s_ += "<title>Tellvar log from " + E(log_.source) + "</title>\n<style>";
  s_ += kStyle;
  if (daily_ != nullptr) s_ += kDailyStyle;
  // The clock style is passed to the script through data-clock. The script compares it with "0" to
  // choose between AM and PM labels and a 24 hour clock, so hover times read like the axis labels.
  s_ += "</style>\n</head>\n<body data-clock=\"" + std::to_string(style_.clock) + "\">\n";
  s_ += "<header><h1>Tellvar log from " + E(log_.source) + "</h1>\n";
  // The unit texts as the log gives them; charts and tables repeat them next to their values.
  const UnitTexts& u = log_.units;
  s_ += "<p class=\"muted\">Units: speed " + E(u.velocity) + ", distance " + E(u.distance) +
        ", temperature " + E(u.temperature) + ", engine speed " + E(u.angularVelocity) +
        ", pressure " + E(u.pressure) + ", voltage " + E(u.voltage) + ", acceleration " +
        E(u.acceleration) + ", mass flow " + E(u.massFlow) + ", angle " + E(u.angle) + "</p>\n";
  // Each link needs a section with the same id further down. The other sections are written even
  // when empty, so their links always have a target; the daily one depends on the same test that
  // Write makes.
  s_ += "<nav><a href=\"#overview\">Overview</a>";
  if (daily_ != nullptr) s_ += "<a href=\"#daily\">Daily totals</a>";
  s_ += "<a href=\"#trips\">Trips</a>"
        "<a href=\"#accidents\">Accidents</a><a href=\"#trouble-codes\">Trouble codes</a>"
        "<a href=\"#activity\">Activity log</a></nav></header>\n";
  Flush();
}

// Written twice on a page with trips, once under the timeline and once above the trip charts. It
// uses no ids, so the repetition causes no clash.
void HtmlWriter::Legend() {
  s_ += "<ul class=\"legend\" aria-label=\"Speed event marks\">";
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    // A 14 unit box with the mark at its centre, drawn by the same EventShape that the charts use,
    // so legend and charts cannot differ in shape.
    s_ += "<li><svg width=\"14\" height=\"14\" viewBox=\"0 0 14 14\" aria-hidden=\"true\"><path "
          "class=\"tl-ev\" fill=\"";
    s_ += kEventColours[k];
    s_ += "\" d=\"" + EventShape(k, 7, 7, 5.5) + "\"/></svg>" + SpeedEventKindLabel(k) + " (" +
          kEventShapeNames[k] + ")</li>";
  }
  s_ += "</ul>\n";
}

// Sums the figures in one pass over the trips, then writes the timeline inside the same section,
// which is why the closing tag comes after that call.
void HtmlWriter::Overview() {
  int64_t seconds = 0;
  double distance = 0;
  double maxSpeed = 0;
  // Tells "no trip has a maximum speed" from a maximum of 0: the first gives "-", the second "0.0"
  // with its unit.
  bool anySpeed = false;
  uint64_t counts[kSpeedEventKinds] = {};
  for (size_t t = 0; t < records_.trips(); ++t) {
    // The reference keeps the temporary trip alive for this turn of the loop.
    const Trip& trip = records_.trip(t);
    seconds += DurationSeconds(trip.record.duration);
    // A trip without a distance adds nothing, as adding the no-data value would spoil the total.
    if (!IsNoData(trip.record.distance)) distance += trip.record.distance;
    // The first known speed is taken whatever its size; later ones must exceed it.
    if (!IsNoData(trip.record.maxSpeed) && (!anySpeed || trip.record.maxSpeed > maxSpeed)) {
      maxSpeed = trip.record.maxSpeed;
      anySpeed = true;
    }
    // The slots follow the kind order of the label and colour tables. These are the record's own
    // counters, while a trip's section counts the events it lists.
    counts[0] += trip.record.hardBrakeCount;
    counts[1] += trip.record.extremeBrakeCount;
    counts[2] += trip.record.hardAccelCount;
    counts[3] += trip.record.extremeAccelCount;
  }
  s_ += "<section id=\"overview\">\n<h2>Overview</h2>\n<dl class=\"figures\">";
  // Escapes both texts, so callers pass plain ones.
  auto figure = [&](const std::string& label, const std::string& value) {
    s_ += "<div><dt>" + E(label) + "</dt><dd>" + E(value) + "</dd></div>";
  };
  figure("Trips", std::to_string(records_.trips()));
  figure("Total distance", FixedNumber(distance, 2) + " " + log_.units.distance);
  figure("Driving time", Duration(seconds));
  figure("Maximum speed", anySpeed ? FixedNumber(maxSpeed, 1) + " " + log_.units.velocity : "-");
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    figure(std::string(SpeedEventKindLabel(k)) + "s", std::to_string(counts[k]));
  }
  figure("Accidents", std::to_string(records_.accidents()));
  figure("Trouble codes", std::to_string(records_.troubleCodes()));
  figure("Activity entries", std::to_string(records_.activity()));
  s_ += "</dl>\n";
  // Sends the figures before the timeline begins to collect its rows.
  Flush();
  Timeline();
  s_ += "</section>\n";
  Flush();
}

// One row per day with something on it: trips as bars over the hours of the
// day, disconnects at a bar's end, events above, activity entries below.
// Rows are drawn in their own coordinates, each moved to its place.
void HtmlWriter::Timeline() {
  // The markup of one day, in two layers. Later SVG elements cover earlier ones, so the marks are
  // kept apart and written after the bars.
  struct Row {
    std::string bars, marks;
  };
  // Floor division, so that times before 1970 fall on the right day: second -1 gives (-1 - 86399)
  // / 86400 = -1, where plain division would give 0, the day after.
  auto day = [](int64_t civil) { return civil >= 0 ? civil / 86400 : (civil - 86399) / 86400; };
  // Ordered by day number, which gives the order of the rows. Indexing creates a row on first use,
  // so days with nothing on them take no space.
  std::map<int64_t, Row> days;
  // Width kept at the left of each row for its date.
  constexpr int kLabel = 96;
  constexpr int kTimelineSvg = 1200;
  constexpr int kTimelineWidth = kTimelineSvg - kLabel - kRight;
  // Seconds of the day across 96 to 1186, as 1200 - 96 - 14 leaves 1090 units. Each row uses this
  // same scale.
  const Scale x{0, 86400, kLabel, kLabel + kTimelineWidth};
  // Counts of what was really drawn, for the description. Records without a calendar date are left
  // out of them.
  size_t disconnects = 0, events = 0, activity = 0, placed = 0;

  // Months of driving stay a page or two tall: many days, thinner rows.
  std::vector<int64_t> spans;
  // A first pass that collects day numbers only, since the row height must be known before a bar
  // is laid out. A trip counts here with its starting day, not with the later days it runs into.
  for (size_t t = 0; t < records_.trips(); ++t) {
    const Trip& trip = records_.trip(t);
    if (IsCivilDate(trip.start.fields)) spans.push_back(day(CivilSeconds(trip.start.fields)));
  }
  for (size_t i = 0; i < records_.activity(); ++i) {
    const Activity& a = records_.activity(i);
    if (IsCivilDate(a.time.fields)) spans.push_back(day(CivilSeconds(a.time.fields)));
  }
  // std::unique drops neighbouring duplicates only, so the days must be sorted first.
  std::sort(spans.begin(), spans.end());
  // Nothing is erased: the distance to the new end is the number of different days, and more than
  // 40 choose the thin rows.
  const bool compact = std::unique(spans.begin(), spans.end()) - spans.begin() > 40;
  spans = {};
  // Offsets within a row, measured from its top, because each row is later moved into place as a
  // group.
  struct Layout {
    int row, band, barY, barHeight, markY, markSize, tickY0, tickY1, labelY;
  };
  // Row heights of 15 or 26 units. Forty normal rows make a chart of 22 + 40 * 26 + 30 = 1092
  // units, while 41 compact ones need 22 + 41 * 15 + 30 = 667.
  const Layout L = compact ? Layout{15, 13, 4, 7, 3, 3, 10, 14, 11}
                           : Layout{26, 20, 8, 10, 4, 4, 19, 25, 17};

  for (size_t t = 0; t < records_.trips(); ++t) {
    const Trip& trip = records_.trip(t);
    // Without a start date there is no row to put the trip in. This also skips its events and its
    // disconnect here; the trip still has its table row and its own section.
    if (!IsCivilDate(trip.start.fields)) continue;
    const int64_t start = CivilSeconds(trip.start.fields);
    // An end that is no calendar date counts as the start, which leaves a bar of the minimum
    // width.
    int64_t end = IsCivilDate(trip.end.fields) ? CivilSeconds(trip.end.fields) : start;
    // A damaged end stamp must not lay a bar over years of rows.
    end = std::min(std::max(end, start), start + 31 * int64_t{86400});
    // Counted once per trip, however many days it covers.
    ++placed;
    const std::string title = "Trip " + std::to_string(t + 1) + ": " + When(trip.start) + " to " +
                              When(trip.end) + ", " +
                              WithUnit(trip.record.distance, 2, log_.units.distance) +
                              (trip.record.disconnected ? ", closed by a disconnect" : "");
    // One bar for each day the trip touches. A trip from 23:30 to 00:20 gets 84600 to 86400 in the
    // first row and 0 to 1200 in the next.
    for (int64_t d = day(start); d <= day(end); ++d) {
      // The part of the trip within day d, as seconds from that day's midnight.
      const double from = static_cast<double>(std::max(start, d * 86400) - d * 86400);
      const double to = static_cast<double>(std::min(end, d * 86400 + 86400) - d * 86400);
      const double px = x(from);
      // At least two units wide so that a short trip can be seen and clicked. One unit stands for
      // about 79 seconds, so trips under some 158 seconds look alike.
      const double width = std::max(2.0, x(to) - px);
      // The link leads to the id that TripSection gives the trip, counted from 1.
      days[d].bars += "<a href=\"#trip-" + std::to_string(t + 1) + "\"><rect class=\"bar\" x=\"" +
                      Coord(px) + "\" y=\"" + std::to_string(L.barY) + "\" width=\"" +
                      Coord(width) + "\" height=\"" + std::to_string(L.barHeight) +
                      "\"><title>" + E(title) + "</title></rect></a>";
    }
    // Placed at the limited end computed above, so the line stands where the last bar stops.
    if (trip.record.disconnected) {
      ++disconnects;
      const std::string px = Coord(x(static_cast<double>(end - day(end) * 86400)));
      days[day(end)].marks += "<line class=\"tl-disconnect\" x1=\"" + px + "\" x2=\"" + px +
                              "\" y1=\"" + std::to_string(L.markY) + "\" y2=\"" +
                              std::to_string(L.tickY1 - 3) + "\"><title>Trip " +
                              std::to_string(t + 1) + " closed by a disconnect at " +
                              E(When(trip.end)) + "</title></line>";
    }
    for (int k = 0; k < kSpeedEventKinds; ++k) {
      for (const SpeedPoint& p : trip.speedEvents[k]) {
        // An event without a calendar date is neither drawn nor counted here.
        if (!IsCivilDate(p.time.fields)) continue;
        const int64_t at = CivilSeconds(p.time.fields);
        ++events;
        // The event goes to the day of its own time, not of the trip's start, and makes a row for
        // that day if there is none yet.
        days[day(at)].marks +=
            "<path class=\"tl-ev\" data-kind=\"" + std::string(SpeedEventKindKey(k)) +
            "\" fill=\"" + kEventColours[k] + "\" d=\"" +
            EventShape(k, x(static_cast<double>(at - day(at) * 86400)), L.markY, L.markSize) +
            "\"><title>" + SpeedEventKindLabel(k) + ", trip " + std::to_string(t + 1) + ", " +
            E(When(p.time)) + ": " + E(WithUnit(p.speed, 1, log_.units.velocity)) +
            "</title></path>";
      }
    }
  }
  for (size_t i = 0; i < records_.activity(); ++i) {
    const Activity& a = records_.activity(i);
    if (!IsCivilDate(a.time.fields)) continue;
    const int64_t at = CivilSeconds(a.time.fields);
    // Entries are placed by themselves and belong to no trip, so a day with activity alone still
    // gets a row.
    ++activity;
    const std::string px = Coord(x(static_cast<double>(at - day(at) * 86400)));
    days[day(at)].marks += "<line class=\"tl-activity\" x1=\"" + px + "\" x2=\"" + px +
                           "\" y1=\"" + std::to_string(L.tickY0) + "\" y2=\"" +
                           std::to_string(L.tickY1) + "\"><title>" + E(When(a.time)) + ": " +
                           E(a.description) + " (" + std::to_string(a.code) + ")</title></line>";
  }

  // 22 units above the rows for the hour labels and 30 below for the axis title. The same 22
  // returns in each row's offset, and the same 30 ends the hour lines.
  const int height = 22 + static_cast<int>(days.size()) * L.row + 30;
  // Used twice: as the SVG's description and as the visible caption.
  const std::string desc =
      std::to_string(placed) + " trips over " + std::to_string(days.size()) +
      " days with trips or activity; " + std::to_string(disconnects) +
      " closed by a disconnect, " + std::to_string(events) + " speed events and " +
      std::to_string(activity) + " activity entries marked. Only days with something on them are shown.";
  s_ += "<figure>";
  OpenChart(&s_, "timeline", "timeline", "Timeline of the trips by day", desc, height, "",
            kTimelineSvg);
  // Hours of the day along the top.
  s_ += "<g class=\"axis x\">";
  // Nine lines, from 0 to 24 in steps of 3 hours. The last marks the end of the day, at the right
  // edge of the bands.
  for (int h = 0; h <= 24; h += 3) {
    const std::string px = Coord(x(h * 3600.0));
    s_ += "<line class=\"grid\" x1=\"" + px + "\" x2=\"" + px + "\" y1=\"18\" y2=\"" +
          std::to_string(height - 30) + "\"/>";
    // 24 is no hour of a clock, so the last label is made as hour 0. The date is a filler: only
    // the time part of the stamp is used.
    DateTimeFields f{2000, 1, 1, h == 24 ? 0 : h, 0, 0};
    s_ += "<text x=\"" + px + "\" y=\"13\" text-anchor=\"middle\">" +
          E(MakeStamp(f, style_).time) + "</text>";
  }
  s_ += "</g>";
  int row = 0;
  // Ascending days. The binding is a reference that is not const because the row is emptied once
  // it has been written.
  for (auto& [d, content] : days) {
    // The translate places the row; the coordinates in its bars and marks do not change with its
    // position.
    s_ += "<g class=\"day\" transform=\"translate(0 " + std::to_string(22 + row * L.row) +
          ")\"><rect class=\"bar-day\" x=\"" + std::to_string(kLabel) + "\" y=\"" +
          std::to_string((L.row - L.band) / 2) + "\" width=\"" + std::to_string(kTimelineWidth) +
          "\" height=\"" + std::to_string(L.band) + "\"/><text x=\"" + std::to_string(kLabel - 8) +
          "\" y=\"" + std::to_string(L.labelY) + "\" text-anchor=\"end\"" +
          (compact ? " font-size=\"10\"" : "") + ">" + E(DateLabel(d * 86400, style_)) + "</text>";
    // Bars first, so that events, disconnects and ticks stay visible on top of them.
    s_ += content.bars + content.marks + "</g>";
    content = Row{};
    ++row;
    // Sends the text once it passes 65536 bytes, so a log of many days does not build up the whole
    // chart in one string. The tables below do the same.
    if (s_.size() > (1 << 16)) Flush();
  }
  s_ += "<text class=\"axis-title\" x=\"" + std::to_string(kLabel + kTimelineWidth / 2) + "\" y=\"" +
        std::to_string(height - 8) +
        "\" text-anchor=\"middle\">local time of day; bars are trips, red-orange lines "
        "disconnects, grey ticks activity entries</text>";
  s_ += "</svg><figcaption>" + E(desc) + "</figcaption>";
  s_ += "</figure>\n";
  Legend();
  Flush();
}

// Days as days from 1970, or nothing for a key that makes no calendar day
// (the SDK's fallback for a stamp it could not convert).
std::optional<int64_t> DayNumber(const std::string& key) {
  int y = 0, m = 0, d = 0;
  // Catches one character after the day, so a key with a tail such as "2024-05-01x" fills four
  // fields and is refused. A key that is too short fills fewer than three.
  char rest = 0;
  if (std::sscanf(key.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &rest) != 3) return std::nullopt;
  const DateTimeFields fields{y, m, d, 0, 0, 0};
  // The pattern accepts numbers that form no date, such as month 13, so the calendar check is
  // needed as well.
  if (!IsCivilDate(fields)) return std::nullopt;
  return DaysFromCivil(y, m, d);
}

// Rounds to whole seconds before splitting, so 59.6 is shown as "0:01:00" and no part can reach
// 60.
std::string Seconds(double seconds) {
  return Duration(static_cast<int64_t>(std::llround(seconds)));
}

// One chart of the daily totals: a bar per day, its parts stacked.
struct HtmlWriter::DayBars {
  // One layer of the stacked bars. Parts are drawn in their order in the list, the first at the
  // bottom.
  struct Part {
    // The table below the charts uses the same keys in its data-series attributes, so a bar and
    // its cell can be matched.
    std::string key;    // data-series
    std::string label;   // in titles
    std::string legend;
    std::string cls;    // fill, by class or by colour
    // Null when the class gives the fill; otherwise written as a fill attribute.
    const char* colour = nullptr;
    // An empty result means that the value is not known for that day. It draws no bar, where a 0
    // draws one of no height.
    std::function<std::optional<double>(const DailyTotal&)> value;
  };
  std::string id, title, axisTitle, desc;
  // Applied to positions only. With 1 / 3600, a value of 5400 seconds is drawn at 1.5 hours, while
  // the title and data-value still get 5400.
  double scale = 1;  // drawn as value * scale on the axis
  std::function<std::string(double)> text;  // a value in titles
  std::vector<Part> parts;
};

// `days` runs parallel to the daily totals: entry i is the day number of total i, or kNoDay for a
// row that cannot be placed. A first pass finds the range of days and the highest stack, a second
// one draws.
void HtmlWriter::DayChart(const DayBars& chart, const std::vector<int64_t>& days) {
  constexpr int kDayHeight = 190;
  const std::vector<DailyTotal>& totals = daily_->days;
  // Meaningful only once `any` is true; the minimum and maximum are taken because no order of the
  // rows is assumed.
  int64_t first = 0, last = 0;
  bool any = false;
  double high = 0;
  for (size_t i = 0; i < totals.size(); ++i) {
    if (days[i] == kNoDay) continue;
    first = any ? std::min(first, days[i]) : days[i];
    last = any ? std::max(last, days[i]) : days[i];
    any = true;
    // The axis has to hold the whole stack of a day, not its largest part. Unknown and negative
    // values add nothing, in line with the drawing loop.
    double stacked = 0;
    for (const DayBars::Part& part : chart.parts) {
      const std::optional<double> v = part.value(totals[i]);
      if (v && *v > 0) stacked += *v * chart.scale;
    }
    high = std::max(high, stacked);
  }
  // With nothing above zero the axis runs to 1, so that it still has a height.
  const std::vector<double> ticks = RoundTicks(0, high > 0 ? high : 1, 4);
  const int plotBottom = kDayHeight - kBottom;
  const Scale y{ticks.front(), ticks.back(), static_cast<double>(plotBottom), static_cast<double>(kTop)};
  // Calendar days from first to last, both included. Rows for the 1st and the 10th make 10 slots,
  // so days without a row show as empty space.
  const int64_t count = any ? last - first + 1 : 1;
  const double slot = static_cast<double>(kPlotWidth) / static_cast<double>(count);
  // Seven tenths of a slot, kept between 1 and 40 units. A month of 31 days has slots of 22 units
  // and bars of about 15.4; a single day has a slot of 682 and a bar of 40.
  const double barWidth = std::max(1.0, std::min(slot * 0.7, 40.0));
  // The middle of a day's slot, shared by the bars and the date labels.
  auto centre = [&](int64_t day) { return kLeft + (static_cast<double>(day - first) + 0.5) * slot; };

  s_ += "<figure>";
  // A legend for every chart, so that charts side by side line up.
  s_ += "<ul class=\"legend\" aria-label=\"Parts of the bars, bottom first\">";
  for (const DayBars::Part& part : chart.parts) {
    // A part carries a class or a colour, and the swatch gets its fill the same way as the bars
    // do.
    s_ += "<li><svg width=\"12\" height=\"12\" viewBox=\"0 0 12 12\" aria-hidden=\"true\"><rect" +
          (part.cls.empty() ? std::string() : " class=\"" + part.cls + "\"") +
          (part.colour ? std::string(" fill=\"") + part.colour + "\"" : std::string()) +
          " x=\"0.5\" y=\"0.5\" width=\"11\" height=\"11\" stroke=\"#000\"/></svg>" +
          E(part.legend) + "</li>";
  }
  s_ += "</ul>\n";
  // data-days is 0 when no row has a calendar day; the `count` of 1 used then merely keeps the
  // slot width defined.
  OpenChart(&s_, chart.id, "daily", chart.title, chart.desc, kDayHeight,
            " data-days=\"" + std::to_string(any ? count : 0) + "\"");
  Frame(&s_, kDayHeight);
  ValueAxis(&s_, ticks, y, chart.axisTitle);
  if (any) {
    // An eighth of the days, rounded up, which limits the axis to eight labels: 31 days give a
    // step of 4 and labels on days 0, 4 and so on to 28.
    const int64_t step = (count + 7) / 8;
    s_ += "<g class=\"axis x\">";
    for (int64_t d = first; d <= last; d += step) {
      const std::string px = Coord(centre(d));
      s_ += "<line class=\"tick\" x1=\"" + px + "\" x2=\"" + px + "\" y1=\"" + std::to_string(plotBottom) +
            "\" y2=\"" + std::to_string(plotBottom + 5) + "\"/><text x=\"" + px + "\" y=\"" +
            std::to_string(plotBottom + 18) + "\" text-anchor=\"middle\">" +
            E(DateLabel(d * 86400, style_)) + "</text>";
    }
    s_ += "<text class=\"axis-title\" x=\"" + std::to_string(kLeft + kPlotWidth / 2) + "\" y=\"" +
          std::to_string(kDayHeight - 4) + "\" text-anchor=\"middle\">local day the trips started on</text></g>";
  }
  // Indexes the totals and `days` together; rows without a calendar day were left out of the range
  // above and are skipped here too.
  for (size_t i = 0; i < totals.size(); ++i) {
    if (days[i] == kNoDay) continue;
    const DailyTotal& day = totals[i];
    // The top of the stack so far, in axis units.
    double base = 0;
    for (const DayBars::Part& part : chart.parts) {
      const std::optional<double> v = part.value(day);
      // An unknown part leaves `base` as it is, so the next part would sit directly on the one
      // before.
      if (!v) continue;
      // A negative value is drawn with no height, which keeps the rectangle's height from going
      // negative.
      const double top = base + std::max(0.0, *v) * chart.scale;
      s_ += "<rect class=\"day-bar" + (part.cls.empty() ? "" : " " + part.cls) + "\"";
      if (part.colour != nullptr) s_ += std::string(" fill=\"") + part.colour + "\"";
      // data-value holds the unscaled number in full, while the title shows it formatted. The
      // height is y(base) - y(top) because the higher value has the smaller y.
      s_ += " data-day=\"" + E(day.day) + "\" data-series=\"" + part.key + "\" data-value=\"" +
            ExactNumber(*v) + "\" x=\"" + Coord(centre(days[i]) - barWidth / 2) + "\" y=\"" +
            Coord(y(top)) + "\" width=\"" + Coord(barWidth) + "\" height=\"" +
            Coord(y(base) - y(top)) + "\"><title>" + E(DateLabel(days[i] * 86400, style_)) + ": " +
            E(part.label) + " " + E(chart.text(*v)) + "</title></rect>";
      base = top;
    }
    if (s_.size() > (1 << 16)) Flush();
  }
  s_ += "</svg><figcaption>" + E(chart.desc) + "</figcaption></figure>\n";
  Flush();
}

// The archive's figures of each day in the range, drawn and listed; the
// same rows as `tellvar archive summary --by day` of the vehicle and range.
void HtmlWriter::Daily() {
  // Dereferences `daily_`, so it may run only on a report that has daily totals; Write tests that.
  const std::vector<DailyTotal>& totals = daily_->days;
  s_ += "<section id=\"daily\">\n<h2>Daily totals (" + std::to_string(totals.size()) +
        (totals.size() == 1 ? " day" : " days") + ")</h2>\n";
  s_ += "<p class=\"muted\">" + E(daily_->vehicle) + ", " + E(daily_->range) +
        ": the figures of <code>tellvar archive summary --by day</code>. A trip counts on the day "
        "it started; idle time is time at zero speed with the engine turning, known only where a "
        "trip sampled both; driving time is trip time less idle time.</p>\n";
  // With no rows there is nothing to scale or list, so the section is closed here and left.
  if (totals.empty()) {
    s_ += "<p class=\"note\">No trips, accidents or trouble codes in the range.</p>\n</section>\n";
    Flush();
    return;
  }
  // Filled with one entry per total, undated ones included, so that the indexes match in DayChart
  // and in the table.
  std::vector<int64_t> days;
  size_t undated = 0;
  for (const DailyTotal& d : totals) {
    const std::optional<int64_t> n = DayNumber(d.day);
    days.push_back(n ? *n : kNoDay);
    undated += n ? 0 : 1;
  }
  // A reference that the lambda for distances captures; both stay within this call.
  const std::string& unit = daily_->distanceUnit;
  // Added to the end of each chart's description. It starts with a space, or is empty when each
  // row could be placed.
  std::string after = undated == 0 ? "" : " " + std::to_string(undated) +
                                               " rows without a calendar day are in the table only.";
  size_t idleUnknown = 0;
  // Counts days that had trips but no idle time. Days without trips are left out, as there is
  // nothing to be unknown about them.
  for (const DailyTotal& d : totals) idleUnknown += d.trips > 0 && !d.idleSeconds ? 1 : 0;

  s_ += "<div class=\"daily-grid\">\n";
  DayBars distance;
  distance.id = "daily-distance";
  distance.title = "Distance per day (" + unit + ")";
  distance.axisTitle = "Distance (" + unit + ")";
  distance.desc = "Distance driven on each of the " + std::to_string(totals.size()) +
                  " days with trips, accidents or trouble codes, by the day the trips started." +
                  after;
  // Receives the unscaled value, like the other text functions below.
  distance.text = [&](double v) { return WithUnit(v, 2, unit); };
  distance.parts = {{"distance", "distance", "Distance", "day-distance", nullptr,
                     [](const DailyTotal& d) { return std::optional<double>(d.distance); }}};
  DayChart(distance, days);

  DayBars time;
  time.id = "daily-time";
  time.title = "Driving and idle time per day (hours)";
  time.axisTitle = "Hours";
  // Values stay in seconds so that the titles can show hours, minutes and seconds; only the axis
  // is in hours.
  time.scale = 1.0 / 3600;
  time.desc = "Driving time, and idle time stacked on it, on each day." +
              (idleUnknown == 0 ? std::string()
                                : " Idle time is unknown on " + std::to_string(idleUnknown) +
                                      " days with trips: no trip sampled both vehicle and engine "
                                      "speed; their bar is the trip time.") + after;
  time.text = [](double v) { return Seconds(v); };
  // Driving comes first and so lies at the bottom. Where idle time is unknown its function returns
  // an empty value and the bar consists of the driving part alone.
  time.parts = {{"driving", "driving", "Driving time", "day-driving", nullptr,
                 [](const DailyTotal& d) { return std::optional<double>(d.drivingSeconds); }},
                {"idle", "idle", "Idle time", "day-idle", nullptr,
                 [](const DailyTotal& d) { return d.idleSeconds; }}};
  DayChart(time, days);

  DayBars events;
  events.id = "daily-events";
  events.title = "Speed events per day";
  events.axisTitle = "Events";
  events.desc = "Hard and extreme brakings and accelerations on each day, stacked by kind." + after;
  events.text = [](double v) { return FixedNumber(v, 0); };
  // One part per event kind, in the order of the kind tables. The class is left empty because the
  // colour comes from kEventColours, which keeps these bars in the colours of the event marks.
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    const std::string label = std::string(SpeedEventKindLabel(k)) + "s";
    // `k` is captured by value: DayChart calls the function after the loop has ended.
    events.parts.push_back({SpeedEventKindKey(k), label, label, "",
                            kEventColours[k], [k](const DailyTotal& d) {
                              return std::optional<double>(static_cast<double>(d.events[k]));
                            }});
  }
  DayChart(events, days);
  s_ += "</div>\n";

  s_ += "<table class=\"daily\"><thead><tr><th>Day</th><th class=\"n\">Trips</th><th class=\"n\">"
        "Distance" + E(UnitSuffix(unit)) + "</th><th class=\"n\">Driving time</th><th class=\"n\">"
        "Idle time</th>";
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    s_ += "<th class=\"n\">" + std::string(SpeedEventKindLabel(k)) + "s</th>";
  }
  s_ += "</tr></thead><tbody>\n";
  // Writes both forms of a value: the exact one for data-value and the formatted one to read. The
  // key and the exact text are inserted as they are; the shown text is escaped.
  auto cell = [&](const std::string& key, const std::string& exact, const std::string& shown) {
    s_ += "<td class=\"n\" data-series=\"" + key + "\" data-value=\"" + exact + "\">" + E(shown) + "</td>";
  };
  for (size_t i = 0; i < totals.size(); ++i) {
    const DailyTotal& d = totals[i];
    // A row without a calendar day shows its key as it came, since there is no date to format.
    s_ += "<tr data-day=\"" + E(d.day) + "\"><td>" +
          E(days[i] == kNoDay ? d.day : DateLabel(days[i] * 86400, style_)) + "</td>";
    cell("trips", std::to_string(d.trips), std::to_string(d.trips));
    cell("distance", ExactNumber(d.distance), FixedNumber(d.distance, 2));
    cell("driving", ExactNumber(d.drivingSeconds), Seconds(d.drivingSeconds));
    // Three cases: a known time; "unknown" when the day had trips but none gave an idle time; "-"
    // when it had no trips at all. The exact value is left empty in the last two.
    cell("idle", d.idleSeconds ? ExactNumber(*d.idleSeconds) : "",
         d.idleSeconds ? Seconds(*d.idleSeconds) : d.trips > 0 ? "unknown" : "-");
    for (int k = 0; k < kSpeedEventKinds; ++k) {
      cell(SpeedEventKindKey(k), std::to_string(d.events[k]), std::to_string(d.events[k]));
    }
    s_ += "</tr>\n";
    if (s_.size() > (1 << 16)) Flush();
  }
  s_ += "</tbody></table>\n</section>\n";
  Flush();
}

// Lists each trip, including those that the timeline has to leave out. The numbers link to the
// trip sections, so both must count from 1 in the same order.
void HtmlWriter::TripsTable() {
  s_ += "<table class=\"trips\"><thead><tr><th class=\"n\">#</th><th>Start</th><th>End</th>"
        "<th class=\"n\">Duration</th><th class=\"n\">Distance</th><th class=\"n\">Max speed</th>"
        "<th class=\"n\">Avg speed</th>";
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    s_ += "<th class=\"n\">" + std::string(SpeedEventKindLabel(k)) + "s</th>";
  }
  s_ += "<th>Disconnected</th></tr></thead><tbody>\n";
  for (size_t t = 0; t < records_.trips(); ++t) {
    const Trip& trip = records_.trip(t);
    // The figures are printed from the trip's record, and its event columns show the record's
    // counters in kind order.
    const TripRecord& r = trip.record;
    s_ += "<tr><td class=\"n\"><a href=\"#trip-" + std::to_string(t + 1) + "\">" +
          std::to_string(t + 1) + "</a></td><td>" + E(When(trip.start)) + "</td><td>" +
          E(When(trip.end)) + "</td><td class=\"n\">" +
          Duration(DurationSeconds(r.duration)) + "</td><td class=\"n\">" +
          E(WithUnit(r.distance, 2, log_.units.distance)) + "</td><td class=\"n\">" +
          E(WithUnit(r.maxSpeed, 1, log_.units.velocity)) + "</td><td class=\"n\">" +
          E(WithUnit(r.avgSpeed, 1, log_.units.velocity)) + "</td><td class=\"n\">" +
          std::to_string(r.hardBrakeCount) + "</td><td class=\"n\">" +
          std::to_string(r.extremeBrakeCount) + "</td><td class=\"n\">" +
          std::to_string(r.hardAccelCount) + "</td><td class=\"n\">" +
          std::to_string(r.extremeAccelCount) + "</td><td>" + (r.disconnected ? "yes" : "no") +
          "</td></tr>\n";
    if (s_.size() > (1 << 16)) Flush();
  }
  s_ += "</tbody></table>\n";
  Flush();
}

// Used with and without a sampled speed channel. It must run after the series is drawn, so that
// the marks lie on top of the line.
void HtmlWriter::EventMarks(const std::vector<EventOnChart>& events, const Scale& x,
                            const Scale& y, const std::string& unit) {
  for (const EventOnChart& e : events) {
    std::string title = std::string(SpeedEventKindLabel(e.kind)) + " at " + e.time + ": " +
                        WithUnit(e.speed, 1, unit);
    // The neighbouring speeds are named when at least one is known. In a chart without a speed
    // channel both are missing and the title ends after the event's own speed.
    if (!IsNoData(e.before) || !IsNoData(e.after)) {
      title += "; speed before " + WithUnit(e.before, 1, unit) + ", after " +
               WithUnit(e.after, 1, unit);
    }
    // The offset is clamped to the plot: an event at 620 seconds in a trip of 600 is drawn at the
    // right edge, with its real time still in the title. An event without a speed is put on the
    // bottom line of the axis.
    s_ += "<g class=\"ev\" data-kind=\"" + std::string(SpeedEventKindKey(e.kind)) +
          "\"><path fill=\"" + kEventColours[e.kind] + "\" d=\"" +
          EventShape(e.kind, x(std::clamp(e.offset, x.d0, x.d1)),
                     y(IsNoData(e.speed) ? y.d0 : e.speed), 6) +
          "\"/><title>" + E(title) + "</title></g>";
  }
}

// Lists the events of one trip in time order. The before and after columns are "-" unless
// ChannelChart has already run for the speed channel.
void HtmlWriter::EventTable(const std::vector<EventOnChart>& events) {
  if (events.empty()) return;
  const std::string& unit = log_.units.velocity;
  s_ += "<table class=\"events\"><thead><tr><th>Event</th><th>Time</th><th class=\"n\">Speed</th>"
        "<th class=\"n\">Speed before</th><th class=\"n\">Speed after</th></tr></thead><tbody>";
  for (const EventOnChart& e : events) {
    // A 12 unit box with a half size of 4.5, so the diamond reaches 6 + 4.5 * 1.15, about 11.2,
    // and stays inside.
    s_ += "<tr><td><svg width=\"12\" height=\"12\" viewBox=\"0 0 12 12\" aria-hidden=\"true\"><path "
          "class=\"tl-ev\" fill=\"" + std::string(kEventColours[e.kind]) + "\" d=\"" +
          EventShape(e.kind, 6, 6, 4.5) + "\"/></svg> " + SpeedEventKindLabel(e.kind) +
          "</td><td>" + E(e.time) + "</td><td class=\"n\">" + E(WithUnit(e.speed, 1, unit)) +
          "</td><td class=\"n\">" + E(WithUnit(e.before, 1, unit)) + "</td><td class=\"n\">" +
          E(WithUnit(e.after, 1, unit)) + "</td></tr>";
  }
  s_ += "</tbody></table>\n";
}

// Runs once over the samples, feeding the reducer, noting breaks and pairing events with their
// neighbours; then sets the axis, composes the texts and draws. `events` must be sorted by offset,
// because the pairing moves through it only forward.
void HtmlWriter::ChannelChart(const Trip& trip, size_t t, int c, std::vector<EventOnChart>* events,
                              bool speedChannel) {
  const Channel& channel = trip.channels[c];
  const int32_t count = channel.sampleCount;
  const int64_t t0 = CivilSeconds(trip.start.fields);
  // At least one second, so that a trip with no duration still has a time axis with a width.
  const int64_t span = std::max<int64_t>(DurationSeconds(trip.record.duration), 1);
  // Thins the series as it is read, by pixel column, so the samples need not be kept. The domain
  // is in seconds from the start, like the sample offsets.
  SeriesReducer reducer(0, static_cast<double>(span), kPlotWidth);

  // Where the samples' step says a slot went without a sample: the SDK
  // spreads a channel's samples evenly, so only a step well beyond the
  // configured interval and the even spread shows a break in time.
  const double even = count > 0 ? static_cast<double>(span) / count : 0;
  // The larger of the interval and the even spread, times 1.5. With 100 samples over 600 seconds
  // the spread is 6; at an interval of 5, only a step of more than 9 seconds breaks the line.
  const double breakStep = 1.5 * std::max(channel.interval > 0 ? channel.interval : 0.0, even);
  // Offset and value of the last sample that had a value; missing samples do not change them.
  double previous = 0;
  double previousValue = 0;
  double firstStep = 0;
  size_t missing = 0;
  bool havePrevious = false;
  size_t next = 0;  // first event not yet passed by the samples
  for (int32_t s = 0; s < count; ++s) {
    const Sample record = records_.sample(t, c, s);
    const double offset = record.timeOffset;
    // Taken before the missing-value test, so that a second sample without a value still yields
    // the step that the gap estimate needs.
    if (s == 1) firstStep = offset - previous;
    // Infinite and not-a-number values are treated as missing too; one of them would ruin the
    // minimum, the maximum and the axis.
    if (IsNoData(record.value) || !std::isfinite(record.value)) {
      reducer.Break();
      ++missing;
      continue;
    }
    // The break is reported before the new sample is added, so that this sample opens the next
    // stretch of line.
    if (havePrevious && offset - previous > breakStep) reducer.Break();
    if (speedChannel) {
      // Each event gets the last sample at or before it and the first after it.
      while (next < events->size() && (*events)[next].offset < offset) {
        // An event ahead of the first valid sample has no speed before it and keeps the no-data
        // value.
        if (havePrevious) (*events)[next].before = previousValue;
        (*events)[next].after = record.value;
        // Each event is passed once, so the whole pairing costs one walk through samples and
        // events together.
        ++next;
      }
    }
    reducer.Add(offset, record.value);
    previous = offset;
    previousValue = record.value;
    havePrevious = true;
  }
  // Called once after the last sample and before the reducer's points and extremes are read.
  reducer.Finish();
  if (speedChannel && havePrevious) {
    // Events at or after the last valid sample have a speed before them but none after.
    for (; next < events->size(); ++next) (*events)[next].before = previousValue;
  }

  // A channel whose samples are all missing still gets an axis, from 0 to 1.
  double low = reducer.empty() ? 0 : reducer.min();
  double high = reducer.empty() ? 1 : reducer.max();
  if (speedChannel) {
    // An event's own speed can lie beyond the sampled ones. Widening the range keeps its mark
    // inside the plot; the minimum and maximum in the texts still come from the samples alone.
    for (const EventOnChart& e : *events) {
      if (IsNoData(e.speed)) continue;
      low = std::min(low, e.speed);
      high = std::max(high, e.speed);
    }
  }
  const std::vector<double> ticks = RoundTicks(low, high, 5);
  const Scale x{0, static_cast<double>(span), kLeft, kLeft + kPlotWidth};
  // The axis runs from the first to the last tick and not from the lowest to the highest value.
  // The same two ends go into data-y0 and data-y1 for the script.
  const Scale y{ticks.front(), ticks.back(), static_cast<double>(kTop + kPlotHeight),
                static_cast<double>(kTop)};
  const std::string unit = IsPlaceholder(channel.units) ? "" : channel.units;
  // An unnamed channel is called by its index, which counts from 0 like the rest of this chart's
  // channel numbers.
  const std::string name = IsPlaceholder(channel.name) ? "Channel " + std::to_string(c) : channel.name;
  // At least one decimal even where the ticks are whole, for the values in the description and in
  // the hover text.
  const int decimals = std::max(1, TickDecimals(ticks));

  // Slots the SDK counted as gaps: its even step is the trip's length over
  // samples and gaps together.
  size_t gaps = 0;
  if (count >= 2 && firstStep > 0) {
    // The step between the first two samples tells how many slots the trip was divided into. A
    // step of 5 seconds in a trip of 600 gives 120 slots, and 100 samples then leave 20 without
    // one.
    const double slots = std::round(static_cast<double>(span) / firstStep);
    if (slots > count) gaps = static_cast<size_t>(slots) - static_cast<size_t>(count);
  }

  std::string desc = name + UnitSuffix(unit) + " on channel " + std::to_string(c) + " of trip " +
                     std::to_string(t + 1) + ", " + When(trip.start) + " to " + When(trip.end) +
                     ": " + std::to_string(count) + " samples";
  if (!reducer.empty()) {
    desc += ", from " + WithUnit(reducer.min(), decimals, unit) + " to " +
            WithUnit(reducer.max(), decimals, unit);
  }
  if (speedChannel && !events->empty()) {
    desc += "; " + std::to_string(events->size()) + " speed events marked";
  }
  desc += ".";
  // The caption starts from the description and adds the notes on reduction, gaps and missing
  // values, which the SVG's own description leaves out.
  std::string caption = desc;
  if (reducer.reduced()) {
    caption += " Reduced for drawing to " + std::to_string(reducer.points().size()) +
               " points: of each pixel column the first, lowest, highest and last sample, so "
               "every extreme is kept.";
  }
  if (gaps > 0) {
    caption += " " + std::to_string(gaps) + (gaps == 1 ? " slot" : " slots") +
               " without a sample; the SDK spreads a channel's samples evenly over the trip, so "
               "where they fell is not known and the line ends short of the trip's end.";
  }
  if (missing > 0) {
    caption += " " + std::to_string(missing) + " missing values, left as breaks in the line.";
  }

  // Trip counted from 1 and channel from 0, so the first channel of trip 3 is "t3c0". The pair
  // keeps the id unique on the page.
  const std::string id = "t" + std::to_string(t + 1) + "c" + std::to_string(c);
  const std::string title = "Trip " + std::to_string(t + 1) + ": " + name + UnitSuffix(unit);
  s_ += "<figure>";
  // The script takes the data attributes for the axis ends, start, span, unit and decimals and
  // computes hover values from them, so they must describe the same scales as the drawing. The
  // minimum and maximum are empty when no sample had a value.
  OpenChart(&s_, id, "channel", title, desc, kHeight,
            " data-trip=\"" + std::to_string(t + 1) + "\" data-channel=\"" + std::to_string(c) +
                "\" data-samples=\"" + std::to_string(count) + "\" data-points=\"" +
                std::to_string(reducer.points().size()) + "\" data-reduced=\"" +
                (reducer.reduced() ? "yes" : "no") + "\" data-min=\"" +
                (reducer.empty() ? "" : ExactNumber(reducer.min())) + "\" data-max=\"" +
                (reducer.empty() ? "" : ExactNumber(reducer.max())) + "\" data-unit=\"" + E(unit) +
                "\" data-decimals=\"" + std::to_string(decimals) + "\" data-x0=\"" +
                std::to_string(t0) + "\" data-span=\"" + std::to_string(span) + "\" data-y0=\"" +
                ExactNumber(y.d0) + "\" data-y1=\"" + ExactNumber(y.d1) + "\"");
  // SVG paints in document order: frame and grid first, then the line, then the event marks.
  Frame(&s_, kHeight);
  ValueAxis(&s_, ticks, y, name + UnitSuffix(unit));
  TimeAxis(&s_, t0, t0 + span, x, style_, kHeight);
  // The colour table has five entries, one for each channel slot.
  SeriesPath(&s_, reducer.points(), x, y, kChannelColours[c]);
  if (speedChannel) EventMarks(*events, x, y, unit);
  s_ += "</svg><figcaption>" + E(caption) + "</figcaption></figure>\n";
  Flush();
}

// A trip whose speed is not sampled still shows its events, by time and speed.
void HtmlWriter::EventsOnlyChart(const Trip& trip, size_t t, std::vector<EventOnChart>* events) {
  const int64_t t0 = CivilSeconds(trip.start.fields);
  const int64_t span = std::max<int64_t>(DurationSeconds(trip.record.duration), 1);
  // The range comes from the event speeds alone, and 0 to 1 stands in when none of them has a
  // speed.
  double low = 0, high = 1;
  bool any = false;
  for (const EventOnChart& e : *events) {
    if (IsNoData(e.speed)) continue;
    low = any ? std::min(low, e.speed) : e.speed;
    high = any ? std::max(high, e.speed) : e.speed;
    any = true;
  }
  const std::vector<double> ticks = RoundTicks(low, high, 5);
  const Scale x{0, static_cast<double>(span), kLeft, kLeft + kPlotWidth};
  const Scale y{ticks.front(), ticks.back(), static_cast<double>(kTop + kPlotHeight),
                static_cast<double>(kTop)};
  const std::string& unit = log_.units.velocity;
  // Ends in "ev" where channel charts have "c" and a number, so the ids of one trip do not
  // collide.
  const std::string id = "t" + std::to_string(t + 1) + "ev";
  const std::string desc = std::to_string(events->size()) + " speed events of trip " +
                           std::to_string(t + 1) + "; no channel of the trip samples vehicle speed.";
  s_ += "<figure>";
  // The kind is "events" and there is no series path, so the script adds neither hover values nor
  // the wider view here.
  OpenChart(&s_, id, "events", "Trip " + std::to_string(t + 1) + ": speed events", desc, kHeight,
            " data-trip=\"" + std::to_string(t + 1) + "\"");
  Frame(&s_, kHeight);
  ValueAxis(&s_, ticks, y, "Speed (" + unit + ")");
  TimeAxis(&s_, t0, t0 + span, x, style_, kHeight);
  EventMarks(*events, x, y, unit);
  s_ += "</svg><figcaption>" + E(desc) + "</figcaption></figure>\n";
  Flush();
}

// Writes one trip: figures, a chart for each channel with samples, then the table of events. `t`
// counts from 0, while the page shows and links t + 1.
void HtmlWriter::TripSection(size_t t) {
  const Trip& trip = records_.trip(t);
  const TripRecord& r = trip.record;
  const std::string number = std::to_string(t + 1);
  // Trips beyond the first kHtmlFirstPageTrips go into a closed details element with a one-line
  // summary. Their charts are still in the page, and the script opens them before printing.
  const bool collapsed = t >= kHtmlFirstPageTrips;
  const std::string heading = "Trip " + number + ": " + When(trip.start) + " to " + When(trip.end);
  if (collapsed) {
    // The id is the target of the links in the timeline and the trips table; both forms of the
    // section must carry it.
    s_ += "<details class=\"trip\" id=\"trip-" + number + "\"><summary><strong>" + E(heading) +
          "</strong> <span class=\"muted\">" + Duration(DurationSeconds(r.duration)) + ", " +
          E(WithUnit(r.distance, 2, log_.units.distance)) + ", max " +
          E(WithUnit(r.maxSpeed, 1, log_.units.velocity)) + "</span></summary>\n";
  } else {
    s_ += "<article class=\"trip\" id=\"trip-" + number + "\"><h3>" + E(heading) + "</h3>\n";
  }
  s_ += "<div class=\"trip-body\"><dl class=\"trip-figures\">";
  auto figure = [&](const std::string& label, const std::string& value) {
    s_ += "<dt>" + E(label) + "</dt><dd>" + E(value) + "</dd>";
  };
  figure("Start", When(trip.start));
  figure("End", When(trip.end) + (r.disconnected ? " (disconnected)" : ""));
  figure("Duration", Duration(DurationSeconds(r.duration)));
  figure("Distance", WithUnit(r.distance, 2, log_.units.distance));
  figure("Maximum speed", WithUnit(r.maxSpeed, 1, log_.units.velocity));
  figure("Average speed", WithUnit(r.avgSpeed, 1, log_.units.velocity));
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    // Counts the events listed for the trip, which are the ones marked and tabled below.
    figure(std::string(SpeedEventKindLabel(k)) + "s", std::to_string(trip.speedEvents[k].size()));
  }
  if (!trip.vin.empty()) figure("VIN", trip.vin);
  s_ += "</dl>\n<div class=\"charts\">\n";

  // Events in time order, placed by their local time against the trip's start.
  std::vector<EventOnChart> events;
  // Base of the event offsets; the charts use the same start, so marks and samples share one time
  // axis.
  const int64_t t0 = CivilSeconds(trip.start.fields);
  for (int k = 0; k < kSpeedEventKinds; ++k) {
    for (size_t i = 0; i < trip.speedEvents[k].size(); ++i) {
      // An event whose time is no calendar date gets offset 0 and is drawn at the start of the
      // trip, with its stamp shown as recorded.
      const SpeedPoint& p = trip.speedEvents[k][i];
      const double offset =
          IsCivilDate(p.time.fields) ? static_cast<double>(CivilSeconds(p.time.fields) - t0) : 0;
      // The speeds before and after are left at no data, to be filled by the chart of the speed
      // channel.
      events.push_back({k, offset, p.speed, When(p.time)});
    }
  }
  // ChannelChart needs ascending offsets for its single pass. The sort is stable, so events at the
  // same second keep the order of their kinds.
  std::stable_sort(events.begin(), events.end(),
                   [](const EventOnChart& a, const EventOnChart& b) { return a.offset < b.offset; });

  const int speed = SpeedChannel(trip);
  bool anyChart = false;
  for (int c = 0; c < 5; ++c) {
    if (trip.channels[c].sampleCount <= 0) continue;
    // The comparison is true for one channel at most, so the events are marked and paired once.
    ChannelChart(trip, t, c, &events, c == speed);
    anyChart = true;
  }
  // The fallback for trips without a sampled speed; otherwise their events would appear in the
  // table alone.
  if (speed < 0 && !events.empty()) EventsOnlyChart(trip, t, &events);
  if (!anyChart && events.empty()) s_ += "<p class=\"note\">No channel of this trip holds samples.</p>";
  // Has to follow the charts, because the speeds before and after are filled in while the speed
  // channel is drawn.
  EventTable(events);
  s_ += "</div></div>\n";
  // Must match the element opened above, so `collapsed` decides both.
  s_ += collapsed ? "</details>\n" : "</article>\n";
  Flush();
}

void HtmlWriter::Accidents() {
  s_ += "<section id=\"accidents\">\n<h2>Accidents (" + std::to_string(records_.accidents()) +
        ")</h2>\n";
  if (records_.accidents() == 0) {
    s_ += "<p class=\"note\">No accidents";
    // Explains the empty list for a log read from a file; other sources get the plain sentence.
    if (log_.sourceKind == "file") s_ += " (a saved log holds none: they come with a download)";
    s_ += ".</p>\n</section>\n";
    Flush();
    return;
  }
  s_ += "<div class=\"accident-grid\">\n";
  const std::string& unit = log_.units.velocity;
  constexpr int kAccidentHeight = 200;
  // The length of an accident's speed trace; the loops below index `speeds` from 0 to 19.
  constexpr int kSamples = 20;
  for (size_t i = 0; i < records_.accidents(); ++i) {
    const Accident& a = records_.accident(i);
    double low = 0, high = 1;
    bool any = false;
    size_t missing = 0;
    for (double v : a.speeds) {
      if (IsNoData(v)) {
        ++missing;
        continue;
      }
      // The first value is compared with 0, so the axis starts at 0 or below and a trace at high
      // speed is not cut off from zero.
      low = any ? std::min(low, v) : std::min(0.0, v);
      high = any ? std::max(high, v) : v;
      any = true;
    }
    // Ensures a range of at least 1: a trace of zeros gets an axis from 0 to 1.
    const std::vector<double> ticks = RoundTicks(low, std::max(high, low + 1), 5);
    // Sample 19, the last, is the one at the event.
    const Scale x{0, kSamples - 1, kLeft + 10.0, kLeft + kPlotWidth - 10.0};
    // The lower end is 12 + 200 - 12 - 40 = 160, the same line as `bottom` below and the lower
    // edge of the frame.
    const Scale y{ticks.front(), ticks.back(), static_cast<double>(kTop + kAccidentHeight - kTop - kBottom),
                  static_cast<double>(kTop)};
    const std::string id = "a" + std::to_string(i + 1);
    std::string trace;
    for (int k = 0; k < kSamples; ++k) {
      // Lists the trace in words for the description, with "missing" in place of a value so that
      // positions can still be counted.
      trace += (k ? ", " : "") + (IsNoData(a.speeds[k]) ? std::string("missing") : FixedNumber(a.speeds[k], 0));
    }
    const std::string desc = "Speed trace of accident " + std::to_string(i + 1) + " at " +
                             When(a.time) + ", maximum " + WithUnit(a.maxSpeed, 1, unit) +
                             "; samples first to last (" + unit + "): " + trace + ".";
    s_ += "<figure>";
    OpenChart(&s_, id, "accident", "Accident " + std::to_string(i + 1) + ", " + When(a.time) +
                                       ": speed before the event (" + unit + ")",
              desc, kAccidentHeight, " data-accident=\"" + std::to_string(i + 1) + "\" data-missing=\"" +
                                         std::to_string(missing) + "\"");
    Frame(&s_, kAccidentHeight);
    ValueAxis(&s_, ticks, y, "Speed (" + unit + ")");
    const int bottom = kAccidentHeight - kBottom;
    s_ += "<g class=\"axis x\">";
    for (int k = 0; k < kSamples; ++k) {
      const std::string px = Coord(x(k));
      if (IsNoData(a.speeds[k])) {
        // A band 8 units to each side of the sample. The x scale is inset by 10 units at both
        // ends, so the band of the first sample covers 66 to 82 and stays inside the frame, which
        // begins at 64.
        s_ += "<rect class=\"missing\" x=\"" + Coord(x(k) - 8) + "\" y=\"" + std::to_string(kTop) +
              "\" width=\"16\" height=\"" + std::to_string(bottom - kTop) + "\"><title>sample " +
              std::to_string(k) + ": missing</title></rect>";
      }
      s_ += "<line class=\"tick\" x1=\"" + px + "\" x2=\"" + px + "\" y1=\"" +
            std::to_string(bottom) + "\" y2=\"" + std::to_string(bottom + 5) + "\"/>";
      // Labels count down to the event: sample 0 is marked 19 and sample 19 is marked 0.
      s_ += "<text x=\"" + px + "\" y=\"" + std::to_string(bottom + 17) +
            "\" text-anchor=\"middle\">" + std::to_string(kSamples - 1 - k) + "</text>";
    }
    s_ += "<text class=\"axis-title\" x=\"" + std::to_string(kLeft + kPlotWidth / 2) + "\" y=\"" +
          std::to_string(kAccidentHeight - 4) +
          "\" text-anchor=\"middle\">samples before the event (0: the last, at the event; grey: "
          "missing)</text></g>";
    // Valid samples only, each keeping its index as x, so a missing one leaves its place empty.
    std::vector<ChartPoint> points;
    bool gap = false;
    for (int k = 0; k < kSamples; ++k) {
      if (IsNoData(a.speeds[k])) {
        gap = true;
        continue;
      }
      // The break is set on the first valid sample after a gap, unless no point came before it.
      // Speeds 50, missing, 40 give points at 0 and 2 with a break before the second, so no line
      // crosses the grey band.
      points.push_back({static_cast<double>(k), a.speeds[k], gap && !points.empty()});
      gap = false;
    }
    SeriesPath(&s_, points, x, y, kChannelColours[0]);
    // A dot for each valid sample, drawn after the line so that its title can be reached with the
    // pointer.
    for (int k = 0; k < kSamples; ++k) {
      if (IsNoData(a.speeds[k])) continue;
      s_ += "<circle class=\"sample\" fill=\"" + std::string(kChannelColours[0]) + "\" r=\"3\" cx=\"" +
            Coord(x(k)) + "\" cy=\"" + Coord(y(a.speeds[k])) + "\"><title>sample " +
            std::to_string(k) + ": " + E(WithUnit(a.speeds[k], 0, unit)) + "</title></circle>";
    }
    s_ += "</svg><figcaption>" + E(desc) + "</figcaption></figure>\n";
    Flush();
  }
  s_ += "</div>\n</section>\n";
  Flush();
}

void HtmlWriter::TroubleCodes() {
  s_ += "<section id=\"trouble-codes\">\n<h2>Trouble codes (" +
        std::to_string(records_.troubleCodes()) + ")</h2>\n";
  if (records_.troubleCodes() == 0) {
    s_ += "<p class=\"note\">No trouble codes.</p>\n</section>\n";
    Flush();
    return;
  }
  // Falls back to the number, as "#" and digits, when a record has no code text.
  auto codeText = [](const TroubleCode& tc) {
    return tc.code.empty() ? "#" + std::to_string(tc.number) : tc.code;
  };
  s_ += "<table class=\"codes\"><thead><tr><th class=\"n\">#</th><th>Code</th><th>Date</th>"
        "<th>Time</th><th>Description</th><th>Freeze frame</th></tr></thead><tbody>\n";
  // A first pass for the table. The freeze frames follow in a second pass, as they are blocks of
  // their own beneath it.
  for (size_t i = 0; i < records_.troubleCodes(); ++i) {
    const TroubleCode& tc = records_.troubleCode(i);
    // The link and the frame's heading both use the record's position from 1. Codes may repeat, so
    // the code text would not do as an id.
    s_ += "<tr><td class=\"n\">" + std::to_string(i + 1) + "</td><td>" + E(codeText(tc)) +
          "</td><td>" + E(tc.time.date) + "</td><td>" + E(tc.time.time) + "</td><td>" +
          E(Placeholder(tc.description)) + "</td><td>" +
          (tc.hasFreezeFrame ? "<a href=\"#ff-" + std::to_string(i + 1) + "\">shown below</a>"
                             : std::string("none recorded")) +
          "</td></tr>\n";
  }
  s_ += "</tbody></table>\n";
  const UnitTexts& u = log_.units;
  s_ += "<div class=\"frames\">\n";
  for (size_t i = 0; i < records_.troubleCodes(); ++i) {
    const TroubleCode& tc = records_.troubleCode(i);
    // Skips the records that the table shows as "none recorded", which carry no link either.
    if (!tc.hasFreezeFrame) continue;
    const DiagnosticRecord& r = tc.record;
    s_ += "<div><h3 id=\"ff-" + std::to_string(i + 1) + "\">Freeze frame of " + std::to_string(i + 1) +
          " (" + E(codeText(tc)) + ")</h3>\n<table class=\"freeze\"><thead><tr><th>Parameter</th>"
          "<th class=\"n\">Value</th><th>Unit</th></tr></thead><tbody>";
    // A missing value shows "-" and leaves the unit cell empty. The name is inserted without
    // escaping, so it must be a literal like those below.
    auto row = [&](const char* name, double value, int decimals, const std::string& unit) {
      s_ += "<tr><td>" + std::string(name) + "</td><td class=\"n\">" + Number(value, decimals) +
            "</td><td>" + (IsNoData(value) ? "" : E(unit)) + "</td></tr>";
    };
    row("Fuel pressure", r.fuelPressure, 1, u.pressure);
    row("Intake manifold pressure", r.intakeManifoldPressure, 1, u.pressure);
    row("Coolant temperature", r.coolantTemperature, 1, u.temperature);
    row("Engine load", r.engineLoad, 1, "%");
    row("Engine speed", r.engineSpeed, 0, u.angularVelocity);
    row("Vehicle speed", r.vehicleSpeed, 1, u.velocity);
    row("Short term fuel trim bank 1", r.shortTermFuelTrimBank1, 2, "%");
    row("Short term fuel trim bank 2", r.shortTermFuelTrimBank2, 2, "%");
    row("Long term fuel trim bank 1", r.longTermFuelTrimBank1, 2, "%");
    row("Long term fuel trim bank 2", r.longTermFuelTrimBank2, 2, "%");
    // Texts and not numbers, so each spans the value and unit columns.
    s_ += "<tr><td>Fuel system 1</td><td colspan=\"2\">" + E(Placeholder(tc.fuelSystem1)) +
          "</td></tr><tr><td>Fuel system 2</td><td colspan=\"2\">" + E(Placeholder(tc.fuelSystem2)) +
          "</td></tr></tbody></table></div>\n";
    // One flush per frame keeps the buffer small with many codes.
    Flush();
  }
  s_ += "</div>\n</section>\n";
  Flush();
}

// Lists each entry in the log's order, including those without a calendar date, which the timeline
// cannot place.
void HtmlWriter::ActivityTable() {
  s_ += "<section id=\"activity\">\n<h2>Activity log (" + std::to_string(records_.activity()) +
        ")</h2>\n";
  if (records_.activity() == 0) {
    s_ += "<p class=\"note\">No activity entries.</p>\n</section>\n";
    Flush();
    return;
  }
  s_ += "<p class=\"muted\">Also marked on the overview's timeline.</p>\n<table class=\"activity\">"
        "<thead><tr><th>Date</th><th>Time</th><th class=\"n\">Code</th><th>Activity</th></tr>"
        "</thead><tbody>\n";
  for (size_t i = 0; i < records_.activity(); ++i) {
    const Activity& a = records_.activity(i);
    s_ += "<tr><td>" + E(a.time.date) + "</td><td>" + E(a.time.time) + "</td><td class=\"n\">" +
          std::to_string(a.code) + "</td><td>" + E(a.description) + "</td></tr>\n";
    if (s_.size() > (1 << 16)) Flush();
  }
  s_ += "</tbody></table>\n</section>\n";
  Flush();
}

// Hover values read off the drawn line, and a wider view on a click; the
// page says everything without it.
const char kScript[] = R"(
(function(){
var NS="http://www.w3.org/2000/svg",clock=document.body.getAttribute("data-clock");
function two(n){return(n<10?"0":"")+n}
function hm(t){var d=((t%86400)+86400)%86400,h=Math.floor(d/3600),m=Math.floor(d/60)%60;
if(clock==="0"){var s=h<12?"AM":"PM";h=h%12;if(h===0)h=12;return h+":"+two(m)+" "+s}return h+":"+two(m)}
function pts(path){var out=[],re=/([Ml]?)(-?[\d.]+) (-?[\d.]+)/g,m,x=0,y=0,rel=false;
while((m=re.exec(path.getAttribute("d")))){if(m[1]==="M")rel=false;else if(m[1]==="l")rel=true;
if(rel){x+=+m[2];y+=+m[3]}else{x=+m[2];y=+m[3]}out.push([x,y])}return out}
Array.prototype.forEach.call(document.querySelectorAll("svg.chart[data-kind=channel]"),function(svg){
var line=svg.querySelector("path.series");if(!line)return;var p=null,tip=null,text=null,box=null;
var fr=svg.querySelector("rect.frame"),x0=+fr.getAttribute("x"),w=+fr.getAttribute("width"),
y0=+fr.getAttribute("y"),h=+fr.getAttribute("height"),v0=+svg.getAttribute("data-y0"),v1=+svg.getAttribute("data-y1"),
span=+svg.getAttribute("data-span"),t0=+svg.getAttribute("data-x0"),unit=svg.getAttribute("data-unit"),
dec=+svg.getAttribute("data-decimals");
svg.addEventListener("mousemove",function(e){
if(!p)p=pts(line);if(!p.length)return;var m=svg.getScreenCTM();if(!m)return;
var q=svg.createSVGPoint();q.x=e.clientX;q.y=e.clientY;q=q.matrixTransform(m.inverse());
var lo=0,hi=p.length-1;while(lo<hi){var mid=(lo+hi)>>1;if(p[mid][0]<q.x)lo=mid+1;else hi=mid}
if(lo>0&&Math.abs(p[lo-1][0]-q.x)<Math.abs(p[lo][0]-q.x))lo--;var pt=p[lo];
var v=v0+(y0+h-pt[1])/h*(v1-v0),t=t0+(pt[0]-x0)/w*span;
if(!tip){tip=document.createElementNS(NS,"g");tip.setAttribute("class","tip");
box=document.createElementNS(NS,"rect");text=document.createElementNS(NS,"text");
tip.appendChild(box);tip.appendChild(text);svg.appendChild(tip)}
text.textContent=hm(t)+"  "+v.toFixed(dec)+(unit?" "+unit:"");
var tx=Math.min(pt[0]+8,x0+w-150);text.setAttribute("x",tx+4);text.setAttribute("y",y0+14);
box.setAttribute("x",tx);box.setAttribute("y",y0+2);box.setAttribute("width",146);box.setAttribute("height",17);
tip.style.display=""});
svg.addEventListener("mouseleave",function(){if(tip)tip.style.display="none"});
svg.addEventListener("click",function(){svg.parentNode.classList.toggle("zoom")});
});
// A printout holds every trip, collapsed or not.
window.addEventListener("beforeprint",function(){
Array.prototype.forEach.call(document.querySelectorAll("details.trip"),function(d){d.open=true})});
})();
)";

// Has to come after the charts: the script looks up the SVG elements as soon as it runs, and they
// must be in the document by then. Being inline, it fits the content policy set in Head.
void HtmlWriter::Script() {
  s_ += "<script>";
  s_ += kScript;
  s_ += "</script>\n";
}

// The one entry point. Sections that a method opens are closed by the same method, except for the
// trips section and the body, which are opened and closed across the calls here.
void HtmlWriter::Write() {
  Head();
  Overview();
  // The same test as in Head, so the styles, the link and the section appear together or not at
  // all.
  if (daily_ != nullptr) Daily();
  s_ += "<section id=\"trips\">\n<h2>Trips (" + std::to_string(records_.trips()) + ")</h2>\n";
  if (records_.trips() == 0) {
    s_ += "<p class=\"note\">No trips.</p>\n";
  } else {
    TripsTable();
    s_ += "<p class=\"muted\">Each channel with samples is drawn against local time; speed events "
          "are marked on the vehicle speed chart. Hover over a chart for values, click it for a "
          "wider view.</p>\n";
    // Repeated here so that the marks are explained next to the charts that use them.
    Legend();
  }
  Flush();
  for (size_t t = 0; t < records_.trips(); ++t) {
    // Reached only when there are more trips than the first page holds. The heading goes before
    // the first collapsed one, which is number t + 1.
    if (t == kHtmlFirstPageTrips) {
      s_ += "<h3>Trips " + std::to_string(t + 1) + " to " + std::to_string(records_.trips()) +
            "</h3>\n<p class=\"muted\">Open a trip to see its charts.</p>\n";
    }
    TripSection(t);
  }
  s_ += "</section>\n";
  Flush();
  Accidents();
  TroubleCodes();
  ActivityTable();
  Script();
  s_ += "</body>\n</html>\n";
  // Sends the closing tags; without it the end of the page would stay in `s_` and be lost.
  Flush();
}

}  // namespace

// The writer is a temporary that lives until this statement ends, so the references it holds stay
// valid throughout. Output goes to `out`, which remains the caller's; `daily` may be null.
void HtmlReport(const Log& log, const DateStyle& style, OutputBuffer* out,
                const DailyTotals* daily) {
  HtmlWriter(log, style, out, daily).Write();
}

}  // namespace tellvar
