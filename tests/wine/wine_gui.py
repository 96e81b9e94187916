#!/usr/bin/env python3
"""The Windows stub's real dialog under Wine, driven as a person would.

Each scenario builds a self-extracting file with mksfx from a small tree or
archive, starts it under Wine on an Xvfb display of its own, finds its
windows by their captions with xdotool ("Kelvor Self-Extractor [NAME]" for
the dialog, "Kelvor Self-Extractor" for the message boxes), types and
clicks, and checks the files on disk afterwards.

Wine runs without a window manager, so every top-level window (the dialog,
each message box) is an X window of its own that xdotool can find and send
keys to; the windows' child controls are drawn inside them. The prefix
lets Wine draw the windows' frames and captions itself (X11 driver
"Managed"="N"), so that the screenshots show them.

The GUI tests use a Wine prefix of their own, one per build tree (--prefix),
held under a lock for the whole scenario: the wineserver that a scenario ends
at its close serves nothing else, and a desktop left over from a headless
test run cannot capture their windows.

Exit code 77 (ctest's skip) when Wine, Xvfb or xdotool are not installed.

Usage: wine_gui.py SCENARIO --mksfx PATH --stub PATH --work DIR [--prefix DIR] [--shots DIR]
                   [--mksfx-exe PATH]
"""
import argparse
import fcntl
import glob
import os
import random
import re
import shutil
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from script_support import RewrittenFile, write_tree  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SCRIPTS = os.path.join(ROOT, "scripts")
SKIP = 77
TITLE = "Kelvor Self-Extractor"
WAIT = 60  # seconds for a window or an exit; Wine's first start in a prefix is slow
CJK_FONT = "WenQuanYi Micro Hei"  # fonts-wqy-microhei


class Failure(Exception):
    pass


