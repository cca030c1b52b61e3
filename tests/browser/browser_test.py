"""Headless Chromium opens the HTML report of the bundled sample, of a
generated log of about 200 MB, and the archive's report of the sample with its
daily totals: the load finishes with no console error and no request beyond
the file itself, the DOM the browser built holds the charts the file was
written with, and a screenshot shows the charts' colours.

TV_DOCS_SCREENSHOT=path also writes the sample's screenshot there (the one in
docs/ is made so)."""

import base64
import json
import os
import shutil
import subprocess
import sys

import pytest
from PIL import Image

HERE = os.path.dirname(__file__)
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "tool"))
import cdp  # noqa: E402
import html_check  # noqa: E402

TOOL = os.environ["TV_TOOL"]
SAMPLE = os.environ["TV_SAMPLE_LOG"]
SCRATCH = os.environ["TV_BROWSER_SCRATCH"]
KINDS = ["hardBrake", "extremeBrake", "hardAccel", "extremeAccel"]
# Okabe-Ito colours the report draws with: the speed line and two event kinds.
SPEED_LINE = (0x00, 0x72, 0xB2)
HARD_BRAKE = (0xE6, 0x9F, 0x00)
HARD_ACCEL = (0x56, 0xB4, 0xE9)
# The daily totals' idle time.
IDLE = (0xCC, 0x79, 0xA7)
# About 200 MB of saved log: 172 days of ten-fold trips.
LARGE_DAYS, LARGE_SCALE = 172, 10


def tool(*args, stdout=None, cwd=None):
    done = subprocess.run([TOOL, *args], stdout=stdout, stderr=subprocess.PIPE, timeout=300,
                          cwd=cwd)
    assert done.returncode == 0, done.stderr.decode()


def write_report(log, html):
    # The sample as a user names it from the top of the tree, as the page then shows.
    top = os.path.dirname(os.path.dirname(os.path.abspath(SAMPLE)))
    with open(html, "wb") as out:
        tool("report", os.path.relpath(os.path.abspath(log), top), "--format", "html",
             stdout=out, cwd=top)


# What the browser's DOM must hold, as the file says it.
COUNTS_SCRIPT = """JSON.stringify({
  charts: Object.fromEntries(["timeline", "channel", "events", "accident", "daily"].map(
      k => [k, document.querySelectorAll('svg.chart[data-kind="' + k + '"]').length])),
  series: document.querySelectorAll("svg.chart path.series").length,
  marks: Object.fromEntries(%s.map(
      k => [k, document.querySelectorAll('svg.chart g.ev[data-kind="' + k + '"]').length])),
  timelineMarks: document.querySelectorAll("#timeline path.tl-ev").length,
  details: document.querySelectorAll("details.trip").length,
  dayBars: document.querySelectorAll("svg.chart rect.day-bar").length,
  titled: document.querySelectorAll("svg.chart > title:first-child + desc").length
})""" % KINDS


def expected_counts(doc):
    charts = list(doc.find_all("svg", cls="chart"))
    return {
        "charts": {k: sum(c.attrs["data-kind"] == k for c in charts)
                   for k in ["timeline", "channel", "events", "accident", "daily"]},
        "series": sum(1 for c in charts for _ in c.find_all("path", cls="series")),
        "marks": {k: sum(1 for c in charts for _ in c.find_all("g", cls="ev", data_kind=k))
                  for k in KINDS},
        "timelineMarks": sum(1 for _ in next(doc.find_all("svg", id="timeline"))
                             .find_all("path", cls="tl-ev")),
        "details": sum(1 for _ in doc.find_all("details", cls="trip")),
        "dayBars": sum(1 for _ in doc.find_all("rect", cls="day-bar")),
        "titled": len(charts),
    }


class Colours:
    """Pixels of a screenshot by colour; lines are antialiased, so a colour
    counts its near shades too."""

    def __init__(self, png):
        self.image = Image.open(png).convert("RGB")
        self.counts = self.image.getcolors(self.image.width * self.image.height)

    def near(self, colour, within=24):
        return sum(n for n, c in self.counts if max(abs(a - b) for a, b in zip(c, colour)) <= within)

    def white_share(self):
        white = sum(n for n, c in self.counts if c == (255, 255, 255))
        return white / (self.image.width * self.image.height)


def open_and_check(browser, html):
    with open(html, encoding="utf-8") as source:
        doc = html_check.parse(source.read())
    url = "file://" + os.path.abspath(html)
    seconds = browser.open(url)
    print(f"{os.path.basename(html)}: {os.path.getsize(html)} bytes, load event after {seconds:.2f} s")
    assert browser.problems() == []
    assert browser.requests() == [url]
    built = json.loads(browser.evaluate(COUNTS_SCRIPT))
    assert built == expected_counts(doc)
    return doc


@pytest.fixture(scope="module")
def scratch():
    os.makedirs(SCRATCH, exist_ok=True)
    return SCRATCH


