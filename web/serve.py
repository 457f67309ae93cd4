#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1: the page, its script, its WebAssembly (with the type
browsers need to compile it while it downloads) and the packed assets, compressed when asked, and
nothing else of the build folder. With --dist it serves a folder of web/dist.py as a plain static
server would: every file in it, the precompressed copy the browser accepts (brotli, else gzip),
validators for revalidation (and, with --max-age, the freshness many hosts give their files). With
--accept-reports it also takes the game's device report (a
page opened with ?report=1 posts it here), answers it as the report server does, and prints one
line per report."""
import argparse
import functools
import gzip
import http.server
import io
import os
import sys
import threading
import time
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript", ".html": "text/html", ".ico": "image/x-icon",
                      ".webmanifest": "application/manifest+json"}
    # Only the page's own files: the build folder also holds CMake's cache, the objects and a link
    # to the system's headers, none of which is the page's. No folder is listed.
    served = ("/wallhoppers.html", "/wallhoppers.js", "/wallhoppers.wasm", "/wallhoppers.data", "/favicon.ico",
              "/icon-192.png", "/icon-512.png", "/manifest.webmanifest")
    packed = {}  # path -> (modification time, gzip bytes), shared by the request threads
    packing = threading.Lock()

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        name = urllib.parse.urlsplit(self.path).path
        if name == "/":
            self.send_response(302)
            self.send_header("Location", "/wallhoppers.html")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return None
        if name not in self.served:
            self.send_error(404)
            return None
        path = os.path.join(self.directory, name[1:])
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().send_head()
        body = self.gzipped(path)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)

    def gzipped(self, path):
        """The file compressed, once per version of it; kept in memory, so nothing is written."""
        mtime = os.path.getmtime(path)
        with self.packing:
            cached = self.packed.get(path)
            if not cached or cached[0] != mtime:
                with open(path, "rb") as source:
                    cached = (mtime, gzip.compress(source.read(), compresslevel=6))
                self.packed[path] = cached
            return cached[1]

    def do_POST(self):
        try:
            length = max(0, int(self.headers.get("Content-Length") or 0))
        except ValueError:
            length = 0
        body = self.rfile.read(min(length, 1 << 16))
        if not (self.server.accept_reports and self.path == "/services/uploadimei.action"):
            self.send_error(404)
            return
        print(f"web: device report {body.decode(errors='replace')!r}", flush=True)
        answer = b'{"result":"ok"}'
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, fmt, *args):
        if os.environ.get("WEB_SERVE_LOG"):
            super().log_message(fmt, *args)


class DistHandler(Handler):
    """A dist folder as nginx's gzip_static and brotli_static serve it."""
    encodings = (("br", ".br"), ("gzip", ".gz"))

    def end_headers(self):
        # No "Cache-Control: no-cache" as the development server sends: a static host leaves the
        # browser's HTTP cache to keep what it may (for --max-age seconds unasked, when given).
        self.send_header("Vary", "Accept-Encoding")
        http.server.SimpleHTTPRequestHandler.end_headers(self)

    def send_head(self):
        name = urllib.parse.urlsplit(self.path).path
        if name == "/":
            name = "/index.html"
        path = os.path.join(self.directory, name[1:])
        # The folder's own files only: no folders, no way out of it.
        if "/" in name[1:] or name.startswith("/.") or not os.path.isfile(path):
            self.send_error(404)
            return None
        accepted = [part.split(";")[0].strip() for part in self.headers.get("Accept-Encoding", "").split(",")]
        body, encoding = path, None
        for coding, suffix in self.encodings:
            if coding in accepted and os.path.isfile(path + suffix):
                body, encoding = path + suffix, coding
                break
        if name == "/sw.js" and self.server.worker_delay:
            time.sleep(self.server.worker_delay)
        stat = os.stat(body)
        tag = '"%x-%x%s"' % (int(stat.st_mtime_ns), stat.st_size, "-" + encoding if encoding else "")
        if self.headers.get("If-None-Match") == tag:
            self.send_response(304)
            self.send_header("ETag", tag)
            self.end_headers()
            return None
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("ETag", tag)
        if self.server.max_age is not None:
            self.send_header("Cache-Control", "max-age=%d" % self.server.max_age)
        self.end_headers()
        if self.server.log_sizes:
            with self.packing:  # one whole line at a time from the request threads
                sys.stdout.write(f"web: sent {name} {encoding or 'identity'} {stat.st_size}\n")
                sys.stdout.flush()
        return open(body, "rb")


class Server(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A page that is left or reloaded drops the downloads it no longer wants.
        if not isinstance(sys.exc_info()[1], (ConnectionResetError, BrokenPipeError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--dir", required=True, help="the folder with wallhoppers.html")
    parser.add_argument("--port", type=int, default=8016, help="0 picks a free port")
    parser.add_argument("--accept-reports", action="store_true", help="take the game's device report")
    parser.add_argument("--dist", action="store_true", help="the folder is one of web/dist.py (index.html)")
    parser.add_argument("--log-sizes", action="store_true", help="(--dist) one line per file sent, with its size")
    parser.add_argument("--max-age", type=int, help="(--dist) let browsers keep each file this many seconds unasked")
    parser.add_argument("--worker-delay", type=float, default=0, help="(--dist) answer sw.js after this many seconds")
    args = parser.parse_args()
    handler = functools.partial(DistHandler if args.dist else Handler, directory=args.dir)
    server = Server(("127.0.0.1", args.port), handler)
    server.accept_reports = args.accept_reports
    server.log_sizes = args.log_sizes
    server.max_age = args.max_age
    server.worker_delay = args.worker_delay
    page = "" if args.dist else "wallhoppers.html"
    print(f"web: serving http://127.0.0.1:{server.server_address[1]}/{page} (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
