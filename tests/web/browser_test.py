"""The browser version in a real browser: the built site served on 127.0.0.1, a headless chromium
driven through WebDriver, and every result compared with the native program run headless on the
same keys (its screenshots, its data file, its printout), never with pictures taken by hand.

Usage: browser_test.py --site DIR --dist DIR CASE. Each case starts its own web server and browser
and tears both down. Run it under dbus-run-session, so that nothing of the browser outlives it."""
import argparse
import base64
import contextlib
import functools
import hashlib
import http.server
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

from selenium import webdriver
from selenium.common.exceptions import NoAlertPresentException, TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import WebDriverWait

WAIT_S = 30
# The run-time files' names, from the build's generated constants (main() loads them).
PROGRAM_FILES = []
# Marks, in a script, a key that ends a wait taking no key ("Press ENTER to return to main menu"):
# the key stays for the next screen, whose key wait takes it at once. The page waits at the first
# and the native program takes its screenshot at the second, so that pair is not compared.
NO_SHOT = "{~}"


def record(name, city, address, tel):
    out = b""
    for text, size in ((name, 28), (city, 22), (address, 35), (tel, 15)):
        data = text.encode("cp437")[:size]
        out += bytes([len(data)]) + data + bytes(size - len(data))
    return out


def many_records(count):
    return b"".join(record(f"Person {1000 + i}", "City", f"Street {1000 + i}", str(1000 + i))
                    for i in range(count))


TWO_NOVAKS = (record("Novak Ana", "Ljubljana", "Presernova 1", "01 234 567")
              + record("Horvat Ivo", "Zagreb", "Ilica 5", "01 555 1234")
              + record("Novak Ana", "Maribor", "Glavni trg 2", "02 345 678"))
ANA = "Novak Ana\rLjubljana\rPresernova 1\r01 234 567\r"
VCARDS = ("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Dvo\u0159\u00e1k;Anton\u00edn\r\nFN:Anton\u00edn Dvo\u0159\u00e1k\r\n"
          "TEL:+420 123\r\nADR:;;Vinohradsk\u00e1 1;Praha;;;\r\nEND:VCARD\r\n"
          "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Zupan;Bor\r\nTEL:02 345 678\r\nEND:VCARD\r\n").encode("utf-8")

# ---- Key scripts ----

NAMED_KEYS = {
    "Enter": Keys.ENTER, "Esc": Keys.ESCAPE, "Backspace": Keys.BACKSPACE, "Tab": Keys.TAB,
    "Home": Keys.HOME, "End": Keys.END, "PgUp": Keys.PAGE_UP, "PgDn": Keys.PAGE_DOWN,
    "Ins": Keys.INSERT, "Del": Keys.DELETE, "Up": Keys.UP, "Down": Keys.DOWN, "Left": Keys.LEFT,
    "Right": Keys.RIGHT,
}
NAMED_KEYS.update({f"F{n}": getattr(Keys, f"F{n}") for n in range(1, 13)})


def script_keys(script):
    """The keys of a script in the key notation, with the no-screenshot mark: a list of
    (notation, shot) where shot says whether the native program takes a screenshot before it."""
    keys, shot, at = [], True, 0
    while at < len(script):
        if script.startswith(NO_SHOT, at):
            shot, at = False, at + len(NO_SHOT)
            continue
        if script[at] == "{":
            end = script.index("}", at)
            keys.append((script[at:end + 1], shot))
            at = end + 1
        else:
            keys.append((script[at], shot))
            at += 1
        shot = True
    return keys


def native_notation(script):
    return script.replace(NO_SHOT, "")


def send_key(driver, canvas, notation):
    if notation == "\r":
        canvas.send_keys(Keys.ENTER)
    elif notation.startswith("{") and len(notation) > 1:
        name = notation[1:-1]
        if name == "Break":
            # Ctrl+Pause, as in the window; Ctrl+C copies.
            ActionChains(driver).key_down(Keys.CONTROL).send_keys(Keys.PAUSE).key_up(Keys.CONTROL).perform()
        elif name.startswith(("Ctrl-", "Alt-")):
            modifier = Keys.CONTROL if name.startswith("Ctrl-") else Keys.ALT
            letter = name.split("-", 1)[1].lower()
            ActionChains(driver).key_down(modifier).send_keys(letter).key_up(modifier).perform()
        else:
            canvas.send_keys(NAMED_KEYS[name])
    else:
        canvas.send_keys(notation)


# ---- Pictures ----

