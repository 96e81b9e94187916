"""What the test scripts share: a tree of files written in one call, commands
run in one way, and the ZIP records' layout for the scripts that write or
read records by hand.

A script in a folder beside this one imports it with

    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "support"))
    import script_support
"""
import os
import struct
import subprocess
import threading

# ZIP records: signatures, and each fixed part as one struct, signature first.
LOCAL_SIGNATURE = b"PK\x03\x04"
CENTRAL_SIGNATURE = b"PK\x01\x02"
END_SIGNATURE = b"PK\x05\x06"
DESCRIPTOR_SIGNATURE = b"PK\x07\x08"
# signature, version needed, flags, method, time, date, CRC-32, compressed and
# uncompressed size, name length, extra length
LOCAL = struct.Struct("<IHHHHHIIIHH")
# signature, made by, version needed, flags, method, time, date, CRC-32, both
# sizes, name, extra and comment length, disk, internal and external
# attributes, local record offset
CENTRAL = struct.Struct("<IHHHHHHIIIHHHHHII")
# signature, disk, central directory's disk, entries on this disk and in all,
# central directory size and offset, comment length
END = struct.Struct("<IHHHHIIH")
LOCAL_CRC = 14          # the local record's CRC-32, then both sizes
LOCAL_NAME_LENGTH = 26  # then the extra field's length
CENTRAL_NAME_LENGTH = 28  # then the extra field's and the comment's length
FLAG_DESCRIPTOR = 0x0008  # sizes and CRC-32 follow the data
DESCRIPTOR_SIZE = 16      # with its signature
METHOD_DEFLATED = 8


def signature_word(signature):
    """A record signature as the little-endian word the structs above hold."""
    return struct.unpack("<I", signature)[0]


class CommandFailed(Exception):
    pass


def run(cmd, check=False, merge=False, **kw):
    """Runs `cmd` with its output captured, bytes in the result's stdout and
    stderr (with `merge`, stderr goes into stdout, in the order written).
    With `check`, an exit code other than 0 raises CommandFailed, which
    names the command and shows its output."""
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT if merge else subprocess.PIPE,
                            **kw)
    if check and result.returncode != 0:
        output = result.stdout + (result.stderr or b"")
        raise CommandFailed("%s ended with %d:\n%s" % (" ".join(str(c) for c in cmd), result.returncode,
                                                       output.decode(errors="replace")))
    return result


def write_tree(root, files, mtime=None, folders=(), stamp_folders=False):
    """Writes `files` ({relative name: bytes}) below `root`, their folders
    made on the way, and the empty `folders`. With `mtime` (seconds since
    the epoch) every file gets it as its access and modification time, and
    with `stamp_folders` every folder below `root` as well: an even second,
    so that DOS times hold it exactly. Returns `files`."""
    for name, data in files.items():
        path = os.path.join(root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        if mtime is not None:
            os.utime(path, (mtime, mtime))
    for folder in folders:
        os.makedirs(os.path.join(root, folder), exist_ok=True)
    if mtime is not None and stamp_folders:
        for folder, dirs, _ in os.walk(root, topdown=False):
            for d in dirs:
                os.utime(os.path.join(folder, d), (mtime, mtime))
    return files


class RewrittenFile:
    """A file that changes under whoever reads it: within the `with` block a
    thread of its own cuts `path` short and writes it whole again (`size`
    bytes, another fill each time), over and over. The file starts as
    `size` random bytes."""

    def __init__(self, path, size):
        self.path, self.size = path, size
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self._rewrite)

    def _rewrite(self):
        fill = 0
        while not self.stop.is_set():
            with open(self.path, "r+b") as f:
                f.truncate(self.size // 3)
                f.seek(0, 2)
                f.write(bytes([fill]) * (self.size - self.size // 3))
            fill = (fill + 1) % 256
            with open(self.path, "r+b") as f:
                f.truncate(1)

    def __enter__(self):
        with open(self.path, "wb") as f:
            f.write(os.urandom(self.size))
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.stop.set()
        self.thread.join()
