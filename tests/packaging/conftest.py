"""Shared setup of the packaging tests: where things are, and how to run a
program of the tree (under Wine in the win32 build)."""
from __future__ import annotations

import os
import shlex
import subprocess
from pathlib import Path

import pytest

SOURCE = Path(os.environ["TVSDK_SOURCE_DIR"])
BUILD = Path(os.environ["TVSDK_BUILD_DIR"])
WORK = Path(os.environ["TVSDK_PACKAGING_DIR"])
PREFIX = WORK / "prefix"
VERSION = os.environ["TVSDK_VERSION"]
WIN32 = os.environ.get("TVSDK_WIN32") == "1"
SAMPLE = SOURCE / "samples" / "demo-log.txt"
HOSTS = Path(__file__).resolve().parent / "hosts"


def run(args, *, check=True, env=None, cwd=None, timeout=120) -> subprocess.CompletedProcess:
    """Runs a command, output captured as text; a failure shows its output."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    result = subprocess.run([str(a) for a in args], capture_output=True, text=True, env=full_env,
                            cwd=cwd, timeout=timeout, stdin=subprocess.DEVNULL)
    if check and result.returncode != 0:
        raise AssertionError(f"{shlex.join(map(str, args))} exited {result.returncode}\n"
                             f"stdout:\n{result.stdout}\nstderr:\n{result.stderr}")
    return result


def run_program(exe: Path, *args, check=True, cwd=None) -> subprocess.CompletedProcess:
    """Runs a program built for the target: directly, or through Wine."""
    if WIN32:
        wine_env = dict(item.split("=", 1) for item in os.environ["TVSDK_WINE_ENV"].split())
        return run(["wine", exe, *args], check=check, env=wine_env, cwd=cwd)
    # The installed tree must be enough: nothing from the build tree's paths.
    return run([exe, *args], check=check, env={"LD_LIBRARY_PATH": ""}, cwd=cwd)


@pytest.fixture
def scratch(request) -> Path:
    """An empty directory of the test's own under the packaging directory."""
    path = WORK / "scratch" / request.node.name.replace("[", "_").replace("]", "")
    if path.exists():
        subprocess.run(["rm", "-rf", str(path)], check=True)
    path.mkdir(parents=True)
    return path
