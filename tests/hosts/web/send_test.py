#!/usr/bin/python3
"""The web page sending applications to the group through a real web server: Debian's nginx
with the shipped site (as nginx -t reads it) and fcgiwrap running veqapp-receive, started here
on 127.0.0.1 with a prefix of their own, and the page in headless Chromium.

On a desktop, the worked example typed in, a work added with the picker and one dropped on the
page, a first sending while the receiver is down fails with its reason, a retry and the download
still there; the keyboard reaches the retry once the program has ended, and it sends. On a
phone, the application given by touch and an input method, two works from the picker, a tap on
Send. Each time the folder holds one new zip, its VEQ.APP byte for byte the page's download and
its other entries exactly the files given, and the page says the name it was sent as, in its
status for a screen reader. The page without the setting, and as one file, sends nothing.

Usage: send_test.py <page folder> <page as one file> <fixture folder> <serve.py>
                    <chromium> <chromedriver> <veqapp-receive> <the nginx site's source>
Prints "N passed, N failed"; exits 77 (skipped) when nginx or fcgiwrap cannot start.
"""
import io
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import traceback
import zipfile

import browser_test as bt
import chromium

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PAGE_DIR, SINGLE_FILE = sys.argv[1:3]
CHROMIUM, CHROMEDRIVER, RECEIVE, SITE = sys.argv[5:9]
NGINX, FCGIWRAP = "/usr/sbin/nginx", "/usr/sbin/fcgiwrap"
SKIP = 77
SETTING = '<meta name="veqapp-receiver" content="/veqapp-receive">'
Failure, expect = bt.Failure, bt.expect


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(done, what, timeout=20):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if done():
            return
        time.sleep(0.05)
    raise Failure(f"{what} within {timeout} s")


class Server:
    """nginx with the shipped site, and fcgiwrap for the receiver, in a prefix of their own."""

    def __init__(self, prefix):
        self.prefix = prefix
        self.deliver = os.path.join(prefix, "applications")
        self.site = os.path.join(prefix, "site")
        self.socket = os.path.join(prefix, "receive.socket")
        os.makedirs(self.deliver)
        os.makedirs(os.path.join(prefix, "temp"))
        shutil.copytree(PAGE_DIR, self.site)
        with open(os.path.join(self.site, "index.html")) as f:
            html = f.read()
        with open(os.path.join(self.site, "index.html"), "w") as f:
            f.write(html.replace('<meta charset="utf-8">\n', '<meta charset="utf-8">\n' + SETTING + "\n"))
        # The same page without the setting.
        shutil.copytree(PAGE_DIR, os.path.join(self.site, "plain"))
        for name in ("fastcgi_params", "mime.types"):
            shutil.copy(os.path.join("/etc/nginx", name), prefix)
        self.fcgiwrap = self.nginx = None
        self.port = None

    def configure(self, port):
        with open(SITE) as f:
            site = f.read()
        for name, value in {"VEQ_WEB_LISTEN": f"127.0.0.1:{port}", "VEQ_WEB_ROOT": self.site,
                            "VEQ_RECEIVE_SOCKET": self.socket, "VEQ_RECEIVE_PROGRAM": RECEIVE,
                            "VEQ_BOARD_FOLDER": self.deliver}.items():
            site = site.replace(f"@{name}@", value)
        with open(os.path.join(self.prefix, "site.conf"), "w") as f:
            f.write(site)
        temp = os.path.join(self.prefix, "temp")
        user = "user root;\n" if os.geteuid() == 0 else ""
        with open(os.path.join(self.prefix, "nginx.conf"), "w") as f:
            f.write(f"""{user}daemon off;
worker_processes 1;
pid {self.prefix}/nginx.pid;
error_log {self.prefix}/error.log info;
events {{ worker_connections 64; }}
http {{
    include mime.types;
    access_log {self.prefix}/access.log;
    client_body_temp_path {temp}/body;
    fastcgi_temp_path {temp}/fastcgi;
    proxy_temp_path {temp}/proxy;
    uwsgi_temp_path {temp}/uwsgi;
    scgi_temp_path {temp}/scgi;
    include site.conf;
}}
""")

    def nginx_args(self):
        return [NGINX, "-p", self.prefix + "/", "-c", os.path.join(self.prefix, "nginx.conf")]

    def check(self):
        """What nginx -t says of the configuration with the shipped site."""
        self.configure(free_port())
        return subprocess.run(self.nginx_args() + ["-t"], capture_output=True, text=True)

    def start_receiver(self):
        if os.path.exists(self.socket):
            os.unlink(self.socket)
        # In a session of its own: its children go with it.
        self.fcgiwrap = subprocess.Popen([FCGIWRAP, "-f", "-c", "2", "-s", "unix:" + self.socket],
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         start_new_session=True)
        wait_for(lambda: os.path.exists(self.socket), "fcgiwrap's socket")

    def stop_receiver(self):
        os.killpg(self.fcgiwrap.pid, signal.SIGTERM)
        self.fcgiwrap.wait()
        self.fcgiwrap = None
        if os.path.exists(self.socket):
            os.unlink(self.socket)

    def start(self):
        self.start_receiver()
        for _ in range(3):  # a port taken meanwhile by another program: another one
            self.port = free_port()
            self.configure(self.port)
            self.nginx = subprocess.Popen(self.nginx_args(), stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL)
            try:
                wait_for(lambda: self.answers() or self.nginx.poll() is not None, "nginx", 10)
            except Failure:
                pass
            if self.nginx.poll() is None and self.answers():
                return
            self.nginx.kill()
            self.nginx.wait()
        raise Failure("nginx did not start: " + self.log("error.log"))

    def answers(self):
        try:
            with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                return True
        except OSError:
            return False

    def url(self, path=""):
        return f"http://127.0.0.1:{self.port}/{path}"

    def log(self, name):
        try:
            with open(os.path.join(self.prefix, name)) as f:
                return f.read()[-3000:]
        except OSError:
            return ""

    def stop(self):
        if self.nginx and self.nginx.poll() is None:
            self.nginx.terminate()  # the master takes its workers with it
            self.nginx.wait()
        if self.fcgiwrap:
            self.stop_receiver()

    def deliveries(self):
        return sorted(os.listdir(self.deliver))