def png_rgba(path):
    """The RGBA bytes of a non-interlaced palette or RGB PNG, as the program writes them."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", path
    at, chunks, palette, idat = 8, {}, b"", b""
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            chunks["IHDR"] = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour_type, _, _, interlace = chunks["IHDR"]
    assert interlace == 0 and colour_type in (2, 3), (path, colour_type)
    channels = 3 if colour_type == 2 else 1
    bits_per_pixel = depth * channels
    stride = (width * bits_per_pixel + 7) // 8
    step = max(1, bits_per_pixel // 8)
    raw = zlib.decompress(idat)
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - step] if x >= step else 0
            up = previous[x]
            corner = previous[x - step] if x >= step else 0
            if kind == 1:
                line[x] = (line[x] + left) & 0xFF
            elif kind == 2:
                line[x] = (line[x] + up) & 0xFF
            elif kind == 3:
                line[x] = (line[x] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 0xFF
        rows.append(bytes(line))
        previous = line
    out = bytearray()
    for line in rows:
        if colour_type == 2:
            for x in range(width):
                out += line[x * 3:x * 3 + 3] + b"\xff"
        else:
            per_byte = 8 // depth
            for x in range(width):
                index = (line[x // per_byte] >> (8 - depth * (x % per_byte + 1))) & ((1 << depth) - 1)
                out += palette[index * 3:index * 3 + 3] + b"\xff"
    return bytes(out)


def digest(rgba):
    return hashlib.sha256(rgba).hexdigest()


# ---- The native program ----

def run_native(dist, script, start_file=None, extra_env=None, cwd=None):
    """Runs the native program headless on `script` in a scratch folder holding `start_file` as
    peoplex.dat. Returns (status, screenshot digests in order, exit digest, data file, printout)."""
    folder = cwd or tempfile.mkdtemp(prefix="peoplex-native-")
    for name in PROGRAM_FILES:
        shutil.copy(os.path.join(dist, name), folder)
    if start_file is not None:
        with open(os.path.join(folder, "peoplex.dat"), "wb") as out:
            out.write(start_file)
    shots = os.path.join(folder, "shots")
    os.makedirs(shots, exist_ok=True)
    env = {"PATH": "/usr/bin:/bin", "HOME": folder, "LANG": "C", "PEOPLEX_VIDEO": "headless",
           "PEOPLEX_SCREENSHOTS": shots, "PEOPLEX_LPT1": os.path.join(folder, "printer.txt"),
           "PEOPLEX_SCREEN_TEXT": os.path.join(folder, "screen-text.txt")}
    env.update(extra_env or {})
    done = subprocess.run([os.path.join(dist, "peoplex")], input=native_notation(script).encode("cp437"),
                          cwd=folder, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    names = sorted(name for name in os.listdir(shots) if name != "exit.png")
    pictures = [digest(png_rgba(os.path.join(shots, name))) for name in names]
    exit_picture = digest(png_rgba(os.path.join(shots, "exit.png")))

    def read(name):
        path = os.path.join(folder, name)
        return open(path, "rb").read() if os.path.exists(path) else None

    return {"status": done.returncode, "shots": pictures, "exit": exit_picture, "data": read("peoplex.dat"),
            "printout": read("printer.txt"), "stdout": done.stdout,
            "texts": screen_text_blocks((read("screen-text.txt") or b"").decode("utf-8"))}


def screen_text_blocks(text):
    """The native screen text file's blocks, one a key wait: its lines, each block ended by an
    empty line."""
    blocks, block = [], []
    for line in text.split("\n")[:-1]:
        if line == "":
            blocks.append(block)
            block = []
        else:
            block.append(line)
    return blocks


def printout_text(native_bytes):
    """The native printout as the page offers it: code page 437 as UTF-8, every line end kept."""
    return "".join(chr(b) if b < 128 else bytes([b]).decode("cp437") for b in native_bytes)


# ---- The site and the browser ----

class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".webmanifest": "application/manifest+json", ".js": "text/javascript"}

    def log_message(self, *args):
        pass


class Site:
    """The site folder served on 127.0.0.1; `port` stays the same across stop and start, since the
    browser's storage belongs to the address."""

    def __init__(self, folder):
        self.folder = folder
        self.server = None
        self.port = 0
        self.start()

    def start(self):
        handler = functools.partial(QuietHandler, directory=self.folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", self.port), handler)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        if self.server is not None:
            self.server.shutdown()
            self.server.server_close()
            self.server = None

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.stop()

    @property
    def address(self):
        return f"http://127.0.0.1:{self.port}/"


class Browser:
    """A headless chromium on its own profile (kept across restarts while the test runs); with
    `device` (width, height, pixel ratio) a touch device of that size."""

    def __init__(self, profile, downloads, device=None):
        self.profile, self.downloads = profile, downloads
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        if device is not None:
            width, height, ratio = device
            options.add_experimental_option("mobileEmulation", {"deviceMetrics": {
                "width": width, "height": height, "pixelRatio": ratio, "touch": True}})
        for argument in ("--headless=new", "--no-sandbox", "--user-data-dir=" + profile,
                         "--window-size=1300,1100", "--disable-gpu"):
            options.add_argument(argument)
        self.driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": downloads})

    def quit(self):
        self.driver.quit()


@contextlib.contextmanager
def browser_session(profile, downloads, device=None):
    browser = Browser(profile, downloads, device)
    try:
        yield browser.driver
    finally:
        browser.quit()


@contextlib.contextmanager
def browser_on_page(scratch, site, device=None):
    """A browser on the scratch folder's profile and downloads folder (both kept for a later
    session of the same case), with the site's page open. Yields (driver, downloads)."""
    downloads = os.path.join(scratch, "downloads")
    os.makedirs(downloads, exist_ok=True)
    with browser_session(os.path.join(scratch, "profile"), downloads, device) as driver:
        open_page(driver, site)
        yield driver, downloads


def state(driver):
    return driver.execute_script("return document.getElementById('screen').dataset.state")


def wait_for_state(driver, *wanted):
    try:
        WebDriverWait(driver, WAIT_S, poll_frequency=0.005).until(lambda d: state(d) in wanted)
    except TimeoutException:
        raise AssertionError(f"the page stayed {state(driver)!r}, not {wanted}; console: {console(driver)!r}")


def console(driver):
    return driver.execute_script("return document.getElementById('console').textContent")


def exit_status(driver):
    return driver.execute_script("return document.getElementById('screen').dataset.exitStatus")


CANVAS_DIGEST = """
const done = arguments[arguments.length - 1];
const canvas = document.getElementById('screen');
const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
crypto.subtle.digest('SHA-256', pixels).then(hash =>
  done(Array.from(new Uint8Array(hash)).map(b => b.toString(16).padStart(2, '0')).join('')));
"""


def canvas_digest(driver):
    return driver.execute_async_script(CANVAS_DIGEST)


def open_page(driver, site):
    driver.get(site.address)
    wait_for_state(driver, "waiting", "ended")
    return driver.find_element("id", "screen")


def screen_text(driver):
    """The lines of the page's screen text now."""
    text = driver.execute_script("return document.getElementById('screen-text').textContent")
    return text.split("\n") if text else []


def type_script(driver, script, texts=None, press=None):
    """Types the script key by key, each once the program waits (with `press(driver, notation)`
    when given, else as keys). Returns the canvas digests at the waiting points the native
    program takes screenshots at, and the final one; `texts` gets the screen's text at each."""
    canvas = driver.find_element("id", "screen")
    pictures = []
    for notation, shot in script_keys(script):
        wait_for_state(driver, "waiting", "ended")
        if state(driver) == "ended":
            raise AssertionError(f"the program ended before {notation!r}; console: {console(driver)!r}")
        pictures.append(canvas_digest(driver) if shot else None)
        if texts is not None:
            texts.append(screen_text(driver) if shot else None)
        if press is not None:
            press(driver, notation)
        else:
            send_key(driver, canvas, notation)
    wait_for_state(driver, "ended")
    return pictures, canvas_digest(driver)


def compare_texts(native, texts, what):
    """The page's screen text at each wait equals the native one. Where the page's wait is not
    compared (a key that ends a wait taking no key), the native program wrote two: the screen
    that waits, and the next screen's, whose wait takes the key at once."""
    expected = iter(native["texts"])
    for at, got in enumerate(texts):
        wanted = next(expected, None)
        if got is None:
            next(expected, None)
            continue
        check(wanted == got, f"{what}: at wait {at + 1} the screen text is {got}, natively {wanted}")
    check(next(expected, None) is None, f"{what}: the native program wrote more screen texts than the page waited")


def compare_screens(native, pictures, final, what):
    check(len(native["shots"]) == len(pictures),
          f"{what}: {len(native['shots'])} native screenshots, {len(pictures)} waits in the page")
    for at, (expected, got) in enumerate(zip(native["shots"], pictures)):
        check(got is None or expected == got, f"{what}: the canvas differs from native screenshot {at + 1:04d}.png")
    check(native["exit"] == final, f"{what}: the last canvas differs from the native exit.png")


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def downloaded(folder, name, timeout_s=WAIT_S):
    path = os.path.join(folder, name)
    deadline = time.monotonic() + timeout_s
    while time.monotonic() < deadline:
        if os.path.exists(path) and not os.path.exists(path + ".crdownload"):
            data = open(path, "rb").read()
            os.remove(path)
            return data
        time.sleep(0.02)
    raise AssertionError(f"{name} was not downloaded")


def accept_confirmation(driver):
    WebDriverWait(driver, WAIT_S).until(lambda d: alert_present(d))
    driver.switch_to.alert.accept()


def alert_present(driver):
    try:
        driver.switch_to.alert
        return True
    except NoAlertPresentException:
        return False


def stored_file(driver, downloads):
    driver.find_element("id", "save-file").click()
    return downloaded(downloads, "peoplex.dat")


def end_program(driver):
    """Ends a running program with Ctrl-Break, which saves nothing."""
    if state(driver) != "ended":
        wait_for_state(driver, "waiting")
        send_key(driver, driver.find_element("id", "screen"), "{Break}")
        wait_for_state(driver, "ended")


def run_number(driver):
    return driver.execute_script("return document.getElementById('screen').dataset.run")


def wait_for_new_run(driver, last_run):
    """Waits until the program has started again after run `last_run` and waits for a key or ended."""
    WebDriverWait(driver, WAIT_S, poll_frequency=0.005).until(lambda d: run_number(d) != last_run)
    wait_for_state(driver, "waiting", "ended")


def open_file(driver, scratch, data):
    """Brings `data` in through "Open peoplex.dat..." and waits for the program's first key wait."""
    end_program(driver)
    path = os.path.join(scratch, "PEOPLEX.DAT")
    with open(path, "wb") as out:
        out.write(data)
    last_run = run_number(driver)
    driver.find_element("id", "open-file").send_keys(path)
    accept_confirmation(driver)
    wait_for_new_run(driver, last_run)


def quit_program(driver):
    """From the main menu: Quit and confirm."""
    canvas = driver.find_element("id", "screen")
    for key in "9y":
        wait_for_state(driver, "waiting")
        canvas.send_keys(key)
    wait_for_state(driver, "ended")


# ---- The cases ----

# Key scripts run in the page and natively. Those with a start file begin from it (brought in by
# Open in the page); the others from a first start, which creates the file.
SCRIPTS = {
    "FirstStartAddDuplicateAndSearches": (None,
        "\r1" + ANA + "1" + ANA + "\r2Novak Ana\r" + NO_SHOT + "3Ljubljana\rPresernova 1\r" + NO_SHOT
        + "4999\r" + NO_SHOT + "9y"),
    "EditAndDeleteAmongEqualNames": (TWO_NOVAKS, "5Novak Ana\r02 345 678\r2Kranj\r65Novak Ana\r01 234 567\r5y9y"),
    "ListingOf300OverPages": (many_records(300), "6" + "\r" * 20 + "9y"),
    "PrintAllAndOne": (TWO_NOVAKS, "71\r72Horvat Ivo\r\r39y"),
    "CtrlBreakInAField": (TWO_NOVAKS, "1Nov{Break}"),
    "QuitAnswerNo": (TWO_NOVAKS, "9n9y"),
}


def case_script(args, scratch, name):
    start_file, script = SCRIPTS[name]
    native = run_native(args.dist, script, start_file)
    with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
        if start_file is not None:
            # The first start made an empty file; this one replaces it and starts again.
            open_file(driver, scratch, start_file)
        texts = []
        pictures, final = type_script(driver, script, texts)
        compare_screens(native, pictures, final, name)
        compare_texts(native, texts, name)
        check(exit_status(driver) == str(native["status"]),
              f"exit status {exit_status(driver)}, natively {native['status']}")
        native_lines = [line.strip() for line in native["stdout"].decode("cp437").splitlines() if line.strip()]
        # The console shows standard error too: its "peoplex: " explanations name the page's own
        # paths, so only the standard output lines are compared.
        page_lines = [line.strip() for line in console(driver).splitlines()
                      if line.strip() and not line.strip().startswith("peoplex: ")]
        check(page_lines == native_lines, f"the console shows {page_lines}, natively {native_lines}")
        check(stored_file(driver, downloads) == native["data"], "the stored peoplex.dat differs from the native one")
        if native["printout"]:
            texts = driver.execute_script(
                "return Promise.all(Array.from(document.querySelectorAll('#printout a'),"
                " link => fetch(link.href).then(r => r.text())));")
            check(len(texts) > 0, "no printout offered")
            check("".join(texts) == printout_text(native["printout"]),
                  "the printouts differ from the native one")
            # "Print" opens a page of the printout in a monospaced font for the print dialog.
            page = driver.current_window_handle
            driver.find_element("css selector", "#printout button").click()
            WebDriverWait(driver, WAIT_S).until(lambda d: len(d.window_handles) == 2)
            driver.switch_to.window([handle for handle in driver.window_handles if handle != page][0])
            sheet = driver.execute_script("const pre = document.querySelector('pre');"
                                          "return [pre.textContent, getComputedStyle(pre).fontFamily];")
            check(sheet[0] == texts[0], "the print page does not hold the first printout")
            check("monospace" in sheet[1], f"the print page's font is {sheet[1]}")
            driver.close()
            driver.switch_to.window(page)


def expected_fit(room_width_px, room_height_px, ratio):
    """The CSS size and rendering of the screen in a room of that many CSS pixels: a whole number of
    device pixels a screen pixel where that fills at least 80 % of the largest fit, else that fit."""
    fit = min(room_width_px / 640, room_height_px / 480) * ratio
    whole = int(fit)
    sharp = whole >= 1 and whole >= fit * 0.8
    scale = (whole if sharp else fit) / ratio
    return 640 * scale, 480 * scale, "pixelated" if sharp else "auto"


def check_layout(driver, focused=True):
    """The screen as large as its area allows, at 4:3, inside the viewport, on black; the canvas
    keeps its 640 x 480 pixels; the screen has the focus and shows it."""
    facts = driver.execute_script("""
        const canvas = document.getElementById('screen');
        const area = document.getElementById('screen-area');
        const style = getComputedStyle(area);
        const box = canvas.getBoundingClientRect();
        return {width: canvas.width, height: canvas.height, css_width: box.width, css_height: box.height,
                left: box.left, top: box.top, right: box.right, bottom: box.bottom,
                viewport_width: document.documentElement.clientWidth, viewport_height: window.innerHeight,
                scroll_width: document.documentElement.scrollWidth,
                room_width: area.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
                room_height: area.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom),
                ratio: window.devicePixelRatio, rendering: getComputedStyle(canvas).imageRendering,
                background: getComputedStyle(document.body).backgroundColor,
                outline: getComputedStyle(canvas).outlineStyle,
                focused: document.activeElement === canvas};""")
    width, height, rendering = expected_fit(facts["room_width"], facts["room_height"], facts["ratio"])
    check((facts["width"], facts["height"]) == (640, 480), f"the canvas is {facts['width']} x {facts['height']}")
    check(abs(facts["css_width"] - width) < 0.5 and abs(facts["css_height"] - height) < 0.5,
          f"the screen is shown at {facts['css_width']} x {facts['css_height']}, not {width} x {height}: {facts}")
    check(facts["rendering"] == rendering, f"image-rendering {facts['rendering']}, not {rendering}")
    check(facts["left"] >= 0 and facts["top"] >= 0 and facts["right"] <= facts["viewport_width"] + 0.5
          and facts["bottom"] <= facts["viewport_height"] + 0.5, f"the screen is not inside the viewport: {facts}")
    check(facts["scroll_width"] <= facts["viewport_width"], f"the page scrolls sideways: {facts}")
    check(facts["background"] == "rgb(0, 0, 0)", f"the page's background is {facts['background']}")
    check(not focused or (facts["focused"] and facts["outline"] != "none"),
          "the screen does not have the focus, or shows none")


def case_persistence(args, scratch):
    """A contact added; the program started again, the page reloaded, the browser restarted: each
    time the program starts on the file as the native program left it."""
    first = run_native(args.dist, "\r1" + ANA + "9y")
    second = run_native(args.dist, "6\r9y", first["data"])
    with Site(args.site) as site:
        with browser_on_page(scratch, site) as (driver, downloads):
            check_layout(driver)
            # A maximised full-HD window, the same at 125 % display scaling (fewer CSS pixels), a
            # small window.
            for width, height, ratio in ((1920, 1000, 1), (1536, 800, 1.25), (700, 500, 1)):
                driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                    "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})
                WebDriverWait(driver, WAIT_S).until(
                    lambda d: d.execute_script("return [innerWidth, devicePixelRatio]") == [width, ratio])
                time.sleep(0.2)
                check_layout(driver)
            driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})
            fetched = driver.execute_script("return performance.getEntriesByType('resource').map(e => e.name)")
            check(not any("peoplex-convert" in name for name in fetched), f"the page fetched the converter: {fetched}")
            pictures, final = type_script(driver, "\r1" + ANA + "9y")
            compare_screens(first, pictures, final, "first session")
            restart = driver.find_element("id", "restart")
            check(restart.is_displayed(), "no \"Start again\" once the program ended")
            ended = driver.execute_script("return [getComputedStyle(document.getElementById('screen')).filter,"
                                          " document.getElementById('status').textContent]")
            check("brightness" in ended[0] and "has ended" in ended[1], f"the ended program does not look ended: {ended}")
            restart.click()
            wait_for_state(driver, "waiting")
            check(not restart.is_displayed(), "\"Start again\" still offered while the program runs")
            pictures, final = type_script(driver, "6\r9y")
            compare_screens(second, pictures, final, "started again")
            driver.refresh()
            wait_for_state(driver, "waiting")
            pictures, final = type_script(driver, "6\r9y")
            compare_screens(second, pictures, final, "after a reload")
        with browser_on_page(scratch, site) as (driver, downloads):
            pictures, final = type_script(driver, "6\r9y")
            compare_screens(second, pictures, final, "after a browser restart")
            check(stored_file(driver, downloads) == first["data"], "the stored file differs from the native one")


