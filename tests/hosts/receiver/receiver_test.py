#!/usr/bin/python3
"""veqapp-receive straight as a web server runs it (RFC 3875: the request in the environment,
the body on standard input, the answer on standard output, the log on standard error).

A good application lands in the folder byte for byte under the board's naming with .zip; every
bad one gets its status and its one-line reason and leaves the folder as it was: not a zip, no
VEQ.APP, two of them, a report the program could not have written or one larger than any it
writes, names that are paths, a link, a folder, a name twice, 10,000 entries, zips that expand
to gigabytes (stated or not), a body past the limit, cut short or too slow, another method or
type, no length, no folder. Each request writes one log line, and neither the answer nor the log
tells the folder's path. Fifty senders at once make fifty files.

fcgiwrap's socket and service, filled in as installed, are as systemd-analyze verify reads them.

Usage: receiver_test.py <veqapp-receive> <packaging/web> <the manual page, gzipped>
                        <a report as the program writes it>
Prints "N passed, N failed"; the exit status is 1 when anything failed.
"""
import io
import json
import os
import re
import shutil
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time
import traceback
import warnings
import zipfile

RECEIVE, SETUP, MAN_PAGE, REPORT_FILE = sys.argv[1:5]
# The worked example's report, as the program writes it.
with open(REPORT_FILE, "rb") as f:
    REPORT = f.read()
NAME = re.compile(r"^[0-9]{8}T[0-9]{6}Z-ANSi-Artist-Pixel-Moth-[a-z2-7]{8}\.zip$")


class Failure(Exception):
    pass


def expect(ok, what):
    if not ok:
        raise Failure(what)


def make_zip(entries, method=zipfile.ZIP_DEFLATED):
    """A zip of (name or ZipInfo, bytes) pairs, in that order."""
    out = io.BytesIO()
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")  # a name twice, on purpose
        with zipfile.ZipFile(out, "w", method) as z:
            for name, data in entries:
                z.writestr(name, data)
    return out.getvalue()


def application(*works):
    return make_zip([("VEQ.APP", REPORT), *works])


def with_stated_size(body, size):
    """The zip with every entry's stated size (local header and directory) replaced."""
    body = bytearray(body)
    for signature, offset in ((b"PK\x03\x04", 22), (b"PK\x01\x02", 24)):
        at = body.find(signature)
        while at >= 0:
            body[at + offset:at + offset + 4] = struct.pack("<I", size)
            at = body.find(signature, at + 4)
    return bytes(body)


def link(name):
    info = zipfile.ZipInfo(name)
    info.create_system = 3  # Unix
    info.external_attr = (stat.S_IFLNK | 0o777) << 16
    return info


class Folder:
    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="veq-receive-")

    def names(self):
        return sorted(os.listdir(self.path))

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def receive(folder, body, method="POST", content_type="application/zip", length=None,
            settings=None, feed=None):
    """Runs the receiver for one request; its status, headers, body and log lines."""
    env = {"PATH": "/usr/bin:/bin", "GATEWAY_INTERFACE": "CGI/1.1", "REQUEST_METHOD": method,
           "REMOTE_ADDR": "127.0.0.1", "SERVER_PROTOCOL": "HTTP/1.1"}
    if folder is not None:
        env["VEQAPP_DELIVER"] = folder.path
    if content_type is not None:
        env["CONTENT_TYPE"] = content_type
    if length is not False:
        env["CONTENT_LENGTH"] = str(len(body) if length is None else length)
    env.update(settings or {})
    p = subprocess.Popen([RECEIVE], env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE)
    if feed:
        feed(p.stdin)
    else:
        try:
            p.stdin.write(body)
        except BrokenPipeError:
            pass  # refused before reading, as it should be
    try:
        p.stdin.close()
    except BrokenPipeError:
        pass
    out, err = p.stdout.read(), p.stderr.read()  # a few lines each
    p.wait(60)
    expect(p.returncode == 0, f"exit code {p.returncode}")
    head, _, text = out.partition(b"\r\n\r\n")
    headers = dict(line.split(": ", 1) for line in head.decode().split("\r\n"))
    status = int(headers["Status"].split()[0])
    log = err.decode().splitlines()
    expect(len(log) == 1 and log[0].startswith(f"veqapp-receive: {status} 127.0.0.1 "),
           f"one log line a request: {log}")
    if folder is not None:
        expect(folder.path not in out.decode(errors="replace") and folder.path not in log[0],
               "the folder's path is told")
    return status, headers, text.decode(), log[0]


