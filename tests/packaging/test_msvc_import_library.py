"""lib/TellvarSDK.lib, the import library for MSVC's linker: a COFF archive
of i386 short imports, one per export, each importing the decorated name the
DLL exports. A host linked against it by lld-link (MSVC's command line) loads
the DLL under Wine and calls it."""
from __future__ import annotations

import os
import re

from conftest import PREFIX, SOURCE, run, run_program

LIB = PREFIX / "lib" / "TellvarSDK.lib"


def decorated_exports() -> set[str]:
    text = (SOURCE / "src/frame/exports.inc").read_text()
    return {f"_{name}@{size}" for name, size in re.findall(r"^TVSDK_EXPORT\((\w+), *(\d+)\)", text, re.M)}


def test_archive_of_i386_short_imports_by_decorated_name():
    dump = run(["llvm-readobj", LIB]).stdout
    members = [m for m in dump.split("\nFile: ") if "COFF-import-file" in m]
    assert len(members) == 84
    imported = set()
    for member in members:
        # "name": the import name is the symbol itself, underscore and @N kept,
        # which is what the DLL exports. "noprefix" would drop the underscore.
        assert "Name type: name\n" in member, member
        symbols = re.findall(r"Symbol: (\S+)", member)
        code = [s for s in symbols if not s.startswith("__imp_")]
        assert len(code) == 1 and f"__imp_{code[0]}" in symbols, member
        imported.add(code[0])
    assert imported == decorated_exports()
    assert "COFF-i386" in run(["llvm-readobj", "--file-headers", LIB]).stdout


def test_symbols_as_llvm_nm_lists_them():
    listing = run(["llvm-nm", LIB]).stdout
    code = {line.split()[-1] for line in listing.splitlines() if re.match(r"0+ T _", line)}
    assert {s for s in code if not s.startswith("__imp_")} == decorated_exports()


def test_lld_link_host_runs_under_wine(scratch):
    obj = scratch / "msvc_host.obj"
    exe = scratch / "msvc_host.exe"
    run(["clang", "--target=i686-pc-windows-msvc", "-O1", "-c",
         SOURCE / "tests/packaging/hosts/msvc_host.c", "-o", obj])
    run([os.environ["TVSDK_LLD_LINK"], "-machine:x86", "-entry:HostEntry", "-subsystem:console",
         "-nodefaultlib", obj, LIB, f"-out:{exe}"])
    dump = run(["i686-w64-mingw32-objdump", "-p", exe]).stdout
    assert "_GetSDKVersion@8" in dump
    for dll in ["TellvarSDK.dll", "Tellvar.dll"]:
        (scratch / dll).write_bytes((PREFIX / "bin" / dll).read_bytes())
    result = run_program(exe, check=False, cwd=scratch)
    assert result.returncode == 42, result.stdout + result.stderr
