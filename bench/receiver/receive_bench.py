#!/usr/bin/python3
"""Figures of the web page's sending: veqapp-receive's time and peak resident memory for one
application of 5 MB (VEQ.APP and works: a photo's worth of random bytes, text art), run as a web
server runs it; and the page's sending of the same in headless Chromium through nginx and
fcgiwrap (tests/hosts/web/send_test.py's server): from the press of Send to "Sent as NAME".

Usage: receive_bench.py <veqapp-receive> <peak_memory> <tests/hosts/web> <page folder>
                        <page as one file> <fixture folder> <serve.py> <chromium> <chromedriver>
                        <nginx site>
"""
import io
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import zipfile

RECEIVE, PEAK_MEMORY, HELPERS = sys.argv[1:4]
RUNS = 30


def application():
    """The worked example's report and 5 MB of works, zipped as the page zips them."""
    with open(os.path.join(HELPERS, "..", "..", "forms", "fuzz", "corpus", "worked_example.app"),
              "rb") as f:
        report = f.read()
    shades = random.Random(1994)
    art = bytes(shades.choice(b" \xb0\xb1\xb2\xdb\xdc\xdf") for _ in range(1 << 20))
    works = {"photo.jpg": os.urandom(9 << 19), "logo.ans": art}
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        z.writestr("VEQ.APP", report, zipfile.ZIP_DEFLATED)
        z.writestr("photo.jpg", works["photo.jpg"], zipfile.ZIP_STORED)
        z.writestr("logo.ans", works["logo.ans"], zipfile.ZIP_DEFLATED)
    return report, works, out.getvalue()


def receiver_figures(body, folder):
    env = {"GATEWAY_INTERFACE": "CGI/1.1", "REQUEST_METHOD": "POST",
           "CONTENT_TYPE": "application/zip", "CONTENT_LENGTH": str(len(body)),
           "VEQAPP_DELIVER": folder, "REMOTE_ADDR": "127.0.0.1"}
    source = os.path.join(folder, "..", "body.zip")
    with open(source, "wb") as f:
        f.write(body)
    times, peaks = [], []
    for _ in range(RUNS):
        with open(source, "rb") as stdin:
            run = subprocess.run([PEAK_MEMORY, RECEIVE], env=env, stdin=stdin,
                                 capture_output=True)
        if not run.stdout.startswith(b"Status: 201"):
            raise SystemExit(f"the receiver refused the application: {run.stdout!r}")
        figures = [line for line in run.stderr.decode().splitlines()
                   if line.startswith("peak_memory: ")][0].split()
        times.append(int(figures[1]) / 1000)
        peaks.append(int(figures[2]) / 1024)
    return times, peaks


def page_figures(work, report, works):
    """ms from Send to "Sent as" for the application in the page, a few times."""
    sys.path.insert(0, HELPERS)
    sys.argv = [sys.argv[0], *sys.argv[4:10], RECEIVE, sys.argv[10]]
    import browser_test as bt
    import chromium
    import send_test as st
    from selenium.webdriver.common.by import By
    server = st.Server(os.path.join(work, "server"))
    server.start()
    driver = chromium.start(st.CHROMIUM, st.CHROMEDRIVER, os.path.join(work, "profile"))
    figures = []
    try:
        made = os.path.join(work, "works")
        os.makedirs(made)
        for name, data in works.items():
            with open(os.path.join(made, name), "wb") as f:
                f.write(data)
        for _ in range(5):
            page = bt.Page(driver, server.url())
            page.wait(lambda: page.js("return veqapp.state;") == "running", "the page running")
            # The report as the program hands it to the page.
            page.js("veqapp.dispatchEvent(new CustomEvent('report', "
                    "{ detail: new Uint8Array(arguments[0]) }));", list(report))
            page.d.find_element(By.ID, "send-pick").send_keys(
                "\n".join(os.path.join(made, n) for n in works))
            took = page.d.execute_async_script("""
                const done = arguments[arguments.length - 1];
                const status = document.getElementById('send-status');
                const started = performance.now();
                new MutationObserver(() => {
                  if (status.textContent.startsWith('Sent as ')) done(performance.now() - started);
                }).observe(status, { childList: true, characterData: true, subtree: true });
                document.getElementById('send-go').click();""")
            figures.append(took)
    finally:
        driver.quit()
        server.stop()
    return figures


def main():
    report, works, body = application()
    work = tempfile.mkdtemp(prefix="veq-receive-bench-")
    os.chmod(work, 0o755)
    try:
        folder = os.path.join(work, "applications")
        os.makedirs(folder)
        times, peaks = receiver_figures(body, folder)
        print(f"veqapp-receive, one application of {len(body) / 1e6:.1f} MB, {RUNS} runs:")
        print(f"  time: median {statistics.median(times):.1f} ms, "
              f"fastest {min(times):.1f} ms, slowest {max(times):.1f} ms (target: under 50 ms)")
        print(f"  peak resident memory: {max(peaks):.1f} MB (target: under 8 MB)")
        if len(sys.argv) >= 11:
            sent = page_figures(work, report, works)
            print("the page's sending of it through nginx and fcgiwrap, from Send to "
                  f"\"Sent as\": median {statistics.median(sent):.0f} ms, "
                  f"slowest {max(sent):.0f} ms ({len(sent)} runs)")
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
