#!/usr/bin/env python3
"""End-to-end check of the Linux stub against the standard unzip.

For each archive maker (Info-ZIP zip stored and deflated, 7z, bsdtar,
Python's zipfile) a small tree is archived, turned into a self-extracting
file with mksfx, run unattended (/AUTO folder, standard input closed), and
the result is compared with `unzip -d` of the same archive: the same files,
the same bytes, the same modification times. The files made from both stubs
must pass `unzip -t` and `7z t` without a warning. The exit codes of
automatic mode, and the stub started from folders whose names the code
pages cannot carry, are checked too.
"""
import argparse
import os
import random
import shutil
import subprocess
import sys
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from script_support import LOCAL_SIGNATURE, run, write_tree  # noqa: E402

def make_tree(root):
    random.seed(1234)
    files = {
        "readme.txt": b"Kelvor Self-Extractor test\n" * 40,
        "empty.dat": b"",
        "docs/guide.txt": ("Größe und Übersicht\n" * 500).encode("utf-8"),
        "docs/deep/nested/leaf.bin": bytes(random.getrandbits(8) for _ in range(70000)),
        "src/block2048.bin": bytes(i % 251 for i in range(2048)),
        "src/block2049.bin": bytes(i % 253 for i in range(2049)),
        "src/runs.bin": b"\0" * 200000 + b"A" * 70000,
    }
    # A fixed, even-second local time, so that DOS dates are exact.
    return sorted(write_tree(root, files, mtime=1700000000))

def makers(tree, work):
    names = make_tree(tree)
    out = {}
    def zip_with(name, cmd):
        path = os.path.join(work, name + ".zip")
        if os.path.exists(path):
            os.remove(path)
        if shutil.which(cmd[0]) is None:
            print("skip", name, "(", cmd[0], "missing )")
            return
        run(cmd + [path] + names, cwd=tree, check=True)
        out[name] = path
    zip_with("zip-stored", ["zip", "-q", "-X", "-0"])
    zip_with("zip-deflated", ["zip", "-q", "-X", "-9"])
    zip_with("7z", ["7z", "a", "-tzip", "-bd", "-bb0"])
    zip_with("bsdtar", ["bsdtar", "--format", "zip", "-cf"])
    path = os.path.join(work, "python.zip")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for n in names:
            z.write(os.path.join(tree, n), n)
    out["python"] = path
    return out, names

def compare(expected_root, actual_root, names):
    problems = []
    for n in names:
        e = os.path.join(expected_root, n)
        a = os.path.join(actual_root, n)
        if not os.path.exists(a):
            problems.append("missing " + n)
            continue
        with open(e, "rb") as fe, open(a, "rb") as fa:
            if fe.read() != fa.read():
                problems.append("content differs: " + n)
        if int(os.stat(e).st_mtime) != int(os.stat(a).st_mtime):
            problems.append("time differs: %s (%d vs %d)" % (n, os.stat(e).st_mtime, os.stat(a).st_mtime))
    for dirpath, _, files in os.walk(actual_root):
        for f in files:
            rel = os.path.relpath(os.path.join(dirpath, f), actual_root)
            if rel not in names:
                problems.append("unexpected file " + rel)
    return problems