def windows_path(path):
    """A Linux path as Wine's drive Z: shows it."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Session:
    """An Xvfb display, the GUI prefix, and the programs started on them."""

    def __init__(self, work, prefix):
        self.work = work
        os.makedirs(os.path.dirname(prefix), exist_ok=True)
        self.lock = open(prefix + ".lock", "w")
        fcntl.flock(self.lock, fcntl.LOCK_EX)  # one scenario at a time per prefix
        out = subprocess.run(["bash", os.path.join(SCRIPTS, "xvfb-start.sh")],
                             check=True, capture_output=True, text=True).stdout.split()
        self.display, self.xvfb_pid = out[0], int(out[1])
        self.env = dict(os.environ, DISPLAY=self.display, WINEPREFIX=prefix)
        # English buttons (the answers below are their mnemonics), UTF-8 names on disk.
        self.env["LC_ALL"] = "C.UTF-8"
        self.programs = []
        self.prepare_prefix()

    def prepare_prefix(self):
        """The GUI prefix, made on first use, with frames drawn by Wine and a
        CJK font where Windows has its East Asian dialog fonts."""
        prefix = self.env["WINEPREFIX"]
        subprocess.run(["bash", "-c", '. "$0/wine-env.sh" && wine_prefix_ready', SCRIPTS],
                       env=self.env, check=True)
        settings = ""
        for hive in ("user.reg", "system.reg"):
            with open(os.path.join(prefix, hive), encoding="utf-8", errors="replace") as f:
                settings += f.read()
        added = False
        if '"Managed"="N"' not in settings:
            self.reg_add("HKCU\\Software\\Wine\\X11 Driver", "Managed", "N")
            added = True
        # A Wine prefix has none of the fonts that Windows links its dialog
        # font to for Chinese, Japanese and Korean (MS UI Gothic, SimSun ...):
        # the one that scripts/setup.sh installs stands in for them.
        if '"MS UI Gothic"="%s"' % CJK_FONT not in settings:
            for face in ("MS UI Gothic", "SimSun", "PMingLiU", "Gulim"):
                self.reg_add("HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", face,
                             CJK_FONT)
            added = True
        if added:
            subprocess.run(["wineserver", "-w"], env=self.env)

    def reg_add(self, key, name, value):
        subprocess.run(["wine", "reg", "add", key, "/v", name, "/d", value, "/f"], env=self.env,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def start(self, exe, *args):
        log = open(os.path.join(self.work, "wine-%d.log" % len(self.programs)), "wb")
        proc = subprocess.Popen(["bash", os.path.join(SCRIPTS, "wine-run.sh"), exe] + list(args),
                                env=self.env, stdout=log, stderr=subprocess.STDOUT)
        self.programs.append(proc)
        return proc

    def xdotool(self, *args, check=True):
        result = subprocess.run(["xdotool"] + list(args), env=self.env,
                                capture_output=True, text=True)
        if check and result.returncode != 0:
            raise Failure("xdotool %s: %s" % (" ".join(args), result.stderr.strip()))
        return result.stdout

    def visible(self, caption):
        """Ids of the mapped windows whose caption is exactly `caption`."""
        pattern = "^" + re.escape(caption) + "$"
        out = self.xdotool("search", "--onlyvisible", "--name", pattern, check=False)
        return [w for w in out.split()]

    def wait_window(self, caption, timeout=WAIT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            found = self.visible(caption)
            if found:
                time.sleep(0.3)  # let the window finish painting and take input
                return found[0]
            time.sleep(0.2)
        raise Failure("no window %r within %d s" % (caption, timeout))

    def wait_gone(self, window, caption, timeout=WAIT):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if window not in self.visible(caption):
                return
            time.sleep(0.2)
        raise Failure("window %r stayed open" % caption)

    def keys(self, window, *keys):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("key", "--delay", "50", *keys)

    def type(self, window, text):
        self.xdotool("windowfocus", "--sync", window)
        self.xdotool("type", "--delay", "20", text)

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", window, str(x), str(y))
        self.xdotool("click", "1")

    def shot(self, path):
        """The screen, cut to what is drawn on it (no window manager, black around)."""
        subprocess.run(["import", "-window", "root", "-trim", "+repage", path],
                       env=self.env, check=True)

    def wait_exit(self, proc, timeout=WAIT):
        try:
            return proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end within %d s" % timeout)

    def close(self):
        for proc in self.programs:
            if proc.poll() is None:
                proc.kill()
                proc.wait()
        # The prefix is ours alone: end its server and whatever it still runs.
        subprocess.run(["wineserver", "-k"], env=self.env, stderr=subprocess.DEVNULL)
        subprocess.run(["bash", os.path.join(SCRIPTS, "xvfb-stop.sh"), str(self.xvfb_pid)])
        self.lock.close()


# Fixtures -----------------------------------------------------------------

def make_tree(root):
    """A few files: text, a binary with every byte value, a German name, a subfolder."""
    return write_tree(root, {
        "liesmich.txt": b"Kelvor Self-Extractor\r\nzweite Zeile\r\n",
        "daten/zahlen.bin": bytes(range(256)) * 40,
        "daten/Gr\u00fc\u00dfe \u00e4\u00f6\u00fc.txt": "Gr\u00fc\u00dfe".encode("cp1252"),
        "leer.txt": b"",
    })


def mksfx(args, out, *options):
    cmd = [args.mksfx, "-o", out, "--stub", args.stub] + list(options)
    result = subprocess.run(cmd, capture_output=True, text=True, cwd=args.work)
    if result.returncode != 0:
        raise Failure("mksfx failed: %s %s" % (result.stdout, result.stderr))


def check_files(out, files, prefix="tree", changed=None):
    """Every file of the tree under out/prefix, with the bytes expected."""
    changed = changed or {}
    problems = []
    for name, data in files.items():
        path = os.path.join(out, prefix, name)
        want = changed.get(name, data)
        if not os.path.isfile(path):
            problems.append("missing: %s" % path)
        elif open(path, "rb").read() != want:
            problems.append("wrong content: %s" % path)
    if problems:
        raise Failure("; ".join(problems))


def sfx_with_tree(args, name="setup.exe", *options):
    tree = os.path.join(args.work, "tree")
    files = make_tree(tree)
    exe = os.path.join(args.work, name)
    mksfx(args, exe, *(list(options) + ["-r", "tree"]))
    return exe, files


def big_archive(args, count, size):
    """An archive of `count` members of `size` bytes each, deflated, that takes a while."""
    path = os.path.join(args.work, "big.zip")
    rng = random.Random(1)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for i in range(count):
            # Half random, half text: neither stored nor trivially packed.
            body = rng.randbytes(size // 2) + b"x" * (size - size // 2)
            z.writestr("gross/teil%05d.bin" % i, body)
    return path


# Scenarios ----------------------------------------------------------------

def scenario_unzip(args, s):
    """Type a folder, tick the overwrite box, press Enter: files land, one is overwritten."""
    exe, files = sfx_with_tree(args, "setup.exe", "--folder", "C:\\nicht-hier")
    out = os.path.join(args.work, "ziel")
    os.makedirs(os.path.join(out, "tree"))
    with open(os.path.join(out, "tree", "liesmich.txt"), "wb") as f:
        f.write(b"alt")  # overwritten without a question: the box is ticked
    proc = s.start(exe)
    dialog = s.wait_window("%s [setup.exe]" % TITLE)
    s.type(dialog, windows_path(out))  # the folder text is selected: typing replaces it
    s.keys(dialog, "Tab", "space")     # IDC_OVERWRITE follows the folder in the tab order
    if args.shots:
        s.shot(os.path.join(args.shots, "wine-dialog.png"))
    s.keys(dialog, "Return")           # "&Unzip" is the default button
    box = s.wait_window(TITLE)         # "N Dateien erfolgreich mit Unzip entpackt"
    check_files(out, files)
    s.keys(box, "Return")
    s.wait_gone(box, TITLE)
    if not s.visible("%s [setup.exe]" % TITLE):
        raise Failure("the dialog closed after a successful run")
    s.keys(dialog, "Escape")           # "Sch&ließen"
    code = s.wait_exit(proc)
    if code != 0:
        raise Failure("exit code %d" % code)


def scenario_overwrite_prompt(args, s):
    """Without the box ticked each existing file is asked about: Yes replaces, No keeps."""
    exe, files = sfx_with_tree(args)
    out = os.path.join(args.work, "ziel")
    os.makedirs(os.path.join(out, "tree", "daten"))
    with open(os.path.join(out, "tree", "liesmich.txt"), "wb") as f:
        f.write(b"alt 1")
    with open(os.path.join(out, "tree", "daten", "zahlen.bin"), "wb") as f:
        f.write(b"alt 2")
    proc = s.start(exe)
    dialog = s.wait_window("%s [setup.exe]" % TITLE)
    s.type(dialog, windows_path(out))
    s.keys(dialog, "Return")
    # The members come in archive order: Yes to the first question, No to the second.
    for answer in ("y", "n"):
        box = s.wait_window(TITLE)
        s.keys(box, answer)
        s.wait_gone(box, TITLE)
    done = s.wait_window(TITLE)  # the summary
    s.keys(done, "Return")
    s.wait_gone(done, TITLE)
    s.keys(dialog, "Escape")
    code = s.wait_exit(proc)
    if code != 0:
        raise Failure("exit code %d" % code)
    old = {"liesmich.txt": b"alt 1", "daten/zahlen.bin": b"alt 2"}
    asked = [n[len("tree/"):] for n in member_order(exe) if n[len("tree/"):] in old]
    check_files(out, files, changed={asked[1]: old[asked[1]]})  # the first was replaced


def scenario_status(args, s):
    """The status line ends as the program set it last: while the overwrite
    question for the last member is open it names the member before (each
    member's name replaced the one before), and after the run it shows the
    count. The members hold 2 bytes in all, so the meter never replaces the
    status line (a third of the total is 0)."""
    tree = os.path.join(args.work, "tree")
    files = write_tree(tree, {"eins.txt": b"1", "zwei.txt": b"", "drei.txt": b"3"})
    exe = os.path.join(args.work, "status.exe")
    mksfx(args, exe, "-r", "tree")
    order = [n for n in member_order(exe) if not n.endswith("/")]
    asked = order[-1][len("tree/"):]
    out = os.path.join(args.work, "ziel")
    os.makedirs(os.path.join(out, "tree"))
    with open(os.path.join(out, "tree", asked), "wb") as f:
        f.write(b"alt")
    reader = dialog_texts_reader(args)
    proc = s.start(exe)
    dialog = s.wait_window("%s [status.exe]" % TITLE)
    s.type(dialog, windows_path(out))
    s.keys(dialog, "Return")
    box = s.wait_window(TITLE)  # the question about the last member
    texts = read_dialog(s, reader, TITLE + " [", os.path.join(args.work, "asked.txt"))
    before = os.path.basename(order[-2])
    if texts.get(109) != "Dekomprimiere " + before:
        raise Failure("while the question is open the status line reads %r, not the name of %s"
                      % (texts.get(109), before))
    s.keys(box, "n")
    s.wait_gone(box, TITLE)
    done = s.wait_window(TITLE)
    texts = read_dialog(s, reader, TITLE + " [", os.path.join(args.work, "done.txt"))
    if texts.get(109) != "%d Dateien erfolgreich mit Unzip entpackt" % (len(files) - 1):
        raise Failure("after the run the status line reads %r" % texts.get(109))
    s.keys(done, "Return")
    s.wait_gone(done, TITLE)
    s.keys(dialog, "Escape")
    code = s.wait_exit(proc)
    if code != 0:
        raise Failure("exit code %d" % code)
    check_files(out, files, changed={asked: b"alt"})


def member_order(exe):
    with zipfile.ZipFile(exe) as z:
        return [i.filename for i in z.infolist()]


class LongRun:
    """A run of 600 members of 1 MB each under way in the dialog, from the
    moment `members` of them are on disk; big enough to act on while it runs
    (the stub writes 150 MB in about a second under Wine) and for the dialog
    to show its meter (less than a third is written after 500 ms)."""
    count, size = 600, 1024 * 1024

    def __init__(self, args, s, members):
        self.archive = big_archive(args, self.count, self.size)
        self.exe = os.path.join(args.work, "gross.exe")
        mksfx(args, self.exe, self.archive)
        self.out = os.path.join(args.work, "ziel")
        self.folder = os.path.join(self.out, "gross")
        self.proc = s.start(self.exe)
        self.dialog = s.wait_window("%s [gross.exe]" % TITLE)
        s.type(self.dialog, windows_path(self.out))
        s.keys(self.dialog, "Return")
        self.wait_for(members)

    def written(self):
        return len(os.listdir(self.folder)) if os.path.isdir(self.folder) else 0

    def wait_for(self, members):
        deadline = time.time() + WAIT
        while self.written() < members and time.time() < deadline:
            time.sleep(0.05)
        return self.written() >= members

    def abandoned(self, s):
        """After Yes: the program ends with 0, with members left unwritten and no box open."""
        code = s.wait_exit(self.proc)  # an abandoned run ends the dialog and the program
        if code != 0:
            raise Failure("exit code %d" % code)
        if self.written() >= self.count:
            raise Failure("every member was written: the run was not cancelled (%d)" % self.written())
        if s.visible(TITLE):
            raise Failure("a box was left open")
        for big in (self.archive, self.exe, self.out):  # some 800 MB; kept only when the scenario fails
            shutil.rmtree(big) if os.path.isdir(big) else os.remove(big)


def scenario_cancel(args, s):
    """Click during a long run: No goes on, Yes abandons the run and ends the dialog."""
    run = LongRun(args, s, 20)
    time.sleep(0.7)  # past the meter's decision at 500 ms
    s.click(run.dialog, 40, 20)  # on the prompt text: a click in the dialog asks to cancel
    box = s.wait_window(TITLE)
    if args.shots:
        s.shot(os.path.join(args.shots, "wine-cancel.png"))
    paused = run.written()  # the run waits while the question is open
    s.keys(box, "n")  # No (the default): the run goes on
    s.wait_gone(box, TITLE)
    if not run.wait_for(paused + 3):
        raise Failure("the run did not go on after No")
    if args.shots:
        s.shot(os.path.join(args.shots, "wine-meter.png"))
    s.click(run.dialog, 40, 20)
    box = s.wait_window(TITLE)
    s.keys(box, "y")
    run.abandoned(s)


def scenario_close(args, s):
    """Alt+F4 during a long run: the cancel question comes, No goes on, Yes
    abandons the run; no summary box, the program ends."""
    run = LongRun(args, s, 10)
    s.keys(run.dialog, "alt+F4")
    box = s.wait_window(TITLE, timeout=15)
    if not s.visible("%s [gross.exe]" % TITLE):
        raise Failure("the dialog closed under the run")
    paused = run.written()
    s.keys(box, "n")
    s.wait_gone(box, TITLE)
    if not run.wait_for(paused + 3):
        raise Failure("the run did not go on after No")
    s.keys(run.dialog, "alt+F4")
    box = s.wait_window(TITLE, timeout=15)
    s.keys(box, "y")
    run.abandoned(s)


def scenario_exitcodes(args, s):
    """/AUTO reports through the exit code whether every member was extracted:
    0 all, 1 the run failed, 2 the file is damaged, 3 members were skipped; an
    interactive run ends with 0 whatever happened."""
    exe, files = sfx_with_tree(args, "codes.exe")
    data = open(exe, "rb").read()
    damaged = os.path.join(args.work, "damaged.exe")
    at = data.index(b"Gr\xfc\xdfe")  # a stored member's data: its CRC no longer matches
    with open(damaged, "wb") as f:
        f.write(data[:at] + b"X" + data[at + 1:])
    out = os.path.join(args.work, "ziel")

    def auto(program, answer=None):
        proc = s.start(program, "/AUTO", windows_path(out))
        if answer:
            box = s.wait_window(TITLE)
            s.keys(box, answer)
        return s.wait_exit(proc)

    problems = []
    code = auto(exe)
    if code != 0:
        problems.append("sound file: exit code %d" % code)
    shutil.rmtree(out)
    os.makedirs(os.path.join(out, "tree"))
    with open(os.path.join(out, "tree", "liesmich.txt"), "wb") as f:
        f.write(b"alt")
    code = auto(exe, "n")  # the one existing file is asked about, No keeps it
    if code != 3:
        problems.append("a member kept: exit code %d, not 3" % code)
    shutil.rmtree(out)
    code = auto(damaged, "Return")  # the CRC message, then the program ends
    if code != 2:
        problems.append("damaged archive: exit code %d, not 2" % code)
    shutil.rmtree(out)
    proc = s.start(damaged)
    dialog = s.wait_window("%s [damaged.exe]" % TITLE)
    s.type(dialog, windows_path(out))
    s.keys(dialog, "Return")
    box = s.wait_window(TITLE)
    s.keys(box, "Return")
    code = s.wait_exit(proc)
    if code != 0:
        problems.append("damaged archive, interactive: exit code %d, not 0" % code)
    if problems:
        raise Failure("; ".join(problems))


def scenario_names(args, s):
    """Names with characters of OEM 850 that ANSI 1252 lacks (dotless i, box
    drawing), and beyond both, land as they are, folder and file alike."""
    names = ["d\u0131r/x.txt", "Tabelle\u25001.txt", "\u65e5\u672c/\u0416.txt"]
    archive = os.path.join(args.work, "namen.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for name in names:
            z.writestr(name, name.encode("utf-8"))  # a UTF-8 name, which mksfx stores so with bit 11
    exe = os.path.join(args.work, "namen.exe")
    mksfx(args, exe, archive)
    out = os.path.join(args.work, "ziel")
    code = s.wait_exit(s.start(exe, "/AUTO", windows_path(out)))
    found = sorted(os.path.relpath(os.path.join(d, f), out) for d, _, fs in os.walk(out) for f in fs)
    if code != 0 or found != sorted(names):
        raise Failure("exit code %d, files %s" % (code, found))


def scenario_auto(args, s):
    """/AUTO folder: no input at all; the files land and the program ends by
    itself; a folder in double quotes lands between them."""
    # Blanks in the program's name (quoted on the command line) and in the
    # folder, which takes the rest of the command tail; the 3-D controls are
    # asked for, and Wine has no such library for a 32-bit program.
    exe, files = sfx_with_tree(args, "auto mit leer.exe", "--3d")
    out = os.path.join(args.work, "automatisch entpackt")
    proc = s.start(exe, "/AUTO", windows_path(out))
    code = s.wait_exit(proc)
    if code != 0:
        raise Failure("exit code %d" % code)
    check_files(out, files)
    if s.visible(TITLE) or s.visible("%s [auto mit leer.exe]" % TITLE):
        raise Failure("a window stayed open in auto mode")
    # A folder in the quotes that Explorer's "Copy as path" gives, kept by
    # -auto from the settings: the folder between them.
    quoted = os.path.join(args.work, "in Anf\u00fchrungszeichen")
    exe, files = sfx_with_tree(args, "zitiert.exe", "--folder", '"%s"' % windows_path(quoted))
    code = wait_exit_or_box(s, s.start(exe, "-auto"), TITLE)
    if code != 0:
        raise Failure("the quoted folder: exit code %d" % code)
    check_files(quoted, files)


def scenario_dates(args, s):
    """Members whose DOS date Windows cannot represent (date 0; month 13) are
    extracted, and so is every member after them: a refused date is no write
    error."""
    archive = os.path.join(args.work, "dates.zip")
    members = {"null.txt": b"Datum 0\r\n", "monat13.txt": b"Monat 13\r\n", "danach.txt": b"danach\r\n"}
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
        for name, data in members.items():
            z.writestr(zipfile.ZipInfo(name, date_time=(2021, 6, 15, 12, 30, 10)), data)
    data = bytearray(open(archive, "rb").read())
    dates = {b"null.txt": 0, b"monat13.txt": (41 << 9) | (13 << 5) | 1}
    for signature, date_at, name_at in ((b"PK\x03\x04", 12, 30), (b"PK\x01\x02", 14, 46)):
        at = data.find(signature)
        while at >= 0:
            for name, date in dates.items():
                if data[at + name_at:at + name_at + len(name)] == name:
                    data[at + date_at:at + date_at + 2] = date.to_bytes(2, "little")
            at = data.find(signature, at + 4)
    open(archive, "wb").write(bytes(data))
    exe = os.path.join(args.work, "dates.exe")
    mksfx(args, exe, archive)
    out = os.path.join(args.work, "ziel")
    code = s.wait_exit(s.start(exe, "/AUTO", windows_path(out)))
    if code != 0:
        raise Failure("exit code %d" % code)
    check_files(out, members, prefix="")


def scenario_makers(args, s):
    """Archives of Info-ZIP zip (stored, deflated), 7z, bsdtar and Python's
    zipfile, extracted unattended by the Windows stub: the same files, bytes
    and times as the standard unzip gives."""
    sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
    import e2e  # the Linux end-to-end test's fixtures and comparison
    tree = os.path.join(args.work, "makers-tree")
    shutil.rmtree(tree, ignore_errors=True)
    os.makedirs(tree)
    archives, names = e2e.makers(tree, args.work)
    problems = []
    for maker, archive in sorted(archives.items()):
        exe = os.path.join(args.work, maker + ".exe")
        mksfx(args, exe, archive)
        expected = os.path.join(args.work, maker + "-unzip")
        actual = os.path.join(args.work, maker + "-stub")
        for folder in (expected, actual):
            shutil.rmtree(folder, ignore_errors=True)
        subprocess.run(["unzip", "-q", "-o", archive, "-d", expected], check=True)
        code = s.wait_exit(s.start(exe, "/AUTO", windows_path(actual)))
        found = e2e.compare(expected, actual, names)
        if code != 0:
            found.append("exit code %d" % code)
        problems += ["%s: %s" % (maker, p) for p in found]
    if problems:
        raise Failure("; ".join(problems))


def make_certificate(folder):
    """A self-signed code-signing certificate made for the test."""
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=Kelvor Test Publisher", "-addext", "extendedKeyUsage=codeSigning"],
                   check=True, capture_output=True)
    return key, cert


def scenario_signed(args, s):
    """A file signed with osslsigncode verifies and extracts unattended; one
    byte changed in its image makes it refuse to run with the damaged-stub
    message and extract nothing."""
    if not shutil.which("osslsigncode") or not shutil.which("openssl"):
        raise Failure("osslsigncode or openssl is missing (scripts/setup.sh installs them)")
    exe, files = sfx_with_tree(args, "unsigniert.exe")
    key, cert = make_certificate(args.work)
    signed = os.path.join(args.work, "signiert.exe")
    subprocess.run(["osslsigncode", "sign", "-certs", cert, "-key", key, "-n", "Kelvor test",
                    "-in", exe, "-out", signed], check=True, capture_output=True)
    verify = subprocess.run(["osslsigncode", "verify", "-CAfile", cert, signed], capture_output=True, text=True)
    if verify.returncode != 0:
        raise Failure("osslsigncode verify: %s" % verify.stdout)
    out = os.path.join(args.work, "aus signiert")
    code = s.wait_exit(s.start(signed, "/AUTO", windows_path(out)))
    if code != 0:
        raise Failure("the signed file ended with exit code %d" % code)
    check_files(out, files)

    data = bytearray(open(signed, "rb").read())
    data[0x600] ^= 0x01  # in the first section, far from the fields that signing writes
    damaged = os.path.join(args.work, "beschaedigt.exe")
    with open(damaged, "wb") as f:
        f.write(data)
    out = os.path.join(args.work, "aus beschaedigt")
    s.env["WINEDEBUG"] = "-all,trace+msgbox"  # Wine logs the text of each message box
    try:
        proc = s.start(damaged, "/AUTO", windows_path(out))
    finally:
        del s.env["WINEDEBUG"]
    box = s.wait_window(TITLE)
    s.keys(box, "Return")
    code = s.wait_exit(proc)
    log = open(os.path.join(args.work, "wine-%d.log" % (len(s.programs) - 1)), "rb").read().decode("latin-1")
    # Wine writes the characters beyond ASCII as \XXXX (hexadecimal UTF-16).
    texts = re.sub(r"\\([0-9a-f]{4})", lambda m: chr(int(m.group(1), 16)), log)
    if "Kelvor Self-Extractor-Dateikopf ung\u00fcltig." not in texts:
        raise Failure("the damaged file did not say its stub is damaged: %r" % log[-500:])
    if os.path.exists(out):
        raise Failure("the damaged file extracted into %s (exit code %d)" % (out, code))


def scenario_mksfx_exe(args, s):
    """mksfx.exe under Wine: names beyond the ANSI code page on the command
    line, on disk and in the output's own name, a file that the stub
    extracts, the same bytes as the Linux mksfx where no compression is
    involved, and --info."""
    if not os.path.isfile(args.mksfx_exe):
        raise Failure("%s is missing; build the cross tree first" % args.mksfx_exe)
    source = os.path.join(args.work, "Quelle \u65e5\u672c")  # Japanese: no place in 1252 or 850
    files = make_tree(os.path.join(source, "tree"))
    with open(os.path.join(source, "tree", "\u65e5\u672c.txt"), "wb") as f:
        f.write(b"japanisch")
    files["\u65e5\u672c.txt"] = b"japanisch"

    def run_exe(*options):
        result = subprocess.run(["bash", os.path.join(SCRIPTS, "wine-run.sh"), args.mksfx_exe] + list(options),
                                env=s.env, capture_output=True, cwd=args.work)
        return result.returncode, (result.stdout + result.stderr).decode("utf-8", "replace")

    exe = os.path.join(args.work, "Ausgabe \u00fc \u65e5\u672c.exe")
    code, text = run_exe("-o", windows_path(exe), "--stub", windows_path(args.stub),
                         "-r", windows_path(os.path.join(source, "tree")))
    if code != 0 or not os.path.isfile(exe):
        raise Failure("mksfx.exe -r failed (%d): %s" % (code, text))
    code, text = run_exe("--info", windows_path(exe))
    if code != 0 or "verifies" not in text or "\nsound" not in text or "tree/\u65e5\u672c.txt" not in text:
        raise Failure("mksfx.exe --info: %s" % text)
    out = os.path.join(args.work, "ziel")
    code = s.wait_exit(s.start(exe, "/AUTO", windows_path(out)))
    if code != 0:
        raise Failure("the file made by mksfx.exe ended with exit code %d" % code)
    check_files(out, files)

    # Stored members and an existing archive: no compressor is involved, so
    # both builders must write the same bytes. The default stub is the one
    # beside mksfx.exe (relative paths, the working folder of the run).
    archive = os.path.join(args.work, "vorhanden.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("a/b.txt", b"Kelvor " * 500)
    stub_beside = os.path.join(os.path.dirname(args.mksfx_exe), "kelvorsfx.exe")
    for name, options in (("stored", ["-0", "-r", os.path.relpath(os.path.join(source, "tree"), args.work)]),
                          ("archive", [os.path.basename(archive)])):
        windows_made = os.path.join(args.work, name + "-win.exe")
        linux_made = os.path.join(args.work, name + "-linux.exe")
        code, text = run_exe("-o", os.path.basename(windows_made), *options)
        if code != 0:
            raise Failure("mksfx.exe %s: %s" % (name, text))
        subprocess.run([args.mksfx, "-o", linux_made, "--stub", stub_beside] + options, cwd=args.work,
                       check=True, capture_output=True)
        if open(windows_made, "rb").read() != open(linux_made, "rb").read():
            raise Failure("mksfx.exe and mksfx wrote different bytes (%s)" % name)
    # An output that is its own input under another spelling is refused, the input kept.
    before = open(archive, "rb").read()
    code, text = run_exe("-o", windows_path(archive).upper(), os.path.basename(archive))
    if code != 1 or "is the same file as the input" not in text or open(archive, "rb").read() != before:
        raise Failure("mksfx.exe wrote over its own input (%d): %s" % (code, text))


def scenario_mksfx_exe_inputs(args, s):
    """mksfx.exe under Wine, files that change under it: a file whose size
    says less than it holds, and a file cut short and written again during
    the build, end with a message naming the file or with a sound file,
    never with a crash or a member whose CRC-32 was taken over other bytes;
    --info names a member whose data is damaged."""
    if not os.path.isfile(args.mksfx_exe):
        raise Failure("%s is missing; build the cross tree first" % args.mksfx_exe)

    def run_exe(*options):
        try:
            result = subprocess.run(["bash", os.path.join(SCRIPTS, "wine-run.sh"), args.mksfx_exe] + list(options),
                                    env=s.env, capture_output=True, cwd=args.work, timeout=WAIT)
        except subprocess.TimeoutExpired:
            raise Failure("mksfx.exe %s did not end within %d s (a crash under Wine waits)" % (options, WAIT))
        return result.returncode, (result.stdout + result.stderr).decode("utf-8", "replace")

    tree = os.path.join(args.work, "t")
    os.makedirs(tree)
    with open(os.path.join(tree, "a.txt"), "wb") as f:
        f.write(b"a")
    source = "/proc/sys/kernel/ostype"  # its size says 0, a read gives its text
    if os.path.isfile(source):
        os.symlink(source, os.path.join(tree, "ostype"))
        code, text = run_exe("-o", "proc.exe", "--stub", windows_path(args.stub), "-r", "t")
        if code != 1 or "ostype changed while mksfx read it" not in text:
            raise Failure("a file holding more than its size (%d): %s" % (code, text))
        os.remove(os.path.join(tree, "ostype"))


    # --info tests each member's data (Inflate through zlib here).
    archive = os.path.join(args.work, "info.zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("gut.txt", b"Kelvor gut\n" * 300)
        z.writestr("kaputt.txt", b"Kelvor kaputt\n" * 300)
    code, text = run_exe("-o", "info.exe", "--stub", windows_path(args.stub), "info.zip")
    code, text = run_exe("--info", "info.exe")
    if code != 0 or "2 members tested (CRC-32 of their data), 0 damaged" not in text:
        raise Failure("mksfx.exe --info on a sound file (%d): %s" % (code, text))
    data = bytearray(open(os.path.join(args.work, "info.exe"), "rb").read())
    data[data.find(b"kaputt.txt") + len(b"kaputt.txt") + 30] ^= 0x55
    open(os.path.join(args.work, "damaged.exe"), "wb").write(bytes(data))
    code, text = run_exe("--info", "damaged.exe")
    if code != 1 or 'DAMAGED member "kaputt.txt"' not in text or '"gut.txt"' in text:
        raise Failure("mksfx.exe --info on a damaged member (%d): %s" % (code, text))

    with RewrittenFile(os.path.join(tree, "big.bin"), 24 << 20):
        for i in range(6):
            out = os.path.join(args.work, "race%d.exe" % i)
            code, text = run_exe("-o", os.path.basename(out), "--stub", windows_path(args.stub), "-0", "--jobs", "1",
                                 "-r", "t")
            if code == 0:
                if subprocess.run(["unzip", "-tq", out], capture_output=True).returncode != 0:
                    raise Failure("run %d: a member whose CRC-32 does not match its data" % i)
            elif code != 1 or "big.bin changed while mksfx read it" not in text:
                raise Failure("run %d ended with %d: %s" % (i, code, text[-600:]))


def wait_exit_or_box(s, proc, caption):
    """The exit code, or a Failure when a box of `caption` comes up instead."""
    deadline = time.time() + WAIT
    while time.time() < deadline:
        if proc.poll() is not None:
            return proc.returncode
        if s.visible(caption):
            raise Failure("a message box came up")
        time.sleep(0.2)
    raise Failure("the program did not end within %d s" % WAIT)


def scenario_links(args, s):
    """Links made on the Linux side in the target are never written through,
    removed or followed: one where a folder of the member's path goes (which
    Wine shows as a reparse point) ends the run with the error box, as a file
    there would, and no question is asked about a file behind it; one where
    the member's file goes, to a folder, to nothing or to a file elsewhere
    (which Wine shows as that file), is refused with the same box. Nothing
    changes where the links point. Links at or above the target folder are
    the person's own and followed."""
    tree = os.path.join(args.work, "tree")
    files = make_tree(tree)
    asking = os.path.join(args.work, "fragt.exe")
    mksfx(args, asking, "-r", "tree")
    unasked = os.path.join(args.work, "setup.exe")
    mksfx(args, unasked, "--overwrite", "-r", "tree")
    outside = os.path.join(args.work, "woanders")
    os.makedirs(os.path.join(outside, "daten"))
    victim = os.path.join(outside, "opfer.txt")
    # Where the first member under "daten" leads through the link.
    behind = os.path.join(outside, "daten", "Gr\u00fc\u00dfe \u00e4\u00f6\u00fc.txt")
    # The file, where each link stands in the target, and what it points to.
    cases = [(unasked, "daten", os.path.join(outside, "daten")),
             (asking, "daten", os.path.join(outside, "daten")),
             (unasked, "leer.txt", os.path.join(outside, "daten")),
             (unasked, "leer.txt", os.path.join(outside, "noch-nicht.txt")),
             (unasked, "leer.txt", victim)]
    for number, (exe, name, points_to) in enumerate(cases):
        for path, data in ((victim, b"bleibt"), (behind, b"auch")):
            with open(path, "wb") as f:
                f.write(data)
        out = os.path.join(args.work, "ziel%d" % number)
        os.makedirs(os.path.join(out, "tree"))
        os.symlink(points_to, os.path.join(out, "tree", name))
        proc = s.start(exe, "/AUTO", windows_path(out))
        box = s.wait_window(TITLE)  # "Ausgabe-Datei kann nicht erstellt werden: ..."
        s.keys(box, "Return")       # (a question would take Yes and bring a second box)
        s.wait_gone(box, TITLE)
        code = wait_exit_or_box(s, proc, TITLE)
        if code != 1:  # the run failed
            raise Failure("exit code %d, not 1" % code)
        changed = (sorted(os.listdir(outside)) != ["daten", "opfer.txt"]
                   or os.listdir(os.path.join(outside, "daten")) != [os.path.basename(behind)]
                   or open(victim, "rb").read() != b"bleibt" or open(behind, "rb").read() != b"auch")
        if changed:
            raise Failure("written through the link %s -> %s" % (name, points_to))
        if os.readlink(os.path.join(out, "tree", name)) != points_to:
            raise Failure("the link %s was changed" % name)
    # The person's own folder reached through a link (as Wine's Desktop and
    # Documents are), a target that is a link itself, and one on a mount
    # point (which Wine shows as a reparse point) take every member.
    real = os.path.join(args.work, "echt")
    os.makedirs(os.path.join(real, "daten"))
    os.symlink(real, os.path.join(args.work, "Desktop"))
    targets = [(os.path.join(args.work, "Desktop", "ziel"), os.path.join(real, "ziel")),
               (os.path.join(args.work, "Desktop", "daten-link"), os.path.join(real, "daten"))]
    os.symlink(os.path.join(real, "daten"), os.path.join(real, "daten-link"))
    if os.path.ismount("/dev/shm"):
        mounted = os.path.join("/dev/shm", "kv-wine-links-%d" % os.getpid())
        shutil.rmtree(mounted, ignore_errors=True)
        targets.append((mounted, mounted))
    for target, lands in targets:
        code = wait_exit_or_box(s, s.start(unasked, "/AUTO", windows_path(target)), TITLE)
        if code != 0:
            raise Failure("%s: exit code %d" % (target, code))
        check_files(lands, files)
        if lands.startswith("/dev/shm"):
            shutil.rmtree(lands)


