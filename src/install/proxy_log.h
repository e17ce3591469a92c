// Logs the user's proxy configuration before a download.
#pragma once

#include <string>

namespace FuntionImpl {
// 0 none, 1 auto-configuration script, 2 proxy, 3 bypass list: the last present.
int GetIEProxyConfig();
// A proxy setting as the log shows it: any password replaced by "***".
std::string ProxyForLog(const std::string& proxy);
}  // namespace FuntionImpl
