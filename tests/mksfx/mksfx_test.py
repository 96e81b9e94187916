#!/usr/bin/env python3
"""Tests of mksfx, the builder of self-extracting files.

Archives come from the real zip makers of this machine (Info-ZIP zip, 7z,
bsdtar, Python's zipfile writing to a pipe) and from a small hand-made
writer for the shapes that no maker here produces on request (data
descriptors without their signature, folder entries that carry an empty
Deflate stream). Every self-extracting file is checked by a reader written
here, independent of mksfx: it finds the StubRecord, recomputes StubCrc,
decodes the settings block and walks the archive the way the stub does
(local records trusted for CRC-32 and sizes, descriptors skipped as 16
bytes), inflating every member and checking it against its CRC-32. On top
of that `unzip -t`, `7z t` and `mksfx --info` must accept the file.

Run: mksfx_test.py --mksfx PATH [--dist DIR] [--win32-stub EXE] [unittest options]
"""
import argparse
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from script_support import (CENTRAL, CENTRAL_NAME_LENGTH, CENTRAL_SIGNATURE, DESCRIPTOR_SIGNATURE,  # noqa: E402
                            DESCRIPTOR_SIZE, END, END_SIGNATURE, FLAG_DESCRIPTOR, LOCAL, LOCAL_SIGNATURE,
                            METHOD_DEFLATED, RewrittenFile, run, signature_word, write_tree)

MKSFX = None
DIST = None
WIN32_STUB = None

SIGNATURE = b"QXJ\x01sfx\x02"
ZIP64_END_SIGNATURE = b"PK\x06\x06"
ZIP64_LOCATOR_SIGNATURE = b"PK\x06\x07"
RECORD = struct.Struct("<8sIIIIIH")  # Signature, StubCrc, ArchiveOffset, SettingsOffset, EndRecordOffset, TotalSize, Flags


# ---------------------------------------------------------------- fixtures

def stub_image():
    """A small image holding the record: a stray 'Q' and a partial match
    before the signature show that only the whole signature counts."""
    return (b"MZ" + bytes(range(256)) + b"QXJ\x01sf-" + b"\x00" * 40
            + SIGNATURE + b"\x00" * (RECORD.size - 8) + b"image tail" * 30)


def mksfx(*args):
    return run([MKSFX] + [str(a) for a in args])


class Unseekable:
    """What zipfile sees when it writes to a pipe: no tell, no seek, so
    every member gets a data descriptor and zeros in its local record."""
    def __init__(self):
        self.data = bytearray()

    def write(self, b):
        self.data += b
        return len(b)

    def flush(self):
        pass


def hand_zip(members, descriptor="signed"):
    """A ZIP whose local records hold zeros for CRC-32 and sizes, every
    member followed by a data descriptor: with its signature ("signed"),
    without it ("unsigned"), or with 64-bit sizes ("zip64", 24 bytes).
    members: (name bytes, data, method, flags[, central extra]) with method 0 or 8."""
    out = bytearray()
    central = bytearray()
    for member in members:
        name, data, method, flags = member[:4]
        extra = member[4] if len(member) > 4 else b""
        packed = data
        if method == METHOD_DEFLATED:
            c = zlib.compressobj(9, zlib.DEFLATED, -15)
            packed = c.compress(data) + c.flush()
        crc = zlib.crc32(data)
        offset = len(out)
        flags |= FLAG_DESCRIPTOR
        out += LOCAL.pack(signature_word(LOCAL_SIGNATURE), 20, flags, method, 0x6000, 0x5A21, 0, 0, 0, len(name), 0)
        out += name + packed
        if descriptor == "signed":
            out += DESCRIPTOR_SIGNATURE + struct.pack("<III", crc, len(packed), len(data))
        elif descriptor == "unsigned":
            out += struct.pack("<III", crc, len(packed), len(data))
        else:
            out += DESCRIPTOR_SIGNATURE + struct.pack("<IQQ", crc, len(packed), len(data))
        central += CENTRAL.pack(signature_word(CENTRAL_SIGNATURE), 20, 20, flags, method, 0x6000, 0x5A21,
                                crc, len(packed), len(data), len(name), len(extra), 0, 0, 0, 0, offset)
        central += name + extra
    cd = len(out)
    out += central
    out += END.pack(signature_word(END_SIGNATURE), 0, 0, len(members), len(members), len(central), cd, 0)
    return bytes(out)


def sample_tree(root):
    """Nested and empty folders, umlaut names, an empty file, an
    incompressible file and a compressible one; fixed modification times."""
    files = {
        "top/readme.txt": b"Kelvor Self-Extractor\n" * 200,
        "top/empty.dat": b"",
        "top/Übersicht/größe.txt": "Größe und Übersicht\n".encode("utf-8") * 50,
        "top/deep/er/noise.bin": os.urandom(5000),
    }
    return write_tree(root, files, mtime=1700000000, folders=("top/leer", "top/deep/also empty"))


# ------------------------------------------------- independent reader

