"""Finding the library: beside the package first, then TELLVARSDK_LIBRARY,
then the system's path; a clear error names every place tried. One library
per process, shared by every SDK object."""
from __future__ import annotations

import ctypes.util
import os
import shutil

import pytest

from conftest import BINDING, SAMPLE, run_python

BUILT = os.environ.get("TELLVARSDK_LIBRARY", "")


@pytest.mark.skipif(ctypes.util.find_library("tellvarsdk") is not None,
                    reason="an SDK is installed on the system path")
def test_error_names_every_place_tried(tmp_path):
    result = run_python(
        "import tellvarsdk\n"
        "try:\n"
        "    tellvarsdk.SDK()\n"
        "except tellvarsdk.LibraryNotFoundError as e:\n"
        "    print(e)\n",
        env={"TELLVARSDK_LIBRARY": str(tmp_path / "nowhere.so"), "LD_LIBRARY_PATH": ""})
    assert result.returncode == 0, result.stderr
    text = result.stdout
    assert "cannot load the TellvarSDK library; looked in:" in text
    assert f"beside the package ({BINDING / 'tellvarsdk'})" in text
    assert f"TELLVARSDK_LIBRARY: no {tmp_path / 'nowhere.so'}" in text
    assert "the system's library path: libtellvarsdk.so.1" in text


def test_library_beside_the_package_comes_first(tmp_path):
    copy = tmp_path / "site"
    shutil.copytree(BINDING / "tellvarsdk", copy / "tellvarsdk",
                    ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(BUILT, copy / "tellvarsdk" / "libtellvarsdk.so.1")
    result = run_python("import tellvarsdk; print(tellvarsdk.SDK().library_path)",
                        env={"PYTHONPATH": str(copy), "TELLVARSDK_LIBRARY": "/nonexistent/lib.so"})
    assert result.returncode == 0, result.stderr
    assert result.stdout.strip() == str(copy / "tellvarsdk" / "libtellvarsdk.so.1")


def test_file_that_is_not_the_sdk_is_named(tmp_path):
    # A shared library, but another one: the simulated device library.
    other = os.environ["TVSDK_DEVICE_LIBRARY"]
    result = run_python(
        "import tellvarsdk\n"
        "try:\n"
        "    tellvarsdk.SDK()\n"
        "except tellvarsdk.LibraryNotFoundError as e:\n"
        "    print(e)\n",
        env={"TELLVARSDK_LIBRARY": str(other), "LD_LIBRARY_PATH": ""})
    assert result.returncode == 0, result.stderr
    assert f"{other} is not a TellvarSDK library: it lacks GetLastResultCode" in result.stdout


def test_one_library_and_one_state_per_process():
    result = run_python(
        "import tellvarsdk, tempfile\n"
        f"a = tellvarsdk.SDK(); b = tellvarsdk.SDK({BUILT!r})\n"
        f"a.import_log({str(SAMPLE)!r})\n"
        "print(len(b.trips()))\n"
        "try:\n"
        "    tellvarsdk.SDK(tempfile.gettempdir())\n"
        "except RuntimeError as e:\n"
        "    print(e)\n")
    assert result.returncode == 0, result.stderr
    count, message = result.stdout.splitlines()
    assert count == "8"
    assert message.startswith("the TellvarSDK library is already loaded from ")