def scenario_own_folder(args, s):
    """The program opens itself from folders whose names hold characters that
    the ANSI or the OEM code page lacks: no "damaged" box, the files land."""
    exe, files = sfx_with_tree(args)
    for number, folder in enumerate(["\u0141\u00f3d\u017a", "Preis 5 \u20ac", "\u65e5\u672c\u8a9e"]):
        home = os.path.join(args.work, folder)
        os.makedirs(home)
        copy = os.path.join(home, "setup.exe")
        shutil.copy(exe, copy)
        out = os.path.join(args.work, "ziel%d" % number)
        code = wait_exit_or_box(s, s.start(copy, "/AUTO", windows_path(out)), TITLE)
        if code != 0:
            raise Failure("exit code %d" % code)
        check_files(out, files)


def setup_probe(args):
    """Our small setup program (setup_probe.c), built for Windows."""
    compiler = shutil.which("i686-w64-mingw32-gcc")
    if not compiler:
        raise Failure("i686-w64-mingw32-gcc is missing (scripts/setup.sh installs it)")
    folder = os.path.join(args.work, "probe")
    os.makedirs(folder, exist_ok=True)
    exe = os.path.join(folder, "probe.exe")
    subprocess.run([compiler, "-municode", "-mwindows", "-Os", "-s", os.path.join(HERE, "setup_probe.c"),
                    "-o", exe], check=True)
    return exe


