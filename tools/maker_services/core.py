"""The HTTP core of cv-maker-services: routing, request recording and the
control API that tests use to steer the services.

Every service registers routes with `Services.route(method, prefix, handler)`.
A handler receives a `Request` and returns nothing; it answers through the
request object (`send`, `send_json`, `stream_file`, ...).

Control API (never recorded):
  GET  /__control/requests           every request received so far, as JSON
  POST /__control/reset              forget recorded requests and faults
  POST /__control/fault              {"path": prefix, "status": 500, "stall": seconds}
  POST /__control/state              {"key": ..., "value": ...} service state (e.g. the product)
"""

import json
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class Request:
    def __init__(self, handler, method, body):
        self.handler = handler
        self.method = method
        parsed = urllib.parse.urlsplit(handler.path)
        self.path = parsed.path
        self.query = parsed.query
        self.params = dict(urllib.parse.parse_qsl(parsed.query, keep_blank_values=True))
        self.headers = handler.headers
        self.body = body
        self.answered = False

    def send(self, status, body=b"", content_type="text/plain", headers=None):
        if isinstance(body, str):
            body = body.encode("utf-8")
        h = self.handler
        h.send_response(status)
        h.send_header("Content-Type", content_type)
        h.send_header("Content-Length", str(len(body)))
        for k, v in (headers or {}).items():
            h.send_header(k, v)
        h.end_headers()
        if self.method != "HEAD":
            h.wfile.write(body)
        self.answered = True

    def send_json(self, status, value, headers=None):
        self.send(status, json.dumps(value, ensure_ascii=False), "application/json", headers)

    def start(self, status, headers):
        """Starts a response whose body the caller writes with write()."""
        h = self.handler
        h.send_response(status)
        for k, v in headers.items():
            h.send_header(k, v)
        h.end_headers()
        self.answered = True

    def write(self, data):
        self.handler.wfile.write(data)


class Services:
    def __init__(self, root):
        self.root = root
        self.routes = []          # (method, prefix, handler), longest prefix wins
        self.lock = threading.Lock()
        self.requests = []        # guarded by lock
        self.faults = {}          # path prefix -> fault dict, guarded by lock
        self.state = {}           # service state set through the control API, guarded by lock
        self.server = None

    def route(self, method, prefix, handler):
        self.routes.append((method, prefix, handler))
        self.routes.sort(key=lambda r: len(r[1]), reverse=True)

    def get_state(self, key, default=None):
        with self.lock:
            return self.state.get(key, default)

    def set_state(self, key, value):
        with self.lock:
            self.state[key] = value

    def record(self, req):
        entry = {
            "time": time.time(),
            "method": req.method,
            "path": req.path,
            "query": req.query,
            "headers": {k: v for k, v in req.headers.items()},
            "body": req.body.decode("utf-8", errors="replace"),
            "body_size": len(req.body),
        }
        with self.lock:
            self.requests.append(entry)

    def fault_for(self, path):
        with self.lock:
            best = None
            for prefix, fault in self.faults.items():
                if path.startswith(prefix) and (best is None or len(prefix) > len(best[0])):
                    best = (prefix, fault)
            return best[1] if best else None

    def control(self, req):
        if req.path == "/__control/requests":
            with self.lock:
                req.send_json(200, self.requests)
        elif req.path == "/__control/reset":
            with self.lock:
                self.requests.clear()
                self.faults.clear()
            req.send_json(200, {"ok": True})
        elif req.path == "/__control/fault":
            request = json.loads(req.body or b"{}")
            with self.lock:
                if request.get("clear"):
                    self.faults.pop(request["path"], None)
                else:
                    self.faults[request["path"]] = request
            req.send_json(200, {"ok": True})
        elif req.path == "/__control/state":
            request = json.loads(req.body or b"{}")
            self.set_state(request["key"], request.get("value"))
            req.send_json(200, {"ok": True})
        else:
            req.send(404, "no such control")

    def dispatch(self, req):
        if req.path.startswith("/__control/"):
            return self.control(req)
        self.record(req)
        fault = self.fault_for(req.path)
        if fault and fault.get("stall"):
            time.sleep(float(fault["stall"]))
        if fault and fault.get("status"):
            return req.send(int(fault["status"]), "fault injected")
        for method, prefix, handler in self.routes:
            if (method == req.method or (method == "GET" and req.method == "HEAD")) and req.path.startswith(prefix):
                handler(req)
                if not req.answered:
                    req.send(500, "handler gave no answer")
                return
        req.send(404, "not found")


def make_handler(services):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "cv-maker-services"

        def log_message(self, fmt, *args):  # quiet: requests are recorded instead
            pass

        def _handle(self, method):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length > 0 else b""
            try:
                services.dispatch(Request(self, method, body))
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True

        def do_GET(self):
            self._handle("GET")

        def do_HEAD(self):
            self._handle("HEAD")

        def do_POST(self):
            self._handle("POST")

    return Handler


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 128