def converter(args, *arguments):
    return subprocess.run([os.path.join(args.dist, "peoplex-convert"), *arguments], stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60)


def case_open_save_import_export(args, scratch):
    """An old file brought in and taken out byte for byte; an import and an export as the native
    converter makes them; the buttons wait while the program runs."""
    old = many_records(299)
    native_file = os.path.join(scratch, "native.dat")
    with open(native_file, "wb") as out:
        out.write(old)
    cards = os.path.join(scratch, "people.vcf")
    with open(cards, "wb") as out:
        out.write(VCARDS)
    check(converter(args, "import", "--into", native_file, cards).returncode == 4,
          "the native import should leave one contact out (300 at most)")
    imported = open(native_file, "rb").read()
    exported = converter(args, "export", "--format", "vcard", "--from", native_file).stdout
    with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
        # While the program runs the buttons only say what to do first.
        driver.find_element("id", "save-file").click()
        check("Quit" in driver.find_element("id", "status").text, "Save a copy acted while the program ran")
        check(state(driver) == "waiting", "the program was disturbed")
        # Ctrl-Break ends the program without a save, which would sort the file.
        open_file(driver, scratch, old)
        end_program(driver)
        check(stored_file(driver, downloads) == old, "Save a copy differs from the file opened")
        last_run = run_number(driver)
        driver.find_element("id", "import-file").send_keys(cards)
        wait_for_new_run(driver, last_run)
        report = driver.find_element("id", "report").text
        check("status 4" in report, f"the import report: {report!r}")
        end_program(driver)
        check(stored_file(driver, downloads) == imported, "the import differs from the native converter's")
        driver.find_element("id", "export-file").click()
        check(downloaded(downloads, "peoplex.vcf") == exported, "the export differs from the native converter's")


