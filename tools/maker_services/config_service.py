"""The configuration service and the geolocation services.

Configuration query: GET <base>/queryDownloader?LanguageId=..&SoftWareID=..&SiteID=..[&package_type=N]
under the bases "" (production), "/cn" (China) and "/test" (test). The reply is
a `Downloader` element built from the product description that the test gives
through the control API:

  POST /__control/state {"key": "product", "value": {"Software_name": "...", "Download_url": "...", ...}}

Elements are written in the order given. {"key": "config_reply_raw", "value": "..."} answers
that exact text instead (for replies that are empty, truncated, not XML, huge).

Geolocation: GET /json/ answers {"status": "success", "countryCode": <state "geo_country",
default "US">, "query": "127.0.0.1"}; state "geo_reply_raw" answers that exact text.
GET /csv/ answers the CSV form used by the telemetry library's legacy reports.
"""

from xml.sax.saxutils import escape

CONFIG_BASES = ["", "/cn", "/test", "/prod"]


def downloader_xml(product):
    parts = ["<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Response><Status>0</Status><Downloader>"]
    for key, value in product.items():
        parts.append(f"<{key}>{escape(str(value))}</{key}>")
    parts.append("</Downloader></Response>\n")
    return "".join(parts)


def register(services):
    def query(req):
        raw = services.get_state("config_reply_raw")
        if raw is not None:
            return req.send(200, raw, "text/xml")
        product = services.get_state("product")
        if product is None:
            return req.send(200, "<Response><Status>404</Status></Response>", "text/xml")
        req.send(200, downloader_xml(product), "text/xml")

    for base in CONFIG_BASES:
        services.route("GET", base + "/queryDownloader", query)

    def geo_json(req):
        raw = services.get_state("geo_reply_raw")
        if raw is not None:
            return req.send(200, raw, "application/json")
        country = services.get_state("geo_country", "US")
        req.send_json(200, {"status": "success", "country": "United States", "countryCode": country,
                            "city": "Mountain View", "query": "127.0.0.1"})

    def geo_csv(req):
        country = services.get_state("geo_country_name", "United States")
        city = services.get_state("geo_city", "Mountain View")
        req.send(200, f"success,{country},US,CA,California,{city},94043,37.4,-122.1,"
                      f"America/Los_Angeles,Example ISP,Example Org,AS0 Example,127.0.0.1\n")

    services.route("GET", "/json/", geo_json)
    services.route("GET", "/csv/", geo_csv)
