"""The HTML report of the built tellvar, read back and checked against the
same log in the tool's JSON format (which the tool tests check against the
SDK): one chart per channel with samples and per accident, every speed event
marked once by kind, exact extremes, unit texts on the axes. The archive's
report of a vehicle is checked the same way against the archive's JSON."""

import json
import os
import re
import subprocess
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import html_check  # noqa: E402

TOOL = os.environ["TV_TOOL"]
SAMPLE = os.environ["TV_SAMPLE_LOG"]
SCRATCH = os.environ["TV_HTML_SCRATCH"]
KINDS = ["hardBrake", "extremeBrake", "hardAccel", "extremeAccel"]
FIRST_PAGE = 10


def run(args, env=None):
    full_env = dict(os.environ, **(env or {}))
    done = subprocess.run([TOOL, *args], capture_output=True, env=full_env, timeout=240)
    assert done.returncode == 0, done.stderr.decode()
    assert done.stderr == b""
    return done.stdout


@pytest.fixture(scope="module")
def multi_day():
    os.makedirs(SCRATCH, exist_ok=True)
    memory = os.path.join(SCRATCH, "multi-day-memory.txt")
    run(["simulate", "--out", memory, "--days", "6", "--seed", "3"])
    return memory


@pytest.fixture(scope="module")
def archive(multi_day):
    """An archive holding the multi-day download as "van" and the sample as "demo"."""
    db = os.path.join(SCRATCH, "structure.db")
    if os.path.exists(db):
        os.remove(db)
    run(["archive", "--db", db, "add", "--port", "1", "--vehicle", "van"],
        {"TELLVAR_SIM_MEMORY": multi_day})
    run(["archive", "--db", db, "add", "--vehicle", "demo", SAMPLE])
    return db


def report(command, args, env):
    html = run([*command, *args, "--format", "html"], env).decode("utf-8")
    log = json.loads(run([*command, *args, "--format", "json"], env))
    return html_check.parse(html), log, html


# Name: (where from, arguments, whether it is a download with accidents).
CASES = {
    "sample": ("file", [SAMPLE], False),
    "sample-us-12h-mdy": ("file", [SAMPLE, "--units", "us", "--12h", "--date-order", "mdy"], False),
    "download-multi-day": ("download", [], True),
    "download-us-dmy": ("download", ["--units", "us", "--date-order", "dmy"], True),
    "archive-van": ("archive", ["--vehicle", "van"], True),
    "archive-demo-us-12h-dmy": ("archive", ["--vehicle", "demo", "--units", "us", "--12h",
                                            "--date-order", "dmy"], False),
}


@pytest.fixture(params=sorted(CASES), scope="module")
def case(request, multi_day):
    source, args, download = CASES[request.param]
    env = {"TELLVAR_SIM_MEMORY": multi_day} if source == "download" else {}
    command = ["report"]
    if source == "archive":
        command = ["archive", "--db", request.getfixturevalue("archive"), "report"]
    doc, log, html = report(command, args, env)
    return request.param, args, doc, log, html, download


def channel_charts(doc):
    return {(int(n.attrs["data-trip"]), int(n.attrs["data-channel"])): n
            for n in doc.find_all("svg", cls="chart", data_kind="channel")}


def path_points(d):
    """Absolute points of a path of M and relative l steps."""
    points, x, y, relative = [], 0.0, 0.0, False
    for command, dx, dy in re.findall(r"([Ml]?)(-?[\d.]+) (-?[\d.]+)", d):
        if command:
            relative = command == "l"
        x, y = (x + float(dx), y + float(dy)) if relative else (float(dx), float(dy))
        points.append((round(x, 1), round(y, 1)))
    return points


def y_axis_title(chart):
    axis = next(chart.find_all("g", cls="y"))
    return next(axis.find_all("text", cls="axis-title")).all_text()


