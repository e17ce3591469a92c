// Identities and values that the telemetry library puts into its reports:
// session id, machine id, client id, operating-system label and time stamp.
#pragma once

#include <cstdint>
#include <string>

namespace weblog {

// 32 hexadecimal characters made from a new random GUID: Data1, Data2 and the
// eight bytes of Data4 upper case, Data3 lower case. "" when no randomness.
std::string NewSessionGuid();
// The session id of this process, made on the first call that finds it empty.
std::string SessionId();
// MD5 (lower-case hex) of the system volume's identity: the UUID of the file
// system that holds "/", else /etc/machine-id. "" when neither can be read.
std::string MachineUid();
// The system volume's serial number: the first 32 bits of that identity, in
// upper-case hexadecimal without leading zeros ("" when unknown).
std::string VolumeSerialHex();
// The MAC address (12 upper-case hex digits) of the interface of the default
// route, else of the first physical Ethernet or wireless interface; "".
std::string BestInterfaceMac();
// Volume serial followed by the MAC address.
std::string ClientId();
// The OS name from /etc/os-release followed by " x64" on a 64-bit machine,
// else " x32"; "unknown OperatingSystem." when the name cannot be read.
std::string CollectorOsLabel();
// Local time read as if it were UTC-free calendar time with daylight saving
// switched off, in milliseconds (mktime with tm_isdst = 0, plus milliseconds).
int64_t LocalTimestampMs();
// MD5 of the bytes, 32 lower-case hex digits.
std::string Md5Hex(const std::string& data);

// Parts of the above for tests: the values read from given texts.
std::string MacFromRouteTable(const std::string& procNetRoute, const std::string& sysClassNet);
std::string SerialFromVolumeId(const std::string& volumeId);

}  // namespace weblog
