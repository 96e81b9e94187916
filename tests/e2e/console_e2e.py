#!/usr/bin/env python3
"""The Linux stub as a terminal user meets it, on a real pseudo-terminal:

- Ctrl+C at the dialog's prompt closes the dialog as Escape does: the
  program ends normally (exit code 0, no signal) and extracts nothing.
- Ctrl+C during a run raises the cancel question: No goes on and the file is
  complete; Yes abandons the run, the meter does not claim 100 %. With input
  from no terminal nobody could answer, and Ctrl+C ends the program.
- Lines are wrapped at blanks to the terminal's width.
- In automatic mode a failure message goes to standard error as well, with
  the target path as a Linux path; an interactive run leaves it in its box.
- The banner and the start-up message are shown as stored, backslashes and
  drives included; the prompts that name a file show its Linux path.
"""
import argparse
import fcntl
import os
import pty
import re
import select
import shutil
import signal
import struct
import subprocess
import sys
import termios
import time
import zipfile

CTRL_C = b"\x03"
ESCAPE_SEQUENCE = re.compile(rb"\x1b\[[0-9;]*[A-Za-z]")
BIG_SIZE = 400 * 1024 * 1024  # long enough a run to press Ctrl+C in
WAIT = 60                     # seconds before a terminal session counts as stuck


class Terminal:
    """A program on a pseudo-terminal of the given width, as its controlling terminal."""

    def __init__(self, argv, env, columns=100):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 40, columns, 0, 0))
            os.execve(argv[0], argv, env)
        self.output = b""
        self.seen = 0  # what expect() has matched so far

    def expect(self, text):
        """Reads until `text` appears behind what was matched before; False when
        the program ends or stays silent first."""
        deadline = time.time() + WAIT
        while text not in self.output[self.seen:]:
            ready, _, _ = select.select([self.master], [], [], max(0, deadline - time.time()))
            if not ready:
                return False
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return False
            if not chunk:
                return False
            self.output += chunk
        self.seen = self.output.index(text, self.seen) + len(text)
        return True

    def send(self, data):
        os.write(self.master, data)

    def finish(self):
        """Reads the rest and returns the exit status (negative: the signal that
        ended it); a program that does not end is ended by SIGKILL."""
        self.expect(b"\0never\0")
        done, status = os.waitpid(self.pid, os.WNOHANG)
        if not done:
            os.kill(self.pid, signal.SIGKILL)
            _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        return os.WEXITSTATUS(status) if os.WIFEXITED(status) else -os.WTERMSIG(status)

    def text(self):
        return ESCAPE_SEQUENCE.sub(b"", self.output).decode("utf-8", "replace")


def make_sfx(mksfx, stub, work, name, members, extra=()):
    archive = os.path.join(work, name + ".zip")
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
        for member, data in members:
            z.writestr(member, data)
    sfx = os.path.join(work, name + ".sfx")
    subprocess.run([mksfx, "-o", sfx, "--stub", stub, archive] + list(extra), check=True, stdout=subprocess.DEVNULL)
    return sfx


def ctrl_c_at_the_prompt(args, env, work):
    out = os.path.join(work, "prompt-out")
    sfx = make_sfx(args.mksfx, args.stub, work, "prompt", [("liesmich.txt", "Hallo\n")], ["--folder", out])
    t = Terminal([sfx], env)
    problems = []
    if not t.expect(b"> "):
        problems.append("no prompt")
    t.send(CTRL_C)
    status = t.finish()
    if status != 0:
        problems.append("exit status %d" % status)
    if os.path.exists(out):
        problems.append("something was extracted")
    return problems, t.text()


def ctrl_c_during_a_run(args, env, work):
    problems = []
    transcripts = []
    for answer, complete in ((b"n", True), (b"j", False)):
        out = os.path.join(work, "run-out-" + answer.decode())
        shutil.rmtree(out, ignore_errors=True)
        sfx = os.path.join(work, "run.sfx")
        if not os.path.exists(sfx):
            sfx = make_sfx(args.mksfx, args.stub, work, "run", [("big.bin", b"\0" * BIG_SIZE)])
        t = Terminal([sfx, "-auto", out], env)
        if not t.expect(b"Dekomprimiere big.bin"):
            problems.append("answer %s: the run did not start" % answer)
        t.send(CTRL_C)
        if not t.expect(b"Unzip-Vorgang abbrechen ?"):
            problems.append("answer %s: no cancel question" % answer)
        if not t.expect(b"> "):
            problems.append("answer %s: the question waits for no answer" % answer)
        t.send(answer + b"\n")
        status = t.finish()
        text = t.text()
        transcripts.append(text)
        size = os.path.getsize(os.path.join(out, "big.bin")) if os.path.exists(os.path.join(out, "big.bin")) else -1
        if status < 0:
            problems.append("answer %s: ended by signal %d" % (answer, -status))
        if complete and size != BIG_SIZE:
            problems.append("answer n: big.bin has %d bytes" % size)
        if not complete and not 0 <= size < BIG_SIZE:
            problems.append("answer j: big.bin has %d bytes" % size)
        after_question = text[text.find("abbrechen ?"):]
        if not complete and "100 %" in after_question:
            problems.append("answer j: the meter shows 100 % after the run was abandoned")
        if complete and "1 Dateien erfolgreich mit Unzip entpackt" not in text:
            problems.append("answer n: no success message")
    # Input from no terminal: nobody could answer, Ctrl+C ends the program.
    out = os.path.join(work, "run-out-script")
    script = subprocess.Popen([sfx, "-auto", out], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, env=env)
    seen = b""
    while b"Dekomprimiere big.bin" not in seen:
        chunk = script.stdout.read1(65536)
        if not chunk:
            break
        seen += chunk
    script.send_signal(signal.SIGINT)
    script.stdout.read()
    if script.wait(timeout=WAIT) != -signal.SIGINT:
        problems.append("input from no terminal: Ctrl+C did not end the program (%d)" % script.returncode)
    return problems, "\n".join(transcripts)


