"""to_dataframe() with pandas: one row per record, the SDK's "no value" as
NaN, times as datetimes; a clear ImportError without pandas."""
from __future__ import annotations

import math

import pytest

from conftest import SAMPLE, run_python


@pytest.fixture
def pd():
    return pytest.importorskip("pandas")


def test_trip_list_frame(sdk, pd):
    sdk.import_log(SAMPLE)
    trips = sdk.trips()
    frame = trips.to_dataframe()
    assert len(frame) == len(trips) == 8
    assert pd.api.types.is_datetime64_any_dtype(frame["start"])
    assert frame["start"][0] == trips[0].start.to_datetime()
    assert list(frame["distance"]) == [t.distance for t in trips]
    assert "speed_bands_2" in frame.columns and "channels" not in frame.columns


def test_trip_samples_frame(sdk, pd):
    sdk.import_log(SAMPLE)
    trip = sdk.trips()[0]
    frame = trip.to_dataframe()
    assert list(frame.columns) == ["channel", "parameter", "units", "time", "value", "code"]
    assert len(frame) == sum(len(ch) for ch in trip.channels)
    for ch in trip.channels:
        rows = frame[frame["channel"] == ch.channel]
        assert list(rows["time"]) == ch.times
        assert list(rows["value"].isna()) == [v is None for v in ch.values]
        assert [v for v in rows["value"] if not math.isnan(v)] == [v for v in ch.values if v is not None]


def test_trouble_codes_without_freeze_frame_have_nan_values(sdk, pd):
    sdk.import_log(SAMPLE)
    codes = sdk.trouble_codes()
    frame = codes.to_dataframe()
    assert list(frame["code"]) == [c.code for c in codes]
    for i, code in enumerate(codes):
        assert math.isnan(frame["engine_speed"][i]) == (code.freeze_frame is None)


def test_without_pandas_the_error_says_what_to_install():
    result = run_python(
        "import sys\n"
        "sys.modules['pandas'] = None\n"  # as if it were not installed
        "import tellvarsdk\n"
        "try:\n"
        "    tellvarsdk.Records().to_dataframe()\n"
        "except ImportError as e:\n"
        "    print(e)\n")
    assert result.returncode == 0, result.stderr
    assert "to_dataframe() needs pandas" in result.stdout
