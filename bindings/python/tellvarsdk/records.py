"""What the SDK's stores hold, as dataclasses. Values are in the units
selected when they were read; the SDK's "no value" (-32768.0, or the text
"-----") is None."""
from __future__ import annotations

import dataclasses
import datetime
from dataclasses import dataclass, field
from typing import Any, Dict, Iterable, List, Optional, Tuple, TypeVar

T = TypeVar("T")


def _pandas() -> Any:
    try:
        import pandas
    except ImportError as error:
        raise ImportError("to_dataframe() needs pandas (Debian: python3-pandas; "
                          "pip: pandas)") from error
    return pandas


@dataclass(frozen=True)
class LocalTime:
    """Local date and time as the SDK gives it. A stamp the SDK could not
    convert comes as 9999-99-09 99:99:99: kept as given, with no datetime."""
    year: int
    month: int
    day: int
    hour: int
    minute: int
    second: int

    def to_datetime(self) -> Optional[datetime.datetime]:
        """The naive local datetime, or None when the fields make no date."""
        try:
            return datetime.datetime(self.year, self.month, self.day, self.hour, self.minute,
                                     self.second)
        except ValueError:
            return None


@dataclass(frozen=True)
class Channel:
    """One of a trip's five channels with its samples: times in seconds from
    the trip start, values in the selected unit of the parameter."""
    channel: int
    configured_code: int          # parameter code of the trip's configuration, -1 unknown
    parameter_code: int           # code of the first sample, -1 when none
    parameter: Optional[str]
    units: Optional[str]
    interval: int                 # seconds, -1 unknown
    flags: int
    codes: List[int] = field(repr=False)
    times: List[float] = field(repr=False)
    values: List[Optional[float]] = field(repr=False)

    def __len__(self) -> int:
        return len(self.times)

    def to_dataframe(self) -> Any:
        """The samples: columns time, value, code."""
        return _pandas().DataFrame({"time": self.times, "value": _nan(self.values),
                                    "code": self.codes})


@dataclass(frozen=True)
class SpeedPoint:
    time: LocalTime
    speed: Optional[float]        # selected velocity unit


@dataclass(frozen=True)
class SpeedEvents:
    """A trip's speed points of hard and extreme braking and acceleration."""
    hard_brake: List[SpeedPoint]
    extreme_brake: List[SpeedPoint]
    hard_accel: List[SpeedPoint]
    extreme_accel: List[SpeedPoint]


@dataclass(frozen=True)
class Trip:
    index: int                    # the SDK's 0-based trip index
    start: LocalTime
    end: LocalTime
    duration: datetime.timedelta
    vin: Optional[str]
    mode: int
    distance: Optional[float]     # selected distance unit
    max_speed: Optional[float]    # selected velocity unit
    avg_speed: Optional[float]
    hard_brakes: int
    extreme_brakes: int
    hard_accels: int
    extreme_accels: int
    disconnected: bool
    speed_bands: Tuple[Optional[float], ...]
    brake_thresholds: Tuple[Optional[float], ...]
    accel_thresholds: Tuple[Optional[float], ...]
    channels: List[Channel] = field(repr=False)
    speed_events: SpeedEvents = field(repr=False)

    def to_dataframe(self) -> Any:
        """Every sample of the trip: columns channel, parameter, units, time, value, code."""
        pandas = _pandas()
        frames = []
        for ch in self.channels:
            frame = ch.to_dataframe()
            frame.insert(0, "units", ch.units)
            frame.insert(0, "parameter", ch.parameter)
            frame.insert(0, "channel", ch.channel)
            frames.append(frame)
        return pandas.concat(frames, ignore_index=True)


@dataclass(frozen=True)
class ActivityEntry:
    time: LocalTime
    code: int
    description: str


@dataclass(frozen=True)
class Accident:
    time: LocalTime
    max_speed: Optional[float]    # selected velocity unit
    speeds: List[Optional[float]]  # 20 samples, sample 0 first


@dataclass(frozen=True)
class FreezeFrame:
    fuel_pressure: Optional[float]             # selected pressure unit
    intake_manifold_pressure: Optional[float]  # selected pressure unit
    coolant_temperature: Optional[float]       # selected temperature unit
    engine_load: Optional[float]               # percent
    engine_speed: Optional[float]              # selected angular velocity unit
    vehicle_speed: Optional[float]             # selected velocity unit
    short_term_fuel_trim_bank1: Optional[float]
    short_term_fuel_trim_bank2: Optional[float]
    long_term_fuel_trim_bank1: Optional[float]
    long_term_fuel_trim_bank2: Optional[float]
    fuel_system1_status: Optional[str]
    fuel_system2_status: Optional[str]


@dataclass(frozen=True)
class TroubleCode:
    time: LocalTime
    number: int                   # 301 for P0301
    code: Optional[str]           # "P0301"
    description: Optional[str]
    freeze_frame: Optional[FreezeFrame]


def _nan(values: Iterable[Optional[float]]) -> List[float]:
    return [float("nan") if v is None else v for v in values]


def _row(record: Any) -> Dict[str, Any]:
    """One flat row: times as datetimes, nested records' fields inline,
    sequences of numbers as numbered columns; lists of records are left out."""
    row: Dict[str, Any] = {}
    for f in dataclasses.fields(record):
        value = getattr(record, f.name)
        if isinstance(value, LocalTime):
            row[f.name] = value.to_datetime()
        elif dataclasses.is_dataclass(value):
            if not isinstance(value, SpeedEvents):
                row.update(_row(value))
        elif value is None and f.name == "freeze_frame":
            row.update({g.name: None for g in dataclasses.fields(FreezeFrame)})
        elif isinstance(value, (list, tuple)):
            if all(v is None or isinstance(v, (int, float)) for v in value):
                row.update({f"{f.name}_{i}": v for i, v in enumerate(value)})
        else:
            row[f.name] = value
    return row


class Records(List[T]):
    """A list of records; to_dataframe() gives one row per record."""

    def to_dataframe(self) -> Any:
        return _pandas().DataFrame([_row(r) for r in self])
