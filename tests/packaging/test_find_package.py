"""find_package(TellvarSDK <version>) against the install tree: any 1.x up
to the installed version is accepted, another major version or a newer
minor is refused; an accepted package builds a host that runs."""
from __future__ import annotations

import os

import pytest

from conftest import HOSTS, PREFIX, SAMPLE, VERSION, WIN32, run, run_program

CMAKE = os.environ["TVSDK_CMAKE"]


def configure(build_dir, wanted: str):
    args = [CMAKE, "-S", HOSTS, "-B", build_dir, "-G", os.environ["TVSDK_GENERATOR"],
            f"-DTVSDK_WANTED_VERSION={wanted}"]
    if WIN32:
        # The toolchain re-roots CMAKE_PREFIX_PATH under the mingw sysroot, so
        # a cross build names the package directory itself.
        args += [f"-DCMAKE_TOOLCHAIN_FILE={os.environ['TVSDK_TOOLCHAIN']}",
                 f"-DTellvarSDK_DIR={PREFIX / 'lib/cmake/TellvarSDK'}"]
    else:
        args += [f"-DCMAKE_PREFIX_PATH={PREFIX}"]
    return run(args, check=False)


@pytest.mark.parametrize("wanted", ["", "1", "1.0", VERSION])
def test_compatible_version_builds_a_running_host(scratch, wanted):
    result = configure(scratch / "build", wanted)
    assert result.returncode == 0, result.stdout + result.stderr
    run([CMAKE, "--build", scratch / "build"])
    exe = scratch / "build" / ("host.exe" if WIN32 else "host")
    if WIN32:
        for dll in ["TellvarSDK.dll", "Tellvar.dll"]:
            (scratch / "build" / dll).write_bytes((PREFIX / "bin" / dll).read_bytes())
    assert run_program(exe, SAMPLE).stdout == f"TellvarSDK {VERSION}: 8 trips\n"


@pytest.mark.parametrize("wanted", ["2.0", "0.9", "1.99"])
def test_incompatible_version_is_refused(scratch, wanted):
    result = configure(scratch / "build", wanted)
    assert result.returncode != 0
    assert f'compatible with requested version "{wanted}"' in result.stderr, result.stderr
    assert VERSION in result.stderr  # names the version it found
