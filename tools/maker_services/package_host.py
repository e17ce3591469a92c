"""The package host: serves the files of <root>/packages/ under /packages/
with byte ranges, optional CDN headers, and faults that a test chooses per URL.

A fault is chosen either by query parameters of the package URL (so each URL
can carry its own) or by the service state "package_faults", a JSON object that
maps a file name to the same parameters (for URLs a test cannot change).

Parameters (all optional):
  rate=B          serve at most B bytes per second on this connection (over
                  all its keep-alive requests)
  stall_after=N   send N bytes of a body, then send nothing more (the
                  connection stays open for stall_seconds, default 120)
  status=N        answer every ranged GET with status N (the size probe, a
                  HEAD, is still answered normally)
  ignore_range=1  answer a ranged GET with 200 and the whole file
  overshoot=K     send K bytes beyond the requested range
  size_delta=D    from request number size_after+1 on (default 0), report the
                  file as D bytes longer (HEAD length and Content-Range total)
  loop=1          redirect to the same URL for ever
  redirect=NAME   redirect to __gate?...&back_url=<URL of packages/NAME>; the
                  gate itself answers 403, so only the back_url leads on
  cf_colo=SIN     send CDN headers: "CF-Ray: <id>-SIN" on HEAD ("CF-RAY" on
                  GET, as ray_name_get says) with "CF-Cache-Status"
  cf_probe=HIT    the cache status sent on HEAD (default HIT)
  cf_range=MISS   the cache status sent on GET (default MISS)
  x_cache=TEXT    send "X-Cache: TEXT"
  pad_header=N    send an "X-Pad" header of N characters

GET /packages/__stats answers {"files": {name: {"requests": n, "ranged": n,
"body_bytes": n}}}; POST /packages/__stats/reset clears it.
"""

import json
import os
import re
import threading
import time
import urllib.parse

CHUNK = 64 * 1024

_lock = threading.Lock()   # guards _stats and _counts
_stats = {}                # name -> {"requests", "ranged", "body_bytes"}
_counts = {}               # (name, query) -> requests seen


def _stat(name):
    return _stats.setdefault(name, {"requests": 0, "ranged": 0, "body_bytes": 0})


def _add_body_bytes(name, n):
    with _lock:
        _stat(name)["body_bytes"] += n


def _parse_range(header, size):
    """(start, end inclusive) of a single "bytes=a-b" range, or None."""
    m = re.fullmatch(r"\s*bytes\s*=\s*(\d*)\s*-\s*(\d*)\s*", header or "")
    if not m or (m.group(1) == "" and m.group(2) == ""):
        return None
    if m.group(1) == "":
        n = int(m.group(2))
        return (max(0, size - n), size - 1)
    start = int(m.group(1))
    end = int(m.group(2)) if m.group(2) != "" else size - 1
    return (start, min(end, size - 1))


