#!/usr/bin/python3
"""LPT1 on the Windows spooler, under wine with no printer at all: the default printer and a named
one are refused with "Printer is not ready !!!" on the screen and the cause on standard error,
and the program goes on to the print menu.

Usage: spooler_test.py PEOPLEX_EXE (WINEPREFIX set). Each run in a fresh folder beside the driver."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

PRINT_ALL_THEN_BACK = b"\r71\r3"


class Spooler(unittest.TestCase):
    program = ""

    def run_printing(self, lpt1):
        folder = tempfile.mkdtemp(prefix="peoplex-spooler-")
        try:
            for name in ("EGAVGA.BGI", "TRIP.CHR", "LITT.CHR"):
                shutil.copy(os.path.join(os.path.dirname(self.program), name), folder)
            env = dict(os.environ, PEOPLEX_VIDEO="headless", PEOPLEX_TRACE=os.path.join(folder, "trace.txt"),
                       WINEDEBUG="-all")
            env.pop("PEOPLEX_LPT1", None)
            if lpt1 is not None:
                env["PEOPLEX_LPT1"] = lpt1
            run = subprocess.run(["wine", self.program], cwd=folder, env=env, input=PRINT_ALL_THEN_BACK,
                                 capture_output=True, timeout=60, check=False)
            with open(os.path.join(folder, "trace.txt"), encoding="latin-1") as trace:
                return run, trace.read()
        finally:
            shutil.rmtree(folder)

    def test_a_printer_the_spooler_does_not_have_is_not_ready_and_says_why(self):
        cases = [
            (None, "the print service has no default queue (printer:); Windows's Printers settings "
                   "choose a default printer"),
            ("printer:Nowhere", 'the print service has no queue "Nowhere" (printer:Nowhere); Windows\'s '
                                "Printers settings list the printers"),
        ]
        for lpt1, cause in cases:
            with self.subTest(lpt1=lpt1):
                run, trace = self.run_printing(lpt1)
                self.assertIn(("peoplex: printer not ready: " + cause + "\n").encode(), run.stderr)
                self.assertEqual(trace.count('"Printer is not ready !!!"'), 1)
                # Enter leads back to the print menu, "3" to the main menu.
                self.assertEqual(trace.count('"1.....Print all"'), 2)
                self.assertEqual(run.returncode, 255)


if __name__ == "__main__":
    Spooler.program = sys.argv[1]
    unittest.main(argv=sys.argv[:1])
