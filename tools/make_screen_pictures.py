#!/usr/bin/env python3
"""Remakes the screen pictures in docs/screens/ from the built program.

Each picture is the program's own screenshot (PEOPLEX_SCREENSHOTS) of the screen that a key script
leads to. Where the screen reads a key or a line, the script stops there and the last numbered
screenshot, taken before that read, is the picture. Where it only waits for a key to be pending (the
result screens), the input stays open and the program is asked to quit: exit.png, taken as it ends,
shows that screen. Run after a build: tools/make_screen_pictures.py [build]
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build"))
DIST = os.path.join(BUILD, "dist")
OUT = os.path.join(ROOT, "docs", "screens")
sys.path.insert(0, os.path.join(BUILD, "generated"))
from shared_constants import PEOPLEX_RUN_TIME_FILE_NAMES  # noqa: E402 (made by the build)

SAMPLE = [
    ("Novak Jan", "Praha", "Dlouha 5", "02 2481 3390"),
    ("Novak Jan", "Brno", "Kratka 12", "05 4321 8765"),
    ("Novak Jan", "Plzen", "Americka tr. 42", "377 220 118"),
    ("Novak Jan", "Ostrava", "Nadrazni 117", "059 612 4400"),
    ("Novak Jan", "Olomouc", "Horni namesti 8", "585 113 907"),
    ("Potocnik-Zupancic Ana Marija", "Ljubljana", "Presernova cesta 17", "01 234 5678"),
    ("Horvat Ivo", "Maribor", "Glavni trg 2", "02 333 4444"),
    ("Dvorakova Eva", "Pardubice", "Tr. Miru 60", "466 512 000"),
    ("Kralova Lenka", "Ceske Budejovice", "Lannova trida 16", "387 202 303"),
    ("Cerny Tomas", "Hradec Kralove", "Gocarova trida 1247", "495 888 123"),
    ("Svoboda Petr", "Liberec", "Masarykova 31", "485 101 202"),
]
CITIES = ["Praha", "Brno", "Zlin", "Kladno", "Most", "Opava", "Tabor", "Pisek", "Kolin"]
SURNAMES = ["Adamec Pavel", "Benes Karel", "Blaha Jiri", "Cech Milan", "Dolezal Josef", "Fiala Lukas",
            "Havel Ondrej", "Jelinek Adam", "Kolar David", "Kucera Filip", "Marek Jakub", "Navratil Roman",
            "Pokorny Vaclav", "Ruzicka Michal", "Sedlacek Zdenek"]
SAMPLE += [(name, CITIES[i % len(CITIES)], "Namesti Svobody %d" % (i + 3), "6%02d 555 %03d" % (i, 100 + 7 * i))
           for i, name in enumerate(SURNAMES)]


def record(name, city, address, tel):
    out = b""
    for text, size in ((name, 28), (city, 22), (address, 35), (tel, 15)):
        data = text.encode("cp437")[:size]
        out += bytes([len(data)]) + data + bytes(size - len(data))
    return out


def picture(name, keys, contacts=SAMPLE, printer=None, awaits=False):
    folder = tempfile.mkdtemp(prefix="peoplex-pictures-")
    try:
        for support in PEOPLEX_RUN_TIME_FILE_NAMES:
            shutil.copy(os.path.join(DIST, support), folder)
        if contacts is not None:
            with open(os.path.join(folder, "peoplex.dat"), "wb") as data_file:
                data_file.write(b"".join(record(*c) for c in contacts))
        shots = os.path.join(folder, "shots")
        os.mkdir(shots)
        env = {"PATH": os.environ.get("PATH", ""), "PEOPLEX_VIDEO": "headless", "PEOPLEX_SCREENSHOTS": shots,
               "PEOPLEX_LPT1": printer or os.path.join(folder, "printer.txt")}
        program = subprocess.Popen([os.path.join(DIST, "peoplex")], stdin=subprocess.PIPE, cwd=folder, env=env,
                                   stdout=subprocess.DEVNULL)
        program.stdin.write(keys.encode("cp437"))
        program.stdin.flush()
        if awaits:
            time.sleep(0.5)
            # A quit request that lands just before the program blocks is seen at the next key; ask again.
            while program.poll() is None:
                program.send_signal(signal.SIGTERM)
                time.sleep(0.3)
            shot = "exit.png"
        else:
            program.stdin.close()
            program.wait(timeout=30)
            shot = sorted(f for f in os.listdir(shots) if f[0].isdigit())[-1]
        shutil.copy(os.path.join(shots, shot), os.path.join(OUT, name + ".png"))
        print("docs/screens/%s.png" % name)
    finally:
        shutil.rmtree(folder)


def main():
    os.makedirs(OUT, exist_ok=True)
    picture("notice", "", contacts=None)
    picture("main-menu", "")
    picture("entry-form", "1Potocnik-Zupancic Ana Marija\rLjubljana\rPresernova cesta 17\r01 234 5678")
    picture("search-results", "2Novak Jan\r", awaits=True)
    picture("not-found", "3Praha\rVodickova 1\r", awaits=True)
    picture("list-page", "6")
    picture("change-menu", "5Horvat Ivo\r")
    picture("print-menu", "7")
    picture("printer-not-ready", "71", printer="/nonexistent-folder/lp")


if __name__ == "__main__":
    main()
