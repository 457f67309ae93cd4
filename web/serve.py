#!/usr/bin/env python3
"""Serves the browser build on 127.0.0.1: the page, its script, its WebAssembly (with the type
browsers need to compile it while it downloads) and the packed assets, compressed when asked. With
--accept-reports it also takes the game's device report (a page opened with ?report=1 posts it
here), answers it as the report server does, and prints one line per report."""
import argparse
import functools
import gzip
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".data": "application/octet-stream",
                      ".js": "text/javascript", ".html": "text/html"}
    compressible = (".wasm", ".js", ".html", ".data")

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        wants_gzip = "gzip" in self.headers.get("Accept-Encoding", "")
        if not (wants_gzip and os.path.isfile(path) and path.endswith(self.compressible)):
            return super().send_head()
        packed = path + ".gz"
        if not os.path.exists(packed) or os.path.getmtime(packed) < os.path.getmtime(path):
            with open(path, "rb") as source, gzip.open(packed + ".tmp", "wb", compresslevel=6) as out:
                out.write(source.read())
            os.replace(packed + ".tmp", packed)
        body = open(packed, "rb")
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.path.getsize(packed)))
        self.end_headers()
        return body

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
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