def works(folder, names):
    """Files of the applicant's works, made in folder: their paths and bytes."""
    made = {}
    for i, name in enumerate(names):
        data = (f"work {i} of the applicant\r\n".encode() * (200 + 50 * i)) + os.urandom(64)
        path = os.path.join(folder, name)
        with open(path, "wb") as f:
            f.write(data)
        made[name] = (path, data)
    return made


def shown(page, element_id):
    return page.js(f"const e = document.getElementById('{element_id}'); "
                   "return !!e && !e.hidden && e.getClientRects().length > 0;")


def text_of(page, element_id):
    return page.js(f"return document.getElementById('{element_id}').textContent;")


def expect_sent(page, server, before, download, given):
    """The page says the name; the folder holds it, one new zip of the report and the works."""
    page.wait(lambda: text_of(page, "send-status").startswith("Sent as "),
              f"the page saying it was sent: status {text_of(page, 'send-status')!r}, "
              f"failure {text_of(page, 'send-failure')!r}")
    name = text_of(page, "send-status")[len("Sent as "):]
    new = [n for n in server.deliveries() if n not in before]
    expect(new == [name], f"one new delivery, {name}: {new}")
    expect(name.endswith(".zip") and "-ANSi-Artist-Pixel-Moth-" in name, name)
    with zipfile.ZipFile(os.path.join(server.deliver, name)) as z:
        names = z.namelist()
        expect(names[0] == "VEQ.APP" and sorted(names[1:]) == sorted(given),
               f"VEQ.APP and the works given: {names}")
        expect(z.read("VEQ.APP") == download, "VEQ.APP byte for byte the page's download")
        for work, (_, data) in given.items():
            expect(z.read(work) == data, f"{work} as given")
    expect(page.js("return document.getElementById('send-status').getAttribute('role');")
           == "status", "the status read by a screen reader")
    expect(shown(page, "again"), "the download still there")
    return name


