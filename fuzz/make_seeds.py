#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora: small archives made by the real zip
tools for fuzz_archive, raw Deflate streams for inflate_fuzz.

Usage: make_seeds.py [SEED_FOLDER]   (default: fuzz/seeds beside this script)

The fuzz smoke (ctest -L fuzz in a KELVOR_FUZZ tree) runs each target on
every file of its folder, so a new seed needs nothing but its file in
seeds/archive or seeds/inflate: drop it there, or add it here so that it can
be made again. Files already in the folders that this script does not make
are left alone.

Every seed is kept small (a few hundred bytes to a few KiB): the fuzzers
execute each input many times a second, and a large member spends that time
in the decoder's inner loop, not in new paths. Times are a fixed even second
so that the tools write the same bytes on every run (but for the change
times that bsdtar and zip's extra fields carry).
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

FIXED_TIME = 1700000000  # an even second: DOS times count in steps of two

# A text long enough for the compressors to choose dynamic Huffman codes.
GUIDE = b"".join(b"line %03d of the guide, fairly compressible\n" % i for i in range(40))
TREE = {
    "readme.txt": b"Kelvor seed member\r\n" * 6,
    "empty.dat": b"",
    "docs/guide.txt": GUIDE,
    "docs/read me+.txt": b"a name with a blank and a plus sign\n",
    "bin/bytes.bin": bytes(range(256)),
}
EMPTY_FOLDER = "emptydir"
# The archives whose members give Deflate streams, one per encoder.
STREAM_SOURCES = ["zip-deflated", "7z", "bsdtar"]


def run(cmd, cwd):
    subprocess.run(cmd, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.STDOUT)


def make_tree(root):
    for name, data in TREE.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(root, EMPTY_FOLDER), exist_ok=True)
    for folder, dirs, files in os.walk(root, topdown=False):
        for n in files + dirs:
            os.utime(os.path.join(folder, n), (FIXED_TIME, FIXED_TIME))


def tool_archives(tree, out):
    """The archives of the real tools; a tool that is missing is skipped."""
    entries = sorted(TREE) + [EMPTY_FOLDER]
    made = []

    def make(name, cmd):
        if shutil.which(cmd[0]) is None:
            print("skipped %s: %s is missing" % (name, cmd[0]), file=sys.stderr)
            return
        path = os.path.join(out, name)
        if os.path.exists(path):
            os.remove(path)
        run(cmd[:1] + cmd[1:] + [path] + entries, tree)
        made.append(path)

    make("zip-stored.zip", ["zip", "-q", "-X", "-r", "-0"])
    make("zip-deflated.zip", ["zip", "-q", "-X", "-r", "-9"])
    make("zip-extra-fields.zip", ["zip", "-q", "-r", "-6"])  # the Unix time and owner extra fields
    make("7z.zip", ["7z", "a", "-tzip", "-bd", "-bb0"])
    # Deflated members streamed: local headers without sizes or CRC (flag
    # bit 3), data descriptors behind the data.
    make("bsdtar.zip", ["bsdtar", "--format", "zip", "-cf"])
    make("bsdtar-stored.zip", ["bsdtar", "--format", "zip", "--options", "zip:compression=store", "-cf"])

    def python(name, compression, members):
        path = os.path.join(out, name)
        with zipfile.ZipFile(path, "w", compression) as z:
            for arcname, data in members:
                info = zipfile.ZipInfo(arcname, date_time=(2023, 11, 14, 22, 13, 20))
                info.compress_type = compression
                z.writestr(info, data)
        made.append(path)

    python("python-deflated.zip", zipfile.ZIP_DEFLATED, sorted(TREE.items()))
    python("python-stored.zip", zipfile.ZIP_STORED, sorted(TREE.items()))
    # Names that must never leave the target folder, a drive letter, a long
    # name and a folder entry with data.
    python("python-odd-names.zip", zipfile.ZIP_DEFLATED, [
        ("../up.txt", b"climbs out\n"),
        ("a/../../b.txt", b"climbs out further\n"),
        ("/rooted.txt", b"rooted\n"),
        ("C:/drive.txt", b"drive letter\n"),
        ("back\\slash\\name.txt", b"backslashes\n"),
        ("n" * 200 + ".txt", b"long name\n"),
        ("folder/", b""),
    ])
    with zipfile.ZipFile(os.path.join(out, "python-commented.zip"), "w") as z:
        z.comment = b"an archive comment"
        info = zipfile.ZipInfo("note.txt", date_time=(2023, 11, 14, 22, 13, 20))
        info.comment = b"a member comment"
        z.writestr(info, b"note\n")
    made.append(os.path.join(out, "python-commented.zip"))
    with zipfile.ZipFile(os.path.join(out, "only-end.zip"), "w"):
        pass
    made.append(os.path.join(out, "only-end.zip"))
    return made


