#include "install/proxy_log.h"

#include <cerrno>
#include <string>

#include "platform/os/proxy_config.h"
#include "util/logging.h"

namespace FuntionImpl {
namespace {

// A proxy setting may carry credentials ("http://user:secret@host:3128"); the
// log shows the user but never the password.
std::string WithoutPassword(const std::string& proxy) {
    auto at = proxy.rfind('@');
    if (at == std::string::npos) return proxy;
    auto scheme = proxy.find("://");
    size_t userStart = (scheme != std::string::npos && scheme < at) ? scheme + 3 : 0;
    auto colon = proxy.find(':', userStart);
    if (colon == std::string::npos || colon > at) return proxy;
    return proxy.substr(0, colon + 1) + "***" + proxy.substr(at);
}

}  // namespace

std::string ProxyForLog(const std::string& proxy) { return WithoutPassword(proxy); }

int GetIEProxyConfig() {
    cvos::ProxyConfig config;
    errno = 0;
    bool ok = cvos::GetProxyConfigForCurrentUser(config);
    CV_LOG << " Get proxy: " << (ok ? 1 : 0) << ", " << errno;
    int result = 0;
    if (!config.autoConfigUrl.empty()) {
        CV_LOG << " Proxy info1: " << WithoutPassword(config.autoConfigUrl);
        result = 1;
    }
    if (!config.proxy.empty()) {
        CV_LOG << " Proxy info2: " << WithoutPassword(config.proxy);
        result = 2;
    }
    if (!config.proxyBypass.empty()) {
        CV_LOG << " Proxy info3: " << config.proxyBypass;
        result = 3;
    }
    return result;
}

}  // namespace FuntionImpl
