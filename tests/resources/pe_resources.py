"""Reads the resources out of a Windows executable (PE32 or PE32+), with nothing but the standard
library, and takes apart the version block (VS_VERSIONINFO) and an icon group; reads the header
flags that tell the Windows loader how to protect the program."""
import struct

RT_ICON = 3
RT_GROUP_ICON = 14
RT_VERSION = 16
RT_MANIFEST = 24


class FormatError(Exception):
    pass


def _unpack(fmt, data, offset):
    size = struct.calcsize(fmt)
    if offset < 0 or offset + size > len(data):
        raise FormatError(f"{size} bytes at {offset} run past the end ({len(data)} bytes)")
    return struct.unpack_from(fmt, data, offset)


SUBSYSTEMS = {2: "gui", 3: "console"}


PE32_PLUS = 0x20B  # the optional header's magic in a 64-bit executable

# DllCharacteristics bits.
HIGH_ENTROPY_VA = 0x0020  # 64-bit address space layout randomisation
DYNAMIC_BASE = 0x0040  # the loader may place the image anywhere (ASLR)
NX_COMPAT = 0x0100  # data pages are not executable (DEP)

BASE_RELOCATIONS = 5  # data directory of the relocations that let DYNAMIC_BASE move the image


def _optional_header(image):
    """(offset of the PE signature, of the optional header, its magic, of its data directories)."""
    if image[:2] != b"MZ":
        raise FormatError("no MZ header")
    (pe,) = _unpack("<I", image, 0x3C)
    if image[pe:pe + 4] != b"PE\0\0":
        raise FormatError("no PE signature")
    optional = pe + 24
    (magic,) = _unpack("<H", image, optional)
    directories = {0x10B: optional + 96, PE32_PLUS: optional + 112}.get(magic)
    if directories is None:
        raise FormatError(f"unknown optional header magic {magic:#x}")
    return pe, optional, magic, directories


def _data_directory(image, index):
    """(rva, size) of a data directory."""
    _, _, _, directories = _optional_header(image)
    return _unpack("<II", image, directories + 8 * index)


def subsystem(image):
    """The subsystem the executable asks Windows for: "gui", "console" or the number."""
    _, optional, _, _ = _optional_header(image)
    (value,) = _unpack("<H", image, optional + 68)  # the same place in 32- and 64-bit headers
    return SUBSYSTEMS.get(value, value)


def loader_protection(image):
    """(optional header magic, DllCharacteristics, size of the base relocations)."""
    _, optional, magic, _ = _optional_header(image)
    (characteristics,) = _unpack("<H", image, optional + 70)
    return magic, characteristics, _data_directory(image, BASE_RELOCATIONS)[1]


def read_resources(image):
    """Every resource of the executable: {(type, name, language): bytes}. Types and names are
    numbers, or strings where the executable names them."""
    pe, optional, _, _ = _optional_header(image)
    _, section_count, _, _, _, optional_size, _ = _unpack("<HHIIIHH", image, pe + 4)
    resource_rva, resource_size = _data_directory(image, 2)
    if resource_rva == 0 or resource_size == 0:
        return {}

    sections = []
    for i in range(section_count):
        _, virtual_size, virtual_address, raw_size, raw_offset = _unpack("<8sIIII", image, optional + optional_size + 40 * i)
        sections.append((virtual_address, max(virtual_size, raw_size), raw_offset, raw_size))

    def file_offset(rva, size):
        for address, span, raw_offset, raw_size in sections:
            if address <= rva and rva + size <= address + span:
                if rva - address + size > raw_size:
                    raise FormatError(f"resource bytes at rva {rva:#x} are not in the file")
                return raw_offset + rva - address
        raise FormatError(f"rva {rva:#x} lies in no section")

    base = file_offset(resource_rva, resource_size)

    def name_of(field):
        if not field & 0x80000000:
            return field
        at = base + (field & 0x7FFFFFFF)
        (length,) = _unpack("<H", image, at)
        return image[at + 2:at + 2 + 2 * length].decode("utf-16-le")

    def entries(at):
        _, _, _, _, named, numbered = _unpack("<IIHHHH", image, base + at)
        for i in range(named + numbered):
            name, target = _unpack("<II", image, base + at + 16 + 8 * i)
            yield name_of(name), target

    resources = {}

    def walk(at, path, depth):
        if depth > 3:
            raise FormatError("resource directory nested deeper than type, name, language")
        for name, target in entries(at):
            if target & 0x80000000:
                walk(target & 0x7FFFFFFF, path + (name,), depth + 1)
                continue
            if depth != 3:
                raise FormatError(f"data entry at level {depth} under {path}")
            rva, size, _, _ = _unpack("<IIII", image, base + target)
            start = file_offset(rva, size)
            resources[path + (name,)] = image[start:start + size]

    walk(0, (), 1)
    return resources


