#!/usr/bin/env python3
"""The direction check on small trees: it passes a tree whose includes run
down the layers (and the entry point's call of the driver), and fails one
where a lower folder includes a higher folder's header or another folder
includes a header of the host's own subfolders, naming the file. The trees
take the layer order from their own cmake/layers.cmake, a copy of the
project's unless a case writes another."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SCRIPT = None


def make_tree(root, files):
    for name, text in files.items():
        path = root / name
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)


def project_layers():
    return (pathlib.Path(SCRIPT).resolve().parent.parent / "cmake" / "layers.cmake").read_text()


def check(files, layers=None):
    with tempfile.TemporaryDirectory() as scratch:
        root = pathlib.Path(scratch)
        make_tree(root, files)
        if layers != "":
            make_tree(root, {"cmake/layers.cmake": project_layers() if layers is None else layers})
        return subprocess.run([sys.executable, SCRIPT, "--check", "--root", str(root)],
                              capture_output=True, text=True)


DOWNWARD = {
    "src/host/types.h": "#pragma once\n",
    "src/common/globals.h": '#include "host/types.h"\n',
    "src/inflate/inflate.cpp": '#include "common/globals.h"\n#include "inflate/inflate.h"\n',
    "src/inflate/inflate.h": "#pragma once\n",
    "src/extract/stages.h": "#pragma once\n",
    "src/extract/stages.cpp": '#include "inflate/inflate.h"\n',
    "src/ui/dialog.h": '#include "extract/stages.h"\n',
    "src/startup/driver.h": '#include "host/types.h"\n',
    "src/startup/driver.cpp": '#include "extract/stages.h"\n',
    "src/host/posix/entry.cpp": '#include "startup/driver.h"\n',
    "src/host/common/read_ahead.h": "#pragma once\n",
    "src/host/posix/dos.cpp": '#include "host/common/read_ahead.h"\n#include "host/types.h"\n',
    "src/host/win32/dos.cpp": '#include "host/common/read_ahead.h"\n',
    "tests/inflate/test.cpp": '#include "startup/driver.h"\n',
}


class DirectionCheck(unittest.TestCase):
    def test_downward_includes_and_the_entry_point_pass(self):
        result = check(DOWNWARD)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("inflate -> common", result.stdout)
        self.assertIn("host -> startup", result.stdout)

    def test_upward_includes_fail_with_their_file(self):
        cases = [
            ("src/inflate/inflate.cpp", '#include "extract/stages.h"\n'),
            ("src/common/globals.h", '#include "startup/driver.h"\n'),
            ("src/host/posix/dos.cpp", '#include "startup/driver.h"\n'),  # only the entry may
            ("src/host/posix/entry.cpp", '#include "ui/dialog.h"\n'),     # and only the driver
        ]
        for name, text in cases:
            with self.subTest(name=name, text=text):
                result = check({**DOWNWARD, name: text})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(name, result.stderr)

    def test_host_subfolder_headers_from_above_fail_with_their_file(self):
        cases = [
            ("src/ui/dialog.cpp", '#include "host/posix/posix_host.h"\n'),
            ("src/extract/stages.cpp", '#include "host/common/read_ahead.h"\n'),
            ("src/common/globals.h", '#include "host/win32/win32.h"\n'),
            ("src/platform/file.cpp", '#include "host/posix/files/open.h"\n'),  # a subfolder below
            ("src/startup/driver.cpp", '#include "host/common/read_ahead.h"\n'),
        ]
        for name, text in cases:
            with self.subTest(name=name, text=text):
                result = check({**DOWNWARD, name: text})
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn(name, result.stderr)
                self.assertIn("own subfolder", result.stderr)

    def test_order_comes_from_the_layers_file(self):
        swapped = "set(KELVOR_LAYERS host common platform extract inflate ui startup)\n"
        result = check(DOWNWARD, layers=swapped)
        self.assertEqual(result.returncode, 1, result.stdout)
        self.assertIn("src/extract/stages.cpp", result.stderr)  # extract now lies below inflate

    def test_missing_or_unreadable_layers_file_fails(self):
        for layers in ["", "# no list here\n", "set(KELVOR_LAYERS)\n"]:
            with self.subTest(layers=layers):
                result = check(DOWNWARD, layers=layers)
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertIn("layers.cmake", result.stderr)

    def test_folder_outside_the_layers_fails(self):
        result = check({**DOWNWARD, "src/extra/thing.cpp": '#include "host/types.h"\n'})
        self.assertEqual(result.returncode, 1)
        self.assertIn("src/extra/thing.cpp", result.stderr)


if __name__ == "__main__":
    SCRIPT = sys.argv.pop(1)
    unittest.main()
