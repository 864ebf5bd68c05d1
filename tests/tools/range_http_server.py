#!/usr/bin/env python3
"""A loopback HTTP server for download tests: serves the files of one folder with byte ranges.

  range_http_server.py --root DIR --port-file FILE [--log FILE] [--cut-after N] [--no-ranges]

Listens on 127.0.0.1 at a port of the system's choice, written to FILE once it listens. Each
request is appended to the log as "GET /name range=<Range header or ->". --cut-after N closes the
connection of the first whole-file response after N bytes of the body, as a dropped connection
would; --no-ranges answers every request with the whole file, as a server without range support
does. Ends when its standard input closes or after ten minutes, whichever comes first.
"""
import argparse
import http.server
import os
import re
import sys
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--log")
    parser.add_argument("--cut-after", type=int, default=-1)
    parser.add_argument("--no-ranges", action="store_true")
    args = parser.parse_args()
    state = {"cut_pending": args.cut_after >= 0}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *unused):
            pass

        def do_GET(self):
            range_header = self.headers.get("Range")
            if args.log:
                with lock, open(args.log, "a") as log:
                    log.write("GET %s range=%s\n" % (self.path, range_header or "-"))
            path = os.path.join(args.root, os.path.basename(self.path.split("?")[0]))
            if not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, "rb") as f:
                data = f.read()
            size = len(data)
            start = 0
            match = re.fullmatch(r"bytes=(\d+)-(\d*)", range_header or "")
            if match and not args.no_ranges:
                start = int(match.group(1))
                end = int(match.group(2)) if match.group(2) else size - 1
                if start >= size:
                    self.send_response(416)
                    self.send_header("Content-Range", "bytes */%d" % size)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                end = min(end, size - 1)
                body = data[start:end + 1]
                self.send_response(206)
                self.send_header("Content-Range", "bytes %d-%d/%d" % (start, end, size))
            else:
                body = data
                self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            with lock:
                cut = state["cut_pending"] and start == 0
                if cut:
                    state["cut_pending"] = False
            if cut:
                self.wfile.write(body[:args.cut_after])
                self.wfile.flush()
                self.close_connection = True
                self.connection.shutdown(2)
                return
            self.wfile.write(body)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)

    def watch_stdin():
        sys.stdin.read()
        server.shutdown()

    threading.Thread(target=watch_stdin, daemon=True).start()
    timer = threading.Timer(600, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
