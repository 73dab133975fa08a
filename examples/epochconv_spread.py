"""What both recipes that spread a stream over machines need: the zone that
decides the answers, shipped with the program; the input cut into blocks at
line ends; and the blocks' answers and messages put back together in order,
with the messages' line numbers counted from the start of the whole file.

Only the standard library, so that any Python 3 of a client can run it.
"""

import errno
import hashlib
import os
import re
import stat
import subprocess
from dataclasses import dataclass, field

# The names the shipped files take on the far side, in a folder of the
# run's own that is also TZDIR there.
ZONE_NAME = "zone"
DEFAULT_RULES_NAME = "posixrules"


class ZoneError(Exception):
    """TZ is something glibc reads otherwise than its user would expect, as
    the program says, or the program cannot say: nothing is sent."""


@dataclass
class Zone:
    """What a far process needs to convert as this one does: the TZ to set
    there, where ZONE_NAME stands for the shipped zone file, and the files
    to ship."""

    tz: str
    files: dict = field(default_factory=dict)

    def environment(self, folder):
        """TZ and TZDIR for a process whose shipped files are in folder:
        TZDIR there also holds the default rules glibc reads for a rule
        without dates, or none where this machine has none."""
        tz = os.path.join(folder, ZONE_NAME) if ZONE_NAME in self.files else self.tz
        return {"TZ": tz, "TZDIR": folder}


def files_to_ship(program, zone):
    """The program, to be run, and the zone's files, by the names they take
    on the far side: each name's bytes and mode."""
    with open(program, "rb") as f:
        files = {os.path.basename(program): (f.read(), 0o755)}
    files.update({name: (data, 0o644) for name, data in zone.files.items()})
    return files


def digest(files, tz):
    """A name for these files and this TZ, the same wherever they are."""
    h = hashlib.sha256(tz.encode())
    for name in sorted(files):
        h.update(name.encode() + b"\0" + hashlib.sha256(files[name][0]).digest())
    return h.hexdigest()[:16]


def zone_of(program, environ=None):
    """The Zone that TZ in environ (os.environ by default) means here, as
    the program itself reads it (its --zone-files): the zone file glibc
    reads and the default rules a rule without dates takes, or the rule;
    ZoneError where the program refuses the zone, as glibc would read it
    otherwise than its user would expect, or cannot run here to say."""
    environ = dict(os.environ if environ is None else environ)
    try:
        asked = subprocess.run([program, "--zone-files"], env=environ, capture_output=True, check=False)
    except OSError as error:
        raise ZoneError(f"cannot run {program} here to ask which zone files it reads: {error.strerror}") from None
    if asked.returncode != 0:
        said = asked.stderr.decode(errors="replace").strip() or f"status {asked.returncode}"
        raise ZoneError(f"{program} --zone-files: {said}")
    fields = asked.stdout.split(b"\0")
    read = dict(zip(fields[0::2], fields[1::2]))
    files = {}
    if b"posixrules" in read:
        with open(read[b"posixrules"], "rb") as f:
            files[DEFAULT_RULES_NAME] = f.read()
    if b"zone" in read:
        with open(read[b"zone"], "rb") as f:
            files[ZONE_NAME] = f.read()
        return Zone(ZONE_NAME, files)
    return Zone(os.fsdecode(read[b"rule"]), files)


@dataclass
class Block:
    """Lines first_line to first_line + lines - 1 of the input, which lie at
    bytes offset to offset + length - 1."""

    index: int
    offset: int
    length: int
    first_line: int
    lines: int

    def describe(self):
        last = self.first_line + self.lines - 1
        return (f"block {self.index + 1} (lines {self.first_line}-{last}, "
                f"bytes {self.offset}-{self.offset + self.length - 1})")


def offset_after(f, lines):
    """Where the line after the first `lines` of an open file starts."""
    offset = seen = 0
    while seen < lines:
        f.seek(offset)
        data = f.read(1 << 20)
        if not data:
            raise ValueError(f"the file has {seen} lines, not {lines} to continue after")
        newlines = data.count(b"\n")
        if seen + newlines < lines:
            seen += newlines
            offset += len(data)
            continue
        at = -1
        for _ in range(lines - seen):
            at = data.index(b"\n", at + 1)
        return offset + at + 1
    return offset


def line_start_at_or_after(f, at, total):
    """Where the first line that starts at or after byte `at` starts: at
    itself where a line ends just before it; the file's end where none
    does."""
    if at == 0 or at >= total:
        return min(at, total)
    f.seek(at - 1)
    while piece := f.read(1 << 16):
        newline = piece.find(b"\n")
        if newline >= 0:
            return f.tell() - len(piece) + newline + 1
    return total


def last_line_end_within(f, start, end):
    """Where the last line that ends in bytes start to end - 1 ends, just
    past its newline; start where none does.  Read backwards a piece at a
    time, so that a block of any size costs no more memory."""
    at = end
    while at > start:
        low = max(start, at - (1 << 16))
        f.seek(low)
        newline = f.read(at - low).rfind(b"\n")
        if newline >= 0:
            return low + newline + 1
        at = low
    return start


def newlines_between(f, start, end):
    f.seek(start)
    n, left = 0, end - start
    while left > 0 and (piece := f.read(min(left, 1 << 20))):
        n += piece.count(b"\n")
        left -= len(piece)
    return n


def cut_blocks(path, size, after_line=0):
    """The regular file at path cut into blocks of about size bytes, each
    ending at a line end but the last, which may end without one; a line
    longer than size makes its block longer.  From the line after
    after_line, where a run that stopped there is continued.  Each block
    as it is found, in memory that the block's size does not change."""
    with open(path, "rb") as f:
        status = os.fstat(f.fileno())
        if not stat.S_ISREG(status.st_mode):
            # A pipe's size says nothing of its lines, which would be lost.
            raise OSError(errno.EINVAL, "not a regular file, which the blocks are cut from", path)
        total = status.st_size
        offset, first_line = (offset_after(f, after_line), after_line) if after_line else (0, 0)
        index = 0
        while offset < total:
            end = total if offset + size >= total else last_line_end_within(f, offset, offset + size)
            if end == offset:
                end = line_start_at_or_after(f, offset + 1, total)
            lines = newlines_between(f, offset, end)
            if end == total:
                f.seek(total - 1)
                lines += f.read(1) != b"\n"
            yield Block(index, offset, end - offset, first_line + 1, lines)
            index, offset, first_line = index + 1, end, first_line + lines


def count_lines(path):
    """The number of lines a program wrote to the file at path, counted by
    wc, which leaves the interpreter free for the other jobs' threads."""
    with open(path, "rb") as f:
        done = subprocess.run(["wc", "-l"], stdin=f, capture_output=True, check=True)
    return int(done.stdout)


MESSAGE_LINE = re.compile(rb"^([^:\n]*: line )([0-9]+)(: )", re.MULTILINE)


def renumber(messages, first_line):
    """A block's messages with their line numbers counted from the start of
    the whole input rather than the block's."""
    return MESSAGE_LINE.sub(lambda m: m[1] + str(int(m[2]) + first_line - 1).encode() + m[3], messages)


def parse_size(text):
    """A block size such as 300k or 10M (powers of 1024)."""
    m = re.fullmatch(r"([0-9]+)([kKmMgG]?)", text)
    if not m or int(m[1]) == 0:
        raise ValueError(f"invalid block size '{text}'")
    return int(m[1]) << {"": 0, "k": 10, "m": 20, "g": 30}[m[2].lower()]