def member_streams(archives):
    """The raw Deflate data of the deflated members of the tools' archives:
    Info-ZIP's own encoder, 7z's and zlib's (bsdtar); a stream that another
    tool already gave byte for byte is left out."""
    streams = {}
    for path in archives:
        tool = os.path.splitext(os.path.basename(path))[0]
        if tool not in STREAM_SOURCES:
            continue
        blob = open(path, "rb").read()
        with zipfile.ZipFile(path) as z:
            for info in z.infolist():
                if info.compress_type != zipfile.ZIP_DEFLATED or info.file_size == 0:
                    continue
                name_length, extra_length = struct.unpack_from("<HH", blob, info.header_offset + 26)
                start = info.header_offset + 30 + name_length + extra_length
                stream = blob[start:start + info.compress_size]
                if stream in streams.values():
                    continue
                member = os.path.splitext(os.path.basename(info.filename))[0].replace(" ", "-").strip("+")
                streams["%s-%s.deflate" % (tool, member)] = stream
    return streams


def raw_deflate(chunks, level=9, flush=zlib.Z_NO_FLUSH):
    """One raw Deflate stream (no zlib header) of the chunks, each followed
    by `flush`, so that a sync or full flush cuts the stream into blocks."""
    encoder = zlib.compressobj(level, zlib.DEFLATED, -15)
    out = b""
    for chunk in chunks:
        out += encoder.compress(chunk)
        if flush != zlib.Z_NO_FLUSH:
            out += encoder.flush(flush)
    return out + encoder.flush()


def zlib_streams():
    return {
        "empty.deflate": raw_deflate([b""]),
        "stored-block.deflate": raw_deflate([GUIDE[:600]], level=0),
        "fixed-codes.deflate": raw_deflate([b"Kelvor seed member\r\n" * 3]),
        "dynamic-codes.deflate": raw_deflate([GUIDE]),
        "sync-flushed-blocks.deflate": raw_deflate([GUIDE[:500], GUIDE[500:1000], b""], flush=zlib.Z_SYNC_FLUSH),
        "full-flushed-blocks.deflate": raw_deflate([GUIDE[:700], GUIDE[700:]], flush=zlib.Z_FULL_FLUSH),
        # A match that reaches back the whole 32 KiB window.
        "window-distance.deflate": raw_deflate([b"xyz" + bytes(32765) + b"xyz"]),
        # The longest match (258 bytes) over and over.
        "long-matches.deflate": raw_deflate([b"a" * 3000]),
    }


def write(folder, name, data):
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    seeds = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "seeds"))
    archive_folder = os.path.join(seeds, "archive")
    inflate_folder = os.path.join(seeds, "inflate")
    os.makedirs(archive_folder, exist_ok=True)
    os.makedirs(inflate_folder, exist_ok=True)
    with tempfile.TemporaryDirectory() as scratch:
        tree = os.path.join(scratch, "tree")
        made = os.path.join(scratch, "archives")
        os.makedirs(made)
        make_tree(tree)
        archives = tool_archives(tree, made)
        for path in archives:
            shutil.copyfile(path, os.path.join(archive_folder, os.path.basename(path)))
        streams = {**member_streams(archives), **zlib_streams()}
    for name, data in sorted(streams.items()):
        write(inflate_folder, name, data)
    print("%d archives in %s, %d streams in %s" % (len(archives), archive_folder, len(streams), inflate_folder))


if __name__ == "__main__":
    main()
