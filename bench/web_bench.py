"""The browser version's figures, in a headless chromium on the built site: the transfer size
(gzip) of the whole site and of what a first visit fetches before its first frame, navigation to
the first frame, keydown to the canvas it changed (median and 95th percentile over 200 keys typed
into a field), a tap on the key row to the canvas it changed (200 taps on a phone), and the tab's
memory. It measures and prints; it asserts nothing.

Usage: /usr/bin/python3 bench/web_bench.py SITE_DIR   (under dbus-run-session; bench/compare.sh runs it)"""
import gzip
import os
import statistics
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "web"))
from browser_test import (Site, browser_session, open_page, press_by_touch, tap_element,  # noqa: E402
                          wait_for_state)
from selenium.webdriver.common.keys import Keys  # noqa: E402

ROUNDS = int(os.environ.get("WEB_ROUNDS", "5"))
KEYS = 200


def transfer_sizes(site):
    """Bytes and gzip bytes of the files the service worker keeps, which the first visit loads."""
    names = [name for name in os.listdir(site) if os.path.isfile(os.path.join(site, name))]
    raw = sum(os.path.getsize(os.path.join(site, name)) for name in names)
    packed = sum(len(gzip.compress(open(os.path.join(site, name), "rb").read(), 9)) for name in names)
    return raw, packed


def gzip_bytes(site, name):
    path = os.path.join(site, name or "index.html")
    return len(gzip.compress(open(path, "rb").read(), 9)) if os.path.isfile(path) else 0


def bytes_before_first_frame(driver, site):
    """Gzip bytes of the page and every file it had fetched by its first frame."""
    names = driver.execute_script("""
        const frame = window.peoplexFigures.firstFrameMs;
        return [''].concat(performance.getEntriesByType('resource')
            .filter(entry => entry.responseEnd <= frame).map(entry => new URL(entry.name).pathname.slice(1)));""")
    return sum(gzip_bytes(site, name) for name in names)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(share * len(ordered)))]


def one_round(site, scratch, round_number):
    profile = os.path.join(scratch, f"profile-{round_number}")
    with browser_session(profile, scratch) as driver:
        driver.execute_cdp_cmd("Performance.enable", {})
        canvas = open_page(driver, site)
        first_visit = driver.execute_script("return window.peoplexFigures.firstFrameMs")
        before_frame = bytes_before_first_frame(driver, site.folder)
        # Again from the browser's caches and the storage the first visit made, as a user comes back.
        driver.refresh()
        canvas = open_page(driver, site)
        first_frame = driver.execute_script("return window.peoplexFigures.firstFrameMs")
        canvas.send_keys(Keys.ENTER)  # the first start's notice
        wait_for_state(driver, "waiting")
        canvas.send_keys("1")
        wait_for_state(driver, "waiting")
        driver.execute_script("window.peoplexFigures.keyToCanvasMs = []")
        for i in range(KEYS):
            canvas.send_keys("a" if i % 2 == 0 else Keys.BACKSPACE)
            wait_for_state(driver, "waiting")
        times = driver.execute_script("return window.peoplexFigures.keyToCanvasMs")
        metrics = {m["name"]: m["value"] for m in driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
        heap = driver.execute_script("return window.peoplexFigures.programMemoryBytes")
        return first_visit, first_frame, times, metrics.get("JSHeapUsedSize", 0), heap, before_frame


def tap_round(site, scratch, round_number):
    """On a phone: at the name field, a letter from the on-screen keyboard, then a tap on the key
    row's Backspace, 200 times; the time from the tap to the canvas that shows it."""
    profile = os.path.join(scratch, f"phone-{round_number}")
    with browser_session(profile, scratch, (390, 844, 3)) as driver:
        open_page(driver, site)
        press_by_touch(driver, "\r")
        wait_for_state(driver, "waiting")
        press_by_touch(driver, "1")
        times = []
        for _ in range(KEYS):
            wait_for_state(driver, "waiting")
            press_by_touch(driver, "a")
            wait_for_state(driver, "waiting")
            driver.execute_script("window.peoplexFigures.keyToCanvasMs = []")
            tap_element(driver, selector='#keys button[data-key="{Backspace}"]')
            wait_for_state(driver, "waiting")
            times.extend(driver.execute_script("return window.peoplexFigures.keyToCanvasMs"))
        return times


def main(site_folder):
    raw, packed = transfer_sizes(site_folder)
    scratch = tempfile.mkdtemp(prefix="peoplex-web-bench-")
    site = Site(site_folder)
    first_visits, first_frames, key_times, js_heaps, heaps, befores, tap_times = [], [], [], [], [], [], []
    try:
        for round_number in range(ROUNDS):
            first_visit, first_frame, times, js_heap, heap, before = one_round(site, scratch, round_number)
            befores.append(before)
            first_visits.append(first_visit)
            first_frames.append(first_frame)
            key_times.extend(times)
            js_heaps.append(js_heap)
            heaps.append(heap)
        tap_times = tap_round(site, scratch, 0)
    finally:
        site.stop()
    print("The page in a headless chromium")
    print(f"  {'site, every file the service worker keeps':42s} {raw / 1024:8.1f} KB, gzip {packed / 1024:.1f} KB")
    print(f"  {'first visit, fetched before the first frame':42s} {statistics.median(befores) / 1024:8.1f} KB gzip")
    for what, values in (("first visit", first_visits), ("a later visit", first_frames)):
        print(f"  {'navigation to first frame, ' + what:42s} {statistics.median(values):8.1f} ms"
              f"  (range {min(values):.1f} to {max(values):.1f}, {ROUNDS} page loads)")
    print(f"  {'keydown to canvas, median':42s} {statistics.median(key_times):8.3f} ms  ({len(key_times)} keys)")
    print(f"  {'keydown to canvas, 95th percentile':42s} {percentile(key_times, 0.95):8.3f} ms")
    print(f"  {'tap on the key row to canvas, median':42s} {statistics.median(tap_times):8.3f} ms  ({len(tap_times)} taps)")
    print(f"  {'tap on the key row to canvas, 95th pct':42s} {percentile(tap_times, 0.95):8.3f} ms")
    print(f"  {'tab memory: JS heap used':42s} {statistics.median(js_heaps) / 1048576:8.1f} MB")
    print(f"  {'tab memory: the program':42s} {statistics.median(heaps) / 1048576:8.1f} MB (WebAssembly memory)")


if __name__ == "__main__":
    main(sys.argv[1])
