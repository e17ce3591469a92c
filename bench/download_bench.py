#!/usr/bin/env python3
"""Download engine benchmark: our engine (cv-fetch, which calls
SuperDownloadFile) against aria2c, axel and curl on a private nginx on
loopback.

Scenarios:
  a  1 GiB file, unthrottled
  b  256 MiB file, 4 MiB/s per connection
  c  64 MiB file, 200 KiB/s per connection

Every tool runs RUNS times per scenario. For each run we record the wall time
of the tool plus the time of an fsync of the finished file right after it
exits (aria2c fsyncs itself, curl and axel do not, so only the sum compares
fairly), the user+sys CPU seconds of the tool (wait4) and its peak RSS
(VmHWM, sampled while it runs), the MD5 of the file, and the body bytes nginx sent beyond the file
size (from its access log). Medians are printed with our ratio to each peer.

nginx runs with its own prefix and config under the work folder, never as the
system service. Usage:
  bench/download_bench.py --fetch build/bin/cv-fetch [--scenarios abc] [--runs 3]
"""

import argparse
import hashlib
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import time

MiB = 1024 * 1024

SCENARIOS = {
    "a": {"size": 1024 * MiB, "rate": None, "what": "1 GiB, unthrottled", "timeout": 300},
    "b": {"size": 256 * MiB, "rate": "4m", "rate_bytes": 4 * MiB, "what": "256 MiB at 4 MiB/s per connection",
          "timeout": 120},
    "c": {"size": 64 * MiB, "rate": "200k", "rate_bytes": 200 * 1024, "what": "64 MiB at 200 KiB/s per connection",
          "timeout": 200},
}


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def make_file(path, size):
    """Pseudo-random content (so no layer can compress or dedupe it)."""
    if os.path.exists(path) and os.path.getsize(path) == size:
        return
    block = os.urandom(4 * MiB)
    with open(path + ".tmp", "wb") as f:
        left = size
        i = 0
        while left > 0:
            n = min(left, len(block))
            # vary each block a little so that blocks differ
            f.write(i.to_bytes(8, "little") + block[8:n] if n > 8 else block[:n])
            left -= n
            i += 1
    os.replace(path + ".tmp", path)