class _Pacer:
    """Keeps one connection at or under a byte rate, across all the requests
    it carries (keep-alive). Idle time between requests earns at most
    BURST_SECONDS of credit, so a new request does not start with a burst."""

    BURST_SECONDS = 0.05

    def __init__(self, rate):
        self.rate = rate
        self.began = time.monotonic()
        self.sent = 0

    @staticmethod
    def of(req, rate):
        pacer = getattr(req.handler, "_cv_pacer", None)
        if pacer is None or pacer.rate != rate:
            pacer = _Pacer(rate)
            req.handler._cv_pacer = pacer
        return pacer

    def chunk_size(self):
        if self.rate <= 0:
            return CHUNK
        return max(1024, min(CHUNK, self.rate // 20))

    def wait(self, n):
        self.sent += n
        if self.rate <= 0:
            return
        now = time.monotonic()
        due = self.began + self.sent / self.rate
        if due < now - self.BURST_SECONDS:
            # The connection was idle: forget the credit beyond the burst.
            self.began = now - self.BURST_SECONDS - (self.sent - n) / self.rate
            due = self.began + self.sent / self.rate
        delay = due - now
        if delay > 0:
            time.sleep(delay)


def _send_body(req, name, path, start, length, fault):
    rate = int(fault.get("rate", 0) or 0)
    stall_after = fault.get("stall_after")
    stall_after = int(stall_after) if stall_after not in (None, "") else None
    pacer = _Pacer.of(req, rate)
    remaining = length
    sent = 0
    with open(path, "rb") as f:
        f.seek(start)
        while remaining > 0:
            n = min(pacer.chunk_size(), remaining)
            if stall_after is not None:
                if sent >= stall_after:
                    time.sleep(float(fault.get("stall_seconds", 120)))
                    return
                n = min(n, stall_after - sent)
            data = f.read(n)
            if not data:
                # Past the end of the file (an overshoot): pad with zeros.
                data = b"\0" * n
            req.write(data)
            sent += len(data)
            remaining -= len(data)
            _add_body_bytes(name, len(data))
            pacer.wait(len(data))


def register(services):
    root = os.path.join(services.root, "packages")
    os.makedirs(root, exist_ok=True)

    def fault_for(req, name):
        fault = {}
        state = services.get_state("package_faults") or {}
        if isinstance(state, dict) and isinstance(state.get(name), dict):
            fault.update(state[name])
        fault.update(req.params)
        return fault

    def host_url(req, path):
        host = req.headers.get("Host") or "127.0.0.1"
        return "http://%s%s" % (host, path)

    def stats(req):
        if req.method == "POST":
            with _lock:
                _stats.clear()
                _counts.clear()
            return req.send_json(200, {"ok": True})
        with _lock:
            req.send_json(200, {"files": json.loads(json.dumps(_stats))})

    def gate(req):
        req.send(403, "open this page in a browser")

    def serve(req):
        name = urllib.parse.unquote(req.path[len("/packages/"):])
        if name.startswith("__stats"):
            return stats(req)
        if name.startswith("__gate"):
            return gate(req)
        fault = fault_for(req, name)
        ranged = req.headers.get("Range") is not None
        with _lock:
            st = _stat(name)
            st["requests"] += 1
            if ranged:
                st["ranged"] += 1
            key = (name, req.query)
            _counts[key] = _counts.get(key, 0) + 1
            count = _counts[key]

        if fault.get("loop"):
            return req.send(302, "", headers={"Location": host_url(req, req.path + "?" + req.query)})
        if fault.get("redirect"):
            target = host_url(req, "/packages/" + urllib.parse.quote(fault["redirect"]))
            gate_url = host_url(req, "/packages/__gate?from=cdn&back_url=" + target)
            return req.send(302, "", headers={"Location": gate_url})
        path = os.path.realpath(os.path.join(root, name))
        if not path.startswith(os.path.realpath(root) + os.sep) or not os.path.isfile(path):
            return req.send(404, "no such package")

        size = os.path.getsize(path)
        reported = size
        if fault.get("size_delta") and count > int(fault.get("size_after", 0)):
            reported = size + int(fault["size_delta"])

        headers = {"Accept-Ranges": "bytes", "Content-Type": "application/octet-stream"}
        if fault.get("cf_colo"):
            ray = "%x-%s" % (0x8a1b2c3d4e5f6000 + count, fault["cf_colo"])
            if req.method == "HEAD":
                headers[fault.get("ray_name_head", "CF-Ray")] = ray
                headers["CF-Cache-Status"] = fault.get("cf_probe", "HIT")
            else:
                headers[fault.get("ray_name_get", "CF-RAY")] = ray
                headers["CF-Cache-Status"] = fault.get("cf_range", "MISS")
        if fault.get("x_cache"):
            headers["X-Cache"] = fault["x_cache"]
        if fault.get("pad_header"):
            headers["X-Pad"] = "p" * int(fault["pad_header"])

        if req.method == "HEAD":
            headers["Content-Length"] = str(reported)
            return req.start(200, headers)

        rng = _parse_range(req.headers.get("Range"), size) if ranged else None
        if ranged and fault.get("status"):
            return req.send(int(fault["status"]), "fault injected")
        if rng is None or fault.get("ignore_range"):
            headers["Content-Length"] = str(size)
            req.start(200, headers)
            return _send_body(req, name, path, 0, size, fault)
        start, end = rng
        if start >= size or start > end:
            headers["Content-Range"] = "bytes */%d" % reported
            headers["Content-Length"] = "0"
            return req.start(416, headers)
        length = end - start + 1 + int(fault.get("overshoot", 0) or 0)
        headers["Content-Range"] = "bytes %d-%d/%d" % (start, end, reported)
        headers["Content-Length"] = str(length)
        req.start(206, headers)
        _send_body(req, name, path, start, length, fault)

    services.route("GET", "/packages/", serve)
    services.route("POST", "/packages/__stats", stats)
