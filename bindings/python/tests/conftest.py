"""Runs the binding from its source directory against the built library
(TELLVARSDK_LIBRARY, set by ctest; build/native's when run by hand) and gives
the tests the tellvar tool and the bundled sample."""
from __future__ import annotations

import json
import os
import subprocess
import sys
from pathlib import Path

import pytest

BINDING = Path(__file__).resolve().parents[1]
SOURCE = BINDING.parents[1]
SAMPLE = SOURCE / "samples" / "demo-log.txt"
# `python3 -m pytest bindings/python/tests` after `cmake --build --preset native`
# finds what ctest would pass.
for name, built in (("TELLVARSDK_LIBRARY", "src/libtellvarsdk.so.1"), ("TVSDK_TOOL", "bin/tellvar"),
                    ("TVSDK_DEVICE_LIBRARY", "sim/libtellvar.so")):
    os.environ.setdefault(name, str(SOURCE / "build/native" / built))
sys.path.insert(0, str(BINDING))

import tellvarsdk  # noqa: E402
from tellvarsdk import units as unit_tables  # noqa: E402


def tool() -> str:
    return os.environ["TVSDK_TOOL"]


def tool_json(*args: str, env=None) -> dict:
    """The tool's JSON report, read by a separate process."""
    result = subprocess.run([tool(), "report", *args, "--format", "json"], capture_output=True,
                            check=True, env={**os.environ, **(env or {})})
    return json.loads(result.stdout)


def run_python(code: str, env=None, cwd=None) -> subprocess.CompletedProcess:
    """Python code in a fresh process: the library's state is per process."""
    full_env = {**os.environ, "PYTHONPATH": str(BINDING), "PYTHONDONTWRITEBYTECODE": "1",
                **(env or {})}
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=full_env, cwd=cwd, timeout=120)


@pytest.fixture
def sdk():
    """The process's SDK with empty stores and the load-time units, restored after."""
    instance = tellvarsdk.SDK()

    def reset():
        instance.clear()
        for cat in unit_tables.CATEGORIES:
            instance.set_unit(cat.key, cat.load_time_unit)

    reset()
    yield instance
    reset()