def test_one_chart_per_channel_with_samples_with_exact_extremes(case):
    _, _, doc, log, _, _ = case
    charts = channel_charts(doc)
    expected = {(t["trip"], c["channel"]): c for t in log["trips"] for c in t["channels"]
                if c["sampleCount"] > 0}
    assert set(charts) == set(expected)
    assert len(charts) > 0
    for key, channel in expected.items():
        chart = charts[key]
        values = [s["value"] for s in channel["samples"] if s["value"] is not None]
        assert int(chart.attrs["data-samples"]) == channel["sampleCount"]
        assert float(chart.attrs["data-min"]) == min(values), key
        assert float(chart.attrs["data-max"]) == max(values), key
        points = int(chart.attrs["data-points"])
        assert points <= channel["sampleCount"]
        reduced = chart.attrs["data-reduced"] == "yes"
        assert reduced == (points < channel["sampleCount"])
        caption = chart.parent.find_all("figcaption")
        assert ("Reduced for drawing" in next(caption).all_text()) == reduced
        # Title and text alternative, first, and named by the chart.
        assert [n.tag for n in chart.children[:2]] == ["title", "desc"]
        if channel["units"] is not None:
            assert y_axis_title(chart).endswith("(" + channel["units"] + ")"), key
        # The line drawn reaches both extremes, to the tenth of a pixel it is written in.
        drawn = path_points(next(chart.find_all("path", cls="series")).attrs["d"])
        assert len(drawn) == points
        frame = next(chart.find_all("rect", cls="frame"))
        top, height = float(frame.attrs["y"]), float(frame.attrs["height"])
        y0, y1 = float(chart.attrs["data-y0"]), float(chart.attrs["data-y1"])
        pixel = lambda v: top + (y1 - v) / (y1 - y0) * height  # noqa: E731
        assert abs(min(y for _, y in drawn) - pixel(max(values))) <= 0.051, key
        assert abs(max(y for _, y in drawn) - pixel(min(values))) <= 0.051, key


def test_every_speed_event_is_marked_once_by_kind(case):
    _, _, doc, log, _, _ = case
    expected = {k: sum(len(t["speedEvents"][k]) for t in log["trips"]) for k in KINDS}
    marks = {k: 0 for k in KINDS}
    for chart in doc.find_all("svg", cls="chart"):
        if chart.attrs["data-kind"] not in ("channel", "events"):
            continue
        trip = log["trips"][int(chart.attrs["data-trip"]) - 1]
        found = {k: 0 for k in KINDS}
        for mark in chart.find_all("g", cls="ev"):
            found[mark.attrs["data-kind"]] += 1
        if any(found.values()):
            # On the vehicle speed chart of the trip, with the kind's shape and a title.
            if chart.attrs["data-kind"] == "channel":
                channel = trip["channels"][int(chart.attrs["data-channel"])]
                assert channel["parameterCode"] == 1
            assert found == {k: len(trip["speedEvents"][k]) for k in KINDS}
        for k in KINDS:
            marks[k] += found[k]
    assert marks == expected
    timeline = next(doc.find_all("svg", id="timeline"))
    on_timeline = {k: len(list(timeline.find_all("path", cls="tl-ev", data_kind=k))) for k in KINDS}
    assert on_timeline == expected
    # Four kinds, four shapes.
    shapes = {}
    for path in timeline.find_all("path", cls="tl-ev"):
        shapes.setdefault(path.attrs["data-kind"], set()).add(
            (path.attrs["d"].count("L"), path.attrs["fill"]))
    assert len({s for v in shapes.values() for s in v}) == len(shapes)


def test_overview_timeline_marks_disconnects_and_activity(case):
    _, _, doc, log, _, _ = case
    timeline = next(doc.find_all("svg", id="timeline"))
    bars = {n.parent.attrs["href"] for n in timeline.find_all("rect", cls="bar")}
    assert bars == {f"#trip-{t['trip']}" for t in log["trips"]}
    disconnects = len(list(timeline.find_all("line", cls="tl-disconnect")))
    assert disconnects == sum(t["disconnected"] for t in log["trips"])
    assert any(t["disconnected"] for t in log["trips"])
    activity = len(list(timeline.find_all("line", cls="tl-activity")))
    assert activity == len([a for a in log["activity"] if a["time"]["iso"]])
    figures = {n.find_all("dt").__next__().all_text(): n.find_all("dd").__next__().all_text()
               for n in next(doc.find_all("dl", cls="figures")).children}
    assert figures["Trips"] == str(len(log["trips"]))
    assert figures["Accidents"] == str(len(log["accidents"]))
    assert figures["Trouble codes"] == str(len(log["troubleCodes"]))
    assert figures["Hard brakes"] == str(sum(t["eventCounts"]["hardBrake"] for t in log["trips"]))
    assert figures["Maximum speed"].endswith(" " + log["units"]["velocity"])