def refused_open(driver, scratch, data):
    """Gives `data` to "Open peoplex.dat..." with the program ended; returns the bar's text once
    the page has refused it (it asks nothing first)."""
    path = os.path.join(scratch, "chosen.dat")
    with open(path, "wb") as out:
        out.write(data)
    driver.execute_script("document.getElementById('status').textContent = ''")
    driver.find_element("id", "open-file").send_keys(path)
    WebDriverWait(driver, WAIT_S).until(lambda d: d.find_element("id", "status").text != "")
    check(not alert_present(driver), "the page asked before it refused the file")
    return driver.find_element("id", "status").text


def case_open_checks_and_restores(args, scratch):
    """A file that is not a data file by the program's rules is refused before anything is
    replaced, saying why; a file replaced by Open or by Import comes back with "Restore"."""
    png = open(os.path.join(args.site, "icon-128.png"), "rb").read()
    long_name = bytes([200]) + bytes(103)
    cases = [
        (png, "not a Peoplex file"),
        (os.urandom(31305), "31,305 bytes is not a multiple of 104"),
        (many_records(301), "301 persons, more than the 300"),
        (long_name, "record 1 has a name of 200 letters in 28 places"),
    ]
    cards = os.path.join(scratch, "people.vcf")
    with open(cards, "wb") as out:
        out.write(VCARDS)
    with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
        open_file(driver, scratch, TWO_NOVAKS)
        end_program(driver)
        restore = driver.find_element("id", "restore-file")
        for data, said in cases:
            text = refused_open(driver, scratch, data)
            check(said in text and "was not opened" in text, f"refused with {text!r}, not {said!r}")
            check(stored_file(driver, downloads) == TWO_NOVAKS, f"{said}: the stored file changed")
        for bring_in in ("open", "import"):
            last_run = run_number(driver)
            if bring_in == "open":
                open_file(driver, scratch, many_records(5))
            else:
                driver.find_element("id", "import-file").send_keys(cards)
                wait_for_new_run(driver, last_run)
            end_program(driver)
            check(stored_file(driver, downloads) != TWO_NOVAKS, f"{bring_in}: nothing was replaced")
            check(restore.is_displayed(), f"{bring_in}: no \"Restore\" offered")
            last_run = run_number(driver)
            restore.click()
            wait_for_new_run(driver, last_run)
            end_program(driver)
            check(stored_file(driver, downloads) == TWO_NOVAKS, f"{bring_in}: Restore did not bring the file back")
            check(not restore.is_displayed(), f"{bring_in}: \"Restore\" still offered after it restored")


