"""pip install of bindings/python into a virtual environment, offline: with
--no-build-isolation pip builds with the system's setuptools. The installed
package imports from anywhere and finds the library by TELLVARSDK_LIBRARY."""
from __future__ import annotations

import os
import shutil
import subprocess
import sys

from conftest import BINDING, SAMPLE


def test_pip_install_then_import(tmp_path):
    # A copy: a build writes its build/ and egg-info beside the sources.
    source = tmp_path / "src"
    shutil.copytree(BINDING, source, ignore=shutil.ignore_patterns("__pycache__", "tests", "build",
                                                                   "*.egg-info"))
    venv = tmp_path / "venv"
    subprocess.run([sys.executable, "-m", "venv", "--system-site-packages", str(venv)], check=True)
    python = venv / "bin" / "python"
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "PIP_INDEX_URL")}
    env.update(PIP_NO_INDEX="1", PIP_DISABLE_PIP_VERSION_CHECK="1", PYTHONDONTWRITEBYTECODE="1")
    install = subprocess.run([python, "-m", "pip", "install", "--no-build-isolation", str(source)],
                             capture_output=True, text=True, env=env, timeout=240)
    assert install.returncode == 0, install.stdout + install.stderr
    check = subprocess.run(
        [python, "-c",
         "import tellvarsdk, sys\n"
         "sdk = tellvarsdk.SDK()\n"
         f"sdk.import_log({str(SAMPLE)!r})\n"
         "print(tellvarsdk.__file__.startswith(sys.prefix), tellvarsdk.__version__, len(sdk.trips()))\n"],
        capture_output=True, text=True, env=env, cwd=tmp_path, timeout=60)
    assert check.returncode == 0, check.stderr
    version = (BINDING / "tellvarsdk/__init__.py").read_text().split('__version__ = "')[1].split('"')[0]
    assert check.stdout.split() == ["True", version, "8"]
