#!/usr/bin/env python3
"""Names of every script on Linux: a file whose members, default folder, own
folder and own name hold Polish, Cyrillic, Greek and Japanese letters, the
euro sign and a dash extracts every name byte-exact into a target folder
given after /AUTO, into its default folder and into TEMP, and nothing lands
anywhere else; a file made before names and settings were UTF-8 (names in
code page 850 without bit 11, settings in 850 and 1252 without the record's
flag) still extracts as before.
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile

FILES = {
    "Preise \u20ac \u2013 2026.txt": b"euro and dash",
    "\u0141\u00f3d\u017a/\u017b\u00f3\u0142\u0107 \u015bwie\u017ca.txt": b"Polish",
    "\u041e\u0442\u0447\u0451\u0442/\u0421\u0432\u043e\u0434\u043a\u0430.txt": b"Cyrillic",
    "\u03a9\u03bc\u03ad\u03b3\u03b1.txt": b"Greek",
    "\u65e5\u672c\u8a9e/\u30c6\u30b9\u30c8.txt": b"Japanese",
}
MIX = "\u0141\u00f3d\u017a \u20ac \u2013 \u03a9 \u0416 \u65e5\u672c"
WAIT = 60


def landed(folder):
    """Every file under `folder`, relative, as bytes of the names on disk."""
    top = os.fsencode(folder)
    return sorted(os.path.relpath(os.path.join(d, f), top) for d, _, fs in os.walk(top) for f in fs)


def expect_files(folder, files):
    problems = []
    want = sorted(os.fsencode(n) for n in files)
    if landed(folder) != want:
        problems.append("%s holds %s, not %s" % (folder, landed(folder), want))
    for name, data in files.items():
        path = os.path.join(folder, name)
        if os.path.isfile(path) and open(path, "rb").read() != data:
            problems.append("wrong content: %s" % path)
    return problems


def run(sfx, args, env, stdin=b""):
    return subprocess.run([sfx] + args, input=stdin, env=env, capture_output=True, timeout=WAIT)


def old_file(mksfx, stub, work, folder):
    """A file as builders made them before: ASCII stand-ins of the same
    length, replaced by names in 850, the folder setting in 850, the banner
    in 1252, the record's UTF-8 flag cleared."""
    names = {b"Xbersicht.txt": b"\x9abersicht.txt", b"ConfiguraXXo.txt": b"Configura\x87\xc6o.txt"}
    archive = os.path.join(work, "alt.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for number, stand_in in enumerate(names):
            z.writestr(stand_in.decode(), b"alt %d" % number)
    sfx = os.path.join(work, "alt.sfx")
    stand_in_folder = folder.replace("\u00c4", "X")
    subprocess.run([mksfx, "-o", sfx, "--stub", stub, "--no-check", "--folder", stand_in_folder, "--banner",
                    "GrXXe", archive], check=True, stdout=subprocess.DEVNULL)
    data = bytearray(open(sfx, "rb").read())
    for stand_in, stored in names.items():
        data = data.replace(stand_in, stored)
    at = data.index(stand_in_folder.encode() + b"\0")
    data[at:at + len(stand_in_folder)] = folder.encode("cp850")
    at = data.index(b"GrXXe\0")
    data[at:at + 5] = b"Gr\xfc\xdfe"
    record = data.index(b"QXJ\x01sfx\x02")
    data[record + 28] &= ~0x10
    with open(sfx, "wb") as f:
        f.write(data)
    return sfx, {"\u00dcbersicht.txt": b"alt 0", "Configura\u00e7\u00e3o.txt": b"alt 1"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mksfx", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    archive = os.path.join(work, "namen.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in FILES.items():
            z.writestr(name, data)
    default = os.path.join(work, "Standard " + MIX)
    home = os.path.join(work, "Ordner " + MIX)
    os.makedirs(home)
    with_folder = os.path.join(home, "Setup \u03a9 \u2013 \u041e\u0442\u0447\u0451\u0442 \u65e5\u672c")
    without_folder = os.path.join(home, "ohne Ordner \u0416")
    subprocess.run([args.mksfx, "-o", with_folder, "--stub", args.stub, "--overwrite", "--folder", default, archive],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run([args.mksfx, "-o", without_folder, "--stub", args.stub, "--overwrite", archive],
                   check=True, stdout=subprocess.DEVNULL)
    temp = os.path.join(work, "Temp \u0141ukasz " + MIX)
    env = dict(os.environ, KELVORSFX_WINDIR=os.path.join(work, "windows"), TEMP=temp, LC_ALL="C.UTF-8")
    target = os.path.join(work, "Ziel " + MIX)
    problems = []

    def scenario(label, sfx, argv, folder, files, stdin=b""):
        before = set(os.listdir(work))
        r = run(sfx, argv, env, stdin)
        if r.returncode != 0:
            problems.append("%s: exit code %d: %s" % (label, r.returncode, r.stderr.decode("utf-8", "replace")))
        problems.extend("%s: %s" % (label, p) for p in expect_files(folder, files))
        made = set(os.listdir(work)) - before
        if made != {os.path.basename(folder)}:
            problems.append("%s: made %s beside the work files" % (label, sorted(made)))
        shutil.rmtree(folder, ignore_errors=True)

    scenario("typed after /AUTO", with_folder, ["/AUTO", target], target, FILES)
    scenario("default folder", with_folder, ["/AUTO"], default, FILES)
    # The dialog takes TEMP as its folder; "U" presses Unzip, the end of the
    # input then answers the count's box and closes the dialog.
    scenario("TEMP", without_folder, [], temp, FILES, stdin=b"U\n")
    old_folder = os.path.join(work, "alt \u00c4rger")
    old, old_files = old_file(args.mksfx, args.stub, work, old_folder)
    scenario("old file", old, ["/AUTO"], old_folder, old_files)
    for p in problems:
        print("FAIL", p)
    if not problems:
        print("ok   every name byte-exact in the typed, default and TEMP folders; the old file as before")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