def temp_folders(s):
    """The installer-mode folders in the prefix's temporary folders, on the
    Linux side, but for those that an earlier failed scenario left."""
    users = os.path.join(s.env["WINEPREFIX"], "drive_c", "users")
    found = []
    for pattern in ("*/Temp/kelvorsfx-*", "*/AppData/Local/Temp/kelvorsfx-*"):
        found += glob.glob(os.path.join(users, pattern))
    if not hasattr(s, "old_temp_folders"):
        s.old_temp_folders = set(found)
    return [f for f in found if f not in s.old_temp_folders]


def linux_path(s, windows):
    """A C: path of the prefix on the Linux side."""
    if not windows[:3].upper() == "C:\\":
        raise Failure("not on drive C: %s" % windows)
    return os.path.join(s.env["WINEPREFIX"], "drive_c", windows[3:].replace("\\", "/"))


def answer_box(s, key):
    """Presses `key` in the message box; when Wine replaced the box's X
    window between the search and the key (seen on a loaded machine), the
    box is looked for again."""
    for attempt in range(3):
        box = s.wait_window(TITLE)
        try:
            s.keys(box, key)
            return
        except Failure:
            if attempt == 2:
                raise
            time.sleep(0.5)


def scenario_setup(args, s):
    """A file made with --setup runs our program from the archive in a new
    folder under %TEMP%, with the file's arguments after the command's own,
    waits for it and for the program it starts, ends with its exit code (7)
    and removes the folder; a command that cannot start ends with 1 after
    its message, and leaves no folder either."""
    temp_folders(s)
    probe = setup_probe(args)
    exe = os.path.join(args.work, "paket.exe")
    mksfx(args, exe, "--setup", "probe.exe /S", "-r", probe)
    record = os.path.join(args.work, "probe.txt")
    grandchild = os.path.join(args.work, "enkel.txt")
    s.env["PROBE_OUT"] = windows_path(record)
    s.env["ENKEL_OUT"] = windows_path(grandchild)
    code = wait_exit_or_box(s, s.start(exe, "eins", "kind"), TITLE)
    problems = []
    if code != 7:
        problems.append("exit code %d, not 7" % code)
    lines = open(record, encoding="utf-8").read().split("\n") if os.path.exists(record) else []
    if len(lines) != 3:
        raise Failure("the program did not run as expected: %r (exit code %d)" % (lines, code))
    folder, temp, line = lines
    name = folder[len(temp):]
    if not folder.lower().startswith(temp.lower()) or not re.fullmatch(r"kelvorsfx-[0-9a-f]{8}", name):
        problems.append("ran in %s, not in a new folder under %s" % (folder, temp))
    if not line.endswith(" /S eins kind"):
        problems.append("command line %r" % line)
    if not os.path.exists(grandchild):
        problems.append("the program it started was not waited for")
    if os.path.exists(linux_path(s, folder)) or temp_folders(s):
        problems.append("folder left: %s" % temp_folders(s))

    missing = os.path.join(args.work, "fehlt.exe")
    mksfx(args, missing, "--setup", "gibt-es-nicht.exe", "-r", probe)
    proc = s.start(missing)
    answer_box(s, "Return")  # "Fehler beim Ausführen des Befehls gibt-es-nicht.exe"
    code = s.wait_exit(proc)
    if code != 1:
        problems.append("a command that cannot start: exit code %d, not 1" % code)
    if temp_folders(s):
        problems.append("folder left after a command that cannot start: %s" % temp_folders(s))
    if problems:
        raise Failure("; ".join(problems))


