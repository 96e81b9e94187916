#!/usr/bin/env python3
"""The packages of scripts/package.sh, as a user gets them.

The .deb and the Windows zip are made from the built products (no build
here), their contents listed and compared with the layout of
`cmake --install`, and each is unpacked into a folder of its own, far from
the build, where its mksfx must find its stubs and make files that extract.

Exit code 77 (skip) when the products of both trees are not built.

Usage: package_test.py --root SRC --build NATIVE_BUILD --work DIR
"""
import argparse
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
from script_support import run, write_tree  # noqa: E402

ARGS = None
SKIP = 77


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for n in names:
            found.add(os.path.relpath(os.path.join(folder, n), root))
    return found


def make_tree(root):
    return write_tree(
        root, {"paket/liesmich.txt": b"Kelvor\n" * 300, "paket/unter/zahlen.bin": bytes(range(256)) * 20})


class Packages(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.work = os.path.abspath(ARGS.work)
        shutil.rmtree(cls.work, ignore_errors=True)
        os.makedirs(cls.work)
        cls.out = os.path.join(cls.work, "packages")
        r = run(["bash", os.path.join(ARGS.root, "scripts", "package.sh"), "--no-build", "--out", cls.out], merge=True)
        assert r.returncode == 0, r.stdout.decode()
        cls.report = r.stdout.decode()
        version = run([os.path.join(ARGS.root, "dist", "mksfx"), "--version"], merge=True).stdout.decode().split()[1]
        cls.version = version
        cls.deb = os.path.join(cls.out, "kelvorsfx_%s_amd64.deb" % version)
        cls.zip = os.path.join(cls.out, "kelvorsfx-%s-win32.zip" % version)
        cls.tree = os.path.join(cls.work, "tree")
        cls.files = make_tree(cls.tree)

    def path(self, *names):
        return os.path.join(self.work, *names)

    def assert_sound(self, mksfx, sfx):
        r = run([mksfx, "--info", sfx], merge=True)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        r = run(["unzip", "-tq", sfx], merge=True)
        self.assertEqual(r.returncode, 0, r.stdout.decode())

    def test_deb_holds_the_installed_tree_and_passes_lintian(self):
        self.assertTrue(os.path.isfile(self.deb), self.report)
        fields = {f: run(["dpkg-deb", "-f", self.deb, f], merge=True).stdout.decode().strip()
                  for f in ("Package", "Version", "Architecture", "Depends")}
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]),
                         ("kelvorsfx", self.version, "amd64"))
        self.assertIn("libdeflate0", fields["Depends"])
        unpacked = self.path("deb")
        run(["dpkg-deb", "-x", self.deb, unpacked], check=True, merge=True)
        self.assertEqual(files_under(unpacked), {
            "usr/bin/mksfx", "usr/lib/kelvorsfx/kelvorsfx", "usr/lib/kelvorsfx/kelvorsfx.exe",
            "usr/share/man/man1/mksfx.1.gz", "usr/share/doc/kelvorsfx/mksfx-guide.md",
            "usr/share/doc/kelvorsfx/copyright", "usr/share/doc/kelvorsfx/changelog.gz",
            "usr/share/lintian/overrides/kelvorsfx"})
        for stub in ("kelvorsfx", "kelvorsfx.exe"):
            with open(os.path.join(unpacked, "usr/lib/kelvorsfx", stub), "rb") as a, \
                    open(os.path.join(ARGS.root, "dist", stub), "rb") as b:
                self.assertEqual(a.read(), b.read(), "%s is not the built stub" % stub)
        # cmake --install lays out the same tree (less what only a .deb has).
        installed = self.path("install")
        r = run(["cmake", "--install", ARGS.build, "--prefix", os.path.join(installed, "usr")], merge=True)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        deb_only = {"usr/share/doc/kelvorsfx/copyright", "usr/share/doc/kelvorsfx/changelog.gz",
                    "usr/share/lintian/overrides/kelvorsfx"}
        self.assertEqual(files_under(installed),
                         {f[:-3] if f.endswith(".1.gz") else f for f in files_under(unpacked) - deb_only})
        if shutil.which("lintian"):
            r = run(["lintian", self.deb], merge=True)
            self.assertEqual(r.returncode, 0, r.stdout.decode())
            self.assertNotRegex(r.stdout.decode(), r"(?m)^[EW]: ")

    def test_unpacked_deb_makes_files_for_both_systems(self):
        unpacked = self.path("anywhere else")
        run(["dpkg-deb", "-x", self.deb, unpacked], check=True, merge=True)
        mksfx = os.path.join(unpacked, "usr", "bin", "mksfx")
        # The default stub, from ../lib/kelvorsfx: a Windows file.
        windows = self.path("paket.exe")
        r = run([mksfx, "-o", windows, "-r", "paket"], cwd=self.tree, merge=True)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        with open(windows, "rb") as f:
            self.assertEqual(f.read(2), b"MZ")
        self.assert_sound(mksfx, windows)
        # The Linux stub by its bare name, run unattended.
        linux = self.path("paket.sfx")
        r = run([mksfx, "-o", linux, "--stub", "kelvorsfx", "-r", "paket"], cwd=self.tree, merge=True)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        target = self.path("ausgepackt")
        r = run([linux, "/AUTO", target], stdin=subprocess.DEVNULL, timeout=60, merge=True)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        for name, data in self.files.items():
            with open(os.path.join(target, name), "rb") as f:
                self.assertEqual(f.read(), data, name)

    def test_windows_zip_holds_both_programs_and_its_mksfx_works(self):
        name = "kelvorsfx-%s-win32" % self.version
        with zipfile.ZipFile(self.zip) as z:
            self.assertEqual(set(z.namelist()), {name + "/", name + "/mksfx.exe", name + "/kelvorsfx.exe",
                                                 name + "/mksfx-guide.md"})
            unpacked = self.path("win32 ausgepackt")
            z.extractall(unpacked)
        if not shutil.which("wine"):
            self.skipTest("wine is not installed")
        exe = self.path("von-windows.exe")
        wine_run = os.path.join(ARGS.root, "scripts", "wine-run.sh")
        r = run(["bash", wine_run, os.path.join(unpacked, name, "mksfx.exe"), "-o", "Z:" + exe.replace("/", "\\"),
                 "-r", "paket"], cwd=self.tree, timeout=120, merge=True)
        self.assertEqual(r.returncode, 0, r.stdout.decode())
        self.assert_sound(os.path.join(ARGS.root, "dist", "mksfx"), exe)


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--build", required=True)
    ap.add_argument("--work", required=True)
    ARGS, rest = ap.parse_known_args()
    missing = [p for p in ("mksfx", "kelvorsfx", "mksfx.exe", "kelvorsfx.exe")
               if not os.path.isfile(os.path.join(ARGS.root, "dist", p))]
    if missing:
        print("SKIP: not built: %s (scripts/build.sh builds both trees)" % ", ".join(missing))
        return SKIP
    result = unittest.main(argv=[sys.argv[0]] + rest, verbosity=2, exit=False).result
    return 0 if result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
