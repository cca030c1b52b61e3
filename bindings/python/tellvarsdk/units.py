"""Unit selection by name: the nine categories, their units with the SDK's
identifiers, and the presets."""
from __future__ import annotations

import re
from dataclasses import dataclass
from typing import Dict, Tuple, Union

#: Presets of SetUnits.
PRESETS: Dict[str, int] = {"si": 0, "metric": 1, "us": 2}


@dataclass(frozen=True)
class Category:
    key: str                         # as sdk.set_unit and sdk.unit_texts name it
    export: str                      # the part of Set<export>Unit and Get<export>UnitStr
    load_time_unit: int              # the selection when the library is loaded
    units: Tuple[Tuple[int, Tuple[str, ...]], ...]  # identifier, names (the first is shown)


# Names follow the SDK's unit texts, in ASCII so that they can be typed; the
# texts themselves (°F, m/s², MPH, Miles, inH20) are accepted too.
CATEGORIES: Tuple[Category, ...] = (
    Category("temperature", "Temp", 1,
             ((0, ("F", "degF", "°F")), (1, ("C", "degC", "°C")), (2, ("K",)))),
    Category("velocity", "Velocity", 6,
             ((3, ("ft/s",)), (4, ("m/s",)), (5, ("mph",)), (6, ("kph", "km/h")))),
    Category("angular_velocity", "AngleVelocity", 7, ((7, ("rpm",)), (8, ("Hz", "rps")))),
    Category("distance", "Distance", 12,
             ((9, ("ft",)), (10, ("m",)), (11, ("miles", "mi")), (12, ("km",)))),
    Category("voltage", "Voltage", 13, ((13, ("V",)), (14, ("mV",)))),
    Category("acceleration", "Acceleration", 15,
             ((15, ("G",)), (16, ("m/s2", "m/s²")), (17, ("ft/s2", "ft/s²")))),
    Category("mass_flow", "MassFlow", 19, ((18, ("kg/s",)), (19, ("g/s",)), (20, ("lbm/s",)))),
    Category("pressure", "Pressure", 22,
             ((21, ("Pa",)), (22, ("kPa",)), (23, ("MPa",)), (24, ("GPa",)), (25, ("psi",)),
              (26, ("Kpsi",)), (27, ("Mpsi",)), (28, ("inHg",)), (29, ("mmHg",)),
              (30, ("inH2O", "inH20")))),
    Category("angle", "Angle", 32, ((31, ("rad",)), (32, ("deg",)), (33, ("grad",)))),
)

_BY_KEY = {c.key: c for c in CATEGORIES}
_ALIASES = {"temp": "temperature", "speed": "velocity", "engine_speed": "angular_velocity"}


def category(name: str) -> Category:
    """A category by its key, in any of snake_case, camelCase, spaces or hyphens."""
    key = re.sub(r"(?<=[a-z])(?=[A-Z])", "_", name.strip())
    key = re.sub(r"[\s-]+", "_", key).lower()
    key = _ALIASES.get(key, key)
    if key not in _BY_KEY:
        raise ValueError(f"{name!r} is not a unit category; choose one of "
                         + ", ".join(c.key for c in CATEGORIES))
    return _BY_KEY[key]


def choices(cat: Category) -> str:
    return ", ".join(f"{names[0]} ({unit_id})" for unit_id, names in cat.units)


def unit_id(cat: Category, unit: Union[str, int]) -> int:
    """The identifier of a unit of the category, by name (case-insensitive) or number."""
    for uid, names in cat.units:
        if isinstance(unit, int) and not isinstance(unit, bool):
            if unit == uid:
                return uid
        elif str(unit).strip() == str(uid) or str(unit).strip().lower() in (n.lower() for n in names):
            return uid
    raise ValueError(f"{unit!r} is not a {cat.key.replace('_', ' ')} unit; choose one of {choices(cat)}")


def preset(name: str) -> int:
    try:
        return PRESETS[name.strip().lower()]
    except KeyError:
        raise ValueError(f"{name!r} is not a unit preset; choose one of "
                         + ", ".join(PRESETS)) from None