def signed_fields(image):
    """(offset, size) of the CheckSum and the certificate-table entry of a PE
    image: the bytes that Authenticode signing rewrites."""
    if image[:2] != b"MZ" or len(image) < 0x40:
        return []
    pe = struct.unpack_from("<I", image, 0x3C)[0]
    if image[pe:pe + 4] != b"PE\0\0" or len(image) < pe + 26:
        return []
    optional_size = struct.unpack_from("<H", image, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", image, optional)[0]
    if magic not in (0x10B, 0x20B) or len(image) < optional + optional_size or optional_size < 68:
        return []
    count_at = 92 if magic == 0x10B else 108
    fields = [(optional + 64, 4)]
    if optional_size >= count_at + 4 and struct.unpack_from("<I", image, optional + count_at)[0] > 4 \
            and optional_size >= count_at + 4 + 5 * 8:
        fields.append((optional + count_at + 4 + 4 * 8, 8))
    return fields


def pe_stub_image(magic=0x10B):
    """A stub image with the headers of a Windows program and zero CheckSum
    and certificate entry, as the linker leaves them."""
    image = bytearray(0x300) + stub_image()
    image[:2] = b"MZ"
    optional_size = 224 if magic == 0x10B else 240
    struct.pack_into("<I", image, 0x3C, 0x180)
    image[0x180:0x184] = b"PE\0\0"
    struct.pack_into("<H", image, 0x180 + 20, optional_size)
    optional = 0x180 + 24
    image[optional:optional + optional_size] = bytes(range(optional_size))
    struct.pack_into("<H", image, optional, magic)
    count_at = 92 if magic == 0x10B else 108
    struct.pack_into("<I", image, optional + count_at, 16)
    struct.pack_into("<I", image, optional + 64, 0)
    struct.pack_into("<II", image, optional + count_at + 4 + 32, 0, 0)
    assert image.find(SIGNATURE) > optional + optional_size
    return bytes(image)


def sign_like_authenticode(path, certificate=b"\x30\x82" + bytes(600)):
    """What a signing tool does to a file: pad it to 8 bytes, append the
    certificate table, point the entry at it and write a CheckSum."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    data += bytes(-len(data) % 8)
    table = len(data)
    data += struct.pack("<IHH", 8 + len(certificate), 0x200, 2) + certificate
    (checksum, _), (entry, _) = signed_fields(data)
    struct.pack_into("<I", data, checksum, 0x1A2B3C)
    struct.pack_into("<II", data, entry, table, len(data) - table)
    with open(path, "wb") as f:
        f.write(data)

class Sfx:
    """A self-extracting file read without mksfx's help."""
    def __init__(self, path):
        self.path = path
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        self.record_at = d.find(SIGNATURE)
        if self.record_at < 0:
            raise AssertionError("no StubRecord signature")
        (_, self.crc, self.archive, self.settings, self.end, self.total,
         self.flags) = RECORD.unpack_from(d, self.record_at)

    def computed_crc(self):
        prefix = bytearray(self.data[:self.archive])
        prefix[self.record_at + 8:self.record_at + 12] = b"\0\0\0\0"
        for at, size in signed_fields(prefix):
            prefix[at:at + size] = bytes(size)
        return zlib.crc32(bytes(prefix))

    def strings(self):
        if self.settings == 0:
            return None
        block = self.data[self.settings:self.archive]
        parts = block.split(b"\0")
        assert len(parts) == 5 and parts[4] == b"", "settings block is not four terminated strings: %r" % block
        return parts[:4]

    def walk(self):
        """The stub's record walk; returns [(name bytes, data or None for a folder)]."""
        d = self.data
        at = self.archive
        members = []
        while True:
            sig = d[at:at + 4]
            if sig == LOCAL_SIGNATURE:
                (_, _, flags, method, _, _, crc, csize, usize, n, e) = LOCAL.unpack_from(d, at)
                name = d[at + LOCAL.size:at + LOCAL.size + n]
                at += LOCAL.size + n + e
                if name.endswith(b"/") or name.endswith(b"\\"):
                    members.append((name, None))
                    continue
                packed = d[at:at + csize]
                assert len(packed) == csize, "member data runs past the file"
                if method == METHOD_DEFLATED:
                    z = zlib.decompressobj(-15)
                    data = z.decompress(packed) + z.flush()
                    assert z.eof and not z.unused_data, "%r: the Deflate stream does not end with its data" % name
                else:
                    assert method == 0, "%r: method %d" % (name, method)
                    data = packed
                assert zlib.crc32(data) == crc, "%r: CRC-32 in the local record is wrong" % name
                assert len(data) == usize, "%r: size in the local record is wrong" % name
                at += csize + (DESCRIPTOR_SIZE if flags & FLAG_DESCRIPTOR else 0)
                members.append((name, data))
            elif sig == CENTRAL_SIGNATURE:
                n, e, c = struct.unpack_from("<HHH", d, at + CENTRAL_NAME_LENGTH)
                at += CENTRAL.size + n + e + c
            elif sig == ZIP64_END_SIGNATURE:  # stepped over as the stub does
                at += 12 + struct.unpack_from("<Q", d, at + 4)[0]
            elif sig == ZIP64_LOCATOR_SIGNATURE:
                at += 20
            elif sig == END_SIGNATURE:
                self.walk_end = at
                return members
            else:
                raise AssertionError("no record signature at %d: %r" % (at, sig))


class Case(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="mksfx-test-")
        self.stub = self.path("stub.img")
        with open(self.stub, "wb") as f:
            f.write(stub_image())

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def build(self, archive, *options, out="out.sfx"):
        r = mksfx("-o", self.path(out), "--stub", self.stub, *options, archive)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return self.path(out)

    def assert_refused(self, args, *words):
        out = self.path("refused.sfx")
        before = set(os.listdir(self.dir))
        r = mksfx("-o", out, "--stub", self.stub, *args)
        message = r.stderr.decode()
        self.assertNotEqual(r.returncode, 0, "accepted: %s" % (args,))
        for w in words:
            self.assertIn(w, message)
        self.assertEqual(set(os.listdir(self.dir)), before, "a file was left behind")
        return message

    def assert_tools_accept(self, sfx, password=None):
        """unzip -t without a warning, 7z t, mksfx --info, and our own reader."""
        cmd = ["unzip", "-t"] + (["-P", password] if password else []) + [sfx]
        r = run(cmd)
        text = (r.stdout + r.stderr).decode("utf-8", "replace")
        self.assertEqual(r.returncode, 0, text)
        self.assertNotIn("warning", text.lower())
        self.assertNotIn("extra bytes", text)
        r = run(["7z", "t", "-p" + (password or "x"), sfx])
        text = (r.stdout + r.stderr).decode("utf-8", "replace")
        self.assertEqual(r.returncode, 0, text)
        self.assertIn("Everything is Ok", text)
        self.assertNotIn("Warning", text)
        r = mksfx("--info", sfx)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        sfx_file = Sfx(sfx)
        if sfx_file.crc:
            self.assertEqual(sfx_file.crc, sfx_file.computed_crc())
            self.assertIn(b"verifies", r.stdout)
        return sfx_file


# ---------------------------------------------------------------- tests

class ExistingArchives(Case):
    def sources(self):
        files = {
            "readme.txt": b"Kelvor Self-Extractor test\n" * 300,
            "empty.dat": b"",
            "sub/noise.bin": os.urandom(3000),
            "sub/deeper/count.txt": "".join("%d\n" % i for i in range(3000)).encode(),
        }
        tree = self.path("src")
        for name, data in files.items():
            p = os.path.join(tree, name)
            os.makedirs(os.path.dirname(p), exist_ok=True)
            with open(p, "wb") as f:
                f.write(data)
        return tree, files

    def test_archives_of_every_maker_become_files_the_stub_walks(self):
        tree, files = self.sources()
        names = sorted(files)
        unseekable = Unseekable()
        with zipfile.ZipFile(unseekable, "w", zipfile.ZIP_DEFLATED) as z:
            for n in names:
                z.write(os.path.join(tree, n), n)
        makers = {
            "zip": ["zip", "-q", "-X", "-9", "{out}"] + names,
            "zip-stored": ["zip", "-q", "-X", "-0", "{out}"] + names,
            "7z": ["7z", "a", "-tzip", "-bd", "-bb0", "{out}"] + names,
            "bsdtar": ["bsdtar", "--format", "zip", "-cf", "{out}"] + names,
        }
        archives = {"python-pipe": self.write("python-pipe.zip", bytes(unseekable.data))}
        for maker, cmd in makers.items():
            out = self.path(maker + ".zip")
            r = run([c.replace("{out}", out) for c in cmd], cwd=tree)
            self.assertEqual(r.returncode, 0, r.stderr)
            archives[maker] = out
        # Info-ZIP writing to a pipe: data descriptors, and its own Zip64 extras.
        with open(self.path("zip-pipe.zip"), "wb") as f:
            r = subprocess.run("zip -q -X - " + " ".join(names) + " | cat", shell=True, cwd=tree, stdout=f)
        self.assertEqual(r.returncode, 0)
        archives["zip-pipe"] = self.path("zip-pipe.zip")

        for maker, archive in sorted(archives.items()):
            with self.subTest(maker=maker):
                sfx = self.build(archive, out=maker + ".sfx")
                s = self.assert_tools_accept(sfx)
                got = {n.decode(): d for n, d in s.walk() if d is not None}
                self.assertEqual(got, files)
                self.assertEqual(s.total, sum(len(d) for d in files.values()))
                self.assertEqual(s.end, s.walk_end)
                self.assertEqual(s.data[s.end:s.end + 4], END_SIGNATURE)

    def test_descriptors_of_every_form_are_rewritten(self):
        members = [(b"a.txt", b"alpha " * 500, 8, 0), (b"b.bin", os.urandom(700), 0, 0),
                   (b"c.txt", b"", 8, 0), (b"d/", b"", 8, 0), (b"e.txt", b"last", 8, 0)]
        for form in ("signed", "unsigned", "zip64"):
            with self.subTest(form=form):
                archive = self.write(form + ".zip", hand_zip(members, form))
                s = self.assert_tools_accept(self.build(archive, out=form + ".sfx"))
                walked = s.walk()
                self.assertEqual([n for n, _ in walked], [m[0] for m in members])
                self.assertEqual({n: d for n, d in walked if d is not None},
                                 {m[0]: m[1] for m in members if not m[0].endswith(b"/")})

    def test_folder_entry_with_an_empty_deflate_stream_becomes_a_bare_record(self):
        # Java and others write "d/" deflated: two bytes of data the stub would read as a record.
        archive = self.write("dir.zip", hand_zip([(b"d/", b"", 8, 0), (b"d/x.txt", b"x" * 100, 8, 0)]))
        s = self.assert_tools_accept(self.build(archive))
        at = s.archive
        self.assertEqual(struct.unpack_from("<HH4xIII", s.data, at + 6), (0, 0, 0, 0, 0),
                         "flags, method, crc and sizes of the folder entry")
        self.assertEqual(s.data[at + 30 + 2:at + 30 + 2 + 4], LOCAL_SIGNATURE)

    def test_names_are_stored_in_utf8_with_bit_11_in_both_records(self):
        def unicode_path(header_name, utf8):
            body = b"\x01" + struct.pack("<I", zlib.crc32(header_name)) + utf8.encode()
            return struct.pack("<HH", 0x7075, len(body)) + body
        tree = self.path("t")
        os.makedirs(tree)
        self.write("t/Grüße.txt", b"umlaut")
        run(["zip", "-q", "-X", self.path("infozip.zip"), "Grüße.txt"], cwd=tree)  # raw UTF-8, no flag
        with zipfile.ZipFile(self.path("flagged.zip"), "w") as z:
            z.writestr("Grüße/Übung ß.txt", b"umlaut")
            z.writestr("Łódź € – Ωμέγα/日本語.txt", b"unicode")
            z.writestr("plain.txt", b"ascii")
        self.write("upath.zip", hand_zip([(b"Gr_sse.txt", b"u", 0, 0, unicode_path(b"Gr_sse.txt", "Grüsse.txt")),
                                          (b"stale.txt", b"s", 0, 0, unicode_path(b"other", "Äther.txt"))]))
        # A DOS tool's archive: names in code page 850, no flag; and a name
        # flagged UTF-8 that is not, which the stub reads as 850 too.
        self.write("dos.zip", hand_zip([(b"Gr\x81\xe1e.txt", b"d", 0, 0), (b"d\xd5r\xc4.txt", b"d", 0, 0),
                                        (b"M\x84rz.txt", b"d", 0, 0x800)]))
        cases = [
            ("flagged.zip", ["Grüße/Übung ß.txt", "Łódź € – Ωμέγα/日本語.txt", "plain.txt"]),
            ("infozip.zip", ["Grüße.txt"]),
            ("upath.zip", ["Grüsse.txt", "stale.txt"]),
            ("dos.zip", ["Grüße.txt", "dır─.txt", "März.txt"]),
        ]
        for archive, names in cases:
            with self.subTest(archive=archive):
                s = self.assert_tools_accept(self.build(self.path(archive), out=archive + ".sfx"))
                self.assertEqual([n for n, _ in s.walk()], [n.encode("utf-8") for n in names])
                with zipfile.ZipFile(s.path) as z:
                    self.assertEqual([i.flag_bits & 0x800 for i in z.infolist()],
                                     [0 if n.isascii() else 0x800 for n in names])
                    self.assertEqual(z.namelist(), names)

    def test_archive_behind_an_unadjusted_prefix_is_read(self):
        with zipfile.ZipFile(self.path("plain.zip"), "w") as z:
            z.writestr("x.txt", b"x" * 50)
        with open(self.path("plain.zip"), "rb") as f:
            archive = self.write("prefixed.zip", b"junk before the archive" * 10 + f.read())
        s = self.assert_tools_accept(self.build(archive))
        self.assertEqual(s.walk(), [(b"x.txt", b"x" * 50)])

    def test_zip64_extras_with_small_values_are_accepted(self):
        with zipfile.ZipFile(self.path("z64.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            with z.open("big.txt", "w", force_zip64=True) as f:
                f.write(b"y" * 10000)
        sfx = self.build(self.path("z64.zip"))
        s = self.assert_tools_accept(sfx)
        self.assertEqual(s.walk(), [(b"big.txt", b"y" * 10000)])
        # Written again in the classic forms: no Zip64 block, version 20 in both records.
        with zipfile.ZipFile(sfx) as z:
            info = z.infolist()[0]
            self.assertEqual((info.extract_version, info.extra), (20, b""))
        with open(sfx, "rb") as f:
            data = f.read()
        local = data.index(b"PK\x03\x04" + struct.pack("<H", 20))
        self.assertEqual(struct.unpack_from("<HH", data, local + 26), (7, 0))

    def test_empty_archive_gives_a_file_with_only_an_end_record(self):
        zipfile.ZipFile(self.path("empty.zip"), "w").close()
        s = Sfx(self.build(self.path("empty.zip")))
        self.assertEqual(s.walk(), [])
        self.assertEqual((s.end, s.total), (s.archive, 0))
        self.assertEqual(s.crc, s.computed_crc())
        self.assertEqual(run(["7z", "t", s.path]).returncode, 0)

    def test_same_inputs_give_the_same_bytes(self):
        tree, files = self.sources()
        archive = self.path("same.zip")
        run(["zip", "-q", "-r", archive, "."], cwd=tree)
        a = self.build(archive, "--banner", "B", out="a.sfx")
        b = self.build(archive, "--banner", "B", out="b.sfx")
        with open(a, "rb") as fa, open(b, "rb") as fb:
            self.assertEqual(fa.read(), fb.read())

    def test_output_is_executable_and_replaces_an_existing_file(self):
        with zipfile.ZipFile(self.path("a.zip"), "w") as z:
            z.writestr("a", b"a")
        self.write("out.sfx", b"old contents")
        sfx = self.build(self.path("a.zip"))
        self.assertTrue(os.access(sfx, os.X_OK))
        self.assertEqual(Sfx(sfx).walk(), [(b"a", b"a")])
        self.assertEqual(sorted(os.listdir(self.dir)), ["a.zip", "out.sfx", "stub.img"])


class LargeArchives(Case):
    """Exactly 65,535 members (Zip64 end record from Python's zipfile, the
    classic one from zip) and Deflate64 members, through the Linux stub."""

    def extract(self, sfx):
        out = self.path("x")
        r = run([sfx, "-auto", out], stdin=subprocess.DEVNULL)
        self.assertEqual(r.returncode, 0, (r.stdout + r.stderr).decode("utf-8", "replace")[-2000:])
        return out

    def unzip(self, archive):
        out = self.path("u")
        shutil.rmtree(out, ignore_errors=True)
        r = run(["unzip", "-q", "-o", archive, "-d", out])
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        return out

    def same_trees(self, a, b):
        names = lambda root: sorted(os.path.relpath(os.path.join(d, f), root)
                                    for d, _, fs in os.walk(root) for f in fs)
        self.assertEqual(names(a), names(b))
        for n in names(a):
            with open(os.path.join(a, n), "rb") as x, open(os.path.join(b, n), "rb") as y:
                self.assertTrue(x.read() == y.read(), n)

    def check(self, archive):
        sfx = self.path("out.sfx")
        r = mksfx("-o", sfx, "--stub", os.path.join(DIST, "kelvorsfx"), archive)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        for cmd in (["unzip", "-tq", sfx], ["7z", "t", sfx]):
            r = run(cmd)
            self.assertEqual(r.returncode, 0, (r.stdout + r.stderr).decode("utf-8", "replace")[-2000:])
        r = mksfx("--info", sfx)
        self.assertEqual(r.returncode, 0, r.stdout.decode()[-2000:])
        self.same_trees(self.extract(sfx), self.unzip(archive))
        shutil.rmtree(self.path("x"))
        return r.stdout.decode("utf-8", "replace")

    def test_exactly_65535_members_from_zipfile_and_from_zip(self):
        with zipfile.ZipFile(self.path("py.zip"), "w") as z:
            for i in range(65535):
                z.writestr("d%d/%05d.txt" % (i % 7, i), b"%d" % i)
        info = self.check(self.path("py.zip"))
        self.assertIn("65535 members", info)
        tree = self.path("t")
        for i in range(65535):
            folder = os.path.join(tree, "d%d" % (i % 7))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "%05d" % i), "wb") as f:
                f.write(b"%d" % i)
        r = run("cd %s && find . -type f | zip -q %s -@" % (tree, self.path("zip.zip")), shell=True)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        shutil.rmtree(tree)
        self.assertIn("65535 members", self.check(self.path("zip.zip")))

    def test_deflate64_of_text_binaries_and_long_matches(self):
        tree = self.path("t")
        os.makedirs(tree)
        words = [b"Verzeichnis ", b"Datei ", b"entpacken ", b"\n", b"window "]
        self.write("t/text.txt", b"".join(words[(i * 7919) % 5] for i in range(300000)))
        with open(MKSFX, "rb") as f:
            self.write("t/binary", f.read())
        block = bytes((i * 2654435761 >> 13) & 0xFF for i in range(50000))
        self.write("t/long", block * 8 + b"\0" * 400000)
        r = run(["7z", "a", "-tzip", "-mm=Deflate64", "-mx=9", "-bd", "-bb0", self.path("d64.zip"), "."], cwd=tree)
        self.assertEqual(r.returncode, 0, r.stderr.decode())
        self.assertIn("deflate64", self.check(self.path("d64.zip")))


class Refusals(Case):
    def test_members_the_stub_cannot_extract_are_named(self):
        tree = self.path("t")
        os.makedirs(tree)
        self.write("t/secret.txt", b"secret " * 100)
        self.write("t/open.txt", b"open " * 100)
        r = run(["zip", "-q", "-e", "-P", "pw", self.path("enc.zip"), "secret.txt", "open.txt"], cwd=tree)
        self.assertEqual(r.returncode, 0)
        with zipfile.ZipFile(self.path("bz.zip"), "w", zipfile.ZIP_BZIP2) as z:
            z.writestr("bz.txt", b"b" * 100)
        with zipfile.ZipFile(self.path("name.zip"), "w") as z:
            z.writestr("ä" * 131, b"j")  # 262 bytes in UTF-8
        cases = [
            ("enc.zip", ["secret.txt", "encrypted"]),
            ("bz.zip", ["bz.txt", "method 12"]),
            ("name.zip", ["ä" * 131, "262 bytes", "261"]),
        ]
        for archive, words in cases:
            with self.subTest(archive=archive):
                self.assert_refused([self.path(archive)], *words)

    def test_force_keeps_such_members_and_says_so(self):
        tree = self.path("t")
        os.makedirs(tree)
        self.write("t/secret.txt", b"secret " * 100)
        # Info-ZIP writing to a pipe: encrypted members with data descriptors,
        # whose check byte depends on flag bit 3.
        with open(self.path("enc.zip"), "wb") as f:
            subprocess.run("zip -q -e -P pw - secret.txt | cat", shell=True, cwd=tree, stdout=f, check=True)
        with zipfile.ZipFile(self.path("name.zip"), "w") as z:
            z.writestr("日本ü.txt", b"j")
        r = mksfx("-o", self.path("enc.sfx"), "--stub", self.stub, "--force", self.path("enc.zip"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn(b"secret.txt", r.stderr)
        self.assert_tools_accept(self.path("enc.sfx"), password="pw")
        # --force changes no name: every one is stored as it is, with or without it.
        for force in ([], ["--force"]):
            r = mksfx("-o", self.path("name.sfx"), "--stub", self.stub, *force, self.path("name.zip"))
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertNotIn(b"stored as", r.stderr)
            s = self.assert_tools_accept(self.path("name.sfx"))
            self.assertEqual([n for n, _ in s.walk()], ["日本ü.txt".encode()])

    def test_output_that_is_an_input_is_refused(self):
        with zipfile.ZipFile(self.path("in.zip"), "w") as z:
            z.writestr("a.txt", b"a")
        os.symlink("in.zip", self.path("link-to-archive"))
        os.link(self.stub, self.path("hard-link-to-stub"))
        os.makedirs(self.path("tree"))
        self.write("tree/member.txt", b"m")
        cases = [
            ("the archive", ["in.zip"], "in.zip"),
            ("the stub", ["in.zip"], "stub.img"),
            ("a link to the archive", ["in.zip"], "link-to-archive"),
            ("a hard link to the stub", ["in.zip"], "hard-link-to-stub"),
            ("a file of the tree", ["-r", "tree"], "tree/member.txt"),
        ]
        for what, inputs, out in cases:
            with self.subTest(what):
                before = {}
                for root, _, names in os.walk(self.dir):
                    for n in names:
                        with open(os.path.join(root, n), "rb") as f:
                            before[os.path.join(root, n)] = f.read()
                r = mksfx("-o", self.path(out), "--stub", self.stub, *[self.path(i) if i != "-r" else i for i in inputs])
                self.assertEqual(r.returncode, 1, r.stdout)
                self.assertIn(b"same file", r.stderr)
                after = {}
                for root, _, names in os.walk(self.dir):
                    for n in names:
                        with open(os.path.join(root, n), "rb") as f:
                            after[os.path.join(root, n)] = f.read()
                self.assertEqual(after, before, "a file was changed or left behind")
                self.assertTrue(os.path.islink(self.path("link-to-archive")))

    def test_unreadable_archives(self):
        with zipfile.ZipFile(self.path("good.zip"), "w") as z:
            z.writestr("a.txt", b"a" * 1000)
        with open(self.path("good.zip"), "rb") as f:
            good = f.read()
        cases = [
            ("missing.zip", None, "cannot open"),
            ("text.zip", b"this is no archive at all" * 10, "no end-of-central-directory record"),
            ("cut.zip", good[:-30], "no end-of-central-directory record"),
            ("short.zip", good[:40] + good[-22:], "damaged"),
        ]
        for name, data, word in cases:
            with self.subTest(name=name):
                if data is not None:
                    self.write(name, data)
                self.assert_refused([self.path(name)], word)

    def test_central_directory_is_walked_by_its_size(self):
        def many(count, stored_count, size_slack=0):
            """`count` empty stored members; the end record holds `stored_count`
            and no Zip64 record follows, as a writer that wraps the count makes it."""
            local, central = bytearray(), bytearray()
            for i in range(count):
                name = b"f%06d" % i
                central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 10, 0, 0, 0, 0x5A21, 0, 0, 0,
                                       len(name), 0, 0, 0, 0, 0, len(local)) + name
                local += struct.pack("<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0x5A21, 0, 0, 0, len(name), 0) + name
            return bytes(local + central + struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, stored_count, stored_count,
                                                       len(central) + size_slack, len(local), 0))

        for count in (65536, 200000):
            with self.subTest(members=count):
                archive = self.write("wrapped.zip", many(count, count % 65536))
                r = mksfx("-o", self.path("w.sfx"), "--stub", self.stub, archive)
                if r.returncode == 0:  # a builder that writes Zip64 keeps them all
                    self.assertEqual(len(Sfx(self.path("w.sfx")).walk()), count)
                else:
                    self.assertEqual(r.returncode, 1)
                    self.assertIn("needs Zip64", r.stderr.decode())
        self.build(self.write("three.zip", many(3, 3)))
        for what, archive in (("a count that is not the records'", many(3, 5)),
                              ("a directory size beyond its records", many(3, 3, size_slack=4))):
            with self.subTest(what=what):
                self.assert_refused([self.write("bad.zip", archive)], "is damaged")

    def test_damaged_zip64_end_records_are_refused(self):
        with zipfile.ZipFile(self.path("z.zip"), "w") as z:  # 65,536 members: zipfile writes Zip64 end records
            for i in range(65536):
                z.writestr("%d" % i, b"")
        blob = bytearray(open(self.path("z.zip"), "rb").read())
        end = len(blob) - 22
        locator = end - 20
        struct.pack_into("<Q", blob, locator + 8, len(blob) + 100)  # the Zip64 end record's offset
        self.write("outside.zip", bytes(blob))
        self.assert_refused([self.path("outside.zip")], "locator points outside")
        blob = bytearray(open(self.path("z.zip"), "rb").read())
        blob[locator - 56:locator - 52] = b"PK\x06\x05"
        self.write("moved.zip", bytes(blob))
        self.assert_refused([self.path("moved.zip")], "Zip64 end record")

    def test_windows_file_of_4_gib_or_more_is_refused(self):
        # A stored member of 4 GiB whose data is a hole in the file: nothing
        # is read or written before the refusal.
        size = 1 << 32
        name = b"big.bin"
        with open(self.path("big.zip"), "wb") as f:
            f.write(struct.pack("<IHHHHHIIIHH", 0x04034B50, 45, 0, 0, 0, 0x21, 0, 0xFFFFFFFF, 0xFFFFFFFF,
                                len(name), 20) + name + struct.pack("<HHQQ", 1, 16, size, size))
            f.seek(size, os.SEEK_CUR)
            central = f.tell()
            f.write(struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 45, 45, 0, 0, 0, 0x21, 0, 0xFFFFFFFF,
                                0xFFFFFFFF, len(name), 20, 0, 0, 0, 0, 0) + name
                    + struct.pack("<HHQQ", 1, 16, size, size))
            zip64_end = f.tell()
            f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, 1, 1, zip64_end - central, central))
            f.write(struct.pack("<IIQI", 0x07064B50, 0, zip64_end, 1))
            f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, zip64_end - central, 0xFFFFFFFF, 0))
        self.assertEqual(run(["unzip", "-l", self.path("big.zip")]).returncode, 0)
        self.assert_refused([self.path("big.zip")], "Windows does not start a program of 4 GiB or more")

    def test_texts_too_long_or_not_utf8(self):
        with zipfile.ZipFile(self.path("a.zip"), "w") as z:
            z.writestr("a", b"a")
        cases = [
            ("--folder", "f" * 262, "261"),
            ("--command", "c" * 100, "99"),
            ("--banner", "b" * 100, "99"),
            ("--message", "m" * 514, "513"),
            ("--folder", "C:" + "ä" * 130, "262 bytes"),  # the limits count bytes of UTF-8
            ("--banner", "€" * 34, "102 bytes"),
            ("--message", "bad \udcff utf-8", "UTF-8"),
        ]
        for option, text, word in cases:
            with self.subTest(option=option, text=text[:12]):
                arg = text.encode("utf-8", "surrogateescape")
                self.assert_refused([option, arg.decode("utf-8", "surrogateescape"), self.path("a.zip")], option, word)

    def test_stub_without_signature_or_already_filled_in(self):
        with zipfile.ZipFile(self.path("a.zip"), "w") as z:
            z.writestr("a", b"a")
        sfx = self.build(self.path("a.zip"))
        self.write("nosig.img", b"MZ" + b"\0" * 500 + SIGNATURE[:7])
        for stub, word in ((self.path("nosig.img"), "no stub image"), (sfx, "already a self-extracting file")):
            with self.subTest(stub=os.path.basename(stub)):
                out = self.path("x.sfx")
                r = mksfx("-o", out, "--stub", stub, self.path("a.zip"))
                self.assertNotEqual(r.returncode, 0)
                self.assertIn(word, r.stderr.decode())
                self.assertFalse(os.path.exists(out))


