#!/usr/bin/env python3
"""Starts the Windows stub under DOSBox and checks what its DOS part prints.

DOS runs the program between the MZ header and the PE headers; ours must
print the self-extractor's notice through function 09h and end with exit
code 1 (4C01h). With --mksfx the same holds for a self-extracting file made
from the stub: the builder must leave the DOS part alone. DOSBox runs without a screen (SDL's dummy drivers); the
notice is redirected into a file on the mounted folder, the exit code is
turned into a file by a batch file.

Exit code 77 (ctest's skip) when dosbox is not installed.
"""
import argparse
import os
import shutil
import subprocess
import sys
import zipfile

NOTICE = (b"Dies ist eine Kelvor Self-Extractor ZIP-Datei. Zum Entpacken fuehren\r\n"
          b"Sie sie unter Windows aus oder verwenden Sie ein Unzip Programm, wie z.B.\r\n"
          b"Kelvor oder PKUNZIP.")
SKIP = 77


def run_under_dos(dosbox, exe, work):
    """The failures seen when DOSBox starts `exe`; empty when all is well."""
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copyfile(exe, os.path.join(work, "KELVOR.EXE"))  # DOS wants an 8.3 name
    # DOSBox opens a redirection before it evaluates IF, so the exit code is
    # told apart by jumps in a batch file.
    with open(os.path.join(work, "RUN.BAT"), "w", newline="\r\n") as f:
        f.write("KELVOR.EXE > OUT.TXT\n"
                "IF ERRORLEVEL 2 GOTO other\n"
                "IF ERRORLEVEL 1 GOTO one\n"
                "ECHO zero> RC.TXT\n"
                "GOTO end\n"
                ":one\n"
                "ECHO one> RC.TXT\n"
                "GOTO end\n"
                ":other\n"
                "ECHO other> RC.TXT\n"
                ":end\n")
    conf = os.path.join(work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[autoexec]\n"
                "mount c \"%s\"\n"
                "c:\n"
                "CALL RUN.BAT\n"
                "exit\n" % work)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run([dosbox, "-conf", conf, "-noconsole"], env=env, cwd=work,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def found(name):
        for entry in os.listdir(work):  # DOSBox may write the name in either case
            if entry.upper() == name:
                return os.path.join(work, entry)
        return None

    out = found("OUT.TXT")
    if not out:
        return ["DOSBox wrote no OUT.TXT: the DOS part did not run"]
    with open(out, "rb") as f:
        printed = f.read()
    failures = []
    if printed != NOTICE:
        failures.append("printed %r, expected %r" % (printed, NOTICE))
    rc = found("RC.TXT")
    code = open(rc, "rb").read().strip() if rc else b"(not run)"
    if code != b"one":
        failures.append("exit code: %s, expected one" % code.decode("ascii", "replace"))
    return failures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="the Windows stub (kelvorsfx.exe)")
    parser.add_argument("--work", required=True, help="scratch folder")
    parser.add_argument("--mksfx", help="the builder: also check a self-extracting file")
    args = parser.parse_args()

    dosbox = shutil.which("dosbox")
    if not dosbox:
        print("SKIP: dosbox is not installed (scripts/setup.sh installs it)")
        return SKIP
    programs = [("the stub", args.exe)]
    if args.mksfx:
        programs.append(("a self-extracting file", os.path.join(args.work, "sfx.exe")))
    for path in [args.exe] + ([args.mksfx] if args.mksfx else []):
        if not os.path.isfile(path):
            print("FAIL: %s is missing; build both trees first (scripts/build.sh)" % path)
            return 1

    os.makedirs(args.work, exist_ok=True)
    if args.mksfx:
        archive = os.path.join(args.work, "inhalt.zip")
        with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
            z.writestr("liesmich.txt", "Inhalt\r\n" * 100)
        subprocess.run([args.mksfx, "-o", programs[1][1], "--stub", args.exe, archive],
                       check=True, stdout=subprocess.DEVNULL)

    failed = False
    for what, exe in programs:
        for failure in run_under_dos(dosbox, exe, os.path.join(args.work, "dos")):
            print("FAIL (%s): %s" % (what, failure))
            failed = True
    if not failed:
        print("OK: the DOS part prints the notice and ends with exit code 1")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
