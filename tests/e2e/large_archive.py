#!/usr/bin/env python3
"""An archive of every size limit at once, through one stub: a member of
4.5 GiB of zeros (its sizes need the local Zip64 field, the total needs
TotalSize in 64 KiB units) and 70,000 small members (the count needs the
Zip64 end record). The Linux stub's file is made with `mksfx -r`, the
Windows stub's from the Linux one's file as a ZIP archive, so both ways of
building meet Zip64. The made file must pass `unzip -t` and `7z t`, list
every member in `mksfx --info`, and the stub (the Windows one under Wine)
must extract every byte and exit 0. One run per stub: it takes a minute or
two and writes 4.5 GiB, which is removed again. The Linux stub also walks a
file of more than 4 GiB: a stored member of 4.5 GiB (a hole in the input)
that it skips with one 64-bit seek, and the member behind it.
"""
import argparse
import os
import shutil
import subprocess
import struct
import sys
import zlib

BIG = 4608 * 1024 * 1024  # 4.5 GiB
SMALL = 70000
CHUNK = 16 * 1024 * 1024


def run(cmd, **kw):
    r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    if r.returncode != 0:
        sys.exit("failed (%d): %s\n%s" % (r.returncode, " ".join(cmd), r.stdout.decode("utf-8", "replace")[-3000:]))
    return r.stdout.decode("utf-8", "replace")


def small_name(i):
    return "tree/s%03d/%05d.txt" % (i // 1000, i)


def make_tree(work):
    tree = os.path.join(work, "tree")
    for i in range(SMALL):
        path = os.path.join(work, small_name(i))
        if i % 1000 == 0:
            os.makedirs(os.path.dirname(path))
        with open(path, "w") as f:
            f.write("member %d\n" % i)
    with open(os.path.join(tree, "zeros.bin"), "wb") as f:
        f.truncate(BIG)  # sparse: the input costs no disk
    return tree


def check_made_file(mksfx, sfx):
    run(["unzip", "-tq", sfx])
    out = run(["7z", "t", sfx])
    if "Everything is Ok" not in out:
        sys.exit("7z t: " + out[-2000:])
    info = run([mksfx, "--info", sfx])
    for needed in ("%d members" % (SMALL + 1), "zeros.bin", "total-in-64-KiB-units"):  # flag 0x0040
        if needed not in info:
            sys.exit("mksfx --info lacks %r:\n%s" % (needed, info[-3000:]))


def check_extracted(out):
    big = os.path.join(out, "tree", "zeros.bin")
    if os.path.getsize(big) != BIG:
        sys.exit("zeros.bin has %d bytes" % os.path.getsize(big))
    zeros = bytes(CHUNK)
    with open(big, "rb") as f:
        while True:
            piece = f.read(CHUNK)
            if not piece:
                break
            if piece != zeros[: len(piece)]:
                sys.exit("zeros.bin holds other bytes than zeros")
    for i in range(SMALL):
        with open(os.path.join(out, small_name(i))) as f:
            if f.read() != "member %d\n" % i:
                sys.exit("%s differs" % small_name(i))
    files = sum(len(names) for _, _, names in os.walk(out))
    if files != SMALL + 1:
        sys.exit("%d files extracted" % files)


def stored_past_4_gib(mksfx, dist, work):
    """A ZIP with a stored 4.5 GiB member of zeros and one behind it, whose
    records lie past 4 GiB; the zeros are a hole in the file."""
    crc = 0
    zeros = bytes(CHUNK)
    for _ in range(BIG // CHUNK):
        crc = zlib.crc32(zeros, crc)
    big, after, text = b"zeros.bin", b"after.txt", b"behind 4 GiB\n"
    archive = os.path.join(work, "stored.zip")
    with open(archive, "wb") as f:
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0x21, crc, 0xFFFFFFFF, 0xFFFFFFFF,
                            len(big), 20) + big + struct.pack("<HHQQ", 1, 16, BIG, BIG))
        f.seek(BIG, os.SEEK_CUR)
        second = f.tell()
        f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0x21, zlib.crc32(text), len(text),
                            len(text), len(after), 0) + after + text)
        central = f.tell()
        f.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0, 0x21, crc, 0xFFFFFFFF,
                            0xFFFFFFFF, len(big), 20, 0, 0, 0, 0, 0) + big + struct.pack("<HHQQ", 1, 16, BIG, BIG))
        f.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0, 0x21, zlib.crc32(text),
                            len(text), len(text), len(after), 12, 0, 0, 0, 0, 0xFFFFFFFF) + after
                + struct.pack("<HHQ", 1, 8, second))
        zip64_end = f.tell()
        f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 2, 2, zip64_end - central, central))
        f.write(struct.pack("<IIQI", 0x07064B50, 0, zip64_end, 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 2, 2, zip64_end - central, 0xFFFFFFFF, 0))
    sfx = os.path.join(work, "stored.sfx")
    run([mksfx, "-o", sfx, "--stub", os.path.join(dist, "kelvorsfx"), archive])
    os.remove(archive)
    out = os.path.join(work, "stored-out")
    os.makedirs(out)
    with open(os.path.join(out, "zeros.bin"), "wb"):
        pass  # there already: "No" to the overwrite question skips the 4.5 GiB
    r = subprocess.run([sfx, "/AUTO", out], input=b"n\n", stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    if r.returncode != 3:  # not every member extracted, no failure
        sys.exit("the stored file's run ended with %d:\n%s" % (r.returncode, r.stdout.decode("utf-8", "replace")))
    with open(os.path.join(out, "after.txt"), "rb") as f:
        if f.read() != text:
            sys.exit("after.txt differs")
    if os.path.getsize(os.path.join(out, "zeros.bin")) != 0:
        sys.exit("zeros.bin was written although the answer was No")
    os.remove(sfx)
    print("a file past 4 GiB: the stored member skipped, the one behind it extracted")


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--mksfx", required=True)
    p.add_argument("--dist", required=True)
    p.add_argument("--work", required=True)
    p.add_argument("--windows", action="store_true", help="the Windows stub under Wine")
    p.add_argument("--wine-run", help="the script that runs a Windows program under Wine")
    a = p.parse_args()
    for tool in ("unzip", "7z"):
        if not shutil.which(tool):
            print("skipped: %s is missing" % tool)
            return 77
    shutil.rmtree(a.work, ignore_errors=True)
    os.makedirs(a.work)
    try:
        make_tree(a.work)
        linux_sfx = os.path.join(a.work, "big.sfx")
        run([a.mksfx, "-o", linux_sfx, "--stub", os.path.join(a.dist, "kelvorsfx"), "-r", "tree"], cwd=a.work)
        shutil.rmtree(os.path.join(a.work, "tree"))
        out = os.path.join(a.work, "out")
        if a.windows:
            sfx = os.path.join(a.work, "big.exe")
            run([a.mksfx, "-o", sfx, "--stub", os.path.join(a.dist, "kelvorsfx.exe"), linux_sfx])
            check_made_file(a.mksfx, sfx)
            run(["bash", a.wine_run, sfx, "/AUTO", "Z:" + out.replace("/", "\\")], stdin=subprocess.DEVNULL)
        else:
            check_made_file(a.mksfx, linux_sfx)
            run([linux_sfx, "/AUTO", out], stdin=subprocess.DEVNULL)
        check_extracted(out)
        print("%d members and 4.5 GiB of zeros extracted" % (SMALL + 1))
        shutil.rmtree(out)
        if not a.windows:
            stored_past_4_gib(a.mksfx, a.dist, a.work)
    finally:
        shutil.rmtree(a.work, ignore_errors=True)
    print("ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