def case_import_of_a_large_file(args, scratch):
    """A 50 MB vCard file (300 people with long notes) imports as natively, with its report; the
    page never aborts."""
    note = "x" * 170000
    cards = "".join(f"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Person;{i}\r\nTEL:{1000 + i}\r\nNOTE:{note}\r\nEND:VCARD\r\n"
                    for i in range(300))
    path = os.path.join(scratch, "large.vcf")
    with open(path, "w") as out:
        out.write(cards)
    native_file = os.path.join(scratch, "native.dat")
    open(native_file, "wb").close()
    status = converter(args, "import", "--into", native_file, path).returncode
    with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
        end_program(driver)
        last_run = run_number(driver)
        driver.find_element("id", "import-file").send_keys(path)
        WebDriverWait(driver, 120, poll_frequency=0.05).until(lambda d: run_number(d) != last_run)
        wait_for_state(driver, "waiting", "ended")
        report = driver.find_element("id", "report").text
        check(f"(status {status})" in report and "large.vcf" in report, f"the import report: {report[:300]!r}")
        end_program(driver)
        check(stored_file(driver, downloads) == open(native_file, "rb").read(), "the import differs from the native one")


SKIPPED = 77


@contextlib.contextmanager
def small_file_system(folder, size_mb):
    """A tmpfs of `size_mb` MB mounted on `folder` (as root), unmounted at the end."""
    os.makedirs(folder, exist_ok=True)
    subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size_mb}m", "tmpfs", folder], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        yield folder
    finally:
        subprocess.run(["umount", "-l", folder], check=False)


