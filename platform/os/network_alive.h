// IsNetworkAlive: does the system have a network connection to download over?
// Any interface other than loopback that is up and running counts, and so does
// a download host on a loopback address. When the check itself fails, error is
// set (an errno value) and the network counts as alive.
#pragma once

#include <functional>
#include <string>

namespace cvos {

// True when a connection exists; error is 0 when the question was answered.
bool IsNetworkAlive(const std::string& downloadUrl, int& error);

// For tests: replaces the system's answer until cleared with an empty function.
using NetworkAliveProbe = std::function<bool(const std::string& downloadUrl, int& error)>;
void SetNetworkAliveOverride(NetworkAliveProbe probe);

// The host part of a URL ("" when there is none), without brackets or port.
std::string HostOfUrl(const std::string& url);
bool IsLoopbackHost(const std::string& host);

}  // namespace cvos