def scenario_setup_cancel(args, s):
    """Cancel during a long extraction in installer mode asks the usual
    question; Yes removes the folder with what was extracted and ends with 1,
    and the command does not run."""
    temp_folders(s)
    probe = setup_probe(args)
    archive = big_archive(args, LongRun.count, LongRun.size)
    with zipfile.ZipFile(archive, "a") as z:
        z.write(probe, "probe.exe")
    exe = os.path.join(args.work, "gross.exe")
    mksfx(args, exe, "--setup", "probe.exe", archive)
    record = os.path.join(args.work, "probe.txt")
    s.env["PROBE_OUT"] = windows_path(record)
    proc = s.start(exe)
    dialog = s.wait_window("%s [gross.exe]" % TITLE)
    deadline = time.time() + WAIT
    written = lambda: sum(len(os.listdir(os.path.join(f, "gross"))) for f in temp_folders(s)
                          if os.path.isdir(os.path.join(f, "gross")))
    while written() < 20 and time.time() < deadline:
        time.sleep(0.05)
    if written() < 20:
        raise Failure("no members arrived in a temporary folder")
    s.click(dialog, 40, 20)
    box = s.wait_window(TITLE)
    s.keys(box, "y")
    code = s.wait_exit(proc)
    problems = []
    if code != 1:
        problems.append("exit code %d, not 1" % code)
    if temp_folders(s):
        problems.append("folder left: %s" % temp_folders(s))
    if os.path.exists(record):
        problems.append("the command ran after the cancel")
    os.remove(archive)
    if problems:
        raise Failure("; ".join(problems))


