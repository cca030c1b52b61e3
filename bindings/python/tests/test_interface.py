"""The binding's view of the C interface against include/TellvarSDK.h and
src/frame/exports.inc: record layouts, the 84 prototypes (their stdcall
argument bytes give the DLL's decorated names), and the Windows-1252 texts."""
from __future__ import annotations

import ctypes
import re

import pytest

from conftest import SOURCE
from tellvarsdk import _native, units

HEADER = (SOURCE / "include/TellvarSDK.h").read_text()


def header_checks():
    sizes = re.findall(r"^TVSDK_ASSERT_SIZE\((\w+), (\d+)\)", HEADER, re.M)
    offsets = re.findall(r"^TVSDK_ASSERT_LAYOUT\((\w+), (\w+), (\d+)\)", HEADER, re.M)
    # Every record is checked, its size and each field the header places.
    assert {t for t, _ in sizes} | {t for t, _, _ in offsets} == set(_native.RECORDS)
    return ([(t, None, int(n)) for t, n in sizes] + [(t, f, int(n)) for t, f, n in offsets])


@pytest.mark.parametrize("record,field,expected", header_checks())
def test_record_layout_matches_the_header(record, field, expected):
    cls = _native.RECORDS[record]
    actual = ctypes.sizeof(cls) if field is None else getattr(cls, field).offset
    assert actual == expected


def header_define(name: str) -> int:
    return int(re.search(rf"^#define {name} \(?(-?\d+)\)?", HEADER, re.M).group(1))


def test_unit_and_preset_numbers_are_the_headers():
    # Each unit's constant carries the SDK's text in a comment, octal escapes as in C.
    header_units = {int(n): text.encode("latin-1").decode("unicode_escape").encode("latin-1")
                    for n, text in re.findall(r'^#define TVSDK_UNIT_\w+ (\d+) +/\* "([^"]*)"', HEADER, re.M)}
    assert sorted(header_units) == sorted(uid for cat in units.CATEGORIES for uid, _ in cat.units)
    for cat in units.CATEGORIES:
        for uid, _ in cat.units:  # the SDK's own text is a name of the unit
            assert units.unit_id(cat, _native.decode(header_units[uid])) == uid
    assert units.PRESETS == {name: header_define(f"TVSDK_PRESET_{name.upper()}")
                             for name in units.PRESETS}
    assert _native.NO_DATA_VALUE == float(re.search(r"#define TVSDK_NO_DATA_VALUE \(([-.\d]+)\)",
                                                    HEADER).group(1))
    assert _native.PLACEHOLDER == re.search(r'#define TVSDK_NO_TEXT "([^"]*)"', HEADER).group(1)


def test_config_record_holds_the_97_bytes_the_export_writes():
    assert ctypes.sizeof(_native.ConfigInfoRecord) >= 97


def test_prototypes_are_the_listed_exports_with_their_argument_bytes():
    listed = re.findall(r"^TVSDK_EXPORT\((\w+), *(\d+)\)",
                        (SOURCE / "src/frame/exports.inc").read_text(), re.M)
    assert [name for name, _ in listed] == list(_native.PROTOTYPES)
    assert {_native.decorated_name(name) for name in _native.PROTOTYPES} == \
        {f"_{name}@{size}" for name, size in listed}


def test_every_header_declaration_has_a_prototype_of_its_arity():
    declared = dict(re.findall(r"TVSDK_API [^;]*?TVSDK_CALL (\w+)\(([^)]*)\);", HEADER, re.S))
    assert set(declared) == set(_native.PROTOTYPES)
    for name, params in declared.items():
        arity = 0 if params.strip() == "void" else params.count(",") + 1
        assert len(_native.PROTOTYPES[name][1]) == arity, name


@pytest.mark.parametrize("raw,text", [
    (b"\xb0C", "°C"),
    (b"m/s\xb2", "m/s²"),
    (b"\x80\x8a\x9f", "€ŠŸ"),
    (b"\x81\x8d\x8f\x90\x9d", "\x81\x8d\x8f\x90\x9d"),  # undefined in 1252: kept
    (b"abc\0junk", "abc"),
    (bytes(range(0xA0, 0x100)), bytes(range(0xA0, 0x100)).decode("latin-1")),
])
def test_texts_decode_from_windows_1252(raw, text):
    assert _native.decode(raw) == text


def test_stdcall_library_is_bound_by_decorated_names():
    # What a 32-bit Windows Python's WinDLL is asked for, without Windows:
    # a stand-in that resolves any name and records it.
    class FakeFunction:
        restype = None
        argtypes = None

    class FakeDll:
        def __init__(self):
            self.asked = []

        def __getitem__(self, name):
            self.asked.append(name)
            if "@" not in name:
                raise AttributeError(name)  # the DLL exports decorated names only
            return FakeFunction()

    dll = FakeDll()
    library = _native.Library(dll, "TellvarSDK.dll", decorated=True)
    listed = re.findall(r"^TVSDK_EXPORT\((\w+), *(\d+)\)",
                        (SOURCE / "src/frame/exports.inc").read_text(), re.M)
    assert dll.asked == [f"_{name}@{size}" for name, size in listed]
    assert library.GetSampleRecord.argtypes == _native.PROTOTYPES["GetSampleRecord"][1]
