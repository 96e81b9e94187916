#!/usr/bin/env python3
"""Runs the catalogue generator into the build tree and proves that the
committed catalogue_data.cpp is exactly what it produces, that the dialog
template is the 356 bytes of the dialog's table, and that the stream expands
to the texts."""
import os
import subprocess
import sys
import zlib

root, work = sys.argv[1], sys.argv[2]
out = os.path.join(work, "catalogue_data.generated.cpp")
template = os.path.join(work, "dialog_template.bin")
subprocess.run([sys.executable, os.path.join(root, "tools", "gen_catalogue.py"),
                "--output", out, "--template", template], check=True)

committed = open(os.path.join(root, "src", "startup", "catalogue_data.cpp"), "rb").read()
generated = open(out, "rb").read()
if committed != generated:
    sys.exit("src/startup/catalogue_data.cpp differs from the generator's output: run tools/gen_catalogue.py")

tpl = open(template, "rb").read()
if len(tpl) != 356:
    sys.exit(f"dialog template has {len(tpl)} bytes, expected 356")
# Header: style, 13 controls, 43,29 270x114, no menu/class/caption, 8 pt font.
expected_header = (bytes.fromhex("C400C890") + bytes([13]) + bytes.fromhex("2B001D000E017200")
                   + b"\0\0\0" + bytes.fromhex("0800") + b"MS Sans Serif\0")
if tpl[:32] != expected_header:
    sys.exit("dialog template header differs from the dialog's table")

# The stream in the committed file expands to the texts in UTF-8.
text = committed.decode("ascii")
stream = bytes(int(tok, 16) for tok in text.split("CatalogueStream[] = {", 1)[1].split("}", 1)[0]
               .replace(",", " ").split())
data = zlib.decompress(stream, -15)
if not data.endswith(tpl) or b"Dekomprimiere %s\0" not in data:
    sys.exit("committed stream does not expand to the texts and the template")
print("catalogue data reproduced:", len(stream), "bytes of stream,", len(data), "expanded")