def scenario_auto_switches(args, s):
    """/AUTO /OVERWRITE over existing files: no question, the files
    replaced, exit 0; a run-after command that cannot start: exit 1."""
    exe, files = sfx_with_tree(args, "setup.exe")
    out = os.path.join(args.work, "ziel")
    os.makedirs(os.path.join(out, "tree", "daten"))
    for name in ("liesmich.txt", "daten/zahlen.bin"):
        with open(os.path.join(out, "tree", name), "wb") as f:
            f.write(b"alt")
    code = wait_exit_or_box(s, s.start(exe, "/auto", "/Overwrite", windows_path(out)), TITLE)
    if code != 0:
        raise Failure("/AUTO /OVERWRITE: exit code %d" % code)
    check_files(out, files)
    broken = os.path.join(args.work, "befehl.exe")
    mksfx(args, broken, "--command", "gibt-es-nicht.exe", "-r", "tree")
    proc = s.start(broken, "/AUTO", windows_path(os.path.join(args.work, "ziel2")))
    answer_box(s, "Return")  # "Fehler beim Ausführen des Befehls gibt-es-nicht.exe"
    code = s.wait_exit(proc)
    if code != 1:
        raise Failure("a command that cannot start: exit code %d, not 1" % code)


# Every name in every locale ----------------------------------------------