def test_sample_report_in_the_browser(scratch):
    html = os.path.join(scratch, "sample.html")
    write_report(SAMPLE, html)
    with cdp.Chromium(width=1280, height=900) as browser:
        doc = open_and_check(browser, html)
        assert len(list(doc.find_all("svg", cls="chart", data_kind="channel"))) >= 8

        # The hover value: the script runs and reads the line in its unit.
        box = json.loads(browser.evaluate(
            "document.getElementById('t1c0').scrollIntoView({block: 'center'});"
            "JSON.stringify(document.getElementById('t1c0').getBoundingClientRect())"))
        browser.call("Input.dispatchMouseEvent",
                     {"type": "mouseMoved", "x": box["x"] + box["width"] * 0.4,
                      "y": box["y"] + box["height"] * 0.5})
        tip = browser.evaluate("(document.querySelector('#t1c0 .tip text') || {}).textContent")
        assert tip and tip.endswith(" kph"), tip
        browser.call("Input.dispatchMouseEvent",
                     {"type": "mouseMoved", "x": 2, "y": 2})
        browser.evaluate("window.scrollTo(0, 0)")
        assert browser.problems() == []

        shot = os.path.join(scratch, "sample.png")
        browser.screenshot(shot, height=1900)
    colours = Colours(shot)
    assert colours.image.size == (1280, 1900)
    assert colours.white_share() < 0.95, "the screenshot is blank"
    assert colours.near(SPEED_LINE) > 200, "no speed line"
    assert colours.near(HARD_BRAKE) > 20, "no hard brake mark"
    assert colours.near(HARD_ACCEL) > 20, "no hard acceleration mark"
    target = os.environ.get("TV_DOCS_SCREENSHOT")
    if target:
        shutil.copyfile(shot, target)


def test_sample_report_with_scripts_disabled(scratch):
    html = os.path.join(scratch, "sample-noscript.html")
    write_report(SAMPLE, html)
    with cdp.Chromium() as browser:
        browser.open("about:blank")
        browser.call("Emulation.setScriptExecutionDisabled", {"value": True})
        browser.events.clear()
        browser.call("Page.navigate", {"url": "file://" + os.path.abspath(html)})
        browser.wait_for("Page.loadEventFired", 60)
        assert browser.problems() == []
        # Evaluating from the protocol still works with page scripts off.
        count = browser.evaluate("document.querySelectorAll('svg.chart path.series').length")
        assert count > 0
        assert browser.evaluate("document.querySelectorAll('.tip').length") == 0
        # It prints: the charts go to paper as they are.
        pdf = base64.b64decode(browser.call("Page.printToPDF", {"printBackground": False})["data"])
        assert pdf.startswith(b"%PDF") and pdf.count(b"/Type /Page") > 3
        assert browser.problems() == []


def test_archive_report_in_the_browser(scratch):
    db = os.path.join(scratch, "archive.db")
    html = os.path.join(scratch, "archive.html")
    if os.path.exists(db):
        os.remove(db)
    tool("archive", "--db", db, "add", "--vehicle", "demo", SAMPLE)
    with open(html, "wb") as out:
        tool("archive", "--db", db, "report", "--vehicle", "demo", "--format", "html", stdout=out)
    with cdp.Chromium(width=1280, height=900) as browser:
        doc = open_and_check(browser, html)
        assert len(list(doc.find_all("svg", cls="chart", data_kind="daily"))) == 3
        assert len(list(doc.find_all("svg", cls="chart", data_kind="channel"))) >= 8
        shot = os.path.join(scratch, "archive.png")
        top = browser.evaluate("document.getElementById('daily').getBoundingClientRect().top"
                               " + window.scrollY")
        browser.screenshot(shot, height=900, top=top)
    colours = Colours(shot)
    assert colours.near(SPEED_LINE, within=8) > 2000, "no distance or driving bars"
    assert colours.near(IDLE, within=8) > 50, "no idle bars"
    assert colours.near(HARD_BRAKE, within=8) > 200, "no hard brake bars"


def test_large_log_report_in_the_browser(scratch):
    log = os.path.join(scratch, "large-log.txt")
    html = os.path.join(scratch, "large.html")
    try:
        tool("simulate", "--log", "--out", log, "--days", str(LARGE_DAYS), "--scale", str(LARGE_SCALE))
        size = os.path.getsize(log)
        assert 150e6 < size < 260e6, size
        write_report(log, html)
        with cdp.Chromium() as browser:
            doc = open_and_check(browser, html)
            assert len(list(doc.find_all("details", cls="trip"))) > 300
            reduced = [c for c in doc.find_all("svg", cls="chart", data_kind="channel")
                       if c.attrs["data-reduced"] == "yes"]
            assert reduced, "a large log's long trips are reduced"
            shot = os.path.join(scratch, "large.png")
            top = browser.evaluate("document.getElementById('trip-1').getBoundingClientRect().top"
                                   " + window.scrollY")
            browser.screenshot(shot, height=900, top=top)
        colours = Colours(shot)
        assert colours.white_share() < 0.97
        assert colours.near(SPEED_LINE) > 300
    finally:
        for path in (log, html):
            if os.path.exists(path):
                os.remove(path)