class RecordAndSettings(Case):
    def setUp(self):
        super().setUp()
        with zipfile.ZipFile(self.path("a.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("one.txt", b"1" * 1234)
            z.writestr("two.txt", b"2" * 766)

    def test_record_fields_follow_the_options(self):
        image = len(stub_image())
        cases = [
            # 0x0010: the settings block is UTF-8; without a block there is nothing to flag.
            ([], dict(flags=0x0010, settings=image, archive=image + 4, check=True, probe=True)),
            (["--3d", "--overwrite", "--warn-no-long-names"], dict(flags=0x001B, settings=image, archive=image + 4)),
            (["--overwrite"], dict(flags=0x0012)),
            (["--overwrite", "--no-settings"], dict(flags=0x0002)),
            (["--no-check"], dict(check=False)),
            (["--no-probe"], dict(probe=False)),
            (["--no-settings"], dict(settings=0, archive=image)),
            (["--fill", "100"], dict(settings=image + 100, archive=image + 104)),
            (["--fill", "7", "--no-settings"], dict(settings=0, archive=image + 7)),
        ]
        for options, want in cases:
            with self.subTest(options=options):
                s = self.assert_tools_accept(self.build(self.path("a.zip"), *options))
                self.assertEqual(s.total, 2000)
                self.assertEqual(s.data[:image], self.patched_image(s))
                if "flags" in want:
                    self.assertEqual(s.flags, want["flags"])
                if "settings" in want:
                    self.assertEqual(s.settings, want["settings"])
                if "archive" in want:
                    self.assertEqual(s.archive, want["archive"])
                    self.assertEqual(s.data[s.archive:s.archive + 4], LOCAL_SIGNATURE)
                if want.get("check", True):
                    self.assertEqual(s.crc, s.computed_crc())
                else:
                    self.assertEqual(s.crc, 0)
                if want.get("probe", True):
                    self.assertEqual(s.data[s.end:s.end + 4], END_SIGNATURE)
                else:
                    self.assertEqual(s.end, 0)
                fill_end = s.settings or s.archive
                self.assertEqual(s.data[image:fill_end], b"\0" * (fill_end - image))

    def patched_image(self, s):
        """The stub image with only its record changed: the rest is copied."""
        image = bytearray(stub_image())
        at = image.find(SIGNATURE)
        image[at:at + RECORD.size] = s.data[at:at + RECORD.size]
        return bytes(image)

    def test_settings_are_stored_in_utf8(self):
        texts = ["C:\\Übungen\\Łódź €", "setup – 日本.exe /ä", "Grüße – 2€ Ωμέγα", "Zeile 1\nЗдравствуйте ÄÖÜ"]
        s = self.build(self.path("a.zip"), "--folder", texts[0], "--command", texts[1], "--banner", texts[2],
                       "--message", texts[3])
        s = self.assert_tools_accept(s)
        self.assertEqual(s.strings(), [t.encode("utf-8") for t in texts])
        info = mksfx("--info", s.path).stdout.decode("utf-8")
        for text in texts:
            self.assertIn('"%s"' % text, info)
        self.assertIn("utf8-settings", info)

    def test_info_shows_an_older_block_as_the_stub_reads_it(self):
        # A file made before the flag: folder and command in 850, banner and
        # message in 1252, flag 0x0010 clear.
        s = Sfx(self.build(self.path("a.zip"), "--no-check", "--folder", "C:\\Ab", "--banner", "cd"))
        data = bytearray(s.data)
        block = data.index(b"C:\\Ab\0", s.settings)
        data[block + 3:block + 5] = b"\x8e\x99"  # ÄÖ in 850
        banner = data.index(b"cd\0", block)
        data[banner:banner + 2] = b"\xe4\x80"  # ä€ in 1252
        flags_at = data.find(SIGNATURE) + 28
        data[flags_at] &= ~0x10
        path = self.write("old.sfx", bytes(data))
        info = mksfx("--info", path).stdout.decode("utf-8")
        self.assertIn('"C:\\ÄÖ"', info)
        self.assertIn('"ä€"', info)
        self.assertNotIn("utf8-settings", info)

    def test_setup_mode_stores_its_command_and_info_shows_it(self):
        s = self.assert_tools_accept(self.build(self.path("a.zip"), "--setup", "setup.exe /S"))
        self.assertEqual(s.flags, 0x0020 | 0x0010)  # setup mode, settings in UTF-8
        self.assertEqual(s.strings()[1], b"setup.exe /S")
        info = mksfx("--info", s.path).stdout.decode("utf-8")
        self.assertRegex(info, r"Flags +0x0030  utf8-settings, setup\n")
        self.assertIn("Mode               installer:", info)
        self.assertIn('  setup    "setup.exe /S"', info)
        normal = mksfx("--info", self.build(self.path("a.zip"), "--command", "x")).stdout.decode("utf-8")
        self.assertIn("Mode               normal:", normal)
        self.assertIn('  command  "x"', normal)
        for options in (["--setup", "a.exe", "--command", "b.exe"], ["--setup", " "], ["--setup", "x", "--no-settings"]):
            with self.subTest(options=options):
                r = mksfx("-o", self.path("no.sfx"), "--stub", self.stub, *options, self.path("a.zip"))
                self.assertEqual(r.returncode, 2, r.stderr)
                self.assertFalse(os.path.exists(self.path("no.sfx")))

    def test_longest_texts_fit(self):
        s = self.assert_tools_accept(self.build(self.path("a.zip"), "--folder", "f" * 261, "--command", "c" * 99,
                                                "--banner", "b" * 99, "--message", "m" * 513))
        self.assertEqual([len(t) for t in s.strings()], [261, 99, 99, 513])

    def test_info_reports_a_damaged_prefix(self):
        sfx = self.build(self.path("a.zip"), "--banner", "unchanged")
        with open(sfx, "r+b") as f:
            data = f.read()
            f.seek(data.find(b"unchanged"))
            f.write(b"U")
        r = mksfx("--info", sfx)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"does NOT verify", r.stdout)


class InfoTestsMembers(Case):
    """--info tests every member's data against its CRC-32, as unzip -t does,
    names each damaged member and exits 1 when there is one."""

    def test_each_damaged_member_is_named(self):
        members = {"gut.txt": b"Kelvor gut\n" * 300, "kaputt.txt": b"Kelvor kaputt\n" * 300,
                   "roh.bin": os.urandom(3000)}
        with zipfile.ZipFile(self.path("a.zip"), "w") as z:
            z.writestr("gut.txt", members["gut.txt"], zipfile.ZIP_DEFLATED)
            z.writestr("kaputt.txt", members["kaputt.txt"], zipfile.ZIP_DEFLATED)
            z.writestr("roh.bin", members["roh.bin"], zipfile.ZIP_STORED)
            z.writestr("leer/", b"")
        sfx = self.build(self.path("a.zip"))
        r = mksfx("--info", sfx)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        self.assertIn(b"3 members tested (CRC-32 of their data), 0 damaged", r.stdout)
        data = bytearray(open(sfx, "rb").read())
        for name in ("kaputt.txt", "roh.bin"):
            at = data.find(name.encode()) + len(name) + 40  # inside its data, behind the local record
            data[at] ^= 0x55
        self.write("damaged.sfx", bytes(data))
        r = mksfx("--info", self.path("damaged.sfx"))
        text = r.stdout.decode()
        self.assertEqual(r.returncode, 1, text)
        self.assertIn('DAMAGED member "kaputt.txt"', text)
        self.assertIn('DAMAGED member "roh.bin": the CRC-32 of its data is', text)
        self.assertNotIn('member "gut.txt"', text)
        self.assertIn("2 damaged", text)
        self.assertIn("verifies", text)  # the self-check covers the prefix only
        self.assertTrue(text.endswith("DAMAGED\n"), text)
        self.assertNotEqual(run(["unzip", "-tq", self.path("damaged.sfx")]).returncode, 0)


class SignedFiles(Case):
    """A signed Windows file: the signature's two header fields are left out
    of the self-check, every other byte before the archive is still in it."""
    def setUp(self):
        super().setUp()
        with zipfile.ZipFile(self.path("a.zip"), "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("one.txt", b"1" * 1234)

    def info(self, sfx):
        r = mksfx("--info", sfx)
        return r.returncode, r.stdout.decode("utf-8", "replace")

    def test_signed_header_fields_are_left_out_of_the_self_check(self):
        for magic in (0x10B, 0x20B):
            with self.subTest(magic=hex(magic)):
                self.write("stub.img", pe_stub_image(magic))
                sfx = self.build(self.path("a.zip"), out="pe%x.sfx" % magic)
                code, text = self.info(sfx)
                self.assertEqual(code, 0, text)
                self.assertIn("Signature          none\n", text)
                sign_like_authenticode(sfx)
                s = Sfx(sfx)
                self.assertEqual(s.crc, s.computed_crc())
                code, text = self.info(sfx)
                self.assertEqual(code, 0, text)
                self.assertIn("verifies", text)
                self.assertRegex(text, r"Signature +signed \(certificate table of 610 bytes at offset \d+; "
                                       r"the signature itself is not verified\)")

    def test_signed_only_for_a_table_inside_the_file_and_well_formed(self):
        self.write("stub.img", pe_stub_image())
        sfx = self.build(self.path("a.zip"))
        sign_like_authenticode(sfx)
        signed = open(sfx, "rb").read()
        (_, _), (entry, _) = signed_fields(signed)
        table, length = struct.unpack_from("<II", signed, entry)

        def with_table(at=table, size=length, body=None, cut=0):
            data = bytearray(signed[:len(signed) - cut])
            struct.pack_into("<II", data, entry, at, size)
            if body is not None:
                data[table:table + len(body)] = body
            return bytes(data)

        header = struct.pack("<IHH", length, 0x200, 2)
        cases = {
            "cut short": with_table(cut=100),
            "named past the end": with_table(size=length + 64),
            "an entry longer than the table": with_table(body=struct.pack("<IHH", length + 8, 0x200, 2)),
            "an unknown revision": with_table(body=struct.pack("<IHH", length, 0x300, 2)),
            "an unknown type": with_table(body=struct.pack("<IHH", length, 0x200, 9)),
            "no PKCS #7 structure": with_table(body=header + b"\x00"),
        }
        for what, data in cases.items():
            with self.subTest(what=what):
                self.write("damaged.sfx", data)
                _, text = self.info(self.path("damaged.sfx"))
                self.assertRegex(text, r"Signature +NOT signed: the header names a certificate table of \d+ bytes")
        _, text = self.info(sfx)
        self.assertIn("the signature itself is not verified", text)

    def test_damage_to_a_signed_file_is_still_found(self):
        self.write("stub.img", pe_stub_image())
        sfx = self.build(self.path("a.zip"))
        sign_like_authenticode(sfx)
        with open(sfx, "rb") as f:
            signed = f.read()
        checksum, entry = signed_fields(signed)
        places = {"DOS header": 2, "e_lfanew": 0x3C, "byte before CheckSum": checksum[0] - 1,
                  "byte after CheckSum": checksum[0] + 4, "byte after the entry": entry[0] + 8,
                  "image tail": signed.find(b"image tail")}
        for what, at in places.items():
            with self.subTest(what=what):
                damaged = bytearray(signed)
                damaged[at] ^= 0x01
                self.write("damaged.sfx", bytes(damaged))
                code, text = self.info(self.path("damaged.sfx"))
                self.assertEqual(code, 1, text)
                self.assertIn("does NOT verify", text)

    def test_file_signed_by_osslsigncode_passes_and_zip_tools_read_it(self):
        stub = WIN32_STUB or os.path.join(DIST or "", "kelvorsfx.exe")
        if not os.path.exists(stub):
            self.skipTest("%s is not built" % stub)
        for tool in ("osslsigncode", "openssl"):
            if not shutil.which(tool):
                self.skipTest("%s is not installed (scripts/setup.sh installs it)" % tool)
        key, cert = make_certificate(self.dir)
        r = mksfx("-o", self.path("plain.exe"), "--stub", stub, self.path("a.zip"))
        self.assertEqual(r.returncode, 0, r.stderr)
        signed = sign_with_osslsigncode(self.path("plain.exe"), self.path("signed.exe"), key, cert)
        r = run(["osslsigncode", "verify", "-CAfile", cert, signed])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        code, text = self.info(signed)
        self.assertEqual(code, 0, text)
        self.assertIn("verifies", text)
        self.assertIn("Signature          signed", text)
        s = Sfx(signed)
        self.assertEqual(s.crc, s.computed_crc())
        # unzip reads the file as before; 7z sees a signed Windows program
        # whose appended archive it tests as item [0].
        r = run(["unzip", "-t", signed])
        self.assertEqual(r.returncode, 0, r.stdout + r.stderr)
        self.assertNotIn(b"warning", (r.stdout + r.stderr).lower())
        r = run(["7z", "t", signed])
        self.assertEqual(r.returncode, 0, r.stdout)
        self.assertIn(b"Everything is Ok", r.stdout)
        self.assertEqual(Sfx(signed).walk(), [(b"one.txt", b"1" * 1234)])


def make_certificate(folder):
    """A self-signed code-signing certificate of our own, made for the test."""
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    r = run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
             "-days", "2", "-subj", "/CN=Kelvor Test Publisher", "-addext", "extendedKeyUsage=codeSigning"])
    assert r.returncode == 0, r.stderr
    return key, cert