LOCALES = ["de_DE", "en_US", "ru_RU", "ja_JP", "pl_PL"]  # system code pages 850/1252, 437/1252, 866/1251, 932, 852/1250
UNICODE_FILES = {
    "Preise \u20ac \u2013 2026.txt": b"euro and dash",
    "\u0141\u00f3d\u017a/\u017b\u00f3\u0142\u0107 \u015bwie\u017ca.txt": b"Polish",
    "\u041e\u0442\u0447\u0451\u0442/\u0421\u0432\u043e\u0434\u043a\u0430.txt": b"Cyrillic",
    "\u03a9\u03bc\u03ad\u03b3\u03b1.txt": b"Greek",
    "\u65e5\u672c\u8a9e/\u30c6\u30b9\u30c8.txt": b"Japanese",
    "\u00dcbersicht \u00d8rsted Configura\u00e7\u00e3o.txt": b"Latin-1",
}
UNICODE_MIX = "\u0141\u00f3d\u017a \u20ac \u2013 \u03a9 \u0416 \u65e5\u672c"  # Polish, euro, dash, Greek, Cyrillic, Japanese


def dialog_texts_reader(args):
    """Our small Windows program that reads the dialog back with GetWindowTextW."""
    exe = os.path.join(args.work, "dialog_texts.exe")
    if not os.path.isfile(exe):
        compiler = shutil.which("i686-w64-mingw32-gcc") or shutil.which("i686-w64-mingw32-gcc-posix")
        if not compiler:
            raise Failure("the cross compiler is missing (scripts/setup.sh installs it)")
        subprocess.run([compiler, "-municode", "-O2", "-o", exe, os.path.join(HERE, "dialog_texts.c"), "-luser32"],
                       check=True, capture_output=True)
    return exe


def read_dialog(s, reader, prefix, out):
    """The dialog's caption and controls as {id: text}, through the wide API."""
    if os.path.exists(out):
        os.remove(out)
    code = s.wait_exit(s.start(reader, prefix, windows_path(out)))
    if code != 0:
        raise Failure("no window whose caption starts with %r" % prefix)
    texts = {}
    with open(out, encoding="utf-8") as f:
        for line in f:
            ident, _, text = line.rstrip("\n").partition("\t")
            texts[int(ident)] = text
    return texts


def old_file(args, folder):
    """A file as builders made them before names and settings were UTF-8:
    names in code page 850 without bit 11, the folder setting in 850 and the
    banner in 1252, the record without the UTF-8 flag. Made by mksfx with
    ASCII stand-ins of the same length, which are then replaced."""
    names = {b"Xbersicht.txt": b"\x9abersicht.txt", b"Xrsted.txt": b"\x9drsted.txt",
             b"ConfiguraXXo.txt": b"Configura\x87\xc6o.txt"}
    archive = os.path.join(args.work, "alt.zip")
    with zipfile.ZipFile(archive, "w") as z:
        for number, stand_in in enumerate(names):
            z.writestr(stand_in.decode(), b"alt %d" % number)
    exe = os.path.join(args.work, "alt.exe")
    mksfx(args, exe, "--no-check", "--folder", windows_path(folder).replace("\u00c4", "X"), "--banner", "GrXXe",
          archive)
    data = bytearray(open(exe, "rb").read())
    for stand_in, stored in names.items():
        data = data.replace(stand_in, stored)
    settings = data.index(b"GrXXe\0")
    data[settings:settings + 5] = b"Gr\xfc\xdfe"
    folder_bytes = windows_path(folder).replace("\u00c4", "X").encode()
    at = data.index(folder_bytes + b"\0")
    data[at:at + len(folder_bytes)] = windows_path(folder).encode("cp850")
    record = data.index(b"QXJ\x01sfx\x02")
    data[record + 28] &= ~0x10  # settings written before the flag
    with open(exe, "wb") as f:
        f.write(data)
    return exe, {"\u00dcbersicht.txt": b"alt 0", "\u00d8rsted.txt": b"alt 1", "Configura\u00e7\u00e3o.txt": b"alt 2"}


