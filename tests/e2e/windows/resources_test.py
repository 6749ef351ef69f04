#!/usr/bin/env python3
"""Reads the resources back from the built program file with wrestool and checks them."""
import re
import struct
import subprocess
import sys

PNG = b"\x89PNG\r\n\x1a\n"
SIZES = [16, 20, 24, 32, 40, 48, 64, 128, 256]


def resource(path, kind, name):
    return subprocess.run(["wrestool", "-x", "--raw", f"--type={kind}", f"--name={name}", path],
                          check=True, capture_output=True).stdout


def main(path):
    failures = []

    def check(condition, message):
        if not condition:
            failures.append(message)

    listing = subprocess.run(["wrestool", "-l", path], check=True, capture_output=True, text=True).stdout
    languages = set(re.findall(r"--language=(\d+)", listing))
    check(languages == {"1033"}, f"resource languages {languages}")

    # Icon group 1: nine 32-bit images, 16 to 256 pixels, icons 1 to 9 in order, each a PNG.
    group = resource(path, 14, 1)
    reserved, kind, count = struct.unpack_from("<HHH", group)
    check((reserved, kind, count) == (0, 1, 9), f"icon group header {(reserved, kind, count)}")
    for index in range(count):
        width, height, colours, _, planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * index)
        edge = width or 256
        check(edge == SIZES[index] and (height or 256) == edge, f"icon {index + 1} is {width}x{height}")
        check(bits == 32 and colours == 0, f"icon {index + 1} has {bits} bits")
        check(ident == index + 1, f"icon entry {index + 1} names image {ident}")
        image = resource(path, 3, ident)
        check(image.startswith(PNG), f"icon image {ident} is not stored as PNG")
        check(len(image) == size, f"icon image {ident} is {len(image)} bytes, the group says {size}")
        if image.startswith(PNG):
            png_width, png_height = struct.unpack_from(">II", image, 16)
            colour_type = image[25]
            check((png_width, png_height) == (edge, edge), f"icon image {ident} is {png_width}x{png_height}")
            check(colour_type == 6, f"icon image {ident} is not RGBA")

    # String 1 lives in block 1 at index 1.
    block = resource(path, 6, 1)
    strings, offset = [], 0
    while offset < len(block):
        (length,) = struct.unpack_from("<H", block, offset)
        strings.append(block[offset + 2:offset + 2 + 2 * length].decode("utf-16-le"))
        offset += 2 + 2 * length
    check(len(strings) > 1 and strings[1] == "Kiriwa Line Tetsumado", f"string 1 is {strings[1:2]}")

    version = resource(path, 16, 1)
    # The fixed part follows the key "VS_VERSION_INFO" on a 4-byte boundary.
    start = version.find(b"\xbd\x04\xef\xfe")
    check(start > 0, "no fixed version part")
    if start > 0:
        fields = struct.unpack_from("<13I", version, start)
        file_version = (fields[2] >> 16, fields[2] & 0xFFFF, fields[3] >> 16, fields[3] & 0xFFFF)
        product_version = (fields[4] >> 16, fields[4] & 0xFFFF, fields[5] >> 16, fields[5] & 0xFFFF)
        check(file_version == (1, 0, 0, 0) and product_version == (1, 0, 0, 0), "fixed versions")
        check(fields[8] == 0x40004, f"file OS {fields[8]:#x}")
        check(fields[9] == 1, f"file type {fields[9]}")
        check(fields[7] == 0, f"file flags {fields[7]:#x}")
    text = version.decode("utf-16-le", errors="replace")
    pairs = [piece for piece in re.split(r"[\x00-\x1f\ufffd]+", text) if piece]
    for key, value in [("FileDescription", "Kiriwa Line Tetsumado"), ("ProductName", "Kiriwa Line Tetsumado"),
                       ("InternalName", "Tetsumado"), ("OriginalFilename", "Tetsumado.scr"),
                       ("FileVersion", "1.0.0"), ("ProductVersion", "1.0.0")]:
        check(key in pairs and pairs[pairs.index(key) + 1] == value, f"version string {key}")
    check("040904b0" in pairs or "040904B0" in pairs, "no 040904b0 string table")
    check("CompanyName" in pairs, "no company name")
    legal = pairs[pairs.index("LegalCopyright") + 1] if "LegalCopyright" in pairs else ""
    check("Noto" in legal and "SIL Open Font License 1.1" in legal, "legal notice does not credit the fonts")
    translation = version.find("Translation".encode("utf-16-le"))
    check(translation > 0 and b"\x09\x04\xb0\x04" in version[translation:], "translation 0409 / 1200")

    manifest = resource(path, 24, 1).decode("utf-8")
    for needle in ['type="win32"', 'version="1.0.0.0"', 'processorArchitecture="amd64"',
                   "<description>Kiriwa Line Tetsumado</description>", 'level="asInvoker"', 'uiAccess="false"',
                   'Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"', ">true/pm</dpiAware>",
                   ">PerMonitorV2</dpiAwareness>"]:
        check(needle in manifest, "manifest lacks " + needle)
    check(manifest.count("supportedOS") == 1, "manifest names more than one system")

    for failure in failures:
        print("FAILED:", failure)
    if not failures:
        print("resources as expected")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