def type_application(page, example):
    bt.to_the_form(page, example)
    for i, f in enumerate(example["fields"]):
        page.wait(lambda: bt.field_open(page, f), f"field {i} open")
        typed = [f["answer"]] if f["answer"] else []
        if not (f["yesno"] and f["answer"]):
            typed.append(Keys.ENTER)
        page.keys(*typed)


def drop(page, name, data):
    """A file dropped on the page, as a desktop's file manager drops it."""
    page.js("""
        const [name, bytes] = arguments;
        const dt = new DataTransfer();
        dt.items.add(new File([new Uint8Array(bytes)], name));
        const at = document.getElementById('vga');
        for (const type of ['dragenter', 'dragover', 'drop'])
          at.dispatchEvent(new DragEvent(type, { dataTransfer: dt, bubbles: true, cancelable: true }));
    """, name, list(data))


def test_desktop(driver, server, work, downloads):
    example = json.loads(bt.fixture("worked_example.json"))
    page = bt.Page(driver, server.url())
    expect(not shown(page, "send"), "nothing offered before the report")
    type_application(page, example)
    page.wait(lambda: page.shows_cells(bt.fixture("thanks.cells"), [(0, 0, 3, 3)]),
              "the thank-you page")
    download = bt.downloaded(downloads, ["VEQ.APP"])[0]
    page.wait(lambda: shown(page, "send"), "the sending offered")
    expect(page.shows_cells(bt.fixture("thanks.cells"), [(0, 0, 3, 3)]),
           "the program's own screen as it is")
    given = works(work, ["logo.ans", "intro.txt"])
    page.d.find_element(By.ID, "send-pick").send_keys(given["logo.ans"][0])
    drop(page, "intro.txt", given["intro.txt"][1])
    listed = page.js("return Array.from(document.querySelectorAll('#send-files > li > span:first-child'),"
                     " (e) => e.textContent);")
    expect(listed == ["VEQ.APP", "logo.ans", "intro.txt"], f"what will be sent: {listed}")
    expect(server.deliveries() == [], "nothing sent before the applicant says so")
    # The receiver is down: the reason, a retry, the download still there.
    server.stop_receiver()
    try:
        page.d.find_element(By.ID, "send-go").click()
        page.wait(lambda: text_of(page, "send-failure"), "the failure said")
        failure = text_of(page, "send-failure")
        expect(failure.startswith("Not sent: ") and "\n" not in failure and "502" in failure,
               f"a one-line reason: {failure!r}")
        expect(page.js("return document.getElementById('send-failure').getAttribute('role');")
               == "alert", "the failure read out at once")
        expect(shown(page, "send-retry") and shown(page, "again"), "a retry and the download")
        expect(server.deliveries() == [], "nothing delivered")
    finally:
        server.start_receiver()
    # The program ends; the keyboard goes to the retry, and Enter sends.
    page.quiet()
    page.keys(Keys.ENTER)
    page.wait(lambda: page.shows_cells(bt.fixture("board.cells"), [(0, 0, 3, 3)]), "the board page")
    page.quiet()
    page.keys(Keys.SPACE)
    page.wait(lambda: page.js("return veqapp.state;") == "ended", "the program ended")
    page.wait(lambda: page.js("return document.activeElement.id;") == "send-retry",
              "the keyboard at the retry")
    ActionChains(page.d).send_keys(Keys.ENTER).perform()
    expect_sent(page, server, [], download, {n: given[n] for n in given})
    expect(not shown(page, "send-go") and not shown(page, "send-retry"), "sent once")