def exit_codes(dist, work):
    """The Linux stub's exit codes: in automatic mode whether every member was
    extracted (0), the run failed or was abandoned (1), the file is damaged
    (2), or members were skipped (3); 0 for every interactive run."""
    archive = os.path.join(work, "codes.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
        z.writestr("eins.txt", b"erste Datei " * 10)
        z.writestr("zwei.txt", b"zweite Datei " * 10)
    sound = os.path.join(work, "codes.sfx")
    run([os.path.join(dist, "mksfx"), "-o", sound, "--stub", os.path.join(dist, "kelvorsfx"), archive], check=True)
    data = open(sound, "rb").read()

    def variant(name, at):
        """The sound file with one byte flipped at `at`."""
        path = os.path.join(work, name)
        with open(path, "wb") as f:
            f.write(data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:])
        os.chmod(path, 0o755)
        return path

    member_data = data.index(b"zweite Datei ")
    before_archive = data.index(LOCAL_SIGNATURE) - 1  # inside the checked prefix, not the program's code
    cases = [
        # what, file, arguments, standard input, a file there already, exit code
        ("sound", sound, ["/AUTO"], b"", False, 0),
        ("existing file, Yes at the end of input", sound, ["/AUTO"], b"", True, 0),
        ("existing file, No", sound, ["/AUTO"], b"n\n", True, 3),
        ("existing file, Cancel", sound, ["/AUTO"], b"a\n", True, 1),
        ("CRC mismatch", variant("crc.sfx", member_data), ["/AUTO"], b"", False, 2),
        ("damaged stub", variant("stub.sfx", before_archive), ["/AUTO"], b"", False, 2),
        ("folder that cannot be made", sound, ["/AUTO", "/dev/null/ziel"], b"", False, 1),
        ("CRC mismatch, interactive", variant("crc2.sfx", member_data), [], b"U\n", False, 0),
        ("damaged stub, interactive", variant("stub2.sfx", before_archive), [], b"", False, 0),
    ]
    problems = []
    for what, sfx, arguments, answers, existing, code in cases:
        target = os.path.join(work, "codes-out")
        shutil.rmtree(target, ignore_errors=True)
        if existing:
            os.makedirs(target)
            with open(os.path.join(target, "eins.txt"), "wb") as f:
                f.write(b"alt")
        if arguments == ["/AUTO"]:
            arguments = ["/AUTO", target]
        elif not arguments:
            arguments = []
        result = run([sfx] + arguments, merge=True, input=answers, timeout=120, cwd=work,
                     env=dict(os.environ, TEMP=target))
        if result.returncode != code:
            problems.append("%s: exit code %d, not %d\n%s" % (what, result.returncode, code,
                                                             result.stdout.decode("utf-8", "replace")[-1500:]))
    return problems


# Folders whose names the program's own path has to survive: it learns the
# path in OEM 850 and turns it to ANSI 1252 and back before it opens itself.
OWN_FOLDERS = [
    "Pr\u00fcfung",                      # both code pages have it
    "\u0141\u00f3d\u017a",               # Łódź
    "Preis 5 \u20ac",                    # €
    "\u65e5\u672c\u8a9e",                # 日本語
    "d\u0131r",                          # dır: in OEM 850, not in ANSI 1252
]


def own_folders(dist, work):
    """The stub opens its own file from any folder it can be run from: a
    folder or file name with characters that either code page lacks must not
    make it report itself damaged."""
    archive = os.path.join(work, "own.zip")
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("inhalt.txt", b"angekommen\n")
    problems = []
    for number, folder in enumerate(OWN_FOLDERS):
        home = os.path.join(work, "own", folder)
        os.makedirs(home)
        for name in ("setup.sfx", "\u20ac-setup.sfx"):  # and a name of its own outside both
            sfx = os.path.join(home, name)
            run([os.path.join(dist, "mksfx"), "-o", sfx, "--stub", os.path.join(dist, "kelvorsfx"), archive],
                check=True)
            # A plain target folder: it is the own file's folder that counts here.
            target = os.path.join(work, "own-out", "%d-%d" % (number, len(name)))
            result = run([sfx, "/AUTO", target], merge=True, stdin=subprocess.DEVNULL, timeout=60)
            landed = os.path.join(target, "inhalt.txt")
            if (result.returncode != 0 or not os.path.isfile(landed)
                    or open(landed, "rb").read() != b"angekommen\n"):
                problems.append("%s/%s: exit code %d\n%s" % (folder, name, result.returncode,
                                                              result.stdout.decode("utf-8", "replace")[-1500:]))
    return problems


