#!/usr/bin/python3
"""Serves the web page of veqapp-web on 127.0.0.1 and prints its address; its text and its
WebAssembly go compressed (gzip) to a browser that takes them so.

Usage: serve.py FOLDER [PORT]   (PORT 0, the default 8080 taken or not, picks a free one)
"""
import functools
import gzip
import http.server
import io
import os
import sys

# What is sent compressed to a browser that takes gzip, as a web server would: the page's text
# and its WebAssembly (a picture is compressed already).
COMPRESSED = (".html", ".js", ".css", ".wasm", ".json", ".svg", ".txt")


class PageHandler(http.server.SimpleHTTPRequestHandler):
    # WebAssembly is compiled while it loads only when served with its own type.
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".html": "text/html; charset=utf-8",
        ".css": "text/css",
        ".APP": "application/octet-stream",
    }

    # Each file's gzip form, made once for its size and time of change.
    compressed = {}

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            index = os.path.join(path, "index.html")
            if not self.path.split("?", 1)[0].endswith("/") or not os.path.isfile(index):
                return super().send_head()
            path = index
        if not path.endswith(COMPRESSED) or not os.path.isfile(path) or not self.takes_gzip():
            return super().send_head()
        try:
            facts = os.stat(path)
            key = (path, facts.st_size, facts.st_mtime_ns)
            body = PageHandler.compressed.get(key)
            if body is None:
                with open(path, "rb") as f:
                    body = gzip.compress(f.read(), 9, mtime=0)
                PageHandler.compressed[key] = body
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Vary", "Accept-Encoding")
        self.send_header("Last-Modified", self.date_time_string(int(facts.st_mtime)))
        self.end_headers()
        return io.BytesIO(body)

    def takes_gzip(self):
        """Whether the request's Accept-Encoding takes gzip (with a weight above 0)."""
        for coding in self.headers.get("Accept-Encoding", "").split(","):
            name, _, params = coding.strip().partition(";")
            if name.strip().lower() not in ("gzip", "*"):
                continue
            weight = params.strip().lower()
            if weight.startswith("q="):
                try:
                    return float(weight[2:]) > 0
                except ValueError:
                    return False
            return True
        return False

    def log_message(self, format, *args):
        pass


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__.strip())
    folder = sys.argv[1]
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8080
    handler = functools.partial(PageHandler, directory=folder)
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(f"Serving the VeQ Application Generator at http://127.0.0.1:{server.server_port}/",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
