"""Unit choice by name: every unit of every category, by its name and by
its number, selects the unit whose text the SDK then gives; presets by name."""
from __future__ import annotations

import pytest

from tellvarsdk import units

# The SDK's text of each unit identifier.
TEXTS = {0: "°F", 1: "°C", 2: "K", 3: "ft/s", 4: "m/s", 5: "MPH", 6: "kph", 7: "RPM", 8: "Hz",
         9: "ft", 10: "m", 11: "Miles", 12: "km", 13: "V", 14: "mV", 15: "G", 16: "m/s²",
         17: "ft/s²", 18: "kg/s", 19: "g/s", 20: "lbm/s", 21: "Pa", 22: "kPa", 23: "MPa",
         24: "GPa", 25: "psi", 26: "Kpsi", 27: "Mpsi", 28: "inHg", 29: "mmHg", 30: "inH20",
         31: "rad", 32: "deg", 33: "grad"}

CASES = [(cat.key, uid, name) for cat in units.CATEGORIES for uid, names in cat.units
         for name in names]


def test_every_identifier_is_named_once():
    ids = [uid for cat in units.CATEGORIES for uid, _ in cat.units]
    assert sorted(ids) == sorted(TEXTS)


@pytest.mark.parametrize("category,uid,name", CASES)
def test_named_unit_selects_its_text(sdk, category, uid, name):
    sdk.set_unit(category, name)
    assert sdk.unit_texts()[category] == TEXTS[uid]
    sdk.set_unit(category, name.upper())
    assert sdk.unit_texts()[category] == TEXTS[uid]
    sdk.set_unit(category, units.category(category).load_time_unit)
    sdk.set_unit(category, uid)
    assert sdk.unit_texts()[category] == TEXTS[uid]


@pytest.mark.parametrize("spelling", ["mass_flow", "massFlow", "mass flow", "Mass-Flow"])
def test_category_spellings(sdk, spelling):
    sdk.set_unit(spelling, "kg/s")
    assert sdk.unit_texts()["mass_flow"] == "kg/s"


@pytest.mark.parametrize("preset,expected", [
    ("si", ["K", "m/s", "Hz", "m", "V", "m/s²", "kg/s", "Pa", "rad"]),
    ("metric", ["°C", "kph", "RPM", "km", "V", "G", "kg/s", "kPa", "deg"]),
    ("US", ["°F", "MPH", "RPM", "Miles", "V", "G", "lbm/s", "psi", "deg"]),
])
def test_presets_by_name(sdk, preset, expected):
    sdk.units(preset)
    assert list(sdk.unit_texts().values()) == expected


def test_load_time_selection(sdk):
    # Not a preset: metric but for mass flow in g/s.
    assert list(sdk.unit_texts().values()) == ["°C", "kph", "RPM", "km", "V", "G", "g/s", "kPa",
                                               "deg"]