def default_folders(dist, work):
    """Where a file without a folder of its own extracts to (-auto keeps the
    settings' folder): TEMP, else TMPDIR, else /tmp, as a Linux user expects
    of a temporary folder; and a folder given in double quotes (as
    Explorer's "Copy as path" gives it) is the folder between them."""
    archive = os.path.join(work, "default.zip")
    member = "kelvor-default-%d.txt" % os.getpid()  # its own name, for /tmp is shared
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr(member, b"angekommen\n")
    plain = os.path.join(work, "default.sfx")
    run([os.path.join(dist, "mksfx"), "-o", plain, "--stub", os.path.join(dist, "kelvorsfx"), archive])
    quoted_folder = os.path.join(work, "in quotes")
    quoted = os.path.join(work, "quoted.sfx")
    run([os.path.join(dist, "mksfx"), "-o", quoted, "--stub", os.path.join(dist, "kelvorsfx"),
         "--folder", '"%s"' % quoted_folder, archive])
    base = {k: v for k, v in os.environ.items() if k not in ("TEMP", "TMPDIR")}
    base["KELVORSFX_WINDIR"] = os.path.join(work, "windows")
    tmpdir = os.path.join(work, "tmpdir")
    os.makedirs(tmpdir)
    cases = [(plain, dict(base, TEMP=os.path.join(work, "temp")), os.path.join(work, "temp")),
             (plain, dict(base, TMPDIR=tmpdir), tmpdir),
             (plain, base, "/tmp"),
             (quoted, base, quoted_folder)]
    problems = []
    for sfx, env, folder in cases:
        landed = os.path.join(folder, member)
        result = subprocess.run([sfx, "-auto"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, env=env, timeout=60, cwd=work)
        if result.returncode != 0 or not os.path.isfile(landed):
            problems.append("%s into %s: exit code %d\n%s" % (os.path.basename(sfx), folder, result.returncode,
                                                               result.stdout.decode("utf-8", "replace")[-1500:]))
        if os.path.isfile(landed):
            os.remove(landed)
    return problems


SETUP_SCRIPT = """#!/bin/sh
# Records where it runs and what it was given, plants a link to a folder
# outside, and ends with 7.
{ pwd; for a in "$@"; do printf '%s\\n' "$a"; done; } > "$PROBE_OUT"
ln -s "$OUTSIDE" planted
exit 7
"""


def installer_mode(dist, work):
    """A file made with --setup: the script from the archive (mode 0755)
    runs in a new folder under TMPDIR with the file's arguments appended, the
    file ends with its code, and the folder is gone afterwards, the link the
    script planted in it removed as a link; a damaged file ends with 2 and
    leaves no folder, a command that cannot start with 1, one that a signal
    ends with 128 + its number."""
    tree = os.path.join(work, "setup-tree")
    os.makedirs(tree)
    script = os.path.join(tree, "install.sh")
    with open(script, "w") as f:
        f.write(SETUP_SCRIPT)
    os.chmod(script, 0o755)
    with open(os.path.join(tree, "daten.txt"), "wb") as f:
        f.write(b"Daten " * 1000)
    os.chmod(os.path.join(tree, "daten.txt"), 0o640)
    outside = os.path.join(work, "setup-outside")
    os.makedirs(outside)
    with open(os.path.join(outside, "bleibt.txt"), "wb") as f:
        f.write(b"bleibt")
    stub = os.path.join(dist, "kelvorsfx")

    def build(name, command):
        path = os.path.join(work, name)
        run([os.path.join(dist, "mksfx"), "-o", path, "--stub", stub, "--setup", command, "-0",
             "-r", os.path.join(tree, "install.sh"), os.path.join(tree, "daten.txt")])
        return path

    sound = build("setup.sfx", "./install.sh --leise")
    data = open(sound, "rb").read()
    damaged = os.path.join(work, "setup-damaged.sfx")
    at = data.index(b"Daten Daten")  # a stored member's data: its CRC no longer matches
    with open(damaged, "wb") as f:
        f.write(data[:at] + b"X" + data[at + 1:])
    os.chmod(damaged, 0o755)
    damaged_stub = os.path.join(work, "setup-damaged-stub.sfx")
    at = data.index(b"PK\x03\x04") - 1  # inside the checked prefix: the settings block
    with open(damaged_stub, "wb") as f:
        f.write(data[:at] + bytes([data[at] ^ 0xFF]) + data[at + 1:])
    os.chmod(damaged_stub, 0o755)
    missing = build("setup-missing.sfx", "gibt-es-nicht.sh")
    signalled = build("setup-signal.sfx", "sh -c \"kill -TERM $$\"")

    problems = []
    for what, sfx, code, ran in (("sound", sound, 7, True), ("damaged", damaged, 2, False),
                                 ("damaged stub", damaged_stub, 2, False),
                                 ("command missing", missing, 1, False),
                                 ("ended by SIGTERM", signalled, 128 + 15, False)):
        temp = os.path.join(work, "setup-temp-" + what.replace(" ", "-"))
        os.makedirs(temp)
        probe = os.path.join(work, "setup-probe.txt")
        if os.path.exists(probe):
            os.remove(probe)
        env = dict(os.environ, TMPDIR=temp, PROBE_OUT=probe, OUTSIDE=outside)
        result = subprocess.run([sfx, "eins", "zwei"], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.STDOUT, timeout=120, env=env)
        output = result.stdout.decode("utf-8", "replace")[-1500:]
        if result.returncode != code:
            problems.append("%s: exit code %d, not %d\n%s" % (what, result.returncode, code, output))
        if os.listdir(temp):
            problems.append("%s: left in TMPDIR: %s" % (what, os.listdir(temp)))
        if ran != os.path.exists(probe):
            problems.append("%s: the command %s" % (what, "did not run" if ran else "ran"))
        if ran and os.path.exists(probe):
            lines = open(probe).read().splitlines()
            folder = lines[0] if lines else ""
            if (os.path.dirname(folder) != os.path.realpath(temp)
                    or not os.path.basename(folder).startswith("kelvorsfx-")):
                problems.append("%s: ran in %s, not a new folder under %s" % (what, folder, temp))
            if lines[1:] != ["--leise", "eins", "zwei"]:
                problems.append("%s: arguments %s" % (what, lines[1:]))
    if os.listdir(outside) != ["bleibt.txt"] or open(os.path.join(outside, "bleibt.txt"), "rb").read() != b"bleibt":
        problems.append("the planted link was followed: %s" % os.listdir(outside))
    return problems


def unattended_switches(dist, work):
    """/AUTO /OVERWRITE replaces existing files without a question and ends
    with 0; the archive's modes arrive within the umask; a run-after command
    that cannot start ends the automatic run with 1."""
    tree = os.path.join(work, "switch-tree")
    os.makedirs(tree)
    for name, mode in (("werkzeug.sh", 0o755), ("geheim.txt", 0o600), ("offen.txt", 0o666)):
        path = os.path.join(tree, name)
        with open(path, "wb") as f:
            f.write(b"neu " + name.encode())
        os.chmod(path, mode)
    stub = os.path.join(dist, "kelvorsfx")
    sfx = os.path.join(work, "switch.sfx")
    run([os.path.join(dist, "mksfx"), "-o", sfx, "--stub", stub, "-r", tree])
    broken = os.path.join(work, "switch-command.sfx")
    run([os.path.join(dist, "mksfx"), "-o", broken, "--stub", stub, "--command", "gibt-es-nicht", "-r", tree])
    problems = []
    target = os.path.join(work, "switch-out")
    os.makedirs(os.path.join(target, "switch-tree"))
    for name in ("werkzeug.sh", "geheim.txt"):
        with open(os.path.join(target, "switch-tree", name), "wb") as f:
            f.write(b"alt")
    # An answer of No waits on standard input: a question would keep the file.
    result = subprocess.run([sfx, "/auto", "/overwrite", target], input=b"n\nn\n", stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT, timeout=120)
    text = result.stdout.decode("utf-8", "replace")
    if result.returncode != 0 or "berschreiben ?" in text:
        problems.append("/AUTO /OVERWRITE: exit code %d\n%s" % (result.returncode, text[-1500:]))
    umask = os.umask(0)
    os.umask(umask)
    for name, mode in (("werkzeug.sh", 0o755), ("geheim.txt", 0o600), ("offen.txt", 0o666)):
        path = os.path.join(target, "switch-tree", name)
        if open(path, "rb").read() != b"neu " + name.encode():
            problems.append("/AUTO /OVERWRITE: %s not replaced" % name)
        if os.stat(path).st_mode & 0o7777 != mode & ~umask:
            problems.append("%s: mode %o, not %o" % (name, os.stat(path).st_mode & 0o7777, mode & ~umask))
    result = subprocess.run([broken, "/AUTO", os.path.join(work, "switch-out2")], stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
    if result.returncode != 1:
        problems.append("a command that cannot start: exit code %d, not 1" % result.returncode)
    return problems


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", required=True)
    ap.add_argument("--win32-stub", help="the Windows stub (default: kelvorsfx.exe in --dist)")
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    tree = os.path.join(args.work, "tree")
    os.makedirs(tree)
    archives, names = makers(tree, args.work)
    failures = 0
    for maker, archive in sorted(archives.items()):
        sfx = os.path.join(args.work, maker + ".sfx")
        run([os.path.join(args.dist, "mksfx"), "-o", sfx, "--stub", os.path.join(args.dist, "kelvorsfx"), archive],
            check=True)
        problems = []
        # Both stubs' files must read as ordinary archives, without a warning.
        readable = [sfx]
        exe_stub = args.win32_stub or os.path.join(args.dist, "kelvorsfx.exe")
        if os.path.exists(exe_stub):
            exe = os.path.join(args.work, maker + ".exe")
            run([os.path.join(args.dist, "mksfx"), "-o", exe, "--stub", exe_stub, archive], check=True)
            readable.append(exe)
        for f in readable:
            t = run(["unzip", "-t", f], merge=True)
            text = t.stdout.decode("utf-8", "replace")
            if t.returncode != 0 or "warning" in text.lower() or "No errors detected" not in text:
                problems.append("unzip -t %s: %s" % (os.path.basename(f), text[-500:]))
            if shutil.which("7z") and run(["7z", "t", f]).returncode != 0:
                problems.append("7z t fails on " + os.path.basename(f))
        expected = os.path.join(args.work, maker + "-unzip")
        run(["unzip", "-q", "-o", archive, "-d", expected], check=True)
        actual = os.path.join(args.work, maker + "-stub")
        result = run([sfx, "/AUTO", actual], merge=True, stdin=subprocess.DEVNULL, timeout=120)
        problems += compare(expected, actual, names)
        if result.returncode != 0:
            problems.append("exit code %d" % result.returncode)
        if problems:
            failures += 1
            print("FAIL", maker)
            for p in problems:
                print("   ", p)
            print(result.stdout.decode("utf-8", "replace")[-3000:])
        else:
            print("ok  ", maker)
    problems = exit_codes(args.dist, args.work)
    for p in problems:
        print("FAIL exit codes:", p)
    if not problems:
        print("ok   exit codes")
    own = own_folders(args.dist, args.work)
    for p in own:
        print("FAIL own folder:", p)
    if not own:
        print("ok   own folders")
    defaults = default_folders(args.dist, args.work)
    for p in defaults:
        print("FAIL default folder:", p)
    if not defaults:
        print("ok   default folders")
    installer = installer_mode(args.dist, args.work) + unattended_switches(args.dist, args.work)
    for p in installer:
        print("FAIL installer mode:", p)
    if not installer:
        print("ok   installer mode and unattended switches")
    return 1 if failures or problems or own or defaults or installer else 0

if __name__ == "__main__":
    sys.exit(main())