def test_an_application_is_delivered(folder):
    body = application(("logo.ans", b"\x1b[1;33mLOGO\x1b[0m" * 40), ("song.mod", os.urandom(3000)))
    status, headers, text, log = receive(folder, body)
    expect(status == 201, f"status {status}: {text}")
    expect(headers["Content-Type"] == "application/json", headers)
    name = json.loads(text)["name"]
    expect(NAME.match(name), f"name {name}")
    expect(folder.names() == [name], folder.names())
    path = os.path.join(folder.path, name)
    with open(path, "rb") as f:
        expect(f.read() == body, "the zip as sent")
    expect(stat.S_IMODE(os.stat(path).st_mode) == 0o640, oct(os.stat(path).st_mode))
    expect(log.endswith(f" {len(body)} {name}"), log)


BOMB_MB = 8

# What is refused, with its status and a word of its reason.
REFUSED = [
    ("not a zip", lambda: os.urandom(4000), {}, 422, "not a zip file"),
    ("a zip without VEQ.APP", lambda: make_zip([("logo.ans", b"x")]), {}, 422, "no VEQ.APP"),
    ("an empty zip", lambda: make_zip([]), {}, 422, "no VEQ.APP"),
    ("two VEQ.APP", lambda: make_zip([("VEQ.APP", REPORT), ("VEQ.APP", REPORT)]), {}, 422,
     "VEQ.APP twice"),
    ("VEQ.APP in a folder", lambda: make_zip([("app/VEQ.APP", REPORT)]), {}, 422,
     "not a plain file name"),
    ("a malformed report", lambda: make_zip([("VEQ.APP", REPORT.replace(b"\r\n", b"\n"))]), {},
     422, "not a report"),
    ("a report with another line", lambda: make_zip([("VEQ.APP", REPORT + b"more\r\n")]), {}, 422,
     "not a report"),
    ("an oversized report", lambda: make_zip([("VEQ.APP", REPORT * 40)]), {}, 422,
     "larger than any report"),
    ("../x", lambda: application(("../x", b"x")), {}, 422, "not a plain file name"),
    ("/etc/x", lambda: application(("/etc/x", b"x")), {}, 422, "not a plain file name"),
    ("a/b", lambda: application(("a/b", b"x")), {}, 422, "not a plain file name"),
    ("a backslash", lambda: application(("a\\b", b"x")), {}, 422, "not a plain file name"),
    ("..", lambda: application(("..", b"x")), {}, 422, "not a plain file name"),
    ("a folder", lambda: application(("works/", b"")), {}, 422, "not a plain file name"),
    ("a symlink", lambda: application((link("passwd"), b"/etc/passwd")), {}, 422,
     "a link or a folder"),
    ("a name twice", lambda: application(("a.txt", b"1"), ("a.txt", b"2")), {}, 422,
     "a name twice"),
    ("a name twice in another case", lambda: application(("a.txt", b"1"), ("A.TXT", b"2")), {},
     422, "a name twice"),
    ("10,000 entries", lambda: application(*[(f"{i}.txt", b"") for i in range(9999)]), {}, 422,
     "more than 64 files"),
    ("a 1 KB zip stated to expand to gigabytes",
     lambda: with_stated_size(make_zip([("zeros", bytes(1 << 20))]), 0xFFFFFFF0), {}, 422,
     "expands too far"),
    ("a zip of 8 MiB of zeros", lambda: application(("zeros", bytes(BOMB_MB << 20))), {}, 422,
     "expands too far"),
    ("a zip that expands past its stated size",
     lambda: with_stated_size(application(("zeros", bytes(BOMB_MB << 20))), 1000), {}, 422,
     "damaged"),
    ("an entry whose checksum is wrong",
     lambda: make_zip([("VEQ.APP", REPORT), ("x", b"y" * 1000)], zipfile.ZIP_STORED).replace(
         b"y" * 1000, b"z" * 1000), {}, 422, "damaged"),
    ("a body past the limit", lambda: application(("big", os.urandom(4096))),
     {"VEQAPP_RECEIVE_LIMIT": "4K"}, 413, "larger than 4096 bytes"),
    ("a body past the default 32 MiB", None, {"length": (32 << 20) + 1}, 413,
     "larger than 32 MiB"),
    ("no length", lambda: application(), {"length": False}, 411, "length must be given"),
    ("a length that is no number", lambda: application(), {"length": "12abc"}, 400,
     "not a number"),
    ("a truncated body", lambda: application(), {"cut": 100}, 400, "ended before"),
    ("GET", lambda: b"", {"method": "GET"}, 405, "only POST"),
    ("PUT", lambda: application(), {"method": "PUT"}, 405, "only POST"),
    ("another type", lambda: application(), {"type": "multipart/form-data; boundary=x"}, 415,
     "application/zip"),
    ("no type", lambda: application(), {"type": None}, 415, "application/zip"),
    ("no folder", lambda: application(), {"no folder": True}, 503, "not set up"),
    ("a limit that is no size", lambda: application(), {"VEQAPP_RECEIVE_LIMIT": "lots"}, 503,
     "not set up"),
    ("a limit past 4 GiB", lambda: application(), {"VEQAPP_RECEIVE_LIMIT": "99999999999999999M"},
     503, "not set up"),
]


