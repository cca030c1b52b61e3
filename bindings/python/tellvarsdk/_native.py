"""The C interface of include/TellvarSDK.h through ctypes: the record
layouts, the 84 prototypes, and finding and loading the library once per
process."""
from __future__ import annotations

import ctypes
import ctypes.util
import os
import struct
import sys
from pathlib import Path
from typing import Any, Dict, List, Optional, Sequence, Tuple

c_bool8 = ctypes.c_uint8  # TvBool: one byte, 1 true, 0 false
c_int32 = ctypes.c_int32
c_uint32 = ctypes.c_uint32
c_double = ctypes.c_double
c_char_p = ctypes.c_char_p
c_intptr = ctypes.c_ssize_t

#: The double that stands for "no value".
NO_DATA_VALUE = -32768.0
#: The text that stands for a missing name or description.
PLACEHOLDER = "-----"


class DateTimeFields(ctypes.Structure):
    _fields_ = [("year", c_int32), ("month", c_int32), ("day", c_int32),
                ("hour", c_int32), ("minute", c_int32), ("second", c_int32)]


class TripRecord(ctypes.Structure):
    _fields_ = [
        ("startTime", DateTimeFields), ("endTime", DateTimeFields), ("duration", DateTimeFields),
        ("vin", ctypes.c_uint8 * 18), ("reserved0", ctypes.c_uint8 * 2),
        ("mode", c_int32),
        ("maxSpeed", c_double), ("avgSpeed", c_double), ("distance", c_double),
        ("hardBrakeCount", c_uint32), ("extremeBrakeCount", c_uint32),
        ("hardAccelCount", c_uint32), ("extremeAccelCount", c_uint32),
        ("paramCodes", c_int32 * 5), ("intervals", c_int32 * 5),
        ("channelFlags", ctypes.c_uint8 * 5), ("reserved1", ctypes.c_uint8 * 3),
        ("speedBands", c_double * 3), ("brakeThresholds", c_double * 2),
        ("accelThresholds", c_double * 2),
        ("disconnected", ctypes.c_uint8), ("reserved2", ctypes.c_uint8 * 7),
    ]


class SampleRecord(ctypes.Structure):
    _fields_ = [("code", c_int32), ("timeOffset", ctypes.c_float), ("value", c_double)]


class SpeedRecord(ctypes.Structure):
    _fields_ = [("dateTime", DateTimeFields), ("speed", c_double)]


class ActivityRecord(ctypes.Structure):
    _fields_ = [("dateTime", DateTimeFields), ("activityCode", c_int32),
                ("description", ctypes.c_char * 50), ("reserved", ctypes.c_uint8 * 2)]


class AccidentRecord(ctypes.Structure):
    _fields_ = [("dateTime", DateTimeFields), ("maxSpeed", c_double), ("speeds", c_double * 20)]


class DiagnosticRecord(ctypes.Structure):
    _pack_ = 4  # the header's #pragma pack(push, 4)
    _fields_ = [
        ("dateTime", DateTimeFields),
        ("troubleCodeText", ctypes.c_char * 20), ("description", ctypes.c_char * 200),
        ("reserved", ctypes.c_uint8 * 4),
        ("fuelPressure", c_double), ("intakeManifoldPressure", c_double),
        ("coolantTemperature", c_double), ("engineLoad", c_double), ("engineSpeed", c_double),
        ("vehicleSpeed", c_double),
        ("shortTermFuelTrimBank1", c_double), ("shortTermFuelTrimBank2", c_double),
        ("longTermFuelTrimBank1", c_double), ("longTermFuelTrimBank2", c_double),
        ("fuelSystem1Status", ctypes.c_char * 150), ("fuelSystem2Status", ctypes.c_char * 150),
    ]


class IdentityRecord(ctypes.Structure):
    _fields_ = [("identityText1", ctypes.c_char * 9), ("identityText2", ctypes.c_char * 8),
                ("versionText1", ctypes.c_char * 12), ("versionText2", ctypes.c_char * 15),
                ("identityValue1", c_int32), ("identityValue2", c_int32)]


class ConfigInfoRecord(ctypes.Structure):
    _fields_ = [("speedBands", c_double * 3), ("brakeThresholds", c_double * 2),
                ("accelThresholds", c_double * 2), ("paramCodes", c_int32 * 5),
                ("intervals", c_int32 * 5), ("flagByte", ctypes.c_uint8)]


RECORDS = {cls.__name__: cls for cls in (DateTimeFields, TripRecord, SampleRecord, SpeedRecord,
                                         ActivityRecord, AccidentRecord, DiagnosticRecord,
                                         IdentityRecord, ConfigInfoRecord)}

_P = ctypes.POINTER
_CHARS = c_char_p  # a host buffer the export writes into, or a path it reads
_UNIT_CATEGORIES = ("Temp", "Velocity", "AngleVelocity", "Distance", "Voltage", "Acceleration",
                    "MassFlow", "Pressure", "Angle")
