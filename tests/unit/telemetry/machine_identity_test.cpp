// Identities of the telemetry library: session GUID text, client id parts.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <cctype>

#include "machine_identity.h"
#include "maker_services.h"
#include "web_log.h"

namespace {
// 12 upper-case hex digits, 4 lower-case, 16 upper-case.
bool GuidShape(const std::string& s) {
    // Positions 12 to 15 may hold digits or lower-case hex; every other position may hold digits
    // or upper-case hex, and the length must be exactly 32.
    if (s.size() != 32) return false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        bool lower = i >= 12 && i < 16;
        bool ok = std::isdigit(static_cast<unsigned char>(c)) ||
                  (lower ? (c >= 'a' && c <= 'f') : (c >= 'A' && c <= 'F'));
        if (!ok) return false;
    }
    return true;
}
}  // namespace

TEST(SessionGuid, Is32HexDigitsWithData3InLowerCase) {
    std::string a = weblog::NewSessionGuid();
    std::string b = weblog::NewSessionGuid();
    EXPECT_TRUE(GuidShape(a)) << a;
    // Rejected because its first 12 characters contain lower-case hex letters.
    EXPECT_FALSE(GuidShape("5cf803cb8eba4014B954F21058819E49"));
    // Two calls give different GUIDs, while SessionId stays the same for the whole process.
    EXPECT_NE(a, b);
    EXPECT_EQ(weblog::SessionId(), weblog::SessionId()) << "one session id per process";
}

TEST(MachineUid, IsStableMd5OfTheVolume) {
    std::string uid = weblog::MachineUid();
    // 32 characters is the length of an MD5 hex digest.
    ASSERT_EQ(uid.size(), 32u) << "neither a root file-system UUID nor /etc/machine-id was found";
    EXPECT_EQ(uid, weblog::MachineUid());
    // The standard MD5 test vector for abc, in lower-case hex.
    EXPECT_EQ(weblog::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(VolumeSerial, FirstThirtyTwoBitsWithoutLeadingZeros) {
    // The first eight hex digits, 0a1b2c3d, lose their leading zero and are upper-cased. An id
    // with dashes and one without give the same kind of result, all zeros give 0, and an empty id
    // gives an empty serial.
    EXPECT_EQ(weblog::SerialFromVolumeId("0a1b2c3d-4e5f-6789-abcd-ef0123456789"), "A1B2C3D");
    EXPECT_EQ(weblog::SerialFromVolumeId("00000000-1111"), "0");
    EXPECT_EQ(weblog::SerialFromVolumeId("5e0c1f2a9b7d4c6e8f00112233445566"), "5E0C1F2A");
    EXPECT_EQ(weblog::SerialFromVolumeId(""), "");
}

class MacFixture : public ::testing::Test {
protected:
    void SetUp() override { dir_ = cvtest::MakeTempDir("netfix"); }
    void TearDown() override { cvtest::RemoveTree(dir_); }
    // Fakes one network interface folder with address and type files; a device subfolder is added
    // only for a physical interface.
    void Iface(const std::string& name, const std::string& mac, bool physical, const std::string& type = "1") {
        std::string d = dir_ + "/" + name;
        mkdir(d.c_str(), 0755);
        std::ofstream(d + "/address") << mac << "\n";
        std::ofstream(d + "/type") << type << "\n";
        if (physical) mkdir((d + "/device").c_str(), 0755);
    }
    std::string dir_;
};

TEST_F(MacFixture, DefaultRouteInterfaceWins) {
    Iface("eth0", "52:54:00:aa:bb:01", true);
    Iface("wlan0", "52:54:00:aa:bb:02", true);
    std::string routes =
        "Iface\tDestination\tGateway\tFlags\n"
        "eth0\t0001A8C0\t00000000\t0001\n"
        "wlan0\t00000000\t0101A8C0\t0003\n";
    // The all-zero destination marks wlan0's line as the default route, so its MAC wins over
    // eth0's. It comes back as 12 upper-case hex digits without colons.
    EXPECT_EQ(weblog::MacFromRouteTable(routes, dir_), "525400AABB02");
}

TEST_F(MacFixture, WithoutDefaultRouteFirstPhysicalInterface) {
    Iface("docker0", "02:42:11:22:33:44", false);
    Iface("eth1", "52:54:00:00:00:09", true);
    Iface("tun0", "00:00:00:00:00:00", true, "65534");
    // docker0 has no device folder, and tun0 has type 65534 and an all-zero address; eth1 is the
    // interface expected.
    EXPECT_EQ(weblog::MacFromRouteTable("Iface\tDestination\n", dir_), "525400000009");
}

TEST_F(MacFixture, NoAdapterGivesEmptyMac) {
    Iface("veth1", "02:42:11:22:33:45", false);
    // The only interface has no device folder, so no MAC is reported.
    EXPECT_EQ(weblog::MacFromRouteTable("Iface\tDestination\n", dir_), "");
}

TEST(ProxyFile, FirstWordWhateverItsLength) {
    std::string dir = cvtest::MakeTempDir("proxy");
    // A missing file gives an empty word.
    EXPECT_EQ(WebLog::ReadProxyWord(dir + "/proxy.txt"), "");
    std::string longWord = "http://" + std::string(400, 'p') + ":8080";
    // Leading spaces are skipped, and the first word comes back whole although it is over 400
    // characters long.
    std::ofstream(dir + "/proxy.txt") << "  " << longWord << " second word\n";
    EXPECT_EQ(WebLog::ReadProxyWord(dir + "/proxy.txt"), longWord);
    cvtest::RemoveTree(dir);
}