def case_storage_refuses_a_save(args, scratch):
    """The browser's profile on a file system that fills up: Quit's save is the program's own
    failed save (its code and report), said in the bar, never a hang; with space again the stored
    file is the old one or the new one."""
    if os.geteuid() != 0:
        print("skipped: mounting the profile's small file system needs root")
        sys.exit(SKIPPED)
    saved = run_native(args.dist, "\r1" + ANA + "9y")["data"]
    with small_file_system(os.path.join(scratch, "profile"), 96) as profile:
        with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
            canvas = driver.find_element("id", "screen")
            for key in "\r1" + ANA:
                wait_for_state(driver, "waiting")
                canvas.send_keys(Keys.ENTER if key == "\r" else key)
            wait_for_state(driver, "waiting")
            # The browser may free some of its own space in the meantime (a journal, a compaction):
            # the file system is filled again right before the key that saves.
            fillers = []
            for key in "9y":
                fillers.append(os.path.join(profile, f"filler-{key}"))
                subprocess.run(["dd", "if=/dev/zero", "of=" + fillers[-1], "bs=4k"], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
                wait_for_state(driver, "waiting")
                canvas.send_keys(key)
            wait_for_state(driver, "ended")
            status = driver.find_element("id", "status").text
            check(exit_status(driver) not in ("0", None), f"a refused save ended with {exit_status(driver)}")
            check("Runtime error" in console(driver), f"no report of the failed save: {console(driver)!r}")
            check("did not store peoplex.dat" in status, f"the bar says {status!r}")
            for filler in fillers:
                os.remove(filler)
            driver.find_element("id", "restart").click()
            wait_for_state(driver, "waiting")
            end_program(driver)
            check(stored_file(driver, downloads) in (b"", saved), "the stored file is neither the old one nor the new")


def case_two_tabs(args, scratch):
    """A second tab shows the in-use screen, ends with code 5 and changes nothing."""
    folder = tempfile.mkdtemp(prefix="peoplex-holder-", dir=scratch)
    for name in PROGRAM_FILES:
        shutil.copy(os.path.join(args.dist, name), folder)
    holder_env = {"PATH": "/usr/bin:/bin", "HOME": folder, "PEOPLEX_VIDEO": "headless",
                  "PEOPLEX_LPT1": os.path.join(folder, "holder-printer.txt")}
    holder = subprocess.Popen([os.path.join(args.dist, "peoplex")], cwd=folder, env=holder_env,
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        holder.stdin.write(b"\r")
        holder.stdin.flush()
        deadline = time.monotonic() + WAIT_S
        while not os.path.exists(os.path.join(folder, "peoplex.dat")) and time.monotonic() < deadline:
            time.sleep(0.02)
        time.sleep(0.2)
        in_use = run_native(args.dist, "\r", cwd=folder)
    finally:
        holder.kill()
        holder.wait()
    check(in_use["status"] == 5, f"natively the second program ended with {in_use['status']}")
    with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
        first_tab = driver.current_window_handle
        canvas = driver.find_element("id", "screen")
        canvas.send_keys(Keys.ENTER)
        canvas.send_keys("1")
        wait_for_state(driver, "waiting")
        # A window of its own: a tab in front of the first would hide it, and a hidden page quits.
        driver.switch_to.new_window("window")
        driver.get(site.address)
        wait_for_state(driver, "waiting", "ended")
        pictures, final = type_script(driver, "\r")
        compare_screens(in_use, pictures, final, "the second tab")
        check(exit_status(driver) == "5", f"the second tab ended with {exit_status(driver)}")
        driver.close()
        driver.switch_to.window(first_tab)
        canvas = driver.find_element("id", "screen")
        for key in "Novak Ana\rLjubljana\rPresernova 1\r01 234 567\r":
            wait_for_state(driver, "waiting")
            canvas.send_keys(Keys.ENTER if key == "\r" else key)
        quit_program(driver)
        native = run_native(args.dist, "\r1" + ANA + "9y")
        check(stored_file(driver, downloads) == native["data"], "the first tab's file was disturbed")


@contextlib.contextmanager
def hanging_server(port):
    """A listening socket on 127.0.0.1:`port` whose connections are taken and never answered."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", port))
    listener.listen(64)
    taken = []
    stop = threading.Event()

    def take():
        listener.settimeout(0.1)
        while not stop.is_set():
            try:
                taken.append(listener.accept()[0])
            except OSError:
                pass

    thread = threading.Thread(target=take, daemon=True)
    thread.start()
    try:
        yield
    finally:
        stop.set()
        thread.join()
        for connection in taken:
            connection.close()
        listener.close()


def case_offline(args, scratch):
    """After one visit the site can be installed as an app and works with its server stopped."""
    # The first visit's start created the file, empty: the offline start loads it.
    native = run_native(args.dist, "1" + ANA + "9y", b"")
    with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
        driver.execute_async_script(
            "const done = arguments[0]; navigator.serviceWorker.ready.then(() => done(true));")
        WebDriverWait(driver, WAIT_S).until(
            lambda d: d.execute_script("return caches.has('peoplex-site')"))
        # Every file in the cache before the server goes.
        WebDriverWait(driver, WAIT_S).until(lambda d: d.execute_async_script(
            "const done = arguments[0]; caches.open('peoplex-site').then(c => c.keys())"
            ".then(k => done(k.length))") >= 15)
        errors = driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})["installabilityErrors"]
        check(errors == [], f"the browser would not install the page as an app: {errors}")
        site.stop()
        driver.refresh()
        wait_for_state(driver, "waiting")
        pictures, final = type_script(driver, "1" + ANA + "9y")
        compare_screens(native, pictures, final, "offline")
        check(stored_file(driver, downloads) == native["data"], "offline, the stored file differs")
        # A server that takes the connection and never answers: the cache answers instead.
        with hanging_server(site.port):
            driver.refresh()
            wait_for_state(driver, "waiting")


def reloaded(driver, loaded_at):
    """True once a new page has loaded; accepts the browser's question before leaving, if asked."""
    if alert_present(driver):
        driver.switch_to.alert.accept()
        return False
    return driver.execute_script("return performance.timeOrigin") != loaded_at


def case_reload_during_save(args, scratch):
    """The page reloaded at moments around a save: the storage holds the old file or the new one."""
    old = many_records(250)
    new = run_native(args.dist, "1" + ANA + "9y", old)["data"]
    with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
        for delay_ms in (0, 1, 2, 4, 8, 16):
            open_file(driver, scratch, old)
            canvas = driver.find_element("id", "screen")
            for key in "1" + ANA + "9":
                wait_for_state(driver, "waiting")
                canvas.send_keys(Keys.ENTER if key == "\r" else key)
            wait_for_state(driver, "waiting")
            # "y" starts the save; the reload follows it within the same task or a few ms later.
            loaded_at = driver.execute_script("return performance.timeOrigin")
            driver.execute_script(
                "const canvas = document.getElementById('screen');"
                "canvas.dispatchEvent(new KeyboardEvent('keydown', {key: 'y', code: 'KeyY'}));"
                "setTimeout(() => location.reload(), arguments[0]);", delay_ms)
            # While the program still runs the browser asks before it leaves (keys were typed).
            WebDriverWait(driver, WAIT_S, poll_frequency=0.01).until(lambda d: reloaded(d, loaded_at))
            wait_for_state(driver, "waiting", "ended")
            # The reloaded program waits at its first key: Ctrl-Break ends it without a save.
            end_program(driver)
            stored = stored_file(driver, downloads)
            check(stored in (old, new), f"after a reload {delay_ms} ms into a save the stored file is torn "
                  f"({len(stored)} bytes)")


def leave_and_come_back(driver, site, way, downloads):
    """Leaves the page `way` (reload, hidden, closed) and comes back to it; returns once the
    program waits again."""
    if way == "reload":
        loaded_at = driver.execute_script("return performance.timeOrigin")
        driver.refresh()
        WebDriverWait(driver, WAIT_S).until(lambda d: reloaded(d, loaded_at))
    elif way == "hidden":
        page = driver.current_window_handle
        last_run = run_number(driver)
        # A tab in front hides the page; back on it, the program that quit starts again.
        driver.switch_to.new_window("tab")
        check(driver.execute_script("return document.visibilityState") == "visible", "the new tab is hidden")
        time.sleep(0.5)
        driver.switch_to.window(page)
        wait_for_new_run(driver, last_run)
    else:
        other = [handle for handle in driver.window_handles if handle != driver.current_window_handle]
        if not other:
            driver.switch_to.new_window("tab")
            other = [driver.current_window_handle]
            driver.switch_to.window([h for h in driver.window_handles if h != other[0]][0])
        driver.close()
        driver.switch_to.window(other[0])
        # The downloads are allowed tab by tab.
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        driver.get(site.address)
    wait_for_state(driver, "waiting")


def case_leaving_keeps_the_contact(args, scratch):
    """A contact added, then the page reloaded, hidden or closed at once: each time the program
    starts again on the file a quit would have saved. Ctrl+C on the way copies and ends nothing."""
    people = [ANA, "Horvat Ivo\rZagreb\rIlica 5\r01 555 1234\r", "Zupan Bor\rKranj\rGlavni trg 2\r04 111\r"]
    expected = run_native(args.dist, "\r1" + people[0] + "9y")["data"]
    files = [expected]
    for person in people[1:]:
        files.append(run_native(args.dist, "1" + person + "9y", files[-1])["data"])
    with Site(args.site) as site, browser_on_page(scratch, site) as (driver, downloads):
        canvas = driver.find_element("id", "screen")
        canvas.send_keys(Keys.ENTER)
        wait_for_state(driver, "waiting")
        before = canvas_digest(driver)
        ActionChains(driver).key_down(Keys.CONTROL).send_keys("c").key_up(Keys.CONTROL).perform()
        check(state(driver) == "waiting" and exit_status(driver) is None, "Ctrl+C ended the program")
        check(canvas_digest(driver) == before, "Ctrl+C changed the screen")
        for person, way, stored in zip(people, ("reload", "hidden", "closed"), files):
            for key in "1" + person:
                wait_for_state(driver, "waiting")
                canvas = driver.find_element("id", "screen")
                canvas.send_keys(Keys.ENTER if key == "\r" else key)
            wait_for_state(driver, "waiting")
            leave_and_come_back(driver, site, way, downloads)
            end_program(driver)
            check(stored_file(driver, downloads) == stored, f"{way}: the stored file is not the one a quit saves")
            driver.find_element("id", "restart").click()
            wait_for_state(driver, "waiting")


MULLER = "M\u00fcller J\u00fcrgen\rBern\rBahnhofstra\u00dfe 1\r031 123\r"
DVORAK = "Dvor\u00e1k Anton\u00edn\rPraha\rVinohradsk\u00e1 1\r02 345\r"
# First start, two adds with accented names, a search by name and one that finds nothing, the
# listing, an edit, a deletion, one printout, Quit.
TOUCH_SCRIPT = ("\r1" + MULLER + "1" + DVORAK + "2M\u00fcller J\u00fcrgen\r" + NO_SHOT + "2Nix\r" + NO_SHOT
                + "6\r5Dvor\u00e1k Anton\u00edn\r2Brno\r65M\u00fcller J\u00fcrgen\r5y72Dvor\u00e1k Anton\u00edn\r\r39y")


def tap(driver, x, y):
    for kind, points in (("touchStart", [{"x": x, "y": y}]), ("touchEnd", [])):
        driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})