_CONFIG_ARGS = [c_double] * 7 + [c_int32] * 12

#: name: (result type, argument types), in the header's order.
PROTOTYPES: Dict[str, Tuple[Any, List[Any]]] = {
    "GetLastResultCode": (None, [_P(c_int32)]),
    "GetLastResultCodeStr": (None, [_CHARS]),
    "GetLastResultCodeStringLength": (c_int32, [c_int32]),
    "RunSelfTest": (c_bool8, []),
    "OpenCommPort": (c_bool8, [c_int32]),
    "IsCommOpen": (c_bool8, []),
    "CloseCommPort": (c_bool8, []),
    "GetPortName": (ctypes.c_void_p, [_CHARS]),
    "ClearAllLogFiles": (None, []),
    "GetSerialNumber": (c_bool8, [_CHARS]),
    "GetDateTime": (c_bool8, [_P(DateTimeFields)]),
    "SetDateTime": (c_bool8, [_P(DateTimeFields)]),
    "SetProgressiveDateTime": (c_bool8, [c_int32] * 6),
    "GetTellvarVersionInfo": (c_bool8, [_P(IdentityRecord)]),
    "EnableLED": (c_bool8, [c_intptr]),
    "IsLEDEnabled": (c_bool8, [c_intptr]),
    "EnableBeep": (c_bool8, [c_intptr]),
    "IsBeepEnabled": (c_bool8, [c_intptr]),
    "EnableVinMode": (c_bool8, [c_intptr]),
    "IsVinModeEnabled": (c_bool8, [c_intptr]),
    "SetCarType": (c_bool8, [c_intptr]),
    "GetCarType": (c_bool8, [c_intptr]),
    "GetTroubleByte": (c_bool8, [c_intptr]),
    "GetMemoryInformation": (c_bool8, [c_intptr, c_intptr]),
    "ClearLogs": (c_bool8, []),
    "ClearAccidentLogs": (c_bool8, []),
    "ClearTroubleCodes": (c_bool8, [c_intptr]),
    "GetConfigInfo": (c_bool8, [_P(ConfigInfoRecord)]),
    "SetConfigInfo": (c_bool8, _CONFIG_ARGS),
    "SetProgressiveConfigInfo": (c_bool8, _CONFIG_ARGS),
    "GetSDKVersion": (None, [_CHARS, _CHARS]),
    "GetSDKVersionComment": (None, [_CHARS, c_int32]),
    "DownloadLogBuffer": (c_bool8, []),
    "ImportLogs": (c_bool8, [_CHARS]),
    "GetNumTripRecs": (c_int32, []),
    "GetTripRecord": (c_bool8, [c_int32, _P(TripRecord)]),
    "GetNumTripSamples": (c_int32, [c_int32, c_int32]),
    "GetSampleRecord": (c_bool8, [c_int32, c_int32, c_int32, _P(SampleRecord)]),
    "GetParameterCode": (c_int32, [c_int32, c_int32]),
    "GetParameterNameByIndex": (ctypes.c_void_p, [c_int32, c_int32, _CHARS]),
    "GetParameterUnitsByIndex": (ctypes.c_void_p, [c_int32, c_int32, _CHARS]),
    "GetParameterName": (ctypes.c_void_p, [c_int32, _CHARS]),
    "GetParameterUnits": (ctypes.c_void_p, [c_int32, _CHARS]),
    "GetFuelStatusStr": (ctypes.c_void_p, [c_double, _CHARS]),
    **{name: proto for kind in ("HardBrake", "ExtremeBrake", "HardAccel", "ExtremeAccel")
       for name, proto in ((f"GetNum{kind}SpeedRecs", (c_int32, [c_int32])),
                           (f"Get{kind}SpeedRecord", (c_bool8, [c_int32, c_int32, _P(SpeedRecord)])))},
    "GetNumActivityRecs": (c_int32, []),
    "GetActivityRecord": (c_bool8, [c_int32, _P(ActivityRecord)]),
    "GetNumAccidentRecs": (c_int32, []),
    "GetAccidentRecord": (c_bool8, [c_int32, _P(AccidentRecord)]),
    "GetAccidentMaxSpeed": (c_double, [c_int32]),
    "GetAccidentSpeedAt": (c_double, [c_int32, c_int32]),
    "GetNumDiagnosticRecs": (c_int32, []),
    "GetDiagnosticRecord": (c_bool8, [c_int32, _P(DiagnosticRecord)]),
    "GetTroubleCode": (c_bool8, [c_int32, _P(c_uint32)]),
    "GetTroubleCodeStr": (c_bool8, [c_int32, _CHARS]),
    "GetDiagnosticDescription": (ctypes.c_void_p, [c_int32, _CHARS]),
    "SetUnits": (None, [c_int32]),
    **{name: proto for category in _UNIT_CATEGORIES
       for name, proto in ((f"Set{category}Unit", (None, [c_int32])),
                           (f"Get{category}UnitStr", (ctypes.c_void_p, [_CHARS])))},
    "GetTimeStr": (ctypes.c_void_p, [_P(DateTimeFields), _CHARS, c_int32]),
    "GetDateStr": (ctypes.c_void_p, [_P(DateTimeFields), _CHARS, c_int32]),
}


