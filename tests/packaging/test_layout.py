"""The install tree: every file a host developer needs in its place, the
native library's soname and links, run paths that hold wherever the tree
is moved, and the installed tool reporting the bundled sample."""
from __future__ import annotations

import os
import re
import shutil
import subprocess

from conftest import BUILD, PREFIX, SAMPLE, SOURCE, VERSION, WIN32, run, run_program

MAJOR = VERSION.split(".")[0]

COMMON = [
    "include/TellvarSDK.h",
    "lib/pkgconfig/tellvarsdk.pc",
    "lib/cmake/TellvarSDK/TellvarSDKConfig.cmake",
    "lib/cmake/TellvarSDK/TellvarSDKConfigVersion.cmake",
]
NATIVE = [
    f"lib/libtellvarsdk.so.{VERSION}",
    f"lib/libtellvarsdk.so.{MAJOR}",
    "lib/libtellvarsdk.so",
    "lib/libtellvar.so",
    "bin/tellvar",
    "share/doc/tellvarsdk/README.md",
    "share/doc/tellvarsdk/tool.md",
    "share/doc/tellvarsdk/windows-build.md",
    "share/doc/tellvarsdk/samples/demo-log.txt",
]
WINDOWS = [
    "bin/TellvarSDK.dll",
    "bin/Tellvar.dll",
    "bin/tellvar.exe",
    "lib/libTellvarSDK.a",
    "lib/TellvarSDK.lib",
    "lib/TellvarSDK.def",
    "lib/TellvarSDK-import.def",
    "docs/README.md",
    "docs/tool.md",
    "docs/windows-build.md",
    "docs/samples/demo-log.txt",
]


def export_names() -> list[str]:
    text = (SOURCE / "src/frame/exports.inc").read_text()
    return re.findall(r"^TVSDK_EXPORT\((\w+), *\d+\)", text, re.M)


def dynamic_section(path) -> str:
    return run(["readelf", "-d", path]).stdout


def test_every_file_in_place():
    expected = COMMON + (WINDOWS if WIN32 else NATIVE)
    missing = [name for name in expected if not (PREFIX / name).exists()]
    assert not missing, f"missing from {PREFIX}: {missing}"


def test_nothing_points_into_the_build_tree():
    for path in PREFIX.rglob("*"):
        if path.is_file() and path.suffix in {".cmake", ".pc"}:
            # The tree's own prefix may appear (pkg-config's), nothing else of the build.
            assert str(BUILD) not in path.read_text().replace(str(PREFIX), ""), path


if not WIN32:

    def test_soname_and_links():
        lib = PREFIX / "lib"
        assert (lib / f"libtellvarsdk.so.{MAJOR}").readlink().name == f"libtellvarsdk.so.{VERSION}"
        assert (lib / "libtellvarsdk.so").readlink().name == f"libtellvarsdk.so.{MAJOR}"
        dynamic = dynamic_section(lib / f"libtellvarsdk.so.{VERSION}")
        assert f"Library soname: [libtellvarsdk.so.{MAJOR}]" in dynamic
        # The device library is found beside the SDK.
        assert "Library runpath: [$ORIGIN]" in dynamic
        tool = dynamic_section(PREFIX / "bin/tellvar")
        assert "Library runpath: [$ORIGIN/../lib]" in tool
        assert f"Shared library: [libtellvarsdk.so.{MAJOR}]" in tool

    def test_installed_library_exports_exactly_the_listed_names():
        symbols = run(["nm", "-D", "--defined-only", PREFIX / "lib" / f"libtellvarsdk.so.{MAJOR}"]).stdout
        exported = sorted(line.split()[-1] for line in symbols.splitlines()
                          if line.split()[-2:-1] == ["T"])
        assert exported == sorted(export_names())


def test_installed_tool_reports_the_sample_from_a_moved_tree(scratch):
    # A tree copied elsewhere still works: every path it uses is relative.
    moved = scratch / "moved"
    shutil.copytree(PREFIX, moved, symlinks=True)
    tool = moved / "bin" / ("tellvar.exe" if WIN32 else "tellvar")
    result = run_program(tool, "report", SAMPLE, "--format", "csv", "--table", "trips", cwd=scratch)
    rows = result.stdout.splitlines()
    assert rows[0].startswith("trip,start,end,")
    assert len(rows) == 1 + 8  # the sample's eight trips


if WIN32:

    def test_windows_binaries_import_only_system_dlls_and_the_sdk():
        allowed = {"kernel32.dll", "msvcrt.dll", "user32.dll", "version.dll", "tellvar.dll",
                   "tellvarsdk.dll"}
        for name in ["bin/TellvarSDK.dll", "bin/Tellvar.dll", "bin/tellvar.exe"]:
            dump = run(["i686-w64-mingw32-objdump", "-p", PREFIX / name]).stdout
            imported = {m.lower() for m in re.findall(r"DLL Name: (\S+)", dump)}
            assert imported <= allowed, f"{name} imports {imported - allowed}"


def test_installs_to_several_prefixes_at_once_keep_their_own_pkg_config_prefix(scratch):
    # cpack and the tests install the same build tree side by side. A few
    # rounds of eight: a shared intermediate file shows within them.
    for n in range(3):
        prefixes = [scratch / f"round{n}-prefix{i}" for i in range(8)]
        installs = [subprocess.Popen([os.environ["TVSDK_CMAKE"], "--install", str(BUILD), "--prefix", str(p)],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
                    for p in prefixes]
        failures = [i.communicate(timeout=120)[1] for i in installs if i.wait(timeout=120) != 0]
        assert failures == []
        for p in prefixes:
            pc = (p / "lib/pkgconfig/tellvarsdk.pc").read_text()
            expected = "prefix=${pcfiledir}/../.." if WIN32 else f"prefix={p}"
            assert pc.splitlines()[0] == expected
    # The build tree keeps no per-install leftovers.
    assert not any((BUILD / "generated/install").glob("*/tellvarsdk.pc"))
