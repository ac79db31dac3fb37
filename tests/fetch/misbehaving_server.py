#!/usr/bin/env python3
"""An HTTP server that misbehaves on purpose, for the fetch tests.

Listens on 127.0.0.1 on a free port and prints "port N" first. Paths:
  /short    announces 2000 bytes, sends 1000 and closes
  /chunked  a chunked body that stops before its last chunk
  /stall    announces 100000 bytes, sends 1000, then sends nothing
  /slow     announces 10 MB and sends 1000 bytes every 20 ms
  /norange  a 4000-byte file that ignores Range and always answers 200
  /listing  a small listing, as it should be
  /etag-only   a small listing with an ETag and no Last-Modified; 304 to its ETag
  /etag-dated  the same with a Last-Modified on the 200 but not on the 304
"""
import http.server
import socketserver
import sys
import time

LINE = b"-rw-r--r--   1 ftp ftp 1000 Sep 25 04:44 file.txt\n"


def body(size):
    return (LINE * (size // len(LINE) + 1))[:size]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.command, self.path))
        sys.stderr.flush()

    def head(self, length=None, chunked=False):
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Last-Modified", "Tue, 05 Mar 2024 10:00:00 GMT")
        if length is not None:
            self.send_header("Content-Length", str(length))
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()

    def validated(self, dated):
        etag = '"v1"'
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.send_header("Connection", "close")
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("ETag", etag)
        if dated:
            self.send_header("Last-Modified", "Tue, 05 Mar 2024 10:00:00 GMT")
        self.send_header("Content-Length", str(len(LINE)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(LINE)

    def do_GET(self):
        self.close_connection = True
        try:
            if self.path in ("/etag-only", "/etag-dated"):
                self.validated(self.path == "/etag-dated")
                return
            if self.path == "/short":
                self.head(2000)
                self.wfile.write(body(1000))
            elif self.path == "/chunked":
                self.head(chunked=True)
                self.wfile.write(b"3e8\r\n" + body(1000) + b"\r\n")
            elif self.path == "/stall":
                self.head(100000)
                self.wfile.write(body(1000))
                self.wfile.flush()
                time.sleep(60)
            elif self.path == "/slow":
                self.head(10000000)
                for _ in range(10000):
                    self.wfile.write(body(1000))
                    self.wfile.flush()
                    time.sleep(0.02)
            elif self.path == "/listing":
                self.head(len(LINE))
                self.wfile.write(LINE)
            elif self.path == "/norange":
                self.head(4000)
                self.wfile.write(body(4000))
            else:
                self.send_error(404)
        except (BrokenPipeError, ConnectionResetError):
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
