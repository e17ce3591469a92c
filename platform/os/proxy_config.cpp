#include "platform/os/proxy_config.h"

#include <cstdlib>

namespace cvos {
namespace {

// The first of the given variables that is set and not empty.
std::string FirstSet(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return {};
}

}  // namespace

bool GetProxyConfigForCurrentUser(ProxyConfig& out) {
    out = ProxyConfig{};
    // Desktop environments export the auto-configuration script this way when one is set.
    out.autoConfigUrl = FirstSet({"auto_proxy", "AUTO_PROXY"});
    out.proxy = FirstSet({"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"});
    out.proxyBypass = FirstSet({"no_proxy", "NO_PROXY"});
    return true;
}

}  // namespace cvos
