#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1: the page, its script, its WebAssembly (with the type
browsers need to compile it while it downloads) and the packed assets, compressed when asked, and
nothing else of the build folder. With --accept-reports it also takes the game's device report (a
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
import urllib.parse


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript", ".html": "text/html"}
    # Only the page's own files: the build folder also holds CMake's cache, the objects and a link
    # to the system's headers, none of which is the page's. No folder is listed.
    served = ("/wallhoppers.html", "/wallhoppers.js", "/wallhoppers.wasm", "/wallhoppers.data")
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
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.dir)
    server = Server(("127.0.0.1", args.port), handler)
    server.accept_reports = args.accept_reports
    print(f"web: serving http://127.0.0.1:{server.server_address[1]}/wallhoppers.html (Ctrl-C stops)", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
