#!/usr/bin/python3
"""Figures of the web page: the bytes a visit downloads, each file as the page's server sends it
(compressed where a web server compresses it); and in headless Chromium: CPU, wake-ups,
animation frames, pictures and timers a second at rest on a static page (the floor), in a static
page's focused text box (its caret blinks), through the two fades from the title page to the
main menu, on the main menu and in an open field (the cursor blinks), the field side by side
with the text box; and the page's JavaScript heap after each of repeated runs through "start
again".

"page" is the busy time of the page's main thread, as Chromium counts it; "Chromium" the CPU of
all of Chromium's processes, and the wake-ups the times their threads gave up the CPU of their
own accord (voluntary context switches, read from /proc; preemptions, as many as the machine is
loaded, are not theirs).

Usage: web_page_bench.py <page folder> <serve.py> <folder of chromium.py> [chromium chromedriver]
"""
import gzip
import os
import re
import subprocess
import sys
import tempfile
import shutil
import time
import urllib.request

PAGE_DIR, SERVE, HELPERS = sys.argv[1:4]
CHROMIUM, CHROMEDRIVER = (sys.argv[4:6] if len(sys.argv) >= 6
                          else ("/usr/bin/chromium", "/usr/bin/chromedriver"))
sys.path.insert(0, HELPERS)
import chromium  # noqa: E402

from selenium.webdriver.common.action_chains import ActionChains  # noqa: E402
from selenium.webdriver.common.keys import Keys  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
SECONDS = 5.0
# The fades out of the title page and into the main menu: 2 x 64 of the PC's frames.
FADES = 2 * 64 / 70.087

# Counts the animation frames and the timers (and turns through a message port) asked for and
# the pictures shown.
COUNT = """
    window.__frames = 0;
    window.__pictures = 0;
    window.__timers = 0;
    const ask = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => { window.__frames++; return ask(f); };
    const timer = window.setTimeout.bind(window);
    window.setTimeout = (f, ms) => { window.__timers++; return timer(f, ms); };
    const post = MessagePort.prototype.postMessage;
    MessagePort.prototype.postMessage = function (...args) {
      window.__timers++;
      return post.apply(this, args);
    };
    document.addEventListener('DOMContentLoaded', () => window.veqapp &&
        veqapp.addEventListener('frame', () => window.__pictures++));"""


def descendants(pid):
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                children.setdefault(int(fields[1]), []).append(int(entry))
            except OSError:
                pass
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        found.append(p)
        todo.extend(children.get(p, []))
    return found


