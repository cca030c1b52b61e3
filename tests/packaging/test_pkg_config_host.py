"""A host compiled with nothing but pkg-config's flags for the install tree,
run on the bundled sample."""
from __future__ import annotations

import os
import shlex

from conftest import HOSTS, PREFIX, SAMPLE, VERSION, WIN32, run, run_program


def pkg_config(*args: str) -> list[str]:
    # Only this tree's .pc file, not the machine's.
    env = {"PKG_CONFIG_LIBDIR": str(PREFIX / "lib/pkgconfig"), "PKG_CONFIG_PATH": ""}
    return shlex.split(run(["pkg-config", *args, "tellvarsdk"], env=env).stdout)


def test_version_is_the_project_version():
    assert pkg_config("--modversion") == [VERSION]


def test_pkg_config_host_builds_and_runs(scratch):
    exe = scratch / ("host.exe" if WIN32 else "host")
    flags = pkg_config("--cflags", "--libs")
    if WIN32:
        extra = ["-static-libgcc"]
    else:
        # The tree is not on the loader's path: the host records where it is.
        extra = [f"-Wl,-rpath,{pkg_config('--variable=libdir')[0]}"]
    run([os.environ["TVSDK_C_COMPILER"], "-std=c99", "-Wall", "-Wextra", "-Werror", HOSTS / "host.c", "-o", exe,
         *flags, *extra])
    if WIN32:
        for dll in ["TellvarSDK.dll", "Tellvar.dll"]:
            (scratch / dll).write_bytes((PREFIX / "bin" / dll).read_bytes())
    assert run_program(exe, SAMPLE).stdout == f"TellvarSDK {VERSION}: 8 trips\n"
