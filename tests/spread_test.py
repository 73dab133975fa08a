"""The recipes' shared pieces: the zone they ship, as the program says it
reads it, is the one a local process converts in, and a zone is refused
exactly where the program warns of it; blocks cover the file at line ends.

    spread_test.py DATETOSECS
"""

import os
import random
import shutil
import subprocess
import sys
import tempfile
import unittest

# The module beside this script, imported without leaving a cache in the tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "examples"))
import epochconv_spread as spread  # noqa: E402

PROGRAM = sys.argv.pop(1) if len(sys.argv) > 1 else "datetosecs"
ZONES = "/usr/share/zoneinfo"
# Lines that tell zones apart: both sides of a year's changes, long ago
# and far ahead.
DATES = b"".join(f"{m}/{d}/{y} {h}:30:00\n".encode() for y in (1900, 1969, 2026, 2100, 2500)
                 for m, d in ((1, 15), (3, 30), (7, 4), (10, 30)) for h in (1, 13))


def run(environ, arguments, data=b""):
    return subprocess.run([PROGRAM, *arguments], input=data, capture_output=True,
                          env={"LC_ALL": "C", **environ}, check=False)


class ShippedZone(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="spread-test-")

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def ship(self, environ):
        """A far host's environment: the shipped files in a folder of their
        own, and no TZDIR or zone files of the host's."""
        zone = spread.zone_of(PROGRAM, environ)
        folder = tempfile.mkdtemp(dir=self.scratch)
        for name, data in zone.files.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(data)
        return zone.environment(folder)

    def zone_folder(self, **files):
        """A TZDIR of the test's own, its files copies of installed zones."""
        folder = tempfile.mkdtemp(dir=self.scratch)
        for name, source in files.items():
            shutil.copyfile(os.path.join(ZONES, source), os.path.join(folder, name))
        return folder

    def test_refused_exactly_where_the_program_warns_of_the_zone(self):
        folder = self.zone_folder(Here="Asia/Tokyo")
        cases = ["America/New_York", ":America/New_York", "Nowhere/Zone", "America/New_Yrok", "utc", "XYZ",
                 "XY5", "XYZ5", "<+03>-3", "<+3>-3", "<ABC", "EST5EDT", "CET-1CEST", "EST5EDT,X", "ABC+ 5",
                 "ABC+", "ABC-x", "ABC 5", "abcdef10:30", "Here", f"{ZONES}/Europe/Berlin", "/nowhere",
                 ZONES, "", ":", "UTC0", "posixrules"]
        for tz in cases:
            for environ in ({"TZ": tz}, {"TZ": tz, "TZDIR": folder}):
                with self.subTest(environ=environ):
                    said = run(environ, ["1/1/2000", "0:0:0"]).stderr
                    warned = any(w in said for w in (b"warning: unknown time zone", b"warning: time zone rule",
                                                     b"is not a time zone file"))
                    try:
                        spread.zone_of(PROGRAM, environ)
                        refused = False
                    except spread.ZoneError:
                        refused = True
                    self.assertEqual(refused, warned)

    def test_a_far_host_converts_as_this_one(self):
        rules = self.zone_folder(posixrules="Australia/Sydney")
        cases = [{"TZ": "America/New_York"}, {"TZ": "Here", "TZDIR": self.zone_folder(Here="America/Sao_Paulo")},
                 {"TZ": f"{ZONES}/Australia/Lord_Howe"}, {"TZ": "EST5EDT,M3.2.0,M11.1.0"},
                 {"TZ": "CET-1CEST"}, {"TZ": "AEST-10AEDT", "TZDIR": rules}, {"TZ": "AEST-10AEDT"},
                 {"TZ": ""}, {"TZ": "EST5EDT"}]
        for environ in cases:
            with self.subTest(environ=environ):
                here = run(environ, ["--blank", "-"], DATES)
                there = run(self.ship(environ), ["--blank", "-"], DATES)
                self.assertEqual(here.returncode, 0)
                self.assertEqual(there.stdout, here.stdout)
                self.assertEqual(there.stderr, b"")
        # The rule's default dates came from the TZDIR given, not the system's.
        self.assertNotEqual(run({"TZ": "AEST-10AEDT", "TZDIR": rules}, ["-"], DATES).stdout,
                            run({"TZ": "AEST-10AEDT"}, ["-"], DATES).stdout)

    def test_the_system_zone_where_tz_is_unset(self):
        zone = spread.zone_of(PROGRAM, {})
        with open("/etc/localtime", "rb") as f:
            self.assertEqual(zone.files.get(spread.ZONE_NAME), f.read())
        self.assertEqual(run(self.ship({}), ["-"], DATES).stdout, run({}, ["-"], DATES).stdout)


class Blocks(unittest.TestCase):
    def test_blocks_cover_the_file_at_line_ends(self):
        rng = random.Random(5)
        with tempfile.NamedTemporaryFile() as f:
            for trial in range(300):
                lines = [b"x" * rng.choice((0, 1, 5, 40, 300)) for _ in range(rng.randrange(1, 60))]
                data = b"\n".join(lines) + rng.choice((b"", b"\n"))
                f.seek(0)
                f.truncate()
                f.write(data)
                f.flush()
                size = rng.choice((1, 2, 7, 64, 1000, 100000))
                blocks = list(spread.cut_blocks(f.name, size))
                pieces = [data[b.offset:b.offset + b.length] for b in blocks]
                self.assertEqual(b"".join(pieces), data)
                self.assertTrue(all(p.endswith(b"\n") for p in pieces[:-1]))
                self.assertTrue(all(len(p) <= size or p.count(b"\n") == 1 for p in pieces[:-1]))
                first = 1
                for b, p in zip(blocks, pieces):
                    self.assertEqual((b.first_line, b.lines), (first, len(p.splitlines())))
                    first += b.lines

    def test_a_pipe_is_refused_not_taken_for_empty(self):
        read, write = os.pipe()
        os.write(write, b"1/1/2000 0:0:0\n")
        with self.assertRaises(OSError):
            next(spread.cut_blocks(f"/proc/self/fd/{read}", 100))
        os.close(read)
        os.close(write)

    def test_messages_count_lines_from_the_file_start(self):
        messages = b"datetosecs: line 1: bad\ndatetosecs: warning: unknown\nsecstodate: line 9: x: line 2: y\n"
        self.assertEqual(spread.renumber(messages, 1001),
                         b"datetosecs: line 1001: bad\ndatetosecs: warning: unknown\n"
                         b"secstodate: line 1009: x: line 2: y\n")


if __name__ == "__main__":
    unittest.main()
