// The user's proxy configuration, standing in for
// WinHttpGetIEProxyConfigForCurrentUser. On Linux it lives in the environment:
// an auto-configuration URL only when one is set, the proxy from https_proxy
// or http_proxy (either case), and the bypass list from no_proxy.
#pragma once

#include <string>

namespace cvos {

struct ProxyConfig {
    bool autoDetect = false;
    std::string autoConfigUrl;  // empty when not set
    std::string proxy;          // empty when not set
    std::string proxyBypass;    // empty when not set
};

// Reads the configuration; true when the read itself worked (always on Linux).
bool GetProxyConfigForCurrentUser(ProxyConfig& out);

}  // namespace cvos
