/*
 * Decides whether a download can go out. A probe installed with SetNetworkAliveOverride answers
 * first. Otherwise a loopback download host answers yes at once, and else the getifaddrs list is
 * scanned for any non-loopback interface that is both up and running.
 */
#include "platform/os/network_alive.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace cvos {

namespace {
std::mutex overrideLock;  // guards overrideProbe
NetworkAliveProbe overrideProbe;
}  // namespace

void SetNetworkAliveOverride(NetworkAliveProbe probe) {
    std::lock_guard<std::mutex> hold(overrideLock);
    overrideProbe = std::move(probe);
}

std::string HostOfUrl(const std::string& url) {
    size_t begin = url.find("://");
    begin = begin == std::string::npos ? 0 : begin + 3;
    const size_t at = url.find('@', begin);
    const size_t pathAt = url.find_first_of("/?#", begin);
    if (at != std::string::npos && (pathAt == std::string::npos || at < pathAt)) begin = at + 1;
    if (begin < url.size() && url[begin] == '[') {
        const size_t close = url.find(']', begin);
        return close == std::string::npos ? std::string() : url.substr(begin + 1, close - begin - 1);
    }
    const size_t end = url.find_first_of(":/?#", begin);
    return url.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

bool IsLoopbackHost(const std::string& host) {
    std::string h = host;
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (h == "localhost" || h == "::1") return true;
    in_addr v4{};
    // Any IPv4 address whose first byte is 127 counts; "::1" is the only IPv6 spelling recognized.
    if (inet_pton(AF_INET, h.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    return false;
}

bool IsNetworkAlive(const std::string& downloadUrl, int& error) {
    {
        std::lock_guard<std::mutex> hold(overrideLock);
        // The probe runs with overrideLock held, so it must not call SetNetworkAliveOverride.
        if (overrideProbe) return overrideProbe(downloadUrl, error);
    }
    error = 0;
    if (IsLoopbackHost(HostOfUrl(downloadUrl))) return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) {
        error = errno != 0 ? errno : EIO;
        return true;
    }
    bool alive = false;
    for (ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        if ((flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK)) {
            alive = true;
            break;
        }
    }
    freeifaddrs(list);
    return alive;
}

}  // namespace cvos
