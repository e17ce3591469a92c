"""cv-maker-services: a local stand-in for every service of the maker, on
loopback only. It serves the demo and the integration tests and records what
it receives (see core.py for the control API)."""

import argparse
import importlib
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from core import Server, Services, make_handler  # noqa: E402

# Service modules; each has register(services). A module that is not there
# yet is skipped.
MODULES = ["package_host", "config_service", "telemetry_services"]


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--root", required=True, help="state folder: packages/, uploads/, ...")
    ap.add_argument("--port-file", help="write the bound port here once listening")
    ap.add_argument("--state", help="a JSON object of service state to start with (e.g. the product)")
    args = ap.parse_args()
    if not (args.host.startswith("127.") or args.host in ("::1", "localhost")):
        sys.exit("cv-maker-services serves loopback only")

    os.makedirs(args.root, exist_ok=True)
    services = Services(os.path.abspath(args.root))
    if args.state:
        with open(args.state, encoding="utf-8") as f:
            for key, value in json.load(f).items():
                services.set_state(key, value)
    for name in MODULES:
        try:
            module = importlib.import_module(name)
        except ModuleNotFoundError as e:
            if e.name == name:
                continue
            raise
        module.register(services)

    server = Server((args.host, args.port), make_handler(services))
    services.server = server
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(port))
        os.replace(tmp, args.port_file)
    print(f"cv-maker-services listening on http://{args.host}:{port}/", flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
