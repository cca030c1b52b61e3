"""The binding gives what the tellvar tool's JSON report gives, field by
field and bit for bit (the tool writes doubles that read back exactly), for the bundled sample under several unit choices,
and for a download from the simulated logger (which also brings accidents)."""
from __future__ import annotations

import subprocess

import pytest

from conftest import SAMPLE, tool, tool_json

KINDS = [("hardBrake", "hard_brake"), ("extremeBrake", "extreme_brake"),
         ("hardAccel", "hard_accel"), ("extremeAccel", "extreme_accel")]
UNIT_KEYS = {"temperature": "temperature", "velocity": "velocity",
             "angularVelocity": "angular_velocity", "distance": "distance", "voltage": "voltage",
             "acceleration": "acceleration", "massFlow": "mass_flow", "pressure": "pressure",
             "angle": "angle"}


def fields(t) -> dict:
    return {"year": t.year, "month": t.month, "day": t.day, "hour": t.hour, "minute": t.minute,
            "second": t.second}


def assert_log_matches(sdk, doc, with_accidents: bool):
    assert {UNIT_KEYS[k]: v for k, v in doc["units"].items()} == sdk.unit_texts()

    trips = sdk.trips()
    assert len(trips) == len(doc["trips"]) > 0
    for trip, jt in zip(trips, doc["trips"]):
        assert trip.index + 1 == jt["trip"]
        assert fields(trip.start) == jt["start"]["fields"]
        assert fields(trip.end) == jt["end"]["fields"]
        assert trip.duration.total_seconds() == jt["duration"]["totalSeconds"]
        assert (trip.vin, trip.mode) == (jt["vin"], jt["mode"])
        assert [trip.distance, trip.max_speed, trip.avg_speed] == \
            [jt["distance"], jt["maxSpeed"], jt["avgSpeed"]]
        assert [trip.hard_brakes, trip.extreme_brakes, trip.hard_accels, trip.extreme_accels] == \
            [jt["eventCounts"][k] for k, _ in KINDS]
        assert trip.disconnected is jt["disconnected"]
        assert list(trip.speed_bands) == jt["speedBands"]
        assert list(trip.brake_thresholds) == jt["brakeThresholds"]
        assert list(trip.accel_thresholds) == jt["accelThresholds"]
        for ch, jc in zip(trip.channels, jt["channels"], strict=True):
            assert (ch.channel, ch.configured_code, ch.parameter_code, ch.parameter, ch.units,
                    ch.interval, ch.flags, len(ch)) == \
                (jc["channel"], jc["configuredCode"], jc["parameterCode"], jc["parameter"],
                 jc["units"], jc["interval"], jc["flags"], jc["sampleCount"])
            assert ch.codes == [s["code"] for s in jc["samples"]]
            assert ch.times == [s["timeOffset"] for s in jc["samples"]]
            assert ch.values == [s["value"] for s in jc["samples"]]
        for js_kind, py_kind in KINDS:
            points = getattr(trip.speed_events, py_kind)
            assert [(fields(p.time), p.speed) for p in points] == \
                [(p["time"]["fields"], p["speed"]) for p in jt["speedEvents"][js_kind]]

    assert [(fields(a.time), a.code, a.description) for a in sdk.activity()] == \
        [(a["time"]["fields"], a["code"], a["description"]) for a in doc["activity"]]

    accidents = sdk.accidents()
    assert [(fields(a.time), a.max_speed, a.speeds) for a in accidents] == \
        [(a["time"]["fields"], a["maxSpeed"], a["speeds"]) for a in doc["accidents"]]
    assert (len(accidents) > 0) == with_accidents

    codes = sdk.trouble_codes()
    assert len(codes) == len(doc["troubleCodes"]) > 0
    for code, jc in zip(codes, doc["troubleCodes"]):
        assert (fields(code.time), code.number, code.code, code.description) == \
            (jc["time"]["fields"], jc["number"], jc["code"], jc["description"])
        if jc["freezeFrame"] is None:
            assert code.freeze_frame is None
        else:
            ff = code.freeze_frame
            assert ff is not None
            assert [ff.fuel_pressure, ff.intake_manifold_pressure, ff.coolant_temperature,
                    ff.engine_load, ff.engine_speed, ff.vehicle_speed,
                    ff.short_term_fuel_trim_bank1, ff.short_term_fuel_trim_bank2,
                    ff.long_term_fuel_trim_bank1, ff.long_term_fuel_trim_bank2,
                    ff.fuel_system1_status, ff.fuel_system2_status] == \
                [jc["freezeFrame"][k] for k in (
                    "fuelPressure", "intakeManifoldPressure", "coolantTemperature", "engineLoad",
                    "engineSpeed", "vehicleSpeed", "shortTermFuelTrimBank1",
                    "shortTermFuelTrimBank2", "longTermFuelTrimBank1", "longTermFuelTrimBank2",
                    "fuelSystem1Status", "fuelSystem2Status")]


# Tool options, and the same choice through the binding.
UNIT_CHOICES = [
    ([], None, []),
    (["--units", "us"], "us", []),
    (["--units", "si", "--temp-unit", "F", "--pressure-unit", "inHg", "--velocity-unit", "ft/s"],
     "si", [("temperature", "F"), ("pressure", "inHg"), ("velocity", "ft/s")]),
    (["--acceleration-unit", "17", "--mass-flow-unit", "lbm/s", "--angle-unit", "grad",
      "--angular-velocity-unit", "Hz", "--distance-unit", "ft", "--voltage-unit", "mV"],
     None, [("acceleration", 17), ("mass flow", "lbm/s"), ("angle", "grad"),
            ("angularVelocity", "hz"), ("distance", "ft"), ("voltage", "mV")]),
]


@pytest.mark.parametrize("options,preset,per_category", UNIT_CHOICES,
                         ids=["load-time", "us", "si-mixed", "per-category"])
def test_imported_sample_matches_the_tool(sdk, options, preset, per_category):
    doc = tool_json(str(SAMPLE), *options)
    sdk.import_log(SAMPLE)
    if preset:
        sdk.units(preset)
    for category, unit in per_category:
        sdk.set_unit(category, unit)
    assert_log_matches(sdk, doc, with_accidents=False)


def test_units_apply_to_what_is_already_stored(sdk):
    sdk.import_log(SAMPLE)
    metric = sdk.trips()[0].distance
    sdk.units("us")
    assert sdk.trips()[0].distance == tool_json(str(SAMPLE), "--units", "us")["trips"][0]["distance"]
    assert sdk.trips()[0].distance < metric


def test_download_from_the_simulated_logger_matches_the_tool(sdk, tmp_path, monkeypatch):
    memory = tmp_path / "memory.txt"
    subprocess.run([tool(), "simulate", "--out", str(memory), "--days", "2", "--seed", "3"],
                   check=True, capture_output=True)
    doc = tool_json(env={"TELLVAR_SIM_MEMORY": str(memory)})
    # The simulated logger reads its memory file at the process's first
    # opening of the port: no other test of this file opens it.
    monkeypatch.setenv("TELLVAR_SIM_MEMORY", str(memory))
    sdk.download(1)
    assert_log_matches(sdk, doc, with_accidents=True)
