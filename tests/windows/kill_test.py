#!/usr/bin/python3
"""Kills during saves under wine: a Windows program that saves the data file over and over through
the Windows safe save (save_loop.cpp) is killed at seeded random instants; afterwards the file
holds exactly one of the two contents it alternates between, never a torn file, and the next start
of peoplex.exe on it removes what the cut save left behind and loads it.

Usage: kill_test.py SAVE_LOOP_EXE PEOPLEX_EXE (WINEPREFIX set, its wine server running)."""
import os
import random
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

RECORD_BYTES = 104
CONTENTS = (b"a" * (250 * RECORD_BYTES), b"b" * (251 * RECORD_BYTES))
KILLS = 40
MOST_SAVING_S = 0.3
# Standard input ended at once: the start's notice, then Ctrl-Break.
STARTED_AND_BROKEN = 255


class KillsDuringSaves(unittest.TestCase):
    save_loop = ""
    program = ""

    def test_a_killed_save_leaves_one_whole_file_and_the_next_start_clears_up(self):
        folder = tempfile.mkdtemp(prefix="peoplex-kills-")
        try:
            for name in ("EGAVGA.BGI", "TRIP.CHR", "LITT.CHR"):
                shutil.copy(os.path.join(os.path.dirname(self.program), name), folder)
            data_path = os.path.join(folder, "peoplex.dat")
            with open(data_path, "wb") as data:
                data.write(CONTENTS[0])
            env = dict(os.environ, PEOPLEX_VIDEO="headless", WINEDEBUG="-all")
            chance = random.Random(28)
            kept = [0, 0]
            for kill in range(KILLS):
                saver = subprocess.Popen(["wine", self.save_loop, data_path], stdout=subprocess.PIPE,
                                         stderr=subprocess.DEVNULL)
                self.assertEqual(saver.stdout.readline().strip(), b"saving", "kill %d" % kill)
                time.sleep(chance.uniform(0.0, MOST_SAVING_S))
                saver.kill()
                saver.wait(timeout=60)
                saver.stdout.close()
                with open(data_path, "rb") as data:
                    now = data.read()
                self.assertIn(now, CONTENTS, "kill %d" % kill)
                kept[CONTENTS.index(now)] += 1
            after = subprocess.run(["wine", self.program], cwd=folder, env=env, input=b"", capture_output=True,
                                   timeout=60, check=False)
            self.assertEqual(after.returncode, STARTED_AND_BROKEN, after.stderr)
            self.assertEqual(sorted(os.listdir(folder)), ["EGAVGA.BGI", "LITT.CHR", "TRIP.CHR", "peoplex.dat"])
            print("kills: %d left the first contents, %d the second" % tuple(kept), file=sys.stderr)
        finally:
            shutil.rmtree(folder)


if __name__ == "__main__":
    KillsDuringSaves.save_loop, KillsDuringSaves.program = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1])
