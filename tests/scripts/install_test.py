#!/usr/bin/env python3
"""`cmake --install` of a build lays out a desktop program that a packager can
ship: the program, a valid desktop entry that names it and the window class
its windows carry, its icon in the hicolor theme, a MIME package that the
desktop's database takes and the licence notices.

Usage: install_test.py BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECKOUT = Path(__file__).resolve().parents[2]
MIME_SCHEMA = CHECKOUT / "tests" / "scripts" / "mime-info.rng"
BUILD = None  # from the command line
ENTRY = Path("share/applications/zorvic-quillex.desktop")
ICON = Path("share/icons/hicolor/scalable/apps/zorvic-quillex.svg")
MIME_PACKAGE = Path("share/mime/packages/zorvic-quillex.xml")
NOTICE = Path("share/doc/quillex/NOTICE")


def run(command, **kwargs):
    return subprocess.run(command, capture_output=True, text=True, check=False, **kwargs)


def install(prefix, destdir=None):
    environment = dict(os.environ)
    if destdir is not None:
        environment["DESTDIR"] = str(destdir)
    result = run(["cmake", "--install", str(BUILD), "--prefix", str(prefix)], env=environment)
    if result.returncode != 0:
        raise AssertionError(f"cmake --install failed:\n{result.stdout}{result.stderr}")


def entry_keys(path):
    """The keys of the entry's [Desktop Entry] group."""
    keys = {}
    group = None
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            group = line
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            keys[key] = value
    return keys


class InstallTest(unittest.TestCase):
    def test_a_prefix_holds_a_valid_desktop_program(self):
        with tempfile.TemporaryDirectory() as folder:
            prefix = Path(folder) / "prefix with a blank"
            install(prefix)

            program = prefix / "bin" / "quillex"
            self.assertTrue(os.access(program, os.X_OK), program)

            entry = prefix / ENTRY
            validation = run(["desktop-file-validate", str(entry)])
            self.assertEqual(validation.returncode, 0, validation.stdout + validation.stderr)
            self.assertEqual(validation.stdout + validation.stderr, "", "hints or warnings")
            keys = entry_keys(entry)
            self.assertEqual(keys["Exec"], f'"{program}" %f')
            self.assertEqual(keys["StartupWMClass"], "Quillex")
            self.assertEqual(keys["Icon"], ICON.stem)
            self.assertNotIn("X-Quillex-Registered-For-User", keys)

            icon = run(["xmllint", "--noout", str(prefix / ICON)])
            self.assertEqual(icon.returncode, 0, icon.stderr)

            package = run(["xmllint", "--noout", "--relaxng", str(MIME_SCHEMA),
                           str(prefix / MIME_PACKAGE)])
            self.assertEqual(package.returncode, 0, package.stderr)
            # The desktop's own database takes the package, and every type the
            # entry opens is among those it defines.
            database = run(["update-mime-database", str(prefix / "share" / "mime")])
            self.assertEqual(database.returncode, 0, database.stderr)
            globs = (prefix / "share" / "mime" / "globs2").read_text(encoding="utf-8")
            self.assertIn("60:application/x-zorvic-curl:*.curl", globs)
            self.assertIn(":application/x-zorvic-zwv:*.zwv", globs)
            for mime_type in filter(None, keys["MimeType"].split(";")):
                self.assertTrue((prefix / "share" / "mime" / f"{mime_type}.xml").is_file(),
                                mime_type)

            notice = (prefix / NOTICE).read_text(encoding="utf-8")
            for library in ("Qt 6", "libcurl", "expat", "OpenSSL"):
                self.assertIn(library, notice)

    def test_a_staged_install_names_the_final_prefix(self):
        with tempfile.TemporaryDirectory() as stage:
            install("/usr", destdir=stage)
            staged = Path(stage) / "usr"
            self.assertTrue(os.access(staged / "bin" / "quillex", os.X_OK))
            self.assertEqual(entry_keys(staged / ENTRY)["Exec"], '"/usr/bin/quillex" %f')
            for shipped in (ICON, MIME_PACKAGE, NOTICE):
                self.assertTrue((staged / shipped).is_file(), shipped)


if __name__ == "__main__":
    BUILD = Path(sys.argv[1])
    unittest.main(argv=sys.argv[:1])