class VersionNode:
    """One node of a version block: its key, its value (bytes) and its children."""

    def __init__(self, key, value_type, value, children):
        self.key = key
        self.value_type = value_type  # 1: text, 0: binary
        self.value = value
        self.children = children

    def child(self, key):
        found = [node for node in self.children if node.key == key]
        if len(found) != 1:
            raise FormatError(f"{len(found)} nodes named {key!r} under {self.key!r}")
        return found[0]

    def text(self):
        """The value as text; the stored length counts UTF-16 units including the final NUL."""
        text = self.value.decode("utf-16-le")
        if not text.endswith("\0"):
            raise FormatError(f"the value of {self.key!r} is not NUL-terminated")
        return text[:-1]


def _align4(offset):
    return (offset + 3) & ~3


def parse_version_node(data, offset=0):
    """The node at offset and the offset just past it."""
    length, value_length, value_type = _unpack("<HHH", data, offset)
    end = offset + length
    if length < 6 or end > len(data):
        raise FormatError(f"node at {offset} of length {length} does not fit in {len(data)} bytes")
    at = offset + 6
    key_end = at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
        if key_end >= end:
            raise FormatError(f"node key at {offset} has no end")
    key = data[at:key_end].decode("utf-16-le")
    at = _align4(key_end + 2)
    value_bytes = value_length * 2 if value_type == 1 else value_length  # text lengths count characters
    value = data[at:at + value_bytes]
    if at + value_bytes > end:
        raise FormatError(f"value of {key!r} runs past its node")
    at = _align4(at + value_bytes)
    children = []
    while at < end:
        child, at = parse_version_node(data, at)
        at = _align4(at)
        children.append(child)
    return VersionNode(key, value_type, value, children), end


FIXED_SIGNATURE = 0xFEEF04BD


def fixed_versions(root):
    """(file version, product version) of the fixed part, as four numbers each."""
    fields = _unpack("<13I", root.value, 0)
    if fields[0] != FIXED_SIGNATURE:
        raise FormatError(f"fixed part signature {fields[0]:#x}")

    def four(high, low):
        return (high >> 16, high & 0xFFFF, low >> 16, low & 0xFFFF)

    return four(fields[2], fields[3]), four(fields[4], fields[5])


def icon_group(data):
    """The entries of an icon group: (width, height, colours, planes, bits, size, icon id) each."""
    reserved, kind, count = _unpack("<HHH", data, 0)
    if reserved != 0 or kind != 1:
        raise FormatError(f"icon group header {reserved}, {kind}")
    if len(data) != 6 + 14 * count:
        raise FormatError(f"icon group of {count} entries is {len(data)} bytes long")
    group = []
    for i in range(count):
        width, height, colours, _, planes, bits, size, icon_id = _unpack("<BBBBHHIH", data, 6 + 14 * i)
        group.append((width, height, colours, planes, bits, size, icon_id))
    return group
