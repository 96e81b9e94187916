#!/usr/bin/env python3
"""The Linux stub opens its own file from any folder it can be run from.

The program learns its own path in the OEM code page and turns it to ANSI
and back before it opens the file; a folder whose name holds characters
that either code page lacks (a user's name in Polish, a euro sign, Japanese,
or the dotless i that OEM 850 has and ANSI 1252 has not) must not make it
report a damaged file. Each self-extracting file runs unattended from such
a folder and must extract its member.
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile

FOLDERS = [
    "Pr\u00fcfung",                      # both code pages have it: the control case
    "\u0141\u00f3d\u017a",               # Łódź
    "Preis 5 \u20ac",                    # €
    "\u65e5\u672c\u8a9e",                # 日本語
    "d\u0131r",                          # dır: in OEM 850, not in ANSI 1252
]
DAMAGED = "Dateikopf ung\u00fcltig"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dist", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    archive = os.path.join(args.work, "a.zip")
    with zipfile.ZipFile(archive, "w") as z:
        z.writestr("inhalt.txt", b"angekommen\n")
    failures = 0
    for number, folder in enumerate(FOLDERS):
        home = os.path.join(args.work, folder)
        os.makedirs(home)
        for name in ("setup.sfx", "\u20ac-setup.sfx"):  # and a name of its own outside both
            sfx = os.path.join(home, name)
            subprocess.run([os.path.join(args.dist, "mksfx"), "-o", sfx, "--stub",
                            os.path.join(args.dist, "kelvorsfx"), archive],
                           check=True, stdout=subprocess.DEVNULL)
            # The target folder is plain: it is the own file's folder that counts here.
            target = os.path.join(args.work, "out", "%d-%d" % (number, len(name)))
            result = subprocess.run([sfx, "/AUTO", target], stdin=subprocess.DEVNULL,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            text = result.stdout.decode("utf-8", "replace")
            landed = os.path.join(target, "inhalt.txt")
            ok = (os.path.isfile(landed) and open(landed, "rb").read() == b"angekommen\n"
                  and DAMAGED not in text and result.returncode == 0)
            print("ok  " if ok else "FAIL", os.path.join(folder, name))
            if not ok:
                failures += 1
                print(text[-2000:])
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