def usage(pids):
    """CPU seconds and voluntary context switches so far of each of these processes, with its
    threads."""
    found = {}
    for pid in pids:
        try:
            with open(f"/proc/{pid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
            switches = 0
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/status") as f:
                    for line in f:
                        if line.startswith("voluntary_ctxt_switches:"):
                            switches += int(line.split()[1])
            found[pid] = ((int(fields[11]) + int(fields[12])) / TICKS, switches)
        except OSError:
            pass
    return found


def task_seconds(driver):
    """The page's main thread's busy time so far, as Chromium counts it."""
    metrics = driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def measure(driver, what, seconds=SECONDS):
    pids = descendants(driver.service.process.pid)
    driver.execute_script("window.__frames = 0; window.__pictures = 0; window.__timers = 0;")
    before, tasks = usage(pids), task_seconds(driver)
    start = time.monotonic()
    time.sleep(seconds)
    after, tasks = usage(pids), task_seconds(driver) - tasks
    took = time.monotonic() - start
    # The processes that lived through the whole of it.
    cpu = sum(after[p][0] - before[p][0] for p in after if p in before)
    switches = sum(after[p][1] - before[p][1] for p in after if p in before)
    counts = driver.execute_script(
        "return [window.__frames || 0, window.__pictures || 0, window.__timers || 0];")
    print(f"{what:<34} page {100 * tasks / took:5.2f} %, Chromium {100 * cpu / took:5.2f} % of a "
          f"core {switches / took:6.1f} wake-ups/s "
          f"{counts[0] / took:6.1f} frames/s {counts[1] / took:6.1f} pictures/s "
          f"{counts[2] / took:6.1f} timers/s", flush=True)
    return cpu / took, switches / took


def downloads(url):
    """The bytes of the page and of each file it loads (its scripts, its style, its icon, the
    module's WebAssembly), as the server sends them to a browser that takes gzip."""
    def fetch(path):
        ask = urllib.request.Request(url.rstrip("/") + "/" + path,
                                     headers={"Accept-Encoding": "gzip"})
        with urllib.request.urlopen(ask) as answer:
            sent = answer.read()
            return sent, (gzip.decompress(sent) if answer.headers["Content-Encoding"] == "gzip"
                          else sent)
    page, html = fetch("")
    sizes = {"index.html": len(page)}
    for name in re.findall(r'(?:src|href)="([^"#:]+)"', html.decode()) + ["veqapp.wasm"]:
        sizes[name] = len(fetch(name)[0])
    print("a visit downloads " + ", ".join(f"{n} {b / 1000:.1f}" for n, b in sizes.items()) +
          f": {sum(sizes.values()) / 1000:.1f} kB in all", flush=True)


def keys(driver, *pressed):
    for key in pressed:
        ActionChains(driver).send_keys(key).perform()
        time.sleep(0.6)


def heap(driver):
    driver.execute_cdp_cmd("HeapProfiler.collectGarbage", {})
    return driver.execute_cdp_cmd("Runtime.getHeapUsage", {})["usedSize"] / 1e6


def main():
    work = tempfile.mkdtemp(prefix="veq-web-bench-")
    server = subprocess.Popen([sys.executable, SERVE, PAGE_DIR, "0"], stdout=subprocess.PIPE,
                              text=True)
    driver = None
    try:
        url = server.stdout.readline().strip().split(" at ")[-1]
        downloads(url)
        driver = chromium.start(CHROMIUM, CHROMEDRIVER, os.path.join(work, "profile"))
        driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": 960, "height": 748, "deviceScaleFactor": 1, "mobile": False})
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": COUNT})
        driver.execute_cdp_cmd("Performance.enable", {})
        driver.get("data:text/html,<p>A static page.</p>")
        time.sleep(1)
        measure(driver, "a static page")
        driver.get("data:text/html,<input autofocus>")
        time.sleep(1)
        caret = measure(driver, "a static page's text box (caret)")
        driver.get(url)
        time.sleep(4)  # past the start-up lines and the title's fade
        ActionChains(driver).send_keys(Keys.ENTER).perform()
        measure(driver, "the two fades to the main menu", FADES)
        time.sleep(1)
        measure(driver, "the main menu")
        keys(driver, Keys.ARROW_DOWN, Keys.ENTER)
        time.sleep(1.5)
        keys(driver, Keys.ENTER)
        time.sleep(2)
        field = measure(driver, "a field (the cursor blinks)")
        print(f"a field beside the blinking text box: {field[0] / caret[0]:.2f} x its CPU, "
              f"{field[1] / caret[1]:.2f} x its wake-ups", flush=True)
        # Runs through "start again": the main menu's QUiT ends each.
        driver.get(url)
        sizes = []
        for run in range(12):
            time.sleep(4)
            keys(driver, Keys.ENTER)
            time.sleep(1.5)
            keys(driver, Keys.ARROW_UP, Keys.ENTER)
            # One call a run: the driver's own calls leave their results in the page's heap.
            driver.execute_async_script(
                "const done = arguments[0]; if (veqapp.state === 'ended') done(); "
                "else veqapp.addEventListener('end', () => done(), { once: true });")
            sizes.append(heap(driver))
            driver.execute_script("document.getElementById('restart').click();")
        print("JS heap after each run (MB): " + " ".join(f"{s:.2f}" for s in sizes))
    finally:
        if driver:
            driver.quit()
        server.terminate()
        server.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
