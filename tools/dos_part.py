#!/usr/bin/env python3
"""Replaces the DOS program of a PE file with one that prints our notice.

A PE file starts with an MZ header (64 bytes) whose field at 0x3C gives the
offset of the PE headers; the bytes in between are the program that DOS runs
when the file is started there. The linker puts one there that prints an
English line; ours prints the self-extractor's notice with DOS function 09h
(text ending in "$") and ends with function 4Ch, exit code 1.

The notice is longer than the room the linker leaves, so the PE headers (PE
signature, file header, optional header and section table) move back behind
it. They may grow up to SizeOfHeaders, which the linker rounds up to the file
alignment and which is never more than where the first section's data
starts; nothing else in the file moves, so no offset outside the headers
changes. The image's checksum field stays as the linker wrote it (0).

Running the tool twice gives the same file.

Usage: dos_part.py IMAGE.exe
"""
import struct
import sys

NOTICE = (b"Dies ist eine Kelvor Self-Extractor ZIP-Datei. Zum Entpacken fuehren\r\n"
          b"Sie sie unter Windows aus oder verwenden Sie ein Unzip Programm, wie z.B.\r\n"
          b"Kelvor oder PKUNZIP.")

MZ_HEADER_SIZE = 64          # the MZ header proper; the DOS program follows it
HEADER_PARAGRAPHS = MZ_HEADER_SIZE // 16
LFANEW_FIELD = 0x3C          # offset of the PE headers
PE_SIGNATURE = b"PE\0\0"
FILE_HEADER_SIZE = 20
SECTION_HEADER_SIZE = 40
STACK_BYTES = 256            # the stack the DOS program gets behind its image


def dos_program():
    """push cs; pop ds; mov dx, text; mov ah, 9; int 21h; mov ax, 4C01h; int 21h; text$"""
    code_size = 2 + 3 + 2 + 2 + 3 + 2
    code = (b"\x0e\x1f"                                  # push cs / pop ds
            + b"\xba" + struct.pack("<H", code_size)     # mov dx, offset of the text
            + b"\xb4\x09"                                # mov ah, 09h: print to "$"
            + b"\xcd\x21"                                # int 21h
            + b"\xb8\x01\x4c"                            # mov ax, 4C01h: end, exit code 1
            + b"\xcd\x21")                               # int 21h
    assert len(code) == code_size
    assert b"$" not in NOTICE
    return code + NOTICE + b"$"


def pe_header_span(data, lfanew):
    """Length of the PE signature, file header, optional header and section table."""
    if data[lfanew:lfanew + 4] != PE_SIGNATURE:
        raise SystemExit("dos_part: no PE signature at 0x%x" % lfanew)
    sections, = struct.unpack_from("<H", data, lfanew + 4 + 2)
    optional_size, = struct.unpack_from("<H", data, lfanew + 4 + 16)
    return 4 + FILE_HEADER_SIZE + optional_size + sections * SECTION_HEADER_SIZE, optional_size, sections


def header_room(data, lfanew, optional_size, sections):
    """Where the headers must end: SizeOfHeaders, and no later than the first section's data."""
    optional = lfanew + 4 + FILE_HEADER_SIZE
    size_of_headers, = struct.unpack_from("<I", data, optional + 60)  # same offset in PE32 and PE32+
    limit = size_of_headers
    table = optional + optional_size
    for i in range(sections):
        raw_size, raw_pointer = struct.unpack_from("<II", data, table + i * SECTION_HEADER_SIZE + 16)
        if raw_size and raw_pointer < limit:
            limit = raw_pointer
    return limit


def rewrite(data):
    if data[:2] != b"MZ":
        raise SystemExit("dos_part: not an MZ file")
    lfanew, = struct.unpack_from("<I", data, LFANEW_FIELD)
    span, optional_size, sections = pe_header_span(data, lfanew)
    room = header_room(data, lfanew, optional_size, sections)
    headers = data[lfanew:lfanew + span]

    program = dos_program()
    new_lfanew = (MZ_HEADER_SIZE + len(program) + 7) & ~7  # the loader wants it aligned
    if new_lfanew + span > room:
        raise SystemExit("dos_part: the notice does not fit before the PE headers "
                         "(%d bytes of headers, room up to 0x%x)" % (span, room))

    out = bytearray(data)
    out[MZ_HEADER_SIZE:room] = bytes(room - MZ_HEADER_SIZE)
    out[MZ_HEADER_SIZE:MZ_HEADER_SIZE + len(program)] = program
    out[new_lfanew:new_lfanew + span] = headers

    # The MZ header describes the DOS program: its image is the header and the
    # program; the stack sits in the paragraphs DOS adds behind the image.
    image_end = MZ_HEADER_SIZE + len(program)
    pages, last = divmod(image_end, 512)
    module_paragraphs = (len(program) + 15) // 16
    stack_paragraphs = STACK_BYTES // 16
    struct.pack_into("<HH", out, 2, last, pages + (1 if last else 0))  # e_cblp, e_cp
    struct.pack_into("<HHHH", out, 6, 0, HEADER_PARAGRAPHS, stack_paragraphs, 0xFFFF)
    struct.pack_into("<HH", out, 14, 0, (module_paragraphs + stack_paragraphs) * 16)  # SS:SP
    struct.pack_into("<HHHH", out, 18, 0, 0, 0, MZ_HEADER_SIZE)  # csum, IP, CS, relocations
    struct.pack_into("<I", out, LFANEW_FIELD, new_lfanew)
    return bytes(out)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = f.read()
    result = rewrite(data)
    if result != data:
        with open(path, "wb") as f:
            f.write(result)


if __name__ == "__main__":
    main()