def test_accidents_trouble_codes_and_activity(case):
    _, _, doc, log, _, download = case
    accidents = list(doc.find_all("svg", cls="chart", data_kind="accident"))
    assert len(accidents) == len(log["accidents"])
    if download:
        assert accidents, "the download brings accidents"
    for chart, accident in zip(accidents, log["accidents"]):
        missing = sum(s is None for s in accident["speeds"])
        assert int(chart.attrs["data-missing"]) == missing
        assert len(list(chart.find_all("rect", cls="missing"))) == missing
        assert len(list(chart.find_all("circle", cls="sample"))) == 20 - missing
        assert y_axis_title(chart) == f"Speed ({log['units']['velocity']})"
    assert any(sum(s is None for s in a["speeds"]) for a in log["accidents"]) or not accidents
    codes = next(doc.find_all("table", cls="codes"))
    assert len(list(codes.find_all("tr"))) - 1 == len(log["troubleCodes"])
    frames = list(doc.find_all("table", cls="freeze"))
    assert len(frames) == sum(tc["freezeFrame"] is not None for tc in log["troubleCodes"])
    for table, tc in zip(frames, [tc for tc in log["troubleCodes"] if tc["freezeFrame"]]):
        rows = {r.children[0].all_text(): r for r in table.find_all("tr")}
        coolant = rows["Coolant temperature"]
        if tc["freezeFrame"]["coolantTemperature"] is not None:
            assert coolant.children[2].all_text() == log["units"]["temperature"]
    activity = next(doc.find_all("table", cls="activity"))
    assert len(list(activity.find_all("tr"))) - 1 == len(log["activity"])


def test_trips_beyond_the_first_page_collapse(case):
    _, _, doc, log, _, _ = case
    collapsed = [int(n.attrs["id"].split("-")[1]) for n in doc.find_all("details", cls="trip")]
    shown = [int(n.attrs["id"].split("-")[1]) for n in doc.find_all("article", cls="trip")]
    n = len(log["trips"])
    assert shown == list(range(1, min(n, FIRST_PAGE) + 1))
    assert collapsed == list(range(FIRST_PAGE + 1, n + 1))
    for details in doc.find_all("details"):
        assert details.children[0].tag == "summary"


def test_selected_units_dates_and_clock_on_the_axes(case):
    _, args, doc, log, _, _ = case
    titles = [y_axis_title(c) for c in channel_charts(doc).values()]
    velocity = log["units"]["velocity"]
    temperature = log["units"]["temperature"]
    assert any(t.endswith(f"({velocity})") for t in titles)
    if "--units" in args:
        assert (velocity, temperature) == ("MPH", "°F")  # the SDK's texts
        assert any(t.endswith("(°F)") for t in titles), titles
        assert not any("(kph)" in t or "(°C)" in t for t in titles)
    else:
        assert (velocity, temperature) == ("kph", "°C")
    first = log["trips"][0]
    chart = channel_charts(doc)[(1, 0)]
    x_axis = next(chart.find_all("g", cls="x"))
    ticks = [n.all_text() for n in x_axis.find_all("text") if "axis-title" not in n.classes()]
    assert ticks and all(t.endswith(("AM", "PM")) == ("--12h" in args) for t in ticks), ticks
    assert next(x_axis.find_all("text", cls="axis-title")).all_text() == \
        "local time, " + first["start"]["date"]
    assert first["start"]["date"] in next(doc.find_all("article", id="trip-1")).all_text()


def test_nothing_outside_the_page(case):
    _, _, doc, _, html, _ = case
    head = next(doc.find_all("head"))
    csp = [m for m in head.find_all("meta") if m.attrs.get("http-equiv") == "Content-Security-Policy"]
    assert csp and "default-src 'none'" in csp[0].attrs["content"]
    assert "http://" not in html.replace("http://www.w3.org/2000/svg", "")
    assert "https://" not in html
    assert len(list(doc.find_all("script"))) == 1


def test_malformed_documents_are_refused():
    good = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>{}</body></html>"
    html_check.parse(good.format("<p>x</p><svg><path d=\"M0 0\"/></svg>"))
    for body in ["<p>x", "<div><span></div></span>", "<div/>", "<p id=a></p><p id=a></p>",
                 "<img src=\"a.png\">", "<a href=\"http://example.invalid/\">x</a>",
                 "<a href=\"#nowhere\">x</a>", "<script src=\"x.js\"></script>"]:
        with pytest.raises(html_check.MalformedHtml):
            html_check.parse(good.format(body))
