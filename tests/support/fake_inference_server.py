#!/usr/bin/env python3
"""A loopback stand-in for an OpenAI-compatible inference server that misbehaves on request.

Prints "PORT <n>" once it listens on 127.0.0.1, then one line per event a test may wait for:
"REQUEST <method> <path>", "AUTH <Authorization header or ->", "BODY <request body>",
"DISCONNECTED" when the client went away while the server was still sending, "CONNECTED" for
each connection in the silent-tcp mode.
Standard library only.
"""

import argparse
import json
import socket
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ANSWER = ["Hel", "lo", " wörld", " 漢字"]
LOCK = threading.Lock()
STATE = {"requests": 0}


def say(line):
    with LOCK:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def chunk(content=None, finish=None):
    delta = {} if content is None else {"content": content}
    return {"choices": [{"index": 0, "delta": delta, "finish_reason": finish}]}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"  # the body of a stream ends when the connection closes

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.handle_request(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        self.handle_request(self.rfile.read(length))

    def handle_request(self, body):
        options = self.server.options
        with LOCK:
            STATE["requests"] += 1
            number = STATE["requests"]
        say("REQUEST %s %s" % (self.command, self.path))
        say("AUTH %s" % (self.headers.get("Authorization") or "-"))
        if body:
            say("BODY %s" % body.decode("utf-8", "replace"))
        try:
            self.answer(options, number)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError, OSError):
            say("DISCONNECTED")

    def send_json(self, status, value, headers=()):
        data = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        for name, text in headers:
            self.send_header(name, text)
        self.end_headers()
        self.wfile.write(data)

    def start_stream(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/event-stream")
        self.send_header("Cache-Control", "no-cache")
        self.end_headers()
        self.wfile.flush()

    def event(self, value):
        data = value if isinstance(value, bytes) else json.dumps(value).encode()
        self.wfile.write(b"data: " + data + b"\n\n")
        self.wfile.flush()

    def hold(self):
        # Sends nothing more, and notices when the client hangs up.
        self.connection.settimeout(0.05)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                if self.connection.recv(1) == b"":
                    say("DISCONNECTED")
                    return
            except socket.timeout:
                continue
            except OSError:
                say("DISCONNECTED")
                return

    def stream_answer(self):
        self.start_stream()
        self.wfile.write(b": keep-alive comment\n\n")
        self.event(chunk(""))
        for piece in ANSWER:
            self.event(chunk(piece))
        self.event(chunk(None, "stop"))
        self.event({"choices": [], "usage": {"completion_tokens": len(ANSWER)}})
        self.event(b"[DONE]")

    def refuse_key(self):
        auth = self.headers.get("Authorization")
        # Some servers repeat what they were sent; a client must not show the key from it.
        message = "Invalid API key: %s" % auth if auth else "Missing API key"
        self.send_json(401, {"error": {"message": message, "type": "authentication_error"}})

    def answer(self, options, number):
        mode = options.mode
        path = self.path.split("?")[0]
        if options.api_key is not None and self.headers.get("Authorization") != "Bearer " + options.api_key:
            self.refuse_key()
            return
        if mode == "redirect" and self.path.startswith("/old/"):
            self.send_response(307)
            self.send_header("Location", options.redirect_to.replace("{port}", str(self.server.server_address[1])))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/props" and mode == "models":
            self.send_json(200, {"default_generation_settings": {"n_ctx": 4096}, "total_slots": 4})
            return
        if path == "/v1/models" and mode in ("models", "ok", "redirect", "unauthorized", "silence", "headers-only"):
            self.send_json(200, {"object": "list", "data": [
                {"id": "hy-mt-1.8b", "object": "model", "owned_by": "llamacpp"},
                {"id": "qwen-7b", "object": "model"}]})
            return
        if path != "/v1/chat/completions":
            self.send_json(404, {"error": {"code": 404, "message": "File Not Found", "type": "not_found_error"}})
            return
        if mode == "unauthorized":  # the model list is open, the chat is not
            self.refuse_key()
            return
        if mode == "error500":
            data = ("Internal failure while loading: " + "x" * 600).encode()
            self.send_response(500)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        if mode == "busy" and number <= options.fail_times:
            headers = [] if options.retry_after is None else [("Retry-After", options.retry_after)]
            self.send_json(options.busy_status, {"error": {"message": "server busy"}}, headers)
            return
        if mode in ("ok", "busy", "redirect"):
            self.stream_answer()
            return
        if mode == "whole":
            self.send_json(200, {"choices": [{"index": 0, "finish_reason": "stop",
                                              "message": {"role": "assistant", "content": " Hello whole "}}]})
            return
        if mode == "whole-raw":
            data = options.raw.encode("latin-1").decode("unicode_escape").encode("latin-1")
            self.send_response(200)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        if mode == "headers-only":
            self.start_stream()
            self.hold()
            return
        if mode == "silence":
            self.start_stream()
            self.event(chunk("Hel"))
            self.hold()
            return
        if mode == "endless":
            self.start_stream()
            while True:
                self.event(chunk("tok "))
        if mode == "cut":
            self.start_stream()
            self.event(chunk("Hel"))
            return  # closes without a finish reason
        if mode == "raw":
            self.start_stream()
            self.event(chunk("Hel"))
            self.wfile.write(options.raw.encode("latin-1").decode("unicode_escape").encode("latin-1"))
            self.wfile.flush()
            self.hold()
            return
        if mode == "huge":
            self.start_stream()
            self.wfile.write(b'data: {"choices":[{"delta":{"content":"')
            block = b"a" * (1024 * 1024)
            for _ in range(50):
                self.wfile.write(block)
            self.wfile.write(b'"}}]}\n\n')
            self.hold()
            return
        self.send_json(400, {"error": {"message": "unknown mode"}})


def hold_silently(port_socket):
    # Takes connections and never says anything: a TLS handshake never completes.
    held = []
    while True:
        connection, _ = port_socket.accept()
        say("CONNECTED")
        held.append(connection)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mode", default="ok")
    parser.add_argument("--tls-cert")
    parser.add_argument("--tls-key")
    parser.add_argument("--redirect-to", default="")
    parser.add_argument("--fail-times", type=int, default=1)
    parser.add_argument("--busy-status", type=int, default=429)
    parser.add_argument("--retry-after")
    parser.add_argument("--raw", default="", help="bytes sent after a first delta, with escapes like \\xff")
    parser.add_argument("--api-key", help="every request without this bearer key is refused (401)")
    options = parser.parse_args()

    if options.mode == "silent-tcp":
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        say("PORT %d" % listener.getsockname()[1])
        hold_silently(listener)
        return

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    server.options = options
    if options.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.tls_cert, options.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    say("PORT %d" % server.server_address[1])
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