def tap_element(driver, element_id=None, selector=None):
    box = driver.execute_script(
        "const e = arguments[0] ? document.getElementById(arguments[0]) : document.querySelector(arguments[1]);"
        "const r = e.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2, r.width];",
        element_id, selector)
    check(box[2] > 0, f"{element_id or selector} is not shown")
    tap(driver, box[0], box[1])


def tap_screen_line(driver, wanted):
    """Taps the middle of the first line of the screen's text that `wanted` takes; False when
    there is none. The page knows the lines' places; the test asks it for nothing else."""
    box = driver.execute_script("""
        const canvas = document.getElementById('screen').getBoundingClientRect();
        const lines = document.getElementById('screen-text').dataset.boxes;
        return [canvas.left, canvas.top, canvas.width / 640, canvas.height / 480, lines];""")
    left, top, x_scale, y_scale, boxes = box
    for line in (boxes or "").split("\n"):
        if not line:
            continue
        place, text = line.split("\t", 1)
        if wanted(text):
            x1, y1, x2, y2 = map(int, place.split())
            tap(driver, left + (x1 + x2) / 2 * x_scale, top + (y1 + y2) / 2 * y_scale)
            return True
    return False


def press_by_touch(driver, notation):
    """One key of a script given as a person with only a touch screen gives it: a menu line or
    "Press ENTER" tapped, Y or N of a question, the key row's Enter, letters from the on-screen
    keyboard (text input, never key events)."""
    if notation == "\r":
        if not tap_screen_line(driver, lambda text: "Press ENTER" in text):
            tap_element(driver, selector='#keys button[data-key="{Enter}"]')
    elif notation.isdigit() and tap_screen_line(driver, lambda text: text.startswith(notation + "..")):
        pass
    elif notation in "yn" and driver.find_element("id", "answers").is_displayed():
        tap_element(driver, selector=f'#answers button[data-key="{notation}"]')
    else:
        driver.execute_cdp_cmd("Input.insertText", {"text": notation})