def lines_fit_the_terminal(args, env, work):
    columns = 40
    out = os.path.join(work, "wrap-out")
    sfx = make_sfx(args.mksfx, args.stub, work, "wrap", [("liesmich.txt", "Hallo\n")], ["--folder", out])
    t = Terminal([sfx], env, columns)
    problems = []
    t.expect(b"> ")
    t.send(b"H\n")  # the help text, one long paragraph
    t.expect(b"Vorgabe: OK > ")
    t.send(b"\n")
    t.expect(b"> ")
    t.send(CTRL_C)
    t.finish()
    text = t.text()
    if "PKUNZIP" not in text:
        problems.append("no help text")
    for line in text.replace("\r", "\n").split("\n"):
        if len(line) > columns and " " in line.strip():
            problems.append("line of %d characters: %r" % (len(line), line))
    return problems, text


def failures_on_standard_error(args, env, work):
    # A stored member whose bytes do not match its CRC-32: the run fails with
    # a message that names the target file.
    archive = os.path.join(work, "damaged.zip")
    data = b"Hallo Welt\n" * 20
    with zipfile.ZipFile(archive, "w", zipfile.ZIP_STORED) as z:
        z.writestr("docs/daten.txt", data)
    raw = bytearray(open(archive, "rb").read())
    raw[raw.find(data) + 3] ^= 0x20
    open(archive, "wb").write(raw)
    sfx = os.path.join(work, "damaged.sfx")
    subprocess.run([args.mksfx, "-o", sfx, "--stub", args.stub, archive], check=True, stdout=subprocess.DEVNULL)
    out = os.path.join(work, "damaged-out")
    result = subprocess.run([sfx, "/AUTO", out], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE, env=env, timeout=WAIT)
    err = result.stderr.decode("utf-8", "replace")
    problems = []
    if not err.startswith("Kelvor Self-Extractor: "):
        problems.append("standard error does not carry the failure")
    if out + "/docs/daten.txt" not in err or "\\" in err:
        problems.append("the path is not the Linux path " + out + "/docs/daten.txt")
    # A damaged settings block: the self-check fails before the program has
    # read its command line, and the message still reaches standard error.
    damaged = os.path.join(work, "damaged-stub.sfx")
    subprocess.run([args.mksfx, "-o", damaged, "--stub", args.stub, "--banner", "Willkommen", archive],
                   check=True, stdout=subprocess.DEVNULL)
    raw = bytearray(open(damaged, "rb").read())
    raw[raw.find(b"Willkommen")] ^= 0x20
    open(damaged, "wb").write(raw)
    stub = subprocess.run([damaged, "/AUTO", out], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=WAIT)
    if not stub.stderr.decode("utf-8", "replace").startswith("Kelvor Self-Extractor: Kelvor Self-Extractor-Dateikopf"):
        problems.append("a damaged stub in automatic mode says nothing on standard error: %r" % stub.stderr)
    # A person who presses Unzip sees the same failure in its box only.
    interactive = subprocess.run([sfx], input=b"\n", stdout=subprocess.PIPE,
                                 stderr=subprocess.PIPE, env=env, timeout=WAIT)
    if b"CRC" not in interactive.stdout and b"Fehler" not in interactive.stdout:
        problems.append("the interactive run met no failure")
    if interactive.stderr:
        problems.append("an interactive run writes to standard error: %r" % interactive.stderr)
    return problems, "stdout:\n%s\nstderr:\n%s" % (result.stdout.decode("utf-8", "replace"), err)


def settings_texts_as_stored(args, env, work):
    # The banner and the start-up message are the author's texts, shown as
    # stored; the overwrite question names the target file as a Linux path.
    out = os.path.join(work, "stored-out")
    os.makedirs(out)
    with open(os.path.join(out, "liesmich.txt"), "w") as f:
        f.write("alt\n")
    banner, message = "Version 2\\3 (C:\\Programme)", "Lies C:\\LIESMICH.TXT zuerst."
    sfx = make_sfx(args.mksfx, args.stub, work, "stored", [("liesmich.txt", "neu\n")],
                   ["--folder", out, "--banner", banner, "--message", message])
    result = subprocess.run([sfx], input=b"\n\n\n\n", stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            env=env, timeout=WAIT)
    text = result.stdout.decode("utf-8", "replace")
    problems = []
    for shown in (banner, message):
        if "\n" + shown + "\n" not in text:
            problems.append("not shown as stored: %s" % shown)
    if "Datei %s/liesmich.txt ist bereits vorhanden" % out not in text:
        problems.append("the overwrite question does not name %s/liesmich.txt" % out)
    return problems, text


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mksfx", required=True)
    parser.add_argument("--stub", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()
    shutil.rmtree(args.work, ignore_errors=True)
    os.makedirs(args.work)
    env = dict(os.environ, KELVORSFX_WINDIR=os.path.join(args.work, "windows"), TEMP=args.work, TERM="xterm")
    failures = 0
    for scenario in (ctrl_c_at_the_prompt, ctrl_c_during_a_run, lines_fit_the_terminal, failures_on_standard_error,
                     settings_texts_as_stored):
        problems, transcript = scenario(args, env, args.work)
        if problems:
            failures += 1
            print("FAIL", scenario.__name__)
            for p in problems:
                print("   ", p)
            print(transcript[-4000:])
        else:
            print("ok  ", scenario.__name__)
    shutil.rmtree(args.work, ignore_errors=True)  # the big file
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