def stack_bytes(argtypes: Sequence[Any]) -> int:
    """Bytes of arguments a 32-bit stdcall callee removes: the N of _Name@N.
    Doubles take 8, every other argument one 4-byte slot."""
    return sum(8 if t is c_double else 4 for t in argtypes)


def decorated_name(name: str) -> str:
    return f"_{name}@{stack_bytes(PROTOTYPES[name][1])}"


# 0x80 to 0x9F in Windows-1252; the five it leaves undefined keep their code
# point, as Windows itself maps them.
_CP1252_HIGH = "".join(bytes([b]).decode("cp1252", errors="ignore") or chr(b)
                       for b in range(0x80, 0xA0))
_CP1252 = str.maketrans({0x80 + i: c for i, c in enumerate(_CP1252_HIGH)})


def decode(raw: bytes) -> str:
    """A Windows-1252 text of the SDK, up to its NUL, as str."""
    end = raw.find(b"\0")
    if end >= 0:
        raw = raw[:end]
    return raw.decode("latin-1").translate(_CP1252)


class LibraryNotFoundError(OSError):
    """No SDK library could be loaded; `tried` lists each place and why."""

    def __init__(self, tried: List[Tuple[str, str]]):
        self.tried = tried
        lines = "\n".join(f"  {where}: {why}" for where, why in tried)
        super().__init__("cannot load the TellvarSDK library; looked in:\n" + lines +
                         "\nSet TELLVARSDK_LIBRARY to the library's path, or install the SDK.")


_WINDOWS = sys.platform == "win32"
_LIBRARY_NAMES = ["TellvarSDK.dll"] if _WINDOWS else ["libtellvarsdk.so.1", "libtellvarsdk.so"]


class Library:
    """The loaded library with every export bound to its prototype."""

    def __init__(self, dll: Any, path: str, decorated: bool):
        self.path = path
        self.dll = dll
        missing = []
        for name, (restype, argtypes) in PROTOTYPES.items():
            symbol = decorated_name(name) if decorated else name
            try:
                function = dll[symbol]
            except AttributeError:
                missing.append(symbol)
                continue
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name, function)
        if missing:
            raise OSError(f"{path} is not a TellvarSDK library: it lacks {', '.join(missing[:5])}"
                          + (f" and {len(missing) - 5} more" if len(missing) > 5 else ""))


def _open(path: str) -> Library:
    if _WINDOWS:
        if struct.calcsize("P") != 4:
            raise OSError("TellvarSDK.dll is a 32-bit DLL: it needs a 32-bit Python")
        # stdcall, exported under the decorated names only.
        return Library(ctypes.WinDLL(path), path, decorated=True)
    return Library(ctypes.CDLL(path), path, decorated=False)


def candidates() -> List[Tuple[str, str]]:
    """Where the library is looked for, in order: (description, path or name)."""
    here = Path(__file__).resolve().parent
    places = [(f"beside the package ({here})", str(here / name)) for name in _LIBRARY_NAMES]
    places.append(("TELLVARSDK_LIBRARY", os.environ.get("TELLVARSDK_LIBRARY", "")))
    if _WINDOWS:
        # Python no longer searches PATH for a DLL loaded by name.
        found = ctypes.util.find_library("TellvarSDK")
        places.append(("PATH", found or ""))
    places += [("the system's library path", name) for name in _LIBRARY_NAMES]
    return places


_loaded: Optional[Library] = None


def load(path: Optional[str] = None) -> Library:
    """The process's library, loaded at the first call. The SDK's state is
    process-wide, so every caller shares one library."""
    global _loaded
    if _loaded is not None:
        if path is not None and os.path.realpath(path) != os.path.realpath(_loaded.path):
            raise RuntimeError(f"the TellvarSDK library is already loaded from {_loaded.path}")
        return _loaded
    tried: List[Tuple[str, str]] = []
    for where, target in ([("the given path", path)] if path is not None else candidates()):
        if not target:
            tried.append((where, "not set" if where == "TELLVARSDK_LIBRARY" else "not found"))
            continue
        is_path = os.sep in target or (os.altsep is not None and os.altsep in target)
        if is_path and not os.path.exists(target):
            tried.append((where, f"no {target}"))
            continue
        try:
            _loaded = _open(target)
            return _loaded
        except OSError as error:
            tried.append((where, f"{target}: {error}"))
    raise LibraryNotFoundError(tried)
