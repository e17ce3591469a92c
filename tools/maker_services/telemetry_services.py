"""The telemetry services: analytics collectors, GA4 and GA version 1
endpoints, the exception endpoint, the log-upload endpoint, the legacy log
service with its published base-URL file, and the ticket service.

  POST /collect, /collector          analytics collector (production, test): 200 {"code": 0}
  POST /g/collect                    GA4 Measurement Protocol: 204
  POST /ga/collect                   GA version 1: 200 "GIF89a..."
  POST /api/exception/send           exception reports: 200 {"code": 0} (also under /test)
  POST /v1/productLogUpload          multipart log upload; the file is stored under <root>/uploads/
  GET  /logbase.txt                  the published base URL of the legacy log service
                                     (state "legacy_base", default http://<host>/legacy)
  GET  /legacy/GetUserId             identity: "USER_ID=<n>&USER_KEY=<key>"
  GET  /legacy/AddUserLog, /legacy/ReportLog   "OK"
  GET  /legacy/QueryTools, /legacy/QueryDownloader   a small XML text
  POST /api/v1/ticket/feedback       {"status":200,"msg":"ok"} (state "ticket_reply" overrides)
"""

import email.parser
import email.policy
import os
import re

GIF_1x1 = b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;"


def register(services):
    def collector(req):
        req.send_json(200, {"code": 0, "msg": "ok"})

    def ga4(req):
        req.send(204)

    def ga_v1(req):
        req.send(200, GIF_1x1, "image/gif")

    def exception(req):
        req.send_json(200, {"code": 0, "msg": "received"})

    def log_upload(req):
        ctype = req.headers.get("Content-Type", "")
        if not ctype.startswith("multipart/form-data"):
            return req.send_json(400, {"code": 1, "msg": "multipart expected"})
        head = f"Content-Type: {ctype}\r\nMIME-Version: 1.0\r\n\r\n".encode()
        msg = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(head + req.body)
        fields, stored = {}, []
        updir = os.path.join(services.root, "uploads")
        os.makedirs(updir, exist_ok=True)
        for part in msg.iter_parts():
            name = part.get_param("name", header="content-disposition")
            filename = part.get_filename()
            data = part.get_payload(decode=True) or b""
            if filename:
                safe = re.sub(r"[^A-Za-z0-9._-]", "_", os.path.basename(filename)) or "upload.bin"
                with open(os.path.join(updir, safe), "wb") as f:
                    f.write(data)
                stored.append(safe)
            elif name:
                fields[name] = data.decode("utf-8", errors="replace")
        if not stored:
            return req.send_json(400, {"code": 1, "msg": "no file part"})
        req.send_json(200, {"code": 0, "files": stored, "fields": fields})

    def log_base(req):
        host = req.headers.get("Host", "127.0.0.1")
        req.send(200, services.get_state("legacy_base", f"http://{host}/legacy") + "\n")

    def legacy(req):
        op = req.path[len("/legacy/"):]
        if op == "GetUserId":
            if not req.params.get("MachineCode"):
                return req.send(200, "ERROR")
            return req.send(200, "USER_ID=1001&USER_KEY=k-" + req.params["MachineCode"][:8])
        if op in ("AddUserLog", "ReportLog"):
            return req.send(200, "OK")
        if op in ("QueryTools", "QueryDownloader"):
            return req.send(200, f"<{op}><Status>0</Status></{op}>", "text/xml")
        req.send(404, "unknown operation")

    def ticket(req):
        reply = services.get_state("ticket_reply", '{"status":200,"msg":"ok"}')
        req.send(200, reply, "application/json")

    services.route("POST", "/collect", collector)
    services.route("POST", "/collector", collector)
    services.route("POST", "/g/collect", ga4)
    services.route("POST", "/ga/collect", ga_v1)
    for base in ("", "/test"):  # production and test exception endpoints
        services.route("POST", base + "/api/exception/send", exception)
    services.route("POST", "/v1/productLogUpload", log_upload)
    services.route("GET", "/logbase.txt", log_base)
    services.route("GET", "/legacy/", legacy)
    services.route("POST", "/api/v1/ticket/feedback", ticket)
