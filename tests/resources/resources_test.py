#!/usr/bin/env python3
"""Reads the Windows stub's resources back from the built image, as Windows
and Explorer find them, with icoutils' wrestool: the manifest (asInvoker,
the supported systems from Windows 7 to 11, system DPI awareness, the common
controls of version 6), the icon group with its images, and the version
information naming the product with the project's version. The stub must
stay within 64 KiB, and a self-extracting file that mksfx makes from it must
pass its self-check, which covers the resources as part of the image.

Exit code 77 (ctest's skip) when wrestool is not installed.
"""
import argparse
import os
import shutil
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

SKIP = 77
STUB_LIMIT = 64 * 1024
RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
VS_FIXEDFILEINFO_SIGNATURE = 0xFEEF04BD

ASM_V1 = "urn:schemas-microsoft-com:asm.v1"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
WINDOWS_SETTINGS = "http://schemas.microsoft.com/SMI/2005/WindowsSettings"
SUPPORTED_OS = {
    "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}": "Windows 7",
    "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}": "Windows 8",
    "{1f676c76-80e1-4239-95bb-83d0f6d0da78}": "Windows 8.1",
    "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}": "Windows 10 and 11",
}


def resource(wrestool, exe, kind, name):
    """The raw bytes of one resource; None when it is missing."""
    out = subprocess.run([wrestool, "-x", "--raw", "--type=%d" % kind, "--name=%d" % name, exe],
                         stdout=subprocess.PIPE, stderr=subprocess.DEVNULL).stdout
    return out or None


def manifest_failures(data):
    failures = []
    root = ET.fromstring(data)
    q = lambda ns, tag: "{%s}%s" % (ns, tag)
    level = root.find(".//%s" % q(ASM_V3, "requestedExecutionLevel"))
    if level is None or level.get("level") != "asInvoker" or level.get("uiAccess") != "false":
        failures.append("manifest: requestedExecutionLevel is not asInvoker without uiAccess")
    found = {e.get("Id") for e in root.iter(q(COMPATIBILITY, "supportedOS"))}
    for guid, system in SUPPORTED_OS.items():
        if guid not in found:
            failures.append("manifest: no supportedOS entry for %s" % system)
    if found - set(SUPPORTED_OS):
        failures.append("manifest: supportedOS entries beyond Windows 7 to 11: %s" % sorted(found - set(SUPPORTED_OS)))
    dpi = root.find(".//%s" % q(WINDOWS_SETTINGS, "dpiAware"))
    if dpi is None or dpi.text.strip().lower() != "true":
        failures.append("manifest: not system DPI aware")
    controls = [a for a in root.iter(q(ASM_V1, "assemblyIdentity"))
                if a.get("name") == "Microsoft.Windows.Common-Controls"]
    if not controls or not controls[0].get("version", "").startswith("6."):
        failures.append("manifest: no dependency on the common controls of version 6")
    return failures


def version_nodes(data, at=0):
    """One node of a version resource: (key, value, children), and where it ends."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_at = at + 6
    key_end = key_at
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[key_at:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    if kind == 1:  # text: the length counts UTF-16 units, the terminator included
        value = data[p:p + 2 * value_length].decode("utf-16-le").rstrip("\0")
        p += 2 * value_length
    else:
        value = data[p:p + value_length]
        p += value_length
    children = []
    p = (p + 3) & ~3
    while p < end:
        child, p = version_nodes(data, p)
        children.append(child)
        p = (p + 3) & ~3
    return (key, value, children), end


def version_failures(data, version):
    (key, fixed, children), _ = version_nodes(data)
    failures = []
    if key != "VS_VERSION_INFO":
        return ["version information: key %r" % key]
    signature, _, ms, ls, pms, pls = struct.unpack_from("<IIIIII", fixed)
    expected = [int(part) for part in version.split(".")] + [0]
    numbers = [ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF]
    product = [pms >> 16, pms & 0xFFFF, pls >> 16, pls & 0xFFFF]
    if signature != VS_FIXEDFILEINFO_SIGNATURE:
        failures.append("version information: no VS_FIXEDFILEINFO")
    if numbers != expected or product != expected:
        failures.append("version information: file %s, product %s, project %s" % (numbers, product, version))
    strings = {}
    for child_key, _, tables in children:
        if child_key == "StringFileInfo":
            for _, _, entries in tables:
                strings.update({k: v for k, v, _ in entries})
    for name, wanted in (("ProductName", "Kelvor Self-Extractor"), ("FileDescription", "Kelvor Self-Extractor"),
                         ("FileVersion", version), ("ProductVersion", version),
                         ("OriginalFilename", "kelvorsfx.exe")):
        if strings.get(name) != wanted:
            failures.append("version information: %s is %r, not %r" % (name, strings.get(name), wanted))
    return failures


def icon_failures(wrestool, exe, icon_file):
    """The icon group names images of the committed icon file, each stored whole."""
    group = resource(wrestool, exe, RT_GROUP_ICON, 1)
    if not group:
        return ["no icon group 1"]
    with open(icon_file, "rb") as f:
        ico = f.read()
    _, _, count = struct.unpack_from("<HHH", ico)
    committed = {}
    for i in range(count):
        width, height, _, _, _, bits, size, offset = struct.unpack_from("<BBBBHHII", ico, 6 + 16 * i)
        committed[(width, height, bits)] = ico[offset:offset + size]
    _, _, group_count = struct.unpack_from("<HHH", group)
    failures = []
    shown = {}
    for i in range(group_count):
        width, height, _, _, _, bits, size, image_id = struct.unpack_from("<BBBBHHIH", group, 6 + 14 * i)
        shown[(width, height, bits)] = resource(wrestool, exe, RT_ICON, image_id)
    if set(shown) != set(committed):
        failures.append("icon group holds %s, the icon file %s" % (sorted(shown), sorted(committed)))
    for key, image in shown.items():
        if key in committed and image != committed[key]:
            failures.append("icon image %s differs from the icon file" % (key,))
    return failures


def self_check_failures(mksfx, exe, work):
    """A file made from the stub passes mksfx's reading of the self-check."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    archive = os.path.join(work, "in.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("liesmich.txt", "Hallo\n" * 100)
    made = os.path.join(work, "made.exe")
    subprocess.run([mksfx, "--stub", exe, "-o", made, archive], check=True, stdout=subprocess.DEVNULL)
    info = subprocess.run([mksfx, "--info", made], stdout=subprocess.PIPE, universal_newlines=True)
    if info.returncode != 0 or " verifies" not in info.stdout:
        return ["mksfx --info on a file made from the stub:\n" + info.stdout]
    return []


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--icon", required=True, help="the committed icon file")
    parser.add_argument("--version", required=True, help="the project's version")
    parser.add_argument("--mksfx", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    wrestool = shutil.which("wrestool")
    if not wrestool:
        print("wrestool (icoutils) is not installed")
        return SKIP

    failures = []
    size = os.path.getsize(args.exe)
    if size > STUB_LIMIT:
        failures.append("the stub has %d bytes, more than %d" % (size, STUB_LIMIT))
    manifest = resource(wrestool, args.exe, RT_MANIFEST, 1)
    failures += manifest_failures(manifest) if manifest else ["no manifest (type 24, id 1)"]
    version = resource(wrestool, args.exe, RT_VERSION, 1)
    failures += version_failures(version, args.version) if version else ["no version information"]
    failures += icon_failures(wrestool, args.exe, args.icon)
    failures += self_check_failures(args.mksfx, args.exe, args.work)
    for f in failures:
        print("FAIL:", f)
    print("stub of %d bytes, %d failures" % (size, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
