"""The Debian package from cpack -G DEB: its control fields, its files, and,
unpacked (not installed: a test does not change the machine), a tool that
runs and a pkg-config build that works with the package's /usr prefix."""
from __future__ import annotations

import os
import re

import pytest

from conftest import BUILD, HOSTS, SAMPLE, VERSION, WORK, run

ARCH = run(["dpkg", "--print-architecture"]).stdout.strip()
MAJOR = VERSION.split(".")[0]


@pytest.fixture(scope="module")
def deb():
    out = WORK / "deb"
    run([os.environ["TVSDK_CPACK"], "-G", "DEB", "-B", out, "--config", BUILD / "CPackConfig.cmake"],
        timeout=200)
    packages = sorted(out.glob("*.deb"))
    assert [p.name for p in packages] == [f"tellvarsdk_{VERSION}_{ARCH}.deb"]
    return packages[0]


def field(deb, name: str) -> str:
    return run(["dpkg-deb", "-f", deb, name]).stdout.strip()


def test_control_fields(deb):
    assert field(deb, "Package") == "tellvarsdk"
    assert field(deb, "Version") == VERSION
    assert field(deb, "Architecture") == ARCH
    assert field(deb, "Section") == "libdevel"
    assert re.fullmatch(r".+ <[^>]+@[^>]+>", field(deb, "Maintainer"))
    assert field(deb, "Description").startswith("Host-side SDK")
    depends = {d.strip().split()[0] for d in field(deb, "Depends").split(",")}
    assert {"libc6", "libstdc++6"} <= depends


def test_shlibs_and_ldconfig_trigger(deb, scratch):
    run(["dpkg-deb", "-e", deb, scratch / "control"])
    shlibs = (scratch / "control/shlibs").read_text()
    assert f"libtellvarsdk {MAJOR} tellvarsdk (>= {VERSION})" in shlibs
    assert "ldconfig" in (scratch / "control/postinst").read_text()


def test_contents(deb):
    listing = run(["dpkg-deb", "-c", deb]).stdout.splitlines()
    entries = {}
    for line in listing:
        name = line.split(None, 5)[5]
        path, _, target = name.partition(" -> ")
        entries[path] = target
    expected_files = [
        "./usr/bin/tellvar",
        "./usr/include/TellvarSDK.h",
        f"./usr/lib/libtellvarsdk.so.{VERSION}",
        "./usr/lib/libtellvar.so",
        "./usr/lib/pkgconfig/tellvarsdk.pc",
        "./usr/lib/cmake/TellvarSDK/TellvarSDKConfig.cmake",
        "./usr/lib/cmake/TellvarSDK/TellvarSDKConfigVersion.cmake",
        "./usr/share/doc/tellvarsdk/README.md",
        "./usr/share/doc/tellvarsdk/samples/demo-log.txt",
    ]
    assert [p for p in expected_files if p not in entries] == []
    assert entries[f"./usr/lib/libtellvarsdk.so.{MAJOR}"] == f"libtellvarsdk.so.{VERSION}"
    assert entries["./usr/lib/libtellvarsdk.so"] == f"libtellvarsdk.so.{MAJOR}"
    assert all(p.startswith("./usr/") for p in entries if p != "./")


def test_unpacked_package_runs_and_builds_a_host(deb, scratch):
    root = scratch / "root"
    run(["dpkg-deb", "-x", deb, root])
    pc = (root / "usr/lib/pkgconfig/tellvarsdk.pc").read_text()
    assert pc.startswith("prefix=/usr\n")
    report = run([root / "usr/bin/tellvar", "report", SAMPLE, "--format", "json"],
                 env={"LD_LIBRARY_PATH": ""})
    assert '"schema": "tellvar-log"' in report.stdout

    # As installed the flags name /usr; unpacked, the sysroot stands for /.
    env = {"PKG_CONFIG_LIBDIR": str(root / "usr/lib/pkgconfig"), "PKG_CONFIG_PATH": "",
           "PKG_CONFIG_SYSROOT_DIR": str(root), "PKG_CONFIG_ALLOW_SYSTEM_CFLAGS": "1",
           "PKG_CONFIG_ALLOW_SYSTEM_LIBS": "1"}
    flags = run(["pkg-config", "--cflags", "--libs", "tellvarsdk"], env=env).stdout.split()
    exe = scratch / "host"
    run([os.environ["TVSDK_C_COMPILER"], "-std=c99", "-Wall", "-Werror", HOSTS / "host.c", "-o", exe,
         *flags, f"-Wl,-rpath,{root}/usr/lib"])
    assert run([exe, SAMPLE]).stdout == f"TellvarSDK {VERSION}: 8 trips\n"