def test_what_is_refused(folder):
    for what, make, how, want, reason in REFUSED:
        body = make() if make else b""
        settings = {k: v for k, v in how.items() if k.startswith("VEQAPP_")}
        length = how.get("length", len(body) if "cut" not in how else len(body))
        if "cut" in how:
            body = body[:how["cut"]]
        status, headers, text, log = receive(
            None if how.get("no folder") else folder, body, method=how.get("method", "POST"),
            content_type=how.get("type", "application/zip"), length=length, settings=settings)
        expect(status == want, f"{what}: status {status} ({text.strip()}), not {want}")
        expect(reason in text and text.count("\n") == 1, f"{what}: reason {text!r}")
        expect(headers["Content-Type"].startswith("text/plain"), f"{what}: {headers}")
        if want == 405:
            expect(headers.get("Allow") == "POST", f"{what}: {headers}")
        expect(folder.names() == [], f"{what}: the folder holds {folder.names()}")


def test_a_body_slower_than_the_timeout(folder):
    body = application()

    def slowly(stdin):
        stdin.write(body[:50])
        stdin.flush()
        time.sleep(3)  # the receiver's deadline is 1 s
        try:
            stdin.write(body[50:])
        except BrokenPipeError:
            pass

    status, _, text, _ = receive(folder, body, settings={"VEQAPP_RECEIVE_TIMEOUT": "1"},
                                 feed=slowly)
    expect(status == 408 and "too slowly" in text, f"status {status}: {text}")
    expect(folder.names() == [], folder.names())


def test_fifty_senders_at_once(folder):
    bodies = [application((f"work{i}.txt", f"work {i}".encode())) for i in range(50)]
    answers = [None] * 50

    def send(i):
        answers[i] = receive(folder, bodies[i])

    threads = [threading.Thread(target=send, args=(i,)) for i in range(50)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    names = [json.loads(a[2])["name"] for a in answers if a and a[0] == 201]
    expect(len(names) == 50, f"{len(names)} of 50 delivered")
    expect(sorted(names) == folder.names() and len(set(names)) == 50, "fifty distinct files")
    for i, name in enumerate(names):
        with open(os.path.join(folder.path, name), "rb") as f:
            expect(f.read() == bodies[i], f"sender {i}'s zip")


def test_the_command_line():
    out = subprocess.run([RECEIVE, "--version"], capture_output=True, text=True, env={})
    expect(out.returncode == 0 and out.stdout.startswith("veqapp-receive "), out)
    out = subprocess.run([RECEIVE, "--help"], capture_output=True, text=True, env={})
    expect(out.returncode == 0 and "VEQAPP_DELIVER" in out.stdout, out)
    out = subprocess.run([RECEIVE, "--nonsense"], capture_output=True, text=True, env={})
    expect(out.returncode == 2 and "--help" in out.stderr, out)


def test_the_units_as_systemd_reads_them(folder):
    if not os.access("/usr/bin/systemd-analyze", os.X_OK):
        print("  (systemd-analyze is not installed: Debian's systemd)")
        return
    filled = {"VEQ_RECEIVE_SOCKET": "/run/veqapp-receive.socket", "VEQ_BOARD_USER": "veqapp",
              "VEQ_BOARD_FOLDER": "/var/lib/veqapp/applications"}
    units = []
    for unit in ("veqapp-receive.socket", "veqapp-receive.service"):
        with open(os.path.join(SETUP, unit + ".in")) as f:
            text = f.read()
        for name, value in filled.items():
            text = text.replace(f"@{name}@", value)
        expect("@" not in text, f"{unit} filled in")
        units.append(os.path.join(folder.path, unit))
        with open(units[-1], "w") as f:
            f.write(text)
    # The units' manual page where man finds it, as it is once installed.
    os.makedirs(os.path.join(folder.path, "man", "man8"))
    shutil.copy(MAN_PAGE, os.path.join(folder.path, "man", "man8"))
    run = subprocess.run(["systemd-analyze", "verify", *units], capture_output=True, text=True,
                         env={**os.environ, "MANPATH": os.path.join(folder.path, "man") + ":"})
    expect(run.returncode == 0 and run.stdout + run.stderr == "", run.stdout + run.stderr)


def main():
    passed = failed = 0
    tests = [(name, fn) for name, fn in globals().items() if name.startswith("test_")]
    for name, fn in tests:
        folder = Folder()
        try:
            if fn.__code__.co_argcount:
                fn(folder)
            else:
                fn()
            passed += 1
            print(f"ok     {name}")
        except Exception:
            failed += 1
            print(f"FAILED {name}")
            traceback.print_exc()
        finally:
            folder.remove()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
