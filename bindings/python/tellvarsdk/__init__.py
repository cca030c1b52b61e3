"""TellvarSDK from Python: the SDK's library through ctypes.

    import tellvarsdk
    sdk = tellvarsdk.SDK()
    sdk.import_log("samples/demo-log.txt")   # or sdk.download(port=1)
    sdk.units("us")
    for trip in sdk.trips():
        print(trip.start.to_datetime(), trip.distance, [ch.parameter for ch in trip.channels])

The library is looked for beside this package, then at TELLVARSDK_LIBRARY,
then on the system's library path.
"""
from ._native import NO_DATA_VALUE, LibraryNotFoundError
from .records import (Accident, ActivityEntry, Channel, FreezeFrame, LocalTime, Records,
                      SpeedEvents, SpeedPoint, Trip, TroubleCode)
from .sdk import SDK, TellvarError
from .units import CATEGORIES, PRESETS

__version__ = "1.0.6"

__all__ = [
    "SDK", "TellvarError", "LibraryNotFoundError", "NO_DATA_VALUE", "CATEGORIES", "PRESETS",
    "Accident", "ActivityEntry", "Channel", "FreezeFrame", "LocalTime", "Records", "SpeedEvents",
    "SpeedPoint", "Trip", "TroubleCode", "__version__",
]
