"""The Windows ZIP from cpack -G ZIP: exactly the files a Windows host
developer needs, under one top directory named with the version."""
from __future__ import annotations

import os
import zipfile

from conftest import BUILD, VERSION, WORK, run

TOP = f"tellvarsdk-{VERSION}-win32"


def test_zip_file_list():
    out = WORK / "zip"
    run([os.environ["TVSDK_CPACK"], "-G", "ZIP", "-B", out, "--config", BUILD / "CPackConfig.cmake"],
        timeout=200)
    archives = sorted(p.name for p in out.glob("*.zip"))
    assert archives == [f"{TOP}.zip"]
    with zipfile.ZipFile(out / archives[0]) as archive:
        names = {n for n in archive.namelist() if not n.endswith("/")}
    assert all(n.startswith(TOP + "/") for n in names)
    names = {n[len(TOP) + 1:] for n in names}

    def under(directory: str) -> set[str]:
        return {n for n in names if n.startswith(directory)}

    assert under("bin/") == {"bin/TellvarSDK.dll", "bin/Tellvar.dll", "bin/tellvar.exe"}
    assert under("include/") == {"include/TellvarSDK.h"}
    assert under("lib/") == {
        "lib/libTellvarSDK.a", "lib/TellvarSDK.lib", "lib/TellvarSDK.def", "lib/TellvarSDK-import.def",
        "lib/pkgconfig/tellvarsdk.pc", "lib/cmake/TellvarSDK/TellvarSDKConfig.cmake",
        "lib/cmake/TellvarSDK/TellvarSDKConfigVersion.cmake"}
    assert {"docs/README.md", "docs/tool.md", "docs/windows-build.md",
            "docs/samples/demo-log.txt"} <= under("docs/")
    assert names == under("bin/") | under("include/") | under("lib/") | under("docs/")