def md5_of(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        while True:
            b = f.read(4 * MiB)
            if not b:
                break
            h.update(b)
    return h.hexdigest()


class Nginx:
    def __init__(self, work):
        self.prefix = os.path.join(work, "nginx")
        self.root = os.path.join(work, "www")
        os.makedirs(os.path.join(self.prefix, "logs"), exist_ok=True)
        os.makedirs(self.root, exist_ok=True)
        self.ports = {"a": free_port(), "b": free_port(), "c": free_port()}
        self.log = os.path.join(self.prefix, "logs", "access.log")
        conf = os.path.join(self.prefix, "nginx.conf")
        servers = []
        for key, port in self.ports.items():
            rate = SCENARIOS[key]["rate"]
            servers.append("""
    server {
        listen 127.0.0.1:%d;
        root %s;
        %s
        location / { }
    }""" % (port, self.root, ("limit_rate %s;" % rate) if rate else ""))
        with open(conf, "w") as f:
            f.write("""
daemon off;
master_process on;
worker_processes 2;
pid %s/nginx.pid;
error_log %s/logs/error.log warn;
events { worker_connections 1024; }
http {
    log_format bench '$request_uri $status $body_bytes_sent';
    access_log %s bench;
    sendfile on;
    tcp_nopush on;
    keepalive_requests 100000;
    keepalive_timeout 120s;
    types { }
    default_type application/octet-stream;
    client_body_temp_path %s/tmp_body;
    proxy_temp_path %s/tmp_proxy;
    fastcgi_temp_path %s/tmp_fastcgi;
    uwsgi_temp_path %s/tmp_uwsgi;
    scgi_temp_path %s/tmp_scgi;
%s
}
""" % (self.prefix, self.prefix, self.log, *([self.prefix] * 5), "\n".join(servers)))
        self.proc = subprocess.Popen(["nginx", "-p", self.prefix, "-c", conf],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        for _ in range(100):
            try:
                socket.create_connection(("127.0.0.1", self.ports["a"]), timeout=0.2).close()
                break
            except OSError:
                time.sleep(0.05)
        else:
            raise SystemExit("nginx did not start: " + self.proc.stderr.read().decode())

    def url(self, scenario, name):
        return "http://127.0.0.1:%d/%s" % (self.ports[scenario], name)

    def log_offset(self):
        return os.path.getsize(self.log) if os.path.exists(self.log) else 0

    def body_bytes_since(self, offset, name):
        total = 0
        time.sleep(0.2)  # nginx writes a line when a request ends
        with open(self.log, "rb") as f:
            f.seek(offset)
            for line in f.read().decode(errors="replace").splitlines():
                parts = line.split()
                if len(parts) == 3 and parts[0].startswith("/" + name):
                    total += int(parts[2])
        return total

    def stop(self):
        # Only the master we started, by its pid.
        self.proc.send_signal(signal.SIGQUIT)
        try:
            self.proc.wait(10)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


def tools(fetch, threads):
    return [
        ("cv-fetch", lambda url, out: [fetch, url, out, "--threads", str(threads), "--no-size-check",
                                        "--log", out + ".log"], threads),
        ("aria2c -x4", lambda url, out: ["aria2c", "-x4", "-s4", "-k4M", "--console-log-level=warn",
                                          "--summary-interval=0", "--allow-overwrite=true",
                                          "--auto-file-renaming=false", "-d", os.path.dirname(out),
                                          "-o", os.path.basename(out), url], 4),
        ("aria2c -x16", lambda url, out: ["aria2c", "-x16", "-s16", "--console-log-level=warn",
                                           "--summary-interval=0", "--allow-overwrite=true",
                                           "--auto-file-renaming=false", "-d", os.path.dirname(out),
                                           "-o", os.path.basename(out), url], 16),
        ("axel -n4", lambda url, out: ["axel", "-n", "4", "-q", "-o", out, url], 4),
        ("curl", lambda url, out: ["curl", "-s", "-o", out, url], 1),
    ]


def peak_rss_kib(pid):
    """The process's peak resident set (VmHWM). Read while it runs: the
    ru_maxrss of wait4 would include this Python process's own RSS, which the
    child inherits at fork."""
    try:
        with open("/proc/%d/status" % pid) as f:
            for line in f:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def run_once(argv, out, timeout):
    """Runs one tool; returns (ok, wall, fsync, cpu, rss_kib)."""
    for p in (out, out + ".xml", out + ".aria2", out + ".st", out + ".log"):
        if os.path.exists(p):
            os.remove(p)
    began = time.monotonic()
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    finished = True
    deadline = began + timeout
    status = None
    usage = None
    hwm_kib = 0
    while True:
        hwm_kib = max(hwm_kib, peak_rss_kib(proc.pid))
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid != 0:
            break
        if time.monotonic() > deadline:
            proc.kill()  # the tool we started, by its pid
            pid, status, usage = os.wait4(proc.pid, 0)
            finished = False
            break
        time.sleep(0.01)
    wall = time.monotonic() - began
    fsync = 0.0
    if os.path.exists(out):
        t = time.monotonic()
        fd = os.open(out, os.O_RDONLY)
        os.fsync(fd)
        os.close(fd)
        fsync = time.monotonic() - t
    ok = finished and os.WIFEXITED(status) and os.WEXITSTATUS(status) in (0, 1)
    cpu = usage.ru_utime + usage.ru_stime
    return ok, wall, fsync, cpu, hwm_kib


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--fetch", required=True, help="path of cv-fetch")
    ap.add_argument("--work", default="/tmp/cv-download-bench")
    ap.add_argument("--scenarios", default="abc")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--threads", type=int, default=4, help="our engine's connection count")
    ap.add_argument("--tools", default="", help="comma-separated subset of tool names")
    args = ap.parse_args()

    fetch = os.path.abspath(args.fetch)
    os.makedirs(args.work, exist_ok=True)
    nginx = Nginx(args.work)
    results = {}
    try:
        for key in args.scenarios:
            sc = SCENARIOS[key]
            name = "pkg-%s.bin" % key
            src = os.path.join(nginx.root, name)
            make_file(src, sc["size"])
            want = md5_of(src)
            print("\n== (%s) %s, md5 %s" % (key, sc["what"], want), flush=True)
            out_dir = os.path.join(args.work, "out")
            os.makedirs(out_dir, exist_ok=True)
            for tool, argv_of, conns in tools(fetch, args.threads):
                if args.tools and tool not in args.tools.split(","):
                    continue
                rows = []
                for i in range(args.runs):
                    out = os.path.join(out_dir, name)
                    offset = nginx.log_offset()
                    # A single connection cannot finish (c) in reasonable time:
                    # give curl 60 s there, as the peer figures did.
                    limit = min(sc["timeout"], 60) if (tool == "curl" and key == "c") else sc["timeout"]
                    ok, wall, fsync, cpu, rss = run_once(argv_of(nginx.url(key, name), out), out, limit)
                    md5_ok = ok and os.path.exists(out) and md5_of(out) == want
                    extra = nginx.body_bytes_since(offset, name) - sc["size"]
                    rows.append({"ok": md5_ok, "wall": wall, "fsync": fsync, "cpu": cpu, "rss": rss,
                                 "extra": extra})
                    print("  %-12s run %d: %s wall %.2fs + fsync %.2fs, cpu %.2fs, rss %.1f MiB, "
                          "extra bytes %d" % (tool, i + 1, "md5 ok" if md5_ok else "FAILED/INCOMPLETE",
                                              wall, fsync, cpu, rss / 1024.0, extra), flush=True)
                    if os.path.exists(out):
                        os.remove(out)
                done = [r for r in rows if r["ok"]]
                med = lambda k, rs=done: statistics.median(r[k] for r in rs) if rs else float("nan")
                total = med("wall") + med("fsync") if done else float("nan")
                mibs = sc["size"] / MiB / total if done else 0.0
                summary = {"ok": len(done), "runs": len(rows), "wall": med("wall"), "fsync": med("fsync"),
                           "total": total, "mibs": mibs, "cpu": med("cpu"), "rss": med("rss") / 1024.0,
                           "extra": max(r["extra"] for r in rows), "conns": conns}
                if "rate_bytes" in sc and done:
                    summary["of_line"] = 100.0 * sc["size"] / total / (conns * sc["rate_bytes"])
                results[(key, tool)] = summary
                print("  %-12s median: %.2fs (+fsync %.2fs) = %.1f MiB/s, cpu %.2fs, rss %.1f MiB, "
                      "%d/%d complete, max extra bytes %d%s" % (
                          tool, summary["wall"], summary["fsync"], mibs, summary["cpu"], summary["rss"],
                          len(done), len(rows), summary["extra"],
                          (", %.1f %% of %d x rate" % (summary["of_line"], conns)) if "of_line" in summary else ""),
                      flush=True)
            ours = results.get((key, "cv-fetch"))
            if ours and ours["ok"]:
                for (k2, tool), s in results.items():
                    if k2 != key or tool == "cv-fetch" or not s["ok"]:
                        continue
                    print("  ours / %-12s throughput x%.2f, cpu x%.2f, rss x%.2f" % (
                        tool, ours["mibs"] / s["mibs"], ours["cpu"] / s["cpu"] if s["cpu"] else float("nan"),
                        ours["rss"] / s["rss"] if s["rss"] else float("nan")))
    finally:
        nginx.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
