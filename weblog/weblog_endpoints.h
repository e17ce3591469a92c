// The service endpoints of the telemetry library. The library does not read
// the installer's configuration itself: whoever loads it hands over the
// deployment settings (keys of configure/services.xml: CollectorUrl,
// CollectorTestUrl, Ga4Url, GaV1Url, LegacyLogServiceUrl, LegacyLogBaseFileUrl,
// LegacyGeoIpUrl (the full URL of the CSV lookup), TicketServiceUrl) through SetEndpoint or the C export
// WebLogSetEndpoint. A key never set reads as "" and its requests fail.
#pragma once

#include <string>

namespace weblog {

void SetEndpoint(const std::string& key, const std::string& value);
std::string Endpoint(const std::string& key);

}  // namespace weblog

extern "C" void WebLogSetEndpoint(const char* key, const char* value);
