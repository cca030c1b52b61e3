"""The SDK as Python sees it: one object over the process's library."""
from __future__ import annotations

import ctypes
import datetime
import os
import sys
from typing import Callable, Dict, List, Optional, Tuple, Union

from . import _native, units as _units
from ._native import NO_DATA_VALUE, PLACEHOLDER, decode
from .records import (Accident, ActivityEntry, Channel, FreezeFrame, LocalTime, Records,
                      SpeedEvents, SpeedPoint, Trip, TroubleCode)

PathLike = Union[str, "os.PathLike[str]"]

# Text buffers: each export's longest text with room to spare.
_TEXT = 256
_SPEED_EVENT_KINDS = ("HardBrake", "ExtremeBrake", "HardAccel", "ExtremeAccel")


class TellvarError(Exception):
    """A failed SDK operation. `code` and `text` are the SDK's last result
    code and its text when the operation keeps one (port and device calls);
    None where the SDK gives no reason (import, download)."""

    def __init__(self, message: str, code: Optional[int] = None, text: Optional[str] = None):
        if code is not None:
            message = f"{message}: {text} (result {code})"
        super().__init__(message)
        self.code = code
        self.text = text


def _value(v: float) -> Optional[float]:
    return None if v == NO_DATA_VALUE else v


def _present(text: str) -> Optional[str]:
    return None if text in (PLACEHOLDER, "") else text


def _text(raw: bytes) -> Optional[str]:
    return _present(decode(raw))


def _time(f: _native.DateTimeFields) -> LocalTime:
    return LocalTime(f.year, f.month, f.day, f.hour, f.minute, f.second)


