#!/usr/bin/env python3
"""Starts the Windows stub under DOSBox and checks what its DOS part prints.

DOS runs the program between the MZ header and the PE headers; ours must
print the self-extractor's notice through function 09h and end with exit
code 1 (4C01h). DOSBox runs without a screen (SDL's dummy drivers); the
notice is redirected into a file on the mounted folder, the exit code is
turned into a file by a batch file.

Exit code 77 (ctest's skip) when dosbox is not installed.
"""
import argparse
import os
import shutil
import subprocess
import sys

NOTICE = (b"Dies ist eine Kelvor Self-Extractor ZIP-Datei. Zum Entpacken fuehren\r\n"
          b"Sie sie unter Windows aus oder verwenden Sie ein Unzip Programm, wie z.B.\r\n"
          b"Kelvor oder PKUNZIP.")
SKIP = 77


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True, help="the Windows stub (kelvorsfx.exe)")
    parser.add_argument("--work", required=True, help="scratch folder, mounted as C:")
    args = parser.parse_args()

    dosbox = shutil.which("dosbox")
    if not dosbox:
        print("SKIP: dosbox is not installed (scripts/setup.sh installs it)")
        return SKIP
    if not os.path.isfile(args.exe):
        print("FAIL: %s is missing; build the Windows stub first (scripts/build.sh)" % args.exe)
        return 1

    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    shutil.copyfile(args.exe, os.path.join(args.work, "KELVOR.EXE"))  # DOS wants an 8.3 name
    # DOSBox opens a redirection before it evaluates IF, so the exit code is
    # told apart by jumps in a batch file.
    with open(os.path.join(args.work, "RUN.BAT"), "w", newline="\r\n") as f:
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
    conf = os.path.join(args.work, "dosbox.conf")
    with open(conf, "w") as f:
        f.write("[autoexec]\n"
                "mount c \"%s\"\n"
                "c:\n"
                "CALL RUN.BAT\n"
                "exit\n" % args.work)
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run([dosbox, "-conf", conf, "-noconsole"], env=env, cwd=args.work,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    def found(name):
        for entry in os.listdir(args.work):  # DOSBox may write the name in either case
            if entry.upper() == name:
                return os.path.join(args.work, entry)
        return None

    out = found("OUT.TXT")
    if not out:
        print("FAIL: DOSBox wrote no OUT.TXT: the DOS part did not run")
        return 1
    with open(out, "rb") as f:
        printed = f.read()
    failures = []
    if printed != NOTICE:
        failures.append("printed %r, expected %r" % (printed, NOTICE))
    rc = found("RC.TXT")
    code = open(rc, "rb").read().strip() if rc else b"(not run)"
    if code != b"one":
        failures.append("exit code: %s, expected one" % code.decode("ascii", "replace"))
    for failure in failures:
        print("FAIL: " + failure)
    if not failures:
        print("OK: the DOS part prints the notice and ends with exit code 1")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
