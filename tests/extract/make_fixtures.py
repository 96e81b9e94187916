#!/usr/bin/env python3
"""Archives for the extraction tests, made by the real zip tools.

Usage: make_fixtures.py OUTDIR

OUTDIR/tree is a small folder tree (members of 0, 2048 and 2049 bytes, one
that crosses 64 KiB, a compressible text, a name with a blank and a plus
sign, an empty folder). Every archive below holds that tree, made by:

  zip-stored.zip     Info-ZIP zip -0 (stored, with directory entries)
  zip-deflated.zip   Info-ZIP zip -9
  7z.zip             7z, Deflate
  python.zip         Python's zipfile, Deflate
  bsdtar.zip         bsdtar: deflated members streamed, so their local
                     headers carry no sizes or CRC (flag bit 3)
  bsdtar-filled.zip  the same with the local headers completed from the
                     central directory: real data descriptors behind data
                     that the local headers describe
  7z-deflate64.zip   the tree by 7z -mm=Deflate64 (method 9)
  damaged.zip        zip-deflated.zip with a byte of docs/guide.txt's data
                     changed
  only-end.zip       an archive without members: just its end record

Times are a fixed even second, so that DOS dates are exact. OUTDIR/stamp is
written last.
"""
import os
import random
import shutil
import struct
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from script_support import LOCAL, LOCAL_CRC, LOCAL_NAME_LENGTH, run, write_tree  # noqa: E402

FIXED_TIME = 1700000000  # an even second: DOS times count in steps of two

_NOISE = random.Random(1234)  # incompressible bytes, the same on every run
TREE = {
    "readme.txt": b"Kelvor Self-Extractor test member\r\n" * 40,
    "empty.dat": b"",
    "block2048.bin": bytes(i % 251 for i in range(2048)),
    "block2049.bin": bytes(i % 253 for i in range(2049)),
    "docs/guide.txt": b"".join(b"line %05d of the guide, fairly compressible\n" % i for i in range(900)),
    "docs/read me+.txt": b"a name a short-name system cannot hold\n",
    "docs/deep/leaf.bin": bytes(_NOISE.getrandbits(8) for _ in range(70000)),
}
EMPTY_FOLDER = "emptydir"


def local_data_offset(blob, header_offset):
    name_length, extra_length = struct.unpack_from("<HH", blob, header_offset + LOCAL_NAME_LENGTH)
    return header_offset + LOCAL.size + name_length + extra_length


def fill_local_headers(source, target):
    """Copies the CRC-32 and both sizes from the central directory into each
    local header; flag bit 3 and the data descriptors stay."""
    blob = bytearray(open(source, "rb").read())
    with zipfile.ZipFile(source) as z:
        for info in z.infolist():
            struct.pack_into("<III", blob, info.header_offset + LOCAL_CRC, info.CRC, info.compress_size, info.file_size)
    open(target, "wb").write(blob)


def damage(source, target, member):
    blob = bytearray(open(source, "rb").read())
    with zipfile.ZipFile(source) as z:
        info = z.getinfo(member)
    at = local_data_offset(blob, info.header_offset) + info.compress_size // 2
    blob[at] ^= 0x55
    open(target, "wb").write(blob)


def main():
    out = os.path.abspath(sys.argv[1])
    shutil.rmtree(out, ignore_errors=True)
    tree = os.path.join(out, "tree")
    os.makedirs(tree)
    write_tree(tree, TREE, mtime=FIXED_TIME, folders=[EMPTY_FOLDER], stamp_folders=True)
    entries = sorted(TREE) + [EMPTY_FOLDER]

    run(["zip", "-q", "-X", "-r", "-0", os.path.join(out, "zip-stored.zip")] + entries, cwd=tree, check=True)
    run(["zip", "-q", "-X", "-r", "-9", os.path.join(out, "zip-deflated.zip")] + entries, cwd=tree, check=True)
    run(["7z", "a", "-tzip", "-bd", "-bb0", os.path.join(out, "7z.zip")] + entries, cwd=tree, check=True)
    run(["7z", "a", "-tzip", "-bd", "-bb0", "-mm=Deflate64", os.path.join(out, "7z-deflate64.zip")] + entries,
        cwd=tree, check=True)
    run(["bsdtar", "--format", "zip", "-cf", os.path.join(out, "bsdtar.zip")] + entries, cwd=tree, check=True)
    fill_local_headers(os.path.join(out, "bsdtar.zip"), os.path.join(out, "bsdtar-filled.zip"))
    with zipfile.ZipFile(os.path.join(out, "python.zip"), "w", zipfile.ZIP_DEFLATED) as z:
        for name in sorted(TREE):
            z.write(os.path.join(tree, name), name)
    damage(os.path.join(out, "zip-deflated.zip"), os.path.join(out, "damaged.zip"), "docs/guide.txt")
    with zipfile.ZipFile(os.path.join(out, "only-end.zip"), "w"):
        pass

    with open(os.path.join(out, "stamp"), "w") as f:
        f.write("ok\n")


if __name__ == "__main__":
    main()