def test_phone(driver, server, work, downloads):
    example = json.loads(bt.fixture("worked_example.json"))
    page = bt.Page(driver, server.url())
    page.to_title()
    bt.tap_cell(page, 40, 10)
    page.wait(lambda: page.highlight() == 1, "the main menu after a tap")
    page.quiet()
    bt.tap_cell(page, 40, 13)
    page.wait(lambda: page.row(1)[12:23] == example["title"], "the position menu after a tap")
    page.quiet()
    bt.tap_cell(page, 17, 1)
    for i, f in enumerate(example["fields"]):
        page.wait(lambda: bt.field_open(page, f), f"field {i} open")
        if f["answer"]:
            bt.commit(page, f["answer"], composed=False)
        if not (f["yesno"] and f["answer"]):
            bt.soft_enter(page)
        page.wait(lambda: not bt.field_open(page, f) or i + 1 == len(example["fields"]),
                  f"field {i} ended")
    page.wait(lambda: page.shows_cells(bt.fixture("thanks.cells"), [(0, 0, 3, 3)]),
              "the thank-you page")
    download = bt.downloaded(downloads, ["VEQ.APP"])[0]
    page.wait(lambda: shown(page, "send"), "the sending offered")
    before = server.deliveries()
    given = works(work, ["photo.jpg", "song.mod"])
    page.d.find_element(By.ID, "send-pick").send_keys(
        given["photo.jpg"][0] + "\n" + given["song.mod"][0])
    # Everything fits on the phone's screen, each control large enough for a finger.
    box = page.js("const r = document.getElementById('send-go').getBoundingClientRect(); "
                  "return [r.left + r.width / 2, r.top + r.height / 2, r.height, innerHeight];")
    expect(box[2] >= 44 and box[1] + box[2] / 2 <= box[3], f"Send within reach: {box}")
    bt.touch(page, "touchStart", box[0], box[1])
    bt.touch(page, "touchEnd", box[0], box[1])
    expect_sent(page, server, before, download, given)


def test_without_the_setting(driver, server, work, downloads):
    # The page without the setting, and as one file, offer nothing when the report comes.
    report = "veqapp.dispatchEvent(new CustomEvent('report', { detail: new Uint8Array([1]) }));"
    for url in (server.url("plain/"), "file://" + SINGLE_FILE):
        page = bt.Page(driver, url)
        page.wait(lambda: page.js("return veqapp.state;") == "running", f"{url} running")
        page.js(report)
        expect(not shown(page, "send"), f"{url}: no sending offered")
    expect(not page.js("return !!document.querySelector('script[src=\"send.js\"]');"),
           "the page as one file loads nothing beside itself")
    page = bt.Page(driver, server.url())
    page.wait(lambda: page.js("return veqapp.state;") == "running", "the page running")
    page.js(report)
    expect(shown(page, "send"), "with the setting the sending is offered")


def main():
    for program in (NGINX, FCGIWRAP):
        if not os.access(program, os.X_OK):
            print(f"skipped: {program} is not installed (Debian's nginx-light and fcgiwrap)")
            return SKIP
    work = tempfile.mkdtemp(prefix="veq-send-")
    os.chmod(work, 0o755)
    server = Server(os.path.join(work, "server"))
    checked = server.check()
    driver = None
    passed = failed = 0
    try:
        if checked.returncode != 0:
            print(f"FAILED nginx -t with the shipped site:\n{checked.stderr}")
            failed += 1
        else:
            passed += 1
            print("ok nginx -t reads the shipped site")
        try:
            server.start()
        except Failure as e:
            print(f"skipped: nginx or fcgiwrap cannot start here: {e}")
            return SKIP
        driver = chromium.start(CHROMIUM, CHROMEDRIVER, os.path.join(work, "profile"))
        for test, phone in ((test_desktop, False), (test_phone, True),
                            (test_without_the_setting, False)):
            downloads = os.path.join(work, test.__name__)
            made = os.path.join(work, test.__name__ + "-works")
            os.makedirs(downloads)
            os.makedirs(made)
            driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                   {"behavior": "allow", "downloadPath": downloads})
            bt.as_phone(driver, phone)
            started = time.monotonic()
            try:
                test(driver, server, made, downloads)
                passed += 1
                print(f"ok {test.__name__} ({time.monotonic() - started:.1f} s)", flush=True)
            except Exception as e:  # one test's failure must not hide the others'
                failed += 1
                detail = str(e) if isinstance(e, Failure) else traceback.format_exc()
                print(f"FAILED {test.__name__}: {detail}\nnginx: {server.log('error.log')}",
                      flush=True)
    finally:
        if driver:
            driver.quit()
        server.stop()
        shutil.rmtree(work, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