def accessible_names(driver):
    driver.execute_cdp_cmd("Accessibility.enable", {})
    nodes = driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
    return [node.get("name", {}).get("value", "") for node in nodes if not node.get("ignored")]


def touch_session(args, scratch, device, rotated=None):
    """The touch script on a touch device, by touch and text input only; `rotated` (width, height)
    turns the device after the adds. Every waiting point's screen and text as natively."""
    native = run_native(args.dist, TOUCH_SCRIPT)
    notices = []
    turned = []

    def press(driver, notation):
        lines = screen_text(driver)
        if any("Not found" in line for line in lines):
            notices.append(driver.execute_script("return document.getElementById('screen-assertive').textContent"))
        if rotated is not None and lines[-1:] == ["Enter surname & name !"] and not turned:
            turned.append(True)
            width, height = rotated
            driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": device[2], "mobile": True,
                "screenOrientation": {"type": "landscapePrimary", "angle": 90}})
            WebDriverWait(driver, WAIT_S).until(lambda d: d.execute_script("return window.innerWidth") == width)
            time.sleep(0.2)
            check_layout(driver, focused=False)
        press_by_touch(driver, notation)

    with Site(args.site) as site, browser_on_page(scratch, site, device) as (driver, downloads):
        check_layout(driver, focused=False)
        check(driver.find_element("id", "keys").is_displayed(), "no key row on a touch screen")
        names = accessible_names(driver)
        for wanted in ("Peoplex v2.0", "Press ENTER to return to main menu !"):
            check(any(wanted in name for name in names), f"the accessibility tree lacks {wanted!r}")
        texts = []
        pictures, final = type_script(driver, TOUCH_SCRIPT, texts, press)
        compare_texts(native, texts, "by touch")
        compare_screens(native, pictures, final, "by touch")
        check(notices and "Not found" in notices[0], f"the assertive region said {notices}")
        check(exit_status(driver) == "0", f"exit status {exit_status(driver)}")
        printed = driver.execute_script("return document.querySelector('#printout pre').textContent")
        check(printed == printout_text(native["printout"]), "by touch, the printout differs from the native one")
        driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        check(stored_file(driver, downloads) == native["data"], "by touch, the stored file differs from the native one")


def case_touch_phone(args, scratch):
    """A phone, 390 x 844 at ratio 3, turned to landscape halfway."""
    touch_session(args, scratch, (390, 844, 3), rotated=(844, 390))


def case_touch_tablet(args, scratch):
    """A tablet, 820 x 1180 at ratio 2."""
    touch_session(args, scratch, (820, 1180, 2))


CASES = {
    "Persistence": case_persistence,
    "OpenSaveImportExport": case_open_save_import_export,
    "TwoTabs": case_two_tabs,
    "Offline": case_offline,
    "ReloadDuringSave": case_reload_during_save,
    "LeavingKeepsTheContact": case_leaving_keeps_the_contact,
    "OpenChecksAndRestores": case_open_checks_and_restores,
    "ImportOfALargeFile": case_import_of_a_large_file,
    "StorageRefusesASave": case_storage_refuses_a_save,
    "Touch.Phone": case_touch_phone,
    "Touch.Tablet": case_touch_tablet,
}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--site", required=True)
    parser.add_argument("--dist", required=True)
    parser.add_argument("--generated", required=True, help="the build's generated folder")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?")
    args = parser.parse_args()
    sys.path.insert(0, args.generated)
    import shared_constants
    PROGRAM_FILES.extend(shared_constants.PEOPLEX_RUN_TIME_FILE_NAMES)
    names = ["Screens." + name for name in SCRIPTS] + list(CASES)
    if args.list:
        print("\n".join(names))
        return 0
    scratch = tempfile.mkdtemp(prefix="peoplex-browser-")
    try:
        if args.case.startswith("Screens."):
            case_script(args, scratch, args.case.split(".", 1)[1])
        else:
            CASES[args.case](args, scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    print(f"{args.case}: passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
