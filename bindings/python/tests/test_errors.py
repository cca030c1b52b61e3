"""Failures as exceptions: a file that cannot be read (the OS's reason), a
file the SDK could not decode, a port it could not open (with the SDK's
result code and text), and names of units, categories and presets it does
not have."""
from __future__ import annotations

import pytest

from conftest import run_python
import tellvarsdk


def test_missing_file_is_refused_and_not_created(sdk, tmp_path):
    missing = tmp_path / "missing.txt"
    with pytest.raises(FileNotFoundError):
        sdk.import_log(missing)
    assert not missing.exists()
    with pytest.raises(IsADirectoryError):
        sdk.import_log(tmp_path)


def test_file_that_is_no_log_raises_without_a_result_code(sdk, tmp_path):
    notes = tmp_path / "notes.txt"
    notes.write_text("shopping list\n")
    with pytest.raises(tellvarsdk.TellvarError) as caught:
        sdk.import_log(notes)
    assert caught.value.code is None and caught.value.text is None
    assert "notes.txt is not a log file" in str(caught.value)
    assert sdk.trips() == []


def test_port_that_does_not_open_carries_the_result_code_and_text():
    # A process of its own: the simulated logger reads its fail rules once.
    result = run_python(
        "import tellvarsdk\n"
        "sdk = tellvarsdk.SDK()\n"
        "try:\n"
        "    sdk.download(3)\n"
        "except tellvarsdk.TellvarError as e:\n"
        "    print(e.code, sdk.last_result() == (e.code, e.text))\n"
        "    print(e.text)\n"
        "    print(e)\n",
        env={"TELLVAR_SIM_FAIL": "TellvarOpenPort=9"})
    assert result.returncode == 0, result.stderr
    first, text, message = result.stdout.splitlines()
    assert first == "9 True" and text
    assert message == f"cannot open the logger on port 3: {text} (result 9)"


def test_failed_download_closes_the_port():
    result = run_python(
        "import tellvarsdk\n"
        "sdk = tellvarsdk.SDK()\n"
        "try:\n"
        "    sdk.download(1)\n"
        "except tellvarsdk.TellvarError as e:\n"
        "    print(e.code, bool(sdk._lib.IsCommOpen()))\n",
        env={"TELLVAR_SIM_FAIL": "TellvarGetLogBuffer=4"})
    assert result.returncode == 0, result.stderr
    assert result.stdout.split() == ["None", "False"]


@pytest.mark.parametrize("call,message", [
    (lambda s: s.download(0), "port 0 is not 1 to 255"),
    (lambda s: s.download(256), "port 256 is not 1 to 255"),
    (lambda s: s.units("imperial"), "'imperial' is not a unit preset; choose one of si, metric, us"),
    (lambda s: s.set_unit("temperature", "mph"),
     "'mph' is not a temperature unit; choose one of F (0), C (1), K (2)"),
    (lambda s: s.set_unit("temperature", 6), "6 is not a temperature unit"),
    (lambda s: s.set_unit("luminosity", "lx"), "'luminosity' is not a unit category"),
])
def test_bad_arguments_raise_value_error_naming_the_choices(sdk, call, message):
    before = sdk.unit_texts()
    with pytest.raises(ValueError, match=message.replace("(", r"\(").replace(")", r"\)")):
        call(sdk)
    assert sdk.unit_texts() == before
