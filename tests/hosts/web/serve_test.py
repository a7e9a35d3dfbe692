#!/usr/bin/python3
"""The page's server (hosts/web/serve.py) on a folder of its own: the page's text and its
WebAssembly go gzip-compressed to a client that takes gzip, and whole to one that does not (or
refuses it with q=0); a picture goes as it is; HEAD tells the compressed length without a body.

Usage: serve_test.py <serve.py>
"""
import gzip
import http.client
import os
import shutil
import subprocess
import sys
import tempfile

SERVE = sys.argv[1]

FILES = {
    "index.html": b"<!doctype html><title>t</title>" + b"<p>the page</p>" * 200,
    "veqapp.js": b"const a = 1;\n" * 500,
    "veqapp.wasm": b"\0asm\1\0\0\0" + bytes(range(256)) * 40,
    "favicon.png": b"\x89PNG\r\n\x1a\n" + b"\0" * 3000,
}

# (what, method, path, Accept-Encoding or None, file, compressed)
CASES = [
    ("the folder's page, compressed", "GET", "/", "gzip, deflate, br", "index.html", True),
    ("the module, compressed", "GET", "/veqapp.js", "gzip", "veqapp.js", True),
    ("the WebAssembly, compressed", "GET", "/veqapp.wasm", "br;q=1.0, gzip;q=0.8", "veqapp.wasm",
     True),
    ("without Accept-Encoding, whole", "GET", "/veqapp.wasm", None, "veqapp.wasm", False),
    ("gzip refused, whole", "GET", "/veqapp.js", "gzip;q=0, identity", "veqapp.js", False),
    ("a picture, as it is", "GET", "/favicon.png", "gzip", "favicon.png", False),
    ("HEAD, the compressed length", "HEAD", "/veqapp.js", "gzip", "veqapp.js", True),
]


def check(port, case):
    what, method, path, accept, name, compressed = case
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    headers = {"Accept-Encoding": accept} if accept is not None else {"Accept-Encoding": ""}
    connection.request(method, path, headers=headers)
    response = connection.getresponse()
    body = response.read()
    connection.close()
    problems = []
    if response.status != 200:
        problems.append(f"status {response.status}")
    encoding = response.getheader("Content-Encoding")
    if encoding != ("gzip" if compressed else None):
        problems.append(f"Content-Encoding {encoding!r}")
    if compressed and "Accept-Encoding" not in (response.getheader("Vary") or ""):
        problems.append("no Vary: Accept-Encoding")
    length = int(response.getheader("Content-Length") or -1)
    if method == "HEAD":
        if body:
            problems.append("a body for HEAD")
        if length != len(gzip.compress(FILES[name], 9, mtime=0)):
            problems.append(f"Content-Length {length}")
    else:
        if length != len(body):
            problems.append(f"Content-Length {length} for {len(body)} bytes")
        got = gzip.decompress(body) if compressed and encoding == "gzip" else body
        if got != FILES[name]:
            problems.append("not the file's bytes")
        if compressed and len(body) >= len(FILES[name]):
            problems.append(f"{len(body)} bytes for {len(FILES[name])}")
    return problems


def main():
    folder = tempfile.mkdtemp(prefix="veq-serve-test-")
    for name, data in FILES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    server = subprocess.Popen([sys.executable, SERVE, folder, "0"], stdout=subprocess.PIPE,
                              text=True)
    passed = failed = 0
    try:
        url = server.stdout.readline().strip().split(" at ")[-1]
        port = int(url.rstrip("/").rsplit(":", 1)[1])
        for case in CASES:
            problems = check(port, case)
            if problems:
                failed += 1
                print(f"FAILED {case[0]}: {'; '.join(problems)}", flush=True)
            else:
                passed += 1
                print(f"ok {case[0]}", flush=True)
    finally:
        server.terminate()
        server.wait()
        shutil.rmtree(folder, ignore_errors=True)
    print(f"{passed} passed, {failed} failed")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
