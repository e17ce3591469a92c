// Reachability of a host, measured with the system's ping.
#pragma once

#include <string>

namespace FuntionImpl {

// Pings host (seconds * 2 echo requests, 4 when seconds is 0) and returns the
// average reply time in whole milliseconds (>= 0); -1 when no pipe could be
// made, -2 when ping was not started (also for a host that is not made of
// letters, digits, hyphens and dots: such a host is never handed to ping),
// -3 when no reply time could be read. Reading stops after `seconds`
// seconds when seconds > 0.
int PingUrl(const std::string& host, int seconds);

// Whether a host may be handed to ping: a host name or an IPv4 address (no
// leading hyphen, which ping would read as an option).
bool IsPingableHost(const std::string& host);

// The sum and count of the reply times ("time=X ms") in Linux ping output;
// each time counts with its whole milliseconds.
void SumPingReplyTimes(const std::string& output, long long& sum, int& count);

}  // namespace FuntionImpl
