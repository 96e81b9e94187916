#!/usr/bin/env python3
"""Prints the folder -> folder include edges of src/ (and, with --tests, of
tests/ into src/): one line per edge, "from -> to  (count)", where a folder is
the first path component below src/ (src/host/posix counts as host).

With --check, the edges are held against the layers of the program, bottom to
top, as cmake/layers.cmake lists them (the build reads the same line). A
folder may include headers of its own layer and of the layers below; any
other edge is printed as a violation and the exit status is 1. The headers in
a subfolder of a layer's folder (src/host/common, src/host/posix,
src/host/win32 and whatever lies below them) are that layer's own: an include
of one from another folder of src/ is a violation too. The one edge that runs
upward by design is the entry point of each host (src/host/*/entry.cpp),
which calls ProgramDriver of startup/driver.h.
"""
import argparse
import collections
import pathlib
import re
import sys

LAYERS_FILE = "cmake/layers.cmake"
LAYERS_LINE = re.compile(r"^\s*set\(KELVOR_LAYERS\s+([^)#]*)\)", re.MULTILINE)
# (including file pattern, included header): the upward edges the design wants.
ALLOWED_UPWARD = [(re.compile(r"^src/host/[^/]+/entry\.cpp$"), "startup/driver.h")]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SOURCE_SUFFIXES = {".h", ".cpp", ".inc"}


def read_layers(root):
    """The layers, bottom to top, from the one set(KELVOR_LAYERS ...) line of
    cmake/layers.cmake under root."""
    path = root / LAYERS_FILE
    try:
        found = LAYERS_LINE.findall(path.read_text(encoding="utf-8"))
    except OSError as error:
        raise SystemExit(f"{path}: {error.strerror}")
    if len(found) != 1 or not found[0].split():
        raise SystemExit(f"{path}: expected one line set(KELVOR_LAYERS folder...)")
    return found[0].split()


def includes(root, folder):
    """Yields (file relative to root, included path) for every quoted include."""
    for path in sorted((root / folder).rglob("*")):
        if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
            continue
        for line in path.read_text(encoding="utf-8", errors="replace").splitlines():
            match = INCLUDE.match(line)
            if match:
                yield path.relative_to(root).as_posix(), match.group(1)


def source_folder(relative):
    parts = relative.split("/")
    return parts[1] if parts[0] == "src" else "tests/" + parts[1]


def edges(root, with_tests):
    """Counts folder -> folder edges; includes that name no folder of src/
    (a header beside the file, a system header in quotes) are left out."""
    src_folders = {p.name for p in (root / "src").iterdir() if p.is_dir()}
    counted = collections.Counter()
    detail = collections.defaultdict(list)
    for tree in ["src"] + (["tests"] if with_tests else []):
        for relative, header in includes(root, tree):
            target = header.split("/")[0]
            if "/" not in header or target not in src_folders:
                continue
            origin = source_folder(relative)
            if origin == target:
                continue
            counted[(origin, target)] += 1
            detail[(origin, target)].append((relative, header))
    return counted, detail


def violations(detail, layers):
    found = []
    for (origin, target), uses in sorted(detail.items()):
        if origin.startswith("tests/"):
            continue  # tests may reach any folder they exercise
        if origin not in layers or target not in layers:
            found.extend(f"{f}: includes {h} (folder outside the layers)" for f, h in uses)
            continue
        for relative, header in uses:
            private = header.count("/") > 1
            if private:
                found.append(f"{relative}: includes {header} (a header of {target}'s own subfolder)")
            elif layers.index(target) > layers.index(origin) and not any(
                    p.match(relative) and header == h for p, h in ALLOWED_UPWARD):
                found.append(f"{relative}: includes {header} ({origin} is below {target})")
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", default=pathlib.Path(__file__).resolve().parent.parent, type=pathlib.Path)
    parser.add_argument("--tests", action="store_true", help="also the edges of tests/ into src/")
    parser.add_argument("--check", action="store_true", help="fail on an include that runs up the layers")
    args = parser.parse_args()

    counted, detail = edges(args.root, args.tests)
    for (origin, target), count in sorted(counted.items()):
        print(f"{origin} -> {target}  ({count})")
    if args.check:
        layers = read_layers(args.root)
        found = violations(detail, layers)
        for line in found:
            print("include against the layers: " + line, file=sys.stderr)
        if found:
            return 1
        print(f"direction holds: {' < '.join(layers)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
