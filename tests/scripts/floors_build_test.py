#!/usr/bin/env python3
"""The floors of a build compile side by side and link in order.

Building one floor's library takes no other floor's library: a floor whose
moc step or compiles waited for the floor below to be archived would make a
first build run one floor after another, most of it on one compiler. The
program still links every floor once, from the top down, so that a call up a
floor fails to link.

Reads the build graph of a build configured with Ninja; builds nothing.

Usage: floors_build_test.py BUILD_DIR NINJA
"""

import re
import subprocess
import sys
import unittest
from pathlib import Path

CHECKOUT = Path(__file__).resolve().parents[2]
FLOORS_FILE = CHECKOUT / "src" / "floors.txt"
PROGRAM = "src/quillex"
FLOOR_ARCHIVE = re.compile(r"(?:^|/)libquillex_(\w+)\.a$")
BUILD = None  # from the command line
NINJA = None


def floor_folders():
    """The folders of src/floors.txt, from the ground up."""
    lines = FLOORS_FILE.read_text(encoding="utf-8").splitlines()
    return [Path(line.strip()) for line in lines if line.strip() and not line.startswith("#")]


def ninja_tool(*arguments):
    result = subprocess.run([NINJA, "-C", str(BUILD), "-t", *arguments],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        raise AssertionError(f"ninja -t {' '.join(arguments)} failed:\n{result.stderr}")
    return result.stdout.split()


def floors_named(words):
    """The floors whose libraries the words name, in their order."""
    return [match.group(1) for match in map(FLOOR_ARCHIVE.search, words) if match]


class FloorsBuildTest(unittest.TestCase):
    def test_floors_compile_side_by_side_and_link_from_the_top_down(self):
        folders = floor_folders()
        for folder in folders:
            archive = f"{folder.as_posix()}/libquillex_{folder.name}.a"
            with self.subTest(floor=folder.name):
                self.assertEqual(floors_named(ninja_tool("inputs", archive)), [],
                                 f"building {archive} waits for these floors")

        link = ninja_tool("commands", "-s", PROGRAM)
        self.assertEqual(floors_named(link), [folder.name for folder in reversed(folders)])


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    BUILD = Path(sys.argv[1])
    NINJA = sys.argv[2]
    unittest.main(argv=sys.argv[:1])
