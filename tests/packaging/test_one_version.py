"""One version for everything: the CMake project's (which the soname, the
packages and the package files take) is also the version block's and the
Python binding's."""
from __future__ import annotations

import re
import tomllib

from conftest import BUILD, PREFIX, SOURCE, VERSION


def test_version_block_matches_the_project():
    # Generated from the project version into the build tree.
    header = (BUILD / "generated/include/version.h").read_text()
    parts = [re.search(rf"#define TVSDK_VERSION_{p} (\d+)", header).group(1)
             for p in ("MAJOR", "MINOR", "PATCH")]
    assert ".".join(parts) == VERSION


def test_python_binding_matches_the_project():
    # pyproject.toml takes the version from the package.
    pyproject = tomllib.loads((SOURCE / "bindings/python/pyproject.toml").read_text())
    assert pyproject["tool"]["setuptools"]["dynamic"]["version"] == {"attr": "tellvarsdk.__version__"}
    package = (SOURCE / "bindings/python/tellvarsdk/__init__.py").read_text()
    assert re.search(r'^__version__ = "([^"]+)"$', package, re.M).group(1) == VERSION



def test_library_file_carries_the_project_version():
    assert (PREFIX / "lib" / f"libtellvarsdk.so.{VERSION}").is_file()