def scenario_locales(args, s):
    """Under German, American, Russian, Japanese and Polish locales (each its
    own system code pages), a file whose members, default folder, own folder
    and own name hold characters of many scripts extracts every name
    byte-exact, with /AUTO into its default and into a typed folder; its
    dialog's texts read back in UTF-16 are the same under every locale and
    the caption shows the file's real name; a file made before names and
    settings were UTF-8 still extracts as before."""
    tree = os.path.join(args.work, "tree")
    for name, data in UNICODE_FILES.items():
        os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
        with open(os.path.join(tree, name), "wb") as f:
            f.write(data)
    default = os.path.join(args.work, "Standard " + UNICODE_MIX)
    built = os.path.join(args.work, "built.exe")
    mksfx(args, built, "--folder", windows_path(default), "--banner", "Willkommen \u2013 " + UNICODE_MIX, "-r", "tree")
    own_name = "Setup \u03a9\u03bc\u03ad\u03b3\u03b1 \u2013 \u041e\u0442\u0447\u0451\u0442 \u65e5\u672c.exe"
    home = os.path.join(args.work, "Ordner \u0141\u00f3d\u017a \u20ac")
    os.makedirs(home)
    exe = os.path.join(home, own_name)
    shutil.copy(built, exe)
    old_folder = os.path.join(args.work, "alt \u00c4rger")
    old, old_files = old_file(args, old_folder)
    reader = dialog_texts_reader(args)
    seen = {}
    for locale in LOCALES:
        subprocess.run(["wineserver", "-k"], env=s.env, stderr=subprocess.DEVNULL)
        s.env["LC_ALL"] = s.env["LANG"] = locale + ".UTF-8"
        problems = []
        for label, options, folder in (("default", [], default),
                                       ("typed", [windows_path(os.path.join(args.work, "Ziel " + UNICODE_MIX))],
                                        os.path.join(args.work, "Ziel " + UNICODE_MIX))):
            shutil.rmtree(folder, ignore_errors=True)
            code = wait_exit_or_box(s, s.start(exe, "/AUTO", *options), TITLE)
            try:
                check_files(folder, UNICODE_FILES, prefix="tree")
            except Failure as failure:
                problems.append("%s: %s" % (label, failure))
            landed = sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, fs in os.walk(folder) for f in fs)
            if code != 0 or landed != sorted(os.path.join("tree", n) for n in UNICODE_FILES):
                problems.append("%s: exit code %d, files %s" % (label, code, landed))
            shutil.rmtree(folder, ignore_errors=True)
        shutil.rmtree(old_folder, ignore_errors=True)
        code = wait_exit_or_box(s, s.start(old, "/AUTO"), TITLE)
        try:
            check_files(old_folder, old_files, prefix="")
        except Failure as failure:
            problems.append("old file: exit code %d, %s" % (code, failure))
        proc = s.start(exe)
        dialog = s.wait_window("%s [%s]" % (TITLE, own_name))
        if args.shots and locale in ("ja_JP", "ru_RU"):
            s.shot(os.path.join(args.shots, "wine-dialog-%s.png" % locale.split("_")[0]))
        texts = read_dialog(s, reader, TITLE + " [", os.path.join(args.work, "texts-%s.txt" % locale))
        s.keys(dialog, "Escape")
        if s.wait_exit(proc) != 0:
            problems.append("the dialog did not end with 0")
        if texts.get(0) != "%s [%s]" % (TITLE, own_name):
            problems.append("caption %r" % texts.get(0))
        for ident, text in ((105, "Unzip-&Verzeichnis:"), (102, "Dateien ohne Nachfrage &\u00dcberschreiben"),
                            (2, "Sch&lie\u00dfen"), (106, windows_path(default))):
            if texts.get(ident) != text:
                problems.append("control %d reads %r, not %r" % (ident, texts.get(ident), text))
        if own_name not in texts.get(101, ""):
            problems.append("the prompt does not name the file: %r" % texts.get(101))
        seen[locale] = texts
        if problems:
            raise Failure("%s: %s" % (locale, "; ".join(problems)))
    first = seen[LOCALES[0]]
    for locale, texts in seen.items():
        if texts != first:
            raise Failure("the dialog reads differently under %s: %r against %r" % (locale, texts, first))


SCENARIOS = {
    "setup": scenario_setup,
    "setup_cancel": scenario_setup_cancel,
    "auto_switches": scenario_auto_switches,
    "makers": scenario_makers,
    "unzip": scenario_unzip,
    "overwrite": scenario_overwrite_prompt,
    "status": scenario_status,
    "cancel": scenario_cancel,
    "auto": scenario_auto,
    "close": scenario_close,
    "exitcodes": scenario_exitcodes,
    "names": scenario_names,
    "signed": scenario_signed,
    "mksfx_exe": scenario_mksfx_exe,
    "mksfx_exe_inputs": scenario_mksfx_exe_inputs,
    "links": scenario_links,
    "own_folder": scenario_own_folder,
    "dates": scenario_dates,
    "locales": scenario_locales,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("scenario", choices=sorted(SCENARIOS))
    parser.add_argument("--mksfx", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--mksfx-exe", default=os.path.join(ROOT, "dist", "mksfx.exe"),
                        help="the Windows build of mksfx (mksfx_exe scenario)")
    parser.add_argument("--work", required=True)
    parser.add_argument("--prefix", default=os.path.join(ROOT, "build", "wineprefix-gui"),
                        help="the Wine prefix of the GUI tests")
    parser.add_argument("--shots", help="folder for screenshots (the README's pictures)")
    args = parser.parse_args()

    missing = [t for t in ("wine", "wineserver", "Xvfb", "xdotool", "import") if not shutil.which(t)]
    if missing:
        print("SKIP: not installed: %s (scripts/setup.sh installs them)" % ", ".join(missing))
        return SKIP
    for path in (args.mksfx, args.stub):
        if not os.path.isfile(path):
            print("FAIL: %s is missing; build both trees first (scripts/build.sh)" % path)
            return 1

    args.mksfx, args.stub = os.path.abspath(args.mksfx), os.path.abspath(args.stub)
    args.mksfx_exe = os.path.abspath(args.mksfx_exe)
    args.work = os.path.abspath(os.path.join(args.work, args.scenario))
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    if args.shots:
        args.shots = os.path.abspath(args.shots)
        os.makedirs(args.shots, exist_ok=True)
    s = Session(args.work, os.path.abspath(args.prefix))
    try:
        SCENARIOS[args.scenario](args, s)
    except Failure as failure:
        s.shot(os.path.join(args.work, "failure.png"))
        print("FAIL: %s (screen in %s)" % (failure, os.path.join(args.work, "failure.png")))
        return 1
    finally:
        s.close()
    print("OK: %s" % SCENARIOS[args.scenario].__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