class SDK:
    """The TellvarSDK library of this process.

    The library is loaded once, at the first SDK(); every SDK object shares
    it and its state (stores, unit selections, port), which is process-wide.
    `library` names the file to load instead of searching for it.
    """

    def __init__(self, library: Optional[str] = None):
        self._lib = _native.load(library)

    @property
    def library_path(self) -> str:
        return self._lib.path

    # ---- Version and results ------------------------------------------------

    @property
    def version(self) -> str:
        return self._version()[0]

    @property
    def build_date(self) -> str:
        return self._version()[1]

    def _version(self) -> Tuple[str, str]:
        version = ctypes.create_string_buffer(_TEXT)
        date = ctypes.create_string_buffer(_TEXT)
        self._lib.GetSDKVersion(version, date)
        return decode(version.raw), decode(date.raw)

    def last_result(self) -> Tuple[int, str]:
        """The result code of the latest device call (-32768 before any) and its text."""
        code = ctypes.c_int32()
        self._lib.GetLastResultCode(ctypes.byref(code))
        length = max(self._lib.GetLastResultCodeStringLength(code.value), 0)
        text = ctypes.create_string_buffer(length + _TEXT)
        self._lib.GetLastResultCodeStr(text)
        return code.value, decode(text.raw)

    def _failed(self, message: str) -> TellvarError:
        code, text = self.last_result()
        return TellvarError(message, code, text)

    # ---- Acquisition --------------------------------------------------------

    def import_log(self, path: PathLike) -> None:
        """Adds a saved log file's trips, activity and trouble codes to the stores."""
        path = os.fspath(path)
        # ImportLogs only says no: a file it cannot read is refused here, with the OS's reason.
        with open(path, "rb"):
            pass
        encoded = path.encode("mbcs") if sys.platform == "win32" else os.fsencode(path)
        if not self._lib.ImportLogs(encoded):
            raise TellvarError(f"{path} is not a log file: the SDK could not decode it")

    def download(self, port: int = 1) -> None:
        """Downloads the logger's memory on port 1 to 255 (COM1 to COM255) into the stores."""
        if not 1 <= port <= 255:
            raise ValueError(f"port {port} is not 1 to 255")
        if not self._lib.OpenCommPort(port):
            raise self._failed(f"cannot open the logger on port {port}")
        try:
            if not self._lib.DownloadLogBuffer():
                raise TellvarError(f"downloading the log from port {port} failed "
                                   "(the SDK gives no reason for a failed download)")
        finally:
            self._lib.CloseCommPort()

    def clear(self) -> None:
        """Empties every store; the logger's memory is not touched."""
        self._lib.ClearAllLogFiles()

    # ---- Units --------------------------------------------------------------

    def units(self, preset: str) -> None:
        """Selects all nine units from a preset: "si", "metric" or "us"."""
        self._lib.SetUnits(_units.preset(preset))

    def set_unit(self, category: str, unit: Union[str, int]) -> None:
        """Selects one category's unit, e.g. set_unit("temperature", "F")."""
        cat = _units.category(category)
        getattr(self._lib, f"Set{cat.export}Unit")(_units.unit_id(cat, unit))

    def unit_texts(self) -> Dict[str, str]:
        """The SDK's text of each category's selected unit."""
        texts = {}
        for cat in _units.CATEGORIES:
            buffer = ctypes.create_string_buffer(_TEXT)
            getattr(self._lib, f"Get{cat.export}UnitStr")(buffer)
            texts[cat.key] = decode(buffer.raw)
        return texts

    # ---- Stores -------------------------------------------------------------

    def _count(self, count: int, what: str) -> int:
        if count < 0:
            raise TellvarError(f"the SDK gave no count of {what}")
        return count

    def _get(self, ok: int, what: str) -> None:
        if not ok:
            raise TellvarError(f"the SDK refused {what} that its count includes")

    def trips(self) -> Records[Trip]:
        lib = self._lib
        trips: Records[Trip] = Records()
        for t in range(self._count(lib.GetNumTripRecs(), "trips")):
            r = _native.TripRecord()
            self._get(lib.GetTripRecord(t, ctypes.byref(r)), f"trip {t}")
            trips.append(Trip(
                index=t, start=_time(r.startTime), end=_time(r.endTime),
                duration=datetime.timedelta(hours=r.duration.hour, minutes=r.duration.minute,
                                            seconds=r.duration.second),
                vin=_present(decode(bytes(r.vin)).strip(" ")), mode=r.mode,
                distance=_value(r.distance), max_speed=_value(r.maxSpeed),
                avg_speed=_value(r.avgSpeed),
                hard_brakes=r.hardBrakeCount, extreme_brakes=r.extremeBrakeCount,
                hard_accels=r.hardAccelCount, extreme_accels=r.extremeAccelCount,
                disconnected=bool(r.disconnected),
                speed_bands=tuple(_value(v) for v in r.speedBands),
                brake_thresholds=tuple(_value(v) for v in r.brakeThresholds),
                accel_thresholds=tuple(_value(v) for v in r.accelThresholds),
                channels=[self._channel(t, c, r) for c in range(5)],
                speed_events=SpeedEvents(*(self._speed_points(t, kind)
                                           for kind in _SPEED_EVENT_KINDS))))
        return trips

    def _channel(self, t: int, c: int, r: _native.TripRecord) -> Channel:
        lib = self._lib
        name = ctypes.create_string_buffer(_TEXT)
        unit = ctypes.create_string_buffer(_TEXT)
        lib.GetParameterNameByIndex(t, c, name)
        lib.GetParameterUnitsByIndex(t, c, unit)
        codes: List[int] = []
        times: List[float] = []
        values: List[Optional[float]] = []
        sample = _native.SampleRecord()
        for s in range(self._count(lib.GetNumTripSamples(t, c), f"samples of trip {t}")):
            self._get(lib.GetSampleRecord(t, c, s, ctypes.byref(sample)),
                      f"sample {s} of channel {c} of trip {t}")
            codes.append(sample.code)
            times.append(sample.timeOffset)
            values.append(_value(sample.value))
        return Channel(channel=c, configured_code=r.paramCodes[c],
                       parameter_code=lib.GetParameterCode(t, c), parameter=_text(name.raw),
                       units=_text(unit.raw), interval=r.intervals[c], flags=r.channelFlags[c],
                       codes=codes, times=times, values=values)

    def _speed_points(self, t: int, kind: str) -> List[SpeedPoint]:
        count: Callable[[int], int] = getattr(self._lib, f"GetNum{kind}SpeedRecs")
        get = getattr(self._lib, f"Get{kind}SpeedRecord")
        points = []
        record = _native.SpeedRecord()
        # A trip without a series of a kind has no points of it (count -1).
        for p in range(max(count(t), 0)):
            self._get(get(t, p, ctypes.byref(record)), f"{kind} point {p} of trip {t}")
            points.append(SpeedPoint(_time(record.dateTime), _value(record.speed)))
        return points

    def activity(self) -> Records[ActivityEntry]:
        entries: Records[ActivityEntry] = Records()
        record = _native.ActivityRecord()
        for i in range(self._count(self._lib.GetNumActivityRecs(), "activity entries")):
            self._get(self._lib.GetActivityRecord(i, ctypes.byref(record)), f"activity entry {i}")
            entries.append(ActivityEntry(_time(record.dateTime), record.activityCode,
                                         decode(record.description)))
        return entries

    def accidents(self) -> Records[Accident]:
        accidents: Records[Accident] = Records()
        record = _native.AccidentRecord()
        for i in range(self._count(self._lib.GetNumAccidentRecs(), "accidents")):
            self._get(self._lib.GetAccidentRecord(i, ctypes.byref(record)), f"accident {i}")
            accidents.append(Accident(_time(record.dateTime), _value(record.maxSpeed),
                                      [_value(v) for v in record.speeds]))
        return accidents

    def trouble_codes(self) -> Records[TroubleCode]:
        lib = self._lib
        codes: Records[TroubleCode] = Records()
        for i in range(self._count(lib.GetNumDiagnosticRecs(), "trouble codes")):
            number = ctypes.c_uint32()
            self._get(lib.GetTroubleCode(i, ctypes.byref(number)), f"trouble code {i}")
            text = ctypes.create_string_buffer(_TEXT)
            code = decode(text.raw) if lib.GetTroubleCodeStr(i, text) else ""
            description = ctypes.create_string_buffer(_TEXT)
            lib.GetDiagnosticDescription(i, description)
            # False also means "no freeze frame": the record then holds the time.
            r = _native.DiagnosticRecord()
            frame = None
            if lib.GetDiagnosticRecord(i, ctypes.byref(r)):
                frame = FreezeFrame(
                    _value(r.fuelPressure), _value(r.intakeManifoldPressure),
                    _value(r.coolantTemperature), _value(r.engineLoad), _value(r.engineSpeed),
                    _value(r.vehicleSpeed), _value(r.shortTermFuelTrimBank1),
                    _value(r.shortTermFuelTrimBank2), _value(r.longTermFuelTrimBank1),
                    _value(r.longTermFuelTrimBank2), _text(r.fuelSystem1Status),
                    _text(r.fuelSystem2Status))
            codes.append(TroubleCode(_time(r.dateTime), number.value, code or None,
                                     _text(description.raw), frame))
        return codes