def sign_with_osslsigncode(source, target, key, cert):
    r = run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Kelvor test", "-in", source,
             "-out", target])
    assert r.returncode == 0, r.stdout + r.stderr
    return target


class FromFolders(Case):
    def test_tree_is_archived_with_utf8_names_folder_entries_and_dos_times(self):
        root = self.path("tree")
        files = sample_tree(root)
        sfx = self.path("tree.sfx")
        r = mksfx("-o", sfx, "--stub", self.stub, "-r", os.path.join(root, "top"))
        self.assertEqual(r.returncode, 0, r.stderr)
        s = self.assert_tools_accept(sfx)
        walked = s.walk()
        expected_files = {k.encode("utf-8"): v for k, v in files.items()}
        self.assertEqual({n: d for n, d in walked if d is not None}, expected_files)
        self.assertEqual(sorted(n for n, d in walked if d is None), [b"top/deep/also empty/", b"top/leer/"])
        self.assertEqual([n for n, _ in walked], sorted(n for n, _ in walked), "sorted directory order")
        self.assertEqual(s.total, sum(len(v) for v in files.values()))
        with zipfile.ZipFile(sfx) as z:
            infos = {i.filename: i for i in z.infolist()}
            t = time.localtime(1700000000)
            self.assertEqual(infos["top/readme.txt"].date_time, (t.tm_year, t.tm_mon, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec // 2 * 2))
            self.assertEqual(infos["top/readme.txt"].compress_type, zipfile.ZIP_DEFLATED)
            self.assertEqual(infos["top/deep/er/noise.bin"].compress_type, zipfile.ZIP_STORED)
            self.assertEqual(infos["top/empty.dat"].compress_type, zipfile.ZIP_STORED)

    def test_tree_records_the_unix_modes_of_its_files(self):
        root = self.path("modes")
        os.makedirs(os.path.join(root, "inner"))
        for name, mode in (("run.sh", 0o755), ("secret.txt", 0o640), ("inner/plain.txt", 0o644)):
            with open(os.path.join(root, name), "wb") as f:
                f.write(name.encode())
            os.chmod(os.path.join(root, name), mode)
        os.makedirs(os.path.join(root, "empty"))
        os.chmod(os.path.join(root, "empty"), 0o750)
        sfx = self.path("modes.sfx")
        r = mksfx("-o", sfx, "--stub", self.stub, "-r", root)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assert_tools_accept(sfx)
        with zipfile.ZipFile(sfx) as z:
            got = {i.filename: (i.create_system, i.external_attr >> 16, i.external_attr & 0xFF) for i in z.infolist()}
        self.assertEqual(got, {"modes/run.sh": (3, 0o100755, 0x20), "modes/secret.txt": (3, 0o100640, 0x20),
                               "modes/inner/plain.txt": (3, 0o100644, 0x20), "modes/empty/": (3, 0o40750, 0x10)})

    def test_tree_names_beyond_ascii_read_alike_everywhere(self):
        """With modes the records say "made by Unix", whose names readers take
        for UTF-8: the names are stored in UTF-8 with bit 11, so every reader
        shows the same name, also one whose OEM 850 bytes would happen to form
        UTF-8 ("ãé" is C6 82 there)."""
        root = self.path("namen")
        os.makedirs(root)
        for name in ("ãé.txt", "Größe.txt", "plain.txt"):
            with open(os.path.join(root, name), "wb") as f:
                f.write(name.encode())
        sfx = self.path("namen.sfx")
        r = mksfx("-o", sfx, "--stub", self.stub, "-r", root)
        self.assertEqual(r.returncode, 0, r.stderr)
        s = self.assert_tools_accept(sfx)
        self.assertEqual(sorted(n for n, _ in s.walk()),
                         sorted(("namen/" + n).encode("utf-8") for n in ("ãé.txt", "Größe.txt", "plain.txt")))
        listing = run(["unzip", "-l", sfx]).stdout.decode("utf-8")
        for name in ("ãé.txt", "Größe.txt", "plain.txt"):
            self.assertIn("namen/" + name, listing)
        tested = run(["unzip", "-t", sfx])
        self.assertNotIn(b"mismatching", tested.stdout + tested.stderr)

    def test_names_are_relative_to_each_paths_parent(self):
        root = self.path("tree")
        sample_tree(root)
        self.write("single.txt", b"single")
        r = mksfx("-o", self.path("o.sfx"), "--stub", self.stub, "-r",
                  os.path.join(root, "top", "deep") + "/", self.path("single.txt"))
        self.assertEqual(r.returncode, 0, r.stderr)
        names = [n for n, _ in Sfx(self.path("o.sfx")).walk()]
        self.assertEqual(names, [b"deep/also empty/", b"deep/er/noise.bin", b"single.txt"])

    def test_levels_and_reproducibility(self):
        root = self.path("tree")
        sample_tree(root)
        outputs = {}
        for level in ("-0", "-1", "-12", None):
            for copy in ("a", "b"):
                out = self.path("%s%s.sfx" % (level, copy))
                r = mksfx("-o", out, "--stub", self.stub, *( [level] if level else []), "-r", root)
                self.assertEqual(r.returncode, 0, r.stderr)
                with open(out, "rb") as f:
                    outputs[(level, copy)] = f.read()
            self.assertEqual(outputs[(level, "a")], outputs[(level, "b")], "level %s differs between runs" % level)
            self.assert_tools_accept(self.path("%sa.sfx" % level))
        self.assertEqual({m for m in self.methods(outputs[("-0", "a")])}, {0})
        self.assertIn(8, self.methods(outputs[("-1", "a")]))
        self.assertLessEqual(len(outputs[("-12", "a")]), len(outputs[("-1", "a")]))

    def test_any_number_of_threads_gives_the_bytes_of_one(self):
        # Members of very different sizes finish out of order on many threads.
        root = self.path("many")
        rng = random.Random(7)
        for i in range(80):
            size = rng.choice([0, 1, 100, 5000, 70000, 300000])
            body = bytes(rng.getrandbits(8) for _ in range(min(size, 2000))) + b"text %d " % i * (size // 8)
            folder = os.path.join(root, "d%d" % (i % 7))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "f%02d.bin" % i), "wb") as f:
                f.write(body[:size])
            os.utime(os.path.join(folder, "f%02d.bin" % i), (1700000000 + i, 1700000000 + i))
        os.makedirs(os.path.join(root, "empty"))
        outputs = {}
        for jobs in ("1", "2", "7", "32", None):
            out = self.path("jobs-%s.sfx" % jobs)
            r = mksfx("-o", out, "--stub", self.stub, *(["--jobs", jobs] if jobs else []), "-r", root)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertNotIn(b"compressed", r.stderr, "a progress line on a pipe")
            with open(out, "rb") as f:
                outputs[jobs] = f.read()
        for jobs, data in outputs.items():
            self.assertEqual(data, outputs["1"], "--jobs %s" % jobs)
        self.assert_tools_accept(self.path("jobs-7.sfx"))

    def test_progress_line_only_on_a_terminal(self):
        # A build that takes some seconds at the highest level on one thread.
        rng = random.Random(3)
        words = [("".join(rng.choice("abcdefghij") for _ in range(rng.randint(2, 9)))).encode() for _ in range(4000)]
        os.makedirs(self.path("long"))
        for i in range(6):
            with open(self.path("long/part%d.txt" % i), "wb") as f:
                f.write(b" ".join(rng.choice(words) for _ in range(700000)))
        args = [MKSFX, "-o", self.path("long.sfx"), "--stub", self.stub, "-12", "--jobs", "1", "-r", self.path("long")]
        import pty
        main, side = pty.openpty()
        proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=side)
        os.close(side)
        seen = b""
        while True:
            try:
                chunk = os.read(main, 4096)
            except OSError:  # the program closed its end
                break
            if not chunk:
                break
            seen += chunk
        os.close(main)
        self.assertEqual(proc.wait(), 0, seen)
        self.assertRegex(seen, rb"\rmksfx: [0-5] of 6 members compressed, \d+ %")
        self.assertTrue(seen.endswith(b"\r"), "the line is wiped at the end: %r" % seen[-80:])
        self.assert_tools_accept(self.path("long.sfx"))

    def methods(self, data):
        path = self.write("m.sfx", data)
        with zipfile.ZipFile(path) as z:
            return [i.compress_type for i in z.infolist() if not i.is_dir()]

    def test_links_are_followed_and_one_that_leads_nowhere_is_skipped_with_a_note(self):
        os.makedirs(self.path("t/sub"))
        self.write("t/sub/a.txt", b"a")
        self.write("elsewhere.txt", b"e")
        os.symlink(self.path("elsewhere.txt"), self.path("t/to-file"))
        os.symlink("sub", self.path("t/to-folder"))
        os.symlink("nothing-there", self.path("t/dangling"))
        r = mksfx("-o", self.path("l.sfx"), "--stub", self.stub, "-r", self.path("t"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertIn("skipped " + self.path("t/dangling") + ": a symbolic link", r.stderr.decode())
        self.assertEqual(sorted(Sfx(self.path("l.sfx")).walk()),
                         [(b"t/sub/a.txt", b"a"), (b"t/to-file", b"e"), (b"t/to-folder/a.txt", b"a")])

    def test_tree_refusals(self):
        self.write("日本.txt", b"j")
        os.makedirs(self.path("zbad"))  # after "loop", which leads back to all of these
        with open(os.fsencode(self.path("zbad")) + b"/\xff.txt", "wb") as f:
            f.write(b"x")
        os.makedirs(self.path("one"))
        os.makedirs(self.path("two"))
        self.write("one/same.txt", b"1")
        self.write("two/same.txt", b"2")
        os.makedirs(self.path("loop"))
        os.symlink("..", self.path("loop/back"))
        cases = [
            ([os.fsdecode(os.fsencode(self.path("zbad")) + b"/\xff.txt")], "\\xff.txt\" is not valid UTF-8"),
            ([self.path("one/same.txt"), self.path("two/same.txt")], "twice"),
            ([self.path("nothing-here")], "cannot read %s: No such file" % self.path("nothing-here")),
            ([self.path("loop")], "leads back"),
        ]
        for paths, word in cases:
            with self.subTest(paths=[os.path.basename(p) for p in paths]):
                self.assert_refused(["-r"] + paths, word)
        r = mksfx("-o", self.path("f.sfx"), "--stub", self.stub, "-r", self.path("日本.txt"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual([n for n, _ in Sfx(self.path("f.sfx")).walk()], ["日本.txt".encode()])


class InputsThatChange(Case):
    """Inputs that are not what they were when mksfx looked at them: each
    ends mksfx with a message naming the file, never with a signal, a wait
    for ever or a member whose CRC-32 was taken over other bytes."""

    def test_what_is_no_regular_file_once_opened_is_refused_without_waiting(self):
        # A FIFO with no writer, as the archive and as the stub: opening it
        # for reading would wait for a writer that never comes.
        os.mkfifo(self.path("pipe"))
        with zipfile.ZipFile(self.path("a.zip"), "w") as z:
            z.writestr("a.txt", b"a")
        for args in (["--stub", self.path("pipe"), self.path("a.zip")], [self.path("pipe")]):
            with self.subTest(args=args[0]):
                try:
                    r = run([MKSFX, "-o", self.path("out.sfx"), "--stub", self.stub] + args, timeout=20)
                except subprocess.TimeoutExpired:
                    self.fail("mksfx waits on a FIFO")
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn(self.path("pipe") + ": not a regular file", r.stderr.decode())

    def test_file_holding_more_than_its_size_is_refused(self):
        # A file of the kernel's: its size says 0, a read gives its text.
        # Taken as its size says, the member would be empty.
        source = "/proc/sys/kernel/ostype"
        if not os.path.isfile(source):
            self.skipTest("no " + source)
        os.makedirs(self.path("t"))
        self.write("t/a.txt", b"a")
        os.symlink(source, self.path("t/ostype"))
        message = self.assert_refused(["-r", self.path("t")], "changed while mksfx read it")
        self.assertIn(self.path("t/ostype"), message)

    def test_file_rewritten_or_cut_short_during_the_build(self):
        # Another program cuts a file of the tree short and writes it again
        # while mksfx runs. Every run ends with the member as it was read,
        # whole (unzip -t passes), or with a message that names the file.
        os.makedirs(self.path("t"))
        big = self.path("t/big.bin")
        with RewrittenFile(big, 24 << 20):
            for i in range(12):
                out = self.path("race%d.sfx" % i)
                r = run([MKSFX, "-o", out, "--stub", self.stub, "-0", "--jobs", "1", "-r", self.path("t")],
                        timeout=120)
                self.assertGreaterEqual(r.returncode, 0, "mksfx ended by signal %d" % -r.returncode)
                if r.returncode == 0:
                    self.assertEqual(run(["unzip", "-tq", out]).returncode, 0, "a member with a wrong CRC-32")
                else:
                    self.assertIn(big + " changed while mksfx read it", r.stderr.decode())


class CaseTwins(Case):
    """Names that differ only in case are one file on Windows: a file for the
    Windows stub gets a note naming each such pair; one for the Linux stub,
    which keeps both, gets none."""

    PAIRS = [("index.html", "Index.html"), ("Docs/Ärger.txt", "docs/ärger.TXT")]

    def test_each_pair_is_named_for_the_windows_stub_only(self):
        os.makedirs(self.path("t/Docs"))
        os.makedirs(self.path("t/docs"))
        for pair in self.PAIRS:
            for name in pair:
                self.write("t/" + name, name.encode())
        self.write("t/other.txt", b"o")
        self.write("t/Docs/other.txt", b"o")  # a folder in two spellings alone loses nothing
        with zipfile.ZipFile(self.path("twins.zip"), "w") as z:
            for pair in self.PAIRS:
                for name in pair:
                    z.writestr(name, name.encode())
        self.write("pe.img", pe_stub_image())
        for inputs, prefix in ((["-r", self.path("t")], "t/"), ([self.path("twins.zip")], "")):
            with self.subTest(inputs=inputs[-1]):
                r = mksfx("-o", self.path("w.exe"), "--stub", self.path("pe.img"), *inputs)
                self.assertEqual(r.returncode, 0, r.stderr)
                message = r.stderr.decode()
                for a, b in self.PAIRS:
                    said = ['"%s%s" and "%s%s" differ only in case' % (prefix, x, prefix, y) for x, y in ((a, b), (b, a))]
                    self.assertTrue(any(t in message for t in said), "%s not in %s" % (said[0], message))
                self.assertEqual(message.count("differ only in case"), len(self.PAIRS), message)
                r = mksfx("-o", self.path("l.sfx"), "--stub", self.stub, *inputs)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertNotIn("differ only in case", r.stderr.decode())


class NamesInUtf8(Case):
    """Every name is stored as the stub makes it, whatever its characters;
    only its length in bytes counts, against the stub's 261."""

    NAMES = ["d\u0131r/x.txt", "Tabelle\u25001.txt", "Cennik \u20ac \u2013 2026.txt", "\u0141\u00f3d\u017a.txt",
             "\u041e\u0442\u0447\u0451\u0442.txt", "\u03a9\u03bc\u03ad\u03b3\u03b1.txt", "\u65e5\u672c\u8a9e.txt"]

    def sources(self):
        for n in self.NAMES:
            os.makedirs(os.path.dirname(self.path("t/" + n)), exist_ok=True)
            self.write("t/" + n, b"x")
        with zipfile.ZipFile(self.path("names.zip"), "w") as z:
            for n in self.NAMES:
                z.writestr(n, b"n")
        return [["-r", self.path("t")], [self.path("names.zip")]]

    def stored(self, sfx):
        names = [n for n, _ in Sfx(sfx).walk()]
        return sorted(n[2:] if n.startswith(b"t/") else n for n in names if not n.endswith(b"/"))

    def test_any_character_is_stored_as_it_is(self):
        for inputs in self.sources():
            with self.subTest(inputs=inputs[-1]):
                r = mksfx("-o", self.path("w.sfx"), "--stub", self.stub, *inputs)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stderr, b"")
                self.assertEqual(self.stored(self.path("w.sfx")), sorted(n.encode() for n in self.NAMES))
                info = mksfx("--info", self.path("w.sfx")).stdout.decode("utf-8")
                for n in self.NAMES:
                    self.assertIn(n, info)

    def test_a_long_name_leaves_little_room_for_the_folder(self):
        long_name = "Verzeichnis/" + "ü" * 90 + ".txt"  # 196 bytes: 65 left for the folder
        with zipfile.ZipFile(self.path("long.zip"), "w") as z:
            z.writestr(long_name, b"l")
            z.writestr("short.txt", b"s")
        r = mksfx("-o", self.path("l.sfx"), "--stub", self.stub, self.path("long.zip"))
        self.assertEqual(r.returncode, 0, r.stderr)
        message = r.stderr.decode()
        self.assertIn(long_name, message)
        self.assertIn("leaves 65", message)
        self.assertNotIn("short.txt", message)


class Usage(Case):
    def test_help_names_every_option(self):
        r = mksfx("--help")
        self.assertEqual(r.returncode, 0)
        for option in ("-o", "--stub", "--folder", "--command", "--banner", "--message", "--overwrite", "--3d",
                       "--warn-no-long-names", "--no-check", "--no-probe", "--no-settings", "--fill", "--force",
                       "-r", "-12", "--info"):
            self.assertIn(option.encode(), r.stdout)

    def test_man_page_describes_the_options_of_help(self):
        """Each option with its argument, in --help and as a tagged paragraph
        of docs/mksfx.1, both ways round."""
        import re
        text = mksfx("--help").stdout.decode()
        in_help = set()
        for line in text.splitlines():
            m = re.match(r"^  (-\S.*?)(?: {2,}|$)", line)
            if m:
                in_help.add(m.group(1))
        man = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "mksfx.1")
        with open(man, encoding="utf-8") as f:
            lines = f.read().splitlines()
        in_man = set()
        for tag, line in zip(lines, lines[1:]):
            if tag == ".TP":
                words = line.split(None, 1)[1].replace('"', "").replace("\\-", "-")
                in_man.add(re.sub(r" ,", ",", re.sub(r"\s+", " ", words)).strip())
        for parsed in ("-o OUT", "-0 .. -12", "-h, --help", "--jobs N"):
            self.assertIn(parsed, in_help)
        self.assertEqual(in_man, in_help)

    def test_version_is_the_projects(self):
        import re
        cmake = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "CMakeLists.txt")
        with open(cmake) as f:
            version = re.search(r"project\(kelvorsfx VERSION (\S+)", f.read()).group(1)
        r = mksfx("--version")
        self.assertEqual((r.returncode, r.stdout.decode()), (0, "mksfx %s\n" % version))

    def test_bad_command_lines(self):
        with zipfile.ZipFile(self.path("a.zip"), "w") as z:
            z.writestr("a", b"a")
        a = self.path("a.zip")
        cases = [
            [a, "--bogus"],
            [a, "--fill", "many"],
            [a, "--fill", "9999999999"],     # refused before gigabytes are allocated
            [a, "-9"],                       # a level without -r
            [a, "--jobs", "2"],              # threads without -r
            ["--jobs", "0", "-r", a],
            ["--no-settings", "--banner", "x", a],
            [a, a],
            [],
        ]
        for args in cases:
            with self.subTest(args=[os.path.basename(x) for x in args]):
                self.assert_refused(args)


@unittest.skipUnless(os.environ.get("MKSFX_E2E", "1") == "1", "end-to-end runs switched off")
class NativeStub(Case):
    """The Linux stub extracts what mksfx made, file by file equal to the tree."""
    def test_stub_extracts_archives_from_folders_and_from_pipes(self):
        stub = os.path.join(DIST or "", "kelvorsfx")
        if not DIST or not os.path.exists(stub):
            self.skipTest("dist/kelvorsfx is not built")
        root = self.path("tree")
        files = sample_tree(root)
        unseekable = Unseekable()
        with zipfile.ZipFile(unseekable, "w", zipfile.ZIP_DEFLATED) as z:
            for name in files:
                z.write(os.path.join(root, name), name)
        self.write("pipe.zip", bytes(unseekable.data))
        sources = {"folder": ["-r", os.path.join(root, "top")], "pipe": [self.path("pipe.zip")]}
        for kind, args in sources.items():
            with self.subTest(kind=kind):
                sfx = self.path(kind + ".sfx")
                r = mksfx("-o", sfx, "--stub", stub, *args)
                self.assertEqual(r.returncode, 0, r.stderr)
                target = self.path(kind + "-out")
                result = subprocess.run([sfx, "/AUTO", target], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, timeout=120)
                self.assertEqual(result.returncode, 0, result.stdout)
                for name, data in files.items():
                    with open(os.path.join(target, name), "rb") as f:
                        self.assertEqual(f.read(), data, name)


def main():
    global MKSFX, DIST, WIN32_STUB
    ap = argparse.ArgumentParser()
    ap.add_argument("--mksfx", required=True)
    ap.add_argument("--dist")
    ap.add_argument("--win32-stub", help="the Windows stub (default: kelvorsfx.exe in --dist)")
    args, rest = ap.parse_known_args()
    MKSFX = os.path.abspath(args.mksfx)
    DIST = args.dist
    WIN32_STUB = args.win32_stub
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
